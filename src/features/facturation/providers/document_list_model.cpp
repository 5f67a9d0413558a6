/*
 * Holds the loaded documents as a flat table for Qt views and keeps the ticked ids in a separate
 * set that only the owner changes. setDocuments resets the whole table. setSelection compares the
 * old and new sets and repaints only the rows whose tick changed. A tick from a view goes through
 * setData, which leaves the set alone and emits selectionToggled. The owner toggles its own list
 * and calls setSelection back, so the set mirrors that list.
 */
#include "features/facturation/providers/document_list_model.h"

#include "core/l10n/app_localizations.h"

DocumentListModel::DocumentListModel(QObject* parent) : QAbstractTableModel(parent) {}

QString DocumentListModel::amountText(double amount, const QString& currency)
{
    // -0.00 would read as a debt that is not there.
    const double shown = qAbs(amount) < 0.005 ? 0.0 : amount;
    // Example: -0.003 is treated as 0 and shows "0.00 DZD" rather than "-0.00 DZD".
    return QString::number(shown, 'f', 2) + QLatin1Char(' ') + currency;
}

void DocumentListModel::setDocuments(const QList<DocumentBase>& documents)
{
    // A full reset, since rows may change in number and order; views drop their cached indexes.
    beginResetModel();
    documents_ = documents;
    endResetModel();
}

void DocumentListModel::setSelection(const QList<qint64>& ids)
{
    QSet<qint64> next(ids.begin(), ids.end());
    // An unchanged set emits nothing, so handing back the same list costs no repaint.
    if (next == selected_) return;
    const QSet<qint64> before = selected_;
    selected_ = std::move(next);
    for (int row = 0; row < documents_.size(); ++row) {
        const std::optional<qint64>& id = documents_.at(row).id;
        // Rows without an id can never be ticked. A row is repainted only when its membership
        // differs between the old and new set. The repaint covers every column, so a delegate
        // reading SelectedRole in any cell refreshes.
        if (!id || before.contains(*id) == selected_.contains(*id)) continue;
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::CheckStateRole, SelectedRole});
    }
}

int DocumentListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(documents_.size());
}

int DocumentListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DocumentListModel::data(const QModelIndex& index, int role) const
{
    // Invalid indexes and indexes with a parent give an empty value, as the table is flat.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const DocumentBase& d = documents_.at(index.row());
    const bool selected = d.id && selected_.contains(*d.id);
    // The typed roles are answered first and give the same value in every column.
    switch (role) {
    case IdRole: return d.id ? QVariant(*d.id) : QVariant();
    case TypeRole: return int(d.documentType);
    case StatusRole: return int(d.status);
    case NumberRole: return d.documentNumber;
    case PartyRole: return d.partyName;
    case DateRole: return d.documentDate;
    case AmountRole: return d.shownTotalTtc();
    case SelectedRole: return selected;
    default: break;
    }
    const int column = index.column();
    if (role == Qt::CheckStateRole && column == SelectColumn) return selected ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && column == TotalColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // Display, edit and tooltip share one value per column; every other role is empty.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole) return {};
    switch (column) {
    case TypeColumn: return documentkind::code(d.documentType);
    case NumberColumn: return d.documentNumber;
    case PartyColumn: return d.partyName;
    case DateColumn: return d.documentDate.toString(QStringLiteral("yyyy-MM-dd"));
    case StatusColumn: return documentkind::valueName(d.status);
    // The edit role gives the number, so a sort can compare totals numerically. Display gives the
    // two-decimal text without currency.
    case TotalColumn: return role == Qt::EditRole ? QVariant(d.shownTotalTtc()) : QVariant(QString::number(d.shownTotalTtc(), 'f', 2));
    case IdColumn: return d.id ? QVariant(*d.id) : QVariant();
    default: return {};
    }
}

bool DocumentListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return false;
    // Only the select column can be set: by a check state from a view or by SelectedRole as a bool
    // from a delegate.
    if (index.column() != SelectColumn || (role != Qt::CheckStateRole && role != SelectedRole)) return false;
    const std::optional<qint64>& id = documents_.at(index.row()).id;
    if (!id) return false;
    const bool wanted = role == Qt::CheckStateRole ? value.toInt() == Qt::Checked : value.toBool();
    // The set is left as is; the owner toggles and hands the selection back through setSelection.
    // Returning true even when nothing is emitted reports the request as taken.
    if (wanted != selected_.contains(*id)) emit selectionToggled(*id);
    return true;
}

Qt::ItemFlags DocumentListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only rows with an id get a check box, matching setData, which refuses rows without one.
    if (index.column() == SelectColumn && documents_.at(index.row()).id) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant DocumentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case SelectColumn: return QString();
    case TypeColumn: return tr3(QStringLiteral("Type"), QStringLiteral("Type"), QStringLiteral("النوع"));
    case NumberColumn: return tr3(QStringLiteral("Numéro"), QStringLiteral("Number"), QStringLiteral("الرقم"));
    case PartyColumn: return tr3(QStringLiteral("Tiers"), QStringLiteral("Party"), QStringLiteral("الطرف"));
    case DateColumn: return tr3(QStringLiteral("Date"), QStringLiteral("Date"), QStringLiteral("التاريخ"));
    case StatusColumn: return tr3(QStringLiteral("Statut"), QStringLiteral("Status"), QStringLiteral("الحالة"));
    case TotalColumn: return tr3(QStringLiteral("Total"), QStringLiteral("Total"), QStringLiteral("الإجمالي"));
    case IdColumn: return QStringLiteral("ID");
    default: return {};
    }
}

QHash<int, QByteArray> DocumentListModel::roleNames() const
{
    // Starting from the base names keeps the standard roles reachable by name beside the typed
    // ones.
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(IdRole, "documentId");
    names.insert(TypeRole, "documentType");
    names.insert(StatusRole, "status");
    names.insert(NumberRole, "documentNumber");
    names.insert(PartyRole, "partyName");
    names.insert(DateRole, "documentDate");
    names.insert(AmountRole, "amount");
    names.insert(SelectedRole, "selected");
    return names;
}
