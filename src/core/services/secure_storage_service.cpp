/*
 * Serialises every secure-store access behind one mutex and runs it through runStorage, which
 * sorts failures by their error text. A lock failure is retried with growing pauses; if it lasts,
 * the caller's fallback is returned without touching the file. A decrypt or parse failure deletes
 * the store file once per run and retries the action once. Read paths fall back to nothing; write,
 * remove and clear turn a fallback into SecureStorageError.
 */
#include "core/services/secure_storage_service.h"

#include "core/platform/platform_paths.h"

#include <QDebug>
#include <QFile>
#include <QThread>

namespace {
// Eight attempts in all; with the 150 ms step the pauses run from 150 to 1050 ms, 4200 ms in
// total.
constexpr int kMaxTries = 8;
}

SecureStorageService& SecureStorageService::instance()
{
    static SecureStorageService service;
    return service;
}

SecureStorageService::SecureStorageService() = default;

SecureStoreBackend& SecureStorageService::backend()
{
    // Created on first use, so a backend set with setBackend before any access means the default
    // file store is never created.
    if (!backend_) backend_ = std::make_unique<EncryptedFileStore>(PlatformPaths::applicationSupportDir());
    return *backend_;
}

void SecureStorageService::setBackend(std::unique_ptr<SecureStoreBackend> backend)
{
    QMutexLocker locker(&lock_);
    backend_ = std::move(backend);
    recoveryAttempted_ = false;
}

bool SecureStorageService::isLockFailure(const QString& errorText)
{
    // Matching is case-insensitive, on substrings of the exception text.
    const QString text = errorText.toLower();
    return text.contains(QLatin1String("pathaccessexception"))
           || text.contains(QLatin1String("being used by another process"))
           || text.contains(QLatin1String("errno = 32"));
}

bool SecureStorageService::isStorageFailure(const QString& errorText)
{
    const QString text = errorText.toLower();
    return isLockFailure(text) || text.contains(QLatin1String("cryptunprotectdata"))
           || text.contains(QLatin1String("failed to decrypt"))
           || text.contains(QLatin1String("formatexception"))
           || text.contains(QLatin1String("json is not an object"));
}

template <typename T>
T SecureStorageService::runStorage(const std::function<T()>& action, const std::function<T()>& fallback)
{
    QString error;
    try {
        return action();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        // Errors whose text matches neither list propagate to the caller unchanged; exceptions not
        // derived from std::exception are not caught at all.
        if (!isStorageFailure(error)) throw;
    }
    if (isLockFailure(error)) {
        // Held by another process: wait and try again, the store stays.
        for (int attempt = 1; attempt < kMaxTries; ++attempt) {
            // Attempt n sleeps n × retryStepMs_ first, so the pauses grow linearly.
            QThread::msleep(ulong(attempt * retryStepMs_));
            try {
                return action();
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
                if (!isStorageFailure(error)) throw;
                if (!isLockFailure(error)) break;  // now unreadable: recover below
            }
        }
        // If the store is still locked after every retry, the file is kept and the fallback
        // returned.
        if (isLockFailure(error)) {
            qWarning().noquote() << "SecureStorageService: store still locked:" << error;
            return fallback();
        }
    }
    // Reached for an unreadable store, or for a lock that turned into one. After the first
    // recovery in a run, later ones return false and go straight to the fallback.
    if (recoverCorruptStore()) {
        try {
            return action();
        } catch (const std::exception& e) {
            qWarning().noquote() << "SecureStorageService: retry after reset failed:" << e.what();
        }
    }
    return fallback();
}

bool SecureStorageService::recoverCorruptStore()
{
    if (recoveryAttempted_) return false;
    recoveryAttempted_ = true;
    qWarning().noquote() << "SecureStorageService: resetting corrupt secure storage file";
    return deleteStorageFile();
}

bool SecureStorageService::deleteStorageFile()
{
    const QString path = backend().dataFilePath();
    // No path means nothing to delete, which counts as a failed recovery; an absent file already
    // counts as deleted.
    if (path.isEmpty()) return false;
    if (!QFile::exists(path)) return true;
    QString lastError;
    for (int attempt = 1; attempt <= kMaxTries; ++attempt) {
        QFile file(path);
        if (file.remove()) return true;
        lastError = file.errorString();
        if (attempt < kMaxTries) QThread::msleep(ulong(attempt * retryStepMs_));
    }
    qWarning().noquote() << "SecureStorageService: could not delete " + path + ": " + lastError;
    return false;
}

std::optional<QString> SecureStorageService::read(const QString& key)
{
    QMutexLocker locker(&lock_);
    return runStorage<std::optional<QString>>(
        [&]() -> std::optional<QString> {
            const QMap<QString, QString> all = backend().readAll();
            auto it = all.constFind(key);
            if (it == all.constEnd()) return std::nullopt;
            return it.value();
        },
        []() -> std::optional<QString> { return std::nullopt; });
}

QMap<QString, QString> SecureStorageService::readAll()
{
    QMutexLocker locker(&lock_);
    return runStorage<QMap<QString, QString>>([&] { return backend().readAll(); },
                                              [] { return QMap<QString, QString>(); });
}

void SecureStorageService::ensureReady()
{
    // Reading everything once runs any recovery early, before the first real read or write.
    readAll();
}

// Changes that cannot be stored are reported, never dropped silently.
void SecureStorageService::write(const QString& key, const QString& value)
{
    QMutexLocker locker(&lock_);
    const bool stored = runStorage<bool>([&] { backend().write(key, value); return true; },
                                         [] { return false; });
    if (!stored) throw SecureStorageError("Secure storage: could not store " + key.toStdString());
}

void SecureStorageService::remove(const QString& key)
{
    QMutexLocker locker(&lock_);
    const bool done = runStorage<bool>([&] { backend().remove(key); return true; },
                                       [] { return false; });
    if (!done) throw SecureStorageError("Secure storage: could not delete " + key.toStdString());
}

void SecureStorageService::deleteAll()
{
    QMutexLocker locker(&lock_);
    const bool done = runStorage<bool>([&] { backend().removeAll(); return true; },
                                       [] { return false; });
    if (!done) throw SecureStorageError("Secure storage: could not clear the store");
}
