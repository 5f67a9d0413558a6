#include "features/product/controllers/product_controller.h"

#include "core/database/pg_connection.h"
#include "core/helpers/value_helpers.h"
#include "core/services/online_sync/supabase_crud_mirror.h"

#include <QDebug>
#include <stdexcept>

namespace {

QVariant optionalDate(const std::optional<QDateTime>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// The values shared by the insert and the update of a product row.
QVariantMap productParams(const Product& p)
{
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
    return (!value.isValid() || value.isNull()) ? QVariant() : QVariant(quill::d(value));
}

}  // namespace

void ProductController::insertLevelsAndVariants(PgConnection& c, qint64 productId, const Product& product)
{
    for (const QVariantMap& entry : product.collisage) {
        const QVariant barcode = entry.value(QStringLiteral("barcode"));
        const QVariant purchase = entry.value(QStringLiteral("purchasePrice"));
        c.execute(QStringLiteral(
                      "INSERT INTO collisage_levels (product_id, level, group_name, unit_type, quantity_per_group, "
                      "barcode, price, purchase_price) VALUES (@product_id, @level, @group_name, @unit_type, "
                      "@quantity_per_group, @barcode, @price, @purchase_price)"),
                  {{QStringLiteral("product_id"), productId},
                   {QStringLiteral("level"), int(quill::d(entry.value(QStringLiteral("level"))))},
                   {QStringLiteral("group_name"), quill::s(entry.value(QStringLiteral("groupName")))},
                   {QStringLiteral("unit_type"), quill::s(entry.value(QStringLiteral("unitType")))},
                   {QStringLiteral("quantity_per_group"), quill::d(entry.value(QStringLiteral("quantityPerGroup")))},
                   {QStringLiteral("barcode"), barcode.isNull() ? QVariant() : QVariant(quill::s(barcode))},
                   {QStringLiteral("price"), nullableNumber(entry.value(QStringLiteral("price")))},
                   {QStringLiteral("purchase_price"), purchase.isNull() ? 0.0 : quill::d(purchase)}});
    }
    for (const ProductVariant& v : product.variants) {
        c.execute(QStringLiteral(
                      "INSERT INTO product_variants (product_id, variant_type, variant_value, barcode, "
                      "stock_quantity, price, image_paths) VALUES (@product_id, @variant_type, @variant_value, "
                      "@barcode, @stock_quantity, @price, @image_paths)"),
                  {{QStringLiteral("product_id"), productId},
                   {QStringLiteral("variant_type"), v.variantType},
                   {QStringLiteral("variant_value"), v.variantValue},
                   {QStringLiteral("barcode"), v.barcode},
                   {QStringLiteral("stock_quantity"), v.stockQuantity},
                   {QStringLiteral("price"), v.price},
                   {QStringLiteral("image_paths"), v.imagePaths.join(QLatin1Char(','))}});
    }
}

qint64 ProductController::addProduct(Product& product, std::optional<qint64> depotId)
{
    auto connection = getConnection();
    const qint64 newId = connection->transaction([&](PgConnection& c) {
        QVariantMap params = productParams(product);
        params.insert(QStringLiteral("stock_quantity"), product.stockQuantity);
        params.insert(QStringLiteral("creation_date"), product.creationDate);
        params.insert(QStringLiteral("last_update"), product.lastUpdate);
        const qint64 id = c.execute(
            QStringLiteral(
                "INSERT INTO products (sku, reference, name, description, barcode, category_id, purchase_price, "
                "selling_price, stock_quantity, min_stock_alert, unit_type, brand, supplier_info, expiry_date, "
                "is_discounted, discount_percentage, tax_rate, image_paths, creation_date, last_update, tags, notes, "
                "daily_price_update, is_weighted, is_matiere_premiere, is_sallable, ttc_price, wholesale_price, "
                "semi_wholesale_price, super_wholesale_price, margin_percentage, margin_amount) VALUES (@sku, "
                "@reference, @name, @description, @barcode, @category_id, @purchase_price, @selling_price, "
                "@stock_quantity, @min_stock_alert, @unit_type, @brand, @supplier_info, @expiry_date, "
                "@is_discounted, @discount_percentage, @tax_rate, @image_paths, @creation_date, @last_update, "
                "@tags, @notes, @daily_price_update, @is_weighted, @is_matiere_premiere, @is_sallable, "
                "@ttc_price, @wholesale_price, @semi_wholesale_price, @super_wholesale_price, "
                "@margin_percentage, @margin_amount) RETURNING id"),
            params).scalar().toLongLong();
        const QueryResult depot = c.execute(
            QStringLiteral("SELECT id FROM depots WHERE COALESCE(is_active, true) = true "
                           "ORDER BY (id = @depot_id) DESC, id LIMIT 1"),
            {{QStringLiteral("depot_id"), depotId.value_or(-1)}});
        if (!depot.isEmpty()) {
            c.execute(QStringLiteral("INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
                                     "VALUES (@product_id, @depot_id, @quantity) "
                                     "ON CONFLICT (product_id, depot_id) DO NOTHING"),
                      {{QStringLiteral("product_id"), id},
                       {QStringLiteral("depot_id"), depot.scalar()},
                       {QStringLiteral("quantity"), product.stockQuantity}});
        }
        insertLevelsAndVariants(c, id, product);
        return id;
    });
    product.id = newId;
    SupabaseCrudMirror::instance().mirrorProductGraphInBackground(product);
    return newId;
}

void ProductController::updateProduct(const DepotScope& context, const Product& product)
{
    auto connection = getConnection();
    try {
        connection->transaction([&](PgConnection& c) {
            const auto stored = getProductById(product.id, context, &c);
            if (!stored) throw std::runtime_error("Product not found");
            if (!(stored->sellingPrice == product.sellingPrice) && product.dailyPriceUpdate) {
                c.execute(QStringLiteral("INSERT INTO price_history (product_id, old_price, new_price, updated_at, "
                                         "description) VALUES (@product_id, @old_price, @new_price, "
                                         "CURRENT_TIMESTAMP, @description)"),
                          {{QStringLiteral("product_id"), product.id},
                           {QStringLiteral("old_price"), stored->sellingPrice},
                           {QStringLiteral("new_price"), product.sellingPrice},
                           {QStringLiteral("description"), QStringLiteral("Daily price update")}});
            }
            QVariantMap params = productParams(product);
            params.insert(QStringLiteral("id"), product.id);
            params.insert(QStringLiteral("is_active"), product.isActive);
            params.insert(QStringLiteral("last_update"), QDateTime::currentDateTime());
            c.execute(QStringLiteral(
                          "UPDATE products SET sku = @sku, reference = @reference, name = @name, "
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
                          "margin_amount = @margin_amount WHERE id = @id"),
                      params);
            const QVariantMap byId{{QStringLiteral("id"), product.id}};
            c.execute(QStringLiteral("DELETE FROM collisage_levels WHERE product_id = @id"), byId);
            c.execute(QStringLiteral("DELETE FROM product_variants WHERE product_id = @id"), byId);
            insertLevelsAndVariants(c, product.id, product);
        });
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("Error updating product: ") + QString::fromUtf8(error.what());
        throw;
    }
    SupabaseCrudMirror::instance().mirrorProductGraphInBackground(product);
}

void ProductController::deleteProduct(const DepotScope& context, qint64 id)
{
    auto connection = getConnection();
    std::optional<Product> deleted = connection->transaction([&](PgConnection& c) {
        auto stored = getProductById(id, context, &c);
        if (!stored) return stored;
        const QVariantMap byId{{QStringLiteral("id"), id}};
        c.execute(QStringLiteral("DELETE FROM product_depot_stock WHERE product_id = @id"), byId);
        c.execute(QStringLiteral("DELETE FROM collisage_levels WHERE product_id = @id"), byId);
        c.execute(QStringLiteral("DELETE FROM product_variants WHERE product_id = @id"), byId);
        c.execute(QStringLiteral("DELETE FROM products WHERE id = @id"), byId);
        return stored;
    });
    if (!deleted) return;
    deleted->deleteAllImages();
    SupabaseCrudMirror::instance().deleteProductGraphInBackground(id);
}

void ProductController::setDepotStock(const DepotScope& context, qint64 productId, qint64 depotId,
                                      double quantity, int level)
{
    auto connection = getConnection();
    const QVariant historyId = connection->transaction([&](PgConnection& c) {
        const auto product = getProductById(productId, context, &c);
        if (!product) throw std::runtime_error("Product not found");
        const double pieces = product->stockPieces(level, quantity);
        const QVariantMap pair{{QStringLiteral("product_id"), productId}, {QStringLiteral("depot_id"), depotId}};
        const QueryResult before = c.execute(
            QStringLiteral("SELECT quantity FROM product_depot_stock "
                           "WHERE product_id = @product_id AND depot_id = @depot_id FOR UPDATE"),
            pair);
        const double previous = before.isEmpty() ? 0.0 : before.scalar().toDouble();
        QVariantMap params = pair;
        params.insert(QStringLiteral("quantity"), pieces);
        const QueryResult stored = c.execute(
            QStringLiteral("INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
                           "VALUES (@product_id, @depot_id, @quantity) ON CONFLICT (product_id, depot_id) "
                           "DO UPDATE SET quantity = @quantity RETURNING quantity"),
            params);
        if (stored.isEmpty()) {
            throw std::runtime_error(QStringLiteral("Failed to update stock for product %1 in depot %2")
                                         .arg(productId).arg(depotId).toStdString());
        }
        // The history row records the change, as every other stock writer does.
        return c.execute(
            QStringLiteral("INSERT INTO stock_history (product_id, change_type, quantity, change_date, description, "
                           "unit_level, depot_id) VALUES (@product_id, 'adjustment', @quantity, @change_date, "
                           "@description, @unit_level, @depot_id) RETURNING id"),
            {{QStringLiteral("product_id"), productId},
             {QStringLiteral("quantity"), stored.scalar().toDouble() - previous},
             {QStringLiteral("change_date"), QDateTime::currentDateTime()},
             {QStringLiteral("description"),
              QStringLiteral("Stock updated for depot %1 at level %2").arg(depotId).arg(level)},
             {QStringLiteral("unit_level"), level},
             {QStringLiteral("depot_id"), depotId}}).scalar();
    });
    SupabaseCrudMirror::instance().mirrorProductDepotStockInBackground(productId, depotId);
    if (historyId.isValid() && !historyId.isNull())
        SupabaseCrudMirror::instance().mirrorLocalRowInBackground(QStringLiteral("stock_history"), historyId.toLongLong());
}
