/*
 * Imports products from a user's CSV file into PostgreSQL and previews such a file.
 * importFromUserCsv detects the delimiter, reads the whole file once to count rows and refuse text
 * that is not UTF-8, then reads it again. On that second pass it maps columns through FieldReader,
 * validates and completes each row, and gathers rows into batches of kBatchSize. flushBatch stores
 * each batch with kInsertRowsSql in one transaction under an advisory lock, and falls back to
 * per-row savepoints when the batch statement fails. Known barcodes, categories and generated
 * references are kept in memory for the run, and a progress callback can stop the import.
 */
#include "features/product/controllers/product_import_controller.h"

#include "core/database/database_helper.h"
#include "features/product/models/product.h"
#include "features/product/utils/csv_reader.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace {

// Rows per flushBatch call, and therefore per transaction.
constexpr int kBatchSize = 500;
// Progress is reported after every 100th processed row and again at the last one.
constexpr int kReportEvery = 100;

// Raised by openCsv when the path does not exist. [[noreturn]] lets callers use it where a value
// would otherwise be required.
[[noreturn]] void missingFile(const QString& path)
{
    throw std::runtime_error(QStringLiteral("Fichier introuvable : %1").arg(path).toStdString());
}

// Returns the same QFile, now open for reading, so the call can be chained. A missing file and a
// failed open both throw std::runtime_error.
QFile& openCsv(QFile& file)
{
    if (!file.exists()) missingFile(file.fileName());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString()).toStdString());
    return file;
}

[[noreturn]] void notUtf8(const QString& path)
{
    // Used wherever CsvReader raises CsvEncodingError, turning it into a runtime_error that names
    // the file.
    throw std::runtime_error(QStringLiteral("%1 is not valid UTF-8 text").arg(path).toStdString());
}

// The delimiter, guessed from the first 1000 characters of the file.
QChar detectFileDelimiter(QFile& file)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // UTF-8 takes at most 4 bytes per character, so 4000 bytes cover at least 1000 characters.
    const QString head = decoder(file.read(4 * 1000));
    // The read moved the file position, and the CsvReader built next must start from the first
    // byte.
    file.seek(0);
    return CsvReader::detectDelimiter(head);
}

// The field keys the import reads, in the order of Field.
enum Field {
    // Each Field value indexes kFieldKeys and FieldReader's arrays, so the enum and the key list
    // must stay aligned. FieldCount sizes those arrays and must stay last.
    Name, Barcode, Sku, Description, PurchasePrice, SellingPrice, StockQuantity, MinStockAlert, Category,
    ImagePaths, Brand, UnitType, TaxRate, SupplierInfo, Tags, FieldCount
};
constexpr std::array<const char*, FieldCount> kFieldKeys{
    "name", "barcode", "sku", "description", "purchase_price", "selling_price", "stock_quantity",
    "min_stock_alert", "category", "image_paths", "brand", "unit_type", "tax_rate", "supplier_info", "tags"};

// Reads the fields of one data row through the mappings: the later mapping
// of a key gives its column, the first one its default value.
class FieldReader
{
public:
    // A column of -1 means unmapped. Every mapping is scanned for each field: with two mappings
    // for "name", at columns 2 then 5, column 5 is read and the first mapping's default is kept. A
    // mapping without a default gives an empty string.
    explicit FieldReader(const QList<ColumnMapping>& mappings)
    {
        columns_.fill(-1);
        for (int f = 0; f < FieldCount; ++f) {
            bool seen = false;
            for (const ColumnMapping& m : mappings) {
                if (m.fieldKey != QLatin1String(kFieldKeys[f])) continue;
                columns_[f] = m.columnIndex;
                if (!seen) defaults_[f] = m.defaultValue.value_or(QString());
                seen = true;
            }
        }
    }

