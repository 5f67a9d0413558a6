/*
 * Serves the sales history screen and debt payments. historyWhere and historyOrder turn a
 * HistoryFilter into WHERE and ORDER BY text, and getHistoryPage and getHistoryFigures both reuse
 * them, so a page of rows and its totals cover the same set of transactions. The lookup helpers
 * return clients, the returns of a sale and id-to-name tables used to label lines.
 * payTransactionDebt locks the sale and lowers the client's and the sale's debt. In the same
 * database block it writes a 'payment' record and a till movement, and it starts mirroring to the
 * cash register and Supabase only after that block returns.
 */
#include "core/data/transaction_controller.h"

#include "core/data/cash_register_controller.h"
#include "core/database/database_helper.h"
#include "core/helpers/value_helpers.h"
#include "core/services/online_sync/supabase_crud_mirror.h"

#include <cmath>
#include <stdexcept>

namespace {


// Throws the text as std::invalid_argument, so input refusals can be told apart by type from the
// std::logic_error thrown when no till is selected.
[[noreturn]] void refuse(const QString& text) { throw std::invalid_argument(text.toStdString()); }

// Holds the clause text and its named parameters. needsClient tells the caller that the clause
// refers to the c alias, so clients has to be joined.
struct Where
{
    QString sql;
    QVariantMap params;
    bool needsClient = false;
};

// Only the filters that are set become clauses, so that the plain history
// reads straight down the (date, id) index.
Where historyWhere(const TransactionController::HistoryFilter& f)
{
    Where w;
    // Purchases ('achat', compared case-insensitively) never appear in the history. This clause is
    // therefore always present and the WHERE keyword is always emitted.
    QStringList clauses{QStringLiteral("lower(t.transaction_type) <> 'achat'")};
    if (!f.search.isEmpty()) {
        // Only the search clause reads c.name, so only a search makes the clients join necessary.
        w.needsClient = true;
        // Id, customer text and client name are matched against the text as entered; lower() on
        // both sides makes the text checks case-insensitive.
        QString text = QStringLiteral(
            "(strpos(t.id::text, @search) > 0 OR strpos(lower(COALESCE(t.customer_info, '')), lower(@search)) > 0 "
            "OR strpos(lower(COALESCE(c.name, '')), lower(@search)) > 0");
        w.params.insert(QStringLiteral("search"), f.search);
        // A search made only of spaces trims to empty and adds no product branch. Otherwise a sale
        // also matches when any of its lines is a product whose name, barcode or packaging-level
        // barcode contains the text.
        const QString product = f.search.trimmed().toLower();
        if (!product.isEmpty()) {
            text += QStringLiteral(
                " OR t.id IN (SELECT ti.transaction_id FROM transaction_items ti WHERE ti.product_id IN "
                "(SELECT p.id FROM products p WHERE strpos(lower(p.name), @product) > 0 "
                "OR strpos(lower(COALESCE(p.barcode, '')), @product) > 0 "
                "OR p.id IN (SELECT l.product_id FROM collisage_levels l "
                "WHERE strpos(lower(COALESCE(l.barcode, '')), @product) > 0)))");
            w.params.insert(QStringLiteral("product"), product);
        }
        // The closing parenthesis is added here so the OR group stays one AND-ed clause whether or
        // not the product branch was appended.
        clauses << text + QLatin1Char(')');
    }
    if (f.clientId) {
        clauses << QStringLiteral("t.client_id = @client_id");
        w.params.insert(QStringLiteral("client_id"), *f.clientId);
    }
    if (f.from) {
        clauses << QStringLiteral("t.date_time >= @from::timestamp");
        w.params.insert(QStringLiteral("from"), transactionvalues::isoText(*f.from));
    }
    if (f.until) {
        // From is inclusive and until is exclusive, so back-to-back day ranges never count the
        // same sale twice.
        clauses << QStringLiteral("t.date_time < @until::timestamp");
        w.params.insert(QStringLiteral("until"), transactionvalues::isoText(*f.until));
    }
    // A row whose contains_services is null counts as having no services.
    if (f.servicesOnly) clauses << QStringLiteral("COALESCE(t.contains_services, false)");
    if (f.debtOnly) clauses << QStringLiteral("t.debt > 0");
    w.sql = QStringLiteral(" WHERE ") + clauses.join(QStringLiteral(" AND "));
    return w;
}

QString historyOrder(const TransactionController::HistoryFilter& f)
{
    // Fixed texts chosen by position; nothing typed reaches the SQL.
    static const QStringList keys{QStringLiteral("t.id"),
                                  QStringLiteral("lower(COALESCE(c.name, ''))"),
                                  QStringLiteral("t.date_time"),
                                  QStringLiteral("lower(t.transaction_type)"),
                                  QStringLiteral("lower(t.payment_method)"),
                                  QStringLiteral("t.total_amount"),
                                  QStringLiteral("t.debt")};
    // Any index outside 0..6, for example -1 for no sort, falls back to newest first with id as
    // tie-break.
    if (f.sortColumn < 0 || f.sortColumn >= keys.size()) return QStringLiteral(" ORDER BY t.date_time DESC, t.id DESC");
    const QString dir = f.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    QString order = QStringLiteral(" ORDER BY ") + keys.at(f.sortColumn) + dir;
    // Ties on the sort key are broken by id in the same direction, which keeps OFFSET paging
    // stable; column 0 is already the id. Example: column 5 ascending gives " ORDER BY
    // t.total_amount ASC, t.id ASC".
    if (f.sortColumn != 0) order += QStringLiteral(", t.id") + dir;
    return order;
}

}  // namespace

