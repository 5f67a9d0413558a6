#pragma once

#include <QString>
#include <optional>

// The preferences of the backup services, read and written from worker
// threads and the UI thread alike: every access goes through one lock.
class BackupPreferences
{
public:
    BackupPreferences() = delete;

    static std::optional<QString> getString(const QString& key);
    static std::optional<bool> getBool(const QString& key);
    static std::optional<qint64> getInt(const QString& key);
    static void setString(const QString& key, const QString& value);
    static void setBool(const QString& key, bool value);
    static void setInt(const QString& key, qint64 value);
    static void remove(const QString& key);
};
