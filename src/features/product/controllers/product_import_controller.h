#pragma once

#include <QChar>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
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

// Why one data row was refused; line is the file line the row starts on
// (the header is line 1).
struct ImportRowError
{
    qint64 line = 0;
    QString message;
};

struct ImportProgress
{
    // Row errors kept in detail; `failed` counts them all.
    static constexpr int kMaxKeptErrors = 100;

    int processed = 0;   // data rows examined, refused ones included
    int total = 0;       // data rows of the file
    int inserted = 0;    // products stored
    int skipped = 0;     // rows refused: no name, or a barcode already known
    int failed = 0;      // rows refused as malformed or invalid, or whose storing failed (nothing of them kept)
    std::optional<QString> currentProduct;
    QList<ImportRowError> errors;   // at most kMaxKeptErrors of the failed rows, by line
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

// Imports products in bulk from a CSV file picked by the user. The file is
// read as a stream, twice: once to count its rows and check its encoding
// before anything is written, once to import. Products are stored in
// batches of 500, one transaction each; every product is stored with its
// stock row in the main warehouse or not at all, and a row the database
// refuses is rolled back alone and reported with its line.
class ProductImportController
{
public:
    // Reports every 100 examined rows, after the last one, and at the end;
    // returning false stops the import at that report.
    using ProgressCallback = std::function<bool(const ImportProgress&)>;

    // The header and the first 10 well-formed data rows. Throws "Fichier
    // introuvable : <path>", or when the file is not UTF-8 text.
    static CsvPreviewResult previewCsv(const QString& path);
    // The final report; throws when the file cannot be read or a category or
    // warehouse step fails (rows stored before stay stored).
    ImportProgress importFromUserCsv(const CsvImportOptions& options, const ProgressCallback& onProgress = {});

    static QString toTitleCase(const QString& text);

private:
    // One accepted row, ready to store.
    struct PendingRow
    {
        qint64 line = 0;
        QString sku, reference, name, description, barcode;
        qint64 categoryId = 0;
        double purchasePrice = 0, sellingPrice = 0, stockQuantity = 0, minStockAlert = 0, taxRate = 0;
        QString unitType, brand, supplierInfo, imagePaths, tags;
        double ttcPrice = 0, marginAmount = 0, marginPercentage = 0;
    };

    struct FlushResult
    {
        int inserted = 0;
        int skipped = 0;
        QList<ImportRowError> errors;
    };

    static std::shared_ptr<PgConnection> getConnection();
    static QSet<QString> loadExistingBarcodes(PgConnection& connection);
    static QHash<QString, qint64> loadCategoryCache(PgConnection& connection);
    static qint64 createCategory(PgConnection& connection, const QString& name);
    static FlushResult flushBatch(PgConnection& connection, const QList<PendingRow>& rows);
};
