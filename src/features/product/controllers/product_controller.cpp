#include "features/product/controllers/product_controller.h"

#include "core/database/database_helper.h"
#include "core/helpers/value_helpers.h"

#include "features/product/controllers/product_sql.h"
#include "features/product/models/model_values.h"

#include <QHash>
#include <stdexcept>

using namespace productvalues;

namespace productsql {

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
    if (!context.currentDepotId) throw std::runtime_error("No depot available");
    return *context.currentDepotId;
}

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
    if (!created || !updated) throw std::invalid_argument("Invalid product row: missing date");
    p.creationDate = *created;
    p.lastUpdate = *updated;
    p.notes = textOr(row, QStringLiteral("notes"));
    const QVariant daily = row.value(QStringLiteral("daily_price_update"));
    p.dailyPriceUpdate = daily.typeId() == QMetaType::Bool ? daily.toBool()
        : (quill::isNumber(daily) && daily.toLongLong() == 1);
    p.isActive = boolOr(row, QStringLiteral("is_active"), true);
    p.ttcPrice = doubleOr(row, QStringLiteral("ttc_price"), 0);
    p.wholesalePrice = doubleOr(row, QStringLiteral("wholesale_price"), 0);
    p.semiWholesalePrice = doubleOr(row, QStringLiteral("semi_wholesale_price"), 0);
    p.superWholesalePrice = doubleOr(row, QStringLiteral("super_wholesale_price"), 0);
    p.marginPercentage = doubleOr(row, QStringLiteral("margin_percentage"), 0);
    p.marginAmount = doubleOr(row, QStringLiteral("margin_amount"), 0);
    p.isMatierePremiere = Product::parseBool(row.value(QStringLiteral("is_matiere_premiere")), false);
    p.isSallable = Product::parseBool(row.value(QStringLiteral("is_sallable")), true);
    return p;
}

QVariantMap ProductController::levelFromRow(const QVariantMap& row)
{
    const QVariant barcode = row.value(QStringLiteral("barcode"));
    QVariant price;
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
    return allDepots && !context.scopedDepotId;
}

QList<Product> ProductController::readProducts(PgConnection& connection, const QString& sql,
                                               const QVariantMap& params)
{
    QList<Product> products;
    for (const QVariantMap& row : connection.execute(sql, params).rows) products << productFromRow(row);
    attachCollisageAndVariants(connection, products);
    return products;
}

void ProductController::attachCollisageAndVariants(PgConnection& connection, QList<Product>& products)
{
    if (products.isEmpty()) return;
    QVariantList ids;
    for (const Product& p : products) ids << p.id;
    const QVariantMap params{{QStringLiteral("ids"), ids}};
    QHash<qint64, QList<QVariantMap>> levels;
    for (const QVariantMap& row : connection.execute(
             QStringLiteral("SELECT product_id, %1 FROM collisage_levels WHERE product_id = ANY(@ids) "
                            "ORDER BY product_id, level").arg(productsql::kLevelColumns),
             params).rows) {
        levels[row.value(QStringLiteral("product_id")).toLongLong()] << levelFromRow(row);
    }
    QHash<qint64, QList<ProductVariant>> variants;
    for (const QVariantMap& row : connection.execute(
             QStringLiteral("SELECT * FROM product_variants WHERE product_id = ANY(@ids) ORDER BY product_id"),
             params).rows) {
        variants[row.value(QStringLiteral("product_id")).toLongLong()] << ProductVariant::fromMap(row);
    }
    for (Product& p : products) {
        p.collisage = levels.value(p.id);
        p.variants = variants.value(p.id);
    }
}

QList<Product> ProductController::getAllProducts(const DepotScope& context, bool dailyPriceUpdate,
                                                 bool allDepots)
{
    auto connection = getConnection();
    const qint64 depotId = workingDepotId(context);
    const bool catalogueOnly = !allowAllDepots(context, allDepots);
    const QString sql = QStringLiteral(
        "SELECT %1 FROM products p "
        "LEFT JOIN product_depot_stock pds ON p.id = pds.product_id AND pds.depot_id = @depot_id "
        "WHERE (@daily_price_update = FALSE OR p.daily_price_update = @daily_price_update) "
        "AND p.is_active = true AND (@catalogue_only = FALSE OR pds.product_id IS NOT NULL) "
        "ORDER BY id DESC")
        .arg(productsql::columns(QStringLiteral(
            "CASE WHEN @catalogue_only THEN COALESCE(pds.quantity, 0) ELSE COALESCE(p.stock_quantity, 0) END")));
    return readProducts(*connection, sql,
                        {{QStringLiteral("depot_id"), depotId},
                         {QStringLiteral("daily_price_update"), dailyPriceUpdate},
                         {QStringLiteral("catalogue_only"), catalogueOnly}});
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
    return readProducts(*connection, sql,
                        {{QStringLiteral("depot_id"), depotId},
                         {QStringLiteral("limit"), limit},
                         {QStringLiteral("skip_out_of_stock"), skipOutOfStock}});
}

std::optional<Product> ProductController::getProductById(qint64 id, const DepotScope& context,
                                                         PgConnection* ctx)
{
    std::shared_ptr<PgConnection> held;
    if (!ctx) {
        held = getConnection();
        ctx = held.get();
    }
    const QVariant depotId = context.currentDepotId ? QVariant(*context.currentDepotId) : QVariant();
    const QueryResult rows = ctx->execute(
        QStringLiteral("SELECT %1 FROM products p "
                       "LEFT JOIN product_depot_stock pds ON p.id = pds.product_id AND pds.depot_id = @depot_id "
                       "WHERE p.id = @id")
            .arg(productsql::columns(productsql::kDepotStock)),
        {{QStringLiteral("id"), id}, {QStringLiteral("depot_id"), depotId}});
    if (rows.isEmpty()) return std::nullopt;
    Product product = productFromRow(rows.first());
    const QVariantMap byId{{QStringLiteral("id"), id}};
    for (const QVariantMap& row : ctx->execute(
             QStringLiteral("SELECT %1 FROM collisage_levels WHERE product_id = @id ORDER BY level")
                 .arg(productsql::kLevelColumns),
             byId).rows) {
        product.collisage << levelFromRow(row);
    }
    for (const QVariantMap& row :
         ctx->execute(QStringLiteral("SELECT * FROM product_variants WHERE product_id = @id"), byId).rows) {
        product.variants << ProductVariant::fromMap(row);
    }
    return product;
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
    return readProducts(*connection, sql,
                        {{QStringLiteral("depot_id"), workingDepotId(context)},
                         {QStringLiteral("category_id"), categoryId}});
}

QList<Product> ProductController::getInactiveProducts()
{
    auto connection = getConnection();
    return readProducts(*connection,
                        QStringLiteral("SELECT %1 FROM products p WHERE p.is_active = false ORDER BY p.name ASC")
                            .arg(productsql::columns(QString())),
                        {});
}