QList<TransactionController::HistoryRow> TransactionController::getHistoryPage(const HistoryFilter& filter, int offset,
                                                                              int limit)
{
    const Where w = historyWhere(filter);
    QVariantMap params = w.params;
    // Limit is raised to at least 1 and offset to at least 0, so limit 0 with offset -20 reads
    // just the first row.
    params.insert(QStringLiteral("limit"), std::max(1, limit));
    params.insert(QStringLiteral("offset"), std::max(0, offset));
    // Clients is always joined here because each row carries its client name, whether or not the
    // filter needs the join.
    const QueryResult rows = getConnection()->execute(
        QStringLiteral("SELECT t.*, c.name AS history_client_name FROM transactions t "
                       "LEFT JOIN clients c ON c.id = t.client_id")
            + w.sql + historyOrder(filter) + QStringLiteral(" LIMIT @limit OFFSET @offset"),
        params);
    QList<HistoryRow> out;
    out.reserve(rows.size());
    // Each row is parsed as a Transaction, with the joined client name kept beside it in the
    // HistoryRow.
    for (const QVariantMap& row : rows.rows)
        out << HistoryRow{Transaction::fromMap(row), row.value(QStringLiteral("history_client_name")).toString()};
    return out;
}

TransactionController::HistoryFigures TransactionController::getHistoryFigures(const HistoryFilter& filter)
{
    const Where w = historyWhere(filter);
    // Aggregates over the same WHERE as the page, without ORDER BY or LIMIT. COALESCE turns an
    // empty match into zero totals instead of nulls.
    QString sql = QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(t.total_amount), 0) AS total, "
                                 "COALESCE(SUM(t.debt), 0) AS debt FROM transactions t");
    if (w.needsClient) sql += QStringLiteral(" LEFT JOIN clients c ON c.id = t.client_id");
    // An aggregate without GROUP BY returns one row even when nothing matches, so first() always
    // has a row to read.
    const QVariantMap row = getConnection()->execute(sql + w.sql, w.params).first();
    return {quill::i(row.value(QStringLiteral("n"))), quill::d(row.value(QStringLiteral("total"))),
            quill::d(row.value(QStringLiteral("debt")))};
}

QList<std::pair<qint64, QString>> TransactionController::getHistoryClients()
{
    QList<std::pair<qint64, QString>> out;
    // Returns every client, sorted case-insensitively by name, with id breaking ties between equal
    // names.
    for (const QVariantMap& row :
         getConnection()->execute(QStringLiteral("SELECT id, name FROM clients ORDER BY lower(name), id")).rows)
        out.append({row.value(QStringLiteral("id")).toLongLong(), row.value(QStringLiteral("name")).toString()});
    return out;
}

QList<Transaction> TransactionController::getReturnsOf(qint64 originalId)
{
    QList<Transaction> out;
    // Returns only rows typed 'return' that point at the sale, oldest first; payment records that
    // reference the same sale are left out.
    for (const QVariantMap& row :
         getConnection()
             ->execute(QStringLiteral("SELECT * FROM transactions WHERE original_transaction_id = @id "
                                      "AND transaction_type = 'return' ORDER BY date_time, id"),
                       {{QStringLiteral("id"), originalId}})
             .rows)
        out << Transaction::fromMap(row);
    return out;
}

