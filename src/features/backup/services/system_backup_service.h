#pragma once

#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <optional>
#include <stdexcept>

// Every failure of a backup or a restore; what() is the English message the
// callers show after their own prefix.
class BackupScriptException : public std::runtime_error
{
public:
    explicit BackupScriptException(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// No database tools and no backup script either.
class BackupScriptMissingException : public std::runtime_error
{
public:
    BackupScriptMissingException(QString operation, QString scriptPath, QString downloadUrl,
                                 const QString& scriptsDir);
    QString operation;
    QString scriptPath;
    QString downloadUrl;
};

struct FullSystemBackupResult
{
    QString databasePath;
    QString configurationPath;
};

// Plain SQL dumps of the store database, verified by their trailer, and the
// restore of such a file. Blocking: call it off the UI thread. A dump and a
// restore exclude each other through two process-wide flags.
class SystemBackupService
{
public:
    SystemBackupService() = delete;

    static std::optional<QString> createBackup();
    static std::optional<QString> createDatabaseBackup(bool automatic = false);
    static std::optional<FullSystemBackupResult> createFullBackup();
    static QVariantMap exportPayload();

    // Replaces the store database by the content of the file. The current
    // database is dumped and verified first; the file is loaded into a new
    // database that takes the store database's name only once it loaded
    // and holds the products table, so any failure leaves the store as it
    // was. Refused on a terminal whose database lies on another PC.
    static QString restoreBackup(const QString& path);

    static QString scriptsDir();
    static QString backupScriptPath();
    static bool isBackupRunning() { return backupRunning_.load(); }
    static bool isRestoreRunning() { return restoreRunning_.load(); }

    // The folder holding psql, pg_dump and pg_isready: the installation's
    // own tools first, then the system's PostgreSQL 15.
    static std::optional<QString> resolvePgBin();
    static QString timestamp();
    static void verifyDatabaseBackupFile(const QString& path);
    static QString scriptFailureMessage(const QString& prefix, const QString& output);
    static std::optional<QString> extractBackupPath(const QString& output);
    static QString relocateToDatedFolder(const QString& path);
    static QString configurationPathFor(const QString& dumpPath);
    // True when the configured host is this PC.
    static bool databaseIsLocal(const QString& host);

    // Time limits of the tools, in milliseconds.
    struct Limits
    {
        int dumpMs = 30 * 60 * 1000;
        int loadMs = 60 * 60 * 1000;
        int commandMs = 2 * 60 * 1000;
        int restoreWaitChecks = 600;
        int restoreWaitPauseMs = 500;
    };
    static Limits limits();
    static void setLimits(const Limits& limits);
    // Tests: tools from this folder only ("" restores the normal search).
    static void setToolFolderForTesting(const QString& folder);

private:
    static std::optional<QString> createDatabaseBackupWithScript();

    static std::atomic<bool> backupRunning_;
    static std::atomic<bool> restoreRunning_;
};
