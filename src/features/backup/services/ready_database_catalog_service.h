#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One ready-made product database that can be installed now.
struct ReadyDatabaseFile
{
    QString name;  // "alimentations.sql"
    QString url;
    std::optional<qint64> sizeBytes;
    // Published beside the file as "<name>.sha256" when the catalogue offers it.
    QString sha256;

    // "Alimentations", "Epicerie Fine Bio" for epicerie_fine-bio.sql.
    QString displayName() const;
};

// The catalogue of ready-made product databases: a fixed list of file names
// in one folder of the maker's server, whose address is the installation
// setting "maker/ready_catalog_url".
class ReadyDatabaseCatalogService
{
public:
    static inline const QString kLocationKey = QStringLiteral("maker/ready_catalog_url");

    static ReadyDatabaseCatalogService& instance();

    static QStringList catalogueFiles();
    // The catalogue folder, ending with "/"; empty when none is configured.
    static QString location();

    // Blocking (call it on a worker): the reachable files, sorted by their
    // display name. Unreachable files are left out; never throws for them.
    QList<ReadyDatabaseFile> fetch() const;
    QList<ReadyDatabaseFile> fetch(const QStringList& entries, const QString& location) const;

    // The total size of a probe's answer: the end of "content-range"
    // ("/<total>"), else "content-length".
    static std::optional<qint64> contentLength(const QByteArray& contentRange, const QByteArray& contentLengthHeader);

private:
    ReadyDatabaseCatalogService() = default;
};
