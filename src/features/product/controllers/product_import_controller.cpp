#include "features/product/controllers/product_import_controller.h"

#include "core/database/database_helper.h"
#include "features/product/models/product.h"
#include "features/product/utils/csv_reader.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <stdexcept>

namespace {

constexpr int kBatchSize = 500;
constexpr int kReportEvery = 100;

[[noreturn]] void missingFile(const QString& path)
{
    throw std::runtime_error(QStringLiteral("Fichier introuvable : %1").arg(path).toStdString());
}

std::optional<double> parseNumber(const QString& text)
{
    QString normalized = text;
    normalized.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = normalized.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Reads the fields of one data row through the mappings.
class FieldReader
{
public:
    explicit FieldReader(const QList<ColumnMapping>& mappings)
    {
        for (const ColumnMapping& m : mappings) {
            columns_.insert(m.fieldKey, m.columnIndex);
            if (!defaults_.contains(m.fieldKey)) defaults_.insert(m.fieldKey, m.defaultValue.value_or(QString()));
        }
    }

    QString read(const QStringList& row, const QString& key) const
    {
        const int column = columns_.value(key, -1);
        if (column != -1 && column >= 0 && column < row.size()) return row.at(column).trimmed();
        return defaults_.value(key);
    }

private:
    QHash<QString, int> columns_;
    QHash<QString, QString> defaults_;
};

}  // namespace

std::shared_ptr<PgConnection> ProductImportController::getConnection()
{
    return DatabaseHelper::getConnection();
}

QString ProductImportController::readText(const QString& path)
{
    QFile file(path);
    if (!file.exists()) missingFile(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(file.readAll());
    if (decoder.hasError())
        throw std::runtime_error(QStringLiteral("%1 is not valid UTF-8 text").arg(path).toStdString());
    return text;
}

CsvPreviewResult ProductImportController::previewCsv(const QString& path)
{
    const QString text = readText(path);
    CsvPreviewResult result;
    result.delimiter = CsvReader::detectDelimiter(text);
    const QList<QStringList> lines = CsvReader::parse(text, result.delimiter);
    if (lines.isEmpty()) return result;
    for (const QString& cell : lines.first()) result.headers << cell.trimmed();
    result.rows = lines.mid(1, 10);
    return result;
}

QString ProductImportController::toTitleCase(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[\\s_-]+"));
    QStringList words;
    for (const QString& piece : text.split(separators, Qt::SkipEmptyParts))
        words << piece.left(1).toUpper() + piece.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

QSet<QString> ProductImportController::loadExistingBarcodes(PgConnection& connection)
{
    QSet<QString> barcodes;
    for (const QVariantMap& row :
         connection.execute(QStringLiteral("SELECT barcode FROM products WHERE barcode IS NOT NULL")).rows)
        barcodes.insert(row.value(QStringLiteral("barcode")).toString());
    return barcodes;
}

QHash<QString, qint64> ProductImportController::loadCategoryCache(PgConnection& connection)
{
    QHash<QString, qint64> cache;
    for (const QVariantMap& row :
         connection.execute(QStringLiteral("SELECT id, name FROM categories WHERE is_active = true")).rows)
        cache.insert(row.value(QStringLiteral("name")).toString(), row.value(QStringLiteral("id")).toLongLong());
    return cache;
}

qint64 ProductImportController::createCategory(PgConnection& connection, const QString& name)
{
    const QueryResult existing = connection.execute(
        QStringLiteral("SELECT id FROM categories WHERE lower(name) = lower(@name::text) LIMIT 1"),
        {{QStringLiteral("name"), name}});
    if (!existing.isEmpty()) return existing.scalar().toLongLong();
    return connection.execute(
        QStringLiteral("INSERT INTO categories (name, description, is_active) VALUES (@name, @desc, true) RETURNING id"),
        {{QStringLiteral("name"), name}, {QStringLiteral("desc"), QStringLiteral("Importé automatiquement")}})
        .scalar().toLongLong();
}

ProductImportController::FlushResult ProductImportController::flushBatch(PgConnection& connection,
                                                                         const QList<QVariantMap>& rows)
{
    FlushResult result;
    const QVariant mainDepot = connection.execute(QStringLiteral(
        "SELECT id FROM depots WHERE COALESCE(is_active, true) = true ORDER BY id LIMIT 1")).scalar();
    for (const QVariantMap& row : rows) {
        const QString barcode = row.value(QStringLiteral("barcode")).toString();
        try {
            // The product and its stock row are stored together or not at all.
            const bool stored = connection.transaction([&](PgConnection& c) {
                if (!c.execute(QStringLiteral("SELECT 1 FROM products WHERE barcode = @b LIMIT 1"),
                               {{QStringLiteral("b"), barcode}}).isEmpty()) {
                    return false;
                }
                QVariantMap params = row;
                if (params.value(QStringLiteral("reference")).toString().isEmpty())
                    params.insert(QStringLiteral("reference"), QVariant());
                const QVariant id = c.execute(
                    QStringLiteral(
                        "INSERT INTO products (sku, reference, name, description, barcode, category_id, "
                        "purchase_price, selling_price, stock_quantity, min_stock_alert, unit_type, brand, "
                        "supplier_info, image_paths, tags, notes, daily_price_update, is_weighted, is_active, "
                        "ttc_price, wholesale_price, semi_wholesale_price, super_wholesale_price, margin_percentage, "
                        "margin_amount, tax_rate, expiry_date, is_discounted, discount_percentage, creation_date, "
                        "last_update) VALUES (@sku, @reference, @name, @description, @barcode, @category_id, "
                        "@purchase_price, @selling_price, @stock_quantity, @min_stock_alert, @unit_type, @brand, "
                        "@supplier_info, @image_paths, @tags, '', false, false, true, @ttc_price, 0.0, 0.0, 0.0, "
                        "@margin_percentage, @margin_amount, @tax_rate, NULL, false, 0.0, NOW(), NOW()) "
                        "RETURNING id"),
                    params).scalar();
                if (!id.isNull() && !mainDepot.isNull()) {
                    c.execute(QStringLiteral("INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
                                             "VALUES (@pid, @did, @qty) ON CONFLICT (product_id, depot_id) DO NOTHING"),
                              {{QStringLiteral("pid"), id}, {QStringLiteral("did"), mainDepot},
                               {QStringLiteral("qty"), row.value(QStringLiteral("stock_quantity"))}});
                }
                return true;
            });
            ++(stored ? result.inserted : result.skipped);
        } catch (const std::exception& error) {
            qWarning().noquote() << QStringLiteral("Import row error [%1]: %2").arg(barcode, QString::fromUtf8(error.what()));
            ++result.failed;
        }
    }
    return result;
}

ImportProgress ProductImportController::importFromUserCsv(const CsvImportOptions& options,
                                                          const ProgressCallback& onProgress)
{
    auto connection = getConnection();
    const QString text = readText(options.path);
    const QList<QStringList> lines = CsvReader::parse(text, CsvReader::detectDelimiter(text));
    ImportProgress progress;
    auto report = [&](const ImportProgress& p) { return !onProgress || onProgress(p); };
    if (lines.isEmpty()) {
        report(progress);
        return progress;
    }
    progress.total = int(lines.size()) - 1;
    QSet<QString> barcodes = loadExistingBarcodes(*connection);
    QHash<QString, qint64> categories = loadCategoryCache(*connection);
    const FieldReader fields(options.mappings);

    auto resolveCategory = [&](const QString& c) -> qint64 {
        if (c.isEmpty()) return options.defaultCategoryId;
        const QString title = toTitleCase(c);
        if (options.createMissingCategories && !categories.contains(title))
            categories.insert(title, createCategory(*connection, title));
        if (categories.contains(c)) return categories.value(c);
        if (categories.contains(title)) return categories.value(title);
        return options.defaultCategoryId;
    };
    auto number = [&](const QStringList& line, const char* key, double fallback) {
        return parseNumber(fields.read(line, QLatin1String(key))).value_or(fallback);
    };
    auto flush = [&](QList<QVariantMap>& batch) {
        const FlushResult r = flushBatch(*connection, batch);
        progress.inserted += r.inserted;
        progress.skipped += r.skipped;
        progress.failed += r.failed;
        batch.clear();
    };

    // References come from the clock and 4 random digits: rows generated in
    // the same millisecond must not share one (the column is unique).
    QSet<QString> references;
    auto newReference = [&] {
        QString reference;
        do {
            reference = Product::generateUniqueReference();
        } while (references.contains(reference));
        references.insert(reference);
        return reference;
    };

    QList<QVariantMap> batch;
    for (int i = 0; i < progress.total; ++i) {
        const QStringList& line = lines.at(i + 1);
        const QString name = fields.read(line, QStringLiteral("name"));
        QString barcode = fields.read(line, QStringLiteral("barcode"));
        ++progress.processed;
        if (name.isEmpty() || (!barcode.isEmpty() && barcodes.contains(barcode))) {
            ++progress.skipped;
            continue;
        }
        const qint64 millis = QDateTime::currentMSecsSinceEpoch();
        QString sku = fields.read(line, QStringLiteral("sku"));
        if (sku.isEmpty()) sku = QStringLiteral("IMP-%1-%2").arg(millis).arg(i);
        const bool hadBarcode = !barcode.isEmpty();
        if (!hadBarcode) barcode = QStringLiteral("AUTO-%1-%2").arg(millis).arg(i);
        const double purchase = number(line, "purchase_price", options.defaultPurchasePrice);
        const double selling = number(line, "selling_price", options.defaultSellingPrice);
        const double tax = number(line, "tax_rate", 0);
        QString unit = fields.read(line, QStringLiteral("unit_type"));
        if (unit.isEmpty()) unit = QStringLiteral("piece");
        batch << QVariantMap{
            {QStringLiteral("sku"), sku},
            {QStringLiteral("reference"), newReference()},
            {QStringLiteral("name"), name},
            {QStringLiteral("description"), fields.read(line, QStringLiteral("description"))},
            {QStringLiteral("barcode"), barcode},
            {QStringLiteral("category_id"), resolveCategory(fields.read(line, QStringLiteral("category")))},
            {QStringLiteral("purchase_price"), purchase},
            {QStringLiteral("selling_price"), selling},
            {QStringLiteral("stock_quantity"), number(line, "stock_quantity", 0)},
            {QStringLiteral("min_stock_alert"), number(line, "min_stock_alert", 0)},
            {QStringLiteral("unit_type"), unit},
            {QStringLiteral("brand"), fields.read(line, QStringLiteral("brand"))},
            {QStringLiteral("supplier_info"), fields.read(line, QStringLiteral("supplier_info"))},
            {QStringLiteral("image_paths"), fields.read(line, QStringLiteral("image_paths"))},
            {QStringLiteral("tags"), fields.read(line, QStringLiteral("tags"))},
            {QStringLiteral("tax_rate"), tax},
            {QStringLiteral("ttc_price"), selling * (1 + tax / 100)},
            {QStringLiteral("margin_amount"), selling - purchase},
            {QStringLiteral("margin_percentage"), purchase > 0 ? (selling - purchase) / purchase * 100 : 0.0},
        };
        if (hadBarcode) barcodes.insert(barcode);
        if (batch.size() >= kBatchSize) flush(batch);
        if (progress.processed % kReportEvery == 0 || progress.processed == progress.total) {
            ImportProgress p = progress;
            p.currentProduct = name;
            if (!report(p)) return progress;
        }
    }
    if (!batch.isEmpty()) flush(batch);
    progress.processed = progress.total;
    progress.currentProduct.reset();
    report(progress);
    return progress;
}
