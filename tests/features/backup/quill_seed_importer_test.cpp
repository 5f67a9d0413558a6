/*
 * Tests the seed catalogue importer: the text helpers that repair, split, parse, screen and
 * rewrite the SQL of a seed file, and full runs that download a file from a local HTTP server and
 * run it against a test database. The fixture points the importer at the test database and resets
 * it to two warehouses, one category and one existing product with stock in both. Full runs check
 * that defaults and stock are filled in for short positional product inserts, that any failure,
 * refusal, bad download, wrong size or checksum or cancellation leaves the catalogue unchanged,
 * and that two runs at once add each product and its stock once.
 */
#include "features/backup/services/quill_seed_importer.h"

#include "core/database/database_helper.h"
#include "support/local_http_server.h"
#include "support/test_database.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

using seedsql::adaptPositionalInsert;

// A product insert in the SQLite layout: 14 values, the fewest accepted.
QString product14(int id, const QString& sku, const QString& reference, double stock, int category = 1)
{
    // The arg calls fill the placeholders in turn: the id is %1, the sku is %2 (used twice) and
    // the reference %3, the category %4 is the seventh value and the stock %5 the tenth. For
    // example, product14(10, "SKU-10", "R-10", 6, 2) yields VALUES (10, 'SKU-10', 'R-10', 'Stylo
    // SKU-10', 'desc', '', 2, 10, 15, 6, NULL, 'u', 'brand', 'fournisseur').
    return QStringLiteral("INSERT INTO products VALUES (%1, '%2', '%3', 'Stylo %2', 'desc', '', %4, 10, 15, %5, NULL, 'u', "
                          "'brand', 'fournisseur')")
        .arg(id)
        .arg(sku, reference)
        .arg(category)
        .arg(stock);
}

class SeedImporterTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // The importer opens its own connections, so it must be told which database the test uses.
        TestDatabase::useForProgram(databaseName());
        auto c = connection();
        // Restarting the identities makes the depots 1 and 2 and the existing product id 1, which
        // the queries below rely on.
        c->execute(QStringLiteral("TRUNCATE product_depot_stock, stock_history, products, categories, depots "
                                  "RESTART IDENTITY CASCADE"));
        c->execute(QStringLiteral("INSERT INTO depots (name) VALUES ('Principal'), ('Annexe')"));
        c->execute(QStringLiteral("INSERT INTO categories (id, name) VALUES (1, 'Articles Scolaires & Bureau')"));
        // A product of the shop, with its stock in both warehouses.
        c->execute(QStringLiteral("INSERT INTO products (name, reference, category_id) VALUES ('Existing', 'R-OLD', 1)"));
        // The existing product holds 4 in depot 1 and 3 in depot 2, 7 in all.
        c->execute(QStringLiteral("INSERT INTO product_depot_stock (product_id, depot_id, quantity) VALUES (1, 1, 4), (1, 2, 3)"));
    }

    static QString serve(LocalHttpServer& server, const QByteArray& body, int status = 200)
    {
        // Every request gets the same response whatever its path, so the returned URL only has to
        // look like a catalogue file.
        server.setHandler([body, status](const LocalHttpServer::Request&) {
            LocalHttpServer::Response r;
            r.status = status;
            r.body = body;
            r.contentType = "application/sql";
            return r;
        });
        // The same URL is returned on every call, so calling serve again to rebuild an expected
        // message or temporary path only replaces the handler.
        return server.baseUrl() + QStringLiteral("/catalogues/maktaba.sql");
    }

    static qint64 count(const QString& sql) { return connection()->execute(sql).scalar().toLongLong(); }
    static QString catalogue()
    {
        // The schema snapshot is compared before and after a run to show that nothing changed.
        return TestDatabase::schemaSnapshot(*connection());
    }
};

