/*
 * Writes products and their warehouse stock to PostgreSQL, each write as one prepared statement
 * built from CTEs, so every write is atomic by itself and takes one round trip. The helpers in the
 * anonymous namespace turn a Product into named parameters: productParams supplies the scalar
 * columns, and addGraphParams supplies the packaging levels and variants as parallel arrays that
 * kInsertGraphSql unnests. The update and stock writes take the product row with FOR NO KEY UPDATE
 * before touching its dependent rows. After a write succeeds, the changed rows are handed to the
 * mirror singleton to be copied in the background, and a deletion also removes the product's
 * images.
 */
#include "features/product/controllers/product_controller.h"

#include "core/database/pg_connection.h"
#include "core/database/stock_sql.h"
#include "core/helpers/value_helpers.h"
#include "core/services/online_sync/supabase_crud_mirror.h"

#include <QDebug>
#include <stdexcept>

namespace {

// An empty optional becomes a null QVariant, so the statement writes SQL NULL and not some default
// date.
QVariant optionalDate(const std::optional<QDateTime>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// The values shared by the insert and the update of a product row.
QVariantMap productParams(const Product& p)
{
    // A missing reference maps to NULL. Image paths and tags are each flattened to one
    // comma-joined text, so {"a.png", "b.png"} is stored as "a.png,b.png". Stock, creation date,
    // id and is_active are left to each caller, because the insert and the update set them
    // differently.
    return {
        {QStringLiteral("sku"), p.sku},
        {QStringLiteral("reference"), p.reference ? QVariant(*p.reference) : QVariant()},
        {QStringLiteral("name"), p.name},
        {QStringLiteral("description"), p.description},
        {QStringLiteral("barcode"), p.barcode},
        {QStringLiteral("category_id"), p.categoryId},
        {QStringLiteral("purchase_price"), p.purchasePrice},
        {QStringLiteral("selling_price"), p.sellingPrice},
        {QStringLiteral("min_stock_alert"), p.minStockAlert},
        {QStringLiteral("unit_type"), p.unitType},
        {QStringLiteral("brand"), p.brand},
        {QStringLiteral("supplier_info"), p.supplierInfo},
        {QStringLiteral("expiry_date"), optionalDate(p.expiryDate)},
        {QStringLiteral("is_discounted"), p.isDiscounted},
        {QStringLiteral("discount_percentage"), p.discountPercentage},
        {QStringLiteral("tax_rate"), p.taxRate},
        {QStringLiteral("image_paths"), p.imagePaths.join(QLatin1Char(','))},
        {QStringLiteral("tags"), p.tags.join(QLatin1Char(','))},
        {QStringLiteral("notes"), p.notes},
        {QStringLiteral("daily_price_update"), p.dailyPriceUpdate},
        {QStringLiteral("is_weighted"), p.isWeighted},
        {QStringLiteral("is_matiere_premiere"), p.isMatierePremiere},
        {QStringLiteral("is_sallable"), p.isSallable},
        {QStringLiteral("ttc_price"), p.ttcPrice},
        {QStringLiteral("wholesale_price"), p.wholesalePrice},
        {QStringLiteral("semi_wholesale_price"), p.semiWholesalePrice},
        {QStringLiteral("super_wholesale_price"), p.superWholesalePrice},
        {QStringLiteral("margin_percentage"), p.marginPercentage},
        {QStringLiteral("margin_amount"), p.marginAmount},
    };
}

QVariant nullableNumber(const QVariant& value)
{
    // Absent and null values stay SQL NULL. Anything else goes through quill::d, so an empty price
    // on a packaging level is written as NULL rather than converted.
    return (!value.isValid() || value.isNull()) ? QVariant() : QVariant(quill::d(value));
}


// The packaging levels and variants of a product as array parameters
// (@lv_* and @va_*), each list in the product's order.
void addGraphParams(QVariantMap& params, const Product& product)
{
    // Seven parallel lists, one per column. The i-th element of each list describes the i-th entry
    // of product.collisage, so the lists must stay the same length, since unnest pairs array
    // elements by position.
    QVariantList level, groupName, unitType, perGroup, levelBarcode, levelPrice, levelPurchase;
    for (const QVariantMap& entry : product.collisage) {
        const QVariant barcode = entry.value(QStringLiteral("barcode"));
        const QVariant purchase = entry.value(QStringLiteral("purchasePrice"));
        level << int(quill::d(entry.value(QStringLiteral("level"))));
        groupName << quill::s(entry.value(QStringLiteral("groupName")));
        unitType << quill::s(entry.value(QStringLiteral("unitType")));
        perGroup << quill::d(entry.value(QStringLiteral("quantityPerGroup")));
        // A missing key yields an invalid QVariant, which also counts as null, so an absent
        // barcode is stored as NULL.
        levelBarcode << (barcode.isNull() ? QVariant() : QVariant(quill::s(barcode)));
        levelPrice << nullableNumber(entry.value(QStringLiteral("price")));
        // Unlike the sale price, a null or missing purchase price becomes 0.0 and not NULL.
        levelPurchase << (purchase.isNull() ? 0.0 : quill::d(purchase));
    }
    QVariantList type, value, barcode, stock, price, images;
    // Variants are copied field by field in list order, with each variant's image paths joined by
    // commas like the product's own.
    for (const ProductVariant& v : product.variants) {
        type << v.variantType;
        value << v.variantValue;
        barcode << v.barcode;
        stock << v.stockQuantity;
        price << v.price;
        images << v.imagePaths.join(QLatin1Char(','));
    }
    // These keys match the @lv_* and @va_* placeholders of kInsertGraphSql. A product with no
    // levels or no variants sends empty lists, and unnest of empty arrays yields no rows, so
    // nothing is inserted for them.
    params.insert({{QStringLiteral("lv_level"), level}, {QStringLiteral("lv_group_name"), groupName},
                   {QStringLiteral("lv_unit_type"), unitType}, {QStringLiteral("lv_quantity_per_group"), perGroup},
                   {QStringLiteral("lv_barcode"), levelBarcode}, {QStringLiteral("lv_price"), levelPrice},
                   {QStringLiteral("lv_purchase_price"), levelPurchase}, {QStringLiteral("va_type"), type},
                   {QStringLiteral("va_value"), value}, {QStringLiteral("va_barcode"), barcode},
                   {QStringLiteral("va_stock_quantity"), stock}, {QStringLiteral("va_price"), price},
                   {QStringLiteral("va_image_paths"), images}});
}

// The statements' tails that insert the levels and variants of the product
// named by the CTE `owner` (one row with its id), in list order.
const QString kInsertGraphSql = QStringLiteral(
    "levels AS (INSERT INTO collisage_levels (product_id, level, group_name, unit_type, quantity_per_group, "
    "barcode, price, purchase_price) SELECT owner.id, l.level, l.group_name, l.unit_type, l.quantity_per_group, "
    "l.barcode, l.price, l.purchase_price FROM owner, unnest(@lv_level::integer[], @lv_group_name::text[], "
    "@lv_unit_type::text[], @lv_quantity_per_group::float8[], @lv_barcode::text[], @lv_price::float8[], "
    "@lv_purchase_price::float8[]) WITH ORDINALITY AS l(level, group_name, unit_type, quantity_per_group, "
    "barcode, price, purchase_price, ord) ORDER BY l.ord), "
    "variants AS (INSERT INTO product_variants (product_id, variant_type, variant_value, barcode, stock_quantity, "
    "price, image_paths) SELECT owner.id, v.variant_type, v.variant_value, v.barcode, v.stock_quantity, v.price, "
    "v.image_paths FROM owner, unnest(@va_type::text[], @va_value::text[], @va_barcode::text[], "
    "@va_stock_quantity::float8[], @va_price::float8[], @va_image_paths::text[]) WITH ORDINALITY "
    "AS v(variant_type, variant_value, barcode, stock_quantity, price, image_paths, ord) ORDER BY v.ord) ");

}  // namespace

// Locks the product row and returns a partial Product holding only its id, its weight flag and
// each level's quantity_per_group ordered by level, which is what the stock conversions need. The
// row lock lasts until the transaction running on c ends, so it only holds writers off when called
// inside one. An unknown id returns nullopt.
std::optional<Product> ProductController::lockForStockWrite(PgConnection& c, qint64 productId)
{
    const QueryResult rows = c.execute(
        QStringLiteral("SELECT p.is_weighted, ARRAY(SELECT l.quantity_per_group FROM collisage_levels l "
                       "WHERE l.product_id = p.id ORDER BY l.level) AS factors "
                       "FROM products p WHERE p.id = @product_id FOR NO KEY UPDATE"),
        {{QStringLiteral("product_id"), productId}});
    if (rows.isEmpty()) return std::nullopt;
    const QVariantMap row = rows.first();
    Product product;
    product.id = productId;
    product.isWeighted = row.value(QStringLiteral("is_weighted")).toBool();
    // Each factor becomes a map with only quantityPerGroup set. For a product without levels, the
    // ARRAY subquery gives an empty array and collisage stays empty.
    for (const QVariant& factor : row.value(QStringLiteral("factors")).toList())
        product.collisage << QVariantMap{{QStringLiteral("quantityPerGroup"), factor}};
    return product;
}

qint64 ProductController::addProduct(Product& product, std::optional<qint64> depotId)
{
    auto connection = getConnection();
    QVariantMap params = productParams(product);
    params.insert(QStringLiteral("stock_quantity"), product.stockQuantity);
    params.insert(QStringLiteral("creation_date"), product.creationDate);
    params.insert(QStringLiteral("last_update"), product.lastUpdate);
    // -1 matches no depot, so without a requested warehouse the depot CTE takes the active one
    // with the lowest id. (id = @depot_id) DESC puts the requested warehouse first when it is
    // active. Example: with active ids 2 and 5, depotId 5 picks 5, and depotId 7 picks 2.
    params.insert(QStringLiteral("depot_id"), depotId.value_or(-1));
    // The same params map also carries the level and variant arrays, because kInsertGraphSql is
    // appended to this very statement.
    addGraphParams(params, product);
    // The product, its opening stock, its levels and its variants in one
    // statement: atomic by itself, one round trip. The opening row carries
    // the stock and the trigger adds it to the total, so the product row
    // starts at 0 when a warehouse takes it; without any active warehouse
    // the total is written directly.
    const qint64 newId = connection->executePrepared(
        QStringLiteral(
            "WITH depot AS (SELECT id FROM depots WHERE COALESCE(is_active, true) = true "
            "ORDER BY (id = @depot_id) DESC, id LIMIT 1), "
            "owner AS (INSERT INTO products (sku, reference, name, description, barcode, category_id, "
            "purchase_price, selling_price, stock_quantity, min_stock_alert, unit_type, brand, supplier_info, "
            "expiry_date, is_discounted, discount_percentage, tax_rate, image_paths, creation_date, last_update, "
            "tags, notes, daily_price_update, is_weighted, is_matiere_premiere, is_sallable, ttc_price, "
            "wholesale_price, semi_wholesale_price, super_wholesale_price, margin_percentage, margin_amount) "
            "VALUES (@sku, @reference, @name, @description, @barcode, @category_id, @purchase_price, "
            "@selling_price, CASE WHEN EXISTS (SELECT 1 FROM depot) THEN 0 ELSE @stock_quantity END, "
            "@min_stock_alert, @unit_type, @brand, @supplier_info, @expiry_date, @is_discounted, "
            "@discount_percentage, @tax_rate, @image_paths, @creation_date, @last_update, @tags, @notes, "
            "@daily_price_update, @is_weighted, @is_matiere_premiere, @is_sallable, @ttc_price, "
            "@wholesale_price, @semi_wholesale_price, @super_wholesale_price, @margin_percentage, "
            "@margin_amount) RETURNING id), "
            "opening AS (INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
            "SELECT owner.id, depot.id, @stock_quantity FROM owner CROSS JOIN depot "
            "ON CONFLICT (product_id, depot_id) DO NOTHING), ")
            + kInsertGraphSql + QStringLiteral("SELECT id FROM owner"),
        params).scalar().toLongLong();
    // The caller's Product receives the new id, so both the mirror copy and the caller refer to
    // the stored row.
    product.id = newId;
    // Mirroring only starts once the statement has returned. If executePrepared throws, nothing is
    // mirrored and the exception reaches the caller.
    SupabaseCrudMirror::instance().mirrorProductGraphInBackground(product);
    return newId;
}

void ProductController::updateProduct(const DepotScope& context, const Product& product)
{
    // The update does not depend on any warehouse, so the scope is not read.
    Q_UNUSED(context);
    auto connection = getConnection();
    QVariantMap params = productParams(product);
    params.insert(QStringLiteral("id"), product.id);
    params.insert(QStringLiteral("is_active"), product.isActive);
    // last_update is stamped from the local clock here, and any value the caller set on the
    // product is not used.
    params.insert(QStringLiteral("last_update"), QDateTime::currentDateTime());
    addGraphParams(params, product);
    // One statement, atomic by itself: the stored row is taken first (its
    // price, read under the lock, decides the price history), then the row
    // is rewritten and its levels and variants replaced. A missing product
    // writes nothing and returns no row.
    QueryResult updated;
    // All CTEs of one statement see the same snapshot. The deletes of old levels and variants
    // therefore never see the rows kInsertGraphSql inserts, so the old rows go and the new ones
    // stay.
    try {
        // A price_history row is written only when daily_price_update is set and the price
        // differs. Stored 10 and new 12 gives the row (10, 12); stored 10 and new 10 gives none.
        // PostgreSQL treats NaN as equal to NaN, so the separate NaN test makes a stored NaN price
        // always produce a row.
        updated = connection->executePrepared(
            QStringLiteral(
                "WITH owner AS (SELECT id, selling_price FROM products WHERE id = @id FOR NO KEY UPDATE), "
                "prices AS (INSERT INTO price_history (product_id, old_price, new_price, updated_at, description) "
                "SELECT id, selling_price, @selling_price, CURRENT_TIMESTAMP, 'Daily price update' FROM owner "
                "WHERE @daily_price_update AND (selling_price IS DISTINCT FROM @selling_price "
                "OR selling_price = 'NaN'::float8)), "
                "updated AS (UPDATE products p SET sku = @sku, reference = @reference, name = @name, "
                "description = @description, barcode = @barcode, category_id = @category_id, "
                "purchase_price = @purchase_price, selling_price = @selling_price, "
                "min_stock_alert = @min_stock_alert, unit_type = @unit_type, brand = @brand, "
                "supplier_info = @supplier_info, expiry_date = @expiry_date, is_discounted = @is_discounted, "
                "discount_percentage = @discount_percentage, tax_rate = @tax_rate, "
                "image_paths = @image_paths, last_update = @last_update, tags = @tags, notes = @notes, "
                "daily_price_update = @daily_price_update, is_weighted = @is_weighted, "
                "is_matiere_premiere = @is_matiere_premiere, is_sallable = @is_sallable, "
                "is_active = @is_active, ttc_price = @ttc_price, wholesale_price = @wholesale_price, "
                "semi_wholesale_price = @semi_wholesale_price, "
                "super_wholesale_price = @super_wholesale_price, margin_percentage = @margin_percentage, "
                "margin_amount = @margin_amount FROM owner WHERE p.id = owner.id RETURNING p.id), "
                "old_levels AS (DELETE FROM collisage_levels WHERE product_id IN (SELECT id FROM owner)), "
                "old_variants AS (DELETE FROM product_variants WHERE product_id IN (SELECT id FROM owner)), ")
                + kInsertGraphSql + QStringLiteral("SELECT id FROM updated"),
            params);
    } catch (const std::exception& error) {
        // The error is logged and rethrown unchanged, so the caller still sees the database error
        // and nothing is mirrored.
        qWarning().noquote() << QStringLiteral("Error updating product: ") + QString::fromUtf8(error.what());
        throw;
    }
    // An empty result means `owner` found no row, so nothing was written and the caller gets an
    // exception instead of a silent no-op.
    if (updated.isEmpty()) {
        qWarning().noquote() << QStringLiteral("Error updating product: Product not found");
        throw std::runtime_error("Product not found");
    }
    // Only reached after the row was found and rewritten, and the caller's Product is mirrored as
    // passed in.
    SupabaseCrudMirror::instance().mirrorProductGraphInBackground(product);
}

void ProductController::deleteProduct(const DepotScope& context, qint64 id)
{
    auto connection = getConnection();
    // getProductById runs on the transaction's connection c, so the read and the deletes share one
    // transaction. An unknown id returns nullopt from the lambda and deletes nothing.
    std::optional<Product> deleted = connection->transaction([&](PgConnection& c) {
        auto stored = getProductById(id, context, &c);
        if (!stored) return stored;
        const QVariantMap byId{{QStringLiteral("id"), id}};
        // Stock, levels and variants are removed before the product row, so no row is left
        // pointing at a deleted product id.
        c.execute(QStringLiteral("DELETE FROM product_depot_stock WHERE product_id = @id"), byId);
        c.execute(QStringLiteral("DELETE FROM collisage_levels WHERE product_id = @id"), byId);
        c.execute(QStringLiteral("DELETE FROM product_variants WHERE product_id = @id"), byId);
        c.execute(QStringLiteral("DELETE FROM products WHERE id = @id"), byId);
        return stored;
    });
    // An unknown id returns without error. Images and the mirror are touched only after the
    // transaction has committed.
    if (!deleted) return;
    // The copy read before the delete carries the image paths, which the id alone could not
    // provide.
    deleted->deleteAllImages();
    SupabaseCrudMirror::instance().deleteProductGraphInBackground(id);
}

void ProductController::setDepotStock(const DepotScope& context, qint64 productId, qint64 depotId,
                                      double quantity, int level)
{
    Q_UNUSED(context);
    // In the statement below, the always-true test on COUNT(*) FROM before makes the stock insert
    // reference the `before` CTE, so that CTE is evaluated within the statement. The history
    // quantity is the new stock minus the former one: 10 set to 4 records -6, and a warehouse with
    // no row counts as 0.
    auto connection = getConnection();
    // One prepared statement, so one round trip, planned once per session
    // and atomic by itself: the product row is taken first, then the
    // warehouse row (its former stock read under that lock), the quantity
    // is converted, the stock replaced and the change recorded.
    const QueryResult stored = connection->executePrepared(
        QStringLiteral("WITH p AS (SELECT p.id, ")
            + stocksql::pieces(QStringLiteral("p.id"), QStringLiteral("p.is_weighted"), QStringLiteral("@unit_level"),
                               QStringLiteral("@quantity::float8"))
            + QStringLiteral(
                " AS pieces FROM products p WHERE p.id = @product_id FOR NO KEY UPDATE), "
                "before AS (SELECT s.quantity FROM product_depot_stock s WHERE s.product_id = @product_id "
                "AND s.depot_id = @depot_id AND EXISTS (SELECT 1 FROM p) FOR NO KEY UPDATE), "
                "stock AS (INSERT INTO product_depot_stock AS s (product_id, depot_id, quantity) "
                "SELECT p.id, @depot_id, p.pieces FROM p WHERE (SELECT COUNT(*) FROM before) >= 0 "
                "ON CONFLICT (product_id, depot_id) DO UPDATE SET quantity = EXCLUDED.quantity RETURNING s.quantity), "
                "history AS (INSERT INTO stock_history (product_id, change_type, quantity, change_date, description, "
                "unit_level, depot_id) SELECT p.id, 'adjustment', stock.quantity - COALESCE((SELECT quantity "
                "FROM before), 0), @change_date::timestamp, @description, @unit_level, @depot_id FROM p, stock "
                "RETURNING id) "
                "SELECT EXISTS (SELECT 1 FROM p) AS found, (SELECT id FROM history) AS history_id"),
        {{QStringLiteral("product_id"), productId},
         {QStringLiteral("depot_id"), depotId},
         {QStringLiteral("quantity"), quantity},
         {QStringLiteral("unit_level"), level},
         {QStringLiteral("description"),
          QStringLiteral("Stock updated for depot %1 at level %2").arg(QString::number(depotId), QString::number(level))},
         {QStringLiteral("change_date"), QDateTime::currentDateTime()}});
    // The final SELECT has no FROM, so exactly one row always comes back. found tells whether the
    // product existed at all.
    const QVariantMap row = stored.first();
    if (!row.value(QStringLiteral("found")).toBool()) throw std::runtime_error("Product not found");
    const QVariant historyId = row.value(QStringLiteral("history_id"));
    // With the product found, a null history_id means no history row was written, and this is
    // reported as a failure naming both ids.
    if (historyId.isNull()) {
        throw std::runtime_error(QStringLiteral("Failed to update stock for product %1 in depot %2")
                                     .arg(QString::number(productId), QString::number(depotId))
                                     .toStdString());
    }
    // The warehouse row and the new history row are mirrored separately, each in the background.
    SupabaseCrudMirror::instance().mirrorProductDepotStockInBackground(productId, depotId);
    SupabaseCrudMirror::instance().mirrorLocalRowInBackground(QStringLiteral("stock_history"), historyId.toLongLong());
}

void ProductController::adjustStock(qint64 productId, const QString& changeType, const QString& description,
                                    qint64 depotId, double quantity, int level)
{
    // In the statement below, additions go through `added`, an upsert that creates the warehouse
    // row when it is missing. Removals go through `removed`, a plain UPDATE, so a removal from a
    // warehouse without a row updates nothing and is refused instead of creating a negative row.
    auto connection = getConnection();
    // Only these two change types subtract. Every other type, including an unknown one, adds the
    // quantity.
    const bool removal = changeType == QLatin1String("SALE") || changeType == QLatin1String("adjustment_remove");
    // One prepared statement, atomic by itself: the product row first, then
    // one relative change of the warehouse row that writes nothing when the
    // result would fall below 0, and the history row of a change made.
    const QueryResult adjusted = connection->executePrepared(
        QStringLiteral("WITH p AS (SELECT p.id, CASE WHEN @removal THEN -1 ELSE 1 END * ")
            + stocksql::pieces(QStringLiteral("p.id"), QStringLiteral("p.is_weighted"), QStringLiteral("@unit_level"),
                               QStringLiteral("@quantity::float8"))
            + QStringLiteral(
                " AS change FROM products p WHERE p.id = @product_id FOR NO KEY UPDATE), "
                "added AS (INSERT INTO product_depot_stock AS s (product_id, depot_id, quantity) "
                "SELECT p.id, @depot_id, p.change FROM p WHERE p.change >= 0 "
                "ON CONFLICT (product_id, depot_id) DO UPDATE SET quantity = s.quantity + EXCLUDED.quantity "
                "WHERE s.quantity + EXCLUDED.quantity >= 0 RETURNING s.quantity), "
                "removed AS (UPDATE product_depot_stock s SET quantity = s.quantity + p.change FROM p "
                "WHERE p.change < 0 AND s.product_id = p.id AND s.depot_id = @depot_id "
                "AND s.quantity + p.change >= 0 RETURNING s.quantity), "
                "stock AS (SELECT quantity FROM added UNION ALL SELECT quantity FROM removed), "
                "history AS (INSERT INTO stock_history (product_id, change_type, quantity, unit_level, description, "
                "depot_id, change_date) SELECT p.id, @change_type, p.change, @unit_level, @description, @depot_id, "
                "@change_date::timestamp FROM p WHERE EXISTS (SELECT 1 FROM stock) RETURNING id) "
                "SELECT (SELECT change FROM p) AS change, EXISTS (SELECT 1 FROM stock) AS done, "
                "(SELECT id FROM history) AS history_id"),
        {{QStringLiteral("product_id"), productId},
         {QStringLiteral("depot_id"), depotId},
         {QStringLiteral("quantity"), quantity},
         {QStringLiteral("unit_level"), level},
         {QStringLiteral("removal"), removal},
         {QStringLiteral("change_type"), changeType},
         {QStringLiteral("description"), description},
         {QStringLiteral("change_date"), QDateTime::currentDateTime()}});
    // change is the signed quantity in pieces and is null only when `p` found no product. done is
    // false when neither `added` nor `removed` returned a row.
    const QVariantMap row = adjusted.first();
    const QVariant change = row.value(QStringLiteral("change"));
    if (change.isNull())
        throw std::runtime_error(QStringLiteral("Product %1 not found").arg(productId).toStdString());
    if (!row.value(QStringLiteral("done")).toBool()) {
        // Refused: the message names the stock the change would have left,
        // read once the statement is over (the refusal path only).
        const double held = connection
                                ->execute(QStringLiteral("SELECT COALESCE((SELECT quantity FROM product_depot_stock "
                                                         "WHERE product_id = @product_id AND depot_id = @depot_id), 0)"),
                                          {{QStringLiteral("product_id"), productId},
                                           {QStringLiteral("depot_id"), depotId}})
                                .scalar()
                                .toDouble();
        // The message shows held + change, the stock the change would have left. Example: 3 held
        // and a removal of 5 gives a change of -5 and prints -2.
        throw std::runtime_error(QStringLiteral("Insufficient stock for product %1 in depot %2: %3")
                                     .arg(QString::number(productId), QString::number(depotId),
                                          quill::textForm(held + change.toDouble()))
                                     .toStdString());
    }
    // Only reached when the change was applied.
    SupabaseCrudMirror::instance().mirrorProductDepotStockInBackground(productId, depotId);
    const QVariant historyId = row.value(QStringLiteral("o_history_id"));
    if (historyId.isValid() && !historyId.isNull())
        SupabaseCrudMirror::instance().mirrorLocalRowInBackground(QStringLiteral("stock_history"), historyId.toLongLong());
}
