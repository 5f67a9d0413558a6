/*
 * Checks the store profile layer in two stages. First come the pure conversions: margins, employee
 * counts, logo paths and the payment method. Then, against a real database, come the creation,
 * migration, loading and update of the single store_details row with id 1, and the in-memory
 * profile kept alongside it. Every fixture test begins with no table, no logo files and nothing
 * loaded, so each one calls initialize() before it touches the row. restart() between two
 * initialize() calls stands for a new run of the program: the memory is empty again but the
 * database keeps its row.
 */
#include "core/constants/store_details.h"

#include "core/database/database_helper.h"
#include "core/services/store_logo_service.h"
#include "support/test_database.h"

#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------------------
// Conversions

TEST(StoreDetailsConversions, MarginsEmployeeCountsAndClamping)
{
    // A null value, text that does not parse and a bool all give the default of 8. Text is trimmed
    // and accepts a comma as the decimal mark. Numbers pass through as they are, even negative
    // ones.
    struct MarginCase { QVariant raw; double expected; };
    const MarginCase margins[] = {
        {QVariant(), 8},
        {QStringLiteral(" 12,5 "), 12.5},
        {QStringLiteral("abc"), 8},
        {10, 10.0},
        {6.25, 6.25},
        {-2.0, -2.0},  // not clamped when read
        {true, 8},
    };
    for (const MarginCase& c : margins)
        EXPECT_DOUBLE_EQ(StoreDetails::parseMargin(c.raw), c.expected) << c.raw.toString().toStdString();

    // Integer text is trimmed, but decimal text such as "4.5" gives 0. A double is truncated
    // toward zero, so 7.9 gives 7 and -7.9 gives -7. Null and bool give 0.
    struct CountCase { QVariant raw; int expected; };
    const CountCase counts[] = {
        {QVariant(), 0},
        {QStringLiteral(" 42 "), 42},
        {QStringLiteral("4.5"), 0},
        {7.9, 7},
        {-7.9, -7},
        {12, 12},
        {true, 0},
    };
    for (const CountCase& c : counts)
        EXPECT_EQ(StoreDetails::parseEmployeeCount(c.raw), c.expected) << c.raw.toString().toStdString();

    // Clamping keeps margins within 0 to 80 inclusive.
    EXPECT_DOUBLE_EQ(StoreDetails::clampReceiptMargin(-3), 0);
    EXPECT_DOUBLE_EQ(StoreDetails::clampReceiptMargin(120), 80);
    EXPECT_DOUBLE_EQ(StoreDetails::clampReceiptMargin(12.5), 12.5);
}

TEST(StoreDetailsConversions, LogoPathsAndPaymentMethods)
{
    // Null, whitespace-only text and the literal text "null" all mean no logo. Any other value is
    // trimmed, and network addresses are kept as given.
    struct LogoCase { QVariant raw; std::optional<QString> expected; };
    const LogoCase logos[] = {
        {QVariant(), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("null"), std::nullopt},
        {QStringLiteral("  C:/logos/shop.png "), QStringLiteral("C:/logos/shop.png")},
        {QStringLiteral("https://cdn.example/logo.png"), QStringLiteral("https://cdn.example/logo.png")},
    };
    for (const LogoCase& c : logos) EXPECT_EQ(StoreDetails::normalizeLogoPath(c.raw), c.expected);

    // Only the exact lower-case "cash" is kept as given. Capitals, a leading space, any other
    // name, empty text and null all fall back to the card method.
    struct MethodCase { QVariant raw; QString expected; };
    const MethodCase methods[] = {
        {QStringLiteral("cash"), QStringLiteral("cash")},
        {QStringLiteral("quillmark_card"), QStringLiteral("quillmark_card")},
        {QStringLiteral("Cash"), QStringLiteral("quillmark_card")},
        {QStringLiteral(" cash"), QStringLiteral("quillmark_card")},
        {QStringLiteral("card"), QStringLiteral("quillmark_card")},
        {QString(), QStringLiteral("quillmark_card")},
        {QVariant(), QStringLiteral("quillmark_card")},
    };
    for (const MethodCase& c : methods)
        EXPECT_EQ(PosClientPaymentMethod::normalize(c.raw), c.expected) << c.raw.toString().toStdString();
    EXPECT_TRUE(PosClientPaymentMethod::isQuillmarkCard(QStringLiteral("quillmark_card")));
    EXPECT_FALSE(PosClientPaymentMethod::isQuillmarkCard(QStringLiteral("cash")));
}

