/*
 * Checks the developer tools password against a salted PBKDF2-HMAC-SHA256 hash held in the
 * installation settings, and keeps the unlock state of the single process-wide instance.
 * hashPassword writes the four-field stored form that matches parses back, and
 * hashInstalledPassword turns a clear template password into that form. attempt compares an entry
 * only while no back-off wait is running and writes each comparison to the audit trail. On success
 * it sets a flag that takeUnlock hands out once.
 */
#include "features/devtools/services/developer_access.h"

#include "core/config/installation_settings.h"
#include "core/services/audit_service.h"

#include <QSettings>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

// Returns an empty array when OpenSSL reports failure, so callers must compare sizes before
// comparing bytes.
QByteArray derive(const QByteArray& password, const QByteArray& salt, int iterations, int length)
{
    QByteArray out(length, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), iterations,
                          EVP_sha256(), length, reinterpret_cast<unsigned char*>(out.data()))
        != 1)
        return {};
    return out;
}

}  // namespace

DeveloperAccess& DeveloperAccess::instance()
{
    static DeveloperAccess access;
    return access;
}

QString DeveloperAccess::hashPassword(const QString& password, int iterations)
{
    // A fresh 16-byte salt per call, so hashing the same password twice gives two different stored
    // strings.
    QByteArray salt(16, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), int(salt.size()));
    // 32 bytes, the SHA-256 output size.
    const QByteArray hash = derive(password.toUtf8(), salt, iterations, 32);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool DeveloperAccess::matches(const QString& password, const QString& stored)
{
    // Surrounding whitespace is ignored. Exactly four '$'-separated fields are required, led by
    // the scheme tag, as in "pbkdf2-sha256$120000$<salt>$<hash>".
    const QStringList parts = stored.trimmed().split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != QLatin1String("pbkdf2-sha256")) return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    // An unparsable iteration count, or one below 1000, is refused without deriving anything.
    if (!ok || iterations < 1000) return false;
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts.at(3).toLatin1());
    // The derived length follows the stored hash, so a 32-byte stored hash derives 32 bytes. An
    // empty salt or a hash under 16 bytes is refused.
    if (salt.isEmpty() || expected.size() < 16) return false;
    const QByteArray actual = derive(password.toUtf8(), salt, iterations, int(expected.size()));
    // CRYPTO_memcmp takes the same time wherever the bytes differ. The size check also catches an
    // empty result from derive.
    return actual.size() == expected.size() && CRYPTO_memcmp(actual.constData(), expected.constData(), size_t(actual.size())) == 0;
}

bool DeveloperAccess::hashInstalledPassword(const QString& path)
{
    InstallationSettings& settings = InstallationSettings::instance();
    const QString clear = settings.value(kClearSettingKey);
    if (clear.isEmpty()) return false;
    // A hash already present is kept even if the clear value differs. Only the clear value is
    // dropped, so a second run changes nothing but the clear key.
    const QString hash = settings.value(kSettingKey).isEmpty() ? hashPassword(clear) : settings.value(kSettingKey);
    settings.setValue(kSettingKey, hash);
    settings.setValue(kClearSettingKey, QString());
    // The in-memory settings are already changed at this point. An empty path skips the file.
    if (!path.isEmpty()) {
        QSettings file(path, QSettings::IniFormat);
        file.setValue(kSettingKey, hash);
        file.remove(kClearSettingKey);
        file.sync();
    }
    return true;
}

bool DeveloperAccess::matchesInstalled(const QString& entry)
{
    const QString stored = InstallationSettings::instance().value(kSettingKey);
    // Unlike attempt, the entry is not trimmed, and no wait, failure count or audit entry is
    // involved.
    return !stored.isEmpty() && !entry.isEmpty() && matches(entry, stored);
}

qint64 DeveloperAccess::waitMs(const QDateTime& now) const
{
    if (!nextTryAt_ || *nextTryAt_ <= now) return 0;
    return now.msecsTo(*nextTryAt_);
}

DeveloperAccess::Outcome DeveloperAccess::attempt(const QString& entry, const QDateTime& now)
{
    // While waiting, the entry is neither compared nor audited, and the failure count stays as it
    // is.
    if (waitMs(now) > 0) return Outcome::Waiting;
    const QString stored = InstallationSettings::instance().value(kSettingKey);
    const bool unlocked = !stored.isEmpty() && matches(entry.trimmed(), stored);
    AuditService::instance().log(QStringLiteral("developer_tools_access"),
                                 unlocked ? QStringLiteral("Developer tools unlocked")
                                          : QStringLiteral("Developer tools password rejected"),
                                 QStringLiteral("devtools"), QStringLiteral("system"),
                                 {{QStringLiteral("success"), unlocked}});
    if (unlocked) {
        failures_ = 0;
        nextTryAt_.reset();
        unlocked_ = true;
        return Outcome::Unlocked;
    }
    ++failures_;
    // 1 s after the first failure, doubling up to a minute.
    const qint64 delay = qMin<qint64>(60000, 1000LL << qMin(failures_ - 1, 6));
    // Worked delays: failures 1, 2, 3 … 6 give 1000, 2000, 4000 … 32000 ms. From the 7th on, the
    // shift stays at 6 (64000) and the cap gives 60000.
    nextTryAt_ = now.addMSecs(delay);
    return Outcome::Rejected;
}

bool DeveloperAccess::takeUnlock()
{
    // Reading clears the flag, so a second caller gets false until the next successful attempt.
    const bool was = unlocked_;
    unlocked_ = false;
    return was;
}

void DeveloperAccess::resetForTesting()
{
    unlocked_ = false;
    failures_ = 0;
    nextTryAt_.reset();
}
