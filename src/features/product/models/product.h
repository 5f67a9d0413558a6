#pragma once

#include "features/product/models/product_variant.h"
#include "features/product/models/sellable_item.h"

#include <QList>
#include <QVariantMap>
#include <optional>

class PgRow;
class PgRows;
class RowReader;

// A product of the catalogue. `stockQuantity` is the figure chosen by the
// read that built the record (one warehouse's quantity, the store total, or
// a variant's own stock). An id of -1 means "not stored yet".
//
// Each entry of `collisage` is one packaging level above the piece, as a map
// with the keys "level", "groupName", "unitType", "quantityPerGroup",
// "barcode", "price" and "purchasePrice", ordered by level (1 first). The
// quantity per group of a level counts units of the level below it.
class Product : public SellableItem
{
public:
    static const QString kFavorableTag;

    QString sku;
    std::optional<QString> reference;
    QString barcode;
    double stockQuantity = 0;
    double minStockAlert = 0;
    QString unitType = QStringLiteral("piece");
    QString brand;
    QString supplierInfo;
    std::optional<QDateTime> expiryDate;
    QStringList tags;
    QList<QVariantMap> collisage;
    bool dailyPriceUpdate = false;
    bool isWeighted = false;
    bool isMatierePremiere = false;
    bool isSallable = true;
    QList<ProductVariant> variants;
    double ttcPrice = 0;
    double wholesalePrice = 0;
    double semiWholesalePrice = 0;
    double superWholesalePrice = 0;
    double marginPercentage = 0;
    double marginAmount = 0;

    Product();

private:
    // For reads that set every field: no clock reading for the dates.
    struct Unset {};
    explicit Product(Unset) {}

public:

    // Throws std::invalid_argument when a value has the wrong kind.
    static Product fromMap(const QVariantMap& map);
    struct Columns;
    // A product from a row of the product column list, read at the given
    // column positions; collisage and variants stay empty. A NULL where the
    // row must have a value, or a value of another kind, throws
    // std::invalid_argument.
    static Product fromRow(const PgRow& row, const Columns& columns, RowReader& reader);
    QVariantMap toMap() const;

    static bool parseBool(const QVariant& value, bool defaultValue = false);
    // "PRD-", the last 8 digits of the epoch milliseconds, "-", 4 random digits.
    static QString generateUniqueReference();
    // The price article of the label tools ("DZD-<amount>" barcodes).
    static Product article(const QString& barcode, int amount);

    // A quantity counted in packaging level `level` as pieces: the factors of
    // levels 1 to `level` multiplied together (an unreadable factor counts 1).
    double convertToPieces(int level, double quantity) const;
    // The pieces a stock change of `quantity` at `level` stands for: a
    // weighed product keeps the quantity as entered at any level.
    double stockPieces(int level, double quantity) const;

    bool isFavorable() const;
    // Adds the "Favorable" tag or removes the first favourite tag; true when
    // it was added.
    bool toggleFavorableTag();

    // The positions of the product columns in a result; -1 for a column the
    // statement does not select (the stock figure, "depot_stock", reads 0).
    struct Columns
    {
        int id, sku, reference, name, description, barcode, categoryId, purchasePrice, sellingPrice,
            minStockAlert, unitType, brand, supplierInfo, expiryDate, isDiscounted, discountPercentage, taxRate,
            imagePaths, creationDate, lastUpdate, tags, notes, dailyPriceUpdate, stock, isWeighted, isActive,
            ttcPrice, wholesalePrice, semiWholesalePrice, superWholesalePrice, marginPercentage, marginAmount,
            isMatierePremiere, isSallable;
        // Looks the columns up by name; a missing one (other than the stock
        // figure) throws std::invalid_argument.
        static Columns of(const PgRows& rows);
    };

    // Copies the picked files to the product-images folder and drops the
    // product's stored images that are no longer listed. On failure the
    // copies made are deleted, `imagePaths` is unchanged and the error goes on.
    void saveImages(const QStringList& files);
    // Deletes every image file (web addresses are kept out of it) and empties
    // the list.
    void deleteAllImages();
};
