#include "features/backup/services/server_settings_service.h"

#include "core/config/installation_settings.h"
#include "core/database/database_helper.h"
#include "core/database/sql_error.h"
#include "core/platform/platform_paths.h"
#include "core/platform/privileged_process.h"
#include "core/platform/windows_machine_identity.h"
#include "core/services/error_logger.h"
#include "core/services/server/local_postgres_startup.h"
#include "features/pos/controllers/pos_controller.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QMutexLocker>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <libpq-fe.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <memory>
#include <stdexcept>

namespace {

// The port comes from the stored connection settings. The fallback 5433 is used when the value is
// missing or not an integer, because toInt on an empty string sets ok to false.
int configuredPort()
{
    bool ok = false;
    const int port = DatabaseHelper::getConnectionSettings().value(QStringLiteral("port")).toInt(&ok);
    return ok ? port : 5433;
}

// Reads the whole file as UTF-8. A failed open throws runtime_error naming the path. The read*
// status helpers turn that into false, and the configure steps turn it into a failed step with
// this text.
QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(("Cannot read " + path).toStdString());
    return QString::fromUtf8(file.readAll());
}

// Writes the file in place of the old one, keeping its owner and mode (the
// server's account must still read it).
void writeText(const QString& path, const QString& text)
{
    // Owner and mode are captured before QSaveFile commits. The commit puts a newly created file
    // in place of the old one, and that file would otherwise carry this process's account and
    // default permissions.
    const std::optional<ProcessAccount> owner = PrivilegedProcess::foreignOwnerOf(path);
    const QFileDevice::Permissions mode = QFileInfo(path).permissions();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error(("Cannot write " + path).toStdString());
    file.write(text.toUtf8());
    if (!file.commit()) throw std::runtime_error(("Cannot write " + path).toStdString());
    // The mode is restored only after commit, because only then does the path name the new file.
    QFile::setPermissions(path, mode);
    if (owner) PrivilegedProcess::handOver(path, *owner);
}

// The copy is made once. When a .quillmark.bak already exists it is left untouched, so it keeps
// the file as it was before the first edit, not as it was after an earlier run's changes.
void backupFile(const QString& path)
{
    const QString copy = path + QStringLiteral(".quillmark.bak");
    if (QFileInfo::exists(copy)) return;
    if (!QFile::copy(path, copy)) throw std::runtime_error(("Cannot copy " + path).toStdString());
    // The copy goes to the same account as the original when foreignOwnerOf returns one, so that
    // account can read it too.
    if (const std::optional<ProcessAccount> owner = PrivilegedProcess::foreignOwnerOf(path))
        PrivilegedProcess::handOver(copy, *owner);
}

// Each configure helper follows the same order: fail on a missing file, keep the one-time backup,
// then rewrite. An exception here becomes the failed "listen_addresses" step in configureAsServer.
void configureListenAddresses(const QString& dataDir)
{
    const QString conf = QDir(dataDir).filePath(QStringLiteral("postgresql.conf"));
    if (!QFileInfo::exists(conf)) throw std::runtime_error(("postgresql.conf not found in " + dataDir).toStdString());
    backupFile(conf);
    // The whole file is read, the marked block is replaced or appended, and the result is written
    // back through writeText.
    writeText(conf, ServerSettingsService::replaceMarkedBlock(readText(conf), ServerSettingsService::postgresqlConfBlock()));
}

// Takes the full path because pg_hba.conf is addressed on its own; callers build it from the data
// folder.
void configurePgHba(const QString& path)
{
    if (!QFileInfo::exists(path)) throw std::runtime_error(("pg_hba.conf not found at " + path).toStdString());
    backupFile(path);
    writeText(path, ServerSettingsService::replaceMarkedBlock(readText(path), ServerSettingsService::pgHbaBlock()));
}

