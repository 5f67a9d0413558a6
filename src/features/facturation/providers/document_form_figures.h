#pragma once

#include "core/models/document.h"

#include <QList>
#include <QString>
#include <optional>

// The figures of the document form. Every total comes from the document
// model (DocumentBase), so the footer, the stored row, the PDF and the list
// agree; the form only adds the payment side.
namespace documentform {

// A number typed with a point ("12.5"); none for empty or other text.
std::optional<double> parseNumber(const QString& text);

// The document discount as the percentage of the gross subtotal the model
// stores: the typed percentage, or the typed amount expressed as one.
double discountPercentage(const QList<DocumentLine>& lines, const QString& discountText, bool isPercentage);

struct Figures
{
    double subtotal = 0;   // lines after their own discounts, before tax
    double tax = 0;
    double discount = 0;   // the document discount as an amount
    double total = 0;
    double received = 0;   // the amount typed, the total when none
    double applied = 0;    // what of it pays this document
    double remaining = 0;  // the debt left, 0 to the total
    double change = 0;     // to give back, 0 to the amount received
};
Figures compute(const QList<DocumentLine>& lines, const QString& discountText, bool isPercentage,
                const QString& amountText);

// The document status after a save with a transaction.
DocumentStatus statusAfterTransaction(DocumentType type, double remainingDebt);

// Whether the form may offer to store a sale or purchase with this kind.
bool offersTransaction(DocumentType type);

// The weighted average purchase price after buying `quantity` at
// `unitPrice` onto `stock` pieces bought at `purchasePrice`. With no stock
// (0 or below) the old price weighs nothing: the purchase's own price.
double averageCost(double purchasePrice, double stock, double unitPrice, double quantity);

// "123.40 DZD"
QString money(double amount, const QString& currency);

}  // namespace documentform
