// Loading the whole catalogue (ProductController::getAllProducts) against
// the raw fetch of the same three statements (products, their levels, their
// variants) held as libpq results, in the same run; and the memory that
// holding either takes, each measured in a fresh process of its own.
//
//   product_load_bench [products] [rounds]

#include "bench_support.h"
#include "product_catalogue.h"

#include "core/database/database_helper.h"
#include "core/database/pg_rows.h"
#include "features/product/controllers/product_controller.h"
#include "features/product/controllers/product_sql.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>

namespace {

// The same scope is passed to every controller load, timed or probed, so each round of
// getAllProducts asks for the same rows.
const DepotScope kScope{1, std::nullopt};

// The statements getAllProducts runs, read without turning a row into
// anything.
QList<PgRows> rawFetch(PgConnection& c)
{
    // Only active products that have a stock row in depot 1 are kept, newest id first. The column
    // list comes from productsql::columns(kDepotStock).
    const QString sql = QStringLiteral(
        "SELECT %1 FROM products p "
        "LEFT JOIN product_depot_stock pds ON p.id = pds.product_id AND pds.depot_id = 1 "
        "WHERE p.is_active = true AND pds.product_id IS NOT NULL ORDER BY id DESC")
        .arg(productsql::columns(productsql::kDepotStock));
    // The product result goes first in the list, and its column 0 is read below as the product id.
    QList<PgRows> held{c.query(sql)};
    // This builds a PostgreSQL array literal from the ids in fetch order. Ids 3, 2, 1 give
    // "{3,2,1}". A comma goes before every row except the one whose index() is zero. An empty
    // product result gives "{}", and then the two follow-up statements match nothing.
    QString ids = QStringLiteral("{");
    for (const PgRow& row : held.first()) {
        if (row.index()) ids += QLatin1Char(',');
        ids += QString::fromLatin1(row.raw(0).data(), row.raw(0).size());
    }
    ids += QLatin1Char('}');
    // One parameter map serves both follow-up statements, so the levels and the variants are
    // fetched for exactly the same id set.
    const QVariantMap params{{QStringLiteral("ids"), ids}};
    held << c.query(QStringLiteral("SELECT product_id, %1 FROM collisage_levels WHERE product_id = ANY(@ids::bigint[]) "
                                   "ORDER BY product_id, level").arg(productsql::kLevelColumns), params);
    held << c.query(QStringLiteral("SELECT * FROM product_variants WHERE product_id = ANY(@ids::bigint[]) "
                                   "ORDER BY product_id"), params);
    // The three results are returned in order: products, levels, variants. Callers read
    // first().size() as the product count.
    return held;
}

// In a child process: the growth of resident memory from holding one load.
int probe(const QString& kind)
{
    // A throwaway statement with the same column list runs before the baseline is read. The join
    // ON false and LIMIT 10 keep its rows few, so the cost of connecting and of a first run falls
    // outside the measured growth.
    auto c = DatabaseHelper::getConnection();
    c->query(QStringLiteral("SELECT %1 FROM products p LEFT JOIN product_depot_stock pds ON false LIMIT 10")
                 .arg(productsql::columns(productsql::kDepotStock)));
    const double before = bench::currentMemoryMiB();
    // Both holders are declared outside the branch, so the loaded data is still alive when memory
    // is read again on the output line.
    qsizetype held = 0;
    QList<PgRows> raw;
    QList<Product> products;
    if (kind == QLatin1String("raw")) {
        raw = rawFetch(*c);
        held = raw.first().size();
    } else {
        products = ProductController().getAllProducts(kScope, false);
        held = products.size();
    }
    // The child prints "<MiB growth> <rows held>". probeInChild parses only the first field.
    QTextStream(stdout) << (bench::currentMemoryMiB() - before) << ' ' << held << '\n';
    return 0;
}

// This starts this same executable with "--probe <kind>", so each figure comes from a fresh
// process. It waits up to 600000 ms, and a timeout or nonzero exit throws with the child's stderr.
double probeInChild(const QString& kind)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--probe"), kind});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        throw std::runtime_error("memory probe failed: " + child.readAllStandardError().toStdString());
    return QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char(' ')).first().toDouble();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmark"));
    const QStringList args = app.arguments();
    try {
        // The probe branch returns before the scratch database is created and filled, which only
        // the parent does.
        if (args.size() > 2 && args.at(1) == QLatin1String("--probe")) return probe(args.at(2));
        // Defaults are 100000 products and 7 rounds. A non-numeric argument becomes 0 through
        // toInt.
        const int count = args.size() > 1 ? args.at(1).toInt() : 100000;
        const int rounds = args.size() > 2 ? args.at(2).toInt() : 7;

        bench::ScratchDatabase scratch(QStringLiteral("quill_bench_load"));
        auto c = DatabaseHelper::getConnection();
        bench::fillCatalogue(*c, count);

        // A load with the wrong size from either side is only counted and printed, not treated as
        // a failure.
        int wrong = 0;
        const QList<double> ours = bench::time(rounds, [&](int) {
            if (ProductController().getAllProducts(kScope, false).size() != count) ++wrong;
        });
        const QList<double> floor = bench::time(rounds, [&](int) {
            if (rawFetch(*c).first().size() != count) ++wrong;
        });
        if (wrong) QTextStream(stderr) << wrong << " loads with a wrong count\n";
        // The figure that report prints is passed as the first value of the ratio, and the raw
        // median as the second.
        bench::reportRatio(QStringLiteral("load_products"),
                           bench::report(QStringLiteral("load_products"), bench::median(ours), QStringLiteral("ms")),
                           bench::median(floor));

        // The controller probe runs first, then the raw one, each in a process of its own.
        const double oursMiB = probeInChild(QStringLiteral("ours"));
        const double rawMiB = probeInChild(QStringLiteral("raw"));
        bench::reportRatio(QStringLiteral("load_products_memory"),
                           bench::report(QStringLiteral("load_products_memory"), oursMiB, QStringLiteral("MiB")),
                           rawMiB);
        // The raw figure goes to stderr with one decimal and a leading '#', apart from the
        // "bench:" lines.
        QTextStream(stderr) << QStringLiteral("# raw fetch held: %1 MiB\n").arg(rawMiB, 0, 'f', 1);
    } catch (const std::exception& error) {
        QTextStream(stderr) << "Benchmark failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
