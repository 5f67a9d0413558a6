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


// Inserts rows of `columns` in one statement, in list order; each row gives
// the values of the columns in order.
void insertRows(PgConnection& c, const QString& table, const QStringList& columns, const QList<QVariantList>& rows)
{
    if (rows.isEmpty()) return;
    QStringList tuples;
    QVariantMap params;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QStringList names;
        for (qsizetype k = 0; k < columns.size(); ++k) {
            const QString name = QStringLiteral("%1_%2").arg(columns.at(k)).arg(r);
            names << QLatin1Char('@') + name;
            params.insert(name, rows.at(r).at(k));
        }
        tuples << QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                  .arg(table, columns.join(QStringLiteral(", ")), tuples.join(QStringLiteral(", "))),
              params);
}

}  // namespace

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
    for (const QVariant& factor : row.value(QStringLiteral("factors")).toList())
        product.collisage << QVariantMap{{QStringLiteral("quantityPerGroup"), factor}};
    return product;
}

void ProductController::insertLevelsAndVariants(PgConnection& c, qint64 productId, const Product& product)
{
    QList<QVariantList> levels;
    for (const QVariantMap& entry : product.collisage) {
        const QVariant barcode = entry.value(QStringLiteral("barcode"));
        const QVariant purchase = entry.value(QStringLiteral("purchasePrice"));
        levels << QVariantList{productId,
                               int(quill::d(entry.value(QStringLiteral("level")))),
                               quill::s(entry.value(QStringLiteral("groupName"))),
                               quill::s(entry.value(QStringLiteral("unitType"))),
                               quill::d(entry.value(QStringLiteral("quantityPerGroup"))),
                               barcode.isNull() ? QVariant() : QVariant(quill::s(barcode)),
                               nullableNumber(entry.value(QStringLiteral("price"))),
                               purchase.isNull() ? 0.0 : quill::d(purchase)};
    }
    insertRows(c, QStringLiteral("collisage_levels"),
               {QStringLiteral("product_id"), QStringLiteral("level"), QStringLiteral("group_name"),
                QStringLiteral("unit_type"), QStringLiteral("quantity_per_group"), QStringLiteral("barcode"),
                QStringLiteral("price"), QStringLiteral("purchase_price")},
               levels);
    QList<QVariantList> variants;
    for (const ProductVariant& v : product.variants) {
        variants << QVariantList{productId, v.variantType, v.variantValue, v.barcode, v.stockQuantity, v.price,
                                 v.imagePaths.join(QLatin1Char(','))};
    }
    insertRows(c, QStringLiteral("product_variants"),
               {QStringLiteral("product_id"), QStringLiteral("variant_type"), QStringLiteral("variant_value"),
                QStringLiteral("barcode"), QStringLiteral("stock_quantity"), QStringLiteral("price"),
                QStringLiteral("image_paths")},
               variants);
}