// ---------------------------------------------------------------------------
// The table and the memory

class StoreDetailsTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // The program's own connection must point at the test database before the table is dropped
        // and the memory is reset. The logo files are removed so a logo from an earlier test
        // cannot leak in.
        TestDatabase::useForProgram(databaseName());
        connection()->execute(QStringLiteral("DROP TABLE IF EXISTS store_details"));
        QFile::remove(StoreLogoService::canonicalPath());
        QFile::remove(StoreLogoService::sourceMarkerPath());
        StoreDetails::resetForTesting();
    }

    static QVariantMap row()
    {
        // Takes the first row of the result, so callers expect row 1 to exist.
        return connection()->execute(QStringLiteral("SELECT * FROM store_details WHERE id = 1")).first();
    }
    static void exec(const QString& sql, const QVariantMap& params = {})
    {
        connection()->execute(sql, params);
    }
    // A new run of the program: nothing loaded yet.
    static void restart() { StoreDetails::resetForTesting(); }

    // Binds a free local port picked by the system, reads its number and closes it again, so
    // nothing listens there. The saved connection settings then send the program's next connection
    // attempt to that closed port.
    static void pointProgramAtClosedPort()
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        const int port = probe.serverPort();
        probe.close();
        const ConnectionParams params = TestDatabase::serverParams(databaseName());
        DatabaseHelper::saveFullConnectionSettings(params.database, params.host, params.password, port,
                                                   params.username);
    }
};

TEST_F(StoreDetailsTest, FirstStartCreatesTheTableAndRowOneWithDefaults)
{
    // The shared connection is taken before initialize() so the test can check that initialize()
    // neither closes it nor replaces it.
    const auto shared = DatabaseHelper::getConnection();
    StoreDetails::initialize();

    EXPECT_TRUE(shared->isOpen());
    EXPECT_EQ(DatabaseHelper::getConnection(), shared);

    const QueryResult columns = connection()->execute(QStringLiteral(
        "SELECT column_name FROM information_schema.columns WHERE table_name = 'store_details' "
        "ORDER BY ordinal_position"));
    // Forty-four columns is the full current layout; the migration test expects the same count
    // after it upgrades an older table.
    EXPECT_EQ(columns.size(), 44);

    const QVariantMap r = row();
    EXPECT_EQ(r.value("store_name").toString(), "VELMORA");
    EXPECT_EQ(r.value("currency").toString(), "DZD");
    EXPECT_EQ(r.value("pays").toString(), "Algerie");
    EXPECT_DOUBLE_EQ(r.value("tva_facture").toDouble(), 19.0);
    EXPECT_EQ(r.value("system_negative_default_payment_method").toString(), "quillmark_card");
    EXPECT_FALSE(r.value("pos_shared_cashier").toBool());
    EXPECT_DOUBLE_EQ(r.value("receipt_margin_left").toDouble(), 8.0);
    // The list columns start as empty JSON arrays, not null. The logo column starts as null.
    EXPECT_EQ(r.value("phone_numbers").toList(), QVariantList());
    EXPECT_EQ(r.value("recipients_emails").toList(), QVariantList());
    EXPECT_TRUE(r.value("logo_path").isNull());
    EXPECT_TRUE(r.value("email_notifications").toBool());
    EXPECT_EQ(r.value("employee_count").toInt(), 0);

    EXPECT_TRUE(StoreDetails::isLoaded());
    EXPECT_TRUE(StoreDetails::current().isDefault());
}

