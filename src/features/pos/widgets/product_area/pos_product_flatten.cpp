/*
 * Turns a product list into table rows. For each product the search keeps, it adds one main row,
 * then a row per variant, then a row per packaging level read from the product's collisage maps.
 * Rows refer back to products and variants by position, so they are only meaningful with the same
 * list they were built from. Level fields are read by key with fallbacks when a key is missing,
 * null or empty.
 */
#include "features/pos/widgets/product_area/pos_product_flatten.h"

#include <limits>

namespace {

// Used as the barcode of a level that has none.
const QString kDash = QStringLiteral("\u2014");

bool contains(const QString& text, const QString& q)
{
    return text.contains(q, Qt::CaseInsensitive);
}

bool listed(const Product& p, const QString& q)
{
    // An empty query keeps every product. A product's own name or barcode is checked before its
    // variants and levels; its SKU is not searched.
    if (q.isEmpty() || contains(p.name, q) || contains(p.barcode, q)) return true;
    for (const ProductVariant& v : p.variants)
        if (contains(v.barcode, q) || contains(v.variantValue, q)) return true;
    // Level keys are read as strings; a missing key gives an empty string, which cannot contain a
    // non-empty query.
    for (const QVariantMap& level : p.collisage)
        if (contains(level.value(QStringLiteral("barcode")).toString(), q)
            || contains(level.value(QStringLiteral("groupName")).toString(), q)
            || contains(level.value(QStringLiteral("unitType")).toString(), q))
            return true;
    return false;
}

QString textOr(const QVariantMap& map, const QString& key, const QString& fallback)
{
    const QVariant value = map.value(key);
    // Missing, null and empty-text values all fall back, so a level with an empty groupName is
    // still named "Level n".
    if (!value.isValid() || value.isNull()) return fallback;
    const QString text = value.toString();
    return text.isEmpty() ? fallback : text;
}

}  // namespace

QString PosDisplayRow::typeName() const
{
    switch (type) {
    case Type::variant: return QStringLiteral("variant");
    case Type::collisage: return QStringLiteral("collisage");
    case Type::main: break;
    }
    return QStringLiteral("main");
}

const ProductVariant* PosDisplayRow::variantIn(const QList<Product>& products) const
{
    const Product& p = products.at(product);
    // An index of -1 or one out of range yields null; product itself must be a valid position in
    // products.
    return variant >= 0 && variant < p.variants.size() ? &p.variants.at(variant) : nullptr;
}

QList<PosDisplayRow> flattenPosProductsForDisplay(const QList<Product>& products, const QString& query)
{
    const QString q = query.trimmed();
    QList<PosDisplayRow> rows;
    // The reserve covers only the main rows; variant and level rows grow the list further.
    rows.reserve(products.size());
    for (int n = 0; n < products.size(); ++n) {
        const Product& p = products.at(n);
        if (!listed(p, q)) continue;
        PosDisplayRow main;
        main.product = n;
        main.displayName = p.name;
        main.barcode = p.barcode;
        main.unit = p.unitType;
        main.stock = p.stockQuantity;
        main.price = p.sellingPrice;
        rows.append(main);
        for (int v = 0; v < p.variants.size(); ++v) {
            const ProductVariant& variant = p.variants.at(v);
            PosDisplayRow row;
            row.type = PosDisplayRow::Type::variant;
            row.product = n;
            row.variant = v;
            // For example, variantType "Size" and variantValue "L" give "Size: L".
            row.displayName = variant.variantType + QStringLiteral(": ") + variant.variantValue;
            row.barcode = variant.barcode;
            row.unit = p.unitType;
            row.stock = variant.stockQuantity;
            row.price = variant.price;
            rows.append(row);
        }
        for (int l = 0; l < p.collisage.size(); ++l) {
            const QVariantMap& level = p.collisage.at(l);
            PosDisplayRow row;
            row.type = PosDisplayRow::Type::collisage;
            row.product = n;
            // Levels count from 1 so that 0 keeps meaning "not a level" on main and variant rows.
            row.level = l + 1;
            row.displayName = textOr(level, QStringLiteral("groupName"), QStringLiteral("Level ") + QString::number(l + 1));
            row.barcode = textOr(level, QStringLiteral("barcode"), kDash);
            row.unit = textOr(level, QStringLiteral("unitType"), p.unitType);
            const QVariant perGroup = level.value(QStringLiteral("quantityPerGroup"));
            // A missing or null quantityPerGroup counts as 1, so that level shows the product's
            // own stock.
            const double factor = perGroup.isValid() && !perGroup.isNull() ? perGroup.toDouble() : 1.0;
            // For example, stock 24 with 6 per group gives 4. A factor of 0 or below, including
            // text that reads as 0, gives NaN, which marks the row as unsellable.
            row.stock = factor > 0 ? p.stockQuantity / factor : std::numeric_limits<double>::quiet_NaN();
            const QVariant price = level.value(QStringLiteral("price"));
            // A level without its own price sells at the product's selling price.
            row.price = price.isValid() && !price.isNull() ? price.toDouble() : p.sellingPrice;
            rows.append(row);
        }
    }
    return rows;
}
