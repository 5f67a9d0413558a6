/*
 * Runs automatic database dumps on a timer and reports their state through one published status.
 * load reads the settings from the preferences once; start arms a 30-second timer whose tick
 * decides whether a dump is due; configure and backupNow change the settings or force a dump.
 * runBackup marks the status running and fingerprints the data on a worker thread. It skips the
 * dump when that fingerprint matches the stored one, and otherwise writes a new dump. The outcome
 * comes back on the UI thread, which updates the preferences and the status, and after each new
 * dump the retention rule thins out older automatic dumps on a worker thread.
 */
#include "features/backup/services/auto_backup_service.h"

#include "core/database/database_helper.h"
#include "core/services/error_logger.h"
#include "core/utils/worker_task.h"
#include "features/backup/services/backup_preferences.h"
#include "features/backup/services/system_backup_service.h"
#include "features/backup/services/usb_backup_locator.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <numeric>

namespace {

// What the worker hands back to the UI thread: the new dump's path, the fingerprint read before
// it, whether the dump was skipped because the data had not changed, and any error text.
struct BackupWork
{
    std::optional<QString> path;
    std::optional<QString> fingerprint;
    bool unchanged = false;
    std::optional<QString> error;
};

}  // namespace

std::optional<QDateTime> AutoBackupStatus::nextBackupAt(const QDateTime& now) const
{
    if (!enabled) return std::nullopt;
    // With no last backup the next one is one interval from now. For example, a last backup at
    // 10:00 with 30 minutes gives 10:30. The product is taken in qint64, so a large interval
    // cannot overflow int.
    return lastBackupAt.value_or(now).addSecs(qint64(intervalMinutes) * 60);
}

AutoBackupService& AutoBackupService::instance()
{
    // Created on the first call and never deleted here, so every caller shares one service and one
    // status.
    static AutoBackupService* service = new AutoBackupService;
    return *service;
}

AutoBackupService::AutoBackupService() : QObject(quill::uiThread()) {}

void AutoBackupService::publish(const AutoBackupStatus& status)
{
    // An unchanged status emits nothing, so listeners only hear of real changes; the defaulted
    // operator== compares every field.
    if (status == status_) return;
    status_ = status;
    emit statusChanged(status_);
}

void AutoBackupService::load()
{
    // The preferences are read once; later calls keep the in-memory status, which configure and
    // runBackup keep current.
    if (loaded_) return;
    AutoBackupStatus s = status_;
    s.enabled = BackupPreferences::getBool(kEnabledKey).value_or(false);
    const qint64 minutes = BackupPreferences::getInt(kIntervalKey).value_or(30);
    // A stored interval of zero or less falls back to 30 minutes, as does a missing one.
    s.intervalMinutes = minutes > 0 ? int(minutes) : 30;
    s.lastBackupAt.reset();
    if (const std::optional<QString> at = BackupPreferences::getString(kLastAtKey)) {
        const QDateTime parsed = QDateTime::fromString(*at, Qt::ISODateWithMs);
        // A stored time that cannot be parsed counts as no backup yet, so the next tick finds a
        // dump due at once.
        if (parsed.isValid()) s.lastBackupAt = parsed;
    }
    s.lastBackupPath = BackupPreferences::getString(kLastPathKey);
    // Whether this PC hosts the database is decided here; tick refuses to dump when it does not.
    s.databaseIsLocal = SystemBackupService::databaseIsLocal(DatabaseHelper::host());
    loaded_ = true;
    publish(s);
}

void AutoBackupService::start()
{
    load();
    // Calling start again stops and restarts the existing timer rather than creating a second one.
    if (timer_) timer_->stop();
    else timer_ = new QTimer(this);
    timer_->setInterval(30 * 1000);
    connect(timer_, &QTimer::timeout, this, [this] { tick(); }, Qt::UniqueConnection);
    timer_->start();
    // The first check runs now rather than 30 seconds later.
    tick();
}

