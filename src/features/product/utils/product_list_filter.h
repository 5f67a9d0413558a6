#pragma once

#include "features/product/models/product.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// What the product list narrows its rows by: the selected category, the
// search text as typed, the two stock filters and an expiry limit. Saved
// views keep exactly these five entries.
struct ProductListFilter
{
    QString search;
    qint64 categoryId = -1;  // -1: every category
    bool lowStock = false;
    bool outOfStock = false;
    std::optional<QDateTime> expiryBefore;

    // 0 < stock <= alert. A negative stock is neither low nor out.
    static bool isLow(const Product& product);
    static bool isOut(const Product& product);

    // The search is matched as typed (not trimmed), without regard to case.
    bool passes(const Product& product) const;
    // `lowered` is the search already lower-cased: the list calls this for
    // every row.
    bool passes(const Product& product, const QString& lowered) const;
    bool operator==(const ProductListFilter&) const = default;

    QVariantMap toSavedView() const;
    static ProductListFilter fromSavedView(const QVariantMap& filters);
};

// The figures of the statistics strip over a product list.
struct ProductListStats
{
    int total = 0;
    int low = 0;
    int out = 0;
    int expiringSoon = 0;  // expiry before now + 7 days
    double saleValue = 0;
    double purchaseValue = 0;

    static ProductListStats of(const QList<Product>& products, const QDateTime& now = QDateTime::currentDateTime());
};
