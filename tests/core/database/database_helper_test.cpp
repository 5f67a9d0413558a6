/*
 * Exercises DatabaseHelper and DatabaseConnectionMessages against the suite's live server. It
 * covers settings read from SecureStorageService with defaults and a port rule, a one-time
 * bootstrap from a JSON config file, parsing of server addresses, creation of a missing database,
 * and the shared connection's reuse and closing. It also covers ping timing, diagnostics, sequence
 * repair and the friendly error texts. The secure store is one process-wide singleton, so tests
 * that read settings clear it first, and TearDown clears it again and points the program back at
 * the suite database.
 */
#include "core/config/installation_settings.h"
#include "core/database/database_connection_messages.h"
#include "core/database/database_helper.h"
#include "core/platform/platform_paths.h"
#include "core/services/secure_storage_service.h"
#include "support/test_database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The parent folders are created first so a path inside a new directory can be written; a failed
// open stops only this helper, as an ASSERT_* returns from the function it is in, and the calling
// test goes on.
void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Every call reaches the same singleton, so what one step writes, both the next step and
// DatabaseHelper read.
SecureStorageService& store() { return SecureStorageService::instance(); }

}  // namespace

// Every test leaves the program pointed at the suite's database again.
class DatabaseHelperTest : public DatabaseTest
{
protected:
    // A new directory each test means a db_config.json left beside the program by one test is not
    // found by the next; reset deletes the previous directory.
    void SetUp() override
    {
        exeDir.reset(new QTemporaryDir);
        DatabaseHelper::setExecutableDirOverride(exeDir->path());
    }
    // useForProgram comes last because deleteAll leaves no settings for the suite database;
    // without it, later tests would connect with the defaults.
    void TearDown() override
    {
        DatabaseHelper::setExecutableDirOverride(QString());
        QFile::remove(PlatformPaths::mapWindowsPath("C:\\Program Files\\Quillmark\\db_config.json"));
        store().deleteAll();
        TestDatabase::useForProgram(databaseName());
    }
    // Held through a pointer so each SetUp can replace it; the directory is removed when the
    // QTemporaryDir is destroyed.
    std::unique_ptr<QTemporaryDir> exeDir;
};

TEST_F(DatabaseHelperTest, DefaultsAndThePortRule)
{
    store().deleteAll();
    const auto settings = DatabaseHelper::getConnectionSettings();
    EXPECT_EQ(settings["host"], "127.0.0.1");
    EXPECT_EQ(settings["port"], "5433");
    EXPECT_EQ(settings["database"], "quillmark_db");
    EXPECT_EQ(settings["username"], "quillmark_user");
    EXPECT_EQ(settings["password"], InstallationSettings::instance().defaultDatabasePassword());
    EXPECT_FALSE(settings["password"].isEmpty());
    EXPECT_TRUE(store().readAll().isEmpty()) << "defaults must not be written";

    // A local host, spelled either way and in any letter case, with port 50000 or 49152 comes back
    // as 5433, and the rewritten port is also written to the store. The remote host keeps 50000,
    // and the local 5432 is kept. For example, LOCALHOST:50000 yields "5433" both from
    // getConnectionSettings and from db_port.
    const struct { const char* host; const char* port; const char* expected; } cases[] = {
        {"LOCALHOST", "50000", "5433"}, {"127.0.0.1", "49152", "5433"},
        {"192.168.1.10", "50000", "50000"}, {"127.0.0.1", "5432", "5432"},
    };
    for (const auto& c : cases) {
        store().write("db_host", c.host);
        store().write("db_port", c.port);
        EXPECT_EQ(DatabaseHelper::getConnectionSettings()["port"], c.expected) << c.host << ":" << c.port;
        EXPECT_EQ(store().read("db_port").value_or(""), c.expected);
    }
    // Text that is not a number passes through the settings map unchanged, while port() and
    // paramsFrom fall back to 5433 for the integer port.
    store().write("db_port", "abc");
    EXPECT_EQ(DatabaseHelper::getConnectionSettings()["port"], "abc");
    EXPECT_EQ(DatabaseHelper::port(), 5433);
    EXPECT_EQ(DatabaseHelper::paramsFrom(DatabaseHelper::getConnectionSettings()).port, 5433);
    // An empty stored password stays empty: defaults replace absent keys only.
    store().write("db_password", "");
    EXPECT_EQ(DatabaseHelper::getConnectionSettings()["password"], "");
}

