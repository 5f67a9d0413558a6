// The warehouse details screen on 100,000 stocked products: opening it
// through the state holders as the program does, typing a search, and a
// quantity set until the list shows it; the event loop is watched all along.

#include "bench_support.h"

#include "app/app_providers.h"
#include "features/depot/providers/depot_provider.h"
#include "features/depot/screens/depot_details_screen.h"
#include "features/product/providers/product_provider.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QKeyEvent>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    const int count = bench::sizeArgument(argc, argv, 100000);
    try {
        const auto scratch = bench::openCatalogue(QStringLiteral("quill_bench_depot_details"), count);
        AppProviders& providers = AppProviders::instance();
        const Depot depot = providers.depotProvider().depots().first();
        ProductProvider& products = providers.productProvider();

        bench::StallMeter stalls;
        QElapsedTimer clock;
        clock.start();
        DepotDetailsScreen screen(depot);
        screen.resize(1280, 860);
        screen.show();
        QApplication::processEvents();
        QTextStream(stderr) << "screen built and shown in " << clock.elapsed() << " ms\n";
        QListView* list = screen.productList();
        bench::PaintCounter counter(list->viewport());
        // Open: the list drawn with its first rows; then the whole list in.
        bench::waitUntil([&] { return list->isVisible() && list->model()->rowCount() > 0 && counter.paints() > 0; });
        bench::report(QStringLiteral("depot_details_open"), double(clock.elapsed()), QStringLiteral("ms"));
        bench::waitUntil([&] {
            return list->isVisible() && list->model()->rowCount() == count && !products.isLoading();
        });
        QTextStream(stderr) << "stall up to the open: " << stalls.longestStallMs() << " ms\n";
        bench::report(QStringLiteral("depot_details_whole_list_in"), double(clock.elapsed()), QStringLiteral("ms"));

        // A search typed one character at a time: each keystroke until the
        // filtered list is drawn, once the 250 ms pause of the field is over.
        QLineEdit* search = screen.searchField();
        search->setFocus();
        const QString typed = QStringLiteral("produit 12");
        QList<double> keystrokes;
        for (const QChar ch : typed) {
            const int before = counter.paints();
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(search, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(search, &release);
            QElapsedTimer pause;
            pause.start();
            // The debounce: the list follows the field 250 ms after the last key.
            bench::waitUntil([&] { return pause.elapsed() >= 250; });
            QElapsedTimer drawn;
            drawn.start();
            QApplication::processEvents();  // the timer fires and the filter applies
            list->viewport()->repaint();
            bench::waitUntil([&] { return counter.paints() > before; });
            keystrokes << double(drawn.elapsed()) + 0.0;
        }
        QTextStream(stderr) << "stall up to the search: " << stalls.longestStallMs() << " ms\n";
        bench::report(QStringLiteral("depot_details_keystroke"), bench::median(keystrokes), QStringLiteral("ms"));
        search->clear();
        bench::waitUntil([&] { return list->model()->rowCount() == count; }, 5000);

        // Set a quantity as the sheet does, until the list shows it.
        const Product first = products.products().first();
        QElapsedTimer set;
        set.start();
        const int before = counter.paints();
        products.setDepotStock(&providers.depotProvider(), first.id, depot.id, 777);
        bench::waitUntil([&] {
            const int row = products.model()->rowOf(first.id);
            return row >= 0 && products.products().at(row).stockQuantity == 777 && counter.paints() > before;
        });
        bench::report(QStringLiteral("product_set_quantity_visible"), double(set.elapsed()), QStringLiteral("ms"));
        QTextStream(stderr) << "stall up to the set quantity: " << stalls.longestStallMs() << " ms\n";
        // The background reload that follows, until it is in.
        bench::waitUntil([&] { return !products.isLoading(); }, 20000);
        QElapsedTimer settle;
        settle.start();
        bench::waitUntil([&] { return settle.elapsed() > 4000; }, 6000);
        bench::report(QStringLiteral("depot_details_stall"), stalls.longestStallMs(), QStringLiteral("ms"));
        bench::report(QStringLiteral("depot_details_peak_memory"), bench::peakMemoryMiB(), QStringLiteral("MiB"));
    } catch (const std::exception& error) {
        QTextStream(stderr) << "Benchmark failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
