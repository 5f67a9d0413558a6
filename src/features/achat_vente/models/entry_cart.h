#pragma once

#include "core/models/client.h"
#include "core/models/supplier.h"
#include "core/models/transaction.h"
#include "features/product/models/product.h"

#include <QList>
#include <QString>
#include <optional>

// One line of an invoice being entered: `quantity` units of the packaging
// level `level` (0 = the product's base unit) of `product`, or of its
// variant `variantId` (0 = none), at `unitPrice` before VAT, taken from or
// put into the warehouse `depotId`. `total` includes the window's VAT.
struct EntryLine
{
    Product product;
    double quantity = 0;
    double unitPrice = 0;
    double total = 0;
    int level = 0;
    qint64 variantId = 0;
    QString unitName;
    QString barcode;
    qint64 depotId = 0;
    QString notes;
    QString deviceInfo;
};

// One invoice being entered on the entry screen: its lines (newest first),
// the highlighted line, its party, the texts of its fields and its VAT
// switch. Amounts are dinars.
struct EntryWindow
{
    QList<EntryLine> lines;
    int selectedLine = -1;
    std::optional<Client> client;          // sale
    std::optional<Fournisseur> supplier;   // purchase
    QString partyText;
    QString searchText;
    QString discountText;
    bool percentageDiscount = false;
    QString amountPaidText;
    QString debtPaidText;
    bool tvaEnabled = false;
    QString paymentMethod = QStringLiteral("cash");

    bool hasParty() const { return client.has_value() || supplier.has_value(); }
    double vatFactor(double tvaRate) const { return tvaEnabled ? 1 + tvaRate / 100 : 1; }

    double subtotal() const;
    double tvaAmount(double tvaRate) const;
    // The discount as typed, never more than the subtotal with its VAT: an
    // invoice cannot come out below zero.
    double discount(double tvaRate) const;
    double total(double tvaRate) const;

    // Adds the line, or grows the line of the same product, level, variant
    // and unit price (a line at another price stays a line of its own).
    // The line's total follows the window's VAT. Returns the line's index,
    // which becomes the highlighted one.
    int add(EntryLine line, double tvaRate);
    // A weighed product's line from its weight and its price with VAT.
    int addWeighed(const Product& product, double weight, double price, int level, qint64 variantId,
                   qint64 depotId, double tvaRate);

    // The edits of a line card. A quantity of 0 or less removes the line;
    // a unit price or total of 0 or less is refused (false, nothing
    // changes).
    void setQuantity(int line, double quantity, double tvaRate);
    bool setUnitPrice(int line, double price, double tvaRate);
    bool setLineTotal(int line, double total, double tvaRate);
    void remove(int line);
    void setTva(bool enabled, double tvaRate);

    // Empties the invoice after a checkout; the VAT switch and the search
    // stay.
    void clear();
};

// What the checkout stores for a window.
namespace entrycheckout {

// The amount paid as typed; an empty or unreadable text means paid in full.
double paidAmount(const QString& text, double total);
// A number of the fields (digits, one point, two decimals); 0 otherwise.
double fieldNumber(const QString& text);

// The stored form of the window. `paid` must lie between 0 and the total.
Transaction buildTransaction(const EntryWindow& window, bool purchase, bool debt, double paid, double tvaRate,
                             qint64 depotId, const QDateTime& now);
// One line each, in the cart's order, each with its own warehouse.
QList<TransactionItem> buildItems(const EntryWindow& window);

// The unit name and barcode of a product at a level or variant.
QString unitName(const Product& product, int level, qint64 variantId);
QString barcode(const Product& product, int level, qint64 variantId);
// The proposed unit price at a level or variant from the base price.
double proposedPrice(const Product& product, double basePrice, int level, qint64 variantId);
// New average cost of one base unit: (S × C + A) ÷ (S + q); without stock
// on hand the receipt's own unit cost.
double weightedAverageCost(double stock, double cost, double amount, double basePieces);

}  // namespace entrycheckout
