/*
 * Maps document types and statuses to their codes, stored texts, number prefixes and labels in
 * English, French and Arabic, and holds the conversion and status-transition rules. Two tables
 * indexed by enum value carry the texts, so their row order must follow the enum declarations.
 * Every lookup goes through info(). A status is stored as its value name in upper case, and
 * reading it back ignores case.
 */
#include "core/models/document_kind.h"

#include <array>

namespace documentkind {
namespace {

// One row per type: the code stored as document_type, the value name, the document-number prefix
// and the three labels.
struct TypeInfo
{
    const char* code;
    const char* value;
    const char* prefix;
    const char* en;
    const char* fr;
    const char* ar;
};

// In declaration order of DocumentType.
const std::array<TypeInfo, 11> kTypes{{
    {"QUOTE", "quote", "DEV", "Quote", "Devis", "عرض سعر"},
    {"SALES_ORDER", "salesOrder", "BDC", "Sales Order", "Bon de Commande Client", "أمر بيع"},
    {"PURCHASE_ORDER", "purchaseOrder", "BCA", "Purchase Order", "Bon de Commande Fournisseur", "أمر شراء"},
    {"DELIVERY_NOTE", "deliveryNote", "BL", "Delivery Note", "Bon de Livraison", "وصل تسليم"},
    {"GOODS_RECEIPT", "goodsReceipt", "BR", "Goods Receipt", "Bon de Réception", "وصل استلام"},
    {"SALES_INVOICE", "salesInvoice", "FV", "Sales Invoice", "Facture de Vente", "فاتورة بيع"},
    {"PURCHASE_INVOICE", "purchaseInvoice", "FA", "Purchase Invoice", "Facture d'Achat", "فاتورة شراء"},
    {"CREDIT_NOTE", "creditNote", "AV", "Credit Note", "Avoir", "سند اعتماد"},
    {"CUSTOMER_RETURN", "customerReturn", "RC", "Customer Return", "Retour Client", "إرجاع من عميل"},
    {"SUPPLIER_RETURN", "supplierReturn", "RF", "Supplier Return", "Retour Fournisseur", "إرجاع إلى مورد"},
    {"CORRECTIVE_INVOICE", "correctiveInvoice", "FR", "Corrective Invoice", "Facture Rectificative",
     "فاتورة تصحيحية"},
}};

struct StatusInfo
{
    const char* value;
    const char* en;
    const char* fr;
    const char* ar;
};

// Row order must follow the DocumentStatus declaration, because info() indexes this table by enum
// value.
const std::array<StatusInfo, 12> kStatuses{{
    {"draft", "Draft", "Brouillon", "مسودة"},
    {"validated", "Validated", "Validé", "مصادق عليه"},
    {"pendingApproval", "Pending Approval", "En attente d'approbation", "في انتظار الموافقة"},
    {"approved", "Approved", "Approuvé", "موافق عليه"},
    {"partiallyInvoiced", "Partially Invoiced", "Partiellement facturé", "مفوتر جزئيا"},
    {"invoiced", "Invoiced", "Facturé", "مفوتر"},
    {"partiallyDelivered", "Partially Delivered", "Partiellement livré", "مسلم جزئيا"},
    {"delivered", "Delivered", "Livré", "مسلم"},
    {"paid", "Paid", "Payé", "مدفوع"},
    {"partiallyPaid", "Partially Paid", "Partiellement payé", "مدفوع جزئيا"},
    {"overdue", "Overdue", "En retard", "متأخر"},
    {"cancelled", "Cancelled", "Annulé", "ملغى"},
}};

// std::array::at throws std::out_of_range for a value past the table, such as an integer cast to
// the enum without a check.
const TypeInfo& info(DocumentType t) { return kTypes.at(std::size_t(t)); }
const StatusInfo& info(DocumentStatus s) { return kStatuses.at(std::size_t(s)); }

QString label(const char* en, const char* fr, const char* ar, const QString& language)
{
    // Any language code other than "fr" and "ar", the empty one included, gets the English label.
    if (language == QLatin1String("fr")) return QString::fromUtf8(fr);
    if (language == QLatin1String("ar")) return QString::fromUtf8(ar);
    return QString::fromUtf8(en);
}

}  // namespace

const QList<DocumentType>& allTypes()
{
    // The list is built once on first call from the table size; it holds every enum value from 0
    // up to the last row.
    static const QList<DocumentType> types = [] {
        QList<DocumentType> all;
        for (std::size_t n = 0; n < kTypes.size(); ++n) all << DocumentType(n);
        return all;
    }();
    return types;
}

const QList<DocumentStatus>& allStatuses()
{
    static const QList<DocumentStatus> statuses = [] {
        QList<DocumentStatus> all;
        for (std::size_t n = 0; n < kStatuses.size(); ++n) all << DocumentStatus(n);
        return all;
    }();
    return statuses;
}

QString code(DocumentType type) { return QString::fromLatin1(info(type).code); }

std::optional<DocumentType> typeFromCode(const QString& text)
{
    // The code must match exactly, case included; unknown text gives none.
    for (DocumentType t : allTypes())
        if (text == QLatin1String(info(t).code)) return t;
    return std::nullopt;
}

QString valueName(DocumentType type) { return QString::fromLatin1(info(type).value); }

QString nameInLanguage(DocumentType type, const QString& languageCode)
{
    const TypeInfo& i = info(type);
    return label(i.en, i.fr, i.ar, languageCode);
}

QList<DocumentType> conversionTargets(DocumentType type)
{
    using T = DocumentType;
    switch (type) {
    // Types not listed, such as credit notes, returns and corrective invoices, have no targets, so
    // canBeConverted is false for them.
    case T::quote: return {T::salesOrder, T::salesInvoice};
    case T::salesOrder: return {T::deliveryNote, T::salesInvoice};
    case T::purchaseOrder: return {T::goodsReceipt, T::purchaseInvoice};
    case T::deliveryNote: return {T::salesInvoice};
    case T::goodsReceipt: return {T::purchaseInvoice};
    case T::salesInvoice:
    case T::purchaseInvoice: return {T::creditNote};
    default: return {};
    }
}

QString numberPrefix(DocumentType type) { return QString::fromLatin1(info(type).prefix); }

// The value name in upper case, so partiallyInvoiced is stored as "PARTIALLYINVOICED".
QString storedText(DocumentStatus status) { return QString::fromLatin1(info(status).value).toUpper(); }

QString valueName(DocumentStatus status) { return QString::fromLatin1(info(status).value); }

QString nameInLanguage(DocumentStatus status, const QString& languageCode)
{
    const StatusInfo& i = info(status);
    return label(i.en, i.fr, i.ar, languageCode);
}

QList<DocumentStatus> allowedTransitions(DocumentStatus status)
{
    using S = DocumentStatus;
    switch (status) {
    // Paid and cancelled are final: they allow no further status.
    case S::draft: return {S::validated, S::cancelled};
    case S::validated:
        return {S::pendingApproval, S::approved, S::partiallyInvoiced, S::invoiced, S::partiallyDelivered,
                S::delivered, S::partiallyPaid, S::paid, S::cancelled};
    case S::pendingApproval: return {S::approved, S::validated, S::cancelled};
    case S::approved: return {S::partiallyInvoiced, S::invoiced, S::partiallyDelivered, S::delivered, S::cancelled};
    case S::partiallyInvoiced: return {S::invoiced, S::cancelled};
    case S::invoiced: return {S::partiallyPaid, S::paid, S::overdue};
    case S::partiallyDelivered: return {S::delivered, S::cancelled};
    case S::delivered: return {S::invoiced, S::partiallyPaid, S::paid};
    case S::partiallyPaid: return {S::paid, S::overdue};
    case S::overdue: return {S::partiallyPaid, S::paid, S::cancelled};
    case S::paid:
    case S::cancelled: return {};
    }
    // Reached only for a value outside the named enumerators.
    return {};
}

std::optional<DocumentStatus> statusFromStoredText(const QString& text)
{
    // Both sides are lowercased, so "PARTIALLYINVOICED" and "partiallyInvoiced" both match.
    const QString lower = text.toLower();
    for (DocumentStatus s : allStatuses())
        if (lower == valueName(s).toLower()) return s;
    return std::nullopt;
}

QString storedText(PartyType type)
{
    // Only two texts exist; every type other than fournisseur is written as "CLIENT".
    return type == PartyType::fournisseur ? QStringLiteral("FOURNISSEUR") : QStringLiteral("CLIENT");
}

PartyType partyTypeFromStoredText(const QString& text)
{
    // The match is exact, so a lowercase "fournisseur" reads as a client.
    return text == QLatin1String("FOURNISSEUR") ? PartyType::fournisseur : PartyType::client;
}

}  // namespace documentkind