Transaction TransactionController::payTransactionDebt(qint64 transactionId, double amount, qint64 userId, qint64 posId,
                                                      const QDateTime& when)
{
    // Rejects NaN, infinities, zero and negatives before the database is touched. The upper bound
    // can only be checked once the sale is locked.
    if (!std::isfinite(amount) || amount <= 0) refuse(QStringLiteral("Amount must be between 0 and total"));
    // A till is required because every debt payment becomes a cash movement.
    if (posId < 1)
        throw std::logic_error(
            "Cash register: no valid POS terminal (select a POS in Cash register or fix POS activation).");
    // An invalid when means now. The same instant stamps both the payment record and the cash
    // movement.
    const QDateTime at = when.isValid() ? when : QDateTime::currentDateTime();
    auto connection = getConnection();
    Transaction saved;
    CashMovement cash;
    // Everything inside runs on one session. saved and cash are filled in here and are read after
    // the block returns.
    connection->transaction([&](PgConnection& c) {
        const QVariantMap byId{{QStringLiteral("id"), transactionId}};
        // The transaction row first, then the client, then the till.
        const QueryResult found = c.execute(
            QStringLiteral("SELECT t.client_id, t.depot_id, t.debt + COALESCE((SELECT SUM(r.debt) FROM transactions r "
                           "WHERE r.original_transaction_id = t.id AND r.transaction_type = 'return'), 0) AS owed "
                           "FROM transactions t WHERE t.id = @id FOR UPDATE OF t"),
            byId);
        if (found.isEmpty()) refuse(QStringLiteral("Transaction %1 not found").arg(transactionId));
        const QVariantMap row = found.first();
        // Owed is the sale's debt plus the debt of its returns, which storeReturn records as a
        // negative credit. Example: debt 40 and one return with debt -10 allow at most 30, and the
        // 1e-9 margin absorbs float error.
        if (amount > quill::d(row.value(QStringLiteral("owed"))) + 1e-9)
            refuse(QStringLiteral("Amount must be between 0 and total"));
        const QVariant client = row.value(QStringLiteral("client_id"));
        // A sale without a client changes only its own row.
        if (!client.isNull())
            c.execute(QStringLiteral("UPDATE clients SET debt = debt - @p WHERE id = @c"),
                      {{QStringLiteral("p"), amount}, {QStringLiteral("c"), client.toLongLong()}});
        // Both SET expressions read the old debt. With total 100, debt 40 and a payment of 15, the
        // row ends with debt 25 and amount_paid 75.
        saved = Transaction::fromMap(
            c.execute(QStringLiteral("UPDATE transactions SET debt = debt - @p, amount_paid = total_amount - (debt - @p) "
                                     "WHERE id = @id RETURNING *"),
                      {{QStringLiteral("p"), amount}, {QStringLiteral("id"), transactionId}})
                .first());
        // The payment's own record: it carries the cash received and points
        // at the sale; the sale's row carries the debt change.
        c.execute(QStringLiteral("INSERT INTO transactions (date_time, total_amount, subtotal, discount, payment_method, "
                                 "status, client_id, amount_paid, debt, depot_id, transaction_type, "
                                 "original_transaction_id) VALUES (@at::timestamp, 0, 0, 0, 'cash', 'completed', "
                                 "@client, @p, 0, @depot, 'payment', @id)"),
                  {{QStringLiteral("at"), transactionvalues::isoText(at)},
                   {QStringLiteral("client"), client.isNull() ? QVariant() : QVariant(client.toLongLong())},
                   {QStringLiteral("p"), amount},
                   {QStringLiteral("depot"), row.value(QStringLiteral("depot_id")).isNull()
                                                 ? QVariant()
                                                 : QVariant(row.value(QStringLiteral("depot_id")).toLongLong())},
                   {QStringLiteral("id"), transactionId}});
        // The till movement is written on the same session c inside the block, so it is stored
        // together with the debt changes or not at all.
        cash = CashRegisterController::addTransactionIn(
            c, CashTransaction(0, at, QStringLiteral("sale"), userId, amount, 0, std::nullopt, QStringLiteral("Versement")),
            posId);
    });
    // Mirroring starts only after the block has returned. The whole sale graph is sent again
    // because its debt and amount_paid changed.
    CashRegisterController::mirrorInBackground(cash.id, posId);
    if (SupabaseCrudMirror::instance().isConfigured())
        SupabaseCrudMirror::instance().mirrorTransactionGraphInBackground(saved, getTransactionItems(saved.id));
    return saved;
}

TransactionController::HistoryNames TransactionController::getHistoryNames(const QList<qint64>& productIds,
                                                                           const QList<qint64>& serviceIds,
                                                                           const QList<qint64>& userIds)
{
    HistoryNames names;
    auto connection = getConnection();
    // Fills one id-to-name table with a single ANY query. An empty list skips the query, and ids
    // with no matching row simply stay absent from the hash.
    const auto read = [&](const QList<qint64>& ids, const QString& sql, QHash<qint64, QString>& into) {
        if (ids.isEmpty()) return;
        QVariantList list;
        for (qint64 id : ids) list << id;
        for (const QVariantMap& row : connection->execute(sql, {{QStringLiteral("ids"), list}}).rows)
            into.insert(row.value(QStringLiteral("id")).toLongLong(), row.value(QStringLiteral("name")).toString());
    };
    read(productIds, QStringLiteral("SELECT id, name FROM products WHERE id = ANY(@ids::int8[])"), names.products);
    read(serviceIds, QStringLiteral("SELECT id, name FROM services WHERE id = ANY(@ids::int8[])"), names.services);
    // User names come from the username column, aliased to name so the same lambda can read all
    // three tables.
    read(userIds, QStringLiteral("SELECT id, username AS name FROM utilisateurs WHERE id = ANY(@ids::int8[])"),
         names.users);
    return names;
}