TEST_F(DatabaseHelperTest, BootstrapFromConfigFile)
{
    const QString beside = exeDir->path() + "/db_config.json";
    const QString installed = PlatformPaths::mapWindowsPath("C:\\Program Files\\Quillmark\\db_config.json");
    // TearDown removes this same mapped path, so the file written here does not outlive the test.
    ASSERT_TRUE(installed.startsWith(PlatformPaths::installationRoots().first()));

    store().deleteAll();
    writeFile(beside, R"({"host":" 10.0.0.5 ","port":"5432","database":"shop","username":"u","password":" p "})");
    DatabaseHelper::bootstrapFromConfigFile();
    EXPECT_EQ(store().read("db_host").value_or(""), "10.0.0.5");
    EXPECT_EQ(store().read("db_port").value_or(""), "5432");
    EXPECT_EQ(store().read("db_password").value_or(""), " p ");
    EXPECT_FALSE(QFile::exists(beside)) << "the file beside the program is used once";

    // Complete settings: no file is read any more.
    writeFile(installed, R"({"host":"other","database":"x","username":"y","password":"z"})");
    DatabaseHelper::bootstrapFromConfigFile();
    EXPECT_EQ(store().read("db_host").value_or(""), "10.0.0.5");

    store().deleteAll();
    // A port written as the JSON number 5432.0 is not taken: the stored port is the default 5433,
    // while the other values are still stored.
    writeFile(installed, R"({"host":"srv","port":5432.0,"database":"x","username":"y","password":"z"})");
    DatabaseHelper::bootstrapFromConfigFile();
    EXPECT_EQ(store().read("db_host").value_or(""), "srv");
    EXPECT_EQ(store().read("db_port").value_or(""), "5433");
    EXPECT_TRUE(QFile::exists(installed)) << "installation files stay";

    // An empty password, a host that is not a string, a top-level array and broken JSON each leave
    // the store empty, so no part of an unusable file is kept.
    const char* unusable[] = {
        R"({"host":"h","database":"x","username":"y","password":""})",
        R"({"host":5,"database":"x","username":"y","password":"z"})",
        R"(["not", "an", "object"])",
        "{broken",
    };
    for (const char* text : unusable) {
        store().deleteAll();
        writeFile(installed, text);
        DatabaseHelper::bootstrapFromConfigFile();
        EXPECT_TRUE(store().readAll().isEmpty()) << text;
    }
    store().deleteAll();
    // An integer JSON port is stored as text, here "7000".
    writeFile(installed, R"({"host":"h","port":7000,"database":"x","username":"y","password":"z"})");
    DatabaseHelper::bootstrapFromConfigFile();
    EXPECT_EQ(store().read("db_port").value_or(""), "7000");
}

TEST(DatabaseHelperParse, ServerAddresses)
{
    // A scheme prefix and trailing slash are stripped, spaces around host and port are trimmed,
    // and the port is optional; -1 marks no port through value_or.
    const struct { const char* in; const char* host; int port; } good[] = {
        {"postgres://192.168.1.20:5433/", "192.168.1.20", 5433}, {"server-pc", "server-pc", -1},
        {"  10.0.0.1 : 6000 ", "10.0.0.1", 6000}, {"db.local", "db.local", -1},
    };
    for (const auto& c : good) {
        const HostInput h = DatabaseHelper::parseHostInput(c.in);
        EXPECT_EQ(h.host, c.host) << c.in;
        EXPECT_EQ(h.port.value_or(-1), c.port) << c.in;
    }
    // Each bad input throws HostFormatError with its own text: an octet above 255, port 0, an
    // empty port, a port above 65535, more than one colon, a space in the host, a blank input, and
    // an empty host before the colon.
    const struct { const char* in; const char* message; } bad[] = {
        {"256.1.1.1", "Invalid IP address"}, {"host:0", "Invalid server port"}, {"host:", "Invalid server port"},
        {"host:70000", "Invalid server port"}, {"a:b:c", "Invalid server address format"},
        {"my host", "Invalid server host"}, {"   ", "Server address is required"}, {":5433", "Invalid server host"},
    };
    for (const auto& c : bad) {
        try {
            DatabaseHelper::parseHostInput(c.in);
            ADD_FAILURE() << c.in << " accepted";
        } catch (const HostFormatError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.in;
        }
    }
}

