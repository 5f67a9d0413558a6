// Times the barcode lookup and the name search on a catalogue of 100,000
// products. Runs against a PostgreSQL server given by QUILL_TEST_PGHOST,
// QUILL_TEST_PGPORT, QUILL_TEST_PGUSER and QUILL_TEST_PGPASSWORD, in a
// database of its own that it drops at the end. Not a test: run it by hand.
//
//   product_lookup_bench [products] [rounds]

#include "core/database/database_helper.h"
#include "core/database/schema_installer.h"
#include "core/utils/assets.h"
#include "features/depot/providers/depot_provider.h"
#include "features/product/controllers/product_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {

QTextStream out(stdout);

ConnectionParams serverParams(const QString& database)
{
    ConnectionParams params;
    params.host = qEnvironmentVariable("QUILL_TEST_PGHOST", QStringLiteral("127.0.0.1"));
    params.port = qEnvironmentVariableIntValue("QUILL_TEST_PGPORT");
    params.username = qEnvironmentVariable("QUILL_TEST_PGUSER", QStringLiteral("quill_test"));
    params.password = qEnvironmentVariable("QUILL_TEST_PGPASSWORD");
    params.database = database;
    return params;
}

void measure(const QString& label, int rounds, const std::function<bool(int)>& run)
{
    QList<double> times;
    int found = 0;
    for (int n = 0; n < rounds; ++n) {
        QElapsedTimer timer;
        timer.start();
        found += run(n) ? 1 : 0;
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) sum += t;
    out << QStringLiteral("%1  mean %2 ms  median %3 ms  p95 %4 ms  (%5/%6 found)\n")
               .arg(label, -34)
               .arg(sum / rounds, 7, 'f', 2)
               .arg(times.at(rounds / 2), 7, 'f', 2)
               .arg(times.at(std::min<int>(rounds - 1, rounds * 95 / 100)), 7, 'f', 2)
               .arg(found)
               .arg(rounds);
    out.flush();
}

}  // namespace

