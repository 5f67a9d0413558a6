/*
 * Converts commercial documents, their lines, history entries and comments between row maps and
 * model values, and computes their money figures. Each line's figures build on one another: gross,
 * line discount, net, tax, total. The document figures sum these across the lines and take the
 * document discount off the gross sum. fromMap puts defaults in place of missing or null values
 * instead of failing. toMap writes computed totals beside the stored fields, so a map's totals
 * always follow the lines held at that moment.
 */
#include "core/models/document.h"

#include "core/helpers/value_helpers.h"
#include "core/models/date_values.h"

#include <algorithm>

namespace {

// A null or absent value gives none; any other value goes through quill::i.
std::optional<qint64> optionalId(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return std::nullopt;
    return quill::i(v);
}

// A null or absent value gives none; anything else goes through toString, so a number comes back
// as its text.
std::optional<QString> optionalText(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return std::nullopt;
    return v.toString();
}

// Both overloads give a null QVariant for none, which is how toMap writes nullable columns.
QVariant orNull(const std::optional<qint64>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant orNull(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

}  // namespace

bool DocumentLine::sameContent(const DocumentLine& o) const
{
    // The line id and lineNumber are left out, so a line re-read with a new id or renumbered still
    // compares equal.
    return productId == o.productId && productName == o.productName && description == o.description
           && quantity == o.quantity && unitPrice == o.unitPrice && discountPercentage == o.discountPercentage
           && taxRate == o.taxRate;
}

DocumentLine DocumentLine::fromMap(const QVariantMap& m)
{
    DocumentLine l;
    l.id = optionalId(m.value(QStringLiteral("id")));
    const QVariant number = m.value(QStringLiteral("line_number"));
    // A missing or null line_number falls back to 1, the field's default.
    l.lineNumber = number.isNull() || !number.isValid() ? 1 : int(quill::i(number));
    l.productId = optionalId(m.value(QStringLiteral("product_id")));
    const QVariant name = m.value(QStringLiteral("product_name"));
    // A missing or null name reads as "-", so a line always has a name to show.
    l.productName = name.isNull() || !name.isValid() ? QStringLiteral("-") : name.toString();
    l.description = optionalText(m.value(QStringLiteral("description")));
    l.quantity = quill::d(m.value(QStringLiteral("quantity")));
    l.unitPrice = quill::d(m.value(QStringLiteral("unit_price")));
    l.discountPercentage = quill::d(m.value(QStringLiteral("discount_percentage")));
    l.taxRate = quill::d(m.value(QStringLiteral("tax_rate")));
    return l;
}

QVariantMap DocumentLine::toMap() const
{
    // subtotal_ht, tax_amount and total_ttc are computed here, and fromMap does not read them
    // back. Example: quantity 2, unit price 50, discount 10, tax 19 gives gross 100, net 90, tax
    // 17.1, total 107.1.
    return {
        {QStringLiteral("id"), orNull(id)},
        {QStringLiteral("line_number"), lineNumber},
        {QStringLiteral("product_id"), orNull(productId)},
        {QStringLiteral("product_name"), productName},
        {QStringLiteral("description"), orNull(description)},
        {QStringLiteral("quantity"), quantity},
        {QStringLiteral("unit_price"), unitPrice},
        {QStringLiteral("discount_percentage"), discountPercentage},
        {QStringLiteral("tax_rate"), taxRate},
        {QStringLiteral("subtotal_ht"), grossAmount()},
        {QStringLiteral("tax_amount"), taxAmount()},
        {QStringLiteral("total_ttc"), totalTtc()},
    };
}

DocumentLine DocumentLine::copyWith(std::optional<int> newLineNumber, std::optional<double> newQuantity) const
{
    DocumentLine copy = *this;
    // Only the arguments given replace fields; id and every other field are kept.
    if (newLineNumber) copy.lineNumber = *newLineNumber;
    if (newQuantity) copy.quantity = *newQuantity;
    return copy;
}

double DocumentBase::subtotalHt() const
{
    double sum = 0;
    // The gross sum ignores line discounts; it is the base of the document discount.
    for (const DocumentLine& l : lines) sum += l.grossAmount();
    return sum;
}

double DocumentBase::netLinesHt() const
{
    double sum = 0;
    for (const DocumentLine& l : lines) sum += l.netAmount();
    return sum;
}

// The document discount is taken on the gross sum, not on the net after line discounts. Example:
// gross 200, line discounts 20, document discount 10 % gives discountAmount 20 and netHt 200 − 20
// − 20 = 160.
double DocumentBase::discountAmount() const { return subtotalHt() * discountPercentage / 100.0; }

double DocumentBase::taxAmount() const
{
    double sum = 0;
    // Each line's tax is on its own net before the document discount, so the document discount
    // never lowers the tax.
    for (const DocumentLine& l : lines) sum += l.taxAmount();
    return sum;
}

// When line and document discounts together exceed the gross, netHt is 0 and totalTtc is the tax
// alone.
double DocumentBase::netHt() const { return std::max(0.0, netLinesHt() - discountAmount()); }

double DocumentBase::totalTtc() const { return netHt() + taxAmount(); }

double DocumentBase::shownTotalTtc() const
{
    // The stored figure is used only when the lines were not loaded and stored totals exist;
    // otherwise the total comes from the lines.
    return !linesLoaded && stored ? stored->totalTtc : totalTtc();
}

double DocumentBase::shownTotalRemaining() const
{
    return !linesLoaded && stored ? stored->totalRemaining : totalRemaining();
}

bool DocumentBase::isOverCreditLimit() const
{
    // A credit limit of 0 or below means no limit, and supplier documents are never over.
    return partyType == PartyType::client && creditLimit > 0 && totalRemaining() > creditLimit;
}

bool DocumentBase::canBeCancelled() const
{
    // Only invoiced, paid and cancelled documents refuse; every other status returns true here,
    // whatever allowedTransitions says.
    return status != DocumentStatus::invoiced && status != DocumentStatus::paid
           && status != DocumentStatus::cancelled;
}

bool DocumentBase::requiresApproval() const
{
    // Only sales invoices, purchase invoices and credit notes need approval.
    return documentType == DocumentType::salesInvoice || documentType == DocumentType::purchaseInvoice
           || documentType == DocumentType::creditNote;
}

bool DocumentBase::canTransitionTo(DocumentStatus target) const
{
    // The allowed targets come from the table in documentkind::allowedTransitions.
    return documentkind::allowedTransitions(status).contains(target);
}

DocumentBase DocumentBase::copyWith(const Changes& c) const
{
    // The copy starts from a new DocumentBase and takes fields one by one. creditLimit,
    // isRecurring, version, isLatestVersion, taxQrCode, verificationCode and electronicSignature
    // are not assigned, so they keep their defaults.
    DocumentBase copy;
    copy.id = id;
    copy.documentType = c.documentType.value_or(documentType);
    copy.documentNumber = c.documentNumber.value_or(documentNumber);
    copy.documentDate = documentDate;
    copy.dueDate = dueDate;
    copy.partyType = partyType;
    copy.partyId = partyId;
    copy.partyName = partyName;
    copy.status = c.status.value_or(status);
    copy.workflowStage = workflowStage;
    copy.lines = lines;  // implicitly shared, never changed in place
    // For these nested optionals, an empty outer value keeps the field, and an outer value holding
    // none clears it.
    copy.sourceDocumentId = c.sourceDocumentId.value_or(sourceDocumentId);
    copy.notes = notes;
    copy.internalNotes = internalNotes;
    copy.discountPercentage = discountPercentage;
    copy.totalPaid = c.totalPaid.value_or(totalPaid);
    copy.paymentMethod = c.paymentMethod.value_or(paymentMethod);
    copy.moneyMovement = moneyMovement;
    copy.legacyTransactionId = c.legacyTransactionId.value_or(legacyTransactionId);
    copy.stored = stored;
    copy.linesLoaded = linesLoaded;
    return copy;
}

DocumentBase DocumentBase::fromMap(const QVariantMap& m)
{
    DocumentBase d;
    d.id = optionalId(m.value(QStringLiteral("id")));
    // A missing or unknown type code reads as a sales invoice.
    d.documentType = documentkind::typeFromCode(m.value(QStringLiteral("document_type")).toString())
                         .value_or(DocumentType::salesInvoice);
    d.documentNumber = m.value(QStringLiteral("document_number")).toString();
    // A missing or unparseable date gives an invalid QDateTime rather than failing.
    d.documentDate = authvalues::parseDateTime(m.value(QStringLiteral("document_date"))).value_or(QDateTime());
    d.dueDate = authvalues::parseDateTime(m.value(QStringLiteral("due_date")));
    // Any text other than "FOURNISSEUR" reads as a client.
    d.partyType = documentkind::partyTypeFromStoredText(m.value(QStringLiteral("party_type")).toString());
    d.partyId = optionalId(m.value(QStringLiteral("party_id")));
    const QVariant name = m.value(QStringLiteral("party_name"));
    d.partyName = name.isNull() || !name.isValid() ? QStringLiteral("-") : name.toString();
    const QVariant status = m.value(QStringLiteral("status"));
    // A null status reads as "DRAFT"; matching ignores case, and unknown text also gives draft.
    d.status = documentkind::statusFromStoredText(status.isNull() ? QStringLiteral("DRAFT") : status.toString())
                   .value_or(DocumentStatus::draft);
    const QVariant stage = m.value(QStringLiteral("workflow_stage"));
    d.workflowStage = stage.isNull() || !stage.isValid() ? 1 : int(quill::i(stage));
    // Each entry of "lines" becomes a DocumentLine; a missing key gives no lines.
    for (const QVariant& line : m.value(QStringLiteral("lines")).toList()) d.lines << DocumentLine::fromMap(line.toMap());
    d.sourceDocumentId = optionalId(m.value(QStringLiteral("source_document_id")));
    d.notes = optionalText(m.value(QStringLiteral("notes")));
    d.internalNotes = optionalText(m.value(QStringLiteral("internal_notes")));
    // stored and linesLoaded are not set here, so a document read this way has no stored totals
    // and counts its lines as loaded.
    d.discountPercentage = quill::d(m.value(QStringLiteral("discount_percentage")));
    d.totalPaid = quill::d(m.value(QStringLiteral("total_paid")));
    d.paymentMethod = optionalText(m.value(QStringLiteral("payment_method")));
    const QVariant movement = m.value(QStringLiteral("money_movement"));
    // An absent or null money_movement counts as true, the field's default.
    d.moneyMovement = movement.isNull() || !movement.isValid() ? true : movement.toBool();
    d.legacyTransactionId = optionalId(m.value(QStringLiteral("legacy_transaction_id")));
    return d;
}

QVariantMap DocumentBase::toMap() const
{
    QVariantList lineMaps;
    for (const DocumentLine& l : lines) lineMaps << l.toMap();
    // credit_limit, version, the computed totals and the tax-signature fields are written, but
    // fromMap does not read them back.
    return {
        {QStringLiteral("id"), orNull(id)},
        {QStringLiteral("document_type"), documentkind::code(documentType)},
        {QStringLiteral("document_number"), documentNumber},
        {QStringLiteral("document_date"), authvalues::isoText(documentDate)},
        {QStringLiteral("due_date"), authvalues::isoOrNull(dueDate)},
        {QStringLiteral("party_type"), documentkind::storedText(partyType)},
        {QStringLiteral("party_id"), orNull(partyId)},
        {QStringLiteral("party_name"), partyName},
        {QStringLiteral("status"), documentkind::storedText(status)},
        {QStringLiteral("workflow_stage"), workflowStage},
        {QStringLiteral("lines"), lineMaps},
        {QStringLiteral("source_document_id"), orNull(sourceDocumentId)},
        {QStringLiteral("notes"), orNull(notes)},
        {QStringLiteral("internal_notes"), orNull(internalNotes)},
        {QStringLiteral("subtotal_ht"), subtotalHt()},
        {QStringLiteral("discount_amount"), discountAmount()},
        {QStringLiteral("discount_percentage"), discountPercentage},
        {QStringLiteral("tax_amount"), taxAmount()},
        {QStringLiteral("total_ttc"), totalTtc()},
        {QStringLiteral("total_paid"), totalPaid},
        {QStringLiteral("payment_method"), orNull(paymentMethod)},
        {QStringLiteral("total_remaining"), totalRemaining()},
        {QStringLiteral("credit_limit"), creditLimit},
        {QStringLiteral("is_recurring"), isRecurring},
        {QStringLiteral("version"), version},
        {QStringLiteral("is_latest_version"), isLatestVersion},
        {QStringLiteral("tax_qr_code"), orNull(taxQrCode)},
        {QStringLiteral("verification_code"), orNull(verificationCode)},
        {QStringLiteral("electronic_signature"), orNull(electronicSignature)},
        {QStringLiteral("money_movement"), moneyMovement},
        {QStringLiteral("legacy_transaction_id"), orNull(legacyTransactionId)},
    };
}

DocumentHistoryEntry DocumentHistoryEntry::fromMap(const QVariantMap& m)
{
    DocumentHistoryEntry e;
    // A missing created_at or one that does not parse gives an invalid QDateTime.
    e.action = m.value(QStringLiteral("action")).toString();
    e.oldStatus = optionalText(m.value(QStringLiteral("old_status")));
    e.newStatus = optionalText(m.value(QStringLiteral("new_status")));
    e.comments = optionalText(m.value(QStringLiteral("comments")));
    e.createdAt = authvalues::parseDateTime(m.value(QStringLiteral("created_at"))).value_or(QDateTime());
    return e;
}

QVariantMap DocumentHistoryEntry::toMap() const
{
    return {{QStringLiteral("action"), action},
            {QStringLiteral("old_status"), orNull(oldStatus)},
            {QStringLiteral("new_status"), orNull(newStatus)},
            {QStringLiteral("comments"), orNull(comments)},
            {QStringLiteral("created_at"), authvalues::isoText(createdAt)}};
}

DocumentComment DocumentComment::fromMap(const QVariantMap& m)
{
    DocumentComment c;
    c.id = quill::i(m.value(QStringLiteral("id")));
    c.parentCommentId = optionalId(m.value(QStringLiteral("parent_comment_id")));
    c.commentText = m.value(QStringLiteral("comment_text")).toString();
    const QVariant internal = m.value(QStringLiteral("is_internal"));
    // isInternal stays none when the value is absent or null, so the field keeps three states.
    if (internal.isValid() && !internal.isNull()) c.isInternal = internal.toBool();
    c.createdAt = authvalues::parseDateTime(m.value(QStringLiteral("created_at"))).value_or(QDateTime());
    return c;
}

QVariantMap DocumentComment::toMap() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("parent_comment_id"), orNull(parentCommentId)},
            {QStringLiteral("comment_text"), commentText},
            {QStringLiteral("is_internal"), isInternal ? QVariant(*isInternal) : QVariant()},
            {QStringLiteral("created_at"), authvalues::isoText(createdAt)}};
}