// Picks this PC's terminal row and makes it the only server row. Rows are matched by trimmed
// Windows machine name first, then by the resolved LAN IP, then by being the only row. Anything
// else throws. Example: two rows with no name match, where one row's ipAddress equals the resolved
// IP; that row is chosen.
void markCurrentDeviceAsServer()
{
    PosController pos;
    // The schema is ensured before reading, so the terminal table exists on a fresh database.
    pos.ensureSchema();
    const QList<PosTerminal> terminals = pos.getAllPosTerminals();
    const QString machine = localMachineName();
    const std::optional<QString> ip = ServerSettingsService::resolveLanIp();
    // chosen points into terminals and is only used while that list is alive.
    const PosTerminal* chosen = nullptr;
    for (const PosTerminal& t : terminals)
        if (!machine.isEmpty() && t.windowsMachineName.trimmed() == machine) { chosen = &t; break; }
    if (!chosen && ip)
        for (const PosTerminal& t : terminals)
            if (t.ipAddress == *ip) { chosen = &t; break; }
    // Fallback for a single-till installation: its only row is taken whatever its name or address.
    if (!chosen && terminals.size() == 1) chosen = &terminals.first();
    if (!chosen) throw std::runtime_error("No POS terminal registered for this device.");
    const qint64 id = chosen->id;
    // The row gets the freshly resolved LAN IP. When none resolves, the address already stored on
    // the row is written back.
    const QString address = ip.value_or(chosen->ipAddress);
    // One transaction: there is never a moment without a server row.
    pos.getConnection()->transaction([&](PgConnection& c) {
        // The other rows are cleared first, with the chosen id excluded, and then the chosen row
        // is set. After commit exactly that one row is flagged.
        c.execute(QStringLiteral("UPDATE pos_terminals SET is_server = FALSE WHERE is_server AND id <> @id"),
                  {{QStringLiteral("id"), id}});
        c.execute(QStringLiteral("UPDATE pos_terminals SET is_server = TRUE, ip_address = @ip, last_active_at = @now "
                                 "WHERE id = @id"),
                  {{QStringLiteral("id"), id}, {QStringLiteral("ip"), address},
                   {QStringLiteral("now"), QDateTime::currentDateTime()}});
    });
    pos.closeConnection();
}

// Lists pg_ctl paths to try, in order: each installation root, the executable's folder, and on
// non-Windows a fixed system path. removeDuplicates keeps a root that equals the executable folder
// from being tried twice.
QStringList controlToolCandidates()
{
    QStringList tools;
    for (const QString& root : LocalPostgresStartup::installationRoots()) tools << LocalPostgresStartup::controlTool(root);
    tools << LocalPostgresStartup::controlTool(PlatformPaths::executableDir());
#ifndef Q_OS_WIN
    tools << QStringLiteral("/usr/lib/postgresql/15/bin/pg_ctl");
#endif
    tools.removeDuplicates();
    return tools;
}

// Returns the firewall command to use. On Windows this is netsh. Elsewhere it is the first of ufw,
// then firewall-cmd, found in the listed system folders. An empty string means none was found,
// which firewallToolAvailable reports as false.
QString firewallTool()
{
#ifdef Q_OS_WIN
    return QStringLiteral("netsh");
#else
    for (const char* tool : {"ufw", "firewall-cmd"}) {
        // findExecutable with explicit paths searches only those folders, so the tool is found
        // even when those folders are missing from PATH.
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool),
                                                            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                             QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
        if (!path.isEmpty()) return path;
    }
    return QString();
#endif
}

}  // namespace

// The block turns on listening on every address and TLS, naming server.crt and server.key as
// ensureServerCertificate writes them into the data folder. The block sits at the end of the file,
// where a later setting overrides any earlier one of the same name.
QString ServerSettingsService::postgresqlConfBlock()
{
    return kBeginMarker + QStringLiteral("\nlisten_addresses = '*'\nssl = on\nssl_cert_file = 'server.crt'\n"
                                         "ssl_key_file = 'server.key'\n")
           + kEndMarker + QLatin1Char('\n');
}

QString ServerSettingsService::pgHbaBlock()
{
    // Only this PC's own networks, and only over TLS: the password is never
    // sent in clear, and no address outside the shop is let in.
    return kBeginMarker
           + QStringLiteral("\n# Allow clients of this PC's own networks over TLS (Quillmark desktop clients)\n"
                            "hostssl    all    all    samenet    scram-sha-256\n")
           + kEndMarker + QLatin1Char('\n');
}