int main(int argc, char** argv)
{
    // Keep the program's settings away from the user's folders.
    QTemporaryDir sandbox;
    for (const char* sub : {"config", "data", "cache"}) QDir(sandbox.path()).mkpath(QLatin1String(sub));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox.filePath("data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(sandbox.filePath("cache")));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmark"));
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 200;
    if (qEnvironmentVariableIsEmpty("QUILL_TEST_PGPORT")) {
        QTextStream(stderr) << "Set QUILL_TEST_PGPORT (and host, user, password) to a PostgreSQL server.\n";
        return 2;
    }

    const QString name = QStringLiteral("quill_bench_%1").arg(QCoreApplication::applicationPid());
    auto admin = PgConnection::open(serverParams(QStringLiteral("postgres")));
    admin->execute(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
    int status = 0;
    try {
        const ConnectionParams params = serverParams(name);
        DatabaseHelper::saveFullConnectionSettings(params.database, params.host, params.password, params.port,
                                                   params.username);
        auto c = DatabaseHelper::getConnection();
        c->transaction([](PgConnection& t) {
            SchemaInstaller::applyBaseSchema(t);
            for (const char* script : {"assets/data/migrate_2.8.0_to_2.8.1.sql", "assets/data/migrate_2.8.1_to_2.8.2.sql",
                                       "assets/data/migrate_2.9.2_to_2.9.3.sql", "assets/data/migrate_2.9.3_to_2.9.4.sql",
                                       "assets/data/migrate_2.9.5_to_2.9.6.sql"})
                t.executeScript(Assets::readText(QString::fromLatin1(script)));
        });

        QElapsedTimer load;
        load.start();
        const QVariantMap n{{QStringLiteral("n"), count}};
        c->execute(QStringLiteral("INSERT INTO depots (name) VALUES ('Main Depot')"));
        // Every 10th product has an alternative code and every 30th a carton
        // code in its notes; every 4th has a carton level, every 20th a variant.
        c->execute(QStringLiteral(
                       "INSERT INTO products (sku, reference, name, description, barcode, category_id, purchase_price, "
                       "selling_price, stock_quantity, notes, creation_date, last_update) "
                       "SELECT 'SKU' || g, 'REF' || g, 'Produit ' || g || ' ' || "
                       "(ARRAY['lait', 'eau minerale', 'savon', 'jus', 'riz'])[1 + g % 5], '', lpad(g::text, 13, '0'), "
                       "1 + g % 20, 10, 15, 0, "
                       "CASE WHEN g % 30 = 0 THEN 'Note\n[ALT_BARCODES]:ALT' || g || "
                       "'\n[COLLISAGE_ALT_BARCODES]:1:CART' || g "
                       "WHEN g % 10 = 0 THEN '[ALT_BARCODES]:ALT' || g ELSE '' END, NOW(), NOW() "
                       "FROM generate_series(1, @n) g"),
                   n);
        c->execute(QStringLiteral("INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
                                  "SELECT id, 1, 5 FROM products"));
        c->execute(QStringLiteral("INSERT INTO collisage_levels (product_id, level, group_name, unit_type, "
                                  "quantity_per_group, barcode, price) SELECT id, 1, 'Carton', 'carton', 12, 'CL' || id, "
                                  "150 FROM products WHERE id % 4 = 0"));
        c->execute(QStringLiteral("INSERT INTO product_variants (product_id, variant_type, variant_value, barcode, "
                                  "stock_quantity, price) SELECT id, 'Taille', 'XL', 'PV' || id, 3, 20 "
                                  "FROM products WHERE id % 20 = 0"));
        c->execute(QStringLiteral("ANALYZE"));
        out << QStringLiteral("Catalogue of %1 products loaded in %2 s\n").arg(count).arg(load.elapsed() / 1000.0, 0, 'f', 1);

        DepotProvider depots;
        depots.loadDepots();
        ProductController controller;
        auto pick = [&](int step) { return 1 + int(QRandomGenerator::global()->bounded(count / step)) * step; };
        auto hit = [&](const QString& code, int level) {
            const auto match = ProductController::getProductByBarcode(code, depots.scope());
            return match && match->level == level;
        };
        measure("barcode: product barcode", rounds,
                [&](int) { return hit(QStringLiteral("%1").arg(pick(1), 13, 10, QLatin1Char('0')), 0); });
        measure("barcode: alternative code (notes)", rounds,
                [&](int) { return hit(QStringLiteral("ALT%1").arg(pick(10) + 9), 0); });
        measure("barcode: carton code (notes)", rounds,
                [&](int) { return hit(QStringLiteral("CART%1").arg(pick(30) + 29), 1); });
        measure("barcode: level barcode", rounds, [&](int) { return hit(QStringLiteral("CL%1").arg(pick(4) + 3), 1); });
        measure("barcode: variant barcode", rounds,
                [&](int) { return hit(QStringLiteral("PV%1").arg(pick(20) + 19), 0); });
        measure("barcode: unknown code", rounds, [&](int) { return !hit(QStringLiteral("NOPE%1").arg(pick(1)), 0); });
        measure("search: one product's name (100)", rounds,
                [&](int) { return !controller.searchProducts(QStringLiteral("Produit %1 ").arg(pick(1)), depots.scope(), 100).isEmpty(); });
        measure("search: common word (100)", rounds,
                [&](int) { return controller.searchProducts(QStringLiteral("savon"), depots.scope(), 100).size() == 100; });
        measure("search: common word (12)", rounds,
                [&](int) { return controller.searchProducts(QStringLiteral("savon"), depots.scope(), 12).size() == 12; });
        measure("search: no match (100)", rounds,
                [&](int) { return controller.searchProducts(QStringLiteral("zzqx"), depots.scope(), 100).isEmpty(); });
    } catch (const std::exception& error) {
        QTextStream(stderr) << "Benchmark failed: " << error.what() << "\n";
        status = 1;
    }
    DatabaseHelper::closeConnection();
    admin->execute(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    return status;
}
