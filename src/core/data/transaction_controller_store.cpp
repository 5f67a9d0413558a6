#include "core/data/transaction_controller.h"

#include "core/helpers/value_helpers.h"
#include "core/services/online_sync/supabase_crud_mirror.h"

#include <QDebug>
#include <QHash>
#include <QMap>
#include <algorithm>
#include <stdexcept>

namespace {

void console(const QString& line)
{
    qDebug().noquote() << line;
}

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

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

QVariantMap merged(QVariantMap into, const QVariantMap& more)
{
    into.insert(more);
    return into;
}

// What the packaging conversion needs of a product.
struct StockProduct
{
    bool weighed = false;
    QVariantList factors;  // quantity_per_group of levels 1, 2, … in order
};

// Takes the products' rows, lowest id first, before any warehouse row: every
// stock writer takes the product row first, so two tills selling the same
// products queue instead of deadlocking. Products that do not exist are
// left out.
QHash<qint64, StockProduct> lockProducts(PgConnection& c, const QList<qint64>& ids)
{
    QHash<qint64, StockProduct> products;
    if (ids.isEmpty()) return products;
    QVariantList list;
    for (qint64 id : ids) list << id;
    const QueryResult rows = c.execute(
        QStringLiteral("SELECT p.id, p.is_weighted, ARRAY(SELECT l.quantity_per_group FROM collisage_levels l "
                       "WHERE l.product_id = p.id ORDER BY l.level) AS factors "
                       "FROM products p WHERE p.id = ANY(@ids::int8[]) ORDER BY p.id FOR NO KEY UPDATE OF p"),
        {{QStringLiteral("ids"), list}});
    for (const QVariantMap& row : rows.rows) {
        StockProduct p;
        p.weighed = row.value(QStringLiteral("is_weighted")).toBool();
        p.factors = row.value(QStringLiteral("factors")).toList();
        products.insert(row.value(QStringLiteral("id")).toLongLong(), p);
    }
    return products;
}

struct StockMove
{
    qint64 productId = 0;
    qint64 depotId = 0;
    double change = 0;   // signed, base units
    int unitLevel = 0;
};

}  // namespace