// Swaps the text between the markers for block, or appends block when the markers are absent. A
// lone marker, or a begin marker after the end marker, also counts as absent. Example:
// "a\n#>>>\nold\n#<<<\n\nb\n" becomes "a", a blank line, the new block, a blank line, then "b\n".
// The old block's text is discarded.
QString ServerSettingsService::replaceMarkedBlock(const QString& content, const QString& block)
{
    // Strips trailing whitespace only, so exactly one blank line always separates the text before
    // the block from the block.
    auto rtrim = [](QString s) {
        while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
        return s;
    };
    const qsizetype a = content.indexOf(kBeginMarker);
    const qsizetype b = content.indexOf(kEndMarker);
    if (a < 0 || b < 0 || a >= b) return rtrim(content) + QStringLiteral("\n\n") + block + QLatin1Char('\n');
    // The text after the end marker has its leading whitespace skipped, so repeated runs don't
    // pile up blank lines after the block.
    QString after = content.mid(b + kEndMarker.size());
    qsizetype i = 0;
    while (i < after.size() && after.at(i).isSpace()) ++i;
    return rtrim(content.left(a)) + QStringLiteral("\n\n") + block + QLatin1Char('\n') + after.mid(i);
}

// Reports true when the file holds the begin marker or a listen_addresses = '*' setting. Any read
// failure reports false.
bool ServerSettingsService::readListenAllAddresses(const QString& dataDir)
{
    try {
        const QString text = readText(QDir(dataDir).filePath(QStringLiteral("postgresql.conf")));
        static const QRegularExpression all(QStringLiteral("listen_addresses\\s*=\\s*'\\*'"),
                                            QRegularExpression::MultilineOption);
        // The marker alone counts, because the block written by configureListenAddresses always
        // sets '*'.
        return text.contains(kBeginMarker) || all.match(text).hasMatch();
    } catch (...) {
        return false;
    }
}

bool ServerSettingsService::readPgHbaConfigured(const QString& path)
{
    try {
        return readText(path).contains(kBeginMarker);
    } catch (...) {
        return false;
    }
}

// A folder counts as a data folder when it holds PG_VERSION. Installation roots are checked first,
// then pgdata next to the executable.
std::optional<QString> ServerSettingsService::findPgDataDir()
{
    for (const QString& root : LocalPostgresStartup::installationRoots()) {
        const QString data = LocalPostgresStartup::dataDirectory(root);
        if (QFileInfo::exists(data + QStringLiteral("/PG_VERSION"))) return data;
    }
    const QString beside = PlatformPaths::executableDir() + QStringLiteral("/pgdata");
    if (QFileInfo::exists(beside + QStringLiteral("/PG_VERSION"))) return beside;
    return std::nullopt;
}

std::optional<QString> ServerSettingsService::resolveLanIp()
{
    try {
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        auto firstAddress = [](const QNetworkInterface& nic) -> std::optional<QString> {
            if (!(nic.flags() & QNetworkInterface::IsUp) || (nic.flags() & QNetworkInterface::IsLoopBack))
                return std::nullopt;
            for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
                const QHostAddress a = entry.ip();
                if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal())
                    return a.toString();
            }
            return std::nullopt;
        };
        for (const QNetworkInterface& nic : interfaces)
            if (nic.type() == QNetworkInterface::Wifi)
                if (auto a = firstAddress(nic)) return a;
        for (const QNetworkInterface& nic : interfaces)
            if (auto a = firstAddress(nic)) return a;
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("ServerSettingsService.resolveLanIp"));
    }
    return std::nullopt;
}

// True only when the installation defines a non-empty default password and the current one equals
// it. An installation with no default is never blocked by configureAsServer.
bool ServerSettingsService::usesDefaultPassword()
{
    const QString fallback = InstallationSettings::instance().defaultDatabasePassword();
    return !fallback.isEmpty() && DatabaseHelper::password() == fallback;
}

