#pragma once

#include <QList>
#include <QString>
#include <optional>

// The fixed vocabulary of commercial documents: the eleven kinds, the twelve
// statuses with the built-in workflow, and the side of the other party.
// Codes and stored texts are what the database rows hold.
enum class DocumentType {
    quote,
    salesOrder,
    purchaseOrder,
    deliveryNote,
    goodsReceipt,
    salesInvoice,
    purchaseInvoice,
    creditNote,
    customerReturn,
    supplierReturn,
    correctiveInvoice,
};

enum class DocumentStatus {
    draft,
    validated,
    pendingApproval,
    approved,
    partiallyInvoiced,
    invoiced,
    partiallyDelivered,
    delivered,
    paid,
    partiallyPaid,
    overdue,
    cancelled,
};

enum class PartyType { client, fournisseur };

namespace documentkind {

// Every kind / status in declaration order.
const QList<DocumentType>& allTypes();
const QList<DocumentStatus>& allStatuses();

// "SALES_INVOICE" and so on.
QString code(DocumentType type);
// Exact, case-sensitive match of a code; none for anything else.
std::optional<DocumentType> typeFromCode(const QString& code);
// The plain value name ("salesInvoice").
QString valueName(DocumentType type);
// "en", "fr" or "ar"; any other language code gives the English label.
QString nameInLanguage(DocumentType type, const QString& languageCode);
QList<DocumentType> conversionTargets(DocumentType type);
// The number prefix ("FV" for a sales invoice).
QString numberPrefix(DocumentType type);

// "PENDINGAPPROVAL": the value name in upper case.
QString storedText(DocumentStatus status);
QString valueName(DocumentStatus status);
QString nameInLanguage(DocumentStatus status, const QString& languageCode);
QList<DocumentStatus> allowedTransitions(DocumentStatus status);
// The status whose value name matches the text without regard to case.
std::optional<DocumentStatus> statusFromStoredText(const QString& text);

// "CLIENT" / "FOURNISSEUR"; exactly "FOURNISSEUR" reads as a supplier.
QString storedText(PartyType type);
PartyType partyTypeFromStoredText(const QString& text);

}  // namespace documentkind
