#pragma once

#include <QList>
#include <QString>
#include <optional>

struct ServerStatus
{
    std::optional<QString> pgDataDir;
    std::optional<QString> lanIp;
    int port = 5433;
    QString host = QStringLiteral("127.0.0.1");
    bool dbReachable = false;
    bool markedAsServer = false;
    bool listenAllAddresses = false;
    bool pgHbaConfigured = false;
    // The database password is still the one every installation ships with.
    bool usesDefaultPassword = false;
};

struct ServerSetupStep
{
    QString label;
    bool ok = false;
    std::optional<QString> detail;
};

struct ServerSetupResult
{
    bool success = false;
    QList<ServerSetupStep> steps;
    std::optional<QString> lanIp;
    std::optional<int> port;
};

// Turns this PC into the database server of the shop's network: the server
// listens on every interface with a certificate of its own, clients of this
// PC's own networks log in over TLS only, the configuration is reloaded,
// this PC's terminal row becomes the server row and its own connection
// points to the loopback address. Refused while the database password is
// still the installation's default. Blocking; call it off the UI thread.
class ServerSettingsService
{
public:
    ServerSettingsService() = delete;

    static inline const QString kBeginMarker = QStringLiteral("# >>> QUILLMARK_SERVER_BEGIN >>>");
    static inline const QString kEndMarker = QStringLiteral("# <<< QUILLMARK_SERVER_END <<<");

    static ServerStatus loadStatus();
    static std::optional<QString> findPgDataDir();
    static std::optional<QString> resolveLanIp();
    static ServerSetupResult configureAsServer();
    static ServerSetupResult configurePgHbaOnly();
    // True when an inbound rule for the port is in place. Systems without a
    // firewall tool answer false.
    static bool addFirewallRule(int port);
    static bool firewallToolAvailable();
    static void openFirewallProperties();
    static void openFirewallAdvancedSettings();

    // Sets a new password for the database account and stores it. Throws
    // std::invalid_argument for a password that is too short or the default.
    static void changeDatabasePassword(const QString& newPassword);
    static bool usesDefaultPassword();

    static QString replaceMarkedBlock(const QString& content, const QString& block);
    static QString postgresqlConfBlock();
    static QString pgHbaBlock();
    static bool readListenAllAddresses(const QString& dataDir);
    static bool readPgHbaConfigured(const QString& path);
    // Writes server.crt and server.key into the data folder when missing.
    static void ensureServerCertificate(const QString& dataDir);
    static bool reloadPostgres(const QString& dataDir);
};
