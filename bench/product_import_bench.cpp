// Times the CSV product import on a file of 600,000 rows into an empty
// catalogue with one warehouse, and its peak memory; then stores the same
// rows with one bare multi-row INSERT as the floor.
//
//   product_import_bench [rows]

#include "bench_support.h"

#include "core/database/database_helper.h"
#include "features/product/controllers/product_import_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// n % 10 picks the category, so each of the ten names recurs every tenth row.
// createMissingCategories lets the import add whichever ones are absent.
const char* const kCategories[] = {"boissons", "epicerie_fine", "Produits-Laitiers", "hygiene", "entretien",
                                   "fruits et legumes", "boulangerie", "conserves", "surgeles", "papeterie"};
// Same words as the floor's SQL array: its 1-based (ARRAY[...])[1 + g % 5] equals kWords[n % 5].
const char* const kWords[] = {"lait", "eau minerale", "savon", "jus", "riz"};

// One row of the file; the bare floor stores the same values.
QByteArray csvRow(int n)
{
    // Twelve ';'-separated fields, in the column order mappings() assigns.
    QByteArray row;
    row.reserve(160);
    row += "Produit " + QByteArray::number(n) + " " + kWords[n % 5] + ";";
    // Barcode 6130000000000 + n, so 13 digits for every n below 600,000 and beyond.
    row += QByteArray::number(6130000000000LL + n) + ";";
    row += "SKU" + QByteArray::number(n) + ";";
    // Every 7th row quotes a separator and doubled quotes. n = 7 writes "Lot; format
    // ""familial""", read as Lot; format "familial", the string the floor stores.
    row += n % 7 == 0 ? QByteArray("\"Lot; format \"\"familial\"\"\";") : QByteArray("Article courant;");
    // Prices use a decimal comma: n = 3 gives "13,50" and "18,75", which the floor writes as 10.5
    // + g % 90 and 15.75 + g % 90.
    row += QByteArray::number(10 + n % 90) + ",50;";
    row += QByteArray::number(15 + n % 90) + ",75;";
    row += QByteArray::number(n % 40) + ";";
    row += QByteArray::number(n % 5) + ";";
    row += QByteArray(kCategories[n % 10]) + ";";
    row += "Marque " + QByteArray::number(n % 50) + ";";
    row += (n % 3 == 0 ? "kg" : "piece");
    row += ";19\n";
    return row;
}

