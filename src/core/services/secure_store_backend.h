#pragma once

#include <QMap>
#include <QString>

// The platform's secure key-value store under the secure-storage service.
// Failures are thrown as std::runtime_error; their texts say whether the
// store file could not be decrypted ("Failed to decrypt"), parsed
// ("FormatException", "JSON is not an object") or opened because another
// process holds it ("PathAccessException ... being used by another process").
class SecureStoreBackend
{
public:
    virtual ~SecureStoreBackend() = default;
    virtual QMap<QString, QString> readAll() = 0;
    virtual void write(const QString& key, const QString& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual void removeAll() = 0;
    // The one data file whose deletion resets the store; empty when none.
    virtual QString dataFilePath() const = 0;
};

// All entries in one file of the application support folder, as one JSON
// object of texts encrypted with AES-256-GCM under a key kept beside it in
// a file readable by its owner only.
class EncryptedFileStore : public SecureStoreBackend
{
public:
    explicit EncryptedFileStore(const QString& folder);

    QMap<QString, QString> readAll() override;
    void write(const QString& key, const QString& value) override;
    void remove(const QString& key) override;
    void removeAll() override;
    QString dataFilePath() const override;
    QString keyFilePath() const;

private:
    QMap<QString, QString> readUnlocked();
    void writeUnlocked(const QMap<QString, QString>& entries);
    QByteArray key(bool create);

    QString folder_;
};
