#include "features/transaction/providers/transaction_provider.h"

#include "core/data/transaction_controller.h"
#include "core/helpers/value_helpers.h"

#include <QDebug>

QVariantMap TransactionProvider::getDepotStats(qint64 depotId, const QDateTime& start, const QDateTime& end)
{
    QVariantMap stats{{QStringLiteral("transaction_count"), 0},
                      {QStringLiteral("total_sales"), 0.0},
                      {QStringLiteral("total_profit"), 0.0}};
    try {
        // Older rows call a sale "sale", newer ones "vente": both are sales.
        // A transaction without lines has no known cost and adds no profit.
        const auto result = TransactionController().getConnection()->execute(QStringLiteral(R"(
            SELECT COUNT(*) AS transaction_count,
                   SUM(t.total_amount) AS total_sales,
                   SUM(CASE WHEN c.lines > 0 THEN t.total_amount - c.cost ELSE 0 END) AS total_profit
            FROM transactions t
            CROSS JOIN LATERAL (
                SELECT COUNT(ti.id) AS lines,
                       COALESCE(SUM(ti.quantity * COALESCE(p.purchase_price, 0)), 0) AS cost
                FROM transaction_items ti
                LEFT JOIN products p ON p.id = ti.product_id
                WHERE ti.transaction_id = t.id
            ) c
            WHERE t.depot_id = @depot_id
              AND t.date_time >= @start_date::timestamp
              AND t.date_time <= @end_date::timestamp
              AND t.transaction_type IN ('vente', 'sale'))"),
            {{QStringLiteral("depot_id"), depotId},
             {QStringLiteral("start_date"), start.toString(Qt::ISODateWithMs)},
             {QStringLiteral("end_date"), end.toString(Qt::ISODateWithMs)}});
        if (result.rows.isEmpty()) return stats;
        const QVariantMap& row = result.rows.first();
        stats[QStringLiteral("transaction_count")] = static_cast<int>(quill::i(row.value(QStringLiteral("transaction_count"))));
        stats[QStringLiteral("total_sales")] = quill::d(row.value(QStringLiteral("total_sales")));
        stats[QStringLiteral("total_profit")] = quill::d(row.value(QStringLiteral("total_profit")));
    } catch (const std::exception& e) {
        qWarning().noquote() << "Get depot stats error: " + QString::fromUtf8(e.what());
    }
    return stats;
}
