#pragma once

#include "features/product/models/product.h"

#include <QAbstractListModel>

// The product list of the catalogue holder, one row per product. A load
// replaces every row; a single change touches one row.
class ProductListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        SkuRole,
        BarcodeRole,
        StockRole,
        MinStockRole,
        UnitRole,
        SellingPriceRole,
        PurchasePriceRole,
        // 0 ok, 1 low (at or under the alert), 2 out (0 or below).
        StockLevelRole,
        // Stock times purchase price, 0 for a stock of 0 or below.
        StockValueRole,
    };
    enum StockLevel { ok = 0, low = 1, out = 2 };

    using QAbstractListModel::QAbstractListModel;

    static StockLevel levelOf(const Product& product);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Product>& products() const { return products_; }
    const Product& at(int row) const { return products_.at(row); }
    // The row of the product with that id, or -1.
    int rowOf(qint64 id) const;

    // Replaces every row. The former rows are freed on a worker: a hundred
    // thousand products take a while to destroy.
    void reset(QList<Product> products);
    // Takes the whole list of which the rows held are the first ones: they
    // change in place and the rest are appended, so views keep their
    // scroll, selection and filter. Any other list resets.
    void extend(QList<Product> products);
    // Puts the product in place of the row with its id; false when none has it.
    bool replace(const Product& product);
    void prepend(const Product& product);
    bool remove(qint64 id);
    // The stock of one row; false when no row has the id.
    bool setStock(qint64 id, double quantity);

private:
    QList<Product> products_;
};
