/*
 * Builds products from loose maps and from database rows, and writes them back to maps. fromMap
 * reads leniently with defaults. Columns::of resolves the result set's column indexes once, so
 * fromRow can read each row by index through a RowReader. toMap writes the map form that fromMap
 * reads back. The other members work on one product: stock conversion through the collisage
 * levels, the Favorable tag, and image files handled through FileUtils.
 */
#include "features/product/models/product.h"

#include "core/helpers/value_helpers.h"
#include "core/utils/file_utils.h"
#include "features/product/models/model_values.h"
#include "features/product/models/row_reading.h"

#include <QFileInfo>
#include <QRandomGenerator>

using namespace productvalues;

const QString Product::kFavorableTag = QStringLiteral("Favorable");

namespace {

bool isWebAddress(const QString& path)
{
    return path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
}

}  // namespace

Product::Product()
{
    // Both timestamps take the same instant, so a fresh product has lastUpdate equal to
    // creationDate.
    creationDate = QDateTime::currentDateTime();
    lastUpdate = creationDate;
}

Product Product::fromMap(const QVariantMap& map)
{
    Product p;
    // -1 marks a product with no id yet, the same value article uses.
    p.id = intOr(map, QStringLiteral("id"), -1);
    p.sku = textOr(map, QStringLiteral("sku"));
    // reference stays nothing for a missing or null key, unlike the other texts, which fall back
    // to an empty string.
    p.reference = isNull(map.value(QStringLiteral("reference")))
        ? std::nullopt : std::optional<QString>(textOr(map, QStringLiteral("reference")));
    p.name = textOr(map, QStringLiteral("name"));
    p.description = textOr(map, QStringLiteral("description"));
    p.barcode = textOr(map, QStringLiteral("barcode"));
    p.categoryId = intOr(map, QStringLiteral("category_id"), 0);
    p.purchasePrice = doubleOr(map, QStringLiteral("purchase_price"), 0);
    p.sellingPrice = doubleOr(map, QStringLiteral("selling_price"), 0);
    p.stockQuantity = quill::d(map.value(QStringLiteral("stock_quantity")));
    p.minStockAlert = doubleOr(map, QStringLiteral("min_stock_alert"), 0);
    p.unitType = textOr(map, QStringLiteral("unit_type"), QStringLiteral("piece"));
    p.brand = textOr(map, QStringLiteral("brand"));
    p.supplierInfo = textOr(map, QStringLiteral("supplier_info"));
    p.expiryDate = parseDateTime(map.value(QStringLiteral("expiry_date")));
    p.isDiscounted = boolOr(map, QStringLiteral("is_discounted"), false);
    p.discountPercentage = doubleOr(map, QStringLiteral("discount_percentage"), 0);
    p.taxRate = doubleOr(map, QStringLiteral("tax_rate"), 0);
    p.imagePaths = splitList(map.value(QStringLiteral("image_paths")));
    const QDateTime now = QDateTime::currentDateTime();
    // Both key spellings are accepted. creation_date wins whenever it is present, even as a null,
    // and created_at is read only when creation_date is absent. A missing or unparsable date
    // becomes the current time, as does last_update below.
    const QVariant created = map.contains(QStringLiteral("creation_date"))
        ? map.value(QStringLiteral("creation_date")) : map.value(QStringLiteral("created_at"));
    p.creationDate = parseDateTime(created).value_or(now);
    const QVariant updated = map.contains(QStringLiteral("last_update"))
        ? map.value(QStringLiteral("last_update")) : map.value(QStringLiteral("updated_at"));
    p.lastUpdate = parseDateTime(updated).value_or(now);
    p.tags = splitList(map.value(QStringLiteral("tags")));
    p.notes = textOr(map, QStringLiteral("notes"));
    // Each collisage entry is kept as a map; a missing key gives an empty list, so the product has
    // no levels.
    for (const QVariant& entry : map.value(QStringLiteral("collisage")).toList())
        p.collisage << entry.toMap();
    p.dailyPriceUpdate = boolOr(map, QStringLiteral("daily_price_update"), false);
    p.isWeighted = boolOr(map, QStringLiteral("is_weighted"), false);
    // These two flags go through parseBool, so integers and texts such as "t" or "0" are accepted,
    // whereas the boolOr fields throw on anything but a bool.
    p.isMatierePremiere = parseBool(map.value(QStringLiteral("is_matiere_premiere")), false);
    p.isSallable = parseBool(map.value(QStringLiteral("is_sallable")), true);
    for (const QVariant& entry : map.value(QStringLiteral("variants")).toList())
        p.variants << ProductVariant::fromMap(entry.toMap());
    p.isActive = boolOr(map, QStringLiteral("is_active"), true);
    p.ttcPrice = doubleOr(map, QStringLiteral("ttc_price"), 0);
    p.wholesalePrice = doubleOr(map, QStringLiteral("wholesale_price"), 0);
    p.semiWholesalePrice = doubleOr(map, QStringLiteral("semi_wholesale_price"), 0);
    p.superWholesalePrice = doubleOr(map, QStringLiteral("super_wholesale_price"), 0);
    p.marginPercentage = doubleOr(map, QStringLiteral("margin_percentage"), 0);
    p.marginAmount = doubleOr(map, QStringLiteral("margin_amount"), 0);
    return p;
}