TEST_F(StoreDetailsTest, ASecondStartKeepsAnEditedRow)
{
    StoreDetails::initialize();
    // The row is edited with raw SQL, not through update(). A second start therefore proves that
    // it reads the row instead of writing defaults over it.
    exec(QStringLiteral("UPDATE store_details SET store_name = 'Atlas', tva_facture = 9, "
                        "phone_numbers = '[\"0550\", \"0661\"]'::jsonb, receipt_margin_top = 4.5 WHERE id = 1"));
    const QVariantMap edited = row();

    restart();
    StoreDetails::initialize();

    // The whole row must match, so initialize() on an existing row changes no column at all, not
    // even a timestamp.
    EXPECT_EQ(row(), edited);
    const StoreProfile p = StoreDetails::current();
    EXPECT_EQ(p.storeName, "Atlas");
    EXPECT_DOUBLE_EQ(p.tvaFacture, 9);
    EXPECT_EQ(p.phoneNumbers, QStringList({"0550", "0661"}));
    EXPECT_DOUBLE_EQ(p.receiptMarginTop, 4.5);
}

TEST_F(StoreDetailsTest, AnOlderTableGainsTheNewColumnsAndKeepsItsRow)
{
    // The table as an older version left it: without the thirteen later columns.
    StoreDetails::ensureTableExists();
    exec(QStringLiteral("ALTER TABLE store_details DROP COLUMN article_number, DROP COLUMN trade_register_number, "
                        "DROP COLUMN artisan_card_number, DROP COLUMN raison_sociale, DROP COLUMN activity_nature, "
                        "DROP COLUMN ccp_ccb, DROP COLUMN employee_count, "
                        "DROP COLUMN system_negative_default_payment_method, DROP COLUMN pos_shared_cashier, "
                        "DROP COLUMN receipt_margin_top, DROP COLUMN receipt_margin_bottom, "
                        "DROP COLUMN receipt_margin_left, DROP COLUMN receipt_margin_right"));
    exec(QStringLiteral("UPDATE store_details SET store_name = 'Old Shop', tva_facture = 17, "
                        "email_notifications = false WHERE id = 1"));

    // The second call is made to check that a repeated upgrade is harmless: the row must stay
    // exactly as the first call left it.
    StoreDetails::ensureTableExists();
    const QVariantMap once = row();
    StoreDetails::ensureTableExists();

    EXPECT_EQ(row(), once);
    // The dropped columns come back filled with their defaults, while the values stored before the
    // upgrade survive.
    EXPECT_EQ(once.size(), 44);
    EXPECT_EQ(once.value("store_name").toString(), "Old Shop");
    EXPECT_DOUBLE_EQ(once.value("tva_facture").toDouble(), 17);
    EXPECT_DOUBLE_EQ(once.value("receipt_margin_right").toDouble(), 8);
    EXPECT_FALSE(once.value("pos_shared_cashier").toBool());
    EXPECT_EQ(once.value("system_negative_default_payment_method").toString(), "quillmark_card");

    StoreDetails::initialize();
    EXPECT_EQ(StoreDetails::current().storeName, "Old Shop");
    EXPECT_FALSE(StoreDetails::current().emailNotifications);
    EXPECT_EQ(StoreDetails::current().employeeCount, 0);
}

