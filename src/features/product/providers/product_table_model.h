#pragma once

#include "features/product/providers/product_list_model.h"
#include "features/product/utils/product_list_filter.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVector>

// The product grid: the rows of the catalogue holder's list (held there
// once) that pass the list filter, in the order of the chosen column. One
// column per grid key (productgrid::builtKeys); which are shown and where is
// the view's business. Filtering and sorting work on row numbers only, so a
// hundred thousand products are never copied.
class ProductTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role {
        KeyRole = Qt::UserRole + 100,  // the column's key (header data)
        ProductIdRole,
        ImagePathsRole,   // the usable image paths
        ImageRole,        // the path the cycling thumbnail shows now
        // Colour meaning of a cell: stock badge 0 zero, 1 above the alert,
        // 2 otherwise; expiry badge 0 expired, 1 within 8 days, 2 later, -1
        // none; profit 1 above 0, 0 otherwise.
        ToneRole,
    };

    explicit ProductTableModel(ProductListModel* source, QObject* parent = nullptr);

    void setColumns(const QStringList& keys);
    const QStringList& columns() const { return columns_; }
    int columnOf(const QString& key) const { return int(columns_.indexOf(key)); }

    void setFilter(const ProductListFilter& filter);
    const ProductListFilter& filter() const { return filter_; }
    void setCategoryNames(const QHash<qint64, QString>& names);
    void setCurrency(const QString& currency);
    QString currency() const { return currency_; }
    // Moves every cycling thumbnail on by one picture.
    void advanceImages();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edit of a saveable cell becomes editRequested with the product as
    // edited; the row itself changes once the save is through.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    const Product& productAt(int row) const;
    int rowOfProduct(qint64 id) const;
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    // The text of a cell as the grid shows it.
    QString cellText(const Product& product, const QString& key) const;
    static QStringList usablePaths(const QStringList& paths);

signals:
    void editRequested(const Product& edited);

private:
    void rebuild();
    // Sorts the shown rows; those before `sortedUpTo` are in order already.
    void applySort(int sortedUpTo = -1);
    // Source rows added after the last one join without a reset.
    void onSourceAppended(int first, int last);
    void onSourceChanged(const QModelIndex& first, const QModelIndex& last);

    ProductListModel* source_;
    QStringList columns_;
    ProductListFilter filter_;
    QHash<qint64, QString> categoryNames_;
    QString currency_ = QStringLiteral("DZD");
    QVector<int> rows_;    // source rows, in shown order
    QVector<int> shownAt_; // source row -> shown row, -1 when filtered out
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    int imageTick_ = 0;
};