// Every column except depot_stock is fetched with requireColumn. depot_stock comes from column()
// because productsql::columns adds it only when a stock expression is given, and fromRow reads a
// negative index as no stock column.
Product::Columns Product::Columns::of(const PgRows& rows)
{
    Columns c;
    c.id = rows.requireColumn("id");
    c.sku = rows.requireColumn("sku");
    c.reference = rows.requireColumn("reference");
    c.name = rows.requireColumn("name");
    c.description = rows.requireColumn("description");
    c.barcode = rows.requireColumn("barcode");
    c.categoryId = rows.requireColumn("category_id");
    c.purchasePrice = rows.requireColumn("purchase_price");
    c.sellingPrice = rows.requireColumn("selling_price");
    c.minStockAlert = rows.requireColumn("min_stock_alert");
    c.unitType = rows.requireColumn("unit_type");
    c.brand = rows.requireColumn("brand");
    c.supplierInfo = rows.requireColumn("supplier_info");
    c.expiryDate = rows.requireColumn("expiry_date");
    c.isDiscounted = rows.requireColumn("is_discounted");
    c.discountPercentage = rows.requireColumn("discount_percentage");
    c.taxRate = rows.requireColumn("tax_rate");
    c.imagePaths = rows.requireColumn("image_paths");
    c.creationDate = rows.requireColumn("creation_date");
    c.lastUpdate = rows.requireColumn("last_update");
    c.tags = rows.requireColumn("tags");
    c.notes = rows.requireColumn("notes");
    c.dailyPriceUpdate = rows.requireColumn("daily_price_update");
    c.stock = rows.column("depot_stock");
    c.isWeighted = rows.requireColumn("is_weighted");
    c.isActive = rows.requireColumn("is_active");
    c.ttcPrice = rows.requireColumn("ttc_price");
    c.wholesalePrice = rows.requireColumn("wholesale_price");
    c.semiWholesalePrice = rows.requireColumn("semi_wholesale_price");
    c.superWholesalePrice = rows.requireColumn("super_wholesale_price");
    c.marginPercentage = rows.requireColumn("margin_percentage");
    c.marginAmount = rows.requireColumn("margin_amount");
    c.isMatierePremiere = rows.requireColumn("is_matiere_premiere");
    c.isSallable = rows.requireColumn("is_sallable");
    return c;
}

Product Product::fromRow(const PgRow& row, const Columns& c, RowReader& reader)
{
    // Built with the Unset tag instead of the default constructor, which reads the clock.
    // collisage and variants are not read from the row.
    Product p{Unset{}};
    p.id = row.integer(c.id);
    p.sku = row.text(c.sku);
    p.reference = row.optionalText(c.reference);
    p.name = row.text(c.name);
    p.description = row.text(c.description);
    p.barcode = row.text(c.barcode);
    p.categoryId = row.integer(c.categoryId);
    p.purchasePrice = row.number(c.purchasePrice);
    p.sellingPrice = row.number(c.sellingPrice);
    // Without a depot_stock column the stock is 0, and a null stock value is 0 too.
    p.stockQuantity = c.stock < 0 ? 0 : row.numberOr(c.stock, 0);
    p.minStockAlert = row.number(c.minStockAlert);
    p.unitType = reader.sharedText(row, c.unitType);
    p.brand = reader.sharedText(row, c.brand);
    p.supplierInfo = reader.sharedText(row, c.supplierInfo);
    p.expiryDate = reader.dateTime(row, c.expiryDate);
    p.isDiscounted = row.boolean(c.isDiscounted);
    p.discountPercentage = row.number(c.discountPercentage);
    p.taxRate = row.number(c.taxRate);
    p.imagePaths = RowReader::splitList(row, c.imagePaths);
    p.creationDate = reader.requireDateTime(row, c.creationDate);
    p.lastUpdate = reader.requireDateTime(row, c.lastUpdate);
    p.tags = RowReader::splitList(row, c.tags);
    p.notes = row.text(c.notes);
    p.dailyPriceUpdate = RowReader::flagOrOne(row, c.dailyPriceUpdate);
    p.isWeighted = row.boolean(c.isWeighted);
    p.isActive = row.booleanOr(c.isActive, true);
    p.ttcPrice = row.numberOr(c.ttcPrice, 0);
    p.wholesalePrice = row.numberOr(c.wholesalePrice, 0);
    p.semiWholesalePrice = row.numberOr(c.semiWholesalePrice, 0);
    p.superWholesalePrice = row.numberOr(c.superWholesalePrice, 0);
    p.marginPercentage = row.numberOr(c.marginPercentage, 0);
    p.marginAmount = row.numberOr(c.marginAmount, 0);
    // The defaults false and true match those fromMap uses for these two flags.
    p.isMatierePremiere = RowReader::parseBool(row, c.isMatierePremiere, false);
    p.isSallable = RowReader::parseBool(row, c.isSallable, true);
    return p;
}

