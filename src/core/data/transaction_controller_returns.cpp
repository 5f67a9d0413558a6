#include "core/data/transaction_controller.h"

#include "core/constants/store_details.h"
#include "core/data/cash_register_controller.h"
#include "core/helpers/value_helpers.h"

#include <QMap>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

// Both ways of taking goods back (the till's return cart and the history's
// return of chosen lines) queue on one lock per sale and count what remains
// by one rule, so two tills can never take back more than was sold.

namespace {

// Advisory lock class of one sale's returns (the second key is the sale id).
constexpr int kReturnLockClass = 41021;
constexpr double kCent = 0.005;

[[noreturn]] void refuse(const QString& text) { throw std::invalid_argument(text.toStdString()); }

QString lineKey(qint64 productId, int level)
{
    return QString::number(productId) + QLatin1Char(':') + QString::number(level);
}

struct ReturnData
{
    Transaction original;
    QList<TransactionItem> items;
    TransactionController::ReturnState state;
};

std::optional<ReturnData> loadReturnData(PgConnection& c, qint64 originalId)
{
    const QVariantMap byId{{QStringLiteral("id"), originalId}};
    const QueryResult found = c.execute(QStringLiteral("SELECT * FROM transactions WHERE id = @id"), byId);
    if (found.isEmpty()) return std::nullopt;
    ReturnData data;
    data.original = Transaction::fromMap(found.first());
    for (const QVariantMap& row :
         c.execute(QStringLiteral("SELECT * FROM transaction_items WHERE transaction_id = @id ORDER BY id"), byId).rows)
        data.items << TransactionItem::fromMap(row);

    const QVariantMap sums =
        c.execute(QStringLiteral("SELECT COALESCE(SUM(total_amount), 0) AS total, COALESCE(SUM(debt), 0) AS debt "
                                 "FROM transactions WHERE original_transaction_id = @id AND transaction_type = 'return'"),
                  byId)
            .first();
    data.state.refundable = std::max(0.0, data.original.totalAmount + quill::d(sums.value(QStringLiteral("total"))));
    data.state.netDebt = data.original.debt + quill::d(sums.value(QStringLiteral("debt")));

    // What came back already, per product and packaging level, is taken off
    // the sale's lines in their order.
    QMap<std::pair<qint64, int>, double> returned;
    for (const QVariantMap& row :
         c.execute(QStringLiteral("SELECT ti.product_id, ti.unit_level, SUM(-ti.quantity) AS quantity "
                                  "FROM transaction_items ti JOIN transactions r ON r.id = ti.transaction_id "
                                  "WHERE r.original_transaction_id = @id AND r.transaction_type = 'return' "
                                  "AND ti.product_id IS NOT NULL GROUP BY ti.product_id, ti.unit_level"),
                   byId)
             .rows)
        returned.insert({row.value(QStringLiteral("product_id")).toLongLong(),
                         int(quill::i(row.value(QStringLiteral("unit_level"))))},
                        quill::d(row.value(QStringLiteral("quantity"))));
    for (const TransactionItem& item : data.items) {
        double remaining = std::max(0.0, item.quantity);
        if (item.productId) {
            double& left = returned[{*item.productId, item.unitLevel}];
            const double taken = std::clamp(left, 0.0, remaining);
            left -= taken;
            remaining -= taken;
        }
        data.state.remaining.insert(item.id, remaining);
    }
    return data;
}

ReturnData readReturnData(PgConnection& c, qint64 originalId)
{
    std::optional<ReturnData> data = loadReturnData(c, originalId);
    if (!data) refuse(QStringLiteral("Transaction %1 not found").arg(originalId));
    return std::move(*data);
}

// What can still come back per product and packaging level: the sum of the
// sale's lines after earlier returns were taken off them.
QHash<QString, double> remainingByProduct(const ReturnData& data)
{
    QHash<QString, double> left;
    for (const TransactionItem& item : data.items) {
        if (!item.productId) continue;
        left[lineKey(*item.productId, item.unitLevel)] += data.state.remaining.value(item.id, 0);
    }
    return left;
}

// Holds one sale's return lock on the session until it goes.
class ReturnLock
{
public:
    ReturnLock(std::shared_ptr<PgConnection> c, qint64 id) : c_(std::move(c)), id_(id)
    {
        c_->execute(QStringLiteral("SELECT pg_advisory_lock(@k::int4, @id::int4)"), params());
    }
    ~ReturnLock()
    {
        try {
            c_->execute(QStringLiteral("SELECT pg_advisory_unlock(@k::int4, @id::int4)"), params());
        } catch (...) {
            // A broken session has dropped its locks already.
        }
    }
    ReturnLock(const ReturnLock&) = delete;
    ReturnLock& operator=(const ReturnLock&) = delete;

private:
    QVariantMap params() const { return {{QStringLiteral("k"), kReturnLockClass}, {QStringLiteral("id"), id_}}; }
    std::shared_ptr<PgConnection> c_;
    qint64 id_;
};

}  // namespace