// Validates the new password and user name, changes the role's password on the server, and only
// then saves it in the connection settings. A failed ALTER throws SqlError before anything is
// saved, so the stored settings still match the server.
void ServerSettingsService::changeDatabasePassword(const QString& newPassword)
{
    // size() counts UTF-16 code units, not characters.
    if (newPassword.size() < 10) throw std::invalid_argument("The new password needs at least 10 characters.");
    if (newPassword == InstallationSettings::instance().defaultDatabasePassword())
        throw std::invalid_argument("The new password must differ from the installation's default.");
    const QMap<QString, QString> s = DatabaseHelper::getConnectionSettings();
    const QString user = s.value(QStringLiteral("username"));
    // The user name goes between double quotes without escaping, so only plain identifiers are
    // accepted.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ident.match(user).hasMatch()) throw std::invalid_argument("The database user name contains unsupported characters.");
    auto connection = PgConnection::open(DatabaseHelper::paramsFrom(s));
    {
        // The connection's mutex is held while the raw libpq handle is in use.
        QMutexLocker lock(&connection->mutex());
        PGconn* conn = connection->handle();
        // The server hashes the password itself (scram-sha-256), so it is
        // sent once, over this PC's own connection.
        const QByteArray utf8 = newPassword.toUtf8();
        // PQescapeLiteral returns the quoted, escaped literal in memory that must go back through
        // PQfreemem. It returns null on failure, which is thrown with the connection's error text.
        char* literal = PQescapeLiteral(conn, utf8.constData(), size_t(utf8.size()));
        if (!literal) throw SqlError(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
        // Both statements go in one PQexec. The SET applies to this session, so the ALTER ROLE
        // stores a scram-sha-256 hash, and the status checked below is the result of the last
        // statement.
        const QByteArray sql = "SET password_encryption = 'scram-sha-256'; ALTER ROLE \"" + user.toUtf8()
                               + "\" PASSWORD " + QByteArray(literal) + ";";
        PQfreemem(literal);
        PGresult* result = PQexec(conn, sql.constData());
        const bool ok = result && PQresultStatus(result) == PGRES_COMMAND_OK;
        // The error text comes from the result when there is one, otherwise from the connection,
        // because PQexec can return null.
        const QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
        if (result) PQclear(result);
        if (!ok) throw SqlError(message);
    }
    connection->close();
    // Database, host, port and user are written back unchanged next to the new password.
    DatabaseHelper::saveFullConnectionSettings(s.value(QStringLiteral("database")), s.value(QStringLiteral("host")),
                                               newPassword, DatabaseHelper::parsePort(s.value(QStringLiteral("port"))),
                                               user);
}

// Creates a self-signed certificate only when either file is missing; an existing pair is kept as
// is. The key is EC P-256. The certificate is X.509 v3 (version field 2), has its serial from the
// current epoch seconds, and is signed with SHA-256 by its own key, with issuer equal to subject.
void ServerSettingsService::ensureServerCertificate(const QString& dataDir)
{
    const QString certPath = QDir(dataDir).filePath(QStringLiteral("server.crt"));
    const QString keyPath = QDir(dataDir).filePath(QStringLiteral("server.key"));
    if (QFileInfo::exists(certPath) && QFileInfo::exists(keyPath)) return;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert) throw std::runtime_error("Cannot create the server key.");
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), long(QDateTime::currentSecsSinceEpoch()));
    // Backdated by an hour, so a client clock up to an hour behind already sees the certificate as
    // valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // Ten years is 315,360,000 seconds; there is no renewal in this code.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    // Truncated to 60 characters, which keeps the CN within X.509's 64-character limit for a
    // common name.
    const QByteArray cn = (QStringLiteral("Quillmark server ") + QHostInfo::localHostName()).left(60).toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) throw std::runtime_error("Cannot sign the server certificate.");

    // Writes PEM into a memory BIO and copies the bytes out; the BIO is freed when the lambda
    // returns.
    auto pem = [](auto write) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        write(bio.get());
        char* data = nullptr;
        const long length = BIO_get_mem_data(bio.get(), &data);
        return QByteArray(data, int(length));
    };
    // The key is written unencrypted (no cipher), so the server can load it without a passphrase.
    const QByteArray keyPem = pem([&](BIO* b) { PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    const QByteArray certPem = pem([&](BIO* b) { PEM_write_bio_X509(b, cert.get()); });
    // The owner of the data folder is looked up once and given both files, so the server's account
    // can read them.
    const std::optional<ProcessAccount> owner = PrivilegedProcess::foreignOwnerOf(dataDir);
    for (const auto& [path, bytes, mode] :
         {std::tuple{keyPath, keyPem, QFileDevice::ReadOwner | QFileDevice::WriteOwner},
          std::tuple{certPath, certPem, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup}}) {
        QSaveFile file(path);
        // A short write counts as failure as well as a failed open or commit.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw std::runtime_error(("Cannot write " + path).toStdString());
        // The server refuses a key that others can read.
        QFile::setPermissions(path, mode);
        if (owner) PrivilegedProcess::handOver(path, *owner);
    }
}

// Tries each pg_ctl candidate that is an existing file, running "reload -D dataDir" as the data
// folder's owner with a 30 s limit. The first exit code 0 returns true. Exceptions are logged and
// the next candidate is tried. Returns false when none succeeds.
bool ServerSettingsService::reloadPostgres(const QString& dataDir)
{
    const std::optional<ProcessAccount> owner = PrivilegedProcess::foreignOwnerOf(dataDir);
    for (const QString& tool : controlToolCandidates()) {
        if (!QFileInfo(tool).isFile()) continue;
        try {
            const ProcessOutcome outcome = PrivilegedProcess::run(
                tool, {QStringLiteral("reload"), QStringLiteral("-D"), dataDir}, dataDir, owner, 30000);
            if (outcome.exitCode == 0) return true;
        } catch (const std::exception& error) {
            ErrorLogger::logError(error, QStringLiteral("ServerSettingsService.reloadPostgres"));
        }
    }
    return false;
}

bool ServerSettingsService::firewallToolAvailable()
{
    return !firewallTool().isEmpty();
}

// Adds an inbound TCP rule for the port. On Windows, the rule with the same name is deleted first,
// and that result is ignored, so reruns don't stack duplicates. With ufw the argument is "allow
// 5433/tcp". With firewalld the port is added permanently and then reloaded, since permanent rules
// only apply after a reload. Any exception is logged and gives false.
bool ServerSettingsService::addFirewallRule(int port)
{
    const QString tool = firewallTool();
    // No tool, or a port below 1, gives false without running anything.
    if (tool.isEmpty() || port < 1) return false;
    try {
#ifdef Q_OS_WIN
        PrivilegedProcess::run(tool, {"advfirewall", "firewall", "delete", "rule", "name=Quillmark PostgreSQL"}, {}, {}, 30000);
        return PrivilegedProcess::run(tool, {"advfirewall", "firewall", "add", "rule", "name=Quillmark PostgreSQL", "dir=in",
                                             "action=allow", "protocol=TCP", "localport=" + QString::number(port), "profile=any"},
                                      {}, {}, 30000)
                   .exitCode == 0;
#else
        const QString rule = QString::number(port) + QStringLiteral("/tcp");
        if (tool.endsWith(QLatin1String("ufw")))
            return PrivilegedProcess::run(tool, {QStringLiteral("allow"), rule}, QDir::rootPath(), std::nullopt, 30000).exitCode == 0;
        const bool added = PrivilegedProcess::run(tool, {QStringLiteral("--permanent"), QStringLiteral("--add-port=") + rule},
                                                  QDir::rootPath(), std::nullopt, 30000)
                               .exitCode == 0;
        return added && PrivilegedProcess::run(tool, {QStringLiteral("--reload")}, QDir::rootPath(), std::nullopt, 30000).exitCode == 0;
#endif
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("ServerSettingsService.addFirewallRule"));
        return false;
    }
}

