/*
 * Decides whether a product row survives the list's filters, converts the filter to and from a
 * saved-view map, and totals the figures shown above the list. passes() applies its tests in turn
 * and rejects at the first one that fails. isLow() and isOut() serve both the filter and the
 * statistics, so the two count the same products.
 */
#include "features/product/utils/product_list_filter.h"

#include "core/helpers/value_helpers.h"

bool ProductListFilter::isLow(const Product& product)
{
    return product.stockQuantity > 0 && product.stockQuantity <= product.minStockAlert;
}

bool ProductListFilter::isOut(const Product& product)
{
    return product.stockQuantity == 0;
}

bool ProductListFilter::passes(const Product& product) const
{
    return passes(product, search.toLower());
}

bool ProductListFilter::passes(const Product& product, const QString& q) const
{
    if (categoryId != -1 && product.categoryId != categoryId) return false;
    if (!q.isEmpty()) {
        auto has = [&q](const QString& text) { return text.contains(q, Qt::CaseInsensitive); };
        bool found = has(product.name) || has(product.sku) || has(product.barcode) || has(product.notes)
            || has(product.description) || (product.reference && has(*product.reference));
        // Collisage levels are searched by their "barcode" value only after every product field
        // has failed, stopping at the first match; a level with no barcode or a null one never
        // matches.
        for (qsizetype n = 0; !found && n < product.collisage.size(); ++n) {
            const QVariant code = product.collisage.at(n).value(QStringLiteral("barcode"));
            found = code.isValid() && !code.isNull() && has(code.toString());
        }
        if (!found) return false;
    }
    // With both stock flags on, a product passes if it is low or out; with one on, only that test
    // applies.
    if (lowStock || outOfStock) {
        if (!((lowStock && isLow(product)) || (outOfStock && isOut(product)))) return false;
    }
    if (expiryBefore) {
        // Once a limit is set, a product without an expiry date is dropped, and an expiry equal to
        // the limit does not pass.
        if (!product.expiryDate || !(*product.expiryDate < *expiryBefore)) return false;
    }
    return true;
}

// The expiry is written as a local ISO string and an unset limit as a null variant, which
// fromSavedView() reads back as no limit.
QVariantMap ProductListFilter::toSavedView() const
{
    return {
        {QStringLiteral("searchQuery"), search},
        {QStringLiteral("selectedCategoryId"), categoryId},
        {QStringLiteral("showLowStock"), lowStock},
        {QStringLiteral("showStockRupture"), outOfStock},
        {QStringLiteral("expiryFilter"),
         expiryBefore ? QVariant(expiryBefore->toLocalTime().toString(Qt::ISODate)) : QVariant()},
    };
}

ProductListFilter ProductListFilter::fromSavedView(const QVariantMap& filters)
{
    ProductListFilter out;
    out.search = filters.value(QStringLiteral("searchQuery")).toString();
    const QVariant category = filters.value(QStringLiteral("selectedCategoryId"));
    // A non-numeric category leaves -1, every category; a fractional number is truncated.
    if (category.isValid() && !category.isNull() && quill::isNumber(category))
        out.categoryId = qint64(category.toDouble());
    out.lowStock = filters.value(QStringLiteral("showLowStock")).toBool();
    out.outOfStock = filters.value(QStringLiteral("showStockRupture")).toBool();
    const QString expiry = filters.value(QStringLiteral("expiryFilter")).toString().trimmed();
    if (!expiry.isEmpty()) {
        // Three tries: ISO with milliseconds, plain ISO, then the first ten characters as a date
        // at the start of that day; text none of them reads leaves no limit.
        QDateTime parsed = QDateTime::fromString(expiry, Qt::ISODateWithMs);
        if (!parsed.isValid()) parsed = QDateTime::fromString(expiry, Qt::ISODate);
        if (!parsed.isValid()) {
            const QDate day = QDate::fromString(expiry.left(10), Qt::ISODate);
            if (day.isValid()) parsed = day.startOfDay();
        }
        if (parsed.isValid()) out.expiryBefore = parsed;
    }
    return out;
}

ProductListStats ProductListStats::of(const QList<Product>& products, const QDateTime& now)
{
    ProductListStats s;
    const QDateTime soon = now.addDays(7);
    s.total = int(products.size());
    for (const Product& p : products) {
        if (ProductListFilter::isLow(p)) ++s.low;
        if (ProductListFilter::isOut(p)) ++s.out;
        // Already expired products count as well, because the test is only expiry before now plus
        // seven days; a negative stock lowers both values.
        if (p.expiryDate && *p.expiryDate < soon) ++s.expiringSoon;
        s.saleValue += p.sellingPrice * p.stockQuantity;
        s.purchaseValue += p.purchasePrice * p.stockQuantity;
    }
    return s;
}
