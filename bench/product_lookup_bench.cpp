// Barcode lookup and name search on a catalogue of 100,000 products, each
// against the bare indexed SQL that finds the same rows (read raw, nothing
// decoded), measured in the same run.
//
//   product_lookup_bench [products] [rounds]

#include "bench_support.h"
#include "product_catalogue.h"

#include "core/database/database_helper.h"
#include "core/database/pg_rows.h"
#include "features/product/controllers/product_controller.h"
#include "features/product/controllers/product_sql.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>

namespace {

// The number is zero-padded to 13 digits, so 42 becomes "0000000000042".
QString code13(int n)
{
    return QStringLiteral("%1").arg(n, 13, 10, QLatin1Char('0'));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmark"));
    // Defaults are 100000 products and 200 rounds per timed side.
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 200;
    try {
        bench::ScratchDatabase scratch(QStringLiteral("quill_bench_lookup"));
        auto c = DatabaseHelper::getConnection();
        bench::fillCatalogue(*c, count);
        // The load is written out now, not while the lookups are timed.
        c->execute(QStringLiteral("CHECKPOINT"));
        // The bare statements get a second connection from the scratch database, separate from the
        // one that filled the catalogue.
        auto bare = scratch.open();
        const DepotScope scope{1, std::nullopt};
        ProductController controller;
        // The result is a multiple of step between step and step * (count / step). bounded(n)
        // returns 0..n-1, so with count 100000 and step 30, bounded(3333) gives 0..3332 and the
        // code number lands in 30..99990.
        auto pick = [&](int step) { return step * (1 + int(QRandomGenerator::global()->bounded(count / step))); };

        // The bare forms: the one indexed statement that finds the code.
        const QString columns = productsql::columns(productsql::kDepotStock);
        // This FROM clause is shared by the first four bare statements, with stock joined for
        // depot 1.
        const QString from = QStringLiteral(
            "FROM products p LEFT JOIN product_depot_stock pds ON p.id = pds.product_id AND pds.depot_id = 1 ");
        const QString bareBarcode = QStringLiteral("SELECT %1 %2 WHERE p.is_active AND p.barcode = @c LIMIT 1").arg(columns, from);
        // The notes pattern stands in for both the "ALT" and the "CART" codes below.
        const QString bareNotes = QStringLiteral("SELECT %1 %2 WHERE p.is_active AND p.notes ILIKE @p LIMIT 1").arg(columns, from);
        const QString bareLevel = QStringLiteral(
            "SELECT %1, cl.level %2 JOIN collisage_levels cl ON p.id = cl.product_id WHERE cl.barcode = @c "
            "AND p.is_active LIMIT 1").arg(columns, from);
        const QString bareVariant = QStringLiteral(
            "SELECT %1, pv.id %2 JOIN product_variants pv ON p.id = pv.product_id WHERE pv.barcode = @c "
            "AND p.is_active LIMIT 1").arg(columns, from);
        // An unknown code is looked for in every place a code can be found. Since nothing matches,
        // LIMIT 1 cannot stop early and every branch is searched.
        const QString bareUnknown = QStringLiteral(
            "SELECT p.id FROM products p WHERE p.is_active AND (p.barcode = @c OR p.notes ILIKE @p) "
            "UNION ALL SELECT cl.product_id FROM collisage_levels cl WHERE cl.barcode = @c "
            "UNION ALL SELECT pv.product_id FROM product_variants pv WHERE pv.barcode = @c LIMIT 1");

        // Each entry holds a report name, a code generator, the level the match must carry, the
        // bare statement and whether a match is expected at all.
        struct Kind { const char* name; std::function<QString()> code; int level; QString bareSql; bool found; };
        // Each generator draws a new code on every call. The controller side and the bare side
        // therefore look up different codes of the same kind.
        const Kind kinds[] = {
            {"product", [&] { return code13(pick(1)); }, 0, bareBarcode, true},
            {"alternative", [&] { return QStringLiteral("ALT%1").arg(pick(10)); }, 0, bareNotes, true},
            {"marker", [&] { return QStringLiteral("CART%1").arg(pick(30)); }, 1, bareNotes, true},
            {"level", [&] { return QStringLiteral("CL%1").arg(pick(4)); }, 1, bareLevel, true},
            {"variant", [&] { return QStringLiteral("PV%1").arg(pick(20)); }, 0, bareVariant, true},
            {"unknown", [&] { return QStringLiteral("NOPE%1").arg(pick(1)); }, 0, bareUnknown, false},
        };
        for (const Kind& kind : kinds) {
            int wrong = 0;
            const QList<double> ours = bench::time(rounds, [&](int) {
                // The lookup is a static call, so the controller instance is used only by the
                // search loop below.
                const auto match = ProductController::getProductByBarcode(kind.code(), scope);
                // An answer is counted wrong when a match is missing or unexpected, or when its
                // level differs from the kind's level.
                if (match.has_value() != kind.found || (match && match->level != kind.level)) ++wrong;
            });
            const QList<double> floor = bench::time(rounds, [&](int) {
                const QString code = kind.code();
                // Both parameters are bound on every bare call. "c" is the code itself and "p" is
                // the code wrapped in '%' for the ILIKE forms.
                bare->query(kind.bareSql, {{QStringLiteral("c"), code},
                                           {QStringLiteral("p"), QLatin1Char('%') + code + QLatin1Char('%')}});
            });
            if (wrong) QTextStream(stderr) << kind.name << ": " << wrong << " wrong answers\n";
            const QString name = QStringLiteral("lookup_%1").arg(QLatin1String(kind.name));
            // Each kind reports as "lookup_<name>" with the controller median and its ratio to the
            // bare median.
            bench::reportRatio(name, bench::report(name, bench::median(ours), QStringLiteral("ms")), bench::median(floor));
        }

        // The search, against its matching statement and the read of the
        // found rows, raw.
        const QString bareSearch = QStringLiteral(
            "WITH hits AS ("
            "(SELECT p.id, p.name FROM products p JOIN product_depot_stock pds ON pds.product_id = p.id "
            "AND pds.depot_id = 1 WHERE p.is_active AND (p.name ILIKE @p OR p.sku ILIKE @p OR p.reference ILIKE @p "
            "OR p.barcode ILIKE @p OR p.notes ILIKE @p) ORDER BY p.name, p.id LIMIT @l) "
            "UNION (SELECT p.id, p.name FROM products p JOIN product_depot_stock pds ON pds.product_id = p.id "
            "AND pds.depot_id = 1 WHERE p.is_active AND p.id IN (SELECT product_id FROM collisage_levels WHERE "
            "group_name ILIKE @p OR barcode ILIKE @p UNION SELECT product_id FROM product_variants WHERE "
            "variant_value ILIKE @p OR barcode ILIKE @p) ORDER BY p.name, p.id LIMIT @l)) "
            "SELECT %1 FROM (SELECT * FROM hits ORDER BY name, id LIMIT @l) h JOIN products p ON p.id = h.id "
            "LEFT JOIN product_depot_stock pds ON p.id = pds.product_id AND pds.depot_id = 1 ORDER BY p.name, p.id")
            .arg(columns);
        // Each search entry holds a report name, a query generator and the row count the
        // controller must return under its limit of 100.
        struct Search { const char* name; std::function<QString()> query; int expected; };
        const Search searches[] = {
            {"search_one", [&] { return QStringLiteral("Produit %1 ").arg(pick(1)); }, 1},
            {"search_miss", [&] { return QStringLiteral("zzqx%1").arg(pick(1)); }, 0},
            {"search_common", [] { return QStringLiteral("savon"); }, 100},
        };
        for (const Search& search : searches) {
            int wrong = 0;
            const QList<double> ours = bench::time(rounds, [&](int) {
                // The controller's row count is checked against the expected count, with the same
                // limit of 100 that the bare side binds as @l.
                if (controller.searchProducts(search.query(), scope, 100).size() != search.expected) ++wrong;
            });
            const QList<double> floor = bench::time(rounds, [&](int) {
                // search.query() is called again here, so the bare side draws its own random term
                // rather than reusing the controller's.
                bare->query(bareSearch, {{QStringLiteral("p"), QLatin1Char('%') + search.query() + QLatin1Char('%')},
                                         {QStringLiteral("l"), 100}});
            });
            if (wrong) QTextStream(stderr) << search.name << ": " << wrong << " wrong answers\n";
            const QString name = QLatin1String(search.name);
            bench::reportRatio(name, bench::report(name, bench::median(ours), QStringLiteral("ms")), bench::median(floor));
        }
    } catch (const std::exception& error) {
        QTextStream(stderr) << "Benchmark failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