// On non-Windows systems this does nothing when gufw isn't installed.
void ServerSettingsService::openFirewallProperties()
{
#ifdef Q_OS_WIN
    QProcess::startDetached(QStringLiteral("rundll32.exe"), {QStringLiteral("shell32.dll,Control_RunDLL"), QStringLiteral("firewall.cpl")});
#else
    const QString gufw = QStandardPaths::findExecutable(QStringLiteral("gufw"));
    if (!gufw.isEmpty()) QProcess::startDetached(gufw, {});
#endif
}

void ServerSettingsService::openFirewallAdvancedSettings()
{
#ifdef Q_OS_WIN
    QProcess::startDetached(QStringLiteral("wf.msc"), {});
#else
    // firewall-config is preferred, with the properties tool as fallback.
    const QString config = QStandardPaths::findExecutable(QStringLiteral("firewall-config"));
    if (!config.isEmpty()) QProcess::startDetached(config, {});
    else openFirewallProperties();
#endif
}

// Port, data folder and LAN IP are always filled in. The server flag and the two config-file
// checks are only read when the database answers a ping; otherwise they stay false. This device
// counts as the server when any row flagged isServer carries this PC's machine name.
ServerStatus ServerSettingsService::loadStatus()
{
    ServerStatus status;
    const QMap<QString, QString> settings = DatabaseHelper::getConnectionSettings();
    status.port = configuredPort();
    status.pgDataDir = findPgDataDir();
    status.lanIp = resolveLanIp();
    if (DatabaseHelper::ping()) {
        try {
            PosController pos;
            const QList<PosTerminal> terminals = pos.getAllPosTerminals();
            const QString machine = localMachineName();
            for (const PosTerminal& t : terminals)
                if (t.isServer && !machine.isEmpty() && t.windowsMachineName.trimmed() == machine) status.markedAsServer = true;
            // A failed close is ignored so the status just read is still returned.
            try { pos.closeConnection(); } catch (...) {}
        } catch (...) {
            // Any failure while reading terminals reports this device as not marked.
            status.markedAsServer = false;
        }
        if (status.pgDataDir) {
            status.listenAllAddresses = readListenAllAddresses(*status.pgDataDir);
            status.pgHbaConfigured = readPgHbaConfigured(QDir(*status.pgDataDir).filePath(QStringLiteral("pg_hba.conf")));
        }
    }
    const QString host = settings.value(QStringLiteral("host"));
    // An empty stored host is shown as 127.0.0.1.
    status.host = host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
    status.dbReachable = DatabaseHelper::ping();
    status.usesDefaultPassword = usesDefaultPassword();
    return status;
}

