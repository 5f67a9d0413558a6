#pragma once

#include "features/product/providers/product_list_model.h"

#include <QAbstractListModel>
#include <QList>

// The warehouse's products as its screen lists them: the rows of the
// holder's product list that pass the applied query (name, SKU or barcode,
// in any letter case) and the stock filter, in the list's order.
//
// A new query or filter, or a reload of the list, picks the rows again in
// one pass and resets; a changed row enters, leaves or changes in place, so
// that a quantity set on screen moves its product in or out of a stock
// filter without a reset.
class DepotProductFilter : public QAbstractListModel
{
    Q_OBJECT

public:
    enum StockFilter { all, low, out };

    explicit DepotProductFilter(ProductListModel* source, QObject* parent = nullptr);

    // Trimmed; an empty query passes every product.
    void setQuery(const QString& text);
    QString query() const { return query_; }
    void setStockFilter(StockFilter filter);
    StockFilter stockFilter() const { return filter_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const Product& productAt(int row) const { return source_->at(rows_.at(row)); }
    const Product& productAt(const QModelIndex& index) const { return productAt(index.row()); }
    int sourceRow(int row) const { return rows_.at(row); }

private:
    bool accepts(const Product& product) const;
    // Picks the rows again; with `narrowing` only among those shown.
    void refilter(bool narrowing = false);
    qsizetype positionOf(int sourceRow) const;
    void sourceRowsChanged(int first, int last);
    void sourceRowsInserted(int first, int last);
    void sourceRowsAboutToBeRemoved(int first, int last);
    void sourceRowsRemoved(int first, int last);

    ProductListModel* source_;
    // Source rows shown, ascending.
    QList<int> rows_;
    QString query_;
    StockFilter filter_ = all;
};
