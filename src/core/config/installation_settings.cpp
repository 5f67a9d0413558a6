/*
 * Holds installation-level settings read from an INI file into a mutex-guarded string table,
 * loaded once on the first access. Every accessor calls ensureLoaded() before it takes the lock.
 * load() chooses the path, clears the table and copies every key as text. Named getters are thin
 * lookups by "group/key" and return an empty string when a key is absent.
 */
#include "core/config/installation_settings.h"

#include "core/platform/platform_paths.h"

#include <QSettings>

InstallationSettings& InstallationSettings::instance()
{
    static InstallationSettings settings;
    return settings;
}

QString InstallationSettings::fileName()
{
    return QStringLiteral("quillmark.ini");
}

QString InstallationSettings::defaultFilePath()
{
    // A non-empty QUILLMARK_SETTINGS_FILE environment variable overrides the location in the
    // installation root.
    const QString env = qEnvironmentVariable("QUILLMARK_SETTINGS_FILE");
    if (!env.isEmpty()) return env;
    return PlatformPaths::installationRoots().first() + QLatin1Char('/') + fileName();
}

void InstallationSettings::load(const QString& path)
{
    QMutexLocker lock(&mutex_);
    // An empty argument, which is the default, falls back to defaultFilePath().
    path_ = path.isEmpty() ? defaultFilePath() : path;
    values_.clear();
    QSettings file(path_, QSettings::IniFormat);
    // QSettings yields no keys for a missing file, so the table stays empty and loaded_ is still
    // set.
    for (const QString& key : file.allKeys()) values_.insert(key, file.value(key).toString());
    loaded_ = true;
}

void InstallationSettings::ensureLoaded() const
{
    {
        QMutexLocker lock(&mutex_);
        // The lock is released before load() runs, because load() takes the same non-recursive
        // mutex.
        if (loaded_) return;
    }
    // load() is non-const, so a const accessor reaches it through const_cast. The instance itself
    // is never const.
    const_cast<InstallationSettings*>(this)->load();
}

QString InstallationSettings::filePath() const
{
    ensureLoaded();
    QMutexLocker lock(&mutex_);
    return path_;
}

QString InstallationSettings::value(const QString& key) const
{
    ensureLoaded();
    QMutexLocker lock(&mutex_);
    return values_.value(key);
}

void InstallationSettings::setValue(const QString& key, const QString& value)
{
    ensureLoaded();
    QMutexLocker lock(&mutex_);
    // Changes only the in-memory table. Nothing here writes the value back to the INI file.
    values_.insert(key, value);
}

// Each getter returns an empty string when its key is missing from the file.
QString InstallationSettings::defaultDatabasePassword() const { return value(QStringLiteral("database/default_password")); }
QString InstallationSettings::passwordSalt() const { return value(QStringLiteral("security/password_salt")); }
QString InstallationSettings::hiddenSettingsPassword() const { return value(QStringLiteral("security/hidden_settings_password")); }
QString InstallationSettings::mailApiBaseUrl() const { return value(QStringLiteral("mail/api_base_url")); }
QString InstallationSettings::mailApiKey() const { return value(QStringLiteral("mail/api_key")); }
QString InstallationSettings::mailApiSecret() const { return value(QStringLiteral("mail/api_secret")); }
QString InstallationSettings::mailSenderEmail() const { return value(QStringLiteral("mail/sender_email")); }
QString InstallationSettings::mailSenderName() const { return value(QStringLiteral("mail/sender_name")); }
QString InstallationSettings::smsGatewayBaseUrl() const { return value(QStringLiteral("sms/gateway_base_url")); }
QString InstallationSettings::announcementUrl() const { return value(QStringLiteral("maker/announcement_url")); }
QString InstallationSettings::updateCheckUrl() const { return value(QStringLiteral("maker/update_check_url")); }
QString InstallationSettings::mobileAppDownloadUrl() const { return value(QStringLiteral("maker/mobile_app_download_url")); }
