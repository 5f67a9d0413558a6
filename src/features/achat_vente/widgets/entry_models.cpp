/*
 * Table model for the invoice lines of the entry screen. setLines replaces the lines and the
 * highlighted row. data() formats each column per role, and the purchase flag picks which
 * catalogue price appears under the product name. setData does not change lines_: it parses the
 * edit and emits lineEdited, so a cell shows the new value only after the owner recomputes and
 * calls setLines again.
 */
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

// Locale-formatted with two decimals, so separators follow the user's locale.
QString amount(double v)
{
    return QLocale().toString(v, 'f', 2);
}

}  // namespace

EntryCartModel::EntryCartModel(bool purchase, QObject* parent) : QAbstractTableModel(parent), purchase_(purchase) {}

// With the same number of lines, only dataChanged is emitted over the whole table, which keeps
// views' selection and scroll position. A different count needs a full reset.
void EntryCartModel::setLines(const QList<EntryLine>& lines, int selected)
{
    if (lines.size() == lines_.size()) {
        lines_ = lines;
        selected_ = selected;
        // An empty list of the same size has no cells to report.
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
            // The product cell has no edit value; flags() never makes it editable.
            if (role == Qt::EditRole) return {};
            const double reference = purchase_ ? line.product.purchasePrice : line.product.sellingPrice;
            return line.product.name + QStringLiteral("\n") + line.unitName + QStringLiteral(" · ") + amount(reference);
        }
        // Shows up to ten significant digits without padding: 2.5 reads "2.5", not "2.50". The
        // edit role gives the raw double to the editor.
        case QuantityColumn: return role == Qt::EditRole ? QVariant(line.quantity) : QVariant(QLocale().toString(line.quantity, 'g', 10));
        case PriceColumn: return role == Qt::EditRole ? QVariant(line.unitPrice) : QVariant(amount(line.unitPrice));
        case TotalColumn: return role == Qt::EditRole ? QVariant(line.total) : QVariant(amount(line.total));
        case RemoveColumn: return role == Qt::DisplayRole ? QStringLiteral("✕") : QVariant();
        }
    }
    // The selected line gets a light blue background. Any other value, including the default -1,
    // highlights nothing.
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
    // A comma becomes a point, so "2,5" and "2.5" both give 2.5. The method returns true although
    // nothing is stored here; the owner applies the value.
    const double v = value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok) return false;
    emit lineEdited(index.row(), index.column(), v);
    return true;
}
