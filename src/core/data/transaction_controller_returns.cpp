#include "core/data/transaction_controller.h"

#include <QStringList>
#include <cmath>
#include <stdexcept>

namespace {

// The advisory lock class of the returns of one sale (second key: the sale).
constexpr int kSaleReturnLockClass = 41021;

QString lineKey(qint64 productId, int level)
{
    return QString::number(productId) + QLatin1Char(':') + QString::number(level);
}

// Releases the session lock however the store ends.
struct SessionLock
{
    PgConnection& connection;
    qint64 saleId;
    ~SessionLock()
    {
        try {
            connection.execute(QStringLiteral("SELECT pg_advisory_unlock(@lock_class, @sale::int)"),
                               {{QStringLiteral("lock_class"), kSaleReturnLockClass},
                                {QStringLiteral("sale"), saleId}});
        } catch (...) {
        }
    }
};

}  // namespace

QHash<QString, double> TransactionController::returnableQuantities(qint64 saleId)
{
    auto connection = getConnection();
    const QueryResult rows = connection->execute(
        QStringLiteral("SELECT i.product_id, COALESCE(i.unit_level, 0) AS level, SUM(i.quantity) AS quantity "
                       "FROM transaction_items i JOIN transactions t ON t.id = i.transaction_id "
                       "WHERE i.product_id IS NOT NULL AND (t.id = @sale OR (t.original_transaction_id = @sale "
                       "AND t.transaction_type = 'return')) "
                       "GROUP BY i.product_id, COALESCE(i.unit_level, 0)"),
        {{QStringLiteral("sale"), saleId}});
    QHash<QString, double> left;
    // Return lines carry negative quantities, so the sum is what is left.
    for (const QVariantMap& row : rows.rows)
        left.insert(lineKey(row.value(QStringLiteral("product_id")).toLongLong(),
                            row.value(QStringLiteral("level")).toInt()),
                    row.value(QStringLiteral("quantity")).toDouble());
    return left;
}

qint64 TransactionController::addLinkedReturn(Transaction& transaction, const QList<TransactionItem>& items)
{
    if (!transaction.originalTransactionId) return addTransaction(transaction, items);
    const qint64 saleId = *transaction.originalTransactionId;
    auto connection = getConnection();
    // Two tills returning goods of the same sale queue here, so that the
    // second one sees what the first one took back.
    connection->execute(QStringLiteral("SELECT pg_advisory_lock(@lock_class, @sale::int)"),
                        {{QStringLiteral("lock_class"), kSaleReturnLockClass}, {QStringLiteral("sale"), saleId}});
    SessionLock unlock{*connection, saleId};

    QHash<QString, double> left = returnableQuantities(saleId);
    QHash<QString, double> asked;
    for (const TransactionItem& item : items) {
        if (!item.productId) continue;
        asked[lineKey(*item.productId, item.unitLevel)] += std::abs(item.quantity);
    }
    QStringList refused;
    for (auto it = asked.cbegin(); it != asked.cend(); ++it) {
        const double remaining = std::max(0.0, left.value(it.key(), 0.0));
        if (it.value() > remaining + 1e-9)
            refused << QStringLiteral("product %1 level %2 (%3 left)")
                           .arg(it.key().section(QLatin1Char(':'), 0, 0), it.key().section(QLatin1Char(':'), 1, 1),
                                QString::number(remaining));
    }
    if (!refused.isEmpty())
        throw std::runtime_error(("Cannot return more than was sold: " + refused.join(QStringLiteral(", ")))
                                     .toStdString());
    return addTransaction(transaction, items);
}
