#include "features/depot/controllers/stock_transfer_controller.h"

#include "core/database/database_helper.h"
#include "core/services/online_sync/supabase_crud_mirror.h"
#include "features/product/controllers/product_controller.h"

#include <stdexcept>

std::shared_ptr<PgConnection> StockTransferController::getConnection()
{
    return DatabaseHelper::getConnection();
}

void StockTransferController::transferStock(const DepotScope& context, qint64 productId, qint64 fromDepotId,
                                            qint64 toDepotId, std::optional<qint64> userId, double quantity,
                                            int unitLevel)
{
    struct Ids { QVariant transfer; QList<QVariant> history; };
    auto connection = getConnection();
    const Ids ids = connection->transaction([&](PgConnection& c) {
        const auto product = ProductController().getProductById(productId, context, &c);
        if (!product) throw std::runtime_error("Product not found");
        const double pieces = product->stockPieces(unitLevel, quantity);
        const QueryResult source = c.execute(
            QStringLiteral("SELECT quantity FROM product_depot_stock "
                           "WHERE product_id = @product_id AND depot_id = @depot_id"),
            {{QStringLiteral("product_id"), productId}, {QStringLiteral("depot_id"), fromDepotId}});
        if (source.isEmpty() || source.scalar().toDouble() < pieces)
            throw std::runtime_error("Insufficient stock in source depot");
        c.execute(QStringLiteral("UPDATE product_depot_stock SET quantity = quantity - @quantity "
                                 "WHERE product_id = @product_id AND depot_id = @depot_id"),
                  {{QStringLiteral("product_id"), productId}, {QStringLiteral("depot_id"), fromDepotId},
                   {QStringLiteral("quantity"), pieces}});
        c.execute(QStringLiteral("INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
                                 "VALUES (@product_id, @depot_id, @quantity) ON CONFLICT (product_id, depot_id) "
                                 "DO UPDATE SET quantity = product_depot_stock.quantity + @quantity"),
                  {{QStringLiteral("product_id"), productId}, {QStringLiteral("depot_id"), toDepotId},
                   {QStringLiteral("quantity"), pieces}});
        const QDateTime now = QDateTime::currentDateTime();
        Ids out;
        out.transfer = c.execute(
            QStringLiteral("INSERT INTO stock_transfers (from_depot_id, to_depot_id, product_id, quantity, user_id, "
                           "transfer_date) VALUES (@from_depot_id, @to_depot_id, @product_id, @quantity, @user_id, "
                           "@transfer_date) RETURNING id"),
            {{QStringLiteral("from_depot_id"), fromDepotId}, {QStringLiteral("to_depot_id"), toDepotId},
             {QStringLiteral("product_id"), productId}, {QStringLiteral("quantity"), pieces},
             {QStringLiteral("user_id"), userId ? QVariant(*userId) : QVariant()},
             {QStringLiteral("transfer_date"), now}}).scalar();
        const QString description = QStringLiteral("Transferred from depot %1 to depot %2 at level %3")
                                        .arg(fromDepotId).arg(toDepotId).arg(unitLevel);
        // The quantities are pieces, so the rows carry level 0.
        for (const auto& [depotId, signedPieces] : {std::pair{fromDepotId, -pieces}, std::pair{toDepotId, pieces}}) {
            out.history << c.execute(
                QStringLiteral("INSERT INTO stock_history (product_id, change_type, quantity, change_date, "
                               "description, unit_level, depot_id) VALUES (@product_id, 'transfer', @quantity, "
                               "@change_date, @description, 0, @depot_id) RETURNING id"),
                {{QStringLiteral("product_id"), productId}, {QStringLiteral("quantity"), signedPieces},
                 {QStringLiteral("change_date"), now}, {QStringLiteral("description"), description},
                 {QStringLiteral("depot_id"), depotId}}).scalar();
        }
        const QVariant total = c.execute(
            QStringLiteral("SELECT COALESCE(SUM(quantity), 0) AS total_stock FROM product_depot_stock "
                           "WHERE product_id = @product_id"),
            {{QStringLiteral("product_id"), productId}}).scalar();
        c.execute(QStringLiteral("UPDATE products SET stock_quantity = @total_stock WHERE id = @product_id"),
                  {{QStringLiteral("product_id"), productId}, {QStringLiteral("total_stock"), total.toDouble()}});
        return out;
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