    // A column beyond the row falls back to the default, as when a 3-cell row is read at column 5.
    // Cell text is trimmed, while defaults are returned exactly as mapped.
    QString read(const QStringList& row, Field field) const
    {
        const int column = columns_[field];
        if (column >= 0 && column < row.size()) return row.at(column).trimmed();
        return defaults_[field];
    }

private:
    std::array<int, FieldCount> columns_;
    std::array<QString, FieldCount> defaults_;
};

// A number cell: its text with every "," read as the decimal point. A text
// that is no number takes the field's default; a number that is not finite
// ("nan", "inf", "infinity" in any case and with any sign, or one beyond the
// range of a double) is refused, as nothing can be priced or counted with it.
enum class NumberCell { Number, NotANumber, NotFinite };

// *value is written only for a Number, so the caller's preset fallback survives a non-number.
// "1,5" reads as 1.5, but "1,234.5" becomes "1.234.5", which is not a number and keeps the
// fallback.
NumberCell readNumber(const QString& text, double* value)
{
    QString normalized = text;
    normalized.replace(QLatin1Char(','), QLatin1Char('.'));
    QStringView word(normalized);
    if (word.startsWith(QLatin1Char('+')) || word.startsWith(QLatin1Char('-'))) word = word.mid(1);
    if (word.compare(QLatin1String("nan"), Qt::CaseInsensitive) == 0
        || word.compare(QLatin1String("inf"), Qt::CaseInsensitive) == 0
        || word.compare(QLatin1String("infinity"), Qt::CaseInsensitive) == 0)
        return NumberCell::NotFinite;
    bool ok = false;
    const double parsed = normalized.toDouble(&ok);
    if (std::isinf(parsed) || std::isnan(parsed)) return NumberCell::NotFinite;   // overflow sets ok to false
    if (!ok) return NumberCell::NotANumber;
    *value = parsed;
    return NumberCell::Number;
}

QString rowErrorText(const QString& message, qint64 line)
{
    return QStringLiteral("Line %1: %2").arg(line).arg(message);
}

// The products of a batch, the product row with its stock row in the main
// warehouse in one statement, so that each product is stored whole or not
// at all. A barcode stored meanwhile by another writer passes the row over.
// The ids are drawn first so that each stock row finds its quantity. The
// product is stored with its total, which its one stock row equals: the
// batch's transaction keeps the total's trigger out of the way, so that
// each new product row is written once, not rewritten by its stock row.
const QString kInsertRowsSql = QStringLiteral(
    "WITH input AS ("
    " SELECT nextval(pg_get_serial_sequence('products', 'id')) AS id, r.* FROM unnest(@sku::text[], "
    "  @reference::text[], @name::text[], @description::text[], "
    "  @barcode::text[], @category_id::bigint[], @purchase_price::float8[], @selling_price::float8[], "
    "  @stock_quantity::float8[], @min_stock_alert::float8[], @unit_type::text[], @brand::text[], "
    "  @supplier_info::text[], @image_paths::text[], @tags::text[], @ttc_price::float8[], "
    "  @margin_percentage::float8[], @margin_amount::float8[], @tax_rate::float8[]) WITH ORDINALITY "
    "  AS r(sku, reference, name, description, barcode, category_id, purchase_price, selling_price, "
    "  stock_quantity, min_stock_alert, unit_type, brand, supplier_info, image_paths, tags, ttc_price, "
    "  margin_percentage, margin_amount, tax_rate, ord) ORDER BY r.ord"
    "), stored AS ("
    " INSERT INTO products (id, sku, reference, name, description, barcode, category_id, purchase_price, "
    "  selling_price, stock_quantity, min_stock_alert, unit_type, brand, supplier_info, image_paths, tags, notes, "
    "  daily_price_update, is_weighted, is_active, ttc_price, wholesale_price, semi_wholesale_price, "
    "  super_wholesale_price, margin_percentage, margin_amount, tax_rate, expiry_date, is_discounted, "
    "  discount_percentage, creation_date, last_update) "
    " SELECT id, sku, NULLIF(reference, ''), name, description, barcode, category_id, purchase_price, "
    "  selling_price, stock_quantity, min_stock_alert, "
    "  unit_type, brand, supplier_info, image_paths, tags, '', false, false, true, ttc_price, 0.0, 0.0, 0.0, "
    "  margin_percentage, margin_amount, tax_rate, NULL, false, 0.0, NOW(), NOW() "
    " FROM input r WHERE NOT EXISTS (SELECT 1 FROM products p WHERE p.barcode = r.barcode) ORDER BY ord "
    " RETURNING id"
    "), stock AS ("
    " INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
    " SELECT s.id, @depot::integer, r.stock_quantity FROM stored s JOIN input r ON r.id = s.id "
    " WHERE @depot::integer IS NOT NULL "
    " ON CONFLICT (product_id, depot_id) DO NOTHING"
    ") SELECT COUNT(*) AS stored FROM stored");

}  // namespace

