#include "features/achat_vente/widgets/entry_models.h"

#include "core/l10n/app_localizations.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace {

QString tr3(const char* fr, const char* en, const char* ar)
{
    return AppLocalizations::of().text(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

QString amount(double v)
{
    return QLocale().toString(v, 'f', 2);
}

}  // namespace

EntryProductModel::EntryProductModel(bool purchase, QObject* parent) : QAbstractTableModel(parent), purchase_(purchase) {}

void EntryProductModel::reset(QList<Product> products)
{
    beginResetModel();
    products_ = std::move(products);
    rows_.clear();
    for (int n = 0; n < products_.size(); ++n) {
        const Product& p = products_.at(n);
        rows_ << Row{n, QStringLiteral("main"), 0, 0};
        for (const ProductVariant& v : p.variants) rows_ << Row{n, QStringLiteral("variant"), 0, v.id};
        for (const QVariantMap& l : p.collisage)
            rows_ << Row{n, QStringLiteral("collisage"), l.value(QStringLiteral("level")).toInt(), 0};
    }
    endResetModel();
}

int EntryProductModel::rowOfProduct(qint64 productId) const
{
    for (int n = 0; n < rows_.size(); ++n)
        if (rows_.at(n).type == QLatin1String("main") && products_.at(rows_.at(n).product).id == productId) return n;
    return -1;
}

int EntryProductModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int EntryProductModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant EntryProductModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_.at(index.row());
    const Product& p = products_.at(row.product);
    const ProductVariant* variant = nullptr;
    for (const ProductVariant& v : p.variants)
        if (v.id == row.variantId) variant = &v;
    const QVariantMap level = row.level > 0 && row.level <= p.collisage.size() ? p.collisage.at(row.level - 1)
                                                                                 : QVariantMap();
    const double base = purchase_ ? p.purchasePrice : p.sellingPrice;
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case NameColumn:
            return row.type == QLatin1String("main") ? p.name : QStringLiteral("    ") + p.name;
        case DetailColumn:
            if (variant) return variant->variantType + QStringLiteral(": ") + variant->variantValue;
            if (row.level > 0)
                return level.value(QStringLiteral("groupName")).toString() + QStringLiteral(" (")
                    + level.value(QStringLiteral("quantityPerGroup")).toString() + QStringLiteral(")");
            return p.unitType;
        case PriceColumn:
            return amount(entrycheckout::proposedPrice(p, base, row.level, row.variantId));
        case StockColumn:
            return amount(variant ? variant->stockQuantity
                                  : (row.level > 0 ? p.stockQuantity / std::max(1e-9, p.convertToPieces(row.level, 1))
                                                   : p.stockQuantity));
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() >= PriceColumn)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole && index.column() == StockColumn && p.stockQuantity <= 0)
        return QBrush(QColor(0xC6, 0x28, 0x28));
    return {};
}

QVariant EntryProductModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case NameColumn: return tr3("Produit", "Product", "المنتج");
    case DetailColumn: return tr3("Unité", "Unit", "الوحدة");
    case PriceColumn: return tr3("Prix", "Price", "السعر");
    case StockColumn: return tr3("Stock", "Stock", "المخزون");
    }
    return {};
}

EntryCartModel::EntryCartModel(bool purchase, QObject* parent) : QAbstractTableModel(parent), purchase_(purchase) {}

void EntryCartModel::setLines(const QList<EntryLine>& lines, int selected)
{
    if (lines.size() == lines_.size()) {
        lines_ = lines;
        selected_ = selected;
        if (!lines_.isEmpty()) emit dataChanged(index(0, 0), index(int(lines_.size()) - 1, ColumnCount - 1));
        return;
    }
    beginResetModel();
    lines_ = lines;
    selected_ = selected;
    endResetModel();
}

int EntryCartModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(lines_.size());
}

int EntryCartModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant EntryCartModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= lines_.size()) return {};
    const EntryLine& line = lines_.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case ProductColumn: {
            if (role == Qt::EditRole) return {};
            const double reference = purchase_ ? line.product.purchasePrice : line.product.sellingPrice;
            return line.product.name + QStringLiteral("\n") + line.unitName + QStringLiteral(" · ") + amount(reference);
        }
        case QuantityColumn: return role == Qt::EditRole ? QVariant(line.quantity) : QVariant(QLocale().toString(line.quantity, 'g', 10));
        case PriceColumn: return role == Qt::EditRole ? QVariant(line.unitPrice) : QVariant(amount(line.unitPrice));
        case TotalColumn: return role == Qt::EditRole ? QVariant(line.total) : QVariant(amount(line.total));
        case RemoveColumn: return role == Qt::DisplayRole ? QStringLiteral("✕") : QVariant();
        }
    }
    if (role == Qt::BackgroundRole && index.row() == selected_) return QBrush(QColor(0xE3, 0xF2, 0xFD));
    if (role == Qt::TextAlignmentRole && index.column() != ProductColumn) return QVariant(Qt::AlignCenter);
    if (role == Qt::ForegroundRole && index.column() == RemoveColumn) return QBrush(QColor(0xC6, 0x28, 0x28));
    if (role == Qt::ToolTipRole && index.column() == RemoveColumn) return tr3("Supprimer", "Remove", "حذف");
    return {};
}

QVariant EntryCartModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case ProductColumn: return tr3("Produit", "Product", "المنتج");
    case QuantityColumn: return tr3("Qté", "Qty", "الكمية");
    case PriceColumn: return tr3("Prix", "Price", "السعر");
    case TotalColumn: return tr3("Total", "Total", "الإجمالي");
    }
    return {};
}

Qt::ItemFlags EntryCartModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == QuantityColumn || index.column() == PriceColumn || index.column() == TotalColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

bool EntryCartModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid()) return false;
    bool ok = false;
    const double v = value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok) return false;
    emit lineEdited(index.row(), index.column(), v);
    return true;
}
