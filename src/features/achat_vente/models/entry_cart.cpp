/*
 * Keeps the cart of an invoice being entered and derives its amounts: line totals include VAT
 * through vatFactor, and the discount and total are computed on each call rather than stored. The
 * entrycheckout functions turn a window into a stored Transaction and its items, and work out the
 * unit names, barcodes, proposed prices and average costs for a product's levels and variants.
 * Every edit takes the current VAT rate, because line totals are recomputed from it.
 */
#include "features/achat_vente/models/entry_cart.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

bool samePrice(double a, double b)
{
    // Prices within 1e-6 of each other count as equal, so 100.0 and 100.0000001 merge into one
    // line.
    return std::abs(a - b) < 0.000001;
}

QVariantMap levelOf(const Product& product, int level)
{
    // Levels are 1-based into collisage. An out-of-range level gives an empty map, whose lookups
    // come back empty, so callers fall back to the product's own values.
    return level >= 1 && level <= product.collisage.size() ? product.collisage.at(level - 1) : QVariantMap();
}

const ProductVariant* variantOf(const Product& product, qint64 variantId)
{
    for (const ProductVariant& v : product.variants)
        if (v.id == variantId) return &v;
    return nullptr;
}

}  // namespace

double EntryWindow::subtotal() const
{
    double sum = 0;
    for (const EntryLine& line : lines) sum += line.quantity * line.unitPrice;
    return sum;
}

double EntryWindow::tvaAmount(double tvaRate) const
{
    return tvaEnabled ? subtotal() * tvaRate / 100 : 0;
}

double EntryWindow::discount(double tvaRate) const
{
    if (discountText.trimmed().isEmpty()) return 0;
    const double v = entrycheckout::fieldNumber(discountText);
    const double raw = percentageDiscount ? subtotal() * v / 100 : v;
    // Example: subtotal 1000 with 19% VAT gives 190; a 10% discount gives 100 and a total of 1090.
    // A fixed 1500 is clamped to 1190, so the total becomes 0.
    return std::clamp(raw, 0.0, std::max(0.0, subtotal() + tvaAmount(tvaRate)));
}

double EntryWindow::total(double tvaRate) const
{
    return subtotal() + tvaAmount(tvaRate) - discount(tvaRate);
}

int EntryWindow::add(EntryLine line, double tvaRate)
{
    const double factor = vatFactor(tvaRate);
    const double lineTotal = line.quantity * line.unitPrice * factor;
    // Merging looks at every line, so adding the same product, level, variant and price twice
    // grows the earlier line instead of prepending a new one.
    for (int n = 0; n < lines.size(); ++n) {
        EntryLine& found = lines[n];
        if (found.product.id == line.product.id && found.level == line.level && found.variantId == line.variantId
            && samePrice(found.unitPrice, line.unitPrice)) {
            found.quantity += line.quantity;
            found.total += lineTotal;
            selectedLine = n;
            return n;
        }
    }
    line.total = lineTotal;
    lines.prepend(std::move(line));
    selectedLine = 0;
    return 0;
}

int EntryWindow::addWeighed(const Product& product, double weight, double price, int level, qint64 variantId,
                            qint64 depotId, double tvaRate)
{
    EntryLine line;
    line.product = product;
    line.quantity = weight;
    // Example: weight 2, price 240 and factor 1.2 give a unit price of 100, so 2 × 100 × 1.2
    // rebuilds the 240. A weight of 0 or less gives a unit price of 0.
    line.unitPrice = weight > 0 ? price / (weight * vatFactor(tvaRate)) : 0;
    line.level = level;
    line.variantId = variantId;
    line.unitName = product.unitType;
    line.barcode = product.barcode;
    line.depotId = depotId;
    const int at = add(line, tvaRate);
    // The price typed is what the line costs, VAT included.
    if (lines.at(at).quantity == weight) lines[at].total = price;
    return at;
}

void EntryWindow::setQuantity(int line, double quantity, double tvaRate)
{
    if (line < 0 || line >= lines.size()) return;
    // The check is written as a negation so that NaN also removes the line.
    if (!(quantity > 0)) {
        remove(line);
        return;
    }
    lines[line].quantity = quantity;
    lines[line].total = quantity * lines[line].unitPrice * vatFactor(tvaRate);
    selectedLine = line;
}

bool EntryWindow::setUnitPrice(int line, double price, double tvaRate)
{
    if (line < 0 || line >= lines.size() || !(price > 0)) return false;
    lines[line].unitPrice = price;
    lines[line].total = lines[line].quantity * price * vatFactor(tvaRate);
    selectedLine = line;
    return true;
}

bool EntryWindow::setLineTotal(int line, double total, double tvaRate)
{
    if (line < 0 || line >= lines.size() || !(total > 0)) return false;
    lines[line].total = total;
    // Example: total 238, quantity 2 and factor 1.19 give a unit price of 100.
    lines[line].unitPrice = total / (lines[line].quantity * vatFactor(tvaRate));
    selectedLine = line;
    return true;
}

