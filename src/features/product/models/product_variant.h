#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class PgRow;
class PgRows;
class RowReader;

// One variant of a product (a size, a colour), one row of "product_variants".
class ProductVariant
{
public:
    qint64 id = 0;
    qint64 productId = 0;
    QString variantType;
    QString variantValue;
    QString barcode;
    double stockQuantity = 0;   // the variant's own stock, not per warehouse
    double price = 0;
    QStringList imagePaths;
    QDateTime createdAt;
    QDateTime lastUpdate;

    // Throws std::invalid_argument when a required key is missing or holds
    // a value of another kind.
    static ProductVariant fromMap(const QVariantMap& map);

    // The positions of the "product_variants" columns in a result.
    struct Columns
    {
        int id, productId, variantType, variantValue, barcode, stockQuantity, price, imagePaths, createdAt,
            lastUpdate;
        // Throws std::invalid_argument when one is missing.
        static Columns of(const PgRows& rows);
    };
    // The same reading as fromMap, straight from a result row.
    static ProductVariant fromRow(const PgRow& row, const Columns& columns, RowReader& reader);
    QVariantMap toMap() const;

    bool operator==(const ProductVariant&) const = default;
};