TEST_F(StoreDetailsTest, UpdateKeepsEveryOtherColumnAndRefreshesUpdatedAt)
{
    StoreDetails::initialize();
    // updated_at is set far in the past so that the refreshed timestamp is sure to compare as
    // later. The other columns are set through SQL so the test can show that update() leaves them
    // alone.
    exec(QStringLiteral(
        "UPDATE store_details SET store_name = 'Atlas', phone_numbers = '[\"0550\"]'::jsonb, "
        "recipients_emails = '[{\"email\": \"a@b.dz\", \"name\": \"A\", \"depotIds\": [2]}]'::jsonb, "
        "logo_path = '/srv/logo.png', nif = '123', tva_facture = 9, employee_count = 4, "
        "last_email_sent = '2025-01-31 08:00:00', system_negative = true, "
        "system_negative_default_payment_method = 'cash', updated_at = '2020-01-01 00:00:00' WHERE id = 1"));
    const QVariantMap before = row();

    const auto shared = DatabaseHelper::getConnection();
    // Only the fields named in the initializer are changed; fields left unset are not written.
    StoreDetails::update({.fromPhone = QStringLiteral("0770"), .smsApi = QStringLiteral("key-1")});
    EXPECT_TRUE(shared->isOpen());

    // take() removes the three columns that should change, so what remains must equal the row as
    // it was before.
    QVariantMap after = row();
    EXPECT_EQ(after.take("from_phone").toString(), "0770");
    EXPECT_EQ(after.take("sms_api").toString(), "key-1");
    EXPECT_GT(after.take("updated_at").toDateTime(), before.value("updated_at").toDateTime());
    QVariantMap expected = before;
    expected.remove("from_phone");
    expected.remove("sms_api");
    expected.remove("updated_at");
    EXPECT_EQ(after, expected);

    // The memory afterwards holds the whole stored row, including values written by SQL after
    // initialize(), not just the fields that were passed in.
    const StoreProfile memory = StoreDetails::current();
    EXPECT_EQ(memory.storeName, "Atlas");
    EXPECT_EQ(memory.fromPhone, "0770");
    EXPECT_EQ(memory.phoneNumbers, QStringList({"0550"}));
    EXPECT_EQ(memory.recipientsEmails.size(), 1);
    EXPECT_EQ(memory.logoPath, QStringLiteral("/srv/logo.png"));
    EXPECT_EQ(memory.systemNegativeDefaultPaymentMethod, "cash");
    EXPECT_EQ(memory.lastEmailSent, QDateTime(QDate(2025, 1, 31), QTime(8, 0)));
}

TEST_F(StoreDetailsTest, UpdateClampsMarginsNormalisesTheMethodAndHandlesTheLogo)
{
    StoreDetails::initialize();
    // A negative margin is stored directly, and the program restarts so the next load reads it
    // back.
    exec(QStringLiteral("UPDATE store_details SET receipt_margin_bottom = -2, logo_path = '/srv/a.png' WHERE id = 1"));
    restart();
    StoreDetails::initialize();
    EXPECT_DOUBLE_EQ(StoreDetails::current().receiptMarginBottom, -2);  // loading does not clamp

    struct Case
    {
        const char* what;
        StoreDetailsUpdate change;
        const char* column;
        QVariant expected;
    };
    // The cases run in order on one row, each on top of the last. The second case changes only
    // nif, yet the stored -2 becomes 0: every update clamps all margins, not just the ones it was
    // given. Leaving the logo out keeps the stored path, and clearLogo wins over a logo path given
    // in the same call, storing null.
    const Case cases[] = {
        {"margin above the range", {.receiptMarginTop = 95.0}, "receipt_margin_top", 80.0},
        {"stored margin below the range", {.nif = QStringLiteral("1")}, "receipt_margin_bottom", 0.0},
        {"unknown method", {.systemNegativeDefaultPaymentMethod = QStringLiteral("card")},
         "system_negative_default_payment_method", QStringLiteral("quillmark_card")},
        {"cash method", {.systemNegativeDefaultPaymentMethod = QStringLiteral("cash")},
         "system_negative_default_payment_method", QStringLiteral("cash")},
        {"logo left out", {.nis = QStringLiteral("2")}, "logo_path", QStringLiteral("/srv/a.png")},
        {"new logo", {.logoPath = QStringLiteral("/srv/b.png")}, "logo_path", QStringLiteral("/srv/b.png")},
        {"logo cleared", {.logoPath = QStringLiteral("/srv/c.png"), .clearLogo = true}, "logo_path", QVariant()},
    };
    for (const Case& c : cases) {
        StoreDetails::update(c.change);
        EXPECT_EQ(row().value(QLatin1String(c.column)), c.expected) << c.what;
    }
    EXPECT_DOUBLE_EQ(StoreDetails::current().receiptMarginTop, 80);
    EXPECT_DOUBLE_EQ(StoreDetails::current().receiptMarginBottom, 0);
    EXPECT_EQ(StoreDetails::current().logoPath, std::nullopt);
}

