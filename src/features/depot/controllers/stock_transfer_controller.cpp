/*
 * Moves stock of one product from one warehouse to another in a single prepared statement, then
 * queues every changed row for the mirror. transferStock sends the statement, whose common table
 * expressions lock, check, write and log in one step. It reads the single answer row and turns a
 * missing product or a missing transfer id into exceptions. Mirroring is asked for only after both
 * checks pass, so a refused transfer mirrors nothing.
 */
#include "features/depot/controllers/stock_transfer_controller.h"

#include "core/database/database_helper.h"
#include "core/services/online_sync/supabase_crud_mirror.h"
#include "core/database/pg_connection.h"
#include "core/database/stock_sql.h"

#include <QDateTime>
#include <stdexcept>

// Every statement here goes through the connection that DatabaseHelper hands out.
std::shared_ptr<PgConnection> StockTransferController::getConnection()
{
    return DatabaseHelper::getConnection();
}

void StockTransferController::transferStock(const DepotScope& context, qint64 productId, qint64 fromDepotId,
                                            qint64 toDepotId, std::optional<qint64> userId, double quantity,
                                            int unitLevel)
{
    Q_UNUSED(context);
    // The source row yields a row only when the source warehouse holds at least the converted
    // pieces. The target, transfer and history inserts all select from it, so they write only when
    // it does. The history rows store unit_level 0 because their quantities are already pieces.
    // Both the transfer row and the history rows take the one @transfer_date, so they carry the
    // same moment.
    auto connection = getConnection();
    // One prepared statement, atomic by itself: the product row first, then
    // the product's warehouse rows in id order; the source is checked under
    // those locks and gives only what it holds, else nothing is written.
    // The trigger follows both rows, so the total does not move; a total
    // found apart from the sum of the rows (set by hand) is set back to it.
    const QueryResult moved = connection->executePrepared(
        QStringLiteral("WITH p AS (SELECT p.id, p.stock_quantity, ")
            + stocksql::pieces(QStringLiteral("p.id"), QStringLiteral("p.is_weighted"), QStringLiteral("@unit_level"),
                               QStringLiteral("@quantity::float8"))
            + QStringLiteral(
                " AS pieces FROM products p WHERE p.id = @product_id FOR NO KEY UPDATE), "
                "held AS (SELECT s.depot_id, s.quantity FROM product_depot_stock s WHERE s.product_id = @product_id "
                "AND EXISTS (SELECT 1 FROM p) ORDER BY s.depot_id FOR NO KEY UPDATE), "
                "source AS (UPDATE product_depot_stock s SET quantity = s.quantity - c.pieces "
                "FROM (SELECT p.pieces FROM p, held WHERE held.depot_id = @from_depot_id "
                "AND held.quantity >= p.pieces) c "
                "WHERE s.product_id = @product_id AND s.depot_id = @from_depot_id RETURNING c.pieces), "
                "target AS (INSERT INTO product_depot_stock AS s (product_id, depot_id, quantity) "
                "SELECT @product_id, @to_depot_id, pieces FROM source ON CONFLICT (product_id, depot_id) "
                "DO UPDATE SET quantity = s.quantity + EXCLUDED.quantity), "
                "transferred AS (INSERT INTO stock_transfers (from_depot_id, to_depot_id, product_id, quantity, user_id, "
                "transfer_date) SELECT @from_depot_id, @to_depot_id, @product_id, pieces, @user_id, "
                "@transfer_date::timestamp FROM source RETURNING id), "
                "history AS (INSERT INTO stock_history (product_id, change_type, quantity, change_date, description, "
                "unit_level, depot_id) SELECT @product_id, 'transfer', v.sign * source.pieces, "
                "@transfer_date::timestamp, @description, 0, v.depot FROM source, "
                "(VALUES (-1, @from_depot_id::int8, 1), (1, @to_depot_id::int8, 2)) AS v(sign, depot, n) "
                "ORDER BY v.n RETURNING id), "
                "realigned AS (UPDATE products SET stock_quantity = t.total FROM p, "
                "(SELECT COALESCE(SUM(quantity), 0) AS total FROM held) t WHERE products.id = p.id "
                "AND p.stock_quantity IS DISTINCT FROM t.total AND EXISTS (SELECT 1 FROM source)) "
                "SELECT EXISTS (SELECT 1 FROM p) AS found, (SELECT id FROM transferred) AS transfer_id, "
                "ARRAY(SELECT id FROM history ORDER BY id) AS history_ids"),
        {{QStringLiteral("product_id"), productId},
         {QStringLiteral("from_depot_id"), fromDepotId},
         {QStringLiteral("to_depot_id"), toDepotId},
         {QStringLiteral("quantity"), quantity},
         {QStringLiteral("unit_level"), unitLevel},
         {QStringLiteral("user_id"), userId ? QVariant(*userId) : QVariant()},
         {QStringLiteral("transfer_date"), QDateTime::currentDateTime()},
         {QStringLiteral("description"),
          QStringLiteral("Transferred from depot %1 to depot %2 at level %3")
              .arg(QString::number(fromDepotId), QString::number(toDepotId), QString::number(unitLevel))}});
    // The final SELECT has no FROM clause, so it returns exactly one row whatever the other
    // expressions did.
    const QVariantMap row = moved.first();
    // With no product row, p is empty and the EXISTS guard keeps held empty too. Then found is
    // false and no other expression writes.
    if (!row.value(QStringLiteral("found")).toBool()) throw std::runtime_error("Product not found");
    // Example: the source holds 10 pieces and the request converts to 12. held.quantity >= pieces
    // fails, so source returns nothing and transferred returns nothing, which leaves transfer_id
    // null. The same happens when the source warehouse has no stock row for the product at all.
    if (row.value(QStringLiteral("transfer_id")).isNull()) throw std::runtime_error("Insufficient stock in source depot");
    const QVariant transferId = row.value(QStringLiteral("transfer_id"));
    SupabaseCrudMirror& mirror = SupabaseCrudMirror::instance();
    // The product row is mirrored as well, because the realigned step may have reset its total.
    mirror.mirrorLocalRowInBackground(QStringLiteral("products"), productId);
    mirror.mirrorProductDepotStockInBackground(productId, fromDepotId);
    mirror.mirrorProductDepotStockInBackground(productId, toDepotId);
    if (!transferId.isNull()) mirror.mirrorLocalRowInBackground(QStringLiteral("stock_transfers"), transferId.toLongLong());
    // The history ids arrive as an array sorted by id, one for the removal and one for the
    // receipt.
    for (const QVariant& id : row.value(QStringLiteral("history_ids")).toList()) {
        if (!id.isNull()) mirror.mirrorLocalRowInBackground(QStringLiteral("stock_history"), id.toLongLong());
    }
}
