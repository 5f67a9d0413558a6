#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The password gate of the developer tools. The installation settings hold
// the password only as a salted PBKDF2 hash ("security/developer_password_hash",
// written as "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>");
// while none is set, nothing opens the gate. Each failure makes the next
// try wait longer, and every try is written to the audit trail.
class DeveloperAccess
{
public:
    static inline const QString kSettingKey = QStringLiteral("security/developer_password_hash");
    // Where an installation's settings template carries the access password
    // in clear; it is replaced by its hash at provisioning or first start.
    static inline const QString kClearSettingKey = QStringLiteral("security/hidden_settings_password");

    // Replaces a clear access password of the installation settings by its
    // hash, in memory and in the settings file at `path`. False when there
    // was nothing to replace; the in-memory value is replaced even when the
    // file cannot be written.
    static bool hashInstalledPassword(const QString& path);
    // The entry, exactly as typed, against the stored hash; nothing opens
    // while no hash is set.
    static bool matchesInstalled(const QString& entry);

    static DeveloperAccess& instance();

    // The stored form of a password, with a fresh random salt.
    static QString hashPassword(const QString& password, int iterations = 120000);
    static bool matches(const QString& password, const QString& stored);

    enum class Outcome { Unlocked, Rejected, Waiting };
    // The entry, trimmed at both ends, against the stored hash. While the
    // wait after a failure runs, nothing is compared.
    Outcome attempt(const QString& entry, const QDateTime& now = QDateTime::currentDateTime());
    // Milliseconds until the next try is taken; 0 when it is taken now.
    qint64 waitMs(const QDateTime& now = QDateTime::currentDateTime()) const;
    int failures() const { return failures_; }
    // True once after each unlocking: whoever opens the tools takes it, so
    // the tools never open without the gate having been passed.
    bool takeUnlock();

    void resetForTesting();

private:
    DeveloperAccess() = default;
    int failures_ = 0;
    bool unlocked_ = false;
    std::optional<QDateTime> nextTryAt_;
};