TEST(SeedSqlText, QuotesDatesAndStatementsAreRepairedAsTheFilesNeed)
{
    struct Case { QString in; QString out; };
    // An apostrophe followed by a letter inside a literal is doubled, while a literal that closes
    // properly, an apostrophe already doubled and a quote in a comment line are left alone.
    const QList<Case> quotes = {
        {"VALUES ('Huile d'olive', 2)", "VALUES ('Huile d''olive', 2)"},
        {"VALUES ('abc', 'x')", "VALUES ('abc', 'x')"},
        {"VALUES ('abc' NULL)", "VALUES ('abc' NULL)"},
        {"VALUES ('abc'\n)", "VALUES ('abc''\n)"},
        {"VALUES ('it''s')", "VALUES ('it''s')"},
        {"-- l'avis\nVALUES ('a')", "-- l'avis\nVALUES ('a')"},
        {"WHERE name = 'l'ASPIRINE'", "WHERE name = 'l''ASPIRINE'"},
    };
    for (const Case& c : quotes) EXPECT_EQ(seedsql::repairUnescapedQuotes(c.in), c.out) << c.in.toStdString();

    // A literal that cannot be read as a date at all becomes NULL::date whatever the case of DATE,
    // while the day-first literal is kept as written and fails later in the database (see the
    // impossible-date case below).
    EXPECT_EQ(seedsql::sanitizeDateLiterals("SELECT '31/02/2024'::date, 'n/a'::DATE, '2024-01-05'::date"),
              "SELECT '31/02/2024'::date, NULL::date, '2024-01-05'::date");

    const QStringList split = seedsql::splitStatements(
        "BEGIN;\nINSERT INTO t VALUES ('a;b');\n-- comment; with a semicolon\nINSERT INTO t VALUES (1);\nCOMMIT;\n-- "
        "__QUILLMARK_SEED_DONE__");
    // The four statements are BEGIN, the insert with a quoted semicolon, the comment together with
    // the insert after it, and COMMIT; the trailing marker comment yields no statement and the
    // semicolons are dropped.
    ASSERT_EQ(split.size(), 4) << split.join(" | ").toStdString();
    EXPECT_EQ(split.at(1), "INSERT INTO t VALUES ('a;b')");
    EXPECT_EQ(seedsql::removeCommentLines(split.at(2)), "INSERT INTO t VALUES (1)");

    // NULL and an empty slot both give no value, a doubled quote comes back single, spaces around
    // a literal are trimmed while the ones inside are kept, and TRUE stays as plain text.
    const auto values = seedsql::parseValueList("1, 'l''eau', NULL, , 'x y' ,TRUE");
    ASSERT_EQ(values.size(), 6);
    EXPECT_EQ(values.at(1), QString("l'eau"));
    EXPECT_FALSE(values.at(2).has_value());
    EXPECT_FALSE(values.at(3).has_value());
    EXPECT_EQ(values.at(4), QString("x y"));
    EXPECT_EQ(values.at(5), QString("TRUE"));
}