QHash<QString, double> TransactionController::returnableQuantities(qint64 saleId)
{
    const std::optional<ReturnData> data = loadReturnData(*getConnection(), saleId);
    return data ? remainingByProduct(*data) : QHash<QString, double>();
}

qint64 TransactionController::addLinkedReturn(Transaction& transaction, const QList<TransactionItem>& items)
{
    if (!transaction.originalTransactionId) return addTransaction(transaction, items);
    const qint64 saleId = *transaction.originalTransactionId;
    auto connection = getConnection();
    // Two tills returning goods of the same sale queue here, so that the
    // second one sees what the first one took back.
    ReturnLock lock(connection, saleId);
    const std::optional<ReturnData> data = loadReturnData(*connection, saleId);
    const QHash<QString, double> left = data ? remainingByProduct(*data) : QHash<QString, double>();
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

bool TransactionController::isReturnAllowed(const Transaction& transaction, const QDateTime& now)
{
    if (!(transaction.totalAmount > 0) || !transaction.dateTime.isValid()) return false;
    const qint64 wholeDays = transaction.dateTime.secsTo(now) / 86400;
    return wholeDays <= 30;
}

TransactionController::ReturnState TransactionController::getReturnState(qint64 originalId)
{
    return readReturnData(*getConnection(), originalId).state;
}

qint64 TransactionController::storeReturn(const ReturnRequest& request)
{
    auto connection = getConnection();
    // Two returns of one sale, from two tills, must not both take what
    // remains: the second waits and sees the first.
    ReturnLock lock(connection, request.originalId);
    const ReturnData data = readReturnData(*connection, request.originalId);
    const Transaction& original = data.original;
    const QDateTime now = request.now.isValid() ? request.now : QDateTime::currentDateTime();
    if (original.transactionType.toLower() == QLatin1String("return") || !(original.totalAmount > 0))
        refuse(QStringLiteral("Transaction %1 cannot be returned").arg(original.id));
    if (!isReturnAllowed(original, now))
        refuse(QStringLiteral("Transaction %1 is older than 30 days and can no longer be returned").arg(original.id));

    double calculated = 0;
    bool any = false;
    QList<TransactionItem> lines;
    for (const TransactionItem& item : data.items) {
        const double quantity = request.quantities.value(item.id, 0);
        if (!std::isfinite(quantity) || quantity < 0) refuse(QStringLiteral("Invalid quantity to return"));
        if (quantity <= 0) continue;
        const double remaining = data.state.remaining.value(item.id, 0);
        if (quantity > remaining + 1e-9)
            refuse(QStringLiteral("Only %1 of line %2 can still be returned").arg(quill::textForm(remaining)).arg(item.id));
        any = true;
        calculated += quantity * item.unitPrice;
        if (!item.productId) continue;
        TransactionItem line(0, 0, -quantity, -item.unitPrice, -(item.unitPrice * quantity), item.unitLevel);
        line.productId = item.productId;
        line.returnedDatetime = now;
        line.returnedBy = request.userId;
        lines << line;
    }
    if (!any) refuse(QStringLiteral("No items selected for return"));
    if (!std::isfinite(request.refund) || request.refund < 0) refuse(QStringLiteral("Negative amount is not allowed"));
    if (request.refund > 0 && !(request.posId && *request.posId > 0))
        throw std::logic_error(
            "Cash register: no valid POS terminal (select a POS in Cash register or fix POS activation).");
    if (request.refund > data.state.refundable + kCent)
        refuse(QStringLiteral("The refund exceeds what remains of transaction %1 (%2)")
                   .arg(original.id)
                   .arg(quill::textForm(data.state.refundable)));

    // Goods returned beyond the cash refunded settle what the sale still owes.
    const double credit = std::min(std::max(calculated - request.refund, 0.0), std::max(data.state.netDebt, 0.0));
    Transaction ret(0, now, -calculated, -calculated, 0, original.paymentMethod, QStringLiteral("completed"),
                    QStringLiteral("return"), -request.refund, credit > 0 ? -credit : 0.0);
    ret.clientId = original.clientId;
    ret.depotId = original.depotId;
    ret.originalTransactionId = original.id;
    ret.returnReason = request.reason;
    // The return and the refund leaving the till are one database
    // transaction: a failed cash row leaves no return behind, and a return
    // that is stored has paid its refund.
    CashMovement refund;
    const qint64 id = connection->transaction([&](PgConnection& c) {
        const qint64 stored = addTransaction(ret, lines);
        if (request.refund > 0) {
            const QString description = QStringLiteral("Remboursement client - Bon #%1 - %2 %3")
                                            .arg(original.id)
                                            .arg(quill::textForm(request.refund), StoreDetails::current().currency);
            refund = CashRegisterController::addTransactionIn(
                c,
                CashTransaction(0, now, QStringLiteral("extraction"), request.userId, -request.refund, 0,
                                QStringLiteral("Retour"), description),
                *request.posId);
        }
        return stored;
    });
    if (request.refund > 0) CashRegisterController::mirrorInBackground(refund.id, *request.posId);
    return id;
}

