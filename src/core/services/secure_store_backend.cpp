/*
 * Keeps a map of texts in one encrypted file and coordinates access to it between processes. Every
 * public operation creates the folder and takes a non-blocking flock on a ".lock" file beside the
 * data file: shared for readAll, exclusive for the rest. It then reads the whole file, decrypts it
 * with the key file and parses one JSON object. Operations that change the map rewrite and
 * re-encrypt the whole file through QSaveFile. A key is created only while no data file exists;
 * after that it must be present and exactly 32 bytes long, and every failure is thrown as
 * std::runtime_error.
 */
#include "core/services/secure_store_backend.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Prefix that every encrypted file starts with. decrypt rejects data without it, so a file in
// another layout fails as "unknown format" rather than as a bad tag.
const QByteArray kMagic = QByteArrayLiteral("QMSS\x01");
// AES-256 needs a 32-byte key; here GCM uses a 12-byte nonce and a 16-byte tag. These sizes fix
// the file layout: prefix, nonce, tag, ciphertext.
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

// An advisory lock on a file beside the store, held for one operation.
class StoreLock
{
public:
    // Opens or creates the lock file with owner-only permissions. The lock sits on a separate file
    // because QSaveFile renames a new data file over the old one, and a lock on the data file
    // would stay attached to the replaced file.
    StoreLock(const QString& path, bool exclusive)
    {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) fail(QStringLiteral("PathAccessException: cannot open %1").arg(path));
        // With LOCK_NB, a conflicting holder makes this fail at once with the "used by another
        // process" text instead of blocking. Shared locks coexist, so readers run together, while
        // an exclusive writer shuts out everyone else.
        if (::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
            fail(QStringLiteral("PathAccessException: the secure storage file is being used by another process"));
        }
    }
    // Each public method holds the lock as a local, so it is released when that method's scope
    // ends, including when it throws.
    ~StoreLock()
    {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    int fd_ = -1;
};

// Returns prefix + random nonce + tag + ciphertext; GCM ciphertext has the plaintext's length, so
// a 10-byte JSON text becomes 5 + 12 + 16 + 10 = 43 bytes. A fresh nonce on every call keeps
// writes under the same key from sharing one.
QByteArray encrypt(const QByteArray& key, const QByteArray& plain)
{
    QByteArray nonce(kNonceSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceSize) != 1)
        fail(QStringLiteral("Secure storage: no random source"));
    // Holds 16 spare bytes; the lengths reported by Update and Final later trim it to the real
    // size.
    QByteArray cipher(plain.size() + 16, '\0');
    QByteArray tag(kTagSize, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    int total = 0;
    // The && chain stops at the first failing step. The context is freed on every path before fail
    // throws, and EVP_CIPHER_CTX_free accepts null, so a failed allocation reaches the same
    // cleanup.
    bool ok = ctx
              && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
              && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
              && EVP_EncryptInit_ex(ctx, nullptr, nullptr,
                                    reinterpret_cast<const unsigned char*>(key.constData()),
                                    reinterpret_cast<const unsigned char*>(nonce.constData())) == 1
              && EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &len,
                                   reinterpret_cast<const unsigned char*>(plain.constData()),
                                   int(plain.size())) == 1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(cipher.data()) + total, &len) == 1;
    total += len;
    // GCM yields the tag only after Final, which is why this step comes last.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) fail(QStringLiteral("Secure storage: encryption failed"));
    cipher.truncate(total);
    return kMagic + nonce + tag + cipher;
}

QByteArray decrypt(const QByteArray& key, const QByteArray& data)
{
    // The smallest accepted input is prefix, nonce and tag with an empty ciphertext: 5 + 12 + 16 =
    // 33 bytes.
    if (!data.startsWith(kMagic) || data.size() < kMagic.size() + kNonceSize + kTagSize)
        fail(QStringLiteral("Failed to decrypt the secure storage file: unknown format"));
    const QByteArray nonce = data.mid(kMagic.size(), kNonceSize);
    QByteArray tag = data.mid(kMagic.size() + kNonceSize, kTagSize);
    const QByteArray cipher = data.mid(kMagic.size() + kNonceSize + kTagSize);
    QByteArray plain(cipher.size() + 16, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    int total = 0;
    bool ok = ctx
              && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
              && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
              && EVP_DecryptInit_ex(ctx, nullptr, nullptr,
                                    reinterpret_cast<const unsigned char*>(key.constData()),
                                    reinterpret_cast<const unsigned char*>(nonce.constData())) == 1
              && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                                   reinterpret_cast<const unsigned char*>(cipher.constData()),
                                   int(cipher.size())) == 1;
    total = len;
    // The expected tag must be set before Final, which checks it. A wrong key and a changed byte
    // both make Final fail and give the same "Failed to decrypt" text.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1;
    ok = ok && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + total, &len) == 1;
    total += len;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) fail(QStringLiteral("Failed to decrypt the secure storage file"));
    plain.truncate(total);
    return plain;
}

}  // namespace