// Failures in locating the data folder, the password check, the certificate or either config file
// stop the run early with success false. Reload, firewall, marking and startup are recorded
// whatever their outcome, and the run continues. success is the AND of every recorded step.
ServerSetupResult ServerSettingsService::configureAsServer()
{
    ServerSetupResult result;
    const std::optional<QString> data = findPgDataDir();
    if (!data) {
        result.steps << ServerSetupStep{QStringLiteral("Locate PostgreSQL data directory"), false,
                                        QStringLiteral("Could not find pgdata under Quillmark install path. Run the installed desktop bundle.")};
        return result;
    }
    const int port = configuredPort();
    result.port = port;
    // Opening the server to the network with the password every installation
    // ships with would let anyone on the network in.
    if (usesDefaultPassword()) {
        result.steps << ServerSetupStep{QStringLiteral("Check the database password"), false,
                                        QStringLiteral("The database still uses the installation's default password. Set a new one first.")};
        return result;
    }
    result.steps << ServerSetupStep{QStringLiteral("Check the database password"), true, std::nullopt};
    const std::optional<QString> ip = resolveLanIp();
    // Records the failed step and returns a copy of result, so the caller's return ends the run
    // after this step.
    auto stopWith = [&](const QString& label, const std::exception& error) {
        result.steps << ServerSetupStep{label, false, QString::fromUtf8(error.what())};
        result.success = false;
        return result;
    };
    try {
        ensureServerCertificate(*data);
        result.steps << ServerSetupStep{QStringLiteral("Create the server's TLS certificate"), true, std::nullopt};
    } catch (const std::exception& error) {
        return stopWith(QStringLiteral("Create the server's TLS certificate"), error);
    }
    try {
        configureListenAddresses(*data);
        result.steps << ServerSetupStep{QStringLiteral("Configure PostgreSQL listen_addresses"), true, std::nullopt};
    } catch (const std::exception& error) {
        return stopWith(QStringLiteral("Configure PostgreSQL listen_addresses"), error);
    }
    try {
        configurePgHba(QDir(*data).filePath(QStringLiteral("pg_hba.conf")));
        result.steps << ServerSetupStep{QStringLiteral("Allow LAN clients over TLS in pg_hba.conf"), true, std::nullopt};
    } catch (const std::exception& error) {
        return stopWith(QStringLiteral("Allow LAN clients over TLS in pg_hba.conf"), error);
    }
    // The LAN IP is reported only once both config files are written.
    result.lanIp = ip;
    const bool reloaded = reloadPostgres(*data);
    result.steps << ServerSetupStep{QStringLiteral("Reload PostgreSQL configuration"), reloaded,
                                    reloaded ? std::nullopt : std::optional<QString>(QStringLiteral("pg_ctl reload failed — restart PostgreSQL manually."))};
    if (!firewallToolAvailable()) {
        // A missing firewall tool is recorded as ok with a note, so it alone does not make the run
        // fail.
        result.steps << ServerSetupStep{QStringLiteral("Allow PostgreSQL port in the firewall"), true,
                                        QStringLiteral("Not available: no firewall tool on this system.")};
    } else {
        const bool added = addFirewallRule(port);
        result.steps << ServerSetupStep{QStringLiteral("Allow PostgreSQL port in the firewall"), added,
                                        added ? std::nullopt : std::optional<QString>(QStringLiteral("Could not add firewall rule (admin rights may be required)."))};
    }
    try {
        markCurrentDeviceAsServer();
        result.steps << ServerSetupStep{QStringLiteral("Mark this device as the Quillmark server"), true, std::nullopt};
    } catch (const std::exception& error) {
        result.steps << ServerSetupStep{QStringLiteral("Mark this device as the Quillmark server"), false, QString::fromUtf8(error.what())};
    }
    // This PC's own connection now uses the loopback address, on the same port the firewall rule
    // was made for.
    DatabaseHelper::saveConnectionSettings(QStringLiteral("127.0.0.1"), port);
    result.steps << ServerSetupStep{QStringLiteral("Set local database host to 127.0.0.1"), true, std::nullopt};
    const bool running = LocalPostgresStartup::ensureRunning(port);
    result.steps << ServerSetupStep{QStringLiteral("Ensure PostgreSQL is running"), running, std::nullopt};
    result.success = true;
    // Example: every step ok except a failed firewall rule gives success false, while the
    // configuration changes stay in place.
    for (const ServerSetupStep& step : result.steps) result.success = result.success && step.ok;
    return result;
}