void AutoBackupService::configure(bool enabled, std::optional<int> intervalMinutes)
{
    load();
    // Without a new interval the current one is kept; for example, configure(true) leaves 30 at
    // 30.
    const int minutes = intervalMinutes.value_or(status_.intervalMinutes);
    BackupPreferences::setBool(kEnabledKey, enabled);
    BackupPreferences::setInt(kIntervalKey, minutes);
    // Any explicit choice counts as having answered the prompt, so shouldPrompt returns false from
    // then on.
    markPrompted();
    AutoBackupStatus s = status_;
    s.enabled = enabled;
    s.intervalMinutes = minutes;
    // An old error is cleared, so it is no longer shown once the user has changed the settings.
    s.lastError.reset();
    publish(s);
    if (!enabled) return;
    // Switching on before start was ever called arms the timer; otherwise the due check runs at
    // once with the new interval. When switched off, the timer keeps running but tick returns
    // early.
    if (!timer_) start();
    else tick();
}

void AutoBackupService::markPrompted()
{
    BackupPreferences::setBool(kPromptedKey, true);
}

bool AutoBackupService::shouldPrompt()
{
    if (BackupPreferences::getBool(kPromptedKey).value_or(false)) return false;
    // Only the PC that hosts the database is asked, since tick never dumps elsewhere.
    return SystemBackupService::databaseIsLocal(DatabaseHelper::host());
}

QFuture<void> AutoBackupService::tick()
{
    const QDateTime now = QDateTime::currentDateTime();
    const AutoBackupStatus& s = status_;
    // When no dump is due the future is already finished; a dump in progress or a remote database
    // also skips the tick.
    if (!s.enabled || s.running || !s.databaseIsLocal) return QtFuture::makeReadyFuture();
    // After a failure, retryAfter_ holds off new attempts until that time passes.
    if (retryAfter_ && now < *retryAfter_) return QtFuture::makeReadyFuture();
    // A last backup in the future also waits a full interval.
    if (s.lastBackupAt && s.lastBackupAt->secsTo(now) < qint64(s.intervalMinutes) * 60)
        return QtFuture::makeReadyFuture();
    // The result is dropped here; errors reach listeners through the status instead.
    return runBackup(false).then([](BackupNowResult) {});
}

QFuture<BackupNowResult> AutoBackupService::backupNow()
{
    // Loading first lets a forced backup work even when start was never called.
    load();
    return runBackup(true);
}

QFuture<BackupNowResult> AutoBackupService::runBackup(bool force)
{
    // Both this service's flag and a backup already running in SystemBackupService block a second
    // dump; the caller gets the message and nothing is queued.
    if (status_.running || SystemBackupService::isBackupRunning())
        return QtFuture::makeReadyFuture(BackupNowResult{std::nullopt, QStringLiteral("A backup is already running.")});
    AutoBackupStatus s = status_;
    s.running = true;
    publish(s);
    // The stored fingerprint is captured by value for the worker to compare against; a missing one
    // becomes an empty string.
    const QString lastFingerprint = BackupPreferences::getString(kFingerprintKey).value_or(QString());

    return quill::runOnWorker([force, lastFingerprint] {
               BackupWork work;
               try {
                   work.fingerprint = databaseFingerprint();
                   // A forced backup ignores the fingerprint. A missing fingerprint (the query
                   // failed) also leads to a dump, since nothing shows the data unchanged.
                   if (!force && work.fingerprint && *work.fingerprint == lastFingerprint) {
                       work.unchanged = true;
                       return work;
                   }
                   work.path = SystemBackupService::createDatabaseBackup(true);
                   if (!work.path) work.error = QStringLiteral("The backup produced no file.");
               } catch (const std::exception& error) {
                   ErrorLogger::logError(error, QStringLiteral("AutoBackupService"));
                   work.error = QString::fromUtf8(error.what());
               } catch (...) {
                   work.error = QStringLiteral("Unknown error");
               }
               return work;
           })
        .then(quill::uiThread(), [this](BackupWork work) {
            // This continuation runs on the UI thread, the same thread on which tick reads status_
            // and retryAfter_.
            const QDateTime now = QDateTime::currentDateTime();
            AutoBackupStatus next = status_;
            next.running = false;
            if (work.error) {
                // Retry soon, but not before the interval when it is shorter.
                retryAfter_ = now.addSecs(qMin<qint64>(qint64(status_.intervalMinutes) * 60, 120));
                next.lastError = work.error;
                publish(next);
                return BackupNowResult{std::nullopt, *work.error};
            }
            // Unchanged data counts as a successful backup: the time is recorded, but the path
            // stays that of the last real dump.
            const std::optional<QString> path = work.unchanged ? status_.lastBackupPath : work.path;
            retryAfter_.reset();
            // The time is stored in the ISO form with milliseconds that load parses back.
            BackupPreferences::setString(kLastAtKey, now.toString(Qt::ISODateWithMs));
            if (path) BackupPreferences::setString(kLastPathKey, *path);
            if (work.fingerprint) BackupPreferences::setString(kFingerprintKey, *work.fingerprint);
            next.lastBackupAt = now;
            if (path) next.lastBackupPath = path;
            next.lastError.reset();
            publish(next);
            // Retention runs only after a new file; its future is not awaited.
            if (!work.unchanged) {
                quill::runOnWorker([] { applyRetention(); });
            }
            return BackupNowResult{path, QString()};
        });
}

