/*
 * Stores a transaction (sale, purchase "achat" or return) with its lines. Everything runs inside
 * one database transaction: a single statement inserts the row, the lines, the per-warehouse stock
 * changes and the stock history. Then the resulting stock is checked, service history is written
 * for each service line, client and supplier balances are updated, and a document is optionally
 * projected or linked. Any exception rolls the work back and surfaces as std::runtime_error, with
 * transaction.id restored. After the commit, a configured mirror gets a background copy.
 * createServiceHistoryEntry isolates each history row in its own savepoint so it cannot fail the
 * sale.
 */
#include "core/data/transaction_controller.h"

#include "core/database/stock_sql.h"
#include "core/helpers/value_helpers.h"
#include "core/services/online_sync/supabase_crud_mirror.h"

#include <QDebug>
#include <QHash>
#include <QMap>
#include <algorithm>
#include <stdexcept>

namespace {

// Writes the line to the debug log without the quotes qDebug would otherwise add.
void console(const QString& line)
{
    qDebug().noquote() << line;
}

// Inside the transaction lambda, the exception reaches the catch around connection->transaction,
// which turns it into "Failed to add transaction: ...".
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// An empty id becomes SQL NULL instead of 0.
QVariant idOrNull(const std::optional<qint64>& id)
{
    return id ? QVariant(*id) : QVariant();
}

QVariant textOrNull(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

QVariant dateOrNull(const std::optional<QDateTime>& when)
{
    return when ? QVariant(transactionvalues::isoText(*when)) : QVariant();
}

// Takes into by value; on a shared key, the value from more wins.
QVariantMap merged(QVariantMap into, const QVariantMap& more)
{
    into.insert(more);
    return into;
}

}  // namespace

qint64 TransactionController::addTransaction(Transaction& transaction, const QList<TransactionItem>& items,
                                             bool skipDocumentProjection)
{
    // Only the projection flag is set; every other option keeps its default from AddOptions.
    AddOptions options;
    options.skipDocumentProjection = skipDocumentProjection;
    return addTransaction(transaction, items, options);
}

qint64 TransactionController::addTransaction(Transaction& transaction, const QList<TransactionItem>& items,
                                             const AddOptions& options)
{
    // Linking an existing document always suppresses the projection, whatever the caller asked.
    const bool skipDocumentProjection = options.skipDocumentProjection || options.linkDocument.has_value();
    // The id sequences are repaired at start-up only: done here, on a shared
    // database, it could set a sequence below another terminal's new id.
    auto connection = getConnection();
    // Kept so the caller's object can be restored if anything below throws.
    const qint64 idBefore = transaction.id;
    // A working copy: depots are defaulted and ids are assigned on it, and the caller's list is
    // never changed.
    QList<TransactionItem> stored = items;
    qint64 newId = 0;
    try {
        newId = connection->transaction([&](PgConnection& c) -> qint64 {
            const Transaction& t = transaction;
            // Spliced into the big statement below as the CTE t, so the row and its lines are
            // inserted together.
            const QString insertRow = QStringLiteral(
                    "INSERT INTO transactions (date_time, total_amount, subtotal, discount, payment_method, "
                    "customer_info, status, client_id, amount_paid, debt, depot_id, transaction_type, "
                    "fournisseur_id, original_transaction_id, return_reason, contains_services, service_notes, "
                    "prepaid_credit, prepaid_deduction) VALUES (@date_time::timestamp, @total_amount, @subtotal, "
                    "@discount, @payment_method, @customer_info, @status, @client_id, @amount_paid, @debt, "
                    "@depot_id, @transaction_type, @fournisseur_id, @original_transaction_id, @return_reason, "
                    "@contains_services, @service_notes, @prepaid_credit, @prepaid_deduction) RETURNING id");
            const QVariantMap rowParams{{QStringLiteral("date_time"), transactionvalues::isoText(t.dateTime)},
                 {QStringLiteral("total_amount"), t.totalAmount},
                 {QStringLiteral("subtotal"), t.subtotal},
                 {QStringLiteral("discount"), t.discount},
                 {QStringLiteral("payment_method"), t.paymentMethod},
                 {QStringLiteral("customer_info"), textOrNull(t.customerInfo)},
                 {QStringLiteral("status"), t.status},
                 {QStringLiteral("client_id"), idOrNull(t.clientId)},
                 {QStringLiteral("amount_paid"), t.amountPaid},
                 {QStringLiteral("debt"), t.debt},
                 {QStringLiteral("depot_id"), idOrNull(t.depotId)},
                 {QStringLiteral("transaction_type"), t.transactionType},
                 {QStringLiteral("fournisseur_id"), idOrNull(t.fournisseurId)},
                 {QStringLiteral("original_transaction_id"), idOrNull(t.originalTransactionId)},
                 {QStringLiteral("return_reason"), textOrNull(t.returnReason)},
                 {QStringLiteral("contains_services"), t.containsServices},
                 {QStringLiteral("service_notes"), textOrNull(t.serviceNotes)},
                 {QStringLiteral("prepaid_credit"), t.prepaidCredit},
                 {QStringLiteral("prepaid_deduction"), t.prepaidDeduction}};

            // Only "achat" adds stock; every other type, returns included, subtracts through sign
            // −1.
            const bool purchase = t.transactionType == QLatin1String("achat");
            QList<qint64> productIds;
            // A line without a depot takes the transaction's. Lines without a product (services)
            // are skipped. A product line still without a depot aborts the whole transaction.
            for (TransactionItem& item : stored) {
                if (!item.depotId) item.depotId = t.depotId;
                if (!item.productId) continue;
                if (!item.depotId)
                    fail(QStringLiteral("Missing depot for product %1 in transaction item").arg(*item.productId));
                productIds << *item.productId;
            }
            // Sorted and deduplicated so the product rows are locked lowest id first, each exactly
            // once.
            std::sort(productIds.begin(), productIds.end());
            productIds.erase(std::unique(productIds.begin(), productIds.end()), productIds.end());
            // The document form has the user confirm the new cost before it
            // stores its purchase; a purchase that moves no stock changes none.
            if (purchase && options.moveStock && options.updatePurchaseCost) applyPurchaseCosts(c, stored);

            // Any type other than "achat" or "return" is logged as a sale.
            QString changeType = QStringLiteral("sale");
            QString description = QStringLiteral("Sale transaction ID ");
            if (purchase) {
                changeType = QStringLiteral("purchase");
                description = QStringLiteral("Purchase transaction ID ");
            } else if (t.transactionType == QLatin1String("return")) {
                changeType = QStringLiteral("retour");
                description = QStringLiteral("Retour transaction ID ");
            }

            // Parallel arrays with one entry per line in stored order, unnested with ordinality in
            // SQL; ids alone holds the deduplicated product ids.
            QVariantList ids, product, depot, service, quantity, unitPrice, total, level, returnedAt, returnedBy,
                appointment, technician, warranty, device, notes;
            for (qint64 productId : productIds) ids << productId;
            for (const TransactionItem& item : stored) {
                product << idOrNull(item.productId);
                depot << idOrNull(item.depotId);
                service << idOrNull(item.serviceId);
                quantity << item.quantity;
                unitPrice << item.unitPrice;
                total << item.totalPrice;
                level << item.unitLevel;
                returnedAt << dateOrNull(item.returnedDatetime);
                returnedBy << idOrNull(item.returnedBy);
                appointment << idOrNull(item.appointmentId);
                technician << idOrNull(item.technicianId);
                warranty << dateOrNull(item.warrantyExpiryDate);
                device << textOrNull(item.deviceInfo);
                notes << textOrNull(item.serviceNotes);
            }

            // The row, its lines, the stock of every line and its history in
            // one statement. The lines' CTE waits for every product row,
            // taken lowest id first before any warehouse row (every stock
            // writer takes the product row first, so two tills selling the
            // same products queue instead of deadlocking); it converts each
            // quantity to base units under that lock (cumulative packaging
            // factors, a weighed product as it is). Each warehouse row then
            // takes one relative change, in (product, warehouse) order, and
            // the totals' trigger follows it. A line whose warehouse has no
            // row gets no history; the check below refuses it, and a stock
            // below 0, and the rollback takes everything with it.
            const QString stockWrite = purchase
                ? QStringLiteral("stock AS (INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
                                 "SELECT product_id, depot_id, change FROM per_row ORDER BY product_id, depot_id "
                                 "ON CONFLICT (product_id, depot_id) DO UPDATE SET quantity = "
                                 "product_depot_stock.quantity + EXCLUDED.quantity "
                                 "RETURNING product_id, depot_id, quantity), ")
                : QStringLiteral("stock AS (UPDATE product_depot_stock s SET quantity = s.quantity + r.change "
                                 "FROM per_row r WHERE s.product_id = r.product_id AND s.depot_id = r.depot_id "
                                 "RETURNING s.product_id, s.depot_id, s.quantity), ");
            QueryResult written;
            try {
                // stock_change is sign × base units, so a sale of 3 at level 1 with factor 12
                // stores −36. With move_stock false, every product line stores 0, per_row is
                // empty, and no stock row or history is written. Several lines of the same product
                // and warehouse are summed into one change, while history keeps one
                // absolute-valued row per line.
                written = c.executePrepared(
                    QStringLiteral(
                        "WITH locked AS (SELECT p.id, p.is_weighted FROM products p WHERE p.id = ANY(@ids::int8[]) "
                        "ORDER BY p.id FOR NO KEY UPDATE OF p), "
                        "t AS (") + insertRow + QStringLiteral("), "
                        "l AS (SELECT u.*, CASE WHEN u.product_id IS NULL THEN NULL WHEN NOT @move_stock THEN 0 "
                        "ELSE @sign::float8 * ")
                        + stocksql::pieces(QStringLiteral("u.product_id"), QStringLiteral("COALESCE(k.is_weighted, false)"),
                                           QStringLiteral("u.unit_level"), QStringLiteral("u.quantity"))
                        + QStringLiteral(" END "
                        "AS stock_change FROM unnest(@product::int8[], @depot::int8[], @service::int8[], "
                        "@quantity::float8[], @unit_price::float8[], @total::float8[], @level::int4[], "
                        "@returned_at::timestamp[], @returned_by::int8[], @appointment::int8[], @technician::int8[], "
                        "@warranty::timestamp[], @device::text[], @notes::text[]) "
                        "WITH ORDINALITY AS u(product_id, depot_id, service_id, quantity, unit_price, total_price, "
                        "unit_level, returned_datetime, returned_by, appointment_id, technician_id, "
                        "warranty_expiry_date, device_info, service_notes, n) "
                        "LEFT JOIN locked k ON k.id = u.product_id WHERE (SELECT COUNT(*) FROM locked) >= 0), "
                        "items AS (INSERT INTO transaction_items (transaction_id, product_id, depot_id, service_id, "
                        "quantity, unit_price, total_price, unit_level, returned_datetime, returned_by, appointment_id, "
                        "technician_id, warranty_expiry_date, device_info, service_notes, stock_change) "
                        "SELECT (SELECT id FROM t), l.product_id, l.depot_id, l.service_id, l.quantity, l.unit_price, "
                        "l.total_price, l.unit_level, l.returned_datetime, l.returned_by, l.appointment_id, "
                        "l.technician_id, l.warranty_expiry_date, l.device_info, l.service_notes, l.stock_change "
                        "FROM l ORDER BY l.n RETURNING id), "
                        "per_row AS (SELECT product_id, depot_id, SUM(stock_change) AS change FROM l "
                        "WHERE product_id IS NOT NULL AND @move_stock GROUP BY product_id, depot_id), ")
                        + stockWrite
                        + QStringLiteral(
                            "history AS (INSERT INTO stock_history (product_id, change_type, quantity, unit_level, "
                            "description, depot_id) SELECT l.product_id, @change_type, abs(l.stock_change), l.unit_level, "
                            "@description || (SELECT id FROM t), l.depot_id FROM l WHERE l.product_id IS NOT NULL "
                            "AND EXISTS (SELECT 1 FROM stock WHERE stock.product_id = l.product_id "
                            "AND stock.depot_id = l.depot_id) ORDER BY l.n) "
                            "SELECT (SELECT id FROM t) AS transaction_id, ARRAY(SELECT id FROM items ORDER BY id) "
                            "AS item_ids, ARRAY(SELECT product_id FROM stock) AS stock_products, "
                            "ARRAY(SELECT depot_id FROM stock) AS stock_depots, "
                            "ARRAY(SELECT quantity FROM stock) AS stock_quantities"),
                    merged(rowParams, {{QStringLiteral("ids"), ids}, {QStringLiteral("sign"), purchase ? 1.0 : -1.0},
                     {QStringLiteral("move_stock"), options.moveStock},
                     {QStringLiteral("product"), product},
                     {QStringLiteral("depot"), depot}, {QStringLiteral("service"), service},
                     {QStringLiteral("quantity"), quantity}, {QStringLiteral("unit_price"), unitPrice},
                     {QStringLiteral("total"), total}, {QStringLiteral("level"), level},
                     {QStringLiteral("returned_at"), returnedAt}, {QStringLiteral("returned_by"), returnedBy},
                     {QStringLiteral("appointment"), appointment}, {QStringLiteral("technician"), technician},
                     {QStringLiteral("warranty"), warranty}, {QStringLiteral("device"), device},
                     {QStringLiteral("notes"), notes}, {QStringLiteral("change_type"), changeType},
                     {QStringLiteral("description"), description}}));
            } catch (const std::exception& e) {
                // Logged here, then rethrown so the outer catch rolls back and wraps it.
                console(QStringLiteral("Stock history insertion error: ") + QString::fromUtf8(e.what()));
                throw;
            }
            const QVariantMap outcome = written.first();
            const qint64 id = outcome.value(QStringLiteral("transaction_id")).toLongLong();
            QList<qint64> newIds;
            for (const QVariant& itemId : outcome.value(QStringLiteral("item_ids")).toList())
                newIds << itemId.toLongLong();
            // Guards the id assignment below, which pairs lines and ids by position.
            if (newIds.size() != stored.size()) fail(QStringLiteral("The transaction lines were not all stored"));
            // Serial ids grow in insertion order, which is the lines' order.
            std::sort(newIds.begin(), newIds.end());
            for (qsizetype n = 0; n < stored.size(); ++n) {
                stored[n].id = newIds.at(n);
                stored[n].transactionId = id;
            }

            // The final quantity of each stock row the statement touched, keyed by (product,
            // warehouse).
            QMap<std::pair<qint64, qint64>, double> after;
            const QVariantList stockProducts = outcome.value(QStringLiteral("stock_products")).toList();
            const QVariantList stockDepots = outcome.value(QStringLiteral("stock_depots")).toList();
            const QVariantList stockQuantities = outcome.value(QStringLiteral("stock_quantities")).toList();
            for (qsizetype k = 0; k < stockProducts.size(); ++k)
                after.insert({stockProducts.at(k).toLongLong(), stockDepots.value(k).toLongLong()},
                             stockQuantities.value(k).toDouble());
            // Runs only when stock moved. Every product line must have a stock row, and the result
            // must not be negative: with 5 in stock and a sale of 8 pieces the row ends at −3, and
            // the whole transaction is refused. depotId is always set here, because the first loop
            // refused product lines without one.
            for (const TransactionItem& item : stored) {
                if (!item.productId || !options.moveStock) continue;
                const auto found = after.constFind({*item.productId, *item.depotId});
                if (found == after.constEnd())
                    fail(QStringLiteral("No stock entry found for product %1 in depot %2")
                             .arg(*item.productId)
                             .arg(*item.depotId));
                if (*found < 0)
                    fail(QStringLiteral("Insufficient stock for product %1 in depot %2: %3")
                             .arg(*item.productId)
                             .arg(*item.depotId)
                             .arg(quill::textForm(*found)));
            }

            // Service lines get their history after the stock check; a failure there is logged and
            // does not stop the sale.
            for (const TransactionItem& item : stored)
                if (item.serviceId) createServiceHistoryEntry(c, item, id, t.clientId);

            // The parties after the stock. A prepaid deduction is refused when
            // the client's prepaid balance does not cover it at this moment.
            // (The row carries its final status from the start: nothing
            // outside this database transaction sees it before the commit.)
            if (t.clientId || t.fournisseurId) {
                // The client row adds debt, adds paid to balance and sets prepaid to max(0,
                // prepaid + credit − deduct), but only if a deduction is covered within 1e-6.
                // Example: prepaid 50, credit 0, deduct 60 gives −10, so no row is updated and
                // clients = 0. The supplier row is updated without any check.
                const QueryResult parties = c.executePrepared(
                    QStringLiteral(
                        "WITH c AS (UPDATE clients SET debt = debt + @debt, balance = balance + @paid, "
                        "prepaid_balance = GREATEST(0, COALESCE(prepaid_balance, 0) + @credit - @deduct) "
                        "WHERE id = @client AND (@deduct <= 0 OR COALESCE(prepaid_balance, 0) + @credit - @deduct "
                        ">= -0.000001) RETURNING id), "
                        "f AS (UPDATE fournisseurs SET debt = COALESCE(debt, 0) + @debt, balance = balance + @paid "
                        "WHERE id = @supplier RETURNING id) "
                        "SELECT (SELECT COUNT(*) FROM c) AS clients, (SELECT COUNT(*) FROM f) AS suppliers, "
                        "(SELECT COALESCE(prepaid_balance, 0) FROM clients WHERE id = @client) AS prepaid"),
                    {{QStringLiteral("debt"), t.debt},
                     {QStringLiteral("paid"), t.amountPaid},
                     {QStringLiteral("credit"), t.prepaidCredit},
                     {QStringLiteral("deduct"), t.prepaidDeduction},
                     {QStringLiteral("client"), idOrNull(t.clientId)},
                     {QStringLiteral("supplier"), idOrNull(t.fournisseurId)}});
                const QVariantMap outcome = parties.first();
                const QVariant prepaid = outcome.value(QStringLiteral("prepaid"));
                // prepaid is NULL only when no client row matches, so an unknown client id is not
                // refused here. The amount shown as available includes the credit given in this
                // transaction.
                if (t.clientId && !prepaid.isNull() && outcome.value(QStringLiteral("clients")).toLongLong() == 0) {
                    fail(QStringLiteral("Insufficient prepaid balance for client %1: %2 available, %3 requested")
                             .arg(*t.clientId)
                             .arg(quill::textForm(prepaid.toDouble() + t.prepaidCredit),
                                  quill::textForm(t.prepaidDeduction)));
                }
            }

            // Both run on the same session, inside the same database transaction, so a failure
            // there also undoes the transaction.
            if (!skipDocumentProjection) upsertDocumentProjection(c, stored, id, t);
            if (options.linkDocument) linkDocumentToTransaction(c, *options.linkDocument, id);
            return id;
        });
    } catch (const std::exception& e) {
        // The catch rebuilds the error as std::runtime_error, so callers see one exception type,
        // prefixed with "Failed to add transaction: ".
        transaction.id = idBefore;
        const QString error = QString::fromUtf8(e.what());
        console(QStringLiteral("Transaction failed: ") + error);
        throw std::runtime_error(("Failed to add transaction: " + error).toStdString());
    }

    // Set only after a successful commit.
    transaction.id = newId;
    // Runs after the commit, so nothing here can undo the stored transaction. If reading the lines
    // back fails, the in-memory copy with its assigned ids is used instead.
    if (newId > 0 && SupabaseCrudMirror::instance().isConfigured()) {
        // The mirror copies the lines as stored (with their ids).
        QList<TransactionItem> lines;
        try {
            lines = getTransactionItems(newId);
        } catch (const std::exception& e) {
            console(QStringLiteral("Reading stored lines for the mirror failed: ") + QString::fromUtf8(e.what()));
            lines = stored;
        }
        SupabaseCrudMirror::instance().mirrorTransactionGraphInBackground(transaction, lines);
    }
    return newId;
}

void TransactionController::createServiceHistoryEntry(PgConnection& session, const TransactionItem& item,
                                                      qint64 transactionId, std::optional<qint64> clientId)
{
    // A failed history row must not fail the sale: it is contained in a
    // savepoint of its own.
    session.execute(QStringLiteral("SAVEPOINT service_history_entry"));
    // service_date and created_at both take the current time; the status is always 'completed',
    // the duration 0 and the price the line's total.
    try {
        const QString now = transactionvalues::isoText(QDateTime::currentDateTime());
        session.execute(
            QStringLiteral("INSERT INTO service_history (service_id, transaction_id, client_id, technician_id, "
                           "service_date, status, price_charged, actual_duration_minutes, device_info, appointment_id, "
                           "warranty_expiry_date, created_at) VALUES (@service_id, @transaction_id, @client_id, "
                           "@technician_id, @now::timestamp, 'completed', @price, 0, @device_info, @appointment_id, "
                           "@warranty::timestamp, @now::timestamp)"),
            {{QStringLiteral("service_id"), idOrNull(item.serviceId)},
             {QStringLiteral("transaction_id"), transactionId},
             {QStringLiteral("client_id"), idOrNull(clientId)},
             {QStringLiteral("technician_id"), idOrNull(item.technicianId)},
             {QStringLiteral("now"), now},
             {QStringLiteral("price"), item.totalPrice},
             {QStringLiteral("device_info"), textOrNull(item.deviceInfo)},
             {QStringLiteral("appointment_id"), idOrNull(item.appointmentId)},
             {QStringLiteral("warranty"), dateOrNull(item.warrantyExpiryDate)}});
        session.execute(QStringLiteral("RELEASE SAVEPOINT service_history_entry"));
    } catch (const std::exception& e) {
        // Rolling back to the savepoint keeps the enclosing database transaction usable for the
        // rest of addTransaction. Errors while doing so are swallowed, and the original error is
        // only logged, never rethrown.
        try {
            session.execute(QStringLiteral("ROLLBACK TO SAVEPOINT service_history_entry"));
            session.execute(QStringLiteral("RELEASE SAVEPOINT service_history_entry"));
        } catch (...) {
        }
        console(QStringLiteral("Error creating service history entry: ") + QString::fromUtf8(e.what()));
    }
}
