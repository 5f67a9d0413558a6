/*
 * Reads and writes commercial documents, their lines, history, comments and discount mode in
 * PostgreSQL through SQL with named parameters. Reads join the document type so each row carries
 * the type's code, and they map stored totals onto the document; a single-document read then adds
 * its lines. Create, edit, status change and type change each run inside one transaction, write a
 * history entry in it, and finish by reloading the document through getDocumentById, so callers
 * get back what the database now holds. Status and type changes clamp the paid amount to the total
 * and, when a legacy transaction is linked, carry the payment onto that transaction and, if the
 * paid amount moved, onto the party's balance and debt.
 */
#include "features/facturation/repositories/document_repository.h"

#include "core/database/database_helper.h"
#include "core/database/pg_connection.h"
#include "core/helpers/value_helpers.h"
#include "core/models/date_values.h"

#include <QStringList>
#include <algorithm>
#include <stdexcept>

namespace {

// Shared by the list query and the single-document query so that mapDocumentRow always sees the
// same columns; the type arrives as its code through the join, not as the stored type id.
const char* kDocumentColumns =
    "d.id, dt.code AS document_type, d.document_number, d.document_date, d.due_date, d.party_type, d.party_id, "
    "d.party_name, d.status, d.workflow_stage, d.discount_percentage, d.total_paid, d.payment_method, "
    "d.source_document_id, d.notes, d.internal_notes, d.money_movement, d.legacy_transaction_id, "
    "d.subtotal_ht, d.discount_amount, d.tax_amount, d.total_ttc, d.total_remaining";

// Every failure raised in this file goes through here as a std::runtime_error carrying the
// message; database errors reach callers as SqlError unless translatingDuplicates rewrites them.
[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// An empty optional becomes a null QVariant, so the matching column is written as SQL NULL rather
// than as an empty or zero value.
QVariant orNull(const std::optional<qint64>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant orNull(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
// Dates are sent as ISO text and cast to timestamp in the SQL that uses them.
QVariant orNull(const std::optional<QDateTime>& v) { return v ? QVariant(authvalues::isoText(*v)) : QVariant(); }

// Clamps to the range from 0 to the total, and to 0 alone when the total is negative, which keeps
// std::clamp's lower bound at or below its upper bound. With a total of 100, a value of 130 gives
// 100 and -5 gives 0.
double bounded(double value, double total) { return std::clamp(value, 0.0, std::max(0.0, total)); }

std::shared_ptr<PgConnection> connection() { return DatabaseHelper::getConnection(); }

// Turns one row of kDocumentColumns into a document whose lines are not read.
DocumentBase mapDocumentRow(const QVariantMap& row)
{
    DocumentBase d = DocumentBase::fromMap(row);
    // The totals are copied from their stored columns because list rows carry no lines to compute
    // them from.
    DocumentBase::StoredTotals totals;
    totals.subtotalHt = quill::d(row.value(QStringLiteral("subtotal_ht")));
    totals.discountAmount = quill::d(row.value(QStringLiteral("discount_amount")));
    totals.taxAmount = quill::d(row.value(QStringLiteral("tax_amount")));
    totals.totalTtc = quill::d(row.value(QStringLiteral("total_ttc")));
    totals.totalRemaining = quill::d(row.value(QStringLiteral("total_remaining")));
    d.stored = totals;
    // Marks the lines as not read, so an empty line list here does not mean the document has no
    // lines.
    d.linesLoaded = false;
    return d;
}

}  // namespace

// Maps a document status and the remaining debt onto the status text of the linked transaction.
// Cancelled and paid map directly; draft, pending approval and partially invoiced are always
// pending. Any other status, or none, depends on the debt: validated with a debt of 20 gives
// pending, with 0 gives completed.
QString DocumentRepository::legacyStatusFor(std::optional<DocumentStatus> status, double debt)
{
    // An empty optional equals none of these statuses, so it falls through to the debt test at the
    // end.
    if (status == DocumentStatus::cancelled) return QStringLiteral("cancelled");
    if (status == DocumentStatus::paid) return QStringLiteral("completed");
    if (status == DocumentStatus::draft || status == DocumentStatus::pendingApproval
        || status == DocumentStatus::partiallyInvoiced)
        return QStringLiteral("pending");
    return debt > 0 ? QStringLiteral("pending") : QStringLiteral("completed");
}

// Looks up the row id of a document type by its code inside the caller's session; when several
// rows share a code the lowest id wins.
qint64 DocumentRepository::typeIdFor(PgConnection& session, DocumentType type)
{
    const QString code = documentkind::code(type);
    const QVariant id = session
                            .execute(QStringLiteral("SELECT id FROM document_types WHERE code = @code "
                                                    "ORDER BY id LIMIT 1"),
                                     {{QStringLiteral("code"), code}})
                            .scalar();
    // No row and a NULL id both mean the type table lacks this code, and the whole calling
    // transaction fails.
    if (!id.isValid() || id.isNull()) fail(QStringLiteral("Document type %1 not seeded").arg(code));
    return id.toLongLong();
}

// Builds the WHERE clause only from the filter fields that are set and joins them with AND, so an
// empty filter lists every document up to the limit.
QList<DocumentBase> DocumentRepository::listDocuments(const DocumentFilter& filter) const
{
    QStringList where;
    QVariantMap params;
    // An empty search string counts as no search; otherwise the text is wrapped in % so ILIKE
    // matches it anywhere in the number or party name, ignoring case.
    if (filter.searchQuery && !filter.searchQuery->isEmpty()) {
        where << QStringLiteral("(d.document_number ILIKE @search OR d.party_name ILIKE @search)");
        params.insert(QStringLiteral("search"), QStringLiteral("%") + *filter.searchQuery + QStringLiteral("%"));
    }
    if (filter.partyId) {
        where << QStringLiteral("d.party_id = @party_id");
        params.insert(QStringLiteral("party_id"), *filter.partyId);
    }
    // Types are compared by their code, matching the code the join supplies, and are passed as one
    // array parameter.
    if (!filter.types.isEmpty()) {
        QVariantList codes;
        for (DocumentType t : filter.types) codes << documentkind::code(t);
        where << QStringLiteral("dt.code = ANY(@codes::text[])");
        params.insert(QStringLiteral("codes"), codes);
    }
    if (!filter.statuses.isEmpty()) {
        QVariantList statuses;
        // The stored column is upper-cased before comparison, and each wanted status is sent as
        // its storedText.
        for (DocumentStatus s : filter.statuses) statuses << documentkind::storedText(s);
        where << QStringLiteral("UPPER(d.status) = ANY(@statuses::text[])");
        params.insert(QStringLiteral("statuses"), statuses);
    }
    // Both date bounds are inclusive, and either can be given alone.
    if (filter.startDate) {
        where << QStringLiteral("d.document_date >= @start::timestamp");
        params.insert(QStringLiteral("start"), authvalues::isoText(*filter.startDate));
    }
    if (filter.endDate) {
        where << QStringLiteral("d.document_date <= @end::timestamp");
        params.insert(QStringLiteral("end"), authvalues::isoText(*filter.endDate));
    }
    // Amount bounds test the stored total_ttc, inclusively.
    if (filter.minAmount) {
        where << QStringLiteral("d.total_ttc >= @min_amount");
        params.insert(QStringLiteral("min_amount"), *filter.minAmount);
    }
    if (filter.maxAmount) {
        where << QStringLiteral("d.total_ttc <= @max_amount");
        params.insert(QStringLiteral("max_amount"), *filter.maxAmount);
    }
    // Newest date first, with the higher id first on equal dates so the order is stable; at most
    // kListLimit rows come back, so older matches are silently left out.
    const QString sql = QStringLiteral("SELECT ") + QLatin1String(kDocumentColumns)
                        + QStringLiteral(" FROM documents d JOIN document_types dt ON dt.id = d.document_type_id")
                        + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")))
                        + QStringLiteral(" ORDER BY d.document_date DESC, d.id DESC LIMIT %1").arg(kListLimit);
    QList<DocumentBase> documents;
    for (const QVariantMap& row : connection()->execute(sql, params).rows) documents << mapDocumentRow(row);
    return documents;
}

// Reads the lines through the caller's session, so inside a transaction it sees that transaction's
// uncommitted state. Ties on line_number are ordered by id.
QList<DocumentLine> DocumentRepository::readLines(PgConnection& session, qint64 documentId)
{
    QList<DocumentLine> lines;
    for (const QVariantMap& row :
         session
             .execute(QStringLiteral("SELECT id, line_number, product_id, product_name, description, quantity, "
                                     "unit_price, discount_percentage, tax_rate FROM document_lines "
                                     "WHERE document_id = @id ORDER BY line_number, id"),
                      {{QStringLiteral("id"), documentId}})
             .rows)
        lines << DocumentLine::fromMap(row);
    return lines;
}

// Returns no document when the id has no row; otherwise the header and its lines, flagged as read.
std::optional<DocumentBase> DocumentRepository::getDocumentById(qint64 id) const
{
    auto c = connection();
    const QueryResult found =
        c->execute(QStringLiteral("SELECT ") + QLatin1String(kDocumentColumns)
                       + QStringLiteral(" FROM documents d JOIN document_types dt ON dt.id = d.document_type_id "
                                        "WHERE d.id = @id"),
                   {{QStringLiteral("id"), id}});
    if (found.isEmpty()) return std::nullopt;
    DocumentBase document = mapDocumentRow(found.first());
    // The lines come through the same connection as the header, in a second query that runs
    // outside any transaction.
    document.lines = readLines(*c, id);
    document.linesLoaded = true;
    return document;
}

// One INSERT per line, with an empty list inserting nothing. Each row stores the amounts the line
// computes itself, with the gross amount going into subtotal_ht.
void DocumentRepository::insertLines(PgConnection& session, qint64 documentId, const QList<DocumentLine>& lines)
{
    for (const DocumentLine& l : lines) {
        session.execute(
            QStringLiteral("INSERT INTO document_lines (document_id, line_number, product_id, product_name, "
                           "description, quantity, unit_price, discount_percentage, discount_amount, tax_rate, "
                           "tax_amount, subtotal_ht, total_ttc) VALUES (@document_id, @line_number, @product_id, "
                           "@product_name, @description, @quantity, @unit_price, @discount_percentage, "
                           "@discount_amount, @tax_rate, @tax_amount, @subtotal_ht, @total_ttc)"),
            {{QStringLiteral("document_id"), documentId},
             {QStringLiteral("line_number"), l.lineNumber},
             {QStringLiteral("product_id"), orNull(l.productId)},
             {QStringLiteral("product_name"), l.productName},
             {QStringLiteral("description"), orNull(l.description)},
             {QStringLiteral("quantity"), l.quantity},
             {QStringLiteral("unit_price"), l.unitPrice},
             {QStringLiteral("discount_percentage"), l.discountPercentage},
             {QStringLiteral("discount_amount"), l.discountAmount()},
             {QStringLiteral("tax_rate"), l.taxRate},
             {QStringLiteral("tax_amount"), l.taxAmount()},
             {QStringLiteral("subtotal_ht"), l.grossAmount()},
             {QStringLiteral("total_ttc"), l.totalTtc()}});
    }
}

// The time stamp comes from this machine's clock and is sent as ISO text, not taken from the
// database server.
void DocumentRepository::writeHistory(PgConnection& session, qint64 documentId, const QString& action,
                                      const QVariant& oldStatus, const QVariant& newStatus, const QVariant& comments)
{
    session.execute(QStringLiteral("INSERT INTO document_history (document_id, action, old_status, new_status, "
                                   "comments, created_at) VALUES (@id, @action, @old, @new, @comments, "
                                   "@now::timestamp)"),
                    {{QStringLiteral("id"), documentId},
                     {QStringLiteral("action"), action},
                     {QStringLiteral("old"), oldStatus},
                     {QStringLiteral("new"), newStatus},
                     {QStringLiteral("comments"), comments},
                     {QStringLiteral("now"), authvalues::isoText(QDateTime::currentDateTime())}});
}

// The columns that create and update share. Status, number and workflow stage are absent, so
// updateDocument never changes them; the totals are computed from the document's own lines and
// discount rather than copied from stored values.
QVariantMap DocumentRepository::headerParams(const DocumentBase& d)
{
    // A document without a valid date is written with the current time.
    return {
        {QStringLiteral("document_date"), authvalues::isoText(d.documentDate.isValid() ? d.documentDate
                                                                                       : QDateTime::currentDateTime())},
        {QStringLiteral("due_date"), orNull(d.dueDate)},
        {QStringLiteral("party_type"), documentkind::storedText(d.partyType)},
        {QStringLiteral("party_id"), orNull(d.partyId)},
        {QStringLiteral("party_name"), d.partyName},
        {QStringLiteral("subtotal_ht"), d.subtotalHt()},
        {QStringLiteral("discount_amount"), d.discountAmount()},
        {QStringLiteral("discount_percentage"), d.discountPercentage},
        {QStringLiteral("tax_amount"), d.taxAmount()},
        {QStringLiteral("total_ttc"), d.totalTtc()},
        {QStringLiteral("total_paid"), d.totalPaid},
        {QStringLiteral("total_remaining"), d.totalRemaining()},
        {QStringLiteral("payment_method"), orNull(d.paymentMethod)},
        {QStringLiteral("source_document_id"), orNull(d.sourceDocumentId)},
        {QStringLiteral("notes"), orNull(d.notes)},
        {QStringLiteral("internal_notes"), orNull(d.internalNotes)},
        {QStringLiteral("money_movement"), d.moneyMovement},
        {QStringLiteral("legacy_transaction_id"), orNull(d.legacyTransactionId)},
    };
}

namespace {

// A number another document of the kind holds reads as such, not as the
// index's name.
template <typename F>
auto translatingDuplicates(const DocumentBase& document, F&& work)
{
    // Only a unique violation on the documents_type_number_key constraint is rewritten, as a
    // message naming the number and the document kind in English; every other error is rethrown
    // unchanged. The value that work returns is passed on.
    try {
        return work();
    } catch (const SqlError& e) {
        if (e.isUniqueViolation() && e.text().contains(QLatin1String("documents_type_number_key")))
            fail(QStringLiteral("Document number %1 is already used by another %2")
                     .arg(document.documentNumber, documentkind::nameInLanguage(document.documentType,
                                                                                 QStringLiteral("en"))));
        throw;
    }
}

}  // namespace

// Inserts the header, its lines and a CREATED history entry in one transaction, then reloads the
// new document. A clash on the number surfaces as the readable message from translatingDuplicates.
DocumentBase DocumentRepository::createDocument(const DocumentBase& document) const
{
    auto c = connection();
    const qint64 id = translatingDuplicates(document, [&] {
        return c->transaction([&](PgConnection& session) {
            QVariantMap params = headerParams(document);
            // The type id is looked up inside the same transaction, so a missing type code aborts
            // the insert.
            params.insert(QStringLiteral("type_id"), typeIdFor(session, document.documentType));
            params.insert(QStringLiteral("document_number"), document.documentNumber);
            params.insert(QStringLiteral("status"), documentkind::storedText(document.status));
            params.insert(QStringLiteral("workflow_stage"), document.workflowStage);
            const qint64 newId =
                session
                    .execute(QStringLiteral(
                                 "INSERT INTO documents (document_type_id, document_number, document_date, due_date, "
                                 "party_type, party_id, party_name, status, workflow_stage, subtotal_ht, "
                                 "discount_amount, discount_percentage, tax_amount, total_ttc, total_paid, "
                                 "total_remaining, payment_method, source_document_id, notes, internal_notes, "
                                 "money_movement, legacy_transaction_id) VALUES (@type_id, @document_number, "
                                 "@document_date::timestamp, @due_date::timestamp, @party_type, @party_id, "
                                 "@party_name, @status, @workflow_stage, @subtotal_ht, @discount_amount, "
                                 "@discount_percentage, @tax_amount, @total_ttc, @total_paid, @total_remaining, "
                                 "@payment_method, @source_document_id, @notes, @internal_notes, @money_movement, "
                                 "@legacy_transaction_id) RETURNING id"),
                             params)
                    .scalar()
                    .toLongLong();
            // Lines and history go through the same session as the header, so they belong to the
            // same transaction.
            insertLines(session, newId, document.lines);
            // The history entry has no old status; its comment names the source document when the
            // new one was made from another, for example "Document created from source #42".
            writeHistory(session, newId, QStringLiteral("CREATED"), QVariant(),
                         documentkind::storedText(document.status),
                         document.sourceDocumentId
                             ? QStringLiteral("Document created from source #%1").arg(*document.sourceDocumentId)
                             : QStringLiteral("Document created"));
            return newId;
        });
    });
    // The reload reads after the transaction, so the returned document holds the stored totals and
    // lines as the database has them.
    const std::optional<DocumentBase> stored = getDocumentById(id);
    if (!stored) fail(QStringLiteral("Document was created but failed to reload"));
    return *stored;
}

// Rewrites the header and replaces every line of an existing document. Status, number and workflow
// stage stay as stored, and a DOCUMENT_UPDATED entry records the edit.
DocumentBase DocumentRepository::updateDocument(const DocumentBase& document) const
{
    if (!document.id) fail(QStringLiteral("Document id is required for update"));
    const qint64 id = *document.id;
    auto c = connection();
    translatingDuplicates(document, [&] {
        c->transaction([&](PgConnection& session) {
            // FOR UPDATE holds the row until the transaction ends, so another edit or status
            // change on the same document waits for this one.
            const QueryResult found = session.execute(
                QStringLiteral("SELECT status, document_number, legacy_transaction_id FROM documents "
                               "WHERE id = @id FOR UPDATE"),
                {{QStringLiteral("id"), id}});
            if (found.isEmpty()) fail(QStringLiteral("Document %1 not found").arg(id));
            const QVariantMap row = found.first();
            const QVariant linked = row.value(QStringLiteral("legacy_transaction_id"));
            // With a linked transaction, only header fields may change. The lines must match the
            // stored ones one by one and in the same order, so two stored lines against three
            // sent, or the same lines reordered, fails the whole update.
            if (!linked.isNull()) {
                // The linked sale or purchase owns the stock and money of these
                // lines; they change through the transaction, not here.
                const QList<DocumentLine> storedLines = readLines(session, id);
                bool same = storedLines.size() == document.lines.size();
                for (qsizetype n = 0; same && n < storedLines.size(); ++n)
                    same = storedLines.at(n).sameContent(document.lines.at(n));
                if (!same)
                    fail(QStringLiteral("The lines of document %1 cannot be edited: it is linked to transaction "
                                        "#%2; change the transaction instead")
                             .arg(row.value(QStringLiteral("document_number")).toString())
                             .arg(linked.toLongLong()));
            }
            QVariantMap params = headerParams(document);
            params.insert(QStringLiteral("id"), id);
            params.insert(QStringLiteral("type_id"), typeIdFor(session, document.documentType));
            params.insert(QStringLiteral("now"), authvalues::isoText(QDateTime::currentDateTime()));
            session.execute(
                QStringLiteral("UPDATE documents SET document_type_id = @type_id, "
                               "document_date = @document_date::timestamp, due_date = @due_date::timestamp, "
                               "party_type = @party_type, party_id = @party_id, party_name = @party_name, "
                               "subtotal_ht = @subtotal_ht, discount_amount = @discount_amount, "
                               "discount_percentage = @discount_percentage, tax_amount = @tax_amount, "
                               "total_ttc = @total_ttc, total_paid = @total_paid, "
                               "total_remaining = @total_remaining, payment_method = @payment_method, "
                               "source_document_id = @source_document_id, notes = @notes, "
                               "internal_notes = @internal_notes, money_movement = @money_movement, "
                               "legacy_transaction_id = @legacy_transaction_id, updated_at = @now::timestamp "
                               "WHERE id = @id"),
                params);
            // Lines are deleted and inserted again rather than updated, so every line gets a new
            // id after an edit, even when nothing in it changed.
            session.execute(QStringLiteral("DELETE FROM document_lines WHERE document_id = @id"),
                            {{QStringLiteral("id"), id}});
            insertLines(session, id, document.lines);
            // For example "Edited document F-001 | linked transaction: 17" when a transaction is
            // linked.
            QString comment = QStringLiteral("Edited document ") + row.value(QStringLiteral("document_number")).toString();
            if (!linked.isNull()) comment += QStringLiteral(" | linked transaction: %1").arg(linked.toLongLong());
            const QVariant status = row.value(QStringLiteral("status"));
            // Old and new status are the same stored value, since an edit never changes the
            // status.
            writeHistory(session, id, QStringLiteral("DOCUMENT_UPDATED"), status, status, comment);
        });
        return 0;
    });
    const std::optional<DocumentBase> stored = getDocumentById(id);
    if (!stored) fail(QStringLiteral("Document %1 not found after update").arg(id));
    return *stored;
}

// Does nothing without a linked transaction id. Otherwise it writes the new paid amount, the debt
// and the derived status onto that transaction, then moves the party's balance and debt by the
// change in paid amount.
void DocumentRepository::syncLegacyTransactionPayment(PgConnection& session, const QVariant& legacyTransactionId,
                                                      std::optional<DocumentStatus> status, const QVariant& partyId,
                                                      const QString& partyType, double newPaid, double oldPaid,
                                                      double total, const std::optional<QString>& paymentMethod)
{
    if (legacyTransactionId.isNull() || !legacyTransactionId.isValid()) return;
    // The debt is clamped like the paid amount: a total of 100 with 60 paid leaves 40, and 120
    // paid leaves 0.
    const double debt = bounded(total - newPaid, total);
    // COALESCE keeps the transaction's own payment method when none is given.
    session.execute(QStringLiteral("UPDATE transactions SET amount_paid = @paid, debt = @debt, "
                                   "payment_method = COALESCE(@method, payment_method), status = @status "
                                   "WHERE id = @id"),
                    {{QStringLiteral("id"), legacyTransactionId},
                     {QStringLiteral("paid"), newPaid},
                     {QStringLiteral("debt"), debt},
                     {QStringLiteral("method"), orNull(paymentMethod)},
                     {QStringLiteral("status"), legacyStatusFor(status, debt)}});
    // Without a party, or when the paid amount did not move, the balances are left as they are.
    if (partyId.isNull() || !partyId.isValid() || newPaid == oldPaid) return;
    // The delta is signed: going from 60 to 100 paid gives +40, which raises the balance by 40 and
    // lowers the debt by 40; a refund from 100 to 60 does the reverse.
    const QVariantMap params{{QStringLiteral("id"), partyId}, {QStringLiteral("delta"), newPaid - oldPaid}};
    // Relative updates: a concurrent sale on the same party adds to what
    // this one leaves.
    if (partyType == QLatin1String("FOURNISSEUR"))
        session.execute(QStringLiteral("UPDATE fournisseurs SET balance = COALESCE(balance, 0) + @delta, "
                                       "debt = COALESCE(debt, 0) - @delta WHERE id = @id"),
                        params);
    else
        session.execute(QStringLiteral("UPDATE clients SET balance = COALESCE(balance, 0) + @delta, "
                                       "debt = COALESCE(debt, 0) - @delta WHERE id = @id"),
                        params);
}

// Writes any status as given, with no check on which transitions are allowed, together with the
// paid amount, remaining amount and payment method. It then records the change and syncs a linked
// transaction.
DocumentBase DocumentRepository::updateStatus(qint64 id, DocumentStatus status, bool force,
                                              const std::optional<QString>& comments,
                                              const std::optional<QString>& paymentMethod,
                                              std::optional<double> totalPaid) const
{
    auto c = connection();
    c->transaction([&](PgConnection& session) {
        // The row lock queues two payments on one document: each reads the
        // paid amount the other left.
        const QueryResult found = session.execute(
            QStringLiteral("SELECT status, total_paid, total_ttc, payment_method, legacy_transaction_id, party_type, "
                           "party_id FROM documents WHERE id = @id FOR UPDATE"),
            {{QStringLiteral("id"), id}});
        if (found.isEmpty()) fail(QStringLiteral("Document %1 not found").arg(id));
        const QVariantMap row = found.first();
        // Paid and total are read under the row lock, so the new values are computed from what the
        // previous payment committed.
        const double oldPaid = quill::d(row.value(QStringLiteral("total_paid")));
        const double total = quill::d(row.value(QStringLiteral("total_ttc")));
        // With no amount given, the stored paid amount is kept but still clamped: a total of 200
        // with 250 asked gives 200 paid and 0 remaining.
        const double newPaid = bounded(totalPaid.value_or(oldPaid), total);
        const double remaining = bounded(total - newPaid, total);
        const QVariant storedMethod = row.value(QStringLiteral("payment_method"));
        // A method given by the caller wins; otherwise the stored one is kept, and a NULL stays
        // NULL.
        const std::optional<QString> method =
            paymentMethod ? paymentMethod
                          : (storedMethod.isNull() ? std::nullopt : std::optional<QString>(storedMethod.toString()));
        const QString newStatus = documentkind::storedText(status);
        session.execute(QStringLiteral("UPDATE documents SET status = @status, total_paid = @paid, "
                                       "total_remaining = @remaining, payment_method = @method, "
                                       "updated_at = @now::timestamp WHERE id = @id"),
                        {{QStringLiteral("id"), id},
                         {QStringLiteral("status"), newStatus},
                         {QStringLiteral("paid"), newPaid},
                         {QStringLiteral("remaining"), remaining},
                         {QStringLiteral("method"), orNull(method)},
                         {QStringLiteral("now"), authvalues::isoText(QDateTime::currentDateTime())}});
        const QVariant oldStatus = row.value(QStringLiteral("status"));
        // force only changes the history action to ADMIN_STATUS_CHANGE. An old status that is NULL
        // is recorded as DRAFT.
        writeHistory(session, id, force ? QStringLiteral("ADMIN_STATUS_CHANGE") : QStringLiteral("STATUS_CHANGE"),
                     oldStatus.isNull() ? QVariant(QStringLiteral("DRAFT")) : oldStatus, newStatus, orNull(comments));
        // The legacy transaction is synced in the same transaction, using the clamped amounts and
        // the method chosen above.
        syncLegacyTransactionPayment(session, row.value(QStringLiteral("legacy_transaction_id")), status,
                                     row.value(QStringLiteral("party_id")),
                                     row.value(QStringLiteral("party_type")).toString(), newPaid, oldPaid, total,
                                     method);
    });
    const std::optional<DocumentBase> stored = getDocumentById(id);
    if (!stored) fail(QStringLiteral("Document %1 not found after status update").arg(id));
    return *stored;
}

// Moves a document to another type while keeping its status, and rewrites its paid amount and
// payment method. The change is recorded as ADMIN_TYPE_CHANGE, and a linked transaction is synced.
DocumentBase DocumentRepository::updateDocumentType(qint64 id, DocumentType type,
                                                    const std::optional<QString>& comments,
                                                    const std::optional<QString>& paymentMethod,
                                                    double totalPaid) const
{
    auto c = connection();
    c->transaction([&](PgConnection& session) {
        const QueryResult found = session.execute(
            QStringLiteral("SELECT document_type_id, status, total_paid, total_ttc, payment_method, "
                           "legacy_transaction_id, party_type, party_id FROM documents WHERE id = @id FOR UPDATE"),
            {{QStringLiteral("id"), id}});
        if (found.isEmpty()) fail(QStringLiteral("Document %1 not found").arg(id));
        const QVariantMap row = found.first();
        // The new type's code must exist, or the whole change fails before anything is written.
        const qint64 typeId = typeIdFor(session, type);
        const double oldPaid = quill::d(row.value(QStringLiteral("total_paid")));
        const double total = quill::d(row.value(QStringLiteral("total_ttc")));
        // The amount given always replaces the stored one, after clamping to the total.
        const double newPaid = bounded(totalPaid, total);
        const double remaining = bounded(total - newPaid, total);
        // The payment method is written exactly as given, so an empty optional stores NULL here,
        // unlike updateStatus, which keeps the stored method.
        session.execute(QStringLiteral("UPDATE documents SET document_type_id = @type_id, total_paid = @paid, "
                                       "total_remaining = @remaining, payment_method = @method, "
                                       "updated_at = @now::timestamp WHERE id = @id"),
                        {{QStringLiteral("id"), id},
                         {QStringLiteral("type_id"), typeId},
                         {QStringLiteral("paid"), newPaid},
                         {QStringLiteral("remaining"), remaining},
                         {QStringLiteral("method"), orNull(paymentMethod)},
                         {QStringLiteral("now"), authvalues::isoText(QDateTime::currentDateTime())}});
        const QVariant oldType = row.value(QStringLiteral("document_type_id"));
        // The comment holds type ids, not codes, for example "Type 3 -> 5 | agreed with client";
        // an old type that is NULL shows as "-", and an empty extra comment is left off.
        QString comment = QStringLiteral("Type %1 -> %2")
                              .arg(oldType.isNull() ? QStringLiteral("-") : QString::number(oldType.toLongLong()))
                              .arg(typeId);
        if (comments && !comments->isEmpty()) comment += QStringLiteral(" | ") + *comments;
        const QVariant status = row.value(QStringLiteral("status"));
        writeHistory(session, id, QStringLiteral("ADMIN_TYPE_CHANGE"), status, status, comment);
        // The stored status text is parsed back into a status for legacyStatusFor; if it does not
        // parse, the transaction's status follows the debt alone.
        syncLegacyTransactionPayment(session, row.value(QStringLiteral("legacy_transaction_id")),
                                     documentkind::statusFromStoredText(status.toString()),
                                     row.value(QStringLiteral("party_id")),
                                     row.value(QStringLiteral("party_type")).toString(), newPaid, oldPaid, total,
                                     paymentMethod);
    });
    const std::optional<DocumentBase> stored = getDocumentById(id);
    if (!stored) fail(QStringLiteral("Document %1 not found after type update").arg(id));
    return *stored;
}

// Always stores the comment as internal and without a parent, outside any transaction, and returns
// the row as inserted.
DocumentComment DocumentRepository::addComment(qint64 id, const QString& text) const
{
    return DocumentComment::fromMap(
        connection()
            ->execute(QStringLiteral("INSERT INTO document_comments (document_id, comment_text, is_internal) "
                                     "VALUES (@id, @text, TRUE) RETURNING id, parent_comment_id, comment_text, "
                                     "is_internal, created_at"),
                      {{QStringLiteral("id"), id}, {QStringLiteral("text"), text}})
            .first());
}

// Newest entry first, with the higher id first when two entries share a time stamp.
QList<DocumentHistoryEntry> DocumentRepository::getHistory(qint64 id) const
{
    QList<DocumentHistoryEntry> entries;
    for (const QVariantMap& row :
         connection()
             ->execute(QStringLiteral("SELECT action, old_status, new_status, comments, created_at "
                                      "FROM document_history WHERE document_id = @id ORDER BY created_at DESC, id DESC"),
                       {{QStringLiteral("id"), id}})
             .rows)
        entries << DocumentHistoryEntry::fromMap(row);
    return entries;
}

// True only when the stored mode is exactly "amount"; a missing document, a NULL or any other
// value reads as a percentage.
bool DocumentRepository::discountIsAmount(qint64 id) const
{
    const QueryResult found = connection()->execute(
        QStringLiteral("SELECT discount_mode FROM documents WHERE id = @id"), {{QStringLiteral("id"), id}});
    return !found.isEmpty() && found.first().value(QStringLiteral("discount_mode")).toString() == QLatin1String("amount");
}

// An id with no row makes the UPDATE match nothing, so the call silently does nothing and raises
// no error.
void DocumentRepository::setDiscountIsAmount(qint64 id, bool isAmount) const
{
    connection()->execute(QStringLiteral("UPDATE documents SET discount_mode = @mode WHERE id = @id"),
                          {{QStringLiteral("id"), id},
                           {QStringLiteral("mode"), isAmount ? QStringLiteral("amount") : QStringLiteral("percentage")}});
}
