/*
 * Keeps an ascending list of source row numbers that pass the query and the stock filter, and
 * answers data by forwarding to the source at those rows. Resets and layout changes rebuild rows_
 * inside a reset. Data changes, inserts and removals become row-level signals, found by binary
 * search in rows_. Removal is split in two: the shown rows leave in rowsAboutToBeRemoved while the
 * source still holds them, and the remaining numbers shift down in rowsRemoved.
 */
#include "features/depot/models/depot_product_filter.h"

#include <algorithm>
#include <numeric>

DepotProductFilter::DepotProductFilter(ProductListModel* source, QObject* parent)
    : QAbstractListModel(parent), source_(source)
{
    // The reset starts before the source changes and rows_ is rebuilt only after it, so views
    // never read rows_ against a half-changed list.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        refilter();
        endResetModel();
    });
    // The list is never reordered in place; should it be, the rows are picked again.
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::layoutChanged, this, [this] {
        refilter();
        endResetModel();
    });
    // Only the row range is used; the roles that changed are not looked at.
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) { sourceRowsChanged(from.row(), to.row()); });
    connect(source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { sourceRowsInserted(first, last); });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { sourceRowsAboutToBeRemoved(first, last); });
    connect(source, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { sourceRowsRemoved(first, last); });
    // The first pick needs no reset signals, since nothing can be attached yet.
    refilter();
}

void DepotProductFilter::setQuery(const QString& text)
{
    const QString q = text.trimmed();
    if (q == query_) return;
    // A longer query keeps a subset of what the shorter one found.
    const bool narrowing = !query_.isEmpty() && q.contains(query_, Qt::CaseInsensitive);
    query_ = q;
    beginResetModel();
    refilter(narrowing);
    endResetModel();
}

void DepotProductFilter::setStockFilter(StockFilter filter)
{
    if (filter == filter_) return;
    // Only leaving all narrows. Going from low to out does not, because the out products were
    // never shown under low and must be searched for.
    const bool narrowing = filter_ == all;
    filter_ = filter;
    beginResetModel();
    refilter(narrowing);
    endResetModel();
}

int DepotProductFilter::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant DepotProductFilter::data(const QModelIndex& index, int role) const
{
    // Invalid indexes and child indexes get an empty variant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    return source_->data(source_->index(rows_.at(index.row())), role);
}

QHash<int, QByteArray> DepotProductFilter::roleNames() const
{
    return source_->roleNames();
}

bool DepotProductFilter::accepts(const Product& p) const
{
    if (filter_ != all) {
        const ProductListModel::StockLevel level = ProductListModel::levelOf(p);
        if (filter_ == low && level != ProductListModel::low) return false;
        if (filter_ == out && level != ProductListModel::out) return false;
    }
    if (query_.isEmpty()) return true;
    // A product passes when its name, SKU or barcode contains the query.
    return p.name.contains(query_, Qt::CaseInsensitive) || p.sku.contains(query_, Qt::CaseInsensitive)
           || p.barcode.contains(query_, Qt::CaseInsensitive);
}

void DepotProductFilter::refilter(bool narrowing)
{
    const QList<Product>& all = source_->products();
    if (narrowing) {
        // removeIf keeps the remaining rows in order, so rows_ stays ascending.
        rows_.removeIf([&](int row) { return !accepts(all.at(row)); });
        return;
    }
    rows_.clear();
    // With no filter and no query every row passes, so the numbers 0 to n-1 are filled in without
    // testing each product.
    if (filter_ == DepotProductFilter::all && query_.isEmpty()) {
        rows_.resize(all.size());
        std::iota(rows_.begin(), rows_.end(), 0);
        return;
    }
    for (int row = 0; row < all.size(); ++row) {
        if (accepts(all.at(row))) rows_.append(row);
    }
}

qsizetype DepotProductFilter::positionOf(int sourceRow) const
{
    // Gives the position of sourceRow when it is shown, or else the position where it would be
    // inserted. Example: with rows_ {2,5,9}, positionOf(5) is 1 and positionOf(6) is 2.
    return std::lower_bound(rows_.cbegin(), rows_.cend(), sourceRow) - rows_.cbegin();
}

void DepotProductFilter::sourceRowsChanged(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        const qsizetype at = positionOf(row);
        const bool shown = at < rows_.size() && rows_.at(at) == row;
        const bool passes = accepts(source_->at(row));
        // There are four cases: shown and passing is updated in place, shown and failing leaves,
        // hidden and passing enters at its sorted position, and hidden and failing needs nothing.
        if (shown && passes) {
            emit dataChanged(index(int(at)), index(int(at)));
        } else if (shown) {
            beginRemoveRows({}, int(at), int(at));
            rows_.removeAt(at);
            endRemoveRows();
        } else if (passes) {
            beginInsertRows({}, int(at), int(at));
            rows_.insert(at, row);
            endInsertRows();
        }
    }
}

void DepotProductFilter::sourceRowsInserted(int first, int last)
{
    const int count = last - first + 1;
    const qsizetype from = positionOf(first);
    // The rows after the insertion move down; they stay where they are here.
    for (qsizetype n = from; n < rows_.size(); ++n) rows_[n] += count;
    QList<int> passing;
    for (int row = first; row <= last; ++row) {
        if (accepts(source_->at(row))) passing << row;
    }
    if (passing.isEmpty()) return;
    beginInsertRows({}, int(from), int(from + passing.size() - 1));
    // Placeholders are inserted first, then overwritten with the passing rows. This keeps rows_
    // ascending because every passing number lies below the shifted ones.
    rows_.insert(from, passing.size(), 0);
    std::copy(passing.cbegin(), passing.cend(), rows_.begin() + from);
    endInsertRows();
}

void DepotProductFilter::sourceRowsAboutToBeRemoved(int first, int last)
{
    const qsizetype from = positionOf(first);
    // to is the first shown row after the removed range. Example: with rows_ {2,5,9} and rows 4 to
    // 6 removed, from is 1 and to is positionOf(7), which is 2, so only row 5 leaves.
    const qsizetype to = positionOf(last + 1);
    if (to <= from) return;
    beginRemoveRows({}, int(from), int(to - 1));
    rows_.remove(from, to - from);
    endRemoveRows();
}

void DepotProductFilter::sourceRowsRemoved(int first, int last)
{
    const int count = last - first + 1;
    // Continuing the example: rows_ {2,9}, rows 4 to 6 gone (count 3), and 9 becomes 6. Without
    // this shift the later numbers would point past the source's rows.
    for (qsizetype n = positionOf(first); n < rows_.size(); ++n) rows_[n] -= count;
}