std::shared_ptr<PgConnection> ProductImportController::getConnection()
{
    return DatabaseHelper::getConnection();
}

CsvPreviewResult ProductImportController::previewCsv(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file throws before anything is read.
    openCsv(file);
    CsvPreviewResult result;
    result.delimiter = detectFileDelimiter(file);
    CsvReader reader(file, result.delimiter);
    try {
        CsvReader::Row row;
        // An empty file yields a result holding only the detected delimiter, with no headers and
        // no rows.
        if (!reader.next(row)) return result;
        for (const QString& cell : row.cells) result.headers << cell.trimmed();
        // Keeps up to 10 sample rows. Malformed rows are left out and do not count toward the 10,
        // so more than 10 rows may be read.
        while (result.rows.size() < 10 && reader.next(row)) {
            if (!row.isMalformed()) result.rows << row.cells;
        }
        // The rest is only checked as text, so that a file the import would
        // refuse is refused here already.
        while (reader.skip()) {}
    } catch (const CsvEncodingError&) {
        // Raised whether the bad bytes sit in the header, the samples or the rest of the file.
        notUtf8(path);
    }
    return result;
}

QString ProductImportController::toTitleCase(const QString& text)
{
    // Runs of whitespace, '_' and '-' separate words, and empty pieces are dropped. "fruits_SECS -
    // bio" becomes "Fruits Secs Bio", and an empty text gives an empty string.
    static const QRegularExpression separators(QStringLiteral("[\\s_-]+"));
    QStringList words;
    for (const QString& piece : text.split(separators, Qt::SkipEmptyParts))
        words << piece.left(1).toUpper() + piece.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

QSet<QString> ProductImportController::loadExistingBarcodes(PgConnection& connection)
{
    QSet<QString> barcodes;
    // Null barcodes are left out. The set is case-sensitive and lets the import skip rows whose
    // barcode is already stored.
    for (const QVariantMap& row :
         connection.execute(QStringLiteral("SELECT barcode FROM products WHERE barcode IS NOT NULL")).rows)
        barcodes.insert(row.value(QStringLiteral("barcode")).toString());
    return barcodes;
}

QHash<QString, qint64> ProductImportController::loadCategoryCache(PgConnection& connection)
{
    QHash<QString, qint64> cache;
    // Only active categories are loaded. Rows arrive by ascending id and QHash::insert replaces
    // existing keys, so when two categories share a name the highest id wins. Keys are exact
    // names, case included.
    for (const QVariantMap& row :
         connection.execute(QStringLiteral("SELECT id, name FROM categories WHERE is_active = true ORDER BY id")).rows)
        cache.insert(row.value(QStringLiteral("name")).toString(), row.value(QStringLiteral("id")).toLongLong());
    return cache;
}

qint64 ProductImportController::createCategory(PgConnection& connection, const QString& name)
{
    // The lookup ignores case and the active flag, so an existing category whose name differs only
    // in case is reused, lowest id first, even if it is inactive. A new active category is
    // inserted only when nothing matches.
    const QueryResult existing = connection.execute(
        QStringLiteral("SELECT id FROM categories WHERE lower(name) = lower(@name::text) ORDER BY id LIMIT 1"),
        {{QStringLiteral("name"), name}});
    if (!existing.isEmpty()) return existing.scalar().toLongLong();
    return connection.execute(
        QStringLiteral("INSERT INTO categories (name, description, is_active) VALUES (@name, @desc, true) RETURNING id"),
        {{QStringLiteral("name"), name}, {QStringLiteral("desc"), QStringLiteral("Importé automatiquement")}})
        .scalar().toLongLong();
}

ProductImportController::FlushResult ProductImportController::flushBatch(PgConnection& connection,
                                                                         const QList<PendingRow>& rows)
{
    // Builds one array per column over [begin, end), so the same statement serves a whole batch
    // or, with end = begin + 1, a single row. depot is passed once as a scalar, not per row.
    auto params = [](const PendingRow* begin, const PendingRow* end, const QVariant& depot) {
        QVariantList sku, reference, name, description, barcode, category, purchase, selling, stock, minStock, unit,
            brand, supplier, images, tags, ttc, marginPercentage, marginAmount, tax;
        for (const PendingRow* r = begin; r != end; ++r) {
            sku << r->sku;
            reference << r->reference;
            name << r->name;
            description << r->description;
            barcode << r->barcode;
            category << r->categoryId;
            purchase << r->purchasePrice;
            selling << r->sellingPrice;
            stock << r->stockQuantity;
            minStock << r->minStockAlert;
            unit << r->unitType;
            brand << r->brand;
            supplier << r->supplierInfo;
            images << r->imagePaths;
            tags << r->tags;
            ttc << r->ttcPrice;
            marginPercentage << r->marginPercentage;
            marginAmount << r->marginAmount;
            tax << r->taxRate;
        }
        return QVariantMap{
            {QStringLiteral("sku"), sku}, {QStringLiteral("reference"), reference}, {QStringLiteral("name"), name},
            {QStringLiteral("description"), description}, {QStringLiteral("barcode"), barcode},
            {QStringLiteral("category_id"), category}, {QStringLiteral("purchase_price"), purchase},
            {QStringLiteral("selling_price"), selling}, {QStringLiteral("stock_quantity"), stock},
            {QStringLiteral("min_stock_alert"), minStock}, {QStringLiteral("unit_type"), unit},
            {QStringLiteral("brand"), brand}, {QStringLiteral("supplier_info"), supplier},
            {QStringLiteral("image_paths"), images}, {QStringLiteral("tags"), tags},
            {QStringLiteral("ttc_price"), ttc}, {QStringLiteral("margin_percentage"), marginPercentage},
            {QStringLiteral("margin_amount"), marginAmount}, {QStringLiteral("tax_rate"), tax},
            {QStringLiteral("depot"), depot}};
    };

    FlushResult result;
    // An empty batch returns zeros without opening a transaction.
    if (rows.isEmpty()) return result;
    connection.transaction([&](PgConnection& c) {
        // Two imports at once queue here, so that each sees the barcodes the
        // other has committed and none is stored twice.
        c.execute(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('products.import')), "
                                 "set_config('quillmark.stock_totals', 'kept', true)"));
        // The main warehouse is the active one with the lowest id, and stock rows are only written
        // when @depot is not null. The advisory lock and the set_config value, set local to the
        // transaction, both end at commit or rollback.
        const QVariant mainDepot = c.execute(QStringLiteral(
            "SELECT id FROM depots WHERE COALESCE(is_active, true) = true ORDER BY id LIMIT 1")).scalar();
        // The savepoint lets a failed batch statement be undone without aborting the transaction.
        // PostgreSQL refuses further statements in an aborted transaction until a rollback.
        c.execute(QStringLiteral("SAVEPOINT import_batch"));
        try {
            // The statement returns how many rows it stored, and the rest were passed over because
            // their barcode exists. Example: 500 rows with 3 taken barcodes give 497 inserted and
            // 3 skipped.
            const int stored = c.execute(kInsertRowsSql, params(rows.constData(), rows.constData() + rows.size(), mainDepot))
                                   .scalar().toInt();
            result.inserted = stored;
            result.skipped = int(rows.size()) - stored;
            // This returns from the lambda only, and the transaction then commits the whole batch.
            return;
        } catch (const SqlError&) {
            // Undoes only the failed batch insert. The advisory lock and the setting taken before
            // the savepoint remain in effect.
            c.execute(QStringLiteral("ROLLBACK TO SAVEPOINT import_batch"));
        }
        // Some row is refused: store the rows one by one, each behind a
        // savepoint of its own, so that only the refused ones are rolled back.
        for (const PendingRow& row : rows) {
            c.execute(QStringLiteral("SAVEPOINT import_row"));
            try {
                const int stored = c.execute(kInsertRowsSql, params(&row, &row + 1, mainDepot)).scalar().toInt();
                // A row that stored nothing had a barcode already taken and is counted as skipped,
                // not failed.
                ++(stored ? result.inserted : result.skipped);
            } catch (const SqlError& error) {
                c.execute(QStringLiteral("ROLLBACK TO SAVEPOINT import_row"));
                qWarning().noquote() << QStringLiteral("Import row error [%1]: %2")
                                            .arg(row.barcode, QString::fromUtf8(error.what()));
                // The error is kept with the row's file line, so the caller can report it and sort
                // it with the other errors.
                result.errors << ImportRowError{row.line, rowErrorText(error.message(), row.line)};
            }
            // ROLLBACK TO keeps the savepoint, so it is released on both paths and savepoints do
            // not pile up across rows.
            c.execute(QStringLiteral("RELEASE SAVEPOINT import_row"));
        }
    });
    return result;
}

