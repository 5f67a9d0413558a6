#pragma once

#include "features/achat_vente/models/entry_cart.h"

#include <QAbstractTableModel>
#include <QList>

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