TEST_F(DatabaseHelperTest, MissingDatabaseIsCreatedWithTheSchema)
{
    // A fresh name, so the database does not exist yet and getConnection has to create it.
    const QString name = TestDatabase::uniqueName("quill_created");
    const ConnectionParams server = TestDatabase::serverParams();
    DatabaseHelper::saveFullConnectionSettings(name, server.host, server.password, server.port, server.username);
    auto c = DatabaseHelper::getConnection();
    EXPECT_EQ(c->execute("SELECT current_database()").scalar().toString(), name);
    // to_regclass gives NULL for a missing table, so a non-null value shows the schema was loaded
    // into the new database.
    EXPECT_FALSE(c->execute("SELECT to_regclass('public.products') AS t").scalar().isNull());
    EXPECT_EQ(DatabaseHelper::getConnection().get(), c.get()) << "the shared connection is reused";
    // closeConnection closes the object the test still holds; drop then removes the database, and
    // TearDown sets the suite database back.
    DatabaseHelper::closeConnection();
    EXPECT_FALSE(c->isOpen());
    TestDatabase::drop(name);
}

TEST_F(DatabaseHelperTest, SavingSettingsClosesTheSharedConnection)
{
    // useForProgram saves new settings, which closes the shared connection while this test still
    // holds it; the next getConnection opens a new object.
    auto before = DatabaseHelper::getConnection();
    TestDatabase::useForProgram(databaseName());
    EXPECT_FALSE(before->isOpen());
    auto after = DatabaseHelper::getConnection();
    EXPECT_TRUE(after->isOpen());
    EXPECT_NE(before.get(), after.get());

    // The port argument wins over the 9999 in the address: the display host shows the server's
    // port, and the database name is left as it was.
    DatabaseHelper::saveConnectionSettings("postgres://127.0.0.1:9999/", TestDatabase::serverParams().port);
    EXPECT_EQ(DatabaseHelper::getDisplayHost(), QString("127.0.0.1:%1").arg(TestDatabase::serverParams().port));
    EXPECT_EQ(DatabaseHelper::database(), databaseName());
}