// The narrower run: certificate and pg_hba.conf only, then reload. There is no listen_addresses
// change, no firewall rule and no server flag. The default-password refusal still applies.
ServerSetupResult ServerSettingsService::configurePgHbaOnly()
{
    ServerSetupResult result;
    const std::optional<QString> data = findPgDataDir();
    if (!data) {
        result.steps << ServerSetupStep{QStringLiteral("Locate pg_hba.conf"), false, QStringLiteral("PostgreSQL data directory not found.")};
        return result;
    }
    if (usesDefaultPassword()) {
        result.steps << ServerSetupStep{QStringLiteral("Check the database password"), false,
                                        QStringLiteral("The database still uses the installation's default password. Set a new one first.")};
        return result;
    }
    try {
        // The clients' lines accept TLS only, so the server needs its certificate.
        ensureServerCertificate(*data);
        configurePgHba(QDir(*data).filePath(QStringLiteral("pg_hba.conf")));
        result.steps << ServerSetupStep{QStringLiteral("Update pg_hba.conf"), true, std::nullopt};
    } catch (const std::exception& error) {
        result.steps << ServerSetupStep{QStringLiteral("Update pg_hba.conf"), false, QString::fromUtf8(error.what())};
        return result;
    }
    // The reload result sets the step directly, so a failed reload makes success false.
    result.steps << ServerSetupStep{QStringLiteral("Reload PostgreSQL"), reloadPostgres(*data), std::nullopt};
    result.success = true;
    for (const ServerSetupStep& step : result.steps) result.success = result.success && step.ok;
    return result;
}
