#pragma once

#include "core/database/pg_connection.h"

#include <QMap>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>

// An invalid server address typed by the user; what() is the message shown.
class HostFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct HostInput
{
    QString host;
    std::optional<int> port;
};

// The gateway to the store's PostgreSQL database: connection settings in
// secure storage (bootstrapped once from db_config.json), the one shared
// connection, separate short-lived connections for checks, and whether the
// last reachability check succeeded.
class DatabaseHelper
{
public:
    DatabaseHelper() = delete;

    // The UI thread's shared connection; on any other thread, that thread's
    // own connection (statements of two threads never share a session).
    static std::shared_ptr<PgConnection> getConnection();
    static std::shared_ptr<PgConnection> getNewFreshConnection();
    static void closeConnection();
    static bool ping();
    static bool lastPingSucceeded() { return lastPingSucceeded_.load(); }

    // Keys "host", "port", "database", "username", "password", always present.
    static QMap<QString, QString> getConnectionSettings();
    static void bootstrapFromConfigFile();
    static void saveFullConnectionSettings(const QString& database, const QString& host,
                                           const QString& password, int port,
                                           const QString& username);
    static void saveConnectionSettings(const QString& address, int port);
    static HostInput parseHostInput(const QString& address);
    static QString getDisplayHost();

    static QString host();
    static int port();
    static QString database();
    static QString username();
    static QString password();

    // Diagnostics of the configured connection, keys in display order.
    static QList<QPair<QString, QVariant>> getConnectionDiagnostics();
    static void testConnection(const QString& address);
    static void testCurrentConnection();
    static QStringList defaultSequenceTables();
    static void repairSerialIdSequences(const QStringList& tables = {});

    // The db_config.json files looked for, in order.
    static QStringList configFileCandidates();
    // Tests point the "beside the executable" folder elsewhere.
    static void setExecutableDirOverride(const QString& dir);

    static ConnectionParams paramsFrom(const QMap<QString, QString>& settings);
    static int parsePort(const QString& text);

private:
    static std::shared_ptr<PgConnection> openConfiguredConnection();
    static void ensureDatabaseCreated(const ConnectionParams& params);

    static std::atomic<bool> lastPingSucceeded_;
};
