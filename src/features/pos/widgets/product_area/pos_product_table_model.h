#pragma once

#include "features/pos/widgets/product_area/pos_product_flatten.h"

#include <QAbstractTableModel>

// The product table of the selling screen: one row per product, variant and
// packaging level of the products handed in, narrowed by the search text.
// It keeps the product list (shared, not copied) and light rows pointing
// into it, so that a whole catalogue fits.
class PosProductTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ImageColumn, NameColumn, StockColumn, BarcodeColumn, PriceColumn, ActionColumn, ColumnCount };
    enum Role {
        RowTypeRole = Qt::UserRole + 1,  // "main", "variant" or "collisage"
        LevelRole,
        VariantIdRole,     // 0 for none
        ImagePathRole,     // the product's first picture, trimmed; empty for none
        StockRole,         // invalid for a level that cannot be sold
        UnitRole,
        PriceRole,
        AddableRole,       // the row offers its add button
        ProductIdRole,
    };

    explicit PosProductTableModel(QObject* parent = nullptr);

    void setProducts(const QList<Product>& products, const QString& searchText);
    void setSearchText(const QString& searchText);
    void setAllowOutOfStockAdd(bool allow);
    void setCurrency(const QString& currency);

    const QList<Product>& products() const { return products_; }
    const QString& searchText() const { return searchText_; }
    const PosDisplayRow& rowAt(int row) const { return rows_.at(row); }
    const Product& productAt(int row) const { return products_.at(rows_.at(row).product); }
    bool isAddable(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "12" for a whole number, "12.5" otherwise.
    static QString quantityText(double value);

private:
    void rebuild();

    QList<Product> products_;
    QList<PosDisplayRow> rows_;
    QString searchText_;
    QString currency_ = QStringLiteral("DZD");
    bool allowOutOfStockAdd_ = false;
};