void EntryWindow::remove(int line)
{
    if (line < 0 || line >= lines.size()) return;
    lines.removeAt(line);
    // Only a selection that fell past the end is pulled back to the last line; emptying the cart
    // leaves it at -1.
    if (selectedLine >= lines.size()) selectedLine = int(lines.size()) - 1;
}

void EntryWindow::setTva(bool enabled, double tvaRate)
{
    tvaEnabled = enabled;
    // Every total is rebuilt from quantity × unit price, so a total typed through setLineTotal or
    // addWeighed is replaced by this recomputed value.
    for (EntryLine& line : lines) line.total = line.quantity * line.unitPrice * vatFactor(tvaRate);
}

void EntryWindow::clear()
{
    lines.clear();
    selectedLine = -1;
    client.reset();
    supplier.reset();
    partyText.clear();
    discountText.clear();
    percentageDiscount = false;
    amountPaidText.clear();
    debtPaidText.clear();
}

namespace entrycheckout {

double fieldNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Unreadable, infinite and NaN texts all give 0.
    return ok && std::isfinite(value) ? value : 0;
}

double paidAmount(const QString& text, double total)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // An empty or unreadable text falls back to the total, so leaving the field blank records
    // payment in full.
    return ok && std::isfinite(value) ? value : total;
}

Transaction buildTransaction(const EntryWindow& window, bool purchase, bool debt, double paid, double tvaRate,
                             qint64 depotId, const QDateTime& now)
{
    Transaction t;
    t.dateTime = now;
    t.totalAmount = window.total(tvaRate);
    t.subtotal = window.subtotal();
    t.discount = window.discount(tvaRate);
    t.paymentMethod = window.paymentMethod;
    t.amountPaid = paid;
    t.debt = t.totalAmount - paid;
    // Example: total 1190 and paid 1000 leave a debt of 190, so the status is "pending". Paying
    // 1190 leaves 0 and "completed". The debt flag alone gives "confirmed".
    if (std::abs(t.debt) < 0.000001) t.debt = 0;
    t.status = debt ? QStringLiteral("confirmed")
                    : (t.debt != 0 ? QStringLiteral("pending") : QStringLiteral("completed"));
    t.transactionType = purchase ? QStringLiteral("achat") : QStringLiteral("vente");
    if (purchase) {
        if (window.supplier) t.fournisseurId = window.supplier->id;
    } else if (window.client) {
        t.clientId = window.client->id;
        t.customerInfo = window.client->name;
    }
    t.depotId = depotId;
    return t;
}

QList<TransactionItem> buildItems(const EntryWindow& window)
{
    QList<TransactionItem> items;
    for (const EntryLine& line : window.lines) {
        TransactionItem item(0, 0, line.quantity, line.unitPrice, line.total, line.level);
        item.productId = line.product.id;
        // Only a positive warehouse id is copied onto the item.
        if (line.depotId > 0) item.depotId = line.depotId;
        items << item;
    }
    return items;
}

QString unitName(const Product& product, int level, qint64 variantId)
{
    // A variant id that matches a variant wins first. Next comes a non-empty value at the level,
    // and last the product's own value. barcode and proposedPrice follow the same order.
    if (variantId >= 1)
        if (const ProductVariant* v = variantOf(product, variantId))
            return v->variantType + QStringLiteral(": ") + v->variantValue;
    if (level > 0) {
        const QString unit = levelOf(product, level).value(QStringLiteral("unitType")).toString();
        if (!unit.isEmpty()) return unit;
    }
    return product.unitType;
}

QString barcode(const Product& product, int level, qint64 variantId)
{
    if (variantId >= 1)
        if (const ProductVariant* v = variantOf(product, variantId)) return v->barcode;
    if (level > 0) {
        const QString code = levelOf(product, level).value(QStringLiteral("barcode")).toString();
        if (!code.isEmpty()) return code;
    }
    return product.barcode;
}

double proposedPrice(const Product& product, double basePrice, int level, qint64 variantId)
{
    if (variantId >= 1)
        if (const ProductVariant* v = variantOf(product, variantId)) return v->price;
    if (level > 0) {
        const QVariant price = levelOf(product, level).value(QStringLiteral("price"));
        bool ok = false;
        const double value = price.toDouble(&ok);
        // A level price is used only when it is present, numeric and positive.
        if (!price.isNull() && ok && value > 0) return value;
        // Otherwise the base price is scaled by product.convertToPieces(level, 1).
        return basePrice * product.convertToPieces(level, 1);
    }
    return basePrice;
}

double weightedAverageCost(double stock, double cost, double amount, double basePieces)
{
    // Example: stock 10 at cost 50 plus a receipt of 600 for 10 pieces gives (500 + 600) ÷ 20 =
    // 55. With stock at 0 or below, the result is 600 ÷ 10 = 60. A piece count that is not
    // positive leaves the cost unchanged.
    if (!(basePieces > 0)) return cost;
    if (stock <= 0) return amount / basePieces;
    return (stock * cost + amount) / (stock + basePieces);
}

}  // namespace entrycheckout
