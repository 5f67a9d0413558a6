/*
 * Builds ProductVariant records in two ways and writes them back out. fromMap reads a key-value
 * map through the productvalues helpers. fromRow reads a result row at positions that Columns::of
 * looked up once per result, and shares a RowReader across rows so repeated texts and timestamps
 * are reused. toMap writes the same keys that fromMap reads, with the image list joined by "," and
 * both dates as ISO text.
 */
#include "features/product/models/product_variant.h"

#include "features/product/models/model_values.h"
#include "features/product/models/row_reading.h"

#include <stdexcept>

using namespace productvalues;

namespace {

// The map form has no RowReader, so a missing or unparsable date is turned here into the same kind
// of std::invalid_argument the row form raises, naming the key.
QDateTime requireDateTime(const QVariantMap& map, const QString& key)
{
    const auto value = parseDateTime(map.value(key));
    if (!value) {
        throw std::invalid_argument(
            QStringLiteral("Invalid value for \"%1\": not a date-time").arg(key).toStdString());
    }
    return *value;
}

}  // namespace

// id, product_id, stock_quantity and price are required reads that throw. The three texts go
// through textOr instead, and image_paths goes through splitList.
ProductVariant ProductVariant::fromMap(const QVariantMap& map)
{
    ProductVariant v;
    v.id = requireInt(map, QStringLiteral("id"));
    v.productId = requireInt(map, QStringLiteral("product_id"));
    v.variantType = textOr(map, QStringLiteral("variant_type"));
    v.variantValue = textOr(map, QStringLiteral("variant_value"));
    v.barcode = textOr(map, QStringLiteral("barcode"));
    v.stockQuantity = requireDouble(map, QStringLiteral("stock_quantity"));
    v.price = requireDouble(map, QStringLiteral("price"));
    v.imagePaths = splitList(map.value(QStringLiteral("image_paths")));
    v.createdAt = requireDateTime(map, QStringLiteral("created_at"));
    v.lastUpdate = requireDateTime(map, QStringLiteral("last_update"));
    return v;
}

// Every column is looked up by name before any row is read, so a missing one throws once up front
// and fromRow can index without checks.
ProductVariant::Columns ProductVariant::Columns::of(const PgRows& rows)
{
    return {rows.requireColumn("id"),           rows.requireColumn("product_id"),
            rows.requireColumn("variant_type"), rows.requireColumn("variant_value"),
            rows.requireColumn("barcode"),      rows.requireColumn("stock_quantity"),
            rows.requireColumn("price"),        rows.requireColumn("image_paths"),
            rows.requireColumn("created_at"),   rows.requireColumn("last_update")};
}

// variant_type and variant_value go through the reader's shared text because few values repeat
// across many rows. The barcode is read plainly. Both dates are required and throw when NULL.
ProductVariant ProductVariant::fromRow(const PgRow& row, const Columns& c, RowReader& reader)
{
    ProductVariant v;
    v.id = row.integer(c.id);
    v.productId = row.integer(c.productId);
    v.variantType = reader.sharedText(row, c.variantType);
    v.variantValue = reader.sharedText(row, c.variantValue);
    v.barcode = row.text(c.barcode);
    v.stockQuantity = row.number(c.stockQuantity);
    v.price = row.number(c.price);
    v.imagePaths = RowReader::splitList(row, c.imagePaths);
    v.createdAt = reader.requireDateTime(row, c.createdAt);
    v.lastUpdate = reader.requireDateTime(row, c.lastUpdate);
    return v;
}

QVariantMap ProductVariant::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("product_id"), productId},
        {QStringLiteral("variant_type"), variantType},
        {QStringLiteral("variant_value"), variantValue},
        {QStringLiteral("barcode"), barcode},
        {QStringLiteral("stock_quantity"), stockQuantity},
        {QStringLiteral("price"), price},
        {QStringLiteral("image_paths"), imagePaths.join(QLatin1Char(','))},
        {QStringLiteral("created_at"), isoText(createdAt)},
        {QStringLiteral("last_update"), isoText(lastUpdate)},
    };
}
