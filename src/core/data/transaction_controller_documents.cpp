/*
 * Writes a commercial-document copy of a stored transaction into the documents tables, cancels
 * that copy when the transaction is deleted, and attaches an already saved document to a new
 * transaction. upsertDocumentProjection maps the transaction's type and status to a document type
 * code and status. It then creates the document with its numbered lines and a CREATED history row,
 * or rewrites an existing one and logs UPDATED. markDocumentProjectionCancelled and
 * upsertDocumentProjection each run inside a savepoint of the caller's database transaction, so
 * their work can be rolled back on its own. All three functions expect to be called on the
 * caller's open session.
 */
#include "core/data/transaction_controller.h"

#include "core/helpers/value_helpers.h"
#include "core/services/documents/document_numbering_service.h"

#include <QDebug>
#include <cmath>
#include <stdexcept>

namespace {

// noquote prints the text as given, without the quotes and escaping qDebug adds to a QString.
void console(const QString& line)
{
    qDebug().noquote() << line;
}

// An empty optional becomes a null QVariant, so the statement receives no value instead of 0.
QVariant idOrNull(const std::optional<qint64>& id)
{
    return id ? QVariant(*id) : QVariant();
}

QVariant textOrNull(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

}  // namespace

// English and French spellings map to the same code. Any other type yields nullopt, and
// upsertDocumentProjection then writes nothing for that transaction.
std::optional<QString> TransactionController::mapTransactionTypeToDocumentTypeCode(const QString& type)
{
    if (type == QLatin1String("vente") || type == QLatin1String("sale")) return QStringLiteral("SALES_INVOICE");
    if (type == QLatin1String("devis") || type == QLatin1String("quote")) return QStringLiteral("QUOTE");
    if (type == QLatin1String("order") || type == QLatin1String("commande")) return QStringLiteral("SALES_ORDER");
    return std::nullopt;
}

// The comparison ignores case, so "Completed" and "PAID" both give PAID. Any status not listed,
// including an empty one, becomes VALIDATED.
QString TransactionController::mapLegacyStatusToDocumentStatus(const QString& status)
{
    const QString s = status.toLower();
    if (s == QLatin1String("confirmed") || s == QLatin1String("completed") || s == QLatin1String("paid"))
        return QStringLiteral("PAID");
    if (s == QLatin1String("cancelled")) return QStringLiteral("CANCELLED");
    if (s == QLatin1String("pending")) return QStringLiteral("DRAFT");
    return QStringLiteral("VALIDATED");
}

void TransactionController::runReconciliationChecks(const QList<TransactionItem>& items, const Transaction& t)
{
    double sum = 0;
    for (const TransactionItem& item : items) sum += item.totalPrice;
    if (std::abs(sum - t.totalAmount) > 0.01)
        console(QStringLiteral("Dual-write reconciliation mismatch: transaction total %1 != sum(lines) %2")
                    .arg(quill::textForm(t.totalAmount), quill::textForm(sum)));
    if (t.amountPaid > t.totalAmount + 0.01)
        console(QStringLiteral("Dual-write reconciliation warning: paid amount %1 exceeds total %2")
                    .arg(quill::textForm(t.amountPaid), quill::textForm(t.totalAmount)));
}

// A transaction whose document already exists is looked up by legacy_transaction_id, taking the
// lowest id, and that document is updated in place instead of being duplicated.
void TransactionController::upsertDocumentProjection(PgConnection& session, const QList<TransactionItem>& items,
                                                     qint64 transactionId, const Transaction& t)
{
    // No document type code means no savepoint is opened and nothing is written.
    const std::optional<QString> code = mapTransactionTypeToDocumentTypeCode(t.transactionType);
    if (!code) return;
    // The projection is contained: a failure leaves the transaction stored
    // without its document and the surrounding transaction usable.
    session.execute(QStringLiteral("SAVEPOINT document_projection"));
    try {
        // Taken from the transaction's status at the time of the call. Storing the transaction
        // again with a new status re-maps it through the update branch.
        const QString status = mapLegacyStatusToDocumentStatus(t.status);
        const QString now = transactionvalues::isoText(QDateTime::currentDateTime());

        // Parallel arrays, one entry per line in item order, later expanded row by row by unnest.
        // Every array must have the same length, or unnest pads the short ones with NULLs.
        QVariantList number, product, name, description, quantity, unitPrice, total, legacy;
        for (qsizetype n = 0; n < items.size(); ++n) {
            const TransactionItem& item = items.at(n);
            // Line numbers start at 1: the third item gets 3, and the insert orders lines by this
            // number.
            number << int(n + 1);
            product << idOrNull(item.productId);
            // A line's name is a placeholder built from its ids. A line with neither a service nor
            // a product becomes "Product #0".
            name << (item.serviceId ? QStringLiteral("Service #%1").arg(*item.serviceId)
                                    : QStringLiteral("Product #%1").arg(item.productId.value_or(0)));
            description << textOrNull(item.serviceNotes);
            quantity << item.quantity;
            unitPrice << item.unitPrice;
            total << item.totalPrice;
            // Items without a stored id (id 0 or below) get a NULL link to the transaction item.
            legacy << (item.id >= 1 ? QVariant(item.id) : QVariant());
        }
        // tax is what the total holds beyond the discounted subtotal. With subtotal 100, discount
        // 10 and total 108, tax is 108 - 100 + 10 = 18. remaining is clamped at 0, so paying 120
        // on 108 stores 0.
        QVariantMap params{
            {QStringLiteral("transaction_id"), transactionId},
            {QStringLiteral("code"), *code},
            {QStringLiteral("date"), transactionvalues::isoText(t.dateTime)},
            {QStringLiteral("status"), status},
            {QStringLiteral("subtotal"), t.subtotal},
            {QStringLiteral("discount"), t.discount},
            {QStringLiteral("tax"), t.totalAmount - t.subtotal + t.discount},
            {QStringLiteral("total"), t.totalAmount},
            {QStringLiteral("paid"), t.amountPaid},
            {QStringLiteral("remaining"), std::max(0.0, t.totalAmount - t.amountPaid)},
            {QStringLiteral("payment_method"), t.paymentMethod},
            {QStringLiteral("warehouse"), idOrNull(t.depotId)},
            {QStringLiteral("notes"), textOrNull(t.serviceNotes)},
            {QStringLiteral("now"), now},
            {QStringLiteral("line_number"), number},
            {QStringLiteral("line_product"), product},
            {QStringLiteral("line_name"), name},
            {QStringLiteral("line_description"), description},
            {QStringLiteral("line_quantity"), quantity},
            {QStringLiteral("line_price"), unitPrice},
            {QStringLiteral("line_total"), total},
            {QStringLiteral("line_legacy"), legacy},
            {QStringLiteral("comments"),
             QStringLiteral("Projected from legacy transaction #%1 for dual-write").arg(transactionId)},
        };
        // Uses the doc CTE of whichever statement embeds it. In the create path that CTE is the
        // INSERT, in the update path the UPDATE, so the same text serves both.
        const QString lines = QStringLiteral(
            "INSERT INTO document_lines (document_id, line_number, product_id, product_name, description, quantity, "
            "unit_price, discount_percentage, discount_amount, tax_rate, tax_amount, subtotal_ht, total_ttc, "
            "legacy_transaction_item_id) SELECT doc.id, l.n, l.product_id, l.name, l.description, l.quantity, "
            "l.price, 0, 0, 0, 0, l.total, l.total, l.legacy FROM doc, unnest(@line_number::int4[], "
            "@line_product::int8[], @line_name::text[], @line_description::text[], @line_quantity::float8[], "
            "@line_price::float8[], @line_total::float8[], @line_legacy::int8[]) "
            "AS l(n, product_id, name, description, quantity, price, total, legacy) ORDER BY l.n");
        // A new document is written by the statement that looks for the
        // type and for an earlier document of the transaction.
        params.insert(QStringLiteral("year"), QStringLiteral("%1").arg(t.dateTime.date().year(), 4, 10, QLatin1Char('0')));
        // 2592000 seconds is 30 × 86400, so the due date falls 30 days after the transaction's
        // date.
        params.insert(QStringLiteral("due"), transactionvalues::isoText(t.dateTime.addSecs(2592000)));
        // Without a client the party is FOURNISSEUR even when no supplier is set; party_id is then
        // NULL.
        params.insert(QStringLiteral("party_type"), t.clientId ? QStringLiteral("CLIENT") : QStringLiteral("FOURNISSEUR"));
        params.insert(QStringLiteral("party_id"), t.clientId ? QVariant(*t.clientId) : idOrNull(t.fournisseurId));
        params.insert(QStringLiteral("party_name"), textOrNull(t.customerInfo));
        // Everything runs as one statement. The document is inserted only when the type exists and
        // no earlier document is found; the lines and the CREATED history row depend on that
        // insert, so nothing is written when it is skipped.
        const QVariantMap found =
            session
                .executePrepared(
                    QStringLiteral(
                        "WITH existing AS (SELECT id, status FROM documents WHERE legacy_transaction_id = "
                        "@transaction_id ORDER BY id LIMIT 1), "
                        "type AS (SELECT id, prefix FROM document_types WHERE code = @code ORDER BY id LIMIT 1), "
                        "doc AS (INSERT INTO documents (document_type_id, document_number, document_date, due_date, "
                        "party_type, party_id, party_name, status, subtotal_ht, discount_amount, tax_amount, total_ttc, "
                        "total_paid, total_remaining, payment_method, warehouse_id, notes, created_at, updated_at, "
                        "legacy_transaction_id) SELECT type.id, ")
                        + DocumentNumberingService::numberExpression(QStringLiteral("type.id"),
                                                                     QStringLiteral("COALESCE(type.prefix, 'DOC')"),
                                                                     QStringLiteral("@year::int4"))
                        + QStringLiteral(", @date::timestamp, @due::timestamp, @party_type, @party_id, "
                        "@party_name, @status, @subtotal, @discount, @tax, @total, @paid, @remaining, @payment_method, "
                        "@warehouse, @notes, @now::timestamp, @now::timestamp, @transaction_id FROM type "
                        "WHERE NOT EXISTS (SELECT 1 FROM existing) RETURNING id), "
                        "lines AS (")
                        + lines
                        + QStringLiteral("), history AS (INSERT INTO document_history (document_id, action, old_status, "
                                         "new_status, comments, created_at) SELECT doc.id, 'CREATED', NULL, @status, "
                                         "@comments, @now::timestamp FROM doc) "
                                         "SELECT (SELECT id FROM type) AS type_id, (SELECT id FROM existing) AS document_id, "
                                         "(SELECT status FROM existing) AS old_status"),
                    params)
                .first();
        // An unknown type code in document_types leaves nothing written. The savepoint is released
        // and the transaction keeps no document.
        if (found.value(QStringLiteral("type_id")).isNull()) {
            session.execute(QStringLiteral("RELEASE SAVEPOINT document_projection"));
            return;
        }
        const QVariant existing = found.value(QStringLiteral("document_id"));
        // Only an earlier document reaches this branch. A freshly inserted one was fully written
        // by the statement above.
        if (!existing.isNull()) {
            params.insert(QStringLiteral("document_id"), existing.toLongLong());
            params.insert(QStringLiteral("old_status"), found.value(QStringLiteral("old_status")));
            // The old lines go and the new ones come in one statement: the
            // delete sees only the rows that were there before it.
            session.executePrepared(
                QStringLiteral("WITH doc AS (UPDATE documents SET document_date = @date::timestamp, status = @status, "
                               "subtotal_ht = @subtotal, discount_amount = @discount, tax_amount = @tax, "
                               "total_ttc = @total, total_paid = @paid, total_remaining = @remaining, "
                               "payment_method = @payment_method, warehouse_id = @warehouse, notes = @notes, "
                               "updated_at = @now::timestamp WHERE id = @document_id RETURNING id), "
                               "gone AS (DELETE FROM document_lines WHERE document_id = @document_id), "
                               "lines AS (")
                    + lines
                    + QStringLiteral(") INSERT INTO document_history (document_id, action, old_status, new_status, "
                                     "comments, created_at) SELECT doc.id, 'UPDATED', @old_status, @status, "
                                     "@comments, @now::timestamp FROM doc"),
                params);
        }
        // Runs only after a successful write and only logs, so a mismatch never undoes the
        // projection.
        runReconciliationChecks(items, t);
        session.execute(QStringLiteral("RELEASE SAVEPOINT document_projection"));
    } catch (const std::exception& e) {
        try {
            session.execute(QStringLiteral("ROLLBACK TO SAVEPOINT document_projection"));
            session.execute(QStringLiteral("RELEASE SAVEPOINT document_projection"));
        } catch (...) {
        }
        console(QStringLiteral("Document dual-write projection failed: ") + QString::fromUtf8(e.what()));
    }
}

// Must run before the transaction_items rows are removed, because the unlink subquery reads them
// to find the document lines to detach.
void TransactionController::markDocumentProjectionCancelled(PgConnection& session, qint64 transactionId)
{
    session.execute(QStringLiteral("SAVEPOINT detach_document"));
    try {
        const QVariantMap byId{{QStringLiteral("transaction_id"), transactionId}};
        const QueryResult found = session.execute(
            QStringLiteral("SELECT id, status FROM documents WHERE legacy_transaction_id = @transaction_id "
                           "ORDER BY id LIMIT 1"),
            byId);
        // A transaction with no document is not an error: the savepoint is released and nothing
        // changes.
        if (found.isEmpty()) {
            session.execute(QStringLiteral("RELEASE SAVEPOINT detach_document"));
            return;
        }
        QVariantMap params = byId;
        params.insert(QStringLiteral("document_id"), found.first().value(QStringLiteral("id")).toLongLong());
        params.insert(QStringLiteral("old_status"), found.first().value(QStringLiteral("status")));
        params.insert(QStringLiteral("now"), transactionvalues::isoText(QDateTime::currentDateTime()));
        // Every document still linked to the transaction is cancelled and unlinked. The history
        // row, however, is written only for the lowest-id document found above. The note is
        // appended to any existing internal_notes, with NULL treated as empty.
        session.execute(
            QStringLiteral("WITH unlinked AS (UPDATE document_lines SET legacy_transaction_item_id = NULL "
                           "WHERE legacy_transaction_item_id IN (SELECT id FROM transaction_items "
                           "WHERE transaction_id = @transaction_id)), "
                           "cancelled AS (UPDATE documents SET status = 'CANCELLED', legacy_transaction_id = NULL, "
                           "updated_at = @now::timestamp, internal_notes = COALESCE(internal_notes, '') || "
                           "E'\\n[DUAL-WRITE] Legacy transaction deleted' WHERE legacy_transaction_id = @transaction_id) "
                           "INSERT INTO document_history (document_id, action, old_status, new_status, comments, "
                           "created_at) VALUES (@document_id, 'CANCELLED', @old_status, 'CANCELLED', "
                           "'Legacy transaction deleted', @now::timestamp)"),
            params);
        session.execute(QStringLiteral("RELEASE SAVEPOINT detach_document"));
    } catch (const std::exception& e) {
        try {
            // ROLLBACK TO keeps the savepoint open. The branch below releases it, while the
            // rethrow path leaves it for the caller's own rollback.
            session.execute(QStringLiteral("ROLLBACK TO SAVEPOINT detach_document"));
        } catch (...) {
        }
        const QString text = QString::fromUtf8(e.what());
        const QString lower = text.toLower();
        // Errors whose text mentions a missing object or an undefined column are logged and
        // swallowed, so deletion proceeds. Any other error is rethrown to the caller.
        if (lower.contains(QLatin1String("does not exist")) || lower.contains(QLatin1String("undefined_column"))) {
            try {
                session.execute(QStringLiteral("RELEASE SAVEPOINT detach_document"));
            } catch (...) {
            }
            console(QStringLiteral("Failed to mark dual-write document cancelled: ") + text);
            return;
        }
        throw;
    }
}

// Sets the document's payment, status and link in one conditional update. The remaining amount is
// total_ttc minus the amount paid, never below 0: a total of 50 with 20 paid leaves 30, and a
// missing total counts as 0.
void TransactionController::linkDocumentToTransaction(PgConnection& session, const DocumentLink& link,
                                                      qint64 transactionId)
{
    // Only a document that drives no transaction yet: a second save of the
    // same document must not make a second sale.
    const QueryResult linked = session.execute(
        QStringLiteral("UPDATE documents SET legacy_transaction_id = @transaction, total_paid = @paid, "
                       "total_remaining = GREATEST(0, COALESCE(total_ttc, 0) - @paid), payment_method = @method, "
                       "status = @status, updated_at = @now::timestamp "
                       "WHERE id = @id AND legacy_transaction_id IS NULL RETURNING id"),
        {{QStringLiteral("transaction"), transactionId},
         {QStringLiteral("paid"), link.totalPaid},
         {QStringLiteral("method"), link.paymentMethod},
         {QStringLiteral("status"), link.status},
         {QStringLiteral("now"), transactionvalues::isoText(QDateTime::currentDateTime())},
         {QStringLiteral("id"), link.documentId}});
    // No returned row means the id does not exist or the document already has a transaction. The
    // refused update changed nothing, and the throw reaches the caller.
    if (linked.isEmpty())
        throw std::runtime_error(QStringLiteral("Document %1 is missing or already linked to a transaction")
                                     .arg(link.documentId)
                                     .toStdString());
}
