/*
 * Loads products together with their packaging levels (collisage) and variants. Each listing query
 * selects the shared column list from productsql::columns, with a stock expression chosen per
 * query. readProducts turns the rows into products, then attachCollisageAndVariants fetches the
 * levels and variants of the whole batch in two more queries and files them under their product by
 * id. The depot comes from the DepotScope passed in, and listings that need one throw when it has
 * none. productFromRow and levelFromRow read name-keyed maps, while the batch readers resolve
 * column positions once per result and then read each row by index.
 */
#include "features/product/controllers/product_controller.h"

#include "core/database/database_helper.h"
#include "core/database/pg_rows.h"
#include "core/helpers/value_helpers.h"

#include "features/product/controllers/product_sql.h"
#include "features/product/models/model_values.h"
#include "features/product/models/row_reading.h"

#include <QHash>
#include <stdexcept>

using namespace productvalues;

namespace productsql {

// A given stock expression is placed between the fixed columns and always aliased depot_stock, the
// name productFromRow reads as stock (0 when absent); an empty expression leaves the column out.
QString columns(const QString& stockExpression)
{
    QString list = QStringLiteral(
        "p.id, p.sku, p.reference, p.name, p.description, p.barcode, p.category_id, p.purchase_price, "
        "p.selling_price, p.min_stock_alert, p.unit_type, p.brand, p.supplier_info, p.expiry_date, "
        "p.is_discounted, p.discount_percentage, p.tax_rate, p.image_paths, p.creation_date, p.last_update, "
        "p.tags, p.notes, p.daily_price_update, ");
    if (!stockExpression.isEmpty()) list += stockExpression + QStringLiteral(" AS depot_stock, ");
    list += QStringLiteral(
        "p.is_weighted, p.is_active, p.ttc_price, p.wholesale_price, p.semi_wholesale_price, "
        "p.super_wholesale_price, p.margin_percentage, p.margin_amount, p.is_matiere_premiere, p.is_sallable");
    return list;
}

// A product with no stock row in the depot counts as 0.
const QString kDepotStock = QStringLiteral("COALESCE(pds.quantity, 0)");
const QString kLevelColumns = QStringLiteral(
    "level, group_name, unit_type, quantity_per_group, barcode, price, purchase_price");

}  // namespace productsql

std::shared_ptr<PgConnection> ProductController::getConnection()
{
    return DatabaseHelper::getConnection();
}

qint64 ProductController::workingDepotId(const DepotScope& context)
{
    // Throws when the scope has no current depot; callers rely on this to stop before any SQL
    // runs.
    if (!context.currentDepotId) throw std::runtime_error("No depot available");
    return *context.currentDepotId;
}

