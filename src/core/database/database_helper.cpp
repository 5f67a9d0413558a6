/*
 * Reads, stores and checks the database connection settings and hands out PostgreSQL connections
 * built from them. Settings live in secure storage under the db_* keys; getConnectionSettings
 * fills gaps with defaults, paramsFrom turns them into ConnectionParams, and
 * openConfiguredConnection opens them, creating the database and base schema when it is missing.
 * The UI thread shares one connection kept in a mutex-guarded slot, while each worker thread keeps
 * its own and reopens it whenever connectionGeneration has moved on. saveFullConnectionSettings
 * writes all five keys and then calls closeConnection, so later getConnection calls use the new
 * values. bootstrapFromConfigFile imports a db_config.json file when the stored settings are
 * incomplete.
 */
#include "core/database/database_helper.h"

#include "core/config/installation_settings.h"
#include "core/database/named_params.h"
#include "core/database/schema_installer.h"
#include "core/platform/platform_paths.h"
#include "core/services/error_logger.h"
#include "core/services/secure_storage_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>

// Holds the outcome of the most recent ping and stays false until one succeeds; it is written only
// by ping.
std::atomic<bool> DatabaseHelper::lastPingSucceeded_{false};

namespace {

const QString kHostKey = QStringLiteral("db_host");
const QString kPortKey = QStringLiteral("db_port");
const QString kDatabaseKey = QStringLiteral("db_database");
const QString kUserKey = QStringLiteral("db_username");
const QString kPasswordKey = QStringLiteral("db_password");

// Guards only sharedSlot. Function-local statics are built on first use, so they exist before any
// caller locks them.
QMutex& slotMutex()
{
    static QMutex mutex;
    return mutex;
}

// The UI thread's shared connection; empty until getConnection first opens one, and empty again
// after closeConnection.
std::shared_ptr<PgConnection>& sharedSlot()
{
    static std::shared_ptr<PgConnection> slot;
    return slot;
}

// When non-empty, replaces the executable's directory as the first place searched for
// db_config.json.
QString& executableDirOverride()
{
    static QString dir;
    return dir;
}

SecureStorageService& storage()
{
    return SecureStorageService::instance();
}

// Decides whether openConfiguredConnection should try to create the database; the phrase is
// matched in any case, the code as written.
bool isMissingDatabase(const SqlError& error)
{
    return error.text().toLower().contains(QLatin1String("does not exist"))
           || error.text().contains(QLatin1String("3D000"));
}

QString nowIso()
{
    // Local time with milliseconds and no zone suffix.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

}  // namespace

// Returns the port, or the default 5433 when the text is not a whole number: " 5432 " gives 5432,
// while "5432.0" and "" give 5433. A value too large for int makes toInt clear ok, so it also
// gives 5433. A sign is accepted, so "-1" comes back as -1.
int DatabaseHelper::parsePort(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[+-]?\\d+$"));
    bool ok = false;
    const int value = digits.match(text.trimmed()).hasMatch() ? text.trimmed().toInt(&ok) : 0;
    return ok ? value : 5433;
}

QMap<QString, QString> DatabaseHelper::getConnectionSettings()
{
    const QMap<QString, QString> all = storage().readAll();
    QMap<QString, QString> settings;
    // Missing keys fall back to local defaults. The password falls back only when its key is
    // absent, so a stored empty password is kept.
    settings.insert(QStringLiteral("host"), all.value(kHostKey, QStringLiteral("127.0.0.1")));
    settings.insert(QStringLiteral("port"), all.value(kPortKey, QStringLiteral("5433")));
    settings.insert(QStringLiteral("database"), all.value(kDatabaseKey, QStringLiteral("quillmark_db")));
    settings.insert(QStringLiteral("username"), all.value(kUserKey, QStringLiteral("quillmark_user")));
    settings.insert(QStringLiteral("password"),
                    all.contains(kPasswordKey) ? all.value(kPasswordKey)
                                               : InstallationSettings::instance().defaultDatabasePassword());

    // The local server never listens on a dynamic port: such a setting is
    // put back to the installation's port.
    const QString host = settings.value(QStringLiteral("host"));
    bool ok = false;
    const int port = settings.value(QStringLiteral("port")).toInt(&ok);
    // Example: host "LocalHost" with port "50000" is reset to 5433, both in the returned map and
    // in storage. A remote host or an unparsable port is left as stored.
    if ((host == QLatin1String("127.0.0.1") || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        && ok && port >= 49152) {
        settings.insert(QStringLiteral("port"), QStringLiteral("5433"));
        storage().write(kPortKey, QStringLiteral("5433"));
    }
    return settings;
}

ConnectionParams DatabaseHelper::paramsFrom(const QMap<QString, QString>& settings)
{
    ConnectionParams params;
    params.host = settings.value(QStringLiteral("host"));
    // Port text that is not a whole number becomes 5433 here instead of failing.
    params.port = parsePort(settings.value(QStringLiteral("port")));
    params.database = settings.value(QStringLiteral("database"));
    params.username = settings.value(QStringLiteral("username"));
    params.password = settings.value(QStringLiteral("password"));
    return params;
}

namespace {

// Bumped whenever the shared connection is dropped (settings changed, server
// switched): the workers' own connections are then opened again too.
std::atomic<quint64> connectionGeneration{1};

// Per-thread cache holding the connection and the generation it was opened under; getConnection
// compares that generation with connectionGeneration on every use.
struct WorkerConnection
{
    std::shared_ptr<PgConnection> connection;
    quint64 generation = 0;
};

// Without a QCoreApplication, every caller counts as the main thread and uses the shared slot.
bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

}  // namespace

std::shared_ptr<PgConnection> DatabaseHelper::getConnection()
{
    // A worker thread never shares the UI thread's connection: it gets one of
    // its own, opened on first use and kept for the life of the thread.
    if (!onMainThread()) {
        // thread_local, so each worker keeps its connection until the thread ends and the
        // shared_ptr is released.
        thread_local WorkerConnection worker;
        const quint64 generation = connectionGeneration.load();
        // Reused only while open and opened under the current generation. After closeConnection
        // bumps the counter, each worker's next call opens a new connection with the current
        // settings.
        if (worker.connection && worker.connection->isOpen() && worker.generation == generation)
            return worker.connection;
        // Dropping the stale connection first means that if the open below throws, the worker is
        // left holding no connection.
        worker.connection.reset();
        worker.connection = openConfiguredConnection();
        worker.generation = generation;
        return worker.connection;
    }
    {
        // The lock covers only the check. The open below runs unlocked so a slow connect does not
        // block the slot, and the slot then takes the newly opened connection.
        QMutexLocker lock(&slotMutex());
        if (sharedSlot() && sharedSlot()->isOpen()) return sharedSlot();
    }
    std::shared_ptr<PgConnection> connection = openConfiguredConnection();
    QMutexLocker lock(&slotMutex());
    sharedSlot() = connection;
    return connection;
}

std::shared_ptr<PgConnection> DatabaseHelper::openConfiguredConnection()
{
    const ConnectionParams params = paramsFrom(getConnectionSettings());
    std::shared_ptr<PgConnection> connection;
    try {
        connection = PgConnection::open(params);
    } catch (const SqlError& error) {
        // Any other failure goes to the caller. For a missing database, it creates the database,
        // opens again (a second failure propagates) and installs the base schema.
        if (!isMissingDatabase(error)) throw;
        // ensureDatabaseCreated logs and swallows its own errors, so a failed create shows up as
        // the next open throwing.
        ensureDatabaseCreated(params);
        connection = PgConnection::open(params);
        // A database created here is empty: it gets the installed schema.
        SchemaInstaller::ensureBaseSchema(*connection);
    }
    return connection;
}

std::shared_ptr<PgConnection> DatabaseHelper::getNewFreshConnection()
{
    // Bypasses both caches: the caller owns the returned connection, and no database creation or
    // schema install is attempted.
    return PgConnection::open(paramsFrom(getConnectionSettings()));
}

void DatabaseHelper::closeConnection()
{
    std::shared_ptr<PgConnection> old;
    {
        QMutexLocker lock(&slotMutex());
        // The slot is emptied under the lock and the old connection is closed after the lock is
        // released, so closing never holds the mutex.
        old.swap(sharedSlot());
    }
    // Bumping the generation makes every worker thread drop and reopen its own connection on its
    // next getConnection call.
    connectionGeneration.fetch_add(1);
    if (old && old->isOpen()) old->close();
}

void DatabaseHelper::ensureDatabaseCreated(const ConnectionParams& params)
{
    try {
        ConnectionParams maintenance = params;
        // Connects to the postgres maintenance database, because the target database does not
        // exist yet.
        maintenance.database = QStringLiteral("postgres");
        auto connection = PgConnection::open(maintenance);
        QString name = params.database;
        // Embedded double quotes are doubled so the name stays one quoted identifier: my"db
        // becomes "my""db".
        name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        connection->execute(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
        connection->close();
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("DatabaseHelper._ensureDatabaseCreated"));
    }
}

bool DatabaseHelper::ping()
{
    bool ok = false;
    try {
        // Imports db_config.json first, so a fresh install can be pinged before any settings have
        // been saved by hand.
        bootstrapFromConfigFile();
        ConnectionParams params = paramsFrom(getConnectionSettings());
        // A 4-second connect limit and a 4000 ms statement limit keep a ping from hanging on an
        // unreachable server. The connection is a throwaway, not the shared one.
        params.connectTimeoutSeconds = 4;
        auto connection = PgConnection::open(params);
        connection->execute(QStringLiteral("SELECT 1"), {}, 4000);
        connection->close();
        ok = true;
    } catch (...) {
        // Any exception, including one from bootstrap or from reading settings, counts as a failed
        // ping.
        ok = false;
    }
    lastPingSucceeded_ = ok;
    return ok;
}

void DatabaseHelper::setExecutableDirOverride(const QString& dir)
{
    executableDirOverride() = dir;
}

QStringList DatabaseHelper::configFileCandidates()
{
    // The list order sets priority: the executable's folder (or the override) first, then the two
    // Program Files folders mapped through PlatformPaths.
    const QString exeDir = executableDirOverride().isEmpty() ? PlatformPaths::executableDir()
                                                             : executableDirOverride();
    return {exeDir + QStringLiteral("/db_config.json"),
            PlatformPaths::mapWindowsPath(QStringLiteral("C:\\Program Files\\Quillmark\\db_config.json")),
            PlatformPaths::mapWindowsPath(QStringLiteral("C:\\Program Files (x86)\\Quillmark\\db_config.json"))};
}

void DatabaseHelper::bootstrapFromConfigFile()
{
    const QString context = QStringLiteral("DatabaseHelper.bootstrapFromConfigFile");
    try {
        const QMap<QString, QString> all = storage().readAll();
        // Returns early only when host, database, user and password are all non-empty. The port is
        // not checked, because parsePort supplies a default.
        if (!all.value(kHostKey).isEmpty() && !all.value(kDatabaseKey).isEmpty()
            && !all.value(kUserKey).isEmpty() && !all.value(kPasswordKey).isEmpty())
            return;
    } catch (...) {
        // Unreadable settings count as incomplete.
    }
    const QStringList candidates = configFileCandidates();
    QString path;
    // The first existing candidate wins; later ones are never read, even if the first one fails to
    // parse.
    for (const QString& candidate : candidates) {
        if (QFile::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) return;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(("Cannot read " + path + ": " + file.errorString()).toStdString());
        const QByteArray raw = file.readAll();
        QJsonParseError parseError{};
        const QJsonDocument doc = QJsonDocument::fromJson(raw, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw std::runtime_error(("FormatException: " + parseError.errorString()).toStdString());
        if (!doc.isObject()) throw std::runtime_error("db_config.json is not a JSON object");
        const QJsonObject object = doc.object();
        // Missing or null members read as empty text. Any other non-string, such as a number for
        // "username", throws and aborts the import.
        auto text = [&](const char* member) -> QString {
            const QJsonValue v = object.value(QLatin1String(member));
            if (v.isUndefined() || v.isNull()) return QString();
            if (!v.isString())
                throw std::runtime_error(QStringLiteral("db_config.json: \"%1\" is not a text")
                                             .arg(QLatin1String(member)).toStdString());
            return v.toString();
        };
        const QString host = text("host").trimmed();
        const QString database = text("database").trimmed();
        const QString username = text("username").trimmed();
        const QString password = text("password");
        int port = 5433;
        const QJsonValue portValue = object.value(QLatin1String("port"));
        if (portValue.isDouble()) {
            // Qt reads 5432.0 as the integer 5432; the member's own text
            // decides whether it was written as an integer.
            static const QRegularExpression literal(QStringLiteral("\"port\"\\s*:\\s*([-+0-9.eE]+)"));
            // Example: "port": 5432.0 captures "5432.0", which parsePort rejects, giving 5433,
            // while "port": 5432 gives 5432. A port that is neither a number nor a string keeps
            // 5433.
            const QString text = literal.match(QString::fromUtf8(raw)).captured(1);
            port = parsePort(text);
        } else if (portValue.isString()) {
            port = parsePort(portValue.toString());
        }
        // The password is not trimmed. An incomplete file is logged with a stack trace and nothing
        // is saved.
        if (host.isEmpty() || database.isEmpty() || username.isEmpty() || password.isEmpty()) {
            ErrorLogger::logError(QStringLiteral("db_config.json is incomplete — skipping bootstrap"), context,
                                  ErrorLogger::currentStackTrace());
            return;
        }
        saveFullConnectionSettings(database, host, password, port, username);
        // Only the file beside the executable (or in the override folder) is deleted after a
        // successful import; the Program Files copies stay.
        if (path == candidates.first()) QFile::remove(path);
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, context);
    }
}

void DatabaseHelper::saveFullConnectionSettings(const QString& database, const QString& host,
                                                const QString& password, int port,
                                                const QString& username)
{
    storage().write(kHostKey, host.trimmed());
    storage().write(kPortKey, QString::number(port));
    storage().write(kDatabaseKey, database.trimmed());
    storage().write(kUserKey, username.trimmed());
    storage().write(kPasswordKey, password);
    // Dropping the connections here makes later getConnection calls use the values just written.
    closeConnection();
}

void DatabaseHelper::saveConnectionSettings(const QString& address, int port)
{
    // A bad address throws HostFormatError before anything is written. Any port inside the address
    // text is ignored: the port argument is saved, and database, user and password are carried
    // over from the current settings.
    const HostInput parsed = parseHostInput(address);
    const QMap<QString, QString> current = getConnectionSettings();
    saveFullConnectionSettings(current.value(QStringLiteral("database")), parsed.host,
                               current.value(QStringLiteral("password")), port,
                               current.value(QStringLiteral("username")));
}

HostInput DatabaseHelper::parseHostInput(const QString& address)
{
    QString text = address.trimmed();
    if (text.isEmpty()) throw HostFormatError("Server address is required");
    static const QRegularExpression scheme(QStringLiteral("^\\w+://"));
    text.remove(scheme);
    if (text.endsWith(QLatin1Char('/'))) text.chop(1);
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() > 2) throw HostFormatError("Invalid server address format");
    const QString host = parts.first().trimmed();
    if (host.isEmpty()) throw HostFormatError("Invalid server host");
    static const QRegularExpression ipv4(QStringLiteral("^(\\d{1,3}\\.){3}\\d{1,3}$"));
    static const QRegularExpression hostName(QStringLiteral("^[a-zA-Z0-9.-]+$"));
    if (ipv4.match(host).hasMatch()) {
        for (const QString& part : host.split(QLatin1Char('.'))) {
            if (part.toInt() > 255) throw HostFormatError("Invalid IP address");
        }
    } else if (!hostName.match(host).hasMatch()) {
        throw HostFormatError("Invalid server host");
    }
    HostInput result{host, std::nullopt};
    if (parts.size() == 2) {
        static const QRegularExpression digits(QStringLiteral("^[+-]?\\d+$"));
        const QString portText = parts.at(1).trimmed();
        bool ok = false;
        const int port = digits.match(portText).hasMatch() ? portText.toInt(&ok) : 0;
        // Only 1 to 65535 passes; "0", "70000" and "abc" all throw.
        if (!ok || port < 1 || port > 65535) throw HostFormatError("Invalid server port");
        result.port = port;
    }
    return result;
}

QString DatabaseHelper::getDisplayHost()
{
    const QMap<QString, QString> all = storage().readAll();
    // Reads storage directly with no defaults, so an unset host shows as ":5433".
    return all.value(kHostKey, QString()) + QLatin1Char(':')
           + QString::number(parsePort(all.value(kPortKey)));
}

QString DatabaseHelper::host() { return storage().read(kHostKey).value_or(QString()); }
int DatabaseHelper::port() { return parsePort(storage().read(kPortKey).value_or(QString())); }
QString DatabaseHelper::database() { return storage().read(kDatabaseKey).value_or(QString()); }
QString DatabaseHelper::username() { return storage().read(kUserKey).value_or(QString()); }
QString DatabaseHelper::password() { return storage().read(kPasswordKey).value_or(QString()); }

QList<QPair<QString, QVariant>> DatabaseHelper::getConnectionDiagnostics()
{
    // Uses its own short-lived connection. Latency covers connect plus query and is reported on
    // failure too, when status becomes "Failed".
    const QMap<QString, QString> settings = getConnectionSettings();
    QElapsedTimer timer;
    timer.start();
    QString status = QStringLiteral("Connected");
    QString version = QStringLiteral("-");
    try {
        auto connection = PgConnection::open(paramsFrom(settings));
        const QueryResult result = connection->execute(QStringLiteral("SELECT version()"));
        if (!result.isEmpty()) version = result.scalar().toString();
        connection->close();
    } catch (const std::exception& error) {
        status = QStringLiteral("Failed");
        version = QStringLiteral("-");
        ErrorLogger::logError(error, QStringLiteral("DatabaseHelper.getConnectionDiagnostics"));
    }
    const qint64 latency = timer.elapsed();
    return {
        {QStringLiteral("host"), settings.value(QStringLiteral("host"))},
        {QStringLiteral("port"), settings.value(QStringLiteral("port"))},
        {QStringLiteral("database"), settings.value(QStringLiteral("database"))},
        {QStringLiteral("username"), settings.value(QStringLiteral("username"))},
        {QStringLiteral("status"), status},
        {QStringLiteral("latencyMs"), latency},
        {QStringLiteral("serverVersion"), version},
        {QStringLiteral("checkedAt"), nowIso()},
    };
}

void DatabaseHelper::testConnection(const QString& address)
{
    const HostInput parsed = parseHostInput(address);
    const QMap<QString, QString> settings = getConnectionSettings();
    ConnectionParams params = paramsFrom(settings);
    params.host = parsed.host;
    // Uses the port from the address when one is given, otherwise the stored port.
    params.port = parsed.port.value_or(parsePort(settings.value(QStringLiteral("port"))));
    params.connectTimeoutSeconds = 5;
    // Opens only to prove the server is reachable and closes at once. Errors propagate to the
    // caller, and nothing is saved.
    PgConnection::open(params)->close();
}

void DatabaseHelper::testCurrentConnection()
{
    const QMap<QString, QString> settings = getConnectionSettings();
    // Round-trips the stored settings through parseHostInput, so a stored host that the parser
    // rejects throws HostFormatError here.
    testConnection(settings.value(QStringLiteral("host")) + QLatin1Char(':') + settings.value(QStringLiteral("port")));
}

QStringList DatabaseHelper::defaultSequenceTables()
{
    return {QStringLiteral("categories"), QStringLiteral("depots"), QStringLiteral("products"),
            QStringLiteral("collisage_levels"), QStringLiteral("product_variants"), QStringLiteral("clients"),
            QStringLiteral("utilisateurs"), QStringLiteral("attendances"), QStringLiteral("payments"),
            QStringLiteral("fournisseurs"), QStringLiteral("services"), QStringLiteral("service_appointments"),
            QStringLiteral("pos_terminals"), QStringLiteral("transactions"), QStringLiteral("transaction_items"),
            QStringLiteral("cash_register_transactions"), QStringLiteral("qr_login_sessions"),
            QStringLiteral("chat_sessions"), QStringLiteral("chat_messages"), QStringLiteral("chat_context"),
            QStringLiteral("stock_history"), QStringLiteral("stock_transfers"), QStringLiteral("documents"),
            QStringLiteral("document_lines"), QStringLiteral("document_history"),
            QStringLiteral("document_conversions"), QStringLiteral("document_attachments"),
            QStringLiteral("document_comments"), QStringLiteral("approval_requests"), QStringLiteral("depense"),
            QStringLiteral("expense_categories"), QStringLiteral("tresors"), QStringLiteral("tresor_transactions")};
}

void DatabaseHelper::repairSerialIdSequences(const QStringList& tables)
{
    auto connection = getConnection();
    // An empty list means the default set of tables.
    for (const QString& table : tables.isEmpty() ? defaultSequenceTables() : tables) {
        // Table names are spliced into the SQL text, so any name that isSafeIdentifier rejects is
        // skipped.
        if (!isSafeIdentifier(table)) continue;
        try {
            // Example: with ids up to 42, the sequence is set to 42 with is_called true, so the
            // next id is 43. In an empty table it is set to 1 with is_called false, so the next id
            // is 1.
            connection->execute(QStringLiteral(
                "SELECT setval(pg_get_serial_sequence('public.%1', 'id'), "
                "GREATEST(COALESCE((SELECT MAX(id) FROM public.%1), 0), 1), "
                "EXISTS (SELECT 1 FROM public.%1 LIMIT 1))").arg(table));
        } catch (const SqlError&) {
            // Missing table or sequence: the next one is still repaired.
        }
    }
}