ImportProgress ProductImportController::importFromUserCsv(const CsvImportOptions& options,
                                                          const ProgressCallback& onProgress)
{
    auto connection = getConnection();
    QFile file(options.path);
    openCsv(file);
    const QChar delimiter = detectFileDelimiter(file);

    // Counting the rows first gives every report its total and refuses a
    // file that is not UTF-8 before anything is written.
    qint64 lines = 0;
    try {
        CsvReader counter(file, delimiter);
        while (counter.skip()) ++lines;
    } catch (const CsvEncodingError&) {
        notUtf8(options.path);
    }
    ImportProgress progress;
    // Without a callback every report counts as accepted. A callback returning false stops the
    // import.
    auto report = [&](const ImportProgress& p) { return !onProgress || onProgress(p); };
    // A file without even a header line reports once with all counts at 0.
    if (lines == 0) {
        report(progress);
        return progress;
    }
    // The first line is the header, so 101 counted lines give a total of 100 data rows.
    progress.total = int(lines - 1);

    // Both snapshots are taken once. Barcodes stored by other writers later are caught by
    // kInsertRowsSql, not by this set.
    QSet<QString> barcodes = loadExistingBarcodes(*connection);
    QHash<QString, qint64> categories = loadCategoryCache(*connection);
    const FieldReader fields(options.mappings);

    // Files repeat a few category names on many rows: each is title-cased once.
    QHash<QString, QString> titles;
    // An empty cell takes the default category. Otherwise the raw name is tried first, then its
    // title form: "fruits secs" matches a category with exactly that name, else "Fruits Secs".
    // With createMissingCategories, the title form is created when absent, so the second lookup
    // then finds it. Otherwise an unknown name takes the default.
    auto resolveCategory = [&](const QString& c) -> qint64 {
        if (c.isEmpty()) return options.defaultCategoryId;
        auto known = titles.constFind(c);
        if (known == titles.constEnd()) known = titles.insert(c, toTitleCase(c));
        const QString& title = known.value();
        if (options.createMissingCategories && !categories.contains(title))
            categories.insert(title, createCategory(*connection, title));
        if (categories.contains(c)) return categories.value(c);
        if (categories.contains(title)) return categories.value(title);
        return options.defaultCategoryId;
    };
    // Every failure is counted, but at most kMaxKeptErrors messages are kept.
    auto fail = [&](qint64 line, const QString& message) {
        ++progress.failed;
        if (progress.errors.size() < ImportProgress::kMaxKeptErrors)
            progress.errors << ImportRowError{line, rowErrorText(message, line)};
    };
    // Errors from a flush count as failures under the same cap, and the batch is cleared for
    // reuse.
    auto flush = [&](QList<PendingRow>& batch) {
        const FlushResult r = flushBatch(*connection, batch);
        progress.inserted += r.inserted;
        progress.skipped += r.skipped;
        for (const ImportRowError& e : r.errors) {
            ++progress.failed;
            if (progress.errors.size() < ImportProgress::kMaxKeptErrors) progress.errors << e;
        }
        batch.clear();
    };

    // References come from the clock (to the millisecond) and 4 random
    // digits: rows of the same millisecond must not share one (the column is
    // unique). Those of the current millisecond are enough to remember.
    QSet<QString> references;
    QString referenceClock;
    // Keeps drawing until a reference not yet used in the current millisecond appears. The text
    // before the last '-' is the clock part, and a new clock empties the set, so the set only ever
    // holds the current millisecond's references.
    auto newReference = [&] {
        for (;;) {
            const QString reference = Product::generateUniqueReference();
            const QString clock = reference.left(reference.lastIndexOf(QLatin1Char('-')));
            if (clock != referenceClock) {
                references.clear();
                referenceClock = clock;
            }
            if (!references.contains(reference)) {
                references.insert(reference);
                return reference;
            }
        }
    };

    // The counting pass left the file at its end, so the real read must restart from the first
    // byte.
    file.seek(0);
    CsvReader reader(file, delimiter);
    CsvReader::Row line;
    QList<PendingRow> batch;
    batch.reserve(kBatchSize);
    reader.skip();   // the header
    // Stops at the counted total even when the reader could return more rows.
    for (int i = 0; i < progress.total && reader.next(line); ++i) {
        ++progress.processed;
        // A malformed row is a failure with the reader's own error text, and the import goes on
        // with the next row.
        if (line.isMalformed()) {
            fail(line.line, line.error);
            continue;
        }
        const QStringList& cells = line.cells;
        const QString name = fields.read(cells, Name);
        QString barcode = fields.read(cells, Barcode);
        // Rows without a name are skipped, and so are rows whose barcode is already stored or
        // appeared earlier in this file, because accepted barcodes join the set below. An empty
        // barcode never causes a skip.
        if (name.isEmpty() || (!barcode.isEmpty() && barcodes.contains(barcode))) {
            ++progress.skipped;
            continue;
        }

        PendingRow row;
        row.line = line.line;
        row.name = name;
        row.sku = fields.read(cells, Sku);
        row.description = fields.read(cells, Description);
        row.unitType = fields.read(cells, UnitType);
        row.brand = fields.read(cells, Brand);
        row.supplierInfo = fields.read(cells, SupplierInfo);
        row.imagePaths = fields.read(cells, ImagePaths);
        row.tags = fields.read(cells, Tags);
        QString category = fields.read(cells, Category);

        // The database cannot store a NUL character in a text.
        QString refusal;
        using TextField = std::pair<Field, const QString*>;
        // The first field holding a NUL ends the check and is named in the refusal.
        for (const auto& [field, text] : std::initializer_list<TextField>{
                 {Name, &row.name}, {Barcode, &barcode}, {Sku, &row.sku}, {Description, &row.description},
                 {UnitType, &row.unitType}, {Brand, &row.brand}, {SupplierInfo, &row.supplierInfo},
                 {ImagePaths, &row.imagePaths}, {Tags, &row.tags}, {Category, &category}}) {
            if (text->contains(QChar(0))) {
                refusal = QStringLiteral("\"%1\" holds a NUL character").arg(QLatin1String(kFieldKeys[field]));
                break;
            }
        }
        using NumberField = std::tuple<Field, double*, double>;
        for (const auto& [field, target, fallback] : std::initializer_list<NumberField>{
                 {PurchasePrice, &row.purchasePrice, options.defaultPurchasePrice},
                 {SellingPrice, &row.sellingPrice, options.defaultSellingPrice},
                 {StockQuantity, &row.stockQuantity, 0.0}, {MinStockAlert, &row.minStockAlert, 0.0},
                 {TaxRate, &row.taxRate, 0.0}}) {
            // Once any refusal is set, the remaining number fields are not read.
            if (!refusal.isEmpty()) break;
            const QString text = fields.read(cells, field);
            *target = fallback;
            // The target was preset to the fallback, and readNumber writes only a parsed number.
            // Text that is no number therefore keeps the option's default price, or 0 for the
            // other fields.
            if (readNumber(text, target) == NumberCell::NotFinite)
                refusal = QStringLiteral("\"%1\" is not a finite number: %2").arg(QLatin1String(kFieldKeys[field]), text);
        }
        // Stock may be 0 but not negative.
        if (refusal.isEmpty() && row.stockQuantity < 0)
            refusal = QStringLiteral("\"stock_quantity\" is negative: %1").arg(row.stockQuantity);
        if (refusal.isEmpty()) {
            // With selling 100, purchase 80 and tax 19, TTC is 119, the margin 20 and the margin
            // percentage 25. A purchase price of 0 or less gives a 0 percentage instead of
            // dividing by it.
            row.ttcPrice = row.sellingPrice * (1 + row.taxRate / 100);
            row.marginAmount = row.sellingPrice - row.purchasePrice;
            row.marginPercentage =
                row.purchasePrice > 0 ? (row.sellingPrice - row.purchasePrice) / row.purchasePrice * 100 : 0.0;
            // Finite inputs can still overflow here: a selling price of 1e308 with a tax rate of
            // 100 gives an infinite TTC.
            if (!std::isfinite(row.ttcPrice) || !std::isfinite(row.marginAmount) || !std::isfinite(row.marginPercentage))
                refusal = QStringLiteral("the prices and the tax rate are too large to compute with");
        }
        if (!refusal.isEmpty()) {
            fail(line.line, refusal);
            continue;
        }

        // The millisecond clock and the data-row index i together keep generated SKUs and barcodes
        // apart. Example: IMP-<ms>-7 for the eighth data row.
        const qint64 millis = QDateTime::currentMSecsSinceEpoch();
        if (row.sku.isEmpty()) row.sku = QStringLiteral("IMP-%1-%2").arg(millis).arg(i);
        const bool hadBarcode = !barcode.isEmpty();
        row.barcode = hadBarcode ? barcode : QStringLiteral("AUTO-%1-%2").arg(millis).arg(i);
        // An empty unit type defaults to "piece".
        if (row.unitType.isEmpty()) row.unitType = QStringLiteral("piece");
        row.reference = newReference();
        row.categoryId = resolveCategory(category);
        batch << row;
        // Only a real barcode enters the set. Generated AUTO- barcodes are never checked against
        // it.
        if (hadBarcode) barcodes.insert(barcode);
        if (batch.size() >= kBatchSize) flush(batch);
        // Skipped and failed rows also count as processed. Each report carries the current product
        // name on a copy, so progress itself keeps none.
        if (progress.processed % kReportEvery == 0 || progress.processed == progress.total) {
            ImportProgress p = progress;
            p.currentProduct = name;
            // Stopping returns at once. Rows still in the batch are not written, while batches
            // flushed earlier stay committed.
            if (!report(p)) return progress;
        }
    }
    // The last partial batch is stored here.
    if (!batch.isEmpty()) flush(batch);
    // Flush errors arrive after those of rows read later, so a stable sort by line restores file
    // order and keeps equal lines in arrival order.
    std::stable_sort(progress.errors.begin(), progress.errors.end(),
                     [](const ImportRowError& a, const ImportRowError& b) { return a.line < b.line; });
    // Set to the total even when the reader ended before reaching it.
    progress.processed = progress.total;
    progress.currentProduct.reset();
    report(progress);
    return progress;
}