// Lists are joined with "," and dates written with isoText, so fromMap's splitList and
// parseDateTime read them back. A tag that contains a comma comes back as two tags. An unset
// reference or expiry date is written as a null QVariant, which fromMap turns back into nothing.
QVariantMap Product::toMap() const
{
    QVariantList levels;
    for (const QVariantMap& entry : collisage) levels << entry;
    QVariantList variantMaps;
    for (const ProductVariant& v : variants) variantMaps << v.toMap();
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("sku"), sku},
        {QStringLiteral("reference"), reference ? QVariant(*reference) : QVariant()},
        {QStringLiteral("name"), name},
        {QStringLiteral("description"), description},
        {QStringLiteral("barcode"), barcode},
        {QStringLiteral("category_id"), categoryId},
        {QStringLiteral("purchase_price"), purchasePrice},
        {QStringLiteral("selling_price"), sellingPrice},
        {QStringLiteral("stock_quantity"), stockQuantity},
        {QStringLiteral("min_stock_alert"), minStockAlert},
        {QStringLiteral("unit_type"), unitType},
        {QStringLiteral("brand"), brand},
        {QStringLiteral("supplier_info"), supplierInfo},
        {QStringLiteral("expiry_date"), expiryDate ? QVariant(isoText(*expiryDate)) : QVariant()},
        {QStringLiteral("is_discounted"), isDiscounted},
        {QStringLiteral("discount_percentage"), discountPercentage},
        {QStringLiteral("tax_rate"), taxRate},
        {QStringLiteral("image_paths"), imagePaths.join(QLatin1Char(','))},
        {QStringLiteral("creation_date"), isoText(creationDate)},
        {QStringLiteral("last_update"), isoText(lastUpdate)},
        {QStringLiteral("tags"), tags.join(QLatin1Char(','))},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("collisage"), levels},
        {QStringLiteral("daily_price_update"), dailyPriceUpdate},
        {QStringLiteral("is_weighted"), isWeighted},
        {QStringLiteral("is_matiere_premiere"), isMatierePremiere},
        {QStringLiteral("is_sallable"), isSallable},
        {QStringLiteral("variants"), variantMaps},
        {QStringLiteral("is_active"), isActive},
        {QStringLiteral("ttc_price"), ttcPrice},
        {QStringLiteral("wholesale_price"), wholesalePrice},
        {QStringLiteral("semi_wholesale_price"), semiWholesalePrice},
        {QStringLiteral("super_wholesale_price"), superWholesalePrice},
        {QStringLiteral("margin_percentage"), marginPercentage},
        {QStringLiteral("margin_amount"), marginAmount},
    };
}

// Accepts a bool, an integer (any nonzero value is true), or the texts "true", "t", "1" and
// "false", "f", "0" in any case and with blanks around. Any other kind or text, such as "yes",
// gives defaultValue.
bool Product::parseBool(const QVariant& value, bool defaultValue)
{
    if (isNull(value)) return defaultValue;
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (quill::isInteger(value)) return value.toLongLong() != 0;
    if (value.typeId() != QMetaType::QString) return defaultValue;
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("t") || text == QLatin1String("1")) return true;
    if (text == QLatin1String("false") || text == QLatin1String("f") || text == QLatin1String("0")) return false;
    return defaultValue;
}

