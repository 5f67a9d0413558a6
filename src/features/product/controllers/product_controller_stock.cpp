/*
 * Reads stock history, a packaging level's quantity and price, one warehouse's stock row and
 * inventory values per warehouse and per product. Each method opens its own connection and runs
 * one statement. Result rows are copied into plain maps with typed values: nulls become invalid
 * variants and a missing unit level becomes 0. None of these reads needs the working warehouse;
 * callers pass explicit ids or get every warehouse.
 */
#include "features/product/controllers/product_controller.h"

#include "core/database/database_helper.h"
#include "features/product/models/model_values.h"

QList<QVariantMap> ProductController::getStockHistory(qint64 productId, qint64 depotId)
{
    auto connection = getConnection();
    QList<QVariantMap> out;
    // Highest history id first, so the latest recorded change is at the top.
    for (const QVariantMap& row : connection->execute(
             QStringLiteral("SELECT change_type, quantity, change_date, description, unit_level FROM stock_history "
                            "WHERE product_id = @product_id AND depot_id = @depot_id ORDER BY id DESC"),
             {{QStringLiteral("product_id"), productId}, {QStringLiteral("depot_id"), depotId}}).rows) {
        // A null description stays a null variant instead of becoming an empty text, so callers
        // can tell "no description" apart from "".
        const QVariant description = row.value(QStringLiteral("description"));
        // A date that does not parse yields an invalid variant rather than a default date.
        const auto date = productvalues::parseDateTime(row.value(QStringLiteral("change_date")));
        out << QVariantMap{
            {QStringLiteral("change_type"), row.value(QStringLiteral("change_type")).toString()},
            {QStringLiteral("quantity"), productvalues::requireDouble(row, QStringLiteral("quantity"))},
            {QStringLiteral("change_date"), date ? QVariant(*date) : QVariant()},
            {QStringLiteral("description"), description.isNull() ? QVariant() : QVariant(description.toString())},
            {QStringLiteral("unit_level"), int(productvalues::intOr(row, QStringLiteral("unit_level"), 0))},
        };
    }
    return out;
}

QVariantMap ProductController::getCollisageLevel(qint64 productId, int level)
{
    auto connection = DatabaseHelper::getConnection();
    const QueryResult rows = connection->execute(
        QStringLiteral("SELECT quantity_per_group, purchase_price FROM collisage_levels "
                       "WHERE product_id = @product_id AND level = @level"),
        {{QStringLiteral("product_id"), productId}, {QStringLiteral("level"), level}});
    // With no such level the factor is 1 and the price 0, so a quantity multiplied by the factor
    // stays unchanged, e.g. 5 stays 5.
    if (rows.isEmpty())
        return {{QStringLiteral("quantity_per_group"), 1.0}, {QStringLiteral("purchase_price"), 0.0}};
    const QVariantMap row = rows.first();
    return {{QStringLiteral("quantity_per_group"), productvalues::requireDouble(row, QStringLiteral("quantity_per_group"))},
            {QStringLiteral("purchase_price"), productvalues::doubleOr(row, QStringLiteral("purchase_price"), 0)}};
}

QList<QVariantMap> ProductController::getStockByProductAndDepot(qint64 productId, qint64 depotId)
{
    auto connection = DatabaseHelper::getConnection();
    // The raw rows are returned: an empty list when the product has no stock row in that
    // warehouse, otherwise its single quantity row.
    return connection->execute(
        QStringLiteral("SELECT quantity FROM product_depot_stock WHERE product_id = @product_id AND depot_id = @depot_id"),
        {{QStringLiteral("product_id"), productId}, {QStringLiteral("depot_id"), depotId}}).rows;
}

QList<QVariantMap> ProductController::getDepotInventoryValues()
{
    auto connection = getConnection();
    QList<QVariantMap> out;
    // Warehouses come first in the LEFT JOIN, so one without stock still appears, and COALESCE
    // turns its empty sum into 0. The value uses the selling price, e.g. 10 units at 2.5 plus 4 at
    // 3 give 37.
    for (const QVariantMap& row : connection->execute(QStringLiteral(
             "SELECT d.id, d.name, COALESCE(SUM(pds.quantity * p.selling_price), 0) AS inventory_value "
             "FROM depots d LEFT JOIN product_depot_stock pds ON d.id = pds.depot_id "
             "LEFT JOIN products p ON pds.product_id = p.id GROUP BY d.id, d.name")).rows) {
        out << QVariantMap{{QStringLiteral("id"), row.value(QStringLiteral("id")).toLongLong()},
                           {QStringLiteral("name"), row.value(QStringLiteral("name")).toString()},
                           {QStringLiteral("inventory_value"), row.value(QStringLiteral("inventory_value")).toDouble()}};
    }
    return out;
}

QList<QVariantMap> ProductController::getProductInventoryDetails()
{
    auto connection = getConnection();
    QList<QVariantMap> out;
    // The filter on pds.quantity > 0 also drops warehouses without stock rows, since a null
    // quantity fails it. Only lines with real stock remain, ordered by warehouse and then by
    // product name. Each line's total is quantity times selling price, e.g. 4 at 3.0 gives 12.
    for (const QVariantMap& row : connection->execute(QStringLiteral(
             "SELECT d.id AS depot_id, d.name AS depot_name, p.name AS product_name, pds.quantity, p.selling_price, "
             "(pds.quantity * p.selling_price) AS total_value "
             "FROM depots d LEFT JOIN product_depot_stock pds ON d.id = pds.depot_id "
             "LEFT JOIN products p ON pds.product_id = p.id "
             "WHERE pds.quantity > 0 ORDER BY d.id, p.name")).rows) {
        out << QVariantMap{
            {QStringLiteral("depot_id"), row.value(QStringLiteral("depot_id")).toLongLong()},
            {QStringLiteral("depot_name"), row.value(QStringLiteral("depot_name")).toString()},
            {QStringLiteral("product_name"), row.value(QStringLiteral("product_name")).toString()},
            {QStringLiteral("quantity"), row.value(QStringLiteral("quantity")).toDouble()},
            {QStringLiteral("selling_price"), row.value(QStringLiteral("selling_price")).toDouble()},
            {QStringLiteral("total_value"), row.value(QStringLiteral("total_value")).toDouble()},
        };
    }
    return out;
}