// Column indexes run from 0 to 11 in list order, matching csvRow's fields. Each key serves as both
// of the first two members.
QList<ColumnMapping> mappings()
{
    QList<ColumnMapping> out;
    int column = 0;
    for (const char* key : {"name", "barcode", "sku", "description", "purchase_price", "selling_price", "stock_quantity",
                            "min_stock_alert", "category", "brand", "unit_type", "tax_rate"})
        out << ColumnMapping{QLatin1String(key), QLatin1String(key), false, std::nullopt, column++};
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmark"));
    // A first argument that is not a number gives 0 rows.
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 600000;
    // Exits with 2, not 1, so a missing server setting is told apart from a failed run.
    if (qEnvironmentVariableIsEmpty("QUILL_TEST_PGPORT")) {
        QTextStream(stderr) << "Set QUILL_TEST_PGPORT (and host, user, password) to a PostgreSQL server.\n";
        return 2;
    }
    try {
        // The temporary folder and its CSV are removed when folder leaves scope at the end of the
        // try.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("products.csv"));
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the CSV file");
            file.write("nom;code barre;sku;description;prix achat;prix vente;stock;alerte;categorie;marque;unite;tva\n");
            QByteArray chunk;
            for (int n = 0; n < rows; ++n) {
                chunk += csvRow(n);
                // Writing in chunks of just over 1 MiB keeps the whole file out of memory, so
                // building it does not raise the VmHWM peak read before the import.
                if (chunk.size() > (1 << 20)) {
                    file.write(chunk);
                    chunk.clear();
                }
            }
            file.write(chunk);
        }

        // Created after the CSV, so the file's build time is outside every measurement.
        bench::ScratchDatabase db(QStringLiteral("quill_bench_import"));
        auto c = DatabaseHelper::getConnection();
        c->execute(QStringLiteral("INSERT INTO depots (name) VALUES ('Main Depot')"));

        CsvImportOptions options;
        options.path = path;
        options.mappings = mappings();
        options.createMissingCategories = true;
        options.defaultCategoryId = 1;
        ImportProgress result;
        int reports = 0;
        // VmHWM only grows, so memory afterwards is the higher of this peak and the import's own.
        const double memoryBefore = bench::peakMemoryMiB();
        // One round; first() is milliseconds, divided by 1000 to give seconds.
        const double ours = bench::time(1, [&](int) {
            // The callback counts progress reports and returns true on every one.
            result = ProductImportController().importFromUserCsv(options, [&](const ImportProgress&) {
                ++reports;
                return true;
            });
        }).first() / 1000;
        const double memory = bench::peakMemoryMiB();
        // A run that stored any other count, or had failures, reports no figures and exits 1.
        if (result.inserted != rows || result.failed != 0) {
            QTextStream(stderr) << "import stored " << result.inserted << " of " << rows << " rows, " << result.failed
                                << " failed\n";
            return 1;
        }
        QTextStream(stdout) << QStringLiteral("# %1 rows, %2 reports, peak memory %3 MiB before the import\n")
                                   .arg(rows).arg(reports).arg(memoryBefore, 0, 'f', 1);

        // The floor: the same rows in one transaction, one INSERT ... SELECT
        // for the products (each with its total) and one for their stock
        // rows, the total's trigger kept out as the import keeps it out.
        // The table is analysed after the truncation so that the planner
        // does not take it for empty while it fills.
        c->execute(QStringLiteral("TRUNCATE products RESTART IDENTITY CASCADE"));
        c->execute(QStringLiteral("ANALYZE products"));
        const double bare = bench::time(1, [&](int) {
            c->transaction([&](PgConnection& t) {
                // The third argument, true, makes the setting local, so it ends with this
                // transaction.
                t.execute(QStringLiteral("SELECT set_config('quillmark.stock_totals', 'kept', true)"));
                // The series runs from 0 to n-1, like csvRow's loop. For g = 3: purchase 13.5,
                // selling 18.75, ttc_price 18.75 × 1.19 = 22.3125, margin 5.25, and percentage
                // 5.25/13.5 × 100 ≈ 38.89.
                t.execute(QStringLiteral(
                              "INSERT INTO products (sku, reference, name, description, barcode, category_id, "
                              "purchase_price, selling_price, stock_quantity, min_stock_alert, unit_type, brand, "
                              "supplier_info, image_paths, tags, tax_rate, ttc_price, margin_amount, margin_percentage) "
                              "SELECT 'SKU' || g, 'PRD-' || g, 'Produit ' || g || ' ' || "
                              "(ARRAY['lait', 'eau minerale', 'savon', 'jus', 'riz'])[1 + g % 5], "
                              "CASE WHEN g % 7 = 0 THEN 'Lot; format \"familial\"' ELSE 'Article courant' END, "
                              "(6130000000000 + g)::text, 1 + g % 10, 10.5 + g % 90, 15.75 + g % 90, g % 40, g % 5, "
                              "CASE WHEN g % 3 = 0 THEN 'kg' ELSE 'piece' END, 'Marque ' || g % 50, '', '', '', 19, "
                              "(15.75 + g % 90) * 1.19, 5.25, 5.25 / (10.5 + g % 90) * 100 "
                              "FROM generate_series(0, @n - 1) g"),
                          {{QStringLiteral("n"), rows}});
                // Each product gets one stock row in the lowest-id depot, with its quantity copied
                // from stock_quantity.
                t.execute(QStringLiteral("INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
                                         "SELECT id, (SELECT MIN(id) FROM depots), stock_quantity FROM products"));
            });
        }).first() / 1000;

        // Seconds for the import, its peak memory in MiB, then the import time over the bare
        // floor's time.
        bench::report(QStringLiteral("import_600k"), ours, QStringLiteral("s"));
        bench::report(QStringLiteral("import_600k_memory"), memory, QStringLiteral("MiB"));
        bench::reportRatio(QStringLiteral("import_600k"), ours, bare);
    } catch (const std::exception& error) {
        QTextStream(stderr) << "Benchmark failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