// Backslashes are doubled first, so the backslashes added for % and _ are not doubled again.
// Example: "50%_off" becomes "%50\%\_off%", which matches that literal text anywhere in a value.
QString ProductController::containsPattern(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

Product ProductController::productFromRow(const QVariantMap& row)
{
    Product p;
    p.id = requireInt(row, QStringLiteral("id"));
    p.sku = textOr(row, QStringLiteral("sku"));
    const QVariant reference = row.value(QStringLiteral("reference"));
    p.reference = isNull(reference) ? std::nullopt : std::optional<QString>(reference.toString());
    p.name = textOr(row, QStringLiteral("name"));
    p.description = textOr(row, QStringLiteral("description"));
    p.barcode = textOr(row, QStringLiteral("barcode"));
    p.categoryId = requireInt(row, QStringLiteral("category_id"));
    p.purchasePrice = requireDouble(row, QStringLiteral("purchase_price"));
    p.sellingPrice = requireDouble(row, QStringLiteral("selling_price"));
    p.stockQuantity = doubleOr(row, QStringLiteral("depot_stock"), 0);
    p.minStockAlert = requireDouble(row, QStringLiteral("min_stock_alert"));
    p.unitType = textOr(row, QStringLiteral("unit_type"));
    p.brand = textOr(row, QStringLiteral("brand"));
    p.supplierInfo = textOr(row, QStringLiteral("supplier_info"));
    p.expiryDate = parseDateTime(row.value(QStringLiteral("expiry_date")));
    // Both flags must be present in the row; a NULL is rejected with invalid_argument, not read as
    // false.
    if (isNull(row.value(QStringLiteral("is_discounted"))) || isNull(row.value(QStringLiteral("is_weighted"))))
        throw std::invalid_argument("Invalid product row: missing flag");
    p.isDiscounted = boolOr(row, QStringLiteral("is_discounted"), false);
    p.isWeighted = boolOr(row, QStringLiteral("is_weighted"), false);
    p.discountPercentage = requireDouble(row, QStringLiteral("discount_percentage"));
    p.taxRate = requireDouble(row, QStringLiteral("tax_rate"));
    p.imagePaths = splitList(row.value(QStringLiteral("image_paths")));
    p.tags = splitList(row.value(QStringLiteral("tags")));
    const auto created = parseDateTime(row.value(QStringLiteral("creation_date")));
    const auto updated = parseDateTime(row.value(QStringLiteral("last_update")));
    // A missing creation or update date also rejects the whole row.
    if (!created || !updated) throw std::invalid_argument("Invalid product row: missing date");
    p.creationDate = *created;
    p.lastUpdate = *updated;
    p.notes = textOr(row, QStringLiteral("notes"));
    const QVariant daily = row.value(QStringLiteral("daily_price_update"));
    // daily_price_update may come back as a boolean or as a number; only the number 1 counts as
    // true, and any other number, text or NULL counts as false.
    p.dailyPriceUpdate = daily.typeId() == QMetaType::Bool ? daily.toBool()
        : (quill::isNumber(daily) && daily.toLongLong() == 1);
    p.isActive = boolOr(row, QStringLiteral("is_active"), true);
    p.ttcPrice = doubleOr(row, QStringLiteral("ttc_price"), 0);
    p.wholesalePrice = doubleOr(row, QStringLiteral("wholesale_price"), 0);
    p.semiWholesalePrice = doubleOr(row, QStringLiteral("semi_wholesale_price"), 0);
    p.superWholesalePrice = doubleOr(row, QStringLiteral("super_wholesale_price"), 0);
    p.marginPercentage = doubleOr(row, QStringLiteral("margin_percentage"), 0);
    p.marginAmount = doubleOr(row, QStringLiteral("margin_amount"), 0);
    // When missing, is_matiere_premiere defaults to false and is_sallable to true.
    p.isMatierePremiere = Product::parseBool(row.value(QStringLiteral("is_matiere_premiere")), false);
    p.isSallable = Product::parseBool(row.value(QStringLiteral("is_sallable")), true);
    return p;
}

QVariantMap ProductController::levelFromRow(const QVariantMap& row)
{
    const QVariant barcode = row.value(QStringLiteral("barcode"));
    QVariant price;
    // The price is read as text and parsed; NULL or text that does not parse leaves an invalid
    // QVariant, so callers can tell "no level price" from a price of 0.
    if (!isNull(row.value(QStringLiteral("price")))) {
        bool ok = false;
        const double value = textOr(row, QStringLiteral("price")).toDouble(&ok);
        if (ok) price = value;
    }
    return {
        {QStringLiteral("level"), int(requireInt(row, QStringLiteral("level")))},
        {QStringLiteral("groupName"), textOr(row, QStringLiteral("group_name"))},
        {QStringLiteral("unitType"), textOr(row, QStringLiteral("unit_type"))},
        {QStringLiteral("quantityPerGroup"), requireDouble(row, QStringLiteral("quantity_per_group"))},
        {QStringLiteral("barcode"), isNull(barcode) ? QVariant() : QVariant(barcode.toString())},
        {QStringLiteral("price"), price},
        {QStringLiteral("purchasePrice"), doubleOr(row, QStringLiteral("purchase_price"), 0)},
    };
}

bool ProductController::allowAllDepots(const DepotScope& context, bool allDepots)
{
    // All depots only when the caller asks and the scope is not pinned to a depot; a scoped depot
    // always limits the listing to its own products.
    return allDepots && !context.scopedDepotId;
}

namespace {

// The positions of the packaging-level columns of productsql::kLevelColumns.
struct LevelColumns
{
    int level, groupName, unitType, quantityPerGroup, barcode, price, purchasePrice;

    // The column positions are looked up once per result, so each row after that is read by index.
    static LevelColumns of(const PgRows& rows)
    {
        return {rows.requireColumn("level"),    rows.requireColumn("group_name"),
                rows.requireColumn("unit_type"), rows.requireColumn("quantity_per_group"),
                rows.requireColumn("barcode"),  rows.requireColumn("price"),
                rows.requireColumn("purchase_price")};
    }
};

QVariantMap levelEntry(const PgRow& row, const LevelColumns& c, RowReader& reader)
{
    QVariant price;
    // Same keys and price rule as levelFromRow, but reading by position, with one reader shared
    // across the rows of a result.
    if (!row.isNull(c.price)) {
        bool ok = false;
        const double value = row.raw(c.price).toDouble(&ok);
        if (ok) price = value;
    }
    return {
        {QStringLiteral("level"), int(row.integer(c.level))},
        {QStringLiteral("groupName"), reader.sharedText(row, c.groupName)},
        {QStringLiteral("unitType"), reader.sharedText(row, c.unitType)},
        {QStringLiteral("quantityPerGroup"), row.number(c.quantityPerGroup)},
        {QStringLiteral("barcode"), row.isNull(c.barcode) ? QVariant() : QVariant(row.text(c.barcode))},
        {QStringLiteral("price"), price},
        {QStringLiteral("purchasePrice"), row.numberOr(c.purchasePrice, 0)},
    };
}

QList<QVariantMap> levelEntries(const PgRows& rows)
{
    QList<QVariantMap> out;
    // An empty result returns before any column positions are looked up.
    if (rows.isEmpty()) return out;
    const LevelColumns columns = LevelColumns::of(rows);
    RowReader reader;
    out.reserve(rows.size());
    for (const PgRow& row : rows) out << levelEntry(row, columns, reader);
    return out;
}

QList<ProductVariant> variantsOf(const PgRows& rows)
{
    QList<ProductVariant> out;
    if (rows.isEmpty()) return out;
    const auto columns = ProductVariant::Columns::of(rows);
    RowReader reader;
    out.reserve(rows.size());
    for (const PgRow& row : rows) out << ProductVariant::fromRow(row, columns, reader);
    return out;
}

// The ids as one integer-array parameter, written straight as its literal.
QString idArray(const QList<Product>& products)
{
    // Example: ids 5, 12 and 40 give "{5,12,40}", which is bound as @ids and cast to bigint[] in
    // the SQL; the reserve allows about eight characters per id.
    QString literal;
    literal.reserve(products.size() * 8 + 2);
    literal += QLatin1Char('{');
    for (qsizetype n = 0; n < products.size(); ++n) {
        if (n) literal += QLatin1Char(',');
        literal += QString::number(products.at(n).id);
    }
    literal += QLatin1Char('}');
    return literal;
}

}  // namespace

QList<Product> ProductController::productsFromRows(const PgRows& rows)
{
    QList<Product> products;
    // With no rows there are no columns to look up, so an empty list is returned at once.
    if (rows.isEmpty()) return products;
    const Product::Columns columns = Product::Columns::of(rows);
    RowReader reader;
    products.reserve(rows.size());
    for (const PgRow& row : rows) products.emplace_back(Product::fromRow(row, columns, reader));
    return products;
}

std::optional<Product> ProductController::firstWithLevelsAndVariants(PgConnection& connection, const PgRows& rows)
{
    // Only the first row is used; no rows means no product.
    if (rows.isEmpty()) return std::nullopt;
    RowReader reader;
    Product product = Product::fromRow(rows.row(0), Product::Columns::of(rows), reader);
    const QVariantMap byId{{QStringLiteral("id"), product.id}};
    // For a single product the levels, ordered by level, and the variants come from two queries
    // filtered by its id.
    product.collisage = levelEntries(connection.queryPrepared(
        QStringLiteral("SELECT %1 FROM collisage_levels WHERE product_id = @id ORDER BY level")
            .arg(productsql::kLevelColumns),
        byId));
    product.variants =
        variantsOf(connection.queryPrepared(QStringLiteral("SELECT * FROM product_variants WHERE product_id = @id"), byId));
    return product;
}

QList<Product> ProductController::readProducts(PgConnection& connection, const QString& sql,
                                               const QVariantMap& params)
{
    // Any number of products costs three queries in all, not two extra ones per product.
    QList<Product> products = productsFromRows(connection.query(sql, params));
    attachCollisageAndVariants(connection, products);
    return products;
}

void ProductController::attachCollisageAndVariants(PgConnection& connection, QList<Product>& products)
{
    // An empty list returns at once, so an empty id array is never sent.
    if (products.isEmpty()) return;
    QHash<qint64, qsizetype> position;
    position.reserve(products.size());
    // Each id maps to its index, so every level or variant row finds its product in one lookup; if
    // an id appears twice, the later index wins.
    for (qsizetype n = 0; n < products.size(); ++n) position.insert(products.at(n).id, n);
    const QVariantMap params{{QStringLiteral("ids"), idArray(products)}};

    const PgRows levels = connection.query(
        QStringLiteral("SELECT product_id, %1 FROM collisage_levels WHERE product_id = ANY(@ids::bigint[]) "
                       "ORDER BY product_id, level").arg(productsql::kLevelColumns),
        params);
    if (!levels.isEmpty()) {
        const LevelColumns columns = LevelColumns::of(levels);
        const int owner = levels.requireColumn("product_id");
        RowReader reader;
        for (const PgRow& row : levels) {
            const auto at = position.constFind(row.integer(owner));
            // A row whose product is not in the batch is skipped.
            if (at != position.constEnd()) products[at.value()].collisage << levelEntry(row, columns, reader);
        }
    }

    const PgRows variants = connection.query(
        QStringLiteral("SELECT * FROM product_variants WHERE product_id = ANY(@ids::bigint[]) ORDER BY product_id"),
        params);
    if (!variants.isEmpty()) {
        const auto columns = ProductVariant::Columns::of(variants);
        RowReader reader;
        for (const PgRow& row : variants) {
            ProductVariant variant = ProductVariant::fromRow(row, columns, reader);
            const auto at = position.constFind(variant.productId);
            if (at != position.constEnd()) products[at.value()].variants << std::move(variant);
        }
    }
}

QList<Product> ProductController::getAllProducts(const DepotScope& context, bool dailyPriceUpdate,
                                                 bool allDepots, std::optional<int> limit)
{
    auto connection = getConnection();
    // The depot check runs before any SQL, even when all depots are wanted.
    const qint64 depotId = workingDepotId(context);
    // Example: allDepots true with no scoped depot gives catalogue_only false, so the result is
    // every active product with stock from products.stock_quantity; otherwise only products with a
    // stock row in the depot, with stock taken from that row.
    const bool catalogueOnly = !allowAllDepots(context, allDepots);
    const QString sql = QStringLiteral(
        "SELECT %1 FROM products p "
        "LEFT JOIN product_depot_stock pds ON p.id = pds.product_id AND pds.depot_id = @depot_id "
        "WHERE (@daily_price_update = FALSE OR p.daily_price_update = @daily_price_update) "
        "AND p.is_active = true AND (@catalogue_only = FALSE OR pds.product_id IS NOT NULL) "
        "ORDER BY id DESC LIMIT @limit::bigint")
        .arg(productsql::columns(QStringLiteral(
            "CASE WHEN @catalogue_only THEN COALESCE(pds.quantity, 0) ELSE COALESCE(p.stock_quantity, 0) END")));
    // A false dailyPriceUpdate applies no filter and true keeps only flagged products; a missing
    // limit binds NULL, which PostgreSQL treats as no limit. The newest ids come first.
    return readProducts(*connection, sql,
                        {{QStringLiteral("depot_id"), depotId},
                         {QStringLiteral("daily_price_update"), dailyPriceUpdate},
                         {QStringLiteral("catalogue_only"), catalogueOnly},
                         {QStringLiteral("limit"), limit ? QVariant(qint64(*limit)) : QVariant()}});
}

QList<Product> ProductController::getProductsForDepot(qint64 depotId, int limit, bool skipOutOfStock)
{
    auto connection = getConnection();
    const QString sql = QStringLiteral(
        "SELECT %1 FROM products p "
        "LEFT JOIN product_depot_stock pds ON p.id = pds.product_id AND pds.depot_id = @depot_id "
        "WHERE p.is_active = true AND pds.product_id IS NOT NULL "
        "AND (pds.quantity > 0 OR @skip_out_of_stock = false) "
        "AND (COALESCE(p.is_matiere_premiere, FALSE) = FALSE OR COALESCE(p.is_sallable, TRUE) = TRUE) "
        "ORDER BY p.last_update DESC LIMIT @limit")
        .arg(productsql::columns(productsql::kDepotStock));
    // Only products with a stock row in the depot are returned, newest update first;
    // skipOutOfStock also drops quantities of 0 or less, and a product with is_matiere_premiere
    // set appears only if it is also sallable.
    return readProducts(*connection, sql,
                        {{QStringLiteral("depot_id"), depotId},
                         {QStringLiteral("limit"), limit},
                         {QStringLiteral("skip_out_of_stock"), skipOutOfStock}});
}

std::optional<Product> ProductController::getProductById(qint64 id, const DepotScope& context,
                                                         PgConnection* ctx)
{
    // When no connection is passed, a fresh one is held until return; a passed connection is used
    // as it is.
    std::shared_ptr<PgConnection> held;
    if (!ctx) {
        held = getConnection();
        ctx = held.get();
    }
    // With no current depot, depot_id binds NULL, the join matches nothing and stock reads 0; the
    // product is still found because no stock row is required here.
    const QVariant depotId = context.currentDepotId ? QVariant(*context.currentDepotId) : QVariant();
    const PgRows rows = ctx->query(
        QStringLiteral("SELECT %1 FROM products p "
                       "LEFT JOIN product_depot_stock pds ON p.id = pds.product_id AND pds.depot_id = @depot_id "
                       "WHERE p.id = @id")
            .arg(productsql::columns(productsql::kDepotStock)),
        {{QStringLiteral("id"), id}, {QStringLiteral("depot_id"), depotId}});
    return firstWithLevelsAndVariants(*ctx, rows);
}

QList<Product> ProductController::getProductsByCategory(qint64 categoryId, const DepotScope& context)
{
    auto connection = getConnection();
    const QString sql = QStringLiteral(
        "SELECT %1 FROM products p "
        "LEFT JOIN product_depot_stock pds ON p.id = pds.product_id AND pds.depot_id = @depot_id "
        "WHERE p.category_id = @category_id AND p.is_active = true AND pds.product_id IS NOT NULL "
        "ORDER BY p.name ASC")
        .arg(productsql::columns(productsql::kDepotStock));
    // Only active products of the category that have a stock row in the depot are returned, sorted
    // by name.
    return readProducts(*connection, sql,
                        {{QStringLiteral("depot_id"), workingDepotId(context)},
                         {QStringLiteral("category_id"), categoryId}});
}

QList<Product> ProductController::getInactiveProducts()
{
    auto connection = getConnection();
    // Inactive products are read with no depot join and no stock column, sorted by name.
    return readProducts(*connection,
                        QStringLiteral("SELECT %1 FROM products p WHERE p.is_active = false ORDER BY p.name ASC")
                            .arg(productsql::columns(QString())),
                        {});
}
