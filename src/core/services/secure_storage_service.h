#pragma once

#include "core/services/secure_store_backend.h"

#include <QMap>
#include <QMutex>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// A write, removal or clear that could not be stored even after recovery.
class SecureStorageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The one gateway to the secure key-value store. Every access runs after the
// ones called before it, never two at a time. A store file that cannot be
// decrypted or parsed is deleted once per run and the operation retried; a
// file that another process holds is waited for, never deleted.
class SecureStorageService
{
public:
    static SecureStorageService& instance();

    std::optional<QString> read(const QString& key);
    void write(const QString& key, const QString& value);
    void remove(const QString& key);
    QMap<QString, QString> readAll();
    void deleteAll();
    void ensureReady();

    // Whether an error text means the store file is unreadable or locked.
    static bool isStorageFailure(const QString& errorText);
    static bool isLockFailure(const QString& errorText);

    // Replaces the store (tests); resets the once-per-run recovery flag.
    void setBackend(std::unique_ptr<SecureStoreBackend> backend);
    bool recoveryAttempted() const { return recoveryAttempted_; }
    // Pause between lock retries, n x this value (150 ms in production).
    void setRetryStepMs(int ms) { retryStepMs_ = ms; }

private:
    SecureStorageService();

    SecureStoreBackend& backend();
    template <typename T>
    T runStorage(const std::function<T()>& action, const std::function<T()>& fallback);
    bool recoverCorruptStore();
    bool deleteStorageFile();

    QMutex lock_;
    std::unique_ptr<SecureStoreBackend> backend_;
    bool recoveryAttempted_ = false;
    int retryStepMs_ = 150;
};