qint64 TransactionController::addTransaction(Transaction& transaction, const QList<TransactionItem>& items,
                                             bool skipDocumentProjection)
{
    // The id sequences are repaired at start-up only: done here, on a shared
    // database, it could set a sequence below another terminal's new id.
    auto connection = getConnection();
    const qint64 idBefore = transaction.id;
    QList<TransactionItem> stored = items;
    qint64 newId = 0;
    try {
        newId = connection->transaction([&](PgConnection& c) -> qint64 {
            const Transaction& t = transaction;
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

            const bool purchase = t.transactionType == QLatin1String("achat");
            QList<qint64> productIds;
            for (TransactionItem& item : stored) {
                if (!item.depotId) item.depotId = t.depotId;
                if (!item.productId) continue;
                if (!item.depotId)
                    fail(QStringLiteral("Missing depot for product %1 in transaction item").arg(*item.productId));
                productIds << *item.productId;
            }
            std::sort(productIds.begin(), productIds.end());
            productIds.erase(std::unique(productIds.begin(), productIds.end()), productIds.end());
            const QHash<qint64, StockProduct> products = lockProducts(c, productIds);

            // The lines, each with the stock it moves in base units.
            QList<StockMove> moves;
            QVariantList stockChanges;
            for (const TransactionItem& item : stored) {
                if (!item.productId) {
                    stockChanges << QVariant();
                    continue;
                }
                const StockProduct p = products.value(*item.productId);
                const double pieces = transactionvalues::basePieces(p.factors, item.unitLevel, item.quantity, p.weighed);
                const double change = purchase ? pieces : -pieces;
                moves << StockMove{*item.productId, *item.depotId, change, item.unitLevel};
                stockChanges << change;
            }
            qint64 id = 0;
            {
                QVariantList product, depot, service, quantity, unitPrice, total, level, returnedAt, returnedBy,
                    appointment, technician, warranty, device, notes;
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
                // The row and its lines in one statement.
                const QueryResult ids = c.execute(
                    QStringLiteral("WITH t AS (") + insertRow + QStringLiteral("), items AS (") +
                    QStringLiteral(
                        "INSERT INTO transaction_items (transaction_id, product_id, depot_id, service_id, quantity, "
                        "unit_price, total_price, unit_level, returned_datetime, returned_by, appointment_id, "
                        "technician_id, warranty_expiry_date, device_info, service_notes, stock_change) "
                        "SELECT (SELECT id FROM t), l.product_id, l.depot_id, l.service_id, l.quantity, l.unit_price, l.total_price, "
                        "l.unit_level, l.returned_datetime, l.returned_by, l.appointment_id, l.technician_id, "
                        "l.warranty_expiry_date, l.device_info, l.service_notes, l.stock_change FROM unnest(@product::int8[], @depot::int8[], @service::int8[], "
                        "@quantity::float8[], @unit_price::float8[], @total::float8[], @level::int4[], "
                        "@returned_at::timestamp[], @returned_by::int8[], @appointment::int8[], @technician::int8[], "
                        "@warranty::timestamp[], @device::text[], @notes::text[], @stock_change::float8[]) "
                        "WITH ORDINALITY AS l(product_id, depot_id, service_id, quantity, unit_price, total_price, "
                        "unit_level, returned_datetime, returned_by, appointment_id, technician_id, "
                        "warranty_expiry_date, device_info, service_notes, stock_change, n) ORDER BY l.n RETURNING id) "
                        "SELECT (SELECT id FROM t) AS transaction_id, ARRAY(SELECT id FROM items ORDER BY id) AS item_ids"),
                    merged(rowParams, {{QStringLiteral("product"), product},
                     {QStringLiteral("depot"), depot}, {QStringLiteral("service"), service},
                     {QStringLiteral("quantity"), quantity}, {QStringLiteral("unit_price"), unitPrice},
                     {QStringLiteral("total"), total}, {QStringLiteral("level"), level},
                     {QStringLiteral("returned_at"), returnedAt}, {QStringLiteral("returned_by"), returnedBy},
                     {QStringLiteral("appointment"), appointment}, {QStringLiteral("technician"), technician},
                     {QStringLiteral("warranty"), warranty}, {QStringLiteral("device"), device},
                     {QStringLiteral("notes"), notes}, {QStringLiteral("stock_change"), stockChanges}}));
                id = ids.first().value(QStringLiteral("transaction_id")).toLongLong();
                QList<qint64> newIds;
                for (const QVariant& itemId : ids.first().value(QStringLiteral("item_ids")).toList())
                    newIds << itemId.toLongLong();
                if (newIds.size() != stored.size()) fail(QStringLiteral("The transaction lines were not all stored"));
                // Serial ids grow in insertion order, which is the lines' order.
                std::sort(newIds.begin(), newIds.end());
                for (qsizetype n = 0; n < stored.size(); ++n) {
                    stored[n].id = newIds.at(n);
                    stored[n].transactionId = id;
                }
            }

            if (!moves.isEmpty()) {
                // One relative change per warehouse row, in (product, warehouse)
                // order; the totals' trigger follows each row.
                QString changeType = QStringLiteral("sale");
                QString description = QStringLiteral("Sale transaction ID %1").arg(id);
                if (purchase) {
                    changeType = QStringLiteral("purchase");
                    description = QStringLiteral("Purchase transaction ID %1").arg(id);
                } else if (t.transactionType == QLatin1String("return")) {
                    changeType = QStringLiteral("retour");
                    description = QStringLiteral("Retour transaction ID %1").arg(id);
                }
                // One relative change per warehouse row, in (product, warehouse)
                // order, and one history row per line, in one statement; the
                // totals' trigger follows each warehouse row. A refused change
                // below rolls the history back with everything else.
                QVariantList product, depot, change, quantity, level;
                for (const StockMove& m : moves) {
                    product << m.productId;
                    depot << m.depotId;
                    change << m.change;
                    quantity << std::abs(m.change);
                    level << m.unitLevel;
                }
                const QVariantMap params{{QStringLiteral("product"), product},
                                         {QStringLiteral("depot"), depot},
                                         {QStringLiteral("change"), change},
                                         {QStringLiteral("quantity"), quantity},
                                         {QStringLiteral("level"), level},
                                         {QStringLiteral("change_type"), changeType},
                                         {QStringLiteral("description"), description}};
                const QString moved = QStringLiteral(
                    "WITH m AS (SELECT * FROM unnest(@product::int8[], @depot::int8[], @change::float8[], "
                    "@quantity::float8[], @level::int4[]) WITH ORDINALITY AS m(product_id, depot_id, change, quantity, "
                    "unit_level, n)), "
                    "per_row AS (SELECT product_id, depot_id, SUM(change) AS change FROM m GROUP BY product_id, depot_id "
                    "ORDER BY product_id, depot_id), ");
                const QString history = QStringLiteral(
                    "history AS (INSERT INTO stock_history (product_id, change_type, quantity, unit_level, description, "
                    "depot_id) SELECT m.product_id, @change_type, m.quantity, m.unit_level, @description, m.depot_id "
                    "FROM m WHERE EXISTS (SELECT 1 FROM stock WHERE stock.product_id = m.product_id "
                    "AND stock.depot_id = m.depot_id) ORDER BY m.n) "
                    "SELECT product_id, depot_id, quantity FROM stock");
                QueryResult result;
                try {
                    result = purchase
                        ? c.execute(moved
                                        + QStringLiteral("stock AS (INSERT INTO product_depot_stock (product_id, depot_id, "
                                                         "quantity) SELECT product_id, depot_id, change FROM per_row "
                                                         "ON CONFLICT (product_id, depot_id) DO UPDATE SET quantity = "
                                                         "product_depot_stock.quantity + EXCLUDED.quantity "
                                                         "RETURNING product_id, depot_id, quantity), ")
                                        + history,
                                    params)
                        : c.execute(moved
                                        + QStringLiteral("stock AS (UPDATE product_depot_stock s SET quantity = s.quantity "
                                                         "+ r.change FROM per_row r WHERE s.product_id = r.product_id "
                                                         "AND s.depot_id = r.depot_id "
                                                         "RETURNING s.product_id, s.depot_id, s.quantity), ")
                                        + history,
                                    params);
                } catch (const std::exception& e) {
                    console(QStringLiteral("Stock history insertion error: ") + QString::fromUtf8(e.what()));
                    throw;
                }
                QMap<std::pair<qint64, qint64>, double> after;
                for (const QVariantMap& row : result.rows)
                    after.insert({row.value(QStringLiteral("product_id")).toLongLong(),
                                  row.value(QStringLiteral("depot_id")).toLongLong()},
                                 row.value(QStringLiteral("quantity")).toDouble());
                for (const StockMove& m : moves) {
                    const auto found = after.constFind({m.productId, m.depotId});
                    if (found == after.constEnd())
                        fail(QStringLiteral("No stock entry found for product %1 in depot %2")
                                 .arg(m.productId)
                                 .arg(m.depotId));
                    if (*found < 0)
                        fail(QStringLiteral("Insufficient stock for product %1 in depot %2: %3")
                                 .arg(m.productId)
                                 .arg(m.depotId)
                                 .arg(quill::textForm(*found)));
                }
            }

            for (const TransactionItem& item : stored)
                if (item.serviceId) createServiceHistoryEntry(c, item, id, t.clientId);

            // The parties after the stock. A prepaid deduction is refused when
            // the client's prepaid balance does not cover it at this moment.
            // (The row carries its final status from the start: nothing
            // outside this database transaction sees it before the commit.)
            if (t.clientId || t.fournisseurId) {
                const QueryResult parties = c.execute(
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
                if (t.clientId && !prepaid.isNull() && outcome.value(QStringLiteral("clients")).toLongLong() == 0) {
                    fail(QStringLiteral("Insufficient prepaid balance for client %1: %2 available, %3 requested")
                             .arg(*t.clientId)
                             .arg(quill::textForm(prepaid.toDouble() + t.prepaidCredit),
                                  quill::textForm(t.prepaidDeduction)));
                }
            }

            if (!skipDocumentProjection) upsertDocumentProjection(c, stored, id, t);
            return id;
        });
    } catch (const std::exception& e) {
        transaction.id = idBefore;
        const QString error = QString::fromUtf8(e.what());
        console(QStringLiteral("Transaction failed: ") + error);
        throw std::runtime_error(("Failed to add transaction: " + error).toStdString());
    }

    transaction.id = newId;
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
        try {
            session.execute(QStringLiteral("ROLLBACK TO SAVEPOINT service_history_entry"));
            session.execute(QStringLiteral("RELEASE SAVEPOINT service_history_entry"));
        } catch (...) {
        }
        console(QStringLiteral("Error creating service history entry: ") + QString::fromUtf8(e.what()));
    }
}