std::optional<QString> AutoBackupService::databaseFingerprint()
{
    try {
        // The fingerprint joins the sum of inserted, updated and deleted rows over all user tables
        // with the server start time. The same change count after a server restart therefore still
        // gives a different fingerprint.
        const QueryResult result = DatabaseHelper::getConnection()->execute(QStringLiteral(
            "SELECT COALESCE(SUM(n_tup_ins + n_tup_upd + n_tup_del), 0)::text AS changes, "
            "pg_postmaster_start_time()::text AS started FROM pg_stat_user_tables"));
        if (result.isEmpty()) return std::nullopt;
        const QVariantMap row = result.first();
        return row.value(QStringLiteral("changes")).toString() + QLatin1Char('|')
               + row.value(QStringLiteral("started")).toString();
    } catch (const std::exception&) {
        // Any failure gives none, which runBackup treats as changed data.
        return std::nullopt;
    }
}

QSet<int> AutoBackupService::backupsToDelete(const QList<QDateTime>& times, const QDateTime& now)
{
    QList<int> order(times.size());
    std::iota(order.begin(), order.end(), 0);
    // Indices are sorted newest first; stable_sort keeps equal times in input order, so which of
    // two equal times survives is predictable.
    std::stable_sort(order.begin(), order.end(), [&times](int a, int b) { return times.at(a) > times.at(b); });
    QSet<int> remove;
    int recent = 0;
    QSet<QDate> days;
    // Each dump, newest first: within the last 24 hours the 48 newest stay; older than 30 days all
    // go; in between, only the newest of each local calendar day stays. For example, of two dumps
    // from three days ago on the same day, the later stays and the earlier is removed.
    for (int index : order) {
        const qint64 ageSecs = times.at(index).secsTo(now);
        // A dump dated in the future has a negative age and falls in the recent group.
        if (ageSecs <= 24 * 3600) {
            if (recent < 48) ++recent;
            else remove.insert(index);
        } else if (ageSecs > 30LL * 24 * 3600) {
            remove.insert(index);
        } else {
            const QDate day = times.at(index).toLocalTime().date();
            if (days.contains(day)) remove.insert(index);
            else days.insert(day);
        }
    }
    return remove;
}

void AutoBackupService::applyRetention(const QDateTime& now)
{
    try {
        const QString root = UsbBackupLocator::resolveBackupsRoot();
        if (!QFileInfo(root).isDir()) return;
        QStringList files;
        QList<QDateTime> times;
        QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Only files ending in _AUTO.SQL, in any letter case and in any subfolder of the root,
            // are considered; other files are left alone.
            if (!QFileInfo(path).fileName().toUpper().endsWith(QLatin1String("_AUTO.SQL"))) continue;
            files << path;
            // The file's modification time is used as its dump time.
            times << QFileInfo(path).lastModified();
        }
        // files and times share indices, so each returned index maps straight to a path; a failed
        // remove is ignored.
        for (int index : backupsToDelete(times, now)) QFile::remove(files.at(index));
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("AutoBackupService.retention"));
    }
}

void AutoBackupService::resetForTesting()
{
    // The timer is stopped but kept, so a later start reuses it.
    if (timer_) timer_->stop();
    status_ = AutoBackupStatus{};
    loaded_ = false;
    retryAfter_.reset();
}