// Joins the last 8 digits of the millisecond clock and a random number padded to 4 digits. For
// example, a clock ending in 12345678 with random 42 gives "PRD-12345678-0042". Two calls in the
// same millisecond collide only when their random parts match.
QString Product::generateUniqueReference()
{
    const QString millis = QString::number(QDateTime::currentMSecsSinceEpoch());
    const int random = int(QRandomGenerator::global()->bounded(10000));
    return QStringLiteral("PRD-%1-%2").arg(millis.right(8)).arg(random, 4, 10, QLatin1Char('0'));
}

// A product for the given barcode and amount. Its buying and selling prices both equal the amount,
// its description reads "<amount> DZD", and its stock starts at 100.
Product Product::article(const QString& barcode, int amount)
{
    Product p;
    p.id = -1;
    p.name = QStringLiteral("Feuille");
    p.sku = QStringLiteral("sku");
    p.unitType = QStringLiteral("feuille");
    p.description = QStringLiteral("%1 DZD").arg(amount);
    p.reference = generateUniqueReference();
    p.barcode = barcode;
    p.categoryId = 1;
    p.purchasePrice = amount;
    p.sellingPrice = amount;
    p.stockQuantity = 100;
    p.minStockAlert = 1;
    return p;
}

// Multiplies the quantity by quantityPerGroup of each of the first level entries, capped at the
// number of entries; an entry whose value does not parse counts as 1. For example, with levels 12
// and 6 and quantity 3, level 2 gives 3*12*6 = 216, and level 5 also uses only those two levels.
double Product::convertToPieces(int level, double quantity) const
{
    if (level <= 0 || collisage.isEmpty()) return quantity;
    double pieces = quantity;
    const qsizetype count = std::min<qsizetype>(level, collisage.size());
    for (qsizetype n = 0; n < count; ++n) {
        bool ok = false;
        const double factor = quill::textForm(collisage.at(n).value(QStringLiteral("quantityPerGroup")))
                                  .trimmed().toDouble(&ok);
        pieces *= ok ? factor : 1.0;
    }
    return pieces;
}

// For a weighted product the quantity is returned unchanged, whatever the level.
double Product::stockPieces(int level, double quantity) const
{
    return isWeighted ? quantity : convertToPieces(level, quantity);
}

// Tags are compared trimmed and case-insensitively, so " favorable " counts.
bool Product::isFavorable() const
{
    const QString wanted = kFavorableTag.toLower();
    for (const QString& tag : tags) {
        if (tag.trimmed().toLower() == wanted) return true;
    }
    return false;
}

// Removes only the first matching tag and returns false, or appends kFavorableTag and returns
// true; the result is the new favorable state. With duplicate matching tags, one remains after a
// removal, so isFavorable still reports true.
bool Product::toggleFavorableTag()
{
    QStringList copy = tags;
    const QString wanted = kFavorableTag.toLower();
    for (qsizetype n = 0; n < copy.size(); ++n) {
        if (copy.at(n).trimmed().toLower() == wanted) {
            copy.removeAt(n);
            tags = copy;
            return false;
        }
    }
    copy << kFavorableTag;
    tags = copy;
    return true;
}

// Web addresses are kept as given. A UNC path or a product image path is kept when the file
// exists. Anything else is copied by FileUtils::saveImage under the product id, and the copy's
// path is kept.
void Product::saveImages(const QStringList& files)
{
    QStringList newPaths;
    QStringList copied;
    const QString productId = QString::number(id);
    try {
        for (const QString& file : files) {
            if (isWebAddress(file)) {
                newPaths << file;
            } else if ((file.startsWith(QLatin1String("\\\\")) || FileUtils::isProductImagePath(file))
                       && QFileInfo::exists(file)) {
                newPaths << file;
            } else {
                const QString saved = FileUtils::saveImage(file, productId);
                newPaths << saved;
                copied << saved;
            }
        }
        // Runs only after every file has been handled, so a file saved just now is already in
        // newPaths and is not deleted as a leftover.
        for (const QString& stored : FileUtils::getProductImages(productId)) {
            if (!newPaths.contains(stored)) FileUtils::deleteImage(stored);
        }
    } catch (...) {
        // On any exception the files copied by this call are deleted and the exception is
        // rethrown. imagePaths is replaced only after every step has succeeded.
        for (const QString& path : copied) FileUtils::deleteImage(path);
        throw;
    }
    imagePaths = newPaths;
}

void Product::deleteAllImages()
{
    // Web addresses are skipped because they are not local files. The list is cleared either way.
    for (const QString& path : imagePaths) {
        if (!isWebAddress(path)) FileUtils::deleteImage(path);
    }
    imagePaths.clear();
}
