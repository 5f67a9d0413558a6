/*
 * Reads transactions and their lines, deletes a transaction while undoing its effects, and
 * rewrites a transaction's amounts. deleteTransaction works inside one database block in a fixed
 * order. It locks the transaction row, then locks the affected product rows in id order, then puts
 * stock back line by line, then reverses the client and supplier balances, and finally removes the
 * lines and the row. Supabase mirroring starts only after that block. updateTransactionDept
 * likewise writes first and mirrors the transaction with its current items afterwards.
 */
#include "core/data/transaction_controller.h"

#include "core/helpers/value_helpers.h"
#include "core/services/online_sync/supabase_crud_mirror.h"

#include <QDebug>
#include <QHash>
#include <stdexcept>

namespace {

// This is the column list getTransactionItems selects. TransactionItem::fromMap sees only these
// fields there, so an item column that is not listed here is never read by that method.
const QString kItemColumns = QStringLiteral(
    "id, transaction_id, product_id, depot_id, quantity, unit_price, total_price, unit_level, returned_datetime, "
    "returned_by, service_id, appointment_id, technician_id, warranty_expiry_date, device_info, service_notes");

}  // namespace

// Each filter that is set adds one AND-ed clause. With none set, every transaction, purchases
// included, is returned newest first.
QList<Transaction> TransactionController::getAllTransactions(const std::optional<QDateTime>& start,
                                                             const std::optional<QDateTime>& end,
                                                             std::optional<qint64> clientId,
                                                             std::optional<qint64> fournisseurId,
                                                             const std::optional<QString>& transactionType)
{
    QStringList where;
    QVariantMap params;
    if (clientId) {
        where << QStringLiteral("client_id = @client_id");
        params.insert(QStringLiteral("client_id"), *clientId);
    }
    if (fournisseurId) {
        where << QStringLiteral("fournisseur_id = @fournisseur_id");
        params.insert(QStringLiteral("fournisseur_id"), *fournisseurId);
    }
    if (start) {
        where << QStringLiteral("date_time >= @start_date::timestamp");
        params.insert(QStringLiteral("start_date"), transactionvalues::isoText(*start));
    }
    // Unlike the history filter, the end here is inclusive: a row stamped exactly at end is
    // returned.
    if (end) {
        where << QStringLiteral("date_time <= @end_date::timestamp");
        params.insert(QStringLiteral("end_date"), transactionvalues::isoText(*end));
    }
    // The type is compared exactly, so its case must match what is stored.
    if (transactionType) {
        where << QStringLiteral("transaction_type = @transaction_type");
        params.insert(QStringLiteral("transaction_type"), *transactionType);
    }
    QString sql = QStringLiteral("SELECT * FROM transactions");
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // id breaks ties among rows that share a timestamp, newest id first.
    sql += QStringLiteral(" ORDER BY date_time DESC, id DESC");
    QList<Transaction> out;
    const QueryResult rows = getConnection()->execute(sql, params);
    out.reserve(rows.size());
    for (const QVariantMap& row : rows.rows) out << Transaction::fromMap(row);
    return out;
}

std::optional<Transaction> TransactionController::getTransactionById(qint64 id)
{
    const QueryResult rows = getConnection()->execute(QStringLiteral("SELECT * FROM transactions WHERE id = @id"),
                                                      {{QStringLiteral("id"), id}});
    // Returns nullopt when no row has this id.
    if (rows.isEmpty()) return std::nullopt;
    return Transaction::fromMap(rows.first());
}

QList<TransactionItem> TransactionController::getTransactionItems(qint64 transactionId)
{
    QList<TransactionItem> out;
    for (const QVariantMap& row :
         getConnection()
             ->execute(QStringLiteral("SELECT ") + kItemColumns
                           + QStringLiteral(" FROM transaction_items WHERE transaction_id = @id ORDER BY id"),
                       {{QStringLiteral("id"), transactionId}})
             .rows)
        out << TransactionItem::fromMap(row);
    return out;
}

QSet<qint64> TransactionController::getTransactionIdsForProductIds(const QList<qint64>& productIds)
{
    QSet<qint64> ids;
    // An empty list returns an empty set without running a query.
    if (productIds.isEmpty()) return ids;
    QVariantList list;
    for (qint64 id : productIds) list << id;
    // DISTINCT collapses the several lines of one sale into a single id.
    for (const QVariantMap& row :
         getConnection()
             ->execute(QStringLiteral("SELECT DISTINCT transaction_id FROM transaction_items "
                                      "WHERE product_id = ANY(@ids::int8[])"),
                       {{QStringLiteral("ids"), list}})
             .rows)
        ids.insert(row.value(QStringLiteral("transaction_id")).toLongLong());
    return ids;
}