qint64 ProductController::addProduct(Product& product, std::optional<qint64> depotId)
{
    auto connection = getConnection();
    const qint64 newId = connection->transaction([&](PgConnection& c) {
        QVariantMap params = productParams(product);
        params.insert(QStringLiteral("stock_quantity"), product.stockQuantity);
        params.insert(QStringLiteral("creation_date"), product.creationDate);
        params.insert(QStringLiteral("last_update"), product.lastUpdate);
        params.insert(QStringLiteral("depot_id"), depotId.value_or(-1));
        // The opening row carries the stock and the trigger adds it to the
        // total, so the product row starts at 0 when a warehouse takes it;
        // without any active warehouse the total is written directly.
        const qint64 id = c.execute(
            QStringLiteral(
                "WITH depot AS (SELECT id FROM depots WHERE COALESCE(is_active, true) = true "
                "ORDER BY (id = @depot_id) DESC, id LIMIT 1), "
                "product AS (INSERT INTO products (sku, reference, name, description, barcode, category_id, "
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
                "SELECT product.id, depot.id, @stock_quantity FROM product CROSS JOIN depot "
                "ON CONFLICT (product_id, depot_id) DO NOTHING) "
                "SELECT id FROM product"),
            params).scalar().toLongLong();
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
            Q_UNUSED(context);
            const QueryResult stored = c.execute(
                QStringLiteral("SELECT selling_price FROM products WHERE id = @id FOR NO KEY UPDATE"),
                {{QStringLiteral("id"), product.id}});
            if (stored.isEmpty()) throw std::runtime_error("Product not found");
            const double storedPrice = stored.scalar().toDouble();
            if (!(storedPrice == product.sellingPrice) && product.dailyPriceUpdate) {
                c.execute(QStringLiteral("INSERT INTO price_history (product_id, old_price, new_price, updated_at, "
                                         "description) VALUES (@product_id, @old_price, @new_price, "
                                         "CURRENT_TIMESTAMP, @description)"),
                          {{QStringLiteral("product_id"), product.id},
                           {QStringLiteral("old_price"), storedPrice},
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
            c.execute(QStringLiteral("WITH levels AS (DELETE FROM collisage_levels WHERE product_id = @id) "
                                     "DELETE FROM product_variants WHERE product_id = @id"),
                      byId);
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
    Q_UNUSED(context);
    auto connection = getConnection();
    const QVariant historyId = connection->transaction([&](PgConnection& c) {
        const auto product = lockForStockWrite(c, productId);
        if (!product) throw std::runtime_error("Product not found");
        // With the product row held, the stock read in the same statement is
        // the one the upsert replaces; the history row records the change.
        const QueryResult stored = c.execute(
            QStringLiteral(
                "WITH previous AS (SELECT quantity FROM product_depot_stock "
                "WHERE product_id = @product_id AND depot_id = @depot_id), "
                "stock AS (INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
                "VALUES (@product_id, @depot_id, @quantity) ON CONFLICT (product_id, depot_id) "
                "DO UPDATE SET quantity = EXCLUDED.quantity RETURNING quantity), "
                "history AS (INSERT INTO stock_history (product_id, change_type, quantity, change_date, "
                "description, unit_level, depot_id) SELECT @product_id, 'adjustment', "
                "stock.quantity - COALESCE((SELECT quantity FROM previous), 0), @change_date, @description, "
                "@unit_level, @depot_id FROM stock RETURNING id) "
                "SELECT (SELECT id FROM history) AS history_id FROM stock"),
            {{QStringLiteral("product_id"), productId},
             {QStringLiteral("depot_id"), depotId},
             {QStringLiteral("quantity"), product->stockPieces(level, quantity)},
             {QStringLiteral("change_date"), QDateTime::currentDateTime()},
             {QStringLiteral("description"),
              QStringLiteral("Stock updated for depot %1 at level %2")
                  .arg(QString::number(depotId), QString::number(level))},
             {QStringLiteral("unit_level"), level}});
        if (stored.isEmpty()) {
            throw std::runtime_error(QStringLiteral("Failed to update stock for product %1 in depot %2")
                                         .arg(QString::number(productId), QString::number(depotId))
                                         .toStdString());
        }
        return stored.scalar();
    });
    SupabaseCrudMirror::instance().mirrorProductDepotStockInBackground(productId, depotId);
    if (historyId.isValid() && !historyId.isNull())
        SupabaseCrudMirror::instance().mirrorLocalRowInBackground(QStringLiteral("stock_history"), historyId.toLongLong());
}

void ProductController::adjustStock(qint64 productId, const QString& changeType, const QString& description,
                                    qint64 depotId, double quantity, int level)
{
    auto connection = getConnection();
    const QVariant historyId = connection->transaction([&](PgConnection& c) {
        const auto product = lockForStockWrite(c, productId);
        if (!product)
            throw std::runtime_error(QStringLiteral("Product %1 not found").arg(productId).toStdString());
        const double pieces = product->stockPieces(level, quantity);
        const bool removal = changeType == QLatin1String("SALE") || changeType == QLatin1String("adjustment_remove");
        const double change = removal ? -pieces : pieces;
        // A missing row starts from 0; the history row is only written for a
        // result that is not below 0, and the refusal rolls the row back.
        const QueryResult updated = c.execute(
            QStringLiteral(
                "WITH stock AS (INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
                "VALUES (@product_id, @depot_id, @stock_change) ON CONFLICT (product_id, depot_id) "
                "DO UPDATE SET quantity = product_depot_stock.quantity + EXCLUDED.quantity RETURNING quantity), "
                "history AS (INSERT INTO stock_history (product_id, change_type, quantity, unit_level, "
                "description, depot_id, change_date) SELECT @product_id, @change_type, @stock_change, "
                "@unit_level, @description, @depot_id, @change_date FROM stock WHERE stock.quantity >= 0 "
                "RETURNING id) "
                "SELECT stock.quantity, (SELECT id FROM history) AS history_id FROM stock"),
            {{QStringLiteral("product_id"), productId},
             {QStringLiteral("depot_id"), depotId},
             {QStringLiteral("stock_change"), change},
             {QStringLiteral("change_type"), changeType},
             {QStringLiteral("unit_level"), level},
             {QStringLiteral("description"), description},
             {QStringLiteral("change_date"), QDateTime::currentDateTime()}});
        if (updated.isEmpty()) {
            throw std::runtime_error(QStringLiteral("No stock entry for product %1 in depot %2")
                                         .arg(QString::number(productId), QString::number(depotId))
                                         .toStdString());
        }
        const QVariantMap row = updated.first();
        const double result = row.value(QStringLiteral("quantity")).toDouble();
        if (result < 0) {
            throw std::runtime_error(QStringLiteral("Insufficient stock for product %1 in depot %2: %3")
                                         .arg(QString::number(productId), QString::number(depotId),
                                              quill::textForm(result))
                                         .toStdString());
        }
        return row.value(QStringLiteral("history_id"));
    });
    SupabaseCrudMirror::instance().mirrorProductDepotStockInBackground(productId, depotId);
    if (historyId.isValid() && !historyId.isNull())
        SupabaseCrudMirror::instance().mirrorLocalRowInBackground(QStringLiteral("stock_history"), historyId.toLongLong());
}