TEST(SeedSqlText, OnlyCatalogueStatementsThatKeepExistingRowsPass)
{
    struct Case { QString sql; bool allowed; };
    // An empty refusal means the statement may run. Inserts into the catalogue tables pass only
    // with ON CONFLICT ... DO NOTHING outside any literal, the import helper table may be filled,
    // emptied and truncated freely, and setval passes only on its own; every other table,
    // statement and function is refused.
    const QList<Case> cases = {
        {"INSERT INTO products (name, reference) VALUES ('a', 'b') ON CONFLICT (reference) DO NOTHING", true},
        {"INSERT INTO \"public\".\"categories\" (id, name) SELECT 5, 'x' ON CONFLICT DO NOTHING", true},
        {"INSERT INTO product_depot_stock VALUES (1, 1, 5) ON CONFLICT (product_id, depot_id) DO NOTHING", true},
        {"INSERT INTO _import_seen_barcodes VALUES ('123')", true},
        {"DELETE FROM _import_seen_barcodes", true},
        {"TRUNCATE _import_seen_barcodes", true},
        {"SET client_encoding = 'UTF8'", true},
        {"SELECT setval('products_id_seq', (SELECT MAX(id) FROM products))", true},
        {"INSERT INTO products (name) VALUES ('a')", false},
        {"INSERT INTO products (name) VALUES ('a') ON CONFLICT (reference) DO UPDATE SET name = 'DO NOTHING'", false},
        {"INSERT INTO products (name) VALUES ('ON CONFLICT DO NOTHING')", false},
        {"INSERT INTO utilisateurs (username) VALUES ('x') ON CONFLICT DO NOTHING", false},
        {"UPDATE products SET selling_price = 0", false},
        {"DELETE FROM products", false},
        {"DROP TABLE products", false},
        {"SET ROLE postgres", false},
        {"SELECT set_config('role', 'postgres', false)", false},
        {"SELECT setval('products_id_seq', 1), pg_sleep(10)", false},
        {"DO $$ BEGIN DELETE FROM products; END $$", false},
        {"COPY products FROM '/etc/passwd'", false},
        {"GRANT ALL ON products TO PUBLIC", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(seedsql::refusal(c.sql).isEmpty(), c.allowed) << c.sql.toStdString();
}

TEST(SeedSqlText, PositionalInsertsAreRewrittenOrSkipped)
{
    // Not positional: left alone.
    EXPECT_FALSE(adaptPositionalInsert("INSERT INTO products (name) VALUES ('x')").has_value());
    // Too few values, or a category without a numeric id: skipped.
    EXPECT_EQ(adaptPositionalInsert("INSERT INTO products VALUES (1,2,3,4,5,6,7,8,9,10,11,12,13)"), QString());
    EXPECT_EQ(adaptPositionalInsert("INSERT INTO categories VALUES ('x', 'Papeterie')"), QString());
    const std::optional<QString> category =
        adaptPositionalInsert("insert into \"categories\" values (7, ' Papeterie ', NULL, NULL, '0');");
    ASSERT_TRUE(category && !category->isEmpty());
    EXPECT_EQ(*category, "INSERT INTO categories (id, name, description, image_path, is_active) VALUES (7, 'Papeterie', '', "
                         "'', FALSE) ON CONFLICT DO NOTHING");

    // The temporary name is a fixed prefix plus the URL's last segment, and a URL whose last
    // segment is not a .sql file gets a fixed fallback name.
    EXPECT_EQ(QuillSeedImporter::temporaryPath("http://h/x/alimentations.sql").section('/', -1), "quillmark_alimentations.sql");
    EXPECT_EQ(QuillSeedImporter::temporaryPath("http://h/x/seed?id=1").section('/', -1), "quillmark_quillmark_seed_tmp.sql");
    // Encoded separators never lead the file out of the temporary folder.
    const QString escaped = QuillSeedImporter::temporaryPath("http://h/x/..%2F..%2Fevil.sql");
    // After decoding, the ../ parts are dropped and only the last name is kept, in the same folder
    // as any other download.
    EXPECT_EQ(QFileInfo(escaped).absolutePath(), QFileInfo(QuillSeedImporter::temporaryPath("http://h/a.sql")).absolutePath());
    EXPECT_EQ(escaped.section('/', -1), "quillmark_evil.sql");
}

TEST_F(SeedImporterTest, FourteenValueProductsGetTheirDefaultsAndTheMainWarehouseTheirStock)
{
    LocalHttpServer server;
    // The file holds a category, R-10 in category 2 with stock 6, R-OLD (already in the shop), a
    // product with only empty texts whose category 99 does not exist, and a two-value product
    // insert that is skipped.
    const QByteArray file = QStringLiteral(
        "BEGIN;\n"
        "INSERT INTO categories VALUES (2, 'Cahiers', 'd', NULL, 1);\n"
        "%1;\n%2;\n"
        "INSERT INTO products VALUES (12, '', '', '', '', '', 99, 1, 2, 0, 1, '', '', '');\n"
        "INSERT INTO products VALUES (13, 'short');\n"
        "COMMIT;\n-- __QUILLMARK_SEED_DONE__\n")
                                .arg(product14(10, "SKU-10", "R-10", 6, 2), product14(11, "SKU-11", "R-OLD", 9))
                                .toUtf8();
    QStringList stages;
    // The first callback argument collects each stage name in the order reported.
    const SeedResult result = QuillSeedImporter::run([&](const QString& s) { stages << s; }, serve(server, file));
    ASSERT_TRUE(result.success) << result.toString().toStdString();
    EXPECT_EQ(stages, QStringList({"downloading", "executing", "cleaning_up", "done"}));
    // The category and R-10 and SCH-12 ran; R-OLD exists already and is left
    // alone but its statement ran too.
    EXPECT_EQ(result.executed, 4);
    EXPECT_EQ(result.failed, 0);
    // The downloaded file is deleted once the run ends.
    EXPECT_FALSE(QFile::exists(QuillSeedImporter::temporaryPath(serve(server, file))));

    const QVariantMap p = connection()->execute("SELECT * FROM products WHERE reference = 'R-10'").first();
    EXPECT_EQ(p.value("category_id").toInt(), 2);
    // These are the defaults filled in for the columns a 14-value insert does not give.
    EXPECT_EQ(p.value("min_stock_alert").toInt(), 5);
    EXPECT_TRUE(p.value("expiry_date").isNull());
    EXPECT_EQ(p.value("tags").toString(), "");
    EXPECT_EQ(p.value("notes").toString(), "");
    EXPECT_EQ(p.value("tax_rate").toDouble(), 0);
    EXPECT_EQ(p.value("wholesale_price").toDouble(), 0);
    EXPECT_FALSE(p.value("is_discounted").toBool());
    EXPECT_TRUE(p.value("is_active").toBool());
    // Its stock went to the main warehouse only, and the total is not doubled.
    EXPECT_DOUBLE_EQ(p.value("stock_quantity").toDouble(), 6);
    EXPECT_EQ(count("SELECT quantity FROM product_depot_stock WHERE product_id = " + p.value("id").toString() + " AND depot_id = 1"), 6);
    // Depot 2 gets no quantity for the imported product.
    EXPECT_EQ(count("SELECT quantity FROM product_depot_stock WHERE product_id = " + p.value("id").toString() + " AND depot_id = 2"), 0);
    // Only R-10 writes an import history row: R-OLD is left alone and SCH-12 has a stock of 0.
    EXPECT_EQ(count("SELECT COUNT(*) FROM stock_history WHERE change_type = 'import'"), 1);

    // Empty sku, reference, name and barcode: all four from the source id;
    // an unknown category id falls back to the category named by default.
    const QVariantMap sch = connection()->execute("SELECT * FROM products WHERE sku = 'SCH-12'").first();
    // The source id 12 gives SCH-12 as the sku, reference, name and barcode alike.
    EXPECT_EQ(sch.value("reference").toString(), "SCH-12");
    EXPECT_EQ(sch.value("name").toString(), "SCH-12");
    EXPECT_EQ(sch.value("barcode").toString(), "SCH-12");
    EXPECT_EQ(sch.value("category_id").toInt(), 1);

    // The shop's own product keeps its name and its warehouse quantities.
    EXPECT_EQ(connection()->execute("SELECT name FROM products WHERE reference = 'R-OLD'").scalar().toString(), "Existing");
    // The existing product's quantities, 4 + 3, are untouched by the R-OLD line.
    EXPECT_EQ(count("SELECT SUM(quantity) FROM product_depot_stock WHERE product_id = 1"), 7);
    EXPECT_EQ(count("SELECT stock_quantity FROM products WHERE id = 1"), 7);
    // The counters moved past the imported ids.
    EXPECT_GT(count("INSERT INTO categories (name) VALUES ('next') RETURNING id"), 2);
}

TEST_F(SeedImporterTest, AFailedOrRefusedImportChangesNothing)
{
    LocalHttpServer server;
    const QString before = catalogue();
    struct Case { const char* what; QString body; QString message; };
    const QString marker = "\n-- __QUILLMARK_SEED_DONE__\n";
    // A failing statement and a refused one each count as one failure next to the success of the
    // insert before them; the impossible date fails in the database; a missing end marker stops
    // the run before anything runs; and a file with nothing to run is still reported as a failure.
    const QList<Case> cases = {
        {"a failing statement", product14(20, "A", "R-A", 1) + ";\nINSERT INTO products (nope) VALUES (1) ON CONFLICT DO NOTHING;" + marker,
         "Execution partially failed: 1 succeeded, 1 failed"},
        {"a refused statement", product14(21, "B", "R-B", 1) + ";\nDELETE FROM products;" + marker,
         "Execution partially failed: 1 succeeded, 1 failed"},
        {"an impossible date", "INSERT INTO products (name, reference, category_id, expiry_date) VALUES ('x', 'R-D', 1, "
                               "'31/02/2024'::date) ON CONFLICT DO NOTHING;" + marker,
         "Execution partially failed: 0 succeeded, 1 failed"},
        {"no marker", product14(22, "C", "R-C", 1) + ";",
         "Exception: Fichier SQL corrompu ou incomplet (marqueur de fin absent)."},
        {"only comments", "-- nothing\n" + marker, "Execution partially failed: 0 succeeded, 0 failed"},
    };
    for (const Case& c : cases) {
        const SeedResult result = QuillSeedImporter::run({}, serve(server, c.body.toUtf8()));
        EXPECT_FALSE(result.success) << c.what;
        EXPECT_EQ(result.message, c.message) << c.what << ": " << result.message.toStdString();
        // The catalogue is unchanged even where one statement succeeded, so a run keeps nothing
        // unless it succeeds as a whole.
        EXPECT_EQ(catalogue(), before) << c.what;
    }
    // HTTP failures end the run before anything runs.
    EXPECT_EQ(QuillSeedImporter::run({}, serve(server, "x", 404)).message,
              "Exception: Échec du téléchargement : HTTP 404 pour " + serve(server, "x", 404));
    EXPECT_EQ(QuillSeedImporter::run({}, serve(server, "")).message,
              "Exception: Échec du téléchargement : fichier vide (" + serve(server, "") + ").");
    EXPECT_EQ(catalogue(), before);
}

TEST_F(SeedImporterTest, AnnouncedSizeAndChecksumAreCheckedBeforeAnythingRuns)
{
    LocalHttpServer server;
    const QByteArray body = (product14(30, "S", "R-S", 2) + ";").toUtf8();  // no end marker
    const QString url = serve(server, body);
    const QByteArray sum = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
    const QString before = catalogue();

    QuillSeedImporter::Options options;
    // Turning off the marker requirement is not enough by itself: it needs an announced size or
    // checksum to prove the file complete.
    options.requireDoneMarker = false;
    // Without anything to prove the file complete, the marker is still needed.
    EXPECT_TRUE(QuillSeedImporter::run({}, url, options).message.contains("marqueur de fin absent"));
    // A size one byte off is refused before any statement runs.
    options.expectedSize = body.size() + 1;
    EXPECT_TRUE(QuillSeedImporter::run({}, url, options).message.contains("taille inattendue"));
    options.expectedSize.reset();
    options.expectedSha256 = QString(64, '0');
    EXPECT_TRUE(QuillSeedImporter::run({}, url, options).message.contains("somme de contrôle"));
    EXPECT_EQ(catalogue(), before);

    // An uppercase checksum is accepted, so the hex comparison ignores case; with the right size
    // and checksum the file runs without its end marker.
    options.expectedSha256 = QString::fromLatin1(sum).toUpper();
    options.expectedSize = body.size();
    const SeedResult ok = QuillSeedImporter::run({}, url, options);
    EXPECT_TRUE(ok.success) << ok.toString().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE reference = 'R-S'"), 1);
}

TEST_F(SeedImporterTest, CancellingADownloadChangesNothing)
{
    LocalHttpServer server;
    server.setHandler([](const LocalHttpServer::Request&) {
        LocalHttpServer::Response r;
        r.body = (product14(40, "K", "R-K", 1) + ";\n-- __QUILLMARK_SEED_DONE__").toUtf8();
        // The response is held back for 3 s so the run is still downloading when the flag is set.
        r.delayMs = 3000;
        return r;
    });
    QuillSeedImporter::Options options;
    options.cancel = makeCancelFlag();
    // The thread gets its own copy of the flag handle and sets it after 300 ms.
    std::thread canceller([flag = options.cancel] {
        QThread::msleep(300);
        flag->store(true);
    });
    const SeedResult result = QuillSeedImporter::run({}, server.baseUrl() + "/k.sql", options);
    canceller.join();
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.success);
    // Finishing in under 2.5 s shows the download was abandoned rather than waited out.
    EXPECT_LT(result.durationMs, 2500);
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE reference = 'R-K'"), 0);
}

TEST_F(SeedImporterTest, TwoImportsAtOnceAddEachProductAndItsStockOnce)
{
    LocalHttpServer server;
    QString body;
    // Forty products with a stock of 3 each, followed by the end marker.
    for (int n = 0; n < 40; ++n) body += product14(100 + n, QString("P%1").arg(n), QString("R-P%1").arg(n), 3) + ";\n";
    body += "-- __QUILLMARK_SEED_DONE__\n";
    const QString url = serve(server, body.toUtf8());
    SeedResult a, b;
    // Each run opens its own connection.
    std::thread first([&] { a = QuillSeedImporter::run({}, url); });
    std::thread second([&] { b = QuillSeedImporter::run({}, url); });
    first.join();
    second.join();
    EXPECT_TRUE(a.success) << a.toString().toStdString();
    EXPECT_TRUE(b.success) << b.toString().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE reference LIKE 'R-P%'"), 40);
    // Each product has one row per warehouse, 40 × 2 = 80 rows, even though two runs inserted it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_depot_stock s JOIN products p ON p.id = s.product_id "
                    "WHERE p.reference LIKE 'R-P%'"),
              80);
    // The total is 40 × 3 = 120, not 240, so the stock of each product was added once and not once
    // per run.
    EXPECT_EQ(count("SELECT SUM(stock_quantity) FROM products WHERE reference LIKE 'R-P%'"), 120);
    EXPECT_EQ(count("SELECT SUM(s.quantity) FROM product_depot_stock s JOIN products p ON p.id = s.product_id "
                    "WHERE p.reference LIKE 'R-P%'"),
              120);
}

}  // namespace