TEST_F(DatabaseHelperTest, PingDiagnosticsAndConnectionTests)
{
    EXPECT_TRUE(DatabaseHelper::ping());
    EXPECT_TRUE(DatabaseHelper::lastPingSucceeded());
    const auto diagnostics = DatabaseHelper::getConnectionDiagnostics();
    // Diagnostics are eight name/value pairs in a fixed order: host first, the status at index 4
    // and the server version at index 6; no entry carries the password.
    ASSERT_EQ(diagnostics.size(), 8);
    EXPECT_EQ(diagnostics[0].first, "host");
    EXPECT_EQ(diagnostics[4].second.toString(), "Connected");
    EXPECT_TRUE(diagnostics[6].second.toString().startsWith("PostgreSQL"));
    for (const auto& entry : diagnostics) EXPECT_NE(entry.first, "password");
    EXPECT_NO_THROW(DatabaseHelper::testCurrentConnection());
    // The malformed address fails as a parse error, HostFormatError, not as a connection error.
    EXPECT_THROW(DatabaseHelper::testConnection("256.0.0.1"), HostFormatError);

    // A server that accepts connections and never answers.
    QTcpServer silent;
    // Port 0 lets the system choose a free port; connections to it are accepted but nothing ever
    // replies on them.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const ConnectionParams server = TestDatabase::serverParams();
    DatabaseHelper::saveFullConnectionSettings(databaseName(), "127.0.0.1", server.password, silent.serverPort(),
                                               server.username);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(DatabaseHelper::ping());
    EXPECT_FALSE(DatabaseHelper::lastPingSucceeded());
    // The bounds keep the ping's wait for an answer between 3.5 and 7 seconds: a quicker failure
    // would mean it did not wait, a slower one that it hung.
    EXPECT_LT(timer.elapsed(), 7000);
    EXPECT_GE(timer.elapsed(), 3500);
    // The port is kept before closing, so the next settings point at a port nothing listens on.
    const quint16 closedPort = silent.serverPort();
    silent.close();

    DatabaseHelper::saveFullConnectionSettings(databaseName(), "127.0.0.1", server.password, closedPort,
                                               server.username);
    EXPECT_FALSE(DatabaseHelper::ping());
    const auto failed = DatabaseHelper::getConnectionDiagnostics();
    // After a failed ping the status reads "Failed" and the version is "-".
    EXPECT_EQ(failed[4].second.toString(), "Failed");
    EXPECT_EQ(failed[6].second.toString(), "-");
    try {
        DatabaseHelper::getConnection();
        FAIL() << "connected to a closed port";
    } catch (const SqlError& e) {
        // The refused connection comes up as SqlError, whose text DatabaseConnectionMessages
        // recognises and turns into its not-running text.
        EXPECT_TRUE(DatabaseConnectionMessages::isConnectionRefused(e.text()));
        EXPECT_TRUE(DatabaseConnectionMessages::friendly(e.text()).startsWith("Local database is not running."));
    }
}

TEST_F(DatabaseHelperTest, SequenceRepairRealignsIds)
{
    auto c = connection();
    // Ids 1 to 40 are inserted explicitly, which leaves the serial sequence behind them; after the
    // repair the next generated id is 41, and the emptied categories table starts again at 1.
    c->execute("INSERT INTO depots (id, name) SELECT g, 'Depot ' || g FROM generate_series(1, 40) g");
    c->execute("DELETE FROM categories");
    DatabaseHelper::repairSerialIdSequences();
    EXPECT_EQ(c->execute("INSERT INTO depots (name) VALUES ('next') RETURNING id").scalar().toInt(), 41);
    EXPECT_EQ(c->execute("SELECT nextval(pg_get_serial_sequence('public.categories', 'id'))").scalar().toInt(), 1);
    // A missing table in the list does not stop the others.
    c->execute("INSERT INTO depots (id, name) VALUES (100, 'far')");
    // depots is still realigned past the explicit 100, so the next generated id is 101.
    DatabaseHelper::repairSerialIdSequences({"no_such_table", "depots"});
    EXPECT_EQ(c->execute("INSERT INTO depots (name) VALUES ('after') RETURNING id").scalar().toInt(), 101);
}

TEST(DatabaseConnectionMessages, FriendlyTexts)
{
    // Each raw driver or server text maps to a friendly text with the given start. A refused
    // connection and an expired timeout share the not-running text, a shutdown and an unexpected
    // close share the lost-connection text, and host lookup and authentication failures keep their
    // own wording at the start.
    const struct { const char* in; const char* startsWith; } cases[] = {
        {"Error logging in: SocketException: Connection refused (OS Error: 111)", "Local database is not running."},
        {"SocketException: Failed host lookup", "Failed host lookup"},
        {"ERROR: could not read block XX001 invalid page in block 4", "The local Quillmark database is damaged."},
        {"connection to server failed: timeout expired", "Local database is not running."},
        {"password authentication failed for user \"x\"", "password authentication failed"},
        {"server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally",
         "The connection to the database was lost."},
        {"FATAL:  terminating connection due to administrator command", "The connection to the database was lost."},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(DatabaseConnectionMessages::friendly(c.in).startsWith(c.startsWith)) << c.in;
    EXPECT_TRUE(DatabaseConnectionMessages::isDatabaseCorrupted("invalid page in relation 1663"));
    EXPECT_FALSE(DatabaseConnectionMessages::isConnectionRefused("syntax error"));
}