TEST_F(StoreDetailsTest, UpdateWithoutRowOneFailsAndChangesNothing)
{
    StoreDetails::initialize();
    // The row is deleted after a successful load, so the memory still holds the defaults while the
    // table is empty.
    exec(QStringLiteral("DELETE FROM store_details"));
    // update() must throw with this exact message and must not insert a row in place of the
    // missing one.
    try {
        StoreDetails::update({.storeName = QStringLiteral("Ghost")});
        FAIL() << "update succeeded without row 1";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "No store details found");
    }
    EXPECT_EQ(connection()->execute(QStringLiteral("SELECT count(*) FROM store_details")).scalar().toInt(), 0);
    EXPECT_EQ(StoreDetails::current().storeName, "VELMORA");

    // Resetting with no row also inserts nothing, and the memory stays at the defaults.
    StoreDetails::resetToDefaults();
    EXPECT_EQ(connection()->execute(QStringLiteral("SELECT count(*) FROM store_details")).scalar().toInt(), 0);
    EXPECT_TRUE(StoreDetails::current().isDefault());
}

TEST_F(StoreDetailsTest, LoadingToleratesListsStoredAsJsonTexts)
{
    StoreDetails::initialize();
    struct Case
    {
        const char* phones;      // the JSON value stored
        const char* recipients;
        QStringList expectedPhones;
        int expectedRecipients;
    };
    // Case 1: a JSON string that holds array text is parsed as the array. Case 2: a JSON string
    // that is not JSON gives empty lists. Case 3: the phone array reads normally, but an array of
    // non-objects gives no recipients.
    const Case cases[] = {
        {R"("[\"0550\", \"0661\"]")", R"("[{\"email\": \"a@b.dz\", \"name\": \"A\"}]")", {"0550", "0661"}, 1},
        {R"("not json")", R"("not json either")", {}, 0},
        {R"(["0550"])", R"([1, 2])", {"0550"}, 0},
    };
    for (const Case& c : cases) {
        // @p and @r are named parameters, cast to jsonb on the server. Each pass restarts the
        // program so the values are read by a fresh load.
        exec(QStringLiteral("UPDATE store_details SET store_name = 'Atlas', phone_numbers = @p::jsonb, "
                            "recipients_emails = @r::jsonb WHERE id = 1"),
             {{"p", QString::fromLatin1(c.phones)}, {"r", QString::fromLatin1(c.recipients)}});
        restart();
        StoreDetails::initialize();
        const StoreProfile p = StoreDetails::current();
        EXPECT_EQ(p.phoneNumbers, c.expectedPhones) << c.phones;
        EXPECT_EQ(p.recipientsEmails.size(), c.expectedRecipients) << c.recipients;
        // Unreadable lists leave those fields empty but do not fail the load.
        EXPECT_EQ(p.storeName, "Atlas") << "the rest of the profile still loads";
        EXPECT_TRUE(StoreDetails::isLoaded());
    }
}

TEST_F(StoreDetailsTest, AFailedFirstLoadKeepsTheDefaultsAndTheNextCallLoadsAgain)
{
    StoreDetails::initialize();
    // The row is edited so that a successful load can be told apart from the defaults.
    exec(QStringLiteral("UPDATE store_details SET store_name = 'Atlas', tva_facture = 9 WHERE id = 1"));

    // The database is down at start.
    restart();
    pointProgramAtClosedPort();
    // The connection fails, and initialize() returns without throwing: nothing is marked loaded
    // and the defaults stay in memory.
    StoreDetails::initialize();
    EXPECT_FALSE(StoreDetails::isLoaded());
    EXPECT_TRUE(StoreDetails::current().isDefault());

    // A row that does not read (a column of another type).
    TestDatabase::useForProgram(databaseName());
    exec(QStringLiteral("ALTER TABLE store_details ALTER COLUMN tva_facture TYPE INTEGER"));
    StoreDetails::initialize();
    EXPECT_FALSE(StoreDetails::isLoaded());
    EXPECT_TRUE(StoreDetails::current().isDefault());

    // Once the type is restored, the next initialize() loads normally, so a failed load does not
    // block later attempts.
    exec(QStringLiteral("ALTER TABLE store_details ALTER COLUMN tva_facture TYPE DOUBLE PRECISION"));
    StoreDetails::initialize();
    EXPECT_TRUE(StoreDetails::isLoaded());
    EXPECT_EQ(StoreDetails::current().storeName, "Atlas");
    EXPECT_DOUBLE_EQ(StoreDetails::current().tvaFacture, 9);
}

TEST_F(StoreDetailsTest, SnapshotExportsTheProfileUnderItsKeys)
{
    StoreDetails::initialize();
    QVariantMap snapshot = StoreDetails::snapshot();
    const QStringList keys = {
        "storeName", "facebookLink", "instagramLink", "telegramLink", "phoneNumbers", "currency", "logoPath",
        "emailNotifications", "pushNotifications", "systemNegative", "systemNegativeDefaultPaymentMethod",
        "posSharedCashier", "backgroundImage", "thanksReceipt", "thanksFacture", "receiptMarginTop",
        "receiptMarginBottom", "receiptMarginLeft", "receiptMarginRight", "nis", "nif", "codePostal", "wilaya",
        "pays", "tvaFacture", "emailEntreprise", "address", "articleNumber", "tradeRegisterNumber",
        "artisanCardNumber", "raisonSociale", "activityNature", "ccpCcb", "employeeCount", "isCosmetiqueStore",
        "autoSendEmailsEnabled", "recipientsEmails", "lastEmailSent", "sheduleTimeToSendEmails", "fromPhone",
        "smsApi", "autoRemoveMoneyWhenPurchase"};
    // The list is sorted before comparing because QVariantMap returns its keys in sorted order.
    QStringList sortedKeys = keys;
    sortedKeys.sort();
    EXPECT_EQ(snapshot.keys(), sortedKeys);
    // A missing date and a missing logo are exported as null values.
    EXPECT_TRUE(snapshot.value("lastEmailSent").isNull());
    EXPECT_TRUE(snapshot.value("logoPath").isNull());

    StoreDetails::update({.lastEmailSent = QDateTime(QDate(2025, 1, 31), QTime(8, 0)),
                          .sheduleTimeToSendEmails = QDateTime(QDate(2000, 1, 1), QTime(18, 30), Qt::UTC)});
    snapshot = StoreDetails::snapshot();
    // A local time is written without a zone and a UTC time ends in Z, both with milliseconds. The
    // snapshot turns into valid JSON, and fromMap reads the date back to the value held in memory.
    EXPECT_EQ(snapshot.value("lastEmailSent").toString(), "2025-01-31T08:00:00.000");
    EXPECT_EQ(snapshot.value("sheduleTimeToSendEmails").toString(), "2000-01-01T18:30:00.000Z");
    EXPECT_FALSE(QJsonDocument::fromVariant(snapshot).isNull());
    EXPECT_EQ(StoreProfile::fromMap(snapshot).lastEmailSent, StoreDetails::current().lastEmailSent);
}

}  // namespace
