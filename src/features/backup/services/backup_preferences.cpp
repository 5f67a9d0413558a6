/*
 * Wraps the shared preferences store behind one process-wide mutex, so the backup services can
 * read and write it from any thread. Reads turn a PreferencesError into none, so to callers an
 * unreadable key looks the same as a missing one; writes let exceptions pass through.
 */
#include "features/backup/services/backup_preferences.h"

#include "core/services/shared_preferences_service.h"

#include <QMutex>

namespace {

QMutex& lock()
{
    // A function-local static is built on its first use, so it exists before any caller locks it.
    static QMutex mutex;
    return mutex;
}

SharedPreferencesService& store()
{
    return SharedPreferencesService::instance();
}

}  // namespace

std::optional<QString> BackupPreferences::getString(const QString& key)
{
    QMutexLocker guard(&lock());
    try {
        // Only PreferencesError is caught; any other exception leaves through the caller, with the
        // guard still releasing the lock.
        return store().getString(key);
    } catch (const PreferencesError&) {
        return std::nullopt;
    }
}

std::optional<bool> BackupPreferences::getBool(const QString& key)
{
    QMutexLocker guard(&lock());
    try {
        return store().getBool(key);
    } catch (const PreferencesError&) {
        return std::nullopt;
    }
}

std::optional<qint64> BackupPreferences::getInt(const QString& key)
{
    QMutexLocker guard(&lock());
    try {
        return store().getInt(key);
    } catch (const PreferencesError&) {
        return std::nullopt;
    }
}

void BackupPreferences::setString(const QString& key, const QString& value)
{
    QMutexLocker guard(&lock());
    // Writes have no catch, so a failed write reaches the caller; the guard releases the lock as
    // the exception leaves.
    store().setString(key, value);
}

void BackupPreferences::setBool(const QString& key, bool value)
{
    QMutexLocker guard(&lock());
    store().setBool(key, value);
}

void BackupPreferences::setInt(const QString& key, qint64 value)
{
    QMutexLocker guard(&lock());
    store().setInt(key, value);
}

void BackupPreferences::remove(const QString& key)
{
    QMutexLocker guard(&lock());
    store().remove(key);
}
