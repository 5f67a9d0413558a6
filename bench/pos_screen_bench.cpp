// The selling screen on a warehouse of 100,000 products: opening it as the
// "/pos" route does until the product area is filled and drawn, a name typed
// into the search field until the area shows the matches (in the product
// table, and in the tiles with their per-warehouse stock), and a barcode
// read by the keyboard-wedge scanner until its cart line is drawn.

#include "bench_support.h"

#include "core/services/shared_preferences_service.h"
#include "features/pos/providers/pos_catalogue_provider.h"
#include "features/pos/providers/pos_depot_stock_provider.h"
#include "features/pos/screens/pos_screen.h"
#include "features/pos/widgets/product_area/pos_page_product_area.h"
#include "features/pos/widgets/product_area/pos_table_product_grid.h"
#include "features/pos/widgets/product_area/pos_tile_view.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTextStream>

namespace {

// A key press as a keyboard or a reader delivers it: its own timestamp.
void press(QObject* receiver, int key, const QString& text)
{
    static quint64 clock = 1000;
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    down.setTimestamp(++clock);
    QApplication::sendEvent(receiver, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    up.setTimestamp(++clock);
    QApplication::sendEvent(receiver, &up);
}

void type(QLineEdit* field, const QString& text)
{
    for (const QChar ch : text) press(field, 0, QString(ch));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    const int count = bench::sizeArgument(argc, argv, 100000);
    try {
        const auto scratch = bench::openCatalogue(QStringLiteral("quill_bench_pos_screen"), count);
        // The till opens on the product table (the "list" view).
        SharedPreferencesService::instance().setString(PosCatalogueProvider::kViewModeKey, QStringLiteral("list"));

        // Opening: each round a new screen, as the route builds it.
        QList<double> opens;
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer clock;
            clock.start();
            PosScreen screen;
            screen.resize(1366, 768);
            screen.show();
            PosPageProductArea* area = screen.productArea();
            QTableView* table = area->productTable()->view();
            bench::PaintCounter counter(table->viewport());
            // The warehouse's own list, not the one the holder kept from the
            // round before: the screen's catalogue counts its new lists, and
            // the table is drawn after the list came.
            int paintsAtList = -1;
            QObject::connect(&screen.catalogue(), &PosCatalogueProvider::changed, &screen, [&] {
                if (paintsAtList < 0 && screen.catalogue().productsGeneration() >= 2 && !screen.catalogue().isLoading())
                    paintsAtList = counter.paints();
            });
            bench::waitUntil([&] {
                return paintsAtList >= 0 && area->currentBody() == area->productTable() && table->isVisible()
                       && table->model()->rowCount() > 0 && counter.paints() > paintsAtList;
            });
            opens << double(clock.elapsed());
            QTextStream(stderr) << "open round " << round << ": " << opens.last() << " ms, "
                                << table->model()->rowCount() << " rows\n";
        }
        bench::report(QStringLiteral("pos_open"), bench::median(opens), QStringLiteral("ms"));

        PosScreen screen;
        screen.resize(1366, 768);
        screen.show();
        QApplication::setActiveWindow(&screen);
        PosPageProductArea* area = screen.productArea();
        bench::waitUntil([&] { return !screen.catalogue().isLoading() && area->productTable()->view()->model()->rowCount() > 0; });

        // A name typed into the field, until the view shows its matches. The
        // field's pause is the holder's timer; the clock starts when it would
        // fire (the search is run then by hand).
        const quint64 windowKey = screen.state().window(0).key;
        const auto search = [&](QAbstractItemView* view, const std::function<bool()>& shown) {
            QList<double> times;
            QLineEdit* field = screen.searchField();
            bench::PaintCounter counter(view->viewport());
            for (int round = 0; round < 9; ++round) {
                field->clear();
                QElapsedTimer pause;
                pause.start();
                bench::waitUntil([&] { return pause.elapsed() >= 300 && !screen.catalogue().isLoading(); });
                const QString name = QStringLiteral("Produit %1").arg(4321 + round * 1111);
                type(field, name);
                // Ready: the matches are in the view (with their stock for
                // tiles); drawn: painted after that.
                const auto ready = [&] {
                    if (screen.catalogue().isLoading() || !shown()) return false;
                    const auto& visible = screen.catalogue().visibleProducts();
                    return !visible.isEmpty() && visible.first().name.startsWith(name);
                };
                int paintsAtReady = -1;
                QObject round_;
                const auto mark = [&] {
                    if (paintsAtReady < 0 && ready()) paintsAtReady = counter.paints();
                };
                QObject::connect(&screen.catalogue(), &PosCatalogueProvider::changed, &round_, mark);
                QObject::connect(area->stockProvider(), &PosDepotStockProvider::changed, &round_, mark);
                QElapsedTimer clock;
                clock.start();
                screen.catalogue().runSearch(windowKey);
                mark();
                bench::waitUntil([&] { return paintsAtReady >= 0 && view->isVisible() && counter.paints() > paintsAtReady; },
                                 20000);
                times << double(clock.elapsed());
                QTextStream(stderr) << "search \"" << name << "\": " << times.last() << " ms, "
                                    << screen.catalogue().visibleProducts().size() << " found\n";
            }
            return times;
        };
        QTableView* table = area->productTable()->view();
        const QList<double> tableSearches = search(table, [&] {
            return area->currentBody() == area->productTable() && table->model()->rowCount() > 0;
        });
        bench::report(QStringLiteral("pos_search"), bench::median(tableSearches), QStringLiteral("ms"));

        // The same in the categories view: the matches come as tiles, whose
        // stock per warehouse is read in one query for the list.
        screen.catalogue().setViewMode(PosProductViewMode::categories);
        bench::waitUntil([&] { return !screen.catalogue().isLoading(); });
        PosTileView* tiles = area->productTiles();
        const QList<double> tileSearches = search(tiles, [&] {
            return area->currentBody() == tiles && tiles->model()->rowCount() > 0
                   && area->stockProvider()->state() == PosDepotStockProvider::State::loaded;
        });
        bench::report(QStringLiteral("pos_search_tiles"), bench::median(tileSearches), QStringLiteral("ms"));
        screen.catalogue().setViewMode(PosProductViewMode::list);
        screen.searchField()->clear();
        bench::waitUntil([&] { return !screen.catalogue().isLoading(); });

        // A barcode read by the scanner: from its first key until the new
        // line is drawn in the cart. Each round reads another product.
        screen.setFocus();
        QAbstractItemView* cart = screen.cartView();
        bench::PaintCounter cartPaints(cart->viewport());
        QList<double> scans;
        for (int round = 0; round < 15; ++round) {
            const QString code = QStringLiteral("%1").arg(2000 + round * 37, 13, 10, QLatin1Char('0'));
            const int lines = int(screen.state().window(0).cart.size());
            // The line is in once the holder and the cart's model have it;
            // drawn when the cart is painted after that.
            int paintsAtLine = -1;
            QObject round_;
            QObject::connect(&screen.state(), &PosSaleProvider::changed, &round_, [&] {
                if (paintsAtLine < 0 && screen.state().window(0).cart.size() == lines + 1
                    && cart->model()->rowCount() == lines + 1)
                    paintsAtLine = cartPaints.paints();
            });
            QElapsedTimer clock;
            clock.start();
            for (const QChar ch : code) press(&screen, Qt::Key_0 + ch.digitValue(), QString(ch));
            press(&screen, Qt::Key_Return, QStringLiteral("\r"));
            bench::waitUntil([&] { return paintsAtLine >= 0 && cartPaints.paints() > paintsAtLine; }, 10000);
            scans << double(clock.elapsed());
            QTextStream(stderr) << "scan " << code << ": " << scans.last() << " ms\n";
        }
        bench::report(QStringLiteral("pos_scan_to_line"), bench::median(scans), QStringLiteral("ms"));
        bench::report(QStringLiteral("pos_peak_memory"), bench::peakMemoryMiB(), QStringLiteral("MiB"));
    } catch (const std::exception& error) {
        QTextStream(stderr) << "Benchmark failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
