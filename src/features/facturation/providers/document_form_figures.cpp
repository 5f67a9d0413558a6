/*
 * Derives the figures of the document form from its lines and typed text. parseNumber reads the
 * typed text. discountPercentage turns a typed amount into the percentage the model keeps. compute
 * loads both into a throwaway DocumentBase, reads its totals and then adds the payment split. The
 * other helpers pick a status after a transaction, say which kinds offer one, weigh an average
 * cost and format money.
 */
#include "features/facturation/providers/document_form_figures.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace documentform {

std::optional<double> parseNumber(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    if (!pattern.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

double discountPercentage(const QList<DocumentLine>& lines, const QString& discountText, bool isPercentage)
{
    // Empty or unreadable text counts as no discount.
    const double value = parseNumber(discountText).value_or(0);
    if (isPercentage) return value;
    DocumentBase document;
    document.lines = lines;
    const double gross = document.subtotalHt();
    // Example: an amount of 50 on a gross subtotal of 200 gives 50 / 200 * 100 = 25 percent. With
    // no gross subtotal the amount cannot be expressed, so the discount is 0.
    return gross > 0 ? value / gross * 100.0 : 0;
}

Figures compute(const QList<DocumentLine>& lines, const QString& discountText, bool isPercentage,
                const QString& amountText)
{
    DocumentBase document;
    document.lines = lines;
    document.discountPercentage = discountPercentage(lines, discountText, isPercentage);
    Figures f;
    f.subtotal = document.netLinesHt();
    f.tax = document.taxAmount();
    f.discount = document.discountAmount();
    f.total = document.totalTtc();
    // With no readable amount the total is taken as paid exactly, so nothing remains and no change
    // is due.
    f.received = parseNumber(amountText).value_or(f.total);
    // Example: total 100 and 130 received gives applied 100, remaining 0 and change 30. With 60
    // received it gives applied 60, remaining 40 and change 0. The clamps keep both from going
    // negative.
    f.applied = f.received > f.total ? f.total : f.received;
    f.remaining = std::clamp(f.total - f.applied, 0.0, std::max(0.0, f.total));
    f.change = std::clamp(f.received - f.total, 0.0, std::max(0.0, f.received));
    return f;
}

DocumentStatus statusAfterTransaction(DocumentType type, double remainingDebt)
{
    switch (type) {
    case DocumentType::salesInvoice:
    case DocumentType::purchaseInvoice:
        // Any debt left, even a fraction, leaves an invoice partially paid; 0 or less makes it
        // paid.
        return remainingDebt > 0 ? DocumentStatus::partiallyPaid : DocumentStatus::paid;
    case DocumentType::deliveryNote:
        return DocumentStatus::delivered;
    case DocumentType::salesOrder:
    case DocumentType::purchaseOrder:
        return DocumentStatus::approved;
    default:
        return DocumentStatus::validated;
    }
}

bool offersTransaction(DocumentType type)
{
    return type == DocumentType::salesOrder || type == DocumentType::deliveryNote
        || type == DocumentType::salesInvoice || type == DocumentType::purchaseInvoice;
}

double averageCost(double purchasePrice, double stock, double unitPrice, double quantity)
{
    // Example: 10 pieces at 40 plus 5 bought at 52 gives (400 + 260) / 15 = 44. No stock, or a
    // quantity bringing the total to 0 or below, returns the purchase's own price and never
    // divides by zero.
    if (stock <= 0 || stock + quantity <= 0) return unitPrice;
    return (purchasePrice * stock + unitPrice * quantity) / (stock + quantity);
}

QString money(double amount, const QString& currency)
{
    return QString::number(amount, 'f', 2) + QLatin1Char(' ') + currency;
}

}  // namespace documentform
