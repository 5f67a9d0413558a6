#pragma once

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <optional>

// The published state of the automatic backups.
struct AutoBackupStatus
{
    bool enabled = false;
    int intervalMinutes = 30;
    bool running = false;
    std::optional<QDateTime> lastBackupAt;
    std::optional<QString> lastBackupPath;
    std::optional<QString> lastError;
    bool databaseIsLocal = true;

    // None when switched off; else the last backup (or now) plus the interval.
    std::optional<QDateTime> nextBackupAt(const QDateTime& now = QDateTime::currentDateTime()) const;
    bool operator==(const AutoBackupStatus&) const = default;
};

// The answer of a forced backup: the new file, or why there is none.
struct BackupNowResult
{
    std::optional<QString> path;
    QString error;
};

// Makes a dump on an interval while the program is open, on the PC that
// hosts the database, when the data changed since the last one, and thins
// out the old automatic dumps. Lives on the UI thread; the dumps run on the
// worker pool.
class AutoBackupService : public QObject
{
    Q_OBJECT
public:
    static AutoBackupService& instance();

    static inline const QString kEnabledKey = QStringLiteral("auto_backup_enabled");
    static inline const QString kIntervalKey = QStringLiteral("auto_backup_interval_minutes");
    static inline const QString kLastAtKey = QStringLiteral("auto_backup_last_at");
    static inline const QString kLastPathKey = QStringLiteral("auto_backup_last_path");
    static inline const QString kFingerprintKey = QStringLiteral("auto_backup_last_fingerprint");
    static inline const QString kPromptedKey = QStringLiteral("auto_backup_prompted");

    AutoBackupStatus status() const { return status_; }

    void start();
    void configure(bool enabled, std::optional<int> intervalMinutes = std::nullopt);
    void markPrompted();
    bool shouldPrompt();
    QFuture<BackupNowResult> backupNow();
    // A tick of the timer; the future ends when its backup (if any) did.
    QFuture<void> tick();

    // Indices into times of the automatic dumps to delete.
    static QSet<int> backupsToDelete(const QList<QDateTime>& times, const QDateTime& now);
    // The fingerprint of the data, from the statistics counters; none when the
    // query fails. Blocking.
    static std::optional<QString> databaseFingerprint();
    // Deletes the automatic dumps the retention rule lets go. Blocking.
    static void applyRetention(const QDateTime& now = QDateTime::currentDateTime());

    // Tests: a fresh state, as at the start of the program.
    void resetForTesting();

signals:
    void statusChanged(const AutoBackupStatus& status);

private:
    AutoBackupService();
    void load();
    void publish(const AutoBackupStatus& status);
    QFuture<BackupNowResult> runBackup(bool force);

    AutoBackupStatus status_;
    QTimer* timer_ = nullptr;
    bool loaded_ = false;
    std::optional<QDateTime> retryAfter_;
};
