/*
 * Presents a QList<Product> as a flat Qt list model and exposes product fields through named
 * roles. Whole lists come in by reset or extend; single products change through replace, prepend,
 * remove and setStock. Each change is wrapped in the matching begin/end calls or a dataChanged
 * signal, so attached views update only the rows touched. rowOf is a linear search by id that the
 * single-row edits share.
 */
#include "features/product/providers/product_list_model.h"

#include <QtConcurrent>

ProductListModel::StockLevel ProductListModel::levelOf(const Product& product)
{
    // Order matters: a stock of 0 is out even when the alert is 0 too. With an alert of 5, a stock
    // of 3 or 5 is low and 6 is ok.
    if (product.stockQuantity <= 0) return out;
    if (product.stockQuantity <= product.minStockAlert) return low;
    return ok;
}

int ProductListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(products_.size());
}

QVariant ProductListModel::data(const QModelIndex& index, int role) const
{
    // Rejects child indexes and indexes out of range, so at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Product& p = products_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case NameRole: return p.name;
    case IdRole: return p.id;
    case SkuRole: return p.sku;
    case BarcodeRole: return p.barcode;
    case StockRole: return p.stockQuantity;
    case MinStockRole: return p.minStockAlert;
    case UnitRole: return p.unitType;
    case SellingPriceRole: return p.sellingPrice;
    case PurchasePriceRole: return p.purchasePrice;
    case StockLevelRole: return int(levelOf(p));
    // Example: a stock of -2 at a purchase price of 10 gives 0, not -20.
    case StockValueRole: return p.stockQuantity > 0 ? p.stockQuantity * p.purchasePrice : 0.0;
    default: return {};
    }
}

QHash<int, QByteArray> ProductListModel::roleNames() const
{
    // Starts from the base names so the standard roles keep their own names next to the custom
    // ones.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert({{IdRole, "id"},
                  {NameRole, "name"},
                  {SkuRole, "sku"},
                  {BarcodeRole, "barcode"},
                  {StockRole, "stockQuantity"},
                  {MinStockRole, "minStockAlert"},
                  {UnitRole, "unitType"},
                  {SellingPriceRole, "sellingPrice"},
                  {PurchasePriceRole, "purchasePrice"},
                  {StockLevelRole, "stockLevel"},
                  {StockValueRole, "stockValue"}});
    return names;
}

int ProductListModel::rowOf(qint64 id) const
{
    // Linear in the number of rows, and the first match wins if an id appears twice.
    for (qsizetype n = 0; n < products_.size(); ++n) {
        if (products_.at(n).id == id) return int(n);
    }
    return -1;
}

void ProductListModel::reset(QList<Product> products)
{
    QList<Product> former;
    beginResetModel();
    // The old list is moved out between begin and end of the reset, so views never see a
    // half-replaced list.
    former.swap(products_);
    products_ = std::move(products);
    endResetModel();
    // Above 1000 rows the former list is moved into a thread-pool task that destroys it there and
    // the future is discarded; a smaller list is destroyed here on return.
    if (former.size() > 1000) {
        (void)QtConcurrent::run([rows = std::move(former)]() mutable { rows.clear(); });
    }
}

void ProductListModel::extend(QList<Product> products)
{
    const qsizetype held = products_.size();
    // The incoming list must be at least as long and match the held ids position by position.
    // Example: held [4, 7] with incoming [4, 7, 9] appends 9; [7, 4, 9] or [4] resets. An empty
    // model also takes the reset path.
    bool prefix = products.size() >= held;
    for (qsizetype n = 0; prefix && n < held; ++n) prefix = products.at(n).id == products_.at(n).id;
    if (!prefix || held == 0) {
        reset(std::move(products));
        return;
    }
    // The held rows take their fresh values first; the whole list then comes
    // in by a swap, its first rows being those values already.
    for (qsizetype n = 0; n < held; ++n) products_[n] = products.at(n);
    // No role list is given, so views treat every role of the held rows as changed.
    emit dataChanged(index(0), index(int(held) - 1));
    if (products.size() == held) return;
    beginInsertRows({}, int(held), int(products.size()) - 1);
    // After the swap products_ is the whole incoming list; its first held entries already equal
    // the values announced above.
    products_.swap(products);
    endInsertRows();
}

bool ProductListModel::replace(const Product& product)
{
    const int row = rowOf(product.id);
    if (row < 0) return false;
    products_[row] = product;
    emit dataChanged(index(row), index(row));
    return true;
}

void ProductListModel::prepend(const Product& product)
{
    // No id check is made: prepending an id already present leaves two rows, and rowOf then finds
    // the new first one.
    beginInsertRows({}, 0, 0);
    products_.prepend(product);
    endInsertRows();
}

bool ProductListModel::remove(qint64 id)
{
    const int row = rowOf(id);
    if (row < 0) return false;
    beginRemoveRows({}, row, row);
    products_.removeAt(row);
    endRemoveRows();
    return true;
}

bool ProductListModel::setStock(qint64 id, double quantity)
{
    const int row = rowOf(id);
    if (row < 0) return false;
    products_[row].stockQuantity = quantity;
    // Only the roles that depend on the stock are named, so views refresh just those.
    emit dataChanged(index(row), index(row), {StockRole, StockLevelRole, StockValueRole});
    return true;
}
