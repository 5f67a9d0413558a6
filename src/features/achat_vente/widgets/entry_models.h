#pragma once

#include "features/achat_vente/models/entry_cart.h"

#include <QAbstractTableModel>
#include <QList>

// The products a window can add, one row per product, per variant and per
// packaging level ("main", "variant", "collisage" rows).
class EntryProductModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn, DetailColumn, PriceColumn, StockColumn, ColumnCount };
    struct Row
    {
        int product = 0;        // index into products()
        QString type;           // "main", "variant", "collisage"
        int level = 0;
        qint64 variantId = 0;
    };

    explicit EntryProductModel(bool purchase, QObject* parent = nullptr);

    void reset(QList<Product> products);
    const QList<Product>& products() const { return products_; }
    const Row& rowAt(int row) const { return rows_.at(row); }
    // The first main row of the product, or -1.
    int rowOfProduct(qint64 productId) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool purchase_;
    QList<Product> products_;
    QList<Row> rows_;
};

// The lines of the current window. Quantity, unit price and total are
// edited in place; the edit goes to the window through lineEdited().
class EntryCartModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ProductColumn, QuantityColumn, PriceColumn, TotalColumn, RemoveColumn, ColumnCount };

    explicit EntryCartModel(bool purchase, QObject* parent = nullptr);

    void setLines(const QList<EntryLine>& lines, int selected);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void lineEdited(int line, int column, double value);

private:
    bool purchase_;
    QList<EntryLine> lines_;
    int selected_ = -1;
};
