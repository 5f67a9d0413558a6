// The product list screen on 100,000 products: opening it through the state
// holders until the first rows are drawn, then until the whole list is in,
// sorting by a column, and a search typed into its field until the grid
// shows the matches. The first round opens on an empty holder; the others
// find the list of the round before in it, as a screen opened again does.

#include "bench_support.h"

#include "app/app_providers.h"
#include "features/depot/providers/depot_provider.h"
#include "features/product/providers/product_provider.h"
#include "features/product/providers/product_table_model.h"
#include "features/product/screens/product_list_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    const int count = bench::sizeArgument(argc, argv, 100000);
    try {
        const auto scratch = bench::openCatalogue(QStringLiteral("quill_bench_product_list"), count);
        AppProviders& providers = AppProviders::instance();
        ProductProvider& products = providers.productProvider();

        QList<double> opens, wholes, sorts, searches;
        double firstOpen = 0;
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer clock;
            clock.start();
            ProductListScreen screen;
            screen.resize(1400, 860);
            screen.show();
            QTableView* grid = screen.grid();
            bench::PaintCounter counter(grid->viewport());
            bench::waitUntil([&] {
                return screen.showsRows() && grid->isVisible() && screen.model()->rowCount() > 0 && counter.paints() > 0;
            }, 60000);
            opens << double(clock.elapsed());
            if (round == 0) firstOpen = opens.last();
            bench::waitUntil([&] {
                return screen.isLoaded() && screen.model()->rowCount() == count && !products.isLoading();
            }, 60000);
            wholes << double(clock.elapsed());

            // Sort by the selling price, then by the name, until drawn.
            for (const char* key : {"sellingPrice", "name"}) {
                const int before = counter.paints();
                QElapsedTimer sort;
                sort.start();
                grid->sortByColumn(screen.model()->columnOf(QString::fromLatin1(key)), Qt::DescendingOrder);
                grid->viewport()->repaint();
                bench::waitUntil([&] { return counter.paints() > before; });
                sorts << double(sort.elapsed());
            }

            // A search: the grid narrows at once on the loaded rows (the
            // catalogue search of the holder follows after the pause).
            const int before = counter.paints();
            QElapsedTimer search;
            search.start();
            screen.searchField()->setText(QStringLiteral("produit 12"));
            grid->viewport()->repaint();
            bench::waitUntil([&] { return counter.paints() > before; });
            searches << double(search.elapsed());
            bench::waitUntil([&] { return !products.isLoading(); }, 20000);
        }
        bench::report(QStringLiteral("product_list_open"), bench::median(opens), QStringLiteral("ms"));
        bench::report(QStringLiteral("product_list_open_empty_holder"), firstOpen, QStringLiteral("ms"));
        bench::report(QStringLiteral("product_list_whole_list_in"), bench::median(wholes), QStringLiteral("ms"));
        bench::report(QStringLiteral("product_list_sort"), bench::median(sorts), QStringLiteral("ms"));
        bench::report(QStringLiteral("product_list_search"), bench::median(searches), QStringLiteral("ms"));
        bench::report(QStringLiteral("product_list_peak_memory"), bench::peakMemoryMiB(), QStringLiteral("MiB"));
    } catch (const std::exception& error) {
        QTextStream(stderr) << "Benchmark failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
