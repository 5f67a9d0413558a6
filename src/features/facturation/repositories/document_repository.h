#pragma once

#include "core/models/document.h"

#include <QList>
#include <optional>

class PgConnection;

// Every statement of the commercial documents: the documents with their
// lines, history and comments, and the hand-over of a payment to the linked
// transaction and to the party's balance. A write runs in one database
// transaction on this thread's connection (worker threads only); failures
// are exceptions with plain English texts or the database's own error.
class DocumentRepository
{
public:
    static constexpr int kListLimit = 500;

    // At most 500 documents, newest first, without their lines; each carries
    // the totals stored with its row.
    QList<DocumentBase> listDocuments(const DocumentFilter& filter) const;
    std::optional<DocumentBase> getDocumentById(qint64 id) const;
    DocumentBase createDocument(const DocumentBase& document) const;
    // Rewrites the header and lines; the number, status and workflow stage
    // stay. The lines of a document linked to a transaction cannot change.
    DocumentBase updateDocument(const DocumentBase& document) const;
    DocumentBase updateStatus(qint64 id, DocumentStatus status, bool force,
                              const std::optional<QString>& comments = std::nullopt,
                              const std::optional<QString>& paymentMethod = std::nullopt,
                              std::optional<double> totalPaid = std::nullopt) const;
    DocumentBase updateDocumentType(qint64 id, DocumentType type, const std::optional<QString>& comments,
                                    const std::optional<QString>& paymentMethod, double totalPaid) const;
    DocumentComment addComment(qint64 id, const QString& text) const;
    QList<DocumentHistoryEntry> getHistory(qint64 id) const;

    // The transaction status a document status hands to its linked
    // transaction ("pending", "completed" or "cancelled").
    static QString legacyStatusFor(std::optional<DocumentStatus> status, double debt);

    // How the editor took the document discount: true when it was typed as
    // an amount (the percentage column then holds its equivalent).
    bool discountIsAmount(qint64 id) const;
    void setDiscountIsAmount(qint64 id, bool isAmount) const;

private:
    static qint64 typeIdFor(PgConnection& session, DocumentType type);
    static void insertLines(PgConnection& session, qint64 documentId, const QList<DocumentLine>& lines);
    static QList<DocumentLine> readLines(PgConnection& session, qint64 documentId);
    static void writeHistory(PgConnection& session, qint64 documentId, const QString& action,
                             const QVariant& oldStatus, const QVariant& newStatus, const QVariant& comments);
    static void syncLegacyTransactionPayment(PgConnection& session, const QVariant& legacyTransactionId,
                                             std::optional<DocumentStatus> status, const QVariant& partyId,
                                             const QString& partyType, double newPaid, double oldPaid,
                                             double total, const std::optional<QString>& paymentMethod);
    static QVariantMap headerParams(const DocumentBase& document);
};
