/*
 * Records money a client brings to a till, either a payment on debt (optionally against one sale)
 * or a prepaid card charge, handles manual balance adjustments, and reads a client's history.
 * record validates first. Then, inside one database transaction, it locks the client row, lowers
 * the named sale's debt, inserts a payment or prepaid_charge transaction, applies that
 * transaction's debt, balance and prepaid effects to the client, and adds the cash movement to the
 * terminal's till on the same session through CashRegisterController::addTransactionIn. The
 * background mirrors start only after that transaction has returned. The ledger rebuilds each
 * event's changes from the transactions and the balance adjustments.
 */
#include "core/data/client_payment_controller.h"

#include "core/data/cash_register_controller.h"
#include "core/data/transaction_controller.h"
#include "core/database/database_helper.h"
#include "core/services/online_sync/supabase_crud_mirror.h"

#include <cmath>
#include <stdexcept>

namespace {

// An empty optional becomes a null QVariant, which is bound as SQL NULL.
QVariant idOrNull(const std::optional<qint64>& id)
{
    return id ? QVariant(*id) : QVariant();
}

QVariant textOrNull(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

// Matches ClientController::selectColumns column for column, so Client::fromMap reads rows from
// either file alike.
const QString kClientColumns = QStringLiteral(
    "id, name, email, phone, address, tag, discount, is_percentage_discount, balance, debt, prepaid_balance, "
    "created_at");

// FOR UPDATE holds the row until the caller's transaction ends, so concurrent payments or
// adjustments for one client wait their turn. A missing client throws inside the transaction,
// before anything is written.
Client lockClient(PgConnection& session, qint64 clientId)
{
    const QueryResult row = session.execute(
        QStringLiteral("SELECT %1 FROM clients WHERE id = @id FOR UPDATE").arg(kClientColumns),
        {{QStringLiteral("id"), clientId}});
    if (row.isEmpty()) throw std::invalid_argument("Client not found");
    return Client::fromMap(row.first());
}

}  // namespace

// The order of the checks decides which message the user sees. A NaN amount fails !(amount > 0);
// infinity passes that test and fails isfinite. A missing terminal throws logic_error rather than
// invalid_argument.
void ClientPaymentController::validate(const ClientMoneyRequest& request)
{
    if (request.userId < 1) throw std::invalid_argument("Please log in to continue.");
    if (!(request.amount > 0) || !std::isfinite(request.amount)) {
        throw std::invalid_argument(request.kind == ClientMoneyRequest::Kind::PrepaidCharge
                                        ? "Charge amount must be greater than zero"
                                        : "Payment amount must be greater than zero");
    }
    if (request.clientId < 1) throw std::invalid_argument("Client not found");
    if (!request.posId || *request.posId < 1) throw std::logic_error(kNoTerminal);
    if (request.kind == ClientMoneyRequest::Kind::PrepaidCharge && request.saleId)
        throw std::invalid_argument("A card charge pays no sale");
}

ClientMoneyResult ClientPaymentController::record(const ClientMoneyRequest& request)
{
    validate(request);
    // The till's own checks run on a probe shaped like the real movement, before a connection is
    // taken, so a bad cash description is refused before any database work.
    CashRegisterController::validate([&] {
        CashTransaction probe;
        probe.transactionType = QStringLiteral("sale");
        probe.amount = request.amount;
        probe.description = request.cashDescription;
        probe.reason = QStringLiteral("client_payment");
        return probe;
    }());

    const bool charge = request.kind == ClientMoneyRequest::Kind::PrepaidCharge;
    const double a = request.amount;
    const qint64 posId = *request.posId;
    auto connection = DatabaseHelper::getConnection();
    ClientMoneyResult result = connection->transaction([&](PgConnection& session) {
        ClientMoneyResult out;
        const Client client = lockClient(session, request.clientId);

        std::optional<qint64> depotId = request.depotId;
        QString customer = client.name;
        // PostgreSQL evaluates every SET expression against the old row. With total 100, debt 40
        // and a = 25, debt becomes 15 and amount_paid becomes 100 - 15 = 85. A sale of another
        // client, with no debt, or with a debt below a matches no row and is refused.
        if (request.saleId) {
            // The sale's debt is read under its lock: two terminals paying the
            // same sale queue, and the second sees what the first left.
            const QueryResult paid = session.execute(
                QStringLiteral("UPDATE transactions SET amount_paid = total_amount - (debt - @a), debt = debt - @a "
                               "WHERE id = @sale AND client_id = @client AND debt > 0 AND @a <= debt "
                               "RETURNING *"),
                {{QStringLiteral("a"), a}, {QStringLiteral("sale"), *request.saleId},
                 {QStringLiteral("client"), request.clientId}});
            if (paid.isEmpty()) throw std::invalid_argument(kOutOfRange);
            out.sale = Transaction::fromMap(paid.first());
            // The sale's depot, when set, replaces the depot given in the request.
            if (out.sale->depotId) depotId = out.sale->depotId;
        }

        Transaction& t = out.transaction;
        t.dateTime = request.at.isValid() ? request.at : QDateTime::currentDateTime();
        // A charge and a payment against a sale carry the amount as their total; a general debt
        // payment has total 0. Only a charge has a subtotal.
        t.totalAmount = charge || request.saleId ? a : 0;
        t.subtotal = charge ? a : 0;
        t.discount = 0;
        t.paymentMethod = QStringLiteral("Cash");
        t.customerInfo = customer;
        t.status = QStringLiteral("completed");
        t.clientId = request.clientId;
        t.transactionType = charge ? QStringLiteral("prepaid_charge") : QStringLiteral("payment");
        t.amountPaid = a;
        // A payment lowers the debt by a, a charge adds a to the prepaid credit, and both add a to
        // the balance through amountPaid.
        t.debt = charge ? 0 : -a;
        t.prepaidCredit = charge ? a : 0;
        t.prepaidDeduction = 0;
        t.depotId = depotId;
        t.originalTransactionId = request.saleId;
        t.containsServices = false;
        // Empty notes are stored as NULL rather than as an empty string.
        t.serviceNotes = request.notes && !request.notes->isEmpty() ? request.notes : std::nullopt;
        t.id = session
                   .execute(
                       QStringLiteral(
                           "INSERT INTO transactions (date_time, total_amount, subtotal, discount, payment_method, "
                           "customer_info, status, client_id, amount_paid, debt, depot_id, transaction_type, "
                           "original_transaction_id, contains_services, service_notes, prepaid_credit, "
                           "prepaid_deduction) VALUES (@date_time::timestamp, @total_amount, @subtotal, 0, "
                           "@payment_method, @customer_info, @status, @client_id, @amount_paid, @debt, @depot_id, "
                           "@transaction_type, @original_transaction_id, FALSE, @service_notes, @prepaid_credit, 0) "
                           "RETURNING id"),
                       {{QStringLiteral("date_time"), transactionvalues::isoText(t.dateTime)},
                        {QStringLiteral("total_amount"), t.totalAmount},
                        {QStringLiteral("subtotal"), t.subtotal},
                        {QStringLiteral("payment_method"), t.paymentMethod},
                        {QStringLiteral("customer_info"), textOrNull(t.customerInfo)},
                        {QStringLiteral("status"), t.status},
                        {QStringLiteral("client_id"), request.clientId},
                        {QStringLiteral("amount_paid"), t.amountPaid},
                        {QStringLiteral("debt"), t.debt},
                        {QStringLiteral("depot_id"), idOrNull(t.depotId)},
                        {QStringLiteral("transaction_type"), t.transactionType},
                        {QStringLiteral("original_transaction_id"), idOrNull(t.originalTransactionId)},
                        {QStringLiteral("service_notes"), textOrNull(t.serviceNotes)},
                        {QStringLiteral("prepaid_credit"), t.prepaidCredit}})
                   .scalar()
                   .toLongLong();

        // With debt 40, balance 0 and prepaid 10, a payment of 25 gives 15, 25 and 10, while a
        // charge of 50 gives 40, 50 and 60. A null prepaid counts as 0 and the result is never
        // below 0. The row exists because lockClient found it.
        const QueryResult updated = session.execute(
            QStringLiteral("UPDATE clients SET debt = debt + @debt, balance = balance + @balance, "
                           "prepaid_balance = GREATEST(0::double precision, COALESCE(prepaid_balance, 0) + @credit) "
                           "WHERE id = @id RETURNING %1")
                .arg(kClientColumns),
            {{QStringLiteral("debt"), t.debt}, {QStringLiteral("balance"), t.amountPaid},
             {QStringLiteral("credit"), t.prepaidCredit}, {QStringLiteral("id"), request.clientId}});
        out.client = Client::fromMap(updated.first());

        // The movement uses type "sale" so cash enters the till; its reason tells payments from
        // charges, and its date is the one of the transaction.
        CashTransaction cash;
        cash.userId = request.userId;
        cash.transactionType = QStringLiteral("sale");
        cash.amount = a;
        cash.reason = charge ? QStringLiteral("client_prepaid_charge") : QStringLiteral("client_payment");
        cash.transactionDate = t.dateTime;
        cash.description = request.cashDescription;
        // The movement is written on the same session, so it commits or fails together with the
        // sale, transaction and client rows.
        out.movement = CashRegisterController::addTransactionIn(session, cash, posId);
        return out;
    });

    // Mirrors start only after commit: the new transaction, the sale whose debt changed, the
    // client row and the till movement.
    SupabaseCrudMirror& mirror = SupabaseCrudMirror::instance();
    mirror.mirrorTransactionGraphInBackground(result.transaction, {});
    if (result.sale) mirror.mirrorTransactionGraphInBackground(*result.sale, {});
    mirror.mirrorLocalRowInBackground(QStringLiteral("clients"), request.clientId);
    CashRegisterController::mirrorInBackground(result.movement.id, posId);
    return result;
}

// Only the client's balance changes; debt, prepaid credit and the till are untouched. The amount
// may be negative, so -20 lowers the balance by 20. The reason is stored trimmed.
ClientBalanceAdjustment ClientPaymentController::adjustBalance(qint64 clientId, double amount, const QString& reason,
                                                               std::optional<qint64> userId)
{
    const QString why = reason.trimmed();
    if (why.isEmpty()) throw std::invalid_argument("Reason is required");
    if (!(std::abs(amount) > 0) || !std::isfinite(amount)) throw std::invalid_argument("The amount must not be 0");
    auto connection = DatabaseHelper::getConnection();
    ClientBalanceAdjustment adjustment = connection->transaction([&](PgConnection& session) {
        // The lock checks that the client exists and serializes this change with payments on the
        // same client.
        lockClient(session, clientId);
        const QueryResult row = session.execute(
            QStringLiteral("INSERT INTO client_balance_adjustments (client_id, amount, reason, user_id) "
                           "VALUES (@client_id, @amount, @reason, @user_id::integer) RETURNING id, created_at"),
            {{QStringLiteral("client_id"), clientId}, {QStringLiteral("amount"), amount},
             {QStringLiteral("reason"), why}, {QStringLiteral("user_id"), idOrNull(userId)}});
        session.execute(QStringLiteral("UPDATE clients SET balance = balance + @amount WHERE id = @id"),
                        {{QStringLiteral("amount"), amount}, {QStringLiteral("id"), clientId}});
        ClientBalanceAdjustment a;
        a.id = row.first().value(QStringLiteral("id")).toLongLong();
        a.clientId = clientId;
        a.amount = amount;
        a.reason = why;
        a.userId = userId;
        a.createdAt = row.first().value(QStringLiteral("created_at")).toDateTime();
        return a;
    });
    // Only the client row is mirrored here.
    SupabaseCrudMirror::instance().mirrorLocalRowInBackground(QStringLiteral("clients"), clientId);
    return adjustment;
}

// Newest first, with ties broken by the higher id. A null user leaves userId empty, and an
// unreadable date becomes an invalid QDateTime.
QList<ClientBalanceAdjustment> ClientPaymentController::getBalanceAdjustments(qint64 clientId)
{
    PgRows rows = DatabaseHelper::getConnection()->query(
        QStringLiteral("SELECT id, client_id, amount, reason, user_id, created_at FROM client_balance_adjustments "
                       "WHERE client_id = @id ORDER BY created_at DESC, id DESC"),
        {{QStringLiteral("id"), clientId}});
    QList<ClientBalanceAdjustment> out;
    for (int n = 0; n < rows.size(); ++n) {
        const PgRow row = rows.row(n);
        ClientBalanceAdjustment a;
        a.id = row.integer(0);
        a.clientId = row.integer(1);
        a.amount = row.number(2);
        a.reason = row.text(3);
        if (!row.isNull(4)) a.userId = row.integer(4);
        a.createdAt = row.dateTime(5).value_or(QDateTime());
        out << a;
    }
    return out;
}

// Example: a sale of 100 paid 60 at once, then a payment of 25 against it. The sale row now holds
// debt 15 and amount_paid 85, with p.paid = 25, so its line shows debt +40 and balance +60; the
// payment line shows debt -25 and balance +25, which nets to the current debt of 15. Sale types
// show their total, other rows what was paid, and adjustments change only the balance, with their
// reason as the note.
QList<ClientLedgerEntry> ClientPaymentController::getLedger(qint64 clientId)
{
    // A sale's row holds what is left of its debt once its own payments are
    // in; they are added back so that each payment counts once, as a line.
    PgRows rows = DatabaseHelper::getConnection()->query(
        QStringLiteral(
            "SELECT kind, id, at, status, amount, debt_change, balance_change, prepaid_change, sale_id, note FROM ("
            " SELECT t.transaction_type AS kind, t.id::bigint AS id, t.date_time AS at, t.status,"
            "        CASE WHEN t.transaction_type IN %1 THEN t.total_amount ELSE t.amount_paid END"
            "            AS amount,"
            "        t.debt + COALESCE(p.paid, 0) AS debt_change,"
            "        t.amount_paid - COALESCE(p.paid, 0) AS balance_change,"
            "        COALESCE(t.prepaid_credit, 0) - COALESCE(t.prepaid_deduction, 0) AS prepaid_change,"
            "        t.original_transaction_id::bigint AS sale_id, t.service_notes AS note"
            "   FROM transactions t"
            "   LEFT JOIN (SELECT original_transaction_id AS sale, SUM(amount_paid) AS paid FROM transactions"
            "               WHERE client_id = @id AND transaction_type = 'payment'"
            "                 AND original_transaction_id IS NOT NULL GROUP BY original_transaction_id) p"
            "     ON p.sale = t.id"
            "  WHERE t.client_id = @id"
            " UNION ALL"
            " SELECT 'adjustment', a.id::bigint, a.created_at, NULL, a.amount, 0, a.amount, 0, NULL, a.reason"
            "   FROM client_balance_adjustments a WHERE a.client_id = @id"
            ") ledger ORDER BY at ASC, id ASC")
            .arg(QLatin1String(saletypes::kSqlList)),
        {{QStringLiteral("id"), clientId}});
    QList<ClientLedgerEntry> out;
    out.reserve(rows.size());
    // Null amounts read as 0, and saleId is set only for rows linked to a sale.
    for (int n = 0; n < rows.size(); ++n) {
        const PgRow row = rows.row(n);
        ClientLedgerEntry e;
        e.kind = row.text(0);
        e.id = row.integer(1);
        e.date = row.dateTime(2).value_or(QDateTime());
        e.status = row.text(3);
        e.amount = row.numberOr(4, 0);
        e.debtChange = row.numberOr(5, 0);
        e.balanceChange = row.numberOr(6, 0);
        e.prepaidChange = row.numberOr(7, 0);
        if (!row.isNull(8)) e.saleId = row.integer(8);
        e.note = row.optionalText(9);
        out << e;
    }
    return out;
}

QList<Transaction> ClientPaymentController::getTransactions(qint64 clientId)
{
    // Only the client filter is given; the two preceding filters are left empty.
    return TransactionController().getAllTransactions(std::nullopt, std::nullopt, clientId);
}
