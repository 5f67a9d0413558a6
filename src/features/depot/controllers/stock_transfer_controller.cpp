#include "features/depot/controllers/stock_transfer_controller.h"

#include "core/database/database_helper.h"
#include "core/services/online_sync/supabase_crud_mirror.h"
#include "core/database/pg_connection.h"

#include <QDateTime>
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
    auto connection = getConnection();
    // One statement: the function takes the product row, then both
    // warehouse rows in id order, checks the source under those locks and
    // refuses before writing anything, so no transaction is needed around it
    // (see the 2.9.9 upgrade).
    const QueryResult moved = connection->executePrepared(
        QStringLiteral("SELECT o_outcome, o_transfer_id, o_history_ids FROM transfer_depot_stock(@product_id, "
                       "@from_depot_id, @to_depot_id, @quantity, @unit_level, @user_id, @transfer_date, @description)"),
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
    const QVariantMap row = moved.first();
    const QString outcome = row.value(QStringLiteral("o_outcome")).toString();
    if (outcome == QLatin1String("no_product")) throw std::runtime_error("Product not found");
    if (outcome != QLatin1String("done")) throw std::runtime_error("Insufficient stock in source depot");
    const QVariant transferId = row.value(QStringLiteral("o_transfer_id"));
    SupabaseCrudMirror& mirror = SupabaseCrudMirror::instance();
    mirror.mirrorLocalRowInBackground(QStringLiteral("products"), productId);
    mirror.mirrorProductDepotStockInBackground(productId, fromDepotId);
    mirror.mirrorProductDepotStockInBackground(productId, toDepotId);
    if (!transferId.isNull()) mirror.mirrorLocalRowInBackground(QStringLiteral("stock_transfers"), transferId.toLongLong());
    for (const QVariant& id : row.value(QStringLiteral("o_history_ids")).toList()) {
        if (!id.isNull()) mirror.mirrorLocalRowInBackground(QStringLiteral("stock_history"), id.toLongLong());
    }
}