EncryptedFileStore::EncryptedFileStore(const QString& folder) : folder_(folder) {}

QString EncryptedFileStore::dataFilePath() const
{
    return folder_ + QStringLiteral("/secure_storage.dat");
}

QString EncryptedFileStore::keyFilePath() const
{
    return folder_ + QStringLiteral("/secure_storage.key");
}

// With create false, a missing or wrongly sized key file throws. With create true, either case is
// replaced by 32 fresh random bytes. The new key is written through QSaveFile, with owner-only
// read and write permission set before commit.
QByteArray EncryptedFileStore::key(bool create)
{
    QFile file(keyFilePath());
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("PathAccessException: cannot open %1").arg(keyFilePath()));
        const QByteArray k = file.readAll();
        if (k.size() == kKeySize) return k;
        if (!create) fail(QStringLiteral("Failed to decrypt the secure storage file: bad key file"));
    } else if (!create) {
        fail(QStringLiteral("Failed to decrypt the secure storage file: key file missing"));
    }
    QByteArray k(kKeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(k.data()), kKeySize) != 1)
        fail(QStringLiteral("Secure storage: no random source"));
    QDir().mkpath(folder_);
    QSaveFile out(keyFilePath());
    if (!out.open(QIODevice::WriteOnly)) fail(QStringLiteral("PathAccessException: cannot write %1").arg(keyFilePath()));
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(k);
    if (!out.commit()) fail(QStringLiteral("PathAccessException: cannot write %1").arg(keyFilePath()));
    return k;
}

// Returns an empty map when there is no data file, without reading the key. The caller must
// already hold the lock. JSON values that are not texts become empty texts through toString.
QMap<QString, QString> EncryptedFileStore::readUnlocked()
{
    QMap<QString, QString> entries;
    QFile file(dataFilePath());
    if (!file.exists()) return entries;
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("PathAccessException: cannot open %1").arg(dataFilePath()));
    const QByteArray plain = decrypt(key(false), file.readAll());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(plain, &error);
    if (error.error != QJsonParseError::NoError)
        fail(QStringLiteral("FormatException: %1").arg(error.errorString()));
    if (!doc.isObject()) fail(QStringLiteral("JSON is not an object"));
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) entries.insert(it.key(), it.value().toString());
    return entries;
}

void EncryptedFileStore::writeUnlocked(const QMap<QString, QString>& entries)
{
    QJsonObject object;
    for (auto it = entries.begin(); it != entries.end(); ++it) object.insert(it.key(), it.value());
    const QByteArray plain = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // create is true only while no data file exists, so the first write may make a key. Rewriting
    // an existing store never replaces its key; a missing key throws instead.
    const QByteArray data = encrypt(key(!QFile::exists(dataFilePath())), plain);
    QDir().mkpath(folder_);
    QSaveFile out(dataFilePath());
    if (!out.open(QIODevice::WriteOnly)) fail(QStringLiteral("PathAccessException: cannot write %1").arg(dataFilePath()));
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(data);
    if (!out.commit()) fail(QStringLiteral("PathAccessException: cannot write %1").arg(dataFilePath()));
}

QMap<QString, QString> EncryptedFileStore::readAll()
{
    QDir().mkpath(folder_);
    StoreLock lock(dataFilePath() + QStringLiteral(".lock"), false);
    return readUnlocked();
}

// Reading, inserting and writing all happen under one exclusive lock, so two processes writing
// different keys cannot drop each other's entry. An existing key gets its value replaced.
void EncryptedFileStore::write(const QString& key, const QString& value)
{
    QDir().mkpath(folder_);
    StoreLock lock(dataFilePath() + QStringLiteral(".lock"), true);
    QMap<QString, QString> entries = readUnlocked();
    entries.insert(key, value);
    writeUnlocked(entries);
}

void EncryptedFileStore::remove(const QString& key)
{
    QDir().mkpath(folder_);
    StoreLock lock(dataFilePath() + QStringLiteral(".lock"), true);
    QMap<QString, QString> entries = readUnlocked();
    // The file is rewritten only when the key was present; removing an absent key leaves it
    // untouched.
    if (entries.remove(key) > 0) writeUnlocked(entries);
}

void EncryptedFileStore::removeAll()
{
    QDir().mkpath(folder_);
    StoreLock lock(dataFilePath() + QStringLiteral(".lock"), true);
    // Clears the store by writing an encrypted empty object over the existing file, keeping the
    // file and its key. With no data file, nothing is created.
    if (QFile::exists(dataFilePath())) writeUnlocked({});
}
