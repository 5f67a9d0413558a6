#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

// The values that belong to an installation rather than to the code: the
// default database password, the password salt, the hidden-settings
// password, the mail API credentials, the SMS gateway and the maker's
// announcement and download addresses. They live in "quillmark.ini" in the
// first installation root, written by provisioning.
class InstallationSettings
{
public:
    static InstallationSettings& instance();

    static QString fileName();       // "quillmark.ini"
    static QString defaultFilePath(); // in the first installation root

    // Reads the file; a missing file leaves every value empty.
    void load(const QString& path = QString());
    QString filePath() const;

    QString defaultDatabasePassword() const;
    QString passwordSalt() const;
    QString hiddenSettingsPassword() const;
    QString mailApiBaseUrl() const;
    QString mailApiKey() const;
    QString mailApiSecret() const;
    QString mailSenderEmail() const;
    QString mailSenderName() const;
    QString smsGatewayBaseUrl() const;
    QString announcementUrl() const;
    QString updateCheckUrl() const;
    QString mobileAppDownloadUrl() const;

    // Raw access by "group/key", used by tests and the installation tool.
    QString value(const QString& key) const;
    void setValue(const QString& key, const QString& value);

private:
    InstallationSettings() = default;
    void ensureLoaded() const;

    mutable QMutex mutex_;
    mutable bool loaded_ = false;
    QString path_;
    QHash<QString, QString> values_;
};
