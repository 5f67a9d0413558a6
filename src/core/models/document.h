#pragma once

#include "core/models/document_kind.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// One line of a commercial document. Prices exclude tax; percentages are
// numbers such as 19 for 19 %.
class DocumentLine
{
public:
    std::optional<qint64> id;
    int lineNumber = 1;
    std::optional<qint64> productId;  // none for a free-text line
    QString productName;
    std::optional<QString> description;
    double quantity = 0;
    double unitPrice = 0;
    double discountPercentage = 0;
    double taxRate = 0;

    double grossAmount() const { return quantity * unitPrice; }           // "subtotal_ht" of the line
    double discountAmount() const { return grossAmount() * discountPercentage / 100.0; }
    double netAmount() const { return grossAmount() - discountAmount(); }  // after the line's discount
    double taxAmount() const { return netAmount() * taxRate / 100.0; }
    double totalTtc() const { return netAmount() + taxAmount(); }

    // Same product, texts and figures (ids and line numbers aside).
    bool sameContent(const DocumentLine& other) const;

    static DocumentLine fromMap(const QVariantMap& map);
    QVariantMap toMap() const;
    DocumentLine copyWith(std::optional<int> lineNumber, std::optional<double> quantity) const;
};

// A commercial document with its lines. Money figures are computed from the
// lines; a listed document (read without its lines) carries the totals
// stored with its row instead.
class DocumentBase
{
public:
    std::optional<qint64> id;
    DocumentType documentType = DocumentType::salesInvoice;
    QString documentNumber;
    QDateTime documentDate;
    std::optional<QDateTime> dueDate;
    PartyType partyType = PartyType::client;
    std::optional<qint64> partyId;
    QString partyName;
    DocumentStatus status = DocumentStatus::draft;
    int workflowStage = 1;
    QList<DocumentLine> lines;
    std::optional<qint64> sourceDocumentId;
    std::optional<QString> notes;
    std::optional<QString> internalNotes;
    double discountPercentage = 0;
    double totalPaid = 0;
    std::optional<QString> paymentMethod;
    double creditLimit = 0;
    bool isRecurring = false;
    int version = 1;
    bool isLatestVersion = true;
    std::optional<QString> taxQrCode;
    std::optional<QString> verificationCode;
    std::optional<QString> electronicSignature;
    bool moneyMovement = true;
    std::optional<qint64> legacyTransactionId;

    // The totals of the stored row, set when the document was read from the
    // database; a document read without its lines shows these.
    struct StoredTotals
    {
        double subtotalHt = 0;
        double discountAmount = 0;
        double taxAmount = 0;
        double totalTtc = 0;
        double totalRemaining = 0;
    };
    std::optional<StoredTotals> stored;
    bool linesLoaded = true;

    // Gross sum of quantity x unit price, before any discount.
    double subtotalHt() const;
    // The lines after their own discounts.
    double netLinesHt() const;
    // The document-level discount: a percentage of the gross sum.
    double discountAmount() const;
    double taxAmount() const;
    // Amount excluding tax after every discount, never below 0.
    double netHt() const;
    // The one document total: Σ(quantity × price − line discount) −
    // document discount + tax (the part before tax bounded at 0).
    double totalTtc() const;
    double totalRemaining() const { return totalTtc() - totalPaid; }

    // What a list shows: the stored figures for a document read without
    // its lines, the computed ones otherwise.
    double shownTotalTtc() const;
    double shownTotalRemaining() const;

    bool isOverCreditLimit() const;
    bool canBeCancelled() const;
    bool requiresApproval() const;
    bool canBeConverted() const { return !getConversionTargets().isEmpty(); }
    QList<DocumentType> getConversionTargets() const { return documentkind::conversionTargets(documentType); }
    bool canTransitionTo(DocumentStatus target) const;

    struct Changes
    {
        std::optional<DocumentType> documentType;
        std::optional<QString> documentNumber;
        std::optional<DocumentStatus> status;
        std::optional<std::optional<qint64>> sourceDocumentId;
        std::optional<double> totalPaid;
        std::optional<std::optional<QString>> paymentMethod;
        std::optional<std::optional<qint64>> legacyTransactionId;
    };
    DocumentBase copyWith(const Changes& changes) const;

    static DocumentBase fromMap(const QVariantMap& map);
    QVariantMap toMap() const;
};

struct DocumentHistoryEntry
{
    QString action;
    std::optional<QString> oldStatus;
    std::optional<QString> newStatus;
    std::optional<QString> comments;
    QDateTime createdAt;

    static DocumentHistoryEntry fromMap(const QVariantMap& map);
    QVariantMap toMap() const;
};

struct DocumentComment
{
    qint64 id = 0;
    std::optional<qint64> parentCommentId;
    QString commentText;
    std::optional<bool> isInternal;
    QDateTime createdAt;

    static DocumentComment fromMap(const QVariantMap& map);
    QVariantMap toMap() const;
};

struct ApprovalRequest
{
    qint64 id = 0;
};

// Criteria of the document list; empty lists and absent values do not
// restrict.
struct DocumentFilter
{
    QList<DocumentType> types;
    QList<DocumentStatus> statuses;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    std::optional<QString> searchQuery;
    std::optional<qint64> partyId;
    std::optional<double> minAmount;
    std::optional<double> maxAmount;
};
