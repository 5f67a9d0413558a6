#include "features/depot/controllers/stock_transfer_controller.h"

#include "core/database/database_helper.h"
#include "core/services/online_sync/supabase_crud_mirror.h"
#include "features/product/controllers/product_controller.h"
#include "features/product/models/product.h"

#include <stdexcept>

std::shared_ptr<PgConnection> StockTransferController::getConnection()
{
    return DatabaseHelper::getConnection();
}

void StockTransferController::transferStock(const DepotScope& context, qint64 productId, qint64 fromDepotId,
                                            qint64 toDepotId, std::optional<qint64> userId, double quantity,
                                            int unitLevel)
{
    Q_UNUSED(context);
    struct Ids { QVariant transfer; QVariantList history; };
    auto connection = getConnection();
    const Ids ids = connection->transaction([&](PgConnection& c) {
        const auto product = ProductController::lockForStockWrite(c, productId);
        if (!product) throw std::runtime_error("Product not found");
        const double pieces = product->stockPieces(unitLevel, quantity);
        const QVariantMap source{{QStringLiteral("product_id"), productId}, {QStringLiteral("depot_id"), fromDepotId},
                                 {QStringLiteral("quantity"), pieces}};
        const QVariantMap target{{QStringLiteral("product_id"), productId}, {QStringLiteral("depot_id"), toDepotId},
                                 {QStringLiteral("quantity"), pieces}};
        // The source only gives what it holds: the condition and the change
        // are one statement on the locked row, nothing is read beforehand.
        const auto take = [&] {
            if (c.execute(QStringLiteral("UPDATE product_depot_stock SET quantity = quantity - @quantity "
                                         "WHERE product_id = @product_id AND depot_id = @depot_id "
                                         "AND quantity >= @quantity RETURNING quantity"),
                          source).isEmpty())
                throw std::runtime_error("Insufficient stock in source depot");
        };
        const auto give = [&] {
            c.execute(QStringLiteral("INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
                                     "VALUES (@product_id, @depot_id, @quantity) ON CONFLICT (product_id, depot_id) "
                                     "DO UPDATE SET quantity = product_depot_stock.quantity + EXCLUDED.quantity"),
                      target);
        };
        // Warehouse rows in id order, after the product row.
        if (fromDepotId <= toDepotId) {
            take();
            give();
        } else {
            give();
            take();
        }
        // The trigger keeps the total; a total that was edited by hand is
        // set back to the sum here, and a correct one is not written.
        const QueryResult recorded = c.execute(
            QStringLiteral(
                "WITH moved AS (INSERT INTO stock_transfers (from_depot_id, to_depot_id, product_id, quantity, "
                "user_id, transfer_date) VALUES (@from_depot_id, @to_depot_id, @product_id, @quantity, @user_id, "
                "@transfer_date) RETURNING id), "
                "history AS (INSERT INTO stock_history (product_id, change_type, quantity, change_date, "
                "description, unit_level, depot_id) VALUES "
                "(@product_id, 'transfer', -@quantity, @transfer_date, @description, 0, @from_depot_id), "
                "(@product_id, 'transfer', @quantity, @transfer_date, @description, 0, @to_depot_id) "
                "RETURNING id), "
                "realigned AS (UPDATE products SET stock_quantity = sums.total "
                "FROM (SELECT COALESCE(SUM(quantity), 0) AS total FROM product_depot_stock "
                "WHERE product_id = @product_id) sums "
                "WHERE id = @product_id AND stock_quantity IS DISTINCT FROM sums.total) "
                "SELECT (SELECT id FROM moved) AS transfer_id, ARRAY(SELECT id FROM history ORDER BY id) AS history_ids"),
            {{QStringLiteral("from_depot_id"), fromDepotId},
             {QStringLiteral("to_depot_id"), toDepotId},
             {QStringLiteral("product_id"), productId},
             {QStringLiteral("quantity"), pieces},
             {QStringLiteral("user_id"), userId ? QVariant(*userId) : QVariant()},
             {QStringLiteral("transfer_date"), QDateTime::currentDateTime()},
             {QStringLiteral("description"),
              QStringLiteral("Transferred from depot %1 to depot %2 at level %3")
                  .arg(QString::number(fromDepotId), QString::number(toDepotId), QString::number(unitLevel))}});
        const QVariantMap row = recorded.first();
        return Ids{row.value(QStringLiteral("transfer_id")), row.value(QStringLiteral("history_ids")).toList()};
    });
    SupabaseCrudMirror& mirror = SupabaseCrudMirror::instance();
    mirror.mirrorLocalRowInBackground(QStringLiteral("products"), productId);
    mirror.mirrorProductDepotStockInBackground(productId, fromDepotId);
    mirror.mirrorProductDepotStockInBackground(productId, toDepotId);
    if (!ids.transfer.isNull()) mirror.mirrorLocalRowInBackground(QStringLiteral("stock_transfers"), ids.transfer.toLongLong());
    for (const QVariant& id : ids.history) {
        if (!id.isNull()) mirror.mirrorLocalRowInBackground(QStringLiteral("stock_history"), id.toLongLong());
    }
}
