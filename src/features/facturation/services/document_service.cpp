/*
 * Wraps the repository with workflow checks and archiving. Every call that changes a document
 * passes its result through archived(), which files the PDF and hands the same document back.
 * Status moves load the document, ask the workflow service unless forced, then let the repository
 * store the status with its payment details. Conversions either change the kind in place when
 * forced, or create a new converted record carrying the payment fields and attach an optional
 * comment to it. Bulk calls run the single calls in order.
 */
#include "features/facturation/services/document_service.h"

#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

}  // namespace

DocumentBase DocumentService::archived(const DocumentBase& document) const
{
    // The path returned here is not kept; the caller receives the document passed in.
    archive_.archiveDocument(document);
    return document;
}

DocumentBase DocumentService::createDocument(const DocumentBase& document) const
{
    // The repository's returned document is archived rather than the input, so the archive sees
    // any id the repository set.
    return archived(repository_.createDocument(document));
}

DocumentBase DocumentService::updateDocument(const DocumentBase& document) const
{
    return archived(repository_.updateDocument(document));
}

DocumentBase DocumentService::transitionStatusWithPayment(qint64 id, DocumentStatus status,
                                                          std::optional<double> totalPaid,
                                                          const std::optional<QString>& paymentMethod,
                                                          const std::optional<QString>& comments, bool force) const
{
    const std::optional<DocumentBase> document = repository_.getDocumentById(id);
    // fail throws, so the dereferences below only run with a loaded document.
    if (!document) fail(QStringLiteral("Document %1 not found").arg(id));
    // Forcing skips the workflow check entirely; the repository still receives the force flag.
    if (!force && !workflow_.canTransition(*document, status))
        fail(QStringLiteral("Invalid transition %1 -> %2")
                 .arg(documentkind::valueName(document->status), documentkind::valueName(status)));
    // The repository takes the optional fields in the opposite order to this method: comments,
    // method, then amount paid.
    return archived(repository_.updateStatus(id, status, force, comments, paymentMethod, totalPaid));
}

DocumentBase DocumentService::transitionStatus(qint64 id) const
{
    // The move is always to cancelled, without payment details and without force, so the workflow
    // check applies.
    return transitionStatusWithPayment(id, DocumentStatus::cancelled);
}

QList<DocumentBase> DocumentService::bulkTransition(const QList<qint64>& ids) const
{
    QList<DocumentBase> done;
    // If one id throws, the earlier ones stay cancelled and archived, and the partial list is not
    // returned.
    for (qint64 id : ids) done << transitionStatus(id);
    return done;
}

DocumentBase DocumentService::convertDocumentWithPayment(qint64 id, DocumentType type, std::optional<double> totalPaid,
                                                         const std::optional<QString>& paymentMethod,
                                                         const std::optional<QString>& comments, bool force) const
{
    const std::optional<DocumentBase> source = repository_.getDocumentById(id);
    if (!source) fail(QStringLiteral("Source document %1 not found").arg(id));
    if (force) {
        // An administrator's correction: the kind changes in place.
        return archived(repository_.updateDocumentType(id, type, comments, paymentMethod,
                                                       totalPaid.value_or(source->totalPaid)));
    }
    // Throws before anything is stored if the target is not allowed.
    DocumentBase converted = conversion_.convert(*source, type);
    DocumentBase::Changes payment;
    payment.totalPaid = totalPaid.value_or(source->totalPaid);
    // A given payment method replaces the source's; otherwise the source's method is carried over.
    payment.paymentMethod = paymentMethod ? paymentMethod : source->paymentMethod;
    converted = converted.copyWith(payment);
    // Clearing the id again after copyWith means createDocument always receives a document without
    // one.
    converted.id.reset();
    const DocumentBase stored = archived(repository_.createDocument(converted));
    // The comment goes on the new record, not the source. If adding it fails, the converted
    // document is already stored and archived.
    if (comments && !comments->isEmpty() && stored.id) repository_.addComment(*stored.id, *comments);
    return stored;
}

DocumentBase DocumentService::convertDocument(qint64 id, DocumentType type) const
{
    return convertDocumentWithPayment(id, type);
}

QList<DocumentBase> DocumentService::bulkConvert(const QList<qint64>& ids, DocumentType type) const
{
    QList<DocumentBase> done;
    // As with bulkTransition, conversions done before a failure remain stored.
    for (qint64 id : ids) done << convertDocument(id, type);
    return done;
}
