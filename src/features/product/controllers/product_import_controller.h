#pragma once

#include <QChar>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class PgConnection;

// One product field of the import and the file column that feeds it.
struct ColumnMapping
{
    QString fieldKey;
    QString label;
    bool isRequired = false;
    std::optional<QString> defaultValue;
    int columnIndex = -1;   // -1: not mapped
};

struct ImportProgress
{
    int processed = 0;   // data rows examined, refused ones included
    int total = 0;       // data rows of the file
    int inserted = 0;    // products stored
    int skipped = 0;     // rows refused: no name, or a barcode already known
    int failed = 0;      // rows whose storing failed (nothing of them was kept)
    std::optional<QString> currentProduct;
};

struct CsvPreviewResult
{
    QStringList headers;
    QList<QStringList> rows;
    QChar delimiter;
};

struct CsvImportOptions
{
    QString path;
    QList<ColumnMapping> mappings;
    bool createMissingCategories = false;
    qint64 defaultCategoryId = 1;
    double defaultPurchasePrice = 0;
    double defaultSellingPrice = 0;
};

// Imports products in bulk from a CSV file picked by the user. Products are
// stored in batches of 500, each product with its stock row in the main
// warehouse in a transaction of its own.
class ProductImportController
{
public:
    // Reports every 100 examined rows, after the last one, and at the end;
    // returning false stops the import at that report.
    using ProgressCallback = std::function<bool(const ImportProgress&)>;

    // The header and the first 10 data rows. Throws "Fichier introuvable : <path>".
    static CsvPreviewResult previewCsv(const QString& path);
    // The final report; throws when the file cannot be read or a category or
    // warehouse step fails (rows stored before stay stored).
    ImportProgress importFromUserCsv(const CsvImportOptions& options, const ProgressCallback& onProgress = {});

    static QString toTitleCase(const QString& text);

private:
    struct FlushResult { int inserted = 0; int skipped = 0; int failed = 0; };

    static std::shared_ptr<PgConnection> getConnection();
    static QString readText(const QString& path);
    static QSet<QString> loadExistingBarcodes(PgConnection& connection);
    static QHash<QString, qint64> loadCategoryCache(PgConnection& connection);
    static qint64 createCategory(PgConnection& connection, const QString& name);
    static FlushResult flushBatch(PgConnection& connection, const QList<QVariantMap>& rows);
};