void TransactionController::deleteTransaction(const Transaction& transaction)
{
    auto connection = getConnection();
    // Only the id of the passed record is used; everything to undo is read from the stored row.
    const qint64 id = transaction.id;
    connection->transaction([&](PgConnection& c) {
        // What storing did is read back from the stored row, not from the
        // record handed in: that is what has to be undone.
        const QueryResult found = c.execute(
            QStringLiteral("SELECT transaction_type, client_id, fournisseur_id, depot_id, debt, amount_paid, "
                           "prepaid_credit, prepaid_deduction FROM transactions WHERE id = @id FOR UPDATE"),
            {{QStringLiteral("id"), id}});
        // Throwing inside the block stops it before any stock, balance or row has been changed.
        if (found.isEmpty())
            throw std::runtime_error(QStringLiteral("Transaction %1 not found").arg(id).toStdString());
        const QVariantMap row = found.first();
        const QString type = row.value(QStringLiteral("transaction_type")).toString();
        // Only the exact lowercase 'achat' counts as a purchase here, whereas the history filter
        // compares with lower().
        const bool purchase = type == QLatin1String("achat");
        const QVariant depot = row.value(QStringLiteral("depot_id"));

        // Lines without a product moved no stock and are skipped. A line without its own depot
        // falls back to the transaction's depot, and ordering by product keeps the locks below in
        // a fixed order.
        const QueryResult lines = c.execute(
            QStringLiteral("SELECT ti.id, ti.product_id, ti.quantity, ti.unit_level, ti.stock_change, "
                           "COALESCE(ti.depot_id, @depot) AS depot_id FROM transaction_items ti "
                           "WHERE ti.transaction_id = @id AND ti.product_id IS NOT NULL ORDER BY ti.product_id, ti.id"),
            {{QStringLiteral("id"), id}, {QStringLiteral("depot"), depot.isNull() ? QVariant() : QVariant(depot.toLongLong())}});

        if (!lines.isEmpty()) {
            // The product rows first, as every stock writer takes them.
            QVariantList productIds;
            for (const QVariantMap& line : lines.rows) {
                // Every line is checked before any stock is touched, so a missing depot aborts the
                // whole delete.
                if (line.value(QStringLiteral("depot_id")).isNull())
                    throw std::runtime_error(
                        QStringLiteral("Missing depot_id for transaction item during delete restore (transaction %1)")
                            .arg(id)
                            .toStdString());
                productIds << line.value(QStringLiteral("product_id")).toLongLong();
            }
            // Locks the products in id order and reads each one's weighting flag and its packaging
            // factors ordered by level, which basePieces needs for lines that have no stored
            // change.
            const QueryResult locked = c.execute(
                QStringLiteral("SELECT p.id, p.is_weighted, ARRAY(SELECT l.quantity_per_group FROM collisage_levels l "
                               "WHERE l.product_id = p.id ORDER BY l.level) AS factors FROM products p "
                               "WHERE p.id = ANY(@ids::int8[]) ORDER BY p.id FOR NO KEY UPDATE OF p"),
                {{QStringLiteral("ids"), productIds}});
            QHash<qint64, QVariantMap> products;
            for (const QVariantMap& p : locked.rows) products.insert(p.value(QStringLiteral("id")).toLongLong(), p);

            QVariantList product, depotIds, change, level;
            for (const QVariantMap& line : lines.rows) {
                const qint64 productId = line.value(QStringLiteral("product_id")).toLongLong();
                const QVariant stored = line.value(QStringLiteral("stock_change"));
                double restore = 0;
                // stock_change is the signed amount the line moved when it was stored, so negating
                // it reverses that move. Example: a sale line stored with -3 restores +3.
                if (!stored.isNull()) {
                    restore = -stored.toDouble();
                } else {
                    // A line stored before the change was kept: its change
                    // follows from today's packaging factors.
                    const QVariantMap p = products.value(productId);
                    const double pieces = transactionvalues::basePieces(
                        p.value(QStringLiteral("factors")).toList(), int(quill::i(line.value(QStringLiteral("unit_level")))),
                        quill::d(line.value(QStringLiteral("quantity"))), p.value(QStringLiteral("is_weighted")).toBool());
                    // A purchase added pieces, so deleting it takes them away again. A sale
                    // removed pieces, so deleting it gives them back.
                    restore = purchase ? -pieces : pieces;
                }
                product << productId;
                depotIds << line.value(QStringLiteral("depot_id")).toLongLong();
                change << restore;
                // The line's packaging level is kept only for the stock_history row; the quantity
                // change is already in base pieces.
                level << int(quill::i(line.value(QStringLiteral("unit_level"))));
            }
            // Each line puts back what it moved; a line whose warehouse row
            // is gone restores nothing and leaves no history row.
            c.execute(
                QStringLiteral(
                    "WITH m AS (SELECT * FROM unnest(@product::int8[], @depot::int8[], @change::float8[], "
                    "@level::int4[]) WITH ORDINALITY AS m(product_id, depot_id, change, unit_level, n)), "
                    "per_row AS (SELECT product_id, depot_id, SUM(change) AS change FROM m GROUP BY product_id, depot_id), "
                    "stock AS (UPDATE product_depot_stock s SET quantity = s.quantity + r.change FROM per_row r "
                    "WHERE s.product_id = r.product_id AND s.depot_id = r.depot_id RETURNING s.product_id, s.depot_id) "
                    "INSERT INTO stock_history (product_id, change_type, quantity, unit_level, description, depot_id) "
                    "SELECT m.product_id, 'adjustment', m.change, m.unit_level, @description, m.depot_id FROM m "
                    "WHERE EXISTS (SELECT 1 FROM stock WHERE stock.product_id = m.product_id "
                    "AND stock.depot_id = m.depot_id) ORDER BY m.n"),
                {{QStringLiteral("product"), product},
                 {QStringLiteral("depot"), depotIds},
                 {QStringLiteral("change"), change},
                 {QStringLiteral("level"), level},
                 {QStringLiteral("description"),
                  QStringLiteral("Restored stock due to deletion of transaction ID %1").arg(id)}});
        }

        // The parties, after the stock: exactly what storing added.
        const double debt = quill::d(row.value(QStringLiteral("debt")));
        const double paid = quill::d(row.value(QStringLiteral("amount_paid")));
        // The net prepaid effect is the credit added minus the deduction used. For example, 50
        // credit and 20 deduction take 30 off prepaid_balance.
        const double prepaid = quill::d(row.value(QStringLiteral("prepaid_credit")))
                               - quill::d(row.value(QStringLiteral("prepaid_deduction")));
        const QVariant client = row.value(QStringLiteral("client_id"));
        const QVariant supplier = row.value(QStringLiteral("fournisseur_id"));
        // Each party's totals are lowered by the stored amounts. A transaction with neither a
        // client nor a supplier changes no balance.
        if (!client.isNull())
            c.execute(QStringLiteral("UPDATE clients SET debt = debt - @debt, balance = balance - @paid, "
                                     "prepaid_balance = COALESCE(prepaid_balance, 0) - @prepaid WHERE id = @id"),
                      {{QStringLiteral("debt"), debt},
                       {QStringLiteral("paid"), paid},
                       {QStringLiteral("prepaid"), prepaid},
                       {QStringLiteral("id"), client.toLongLong()}});
        // For a supplier only debt and balance are reversed; the prepaid amounts apply to the
        // client update alone.
        if (!supplier.isNull())
            c.execute(QStringLiteral("UPDATE fournisseurs SET debt = COALESCE(debt, 0) - @debt, "
                                     "balance = balance - @paid WHERE id = @id"),
                      {{QStringLiteral("debt"), debt},
                       {QStringLiteral("paid"), paid},
                       {QStringLiteral("id"), supplier.toLongLong()}});

        // Runs on the same session, before the row is deleted.
        markDocumentProjectionCancelled(c, id);
        const QVariantMap byId{{QStringLiteral("id"), id}};
        // One statement deletes the lines, detaches any transactions that point at this one so
        // they remain with a null link, and deletes the row itself.
        c.execute(QStringLiteral("WITH items AS (DELETE FROM transaction_items WHERE transaction_id = @id), "
                                 "links AS (UPDATE transactions SET original_transaction_id = NULL "
                                 "WHERE original_transaction_id = @id) "
                                 "DELETE FROM transactions WHERE id = @id"),
                  byId);
    });
    // Reached only when the block completed without throwing, so a failed delete is never
    // mirrored.
    SupabaseCrudMirror::instance().deleteTransactionGraphInBackground(id);
}

void TransactionController::updateTransactionDept(const Transaction& transaction)
{
    auto connection = getConnection();
    connection->transaction([&](PgConnection& c) {
        // Writes the four amounts exactly as the caller gives them. No client or supplier balance
        // and no stock is adjusted here.
        c.execute(QStringLiteral("UPDATE transactions SET total_amount = @total, subtotal = @subtotal, "
                                 "amount_paid = @paid, debt = @debt WHERE id = @id"),
                  {{QStringLiteral("total"), transaction.totalAmount},
                   {QStringLiteral("subtotal"), transaction.subtotal},
                   {QStringLiteral("paid"), transaction.amountPaid},
                   {QStringLiteral("debt"), transaction.debt},
                   {QStringLiteral("id"), transaction.id}});
    });
    // Mirrors only when Supabase is configured. The items are read fresh after the update, so the
    // mirrored graph includes them.
    if (SupabaseCrudMirror::instance().isConfigured())
        SupabaseCrudMirror::instance().mirrorTransactionGraphInBackground(transaction,
                                                                         getTransactionItems(transaction.id));
}
