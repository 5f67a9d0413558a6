/*
 * Tests the LAN server setup service against a real PostgreSQL cluster, its marked-block text
 * helper, and a client that must not send credentials to a remote server that declines TLS.
 * InstalledCluster creates and starts a throwaway cluster in the installation's pgdata folder on a
 * free port, then stops and deletes it on destruction, so each test that needs a cluster builds
 * one first and checks ok(). LanModeTest seeds one terminal row flagged as a server on another
 * address, and TearDown restores the default-password setting and points the program back at the
 * test database. The raw-socket test runs a fake server on a thread and joins it before checking
 * what that server received.
 */
#include "features/backup/services/server_settings_service.h"

#include "core/config/installation_settings.h"
#include "core/database/database_helper.h"
#include "core/database/pg_connection.h"
#include "core/platform/platform_paths.h"
#include "core/platform/privileged_process.h"
#include "features/pos/controllers/pos_controller.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kPgBin = QStringLiteral("/usr/lib/postgresql/15/bin");

// Returns an empty string when the file cannot be read, since readAll on an unopened QFile yields
// nothing.
QString readText(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// A throwaway cluster in the installation's pgdata folder, running on a
// free port, for the configuration edits and the reload.
class InstalledCluster
{
public:
    InstalledCluster()
    {
        // The first installation root sets where pgdata lives, and that is the folder the service
        // under test edits.
        root_ = PlatformPaths::installationRoots().first();
        data_ = root_ + QStringLiteral("/pgdata");
        // Removing any earlier pgdata first means initdb always starts from an empty folder.
        QDir(data_).removeRecursively();
        QDir().mkpath(data_);
        // Owner-only access matches the permissions PostgreSQL requires on a data directory.
        QFile::setPermissions(data_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        std::optional<ProcessAccount> account;
        // PostgreSQL will not run as root, so under root the tools run as the postgres account,
        // with its uid and gid looked up through id; otherwise account stays empty and the tools
        // run as the current user.
        if (::geteuid() == 0) {
            account = ProcessAccount{};
            const QByteArray id = PrivilegedProcess::run(QStringLiteral("/usr/bin/id"), {QStringLiteral("-u"), QStringLiteral("postgres")}, QDir::rootPath()).standardOutput;
            account->uid = uid_t(id.trimmed().toUInt());
            account->gid = gid_t(PrivilegedProcess::run(QStringLiteral("/usr/bin/id"), {QStringLiteral("-g"), QStringLiteral("postgres")}, QDir::rootPath()).standardOutput.trimmed().toUInt());
            account->name = QStringLiteral("postgres");
            // The server's account must be able to walk to its folder.
            for (QString dir = root_; dir.size() > 1; dir = QFileInfo(dir).absolutePath())
                QFile::setPermissions(dir, QFile::permissions(dir) | QFileDevice::ExeOther);
            // Handing the folder to that account lets initdb, running as postgres, write into it.
            PrivilegedProcess::handOver(data_, *account);
        }
        account_ = account;
        // Trust authentication for the lan_test superuser lets setting() query the server without
        // a password.
        ok_ = PrivilegedProcess::run(kPgBin + QStringLiteral("/initdb"),
                                     {QStringLiteral("-D"), data_, QStringLiteral("-U"), QStringLiteral("lan_test"),
                                      QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8")},
                                     data_, account, 120000)
                  .exitCode == 0;
        // Listening on port 0 lets the system pick a free local port; the probe then closes so the
        // server can take that port.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        port_ = probe.serverPort();
        probe.close();
        ok_ = ok_ && PrivilegedProcess::run(kPgBin + QStringLiteral("/pg_ctl"),
                                            {QStringLiteral("-D"), data_, QStringLiteral("-w"), QStringLiteral("-l"),
                                             data_ + QStringLiteral("/server.log"), QStringLiteral("-o"),
                                             QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1").arg(port_).arg(data_),
                                             QStringLiteral("start")},
                                            data_, account, 60000)
                         .exitCode == 0;
    }
    ~InstalledCluster()
    {
        // An immediate stop skips the shutdown checkpoint, which keeps teardown fast before the
        // folder is deleted.
        PrivilegedProcess::run(kPgBin + QStringLiteral("/pg_ctl"),
                               {QStringLiteral("-D"), data_, QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")},
                               data_, account_, 60000);
        QDir(data_).removeRecursively();
    }
    bool ok() const { return ok_; }
    QString data() const { return data_; }
    // A setting as the running server sees it.
    QString setting(const QString& name) const
    {
        // psql's -tAc prints only the bare value, and the result is trimmed.
        const ProcessOutcome out = PrivilegedProcess::run(
            kPgBin + QStringLiteral("/psql"),
            {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port_), QStringLiteral("-U"),
             QStringLiteral("lan_test"), QStringLiteral("-d"), QStringLiteral("postgres"), QStringLiteral("-tAc"),
             QStringLiteral("SHOW ") + name},
            data_, account_, 30000);
        return QString::fromUtf8(out.standardOutput).trimmed();
    }

private:
    QString root_;
    QString data_;
    quint16 port_ = 0;
    bool ok_ = false;
    std::optional<ProcessAccount> account_;
};

class LanModeTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // ensureSchema makes sure pos_terminals exists before it is cleared.
        PosController().ensureSchema();
        connection()->execute(QStringLiteral("DELETE FROM pos_terminals"));
        // A single row for another computer, already flagged as server, lets the test check that
        // setup turns it into this PC's row.
        connection()->execute(QStringLiteral(
            "INSERT INTO pos_terminals (ip_address, windows_machine_name, is_server) VALUES ('10.9.9.9', 'other-pc', TRUE)"));
    }
    void TearDown() override
    {
        InstallationSettings::instance().setValue(QStringLiteral("database/default_password"), defaultPassword_);
        // Pointing the program back at the test database undoes any change the setup made to the
        // saved connection.
        TestDatabase::useForProgram(databaseName());
    }
    QString defaultPassword_ = InstallationSettings::instance().defaultDatabasePassword();
};

TEST_F(LanModeTest, WritesTheConfigurationOnceAndRefusesTheDefaultPassword)
{
    InstalledCluster cluster;
    ASSERT_TRUE(cluster.ok());
    const QString conf = cluster.data() + QStringLiteral("/postgresql.conf");
    const QString hba = cluster.data() + QStringLiteral("/pg_hba.conf");
    // These snapshots show that refused runs leave both files alone and that the .bak copies hold
    // the originals.
    const QString confBefore = readText(conf);
    const QString hbaBefore = readText(hba);

    // The program still uses the password every installation ships with.
    InstallationSettings::instance().setValue(QStringLiteral("database/default_password"), DatabaseHelper::password());
    ASSERT_TRUE(ServerSettingsService::usesDefaultPassword());
    // Both entry points must stop with the password check as their last step, before any file is
    // written or server.key is created.
    for (const ServerSetupResult& refused : {ServerSettingsService::configureAsServer(), ServerSettingsService::configurePgHbaOnly()}) {
        EXPECT_FALSE(refused.success);
        ASSERT_FALSE(refused.steps.isEmpty());
        EXPECT_EQ(refused.steps.last().label, QStringLiteral("Check the database password"));
    }
    EXPECT_EQ(readText(conf), confBefore);
    EXPECT_EQ(readText(hba), hbaBefore);
    EXPECT_FALSE(QFile::exists(cluster.data() + QStringLiteral("/server.key")));

    InstallationSettings::instance().setValue(QStringLiteral("database/default_password"), defaultPassword_);
    ServerSetupResult result;
    // Running setup twice checks that the second run replaces its own block rather than adding
    // another.
    for (int run = 0; run < 2; ++run) result = ServerSettingsService::configureAsServer();
    QStringList failed;
    for (const ServerSetupStep& step : result.steps)
        if (!step.ok) failed << step.label + QStringLiteral(": ") + step.detail.value_or(QString());
    EXPECT_TRUE(result.success) << failed.join(QLatin1Char('\n')).toStdString();

    // One block in each file, the copies hold the files as they were.
    const QString confAfter = readText(conf);
    // After two runs there must be exactly one begin marker, and the file must end with the end
    // marker and a blank line, which shows the block was replaced in place.
    EXPECT_EQ(confAfter.count(ServerSettingsService::kBeginMarker), 1);
    EXPECT_TRUE(confAfter.endsWith(ServerSettingsService::kEndMarker + QStringLiteral("\n\n")));
    EXPECT_TRUE(confAfter.contains(QLatin1String("listen_addresses = '*'\nssl = on")));
    const QString hbaAfter = readText(hba);
    EXPECT_EQ(hbaAfter.count(ServerSettingsService::kBeginMarker), 1);
    EXPECT_TRUE(hbaAfter.contains(QLatin1String("hostssl    all    all    samenet    scram-sha-256")));
    EXPECT_FALSE(hbaAfter.contains(QLatin1String("0.0.0.0/0")));
    // After two runs the .bak copies must still hold the text from before the first run.
    EXPECT_EQ(readText(conf + QStringLiteral(".quillmark.bak")), confBefore);
    EXPECT_EQ(readText(hba + QStringLiteral(".quillmark.bak")), hbaBefore);
    // The reload took the certificate: the server now speaks TLS.
    EXPECT_EQ(cluster.setting(QStringLiteral("ssl")), QStringLiteral("on"));
    // The key file must have neither the group nor the other read bit.
    EXPECT_EQ(QFile::permissions(cluster.data() + QStringLiteral("/server.key")) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());

    // The only terminal row became this PC's server row.
    const QueryResult rows = connection()->execute(QStringLiteral("SELECT is_server FROM pos_terminals"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first().value(QStringLiteral("is_server")).toBool());
    // The program's saved host now points at this computer.
    EXPECT_EQ(DatabaseHelper::host(), QStringLiteral("127.0.0.1"));
}

TEST(LanModeBlocks, ReplacesOnlyAPairedBlock)
{
    // A complete marked block: begin marker, one setting, end marker and a newline.
    const QString block = ServerSettingsService::kBeginMarker + QStringLiteral("\nx = 1\n") + ServerSettingsService::kEndMarker + QLatin1Char('\n');
    // With no block present, the trailing blank lines shrink to one and the block is appended with
    // one blank line after it: "a = 1\n\n\n" becomes "a = 1\n\n" + block + "\n".
    EXPECT_EQ(ServerSettingsService::replaceMarkedBlock(QStringLiteral("a = 1\n\n\n"), block), QStringLiteral("a = 1\n\n") + block + QLatin1Char('\n'));
    const QString existing = QStringLiteral("a\n\n") + ServerSettingsService::kBeginMarker + QStringLiteral("\nold\n")
                             + ServerSettingsService::kEndMarker + QStringLiteral("\n\n  b\n");
    // An existing begin/end pair is replaced in place, and the whitespace after it collapses to
    // one blank line, so "\n\n  b\n" turns into "\nb\n" after the block.
    EXPECT_EQ(ServerSettingsService::replaceMarkedBlock(existing, block), QStringLiteral("a\n\n") + block + QStringLiteral("\nb\n"));
    const QString reversed = ServerSettingsService::kEndMarker + QStringLiteral("\n") + ServerSettingsService::kBeginMarker;
    // An end marker before a begin marker is not a pair, so the text is kept and a new block is
    // appended after a blank line.
    EXPECT_TRUE(ServerSettingsService::replaceMarkedBlock(reversed, block).startsWith(reversed + QStringLiteral("\n\n")));
}

// A server on another address that answers the TLS request with "no".
TEST(RemoteConnections, NeverSendThePasswordWithoutTls)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    ::inet_pton(AF_INET, "127.0.0.2", &address.sin_addr);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::listen(listener, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::atomic<bool> gotPasswordOrStartup{false};
    std::thread server([&] {
        // accept returning a negative value ends the thread without flagging anything.
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0) return;
        char buffer[512];
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        // An SSLRequest is 8 bytes ending in 80877103; anything else is a
        // start-up message sent in clear.
        if (n == 8 && static_cast<unsigned char>(buffer[4]) == 0x04 && static_cast<unsigned char>(buffer[5]) == 0xd2) {
            ::write(client, "N", 1);
            if (::read(client, buffer, sizeof buffer) > 0) gotPasswordOrStartup = true;
        } else if (n > 0) {
            gotPasswordOrStartup = true;
        }
        ::close(client);
    });
    ConnectionParams params;
    params.host = QStringLiteral("127.0.0.2");
    params.port = ntohs(address.sin_port);
    params.database = QStringLiteral("x");
    params.username = QStringLiteral("u");
    params.password = QStringLiteral("secret");
    params.connectTimeoutSeconds = 5;
    // The client must fail with an exception rather than fall back to a plain connection.
    EXPECT_THROW(PgConnection::open(params), std::exception);
    // Joining first makes sure the server thread has finished reading before the flag is checked.
    server.join();
    ::close(listener);
    // False means the client hung up after the refusal and sent neither a start-up message nor a
    // password.
    EXPECT_FALSE(gotPasswordOrStartup.load());
}

}  // namespace
