/*
 * Presents flattened product rows as a Qt table model with columns for image, name, stock,
 * barcode, price and an action, plus custom roles that carry the row type, level, variant id,
 * image path, raw stock, unit, price, addability and product id. It keeps its own copy of the
 * products and the search text. Whenever either changes in effect, it rebuilds its rows through
 * flattenPosProductsForDisplay with a full model reset. Changes to the currency or the
 * out-of-stock flag only report changed cells in the one column they affect.
 */
#include "features/pos/widgets/product_area/pos_product_table_model.h"

#include "core/l10n/app_localizations.h"
#include "ui/widgets/product_image_cache.h"

#include <cmath>

namespace {

QString t3(const char* fr, const char* en, const char* ar)
{
    return AppLocalizations::of().text(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

}  // namespace

PosProductTableModel::PosProductTableModel(QObject* parent) : QAbstractTableModel(parent) {}

QString PosProductTableModel::quantityText(double value)
{
    // NaN is the marker for an unsellable level and shows as a dash.
    if (std::isnan(value)) return QStringLiteral("\u2014");
    // For example, 4 gives "4" and 2.5 gives "2.5"; any fraction is shown with one decimal.
    return value == std::floor(value) ? QString::number(value, 'f', 0) : QString::number(value, 'f', 1);
}

void PosProductTableModel::setProducts(const QList<Product>& products, const QString& searchText)
{
    products_ = products;
    searchText_ = searchText;
    rebuild();
}

void PosProductTableModel::setSearchText(const QString& searchText)
{
    // Only a change after trimming rebuilds, matching the trim done by the flattening; going from
    // "ab" to "ab " stores the new text without a reset.
    if (searchText.trimmed() == searchText_.trimmed()) {
        searchText_ = searchText;
        return;
    }
    searchText_ = searchText;
    rebuild();
}

void PosProductTableModel::rebuild()
{
    // A full reset is used because the number of rows and what each row means can change
    // completely.
    beginResetModel();
    rows_ = flattenPosProductsForDisplay(products_, searchText_);
    endResetModel();
}

void PosProductTableModel::setAllowOutOfStockAdd(bool allow)
{
    if (allow == allowOutOfStockAdd_) return;
    allowOutOfStockAdd_ = allow;
    // Only addability changes, and it shows in the action column, so only that column is reported;
    // nothing is emitted for an empty table.
    if (!rows_.isEmpty()) emit dataChanged(index(0, ActionColumn), index(int(rows_.size()) - 1, ActionColumn));
}

void PosProductTableModel::setCurrency(const QString& currency)
{
    if (currency == currency_) return;
    currency_ = currency;
    if (!rows_.isEmpty()) emit dataChanged(index(0, PriceColumn), index(int(rows_.size()) - 1, PriceColumn));
}

bool PosProductTableModel::isAddable(int row) const
{
    const PosDisplayRow& r = rows_.at(row);
    if (!r.sellable()) return false;
    // Unsellable levels are never addable. Other rows need positive stock unless out-of-stock adds
    // are allowed, so stock 0 is addable only with the flag on.
    return allowOutOfStockAdd_ || r.stock > 0;
}

int PosProductTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so any valid parent has no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int PosProductTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PosProductTableModel::data(const QModelIndex& index, int role) const
{
    // Invalid indexes and indexes with a parent are rejected before rows_ is indexed.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const PosDisplayRow& r = rows_.at(index.row());
    const Product& p = products_.at(r.product);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case NameColumn: return r.displayName.isEmpty() ? QStringLiteral("Unnamed") : r.displayName;
        // For example, stock 12 with no unit gives "12 pcs", and an unsellable level shows a dash
        // followed by its unit.
        case StockColumn: return quantityText(r.stock) + QLatin1Char(' ') + (r.unit.isEmpty() ? QStringLiteral("pcs") : r.unit);
        case BarcodeColumn: return r.barcode.isEmpty() ? QStringLiteral("\u2014") : r.barcode;
        case PriceColumn: return QString::number(r.price, 'f', 2) + QLatin1Char(' ') + currency_;
        default: return {};
        }
    case Qt::TextAlignmentRole:
        // Numbers and codes align to the trailing edge, which follows the layout direction.
        if (index.column() == StockColumn || index.column() == BarcodeColumn || index.column() == PriceColumn)
            return int(Qt::AlignTrailing | Qt::AlignVCenter);
        return int(Qt::AlignLeading | Qt::AlignVCenter);
    case RowTypeRole: return r.typeName();
    case LevelRole: return r.level;
    case VariantIdRole: {
        const ProductVariant* v = r.variantIn(products_);
        // Rows without a variant report id 0.
        return v ? v->id : qint64(0);
    }
    case ImagePathRole: {
        const auto path = ProductImageCache::firstPath(p.imagePaths);
        return path ? path->trimmed() : QString();
    }
    // Unsellable rows give an invalid QVariant instead of NaN.
    case StockRole: return r.sellable() ? QVariant(r.stock) : QVariant();
    case UnitRole: return r.unit.isEmpty() ? QStringLiteral("pcs") : r.unit;
    case PriceRole: return r.price;
    case AddableRole: return isAddable(index.row());
    case ProductIdRole: return p.id;
    default: return {};
    }
}

QVariant PosProductTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole) {
        // Over the cells' side of the column: the header draws its titles
        // without mirroring them, so the side is given for the language.
        const bool end = section == StockColumn || section == BarcodeColumn || section == PriceColumn;
        // For example, the price column in a right-to-left language has end true and rtl true, so
        // right is false and its title aligns left, on the trailing side of its cells.
        const bool right = end != AppLocalizations::of().isRightToLeft();
        return int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) return {};
    switch (section) {
    case ImageColumn: return QStringLiteral("Image");
    case NameColumn: return t3("Nom du produit", "Product Name", "اسم المنتج");
    case StockColumn: return t3("Quantité", "Quantity", "الكمية");
    case BarcodeColumn: return t3("Code-barres", "Barcode", "الباركود");
    case PriceColumn: return t3("Prix", "Price", "السعر");
    default: return QString();
    }
}
