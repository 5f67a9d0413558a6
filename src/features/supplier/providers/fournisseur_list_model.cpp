/*
 * Table model over a flat list of Fournisseur records. Display and SortRole give a value per
 * column, while the custom roles give the id, the whole record, the raw debt or the balance
 * whatever the column. reset swaps in a new list wholesale, and rowOf maps an id back to its row.
 */
#include "features/supplier/providers/fournisseur_list_model.h"

#include "core/l10n/app_localizations.h"

FournisseurListModel::FournisseurListModel(QObject* parent) : QAbstractTableModel(parent)
{
}

int FournisseurListModel::rowCount(const QModelIndex& parent) const
{
    // Flat table: a valid parent has no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int FournisseurListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FournisseurListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) return {};
    const Fournisseur& f = rows_.at(index.row());
    switch (role) {
    case FournisseurIdRole: return f.id;
    case FournisseurRole: return QVariant::fromValue(f);
    // Returns an invalid QVariant when no debt is recorded, while the debt column shows
    // debtOrZero. Callers can therefore tell "none" from 0.
    case DebtRole: return f.debt ? QVariant(*f.debt) : QVariant();
    case BalanceRole: return f.balance;
    default: break;
    }
    // Display and sort share the column values, so sorting orders by the value shown. Unset
    // optional text becomes an empty string.
    if (role != Qt::DisplayRole && role != SortRole) return {};
    switch (index.column()) {
    case NameColumn: return f.name;
    case EmailColumn: return f.email.value_or(QString());
    case PhoneColumn: return f.phone.value_or(QString());
    case BalanceColumn: return f.balance;
    case DebtColumn: return f.debtOrZero();
    case WilayaColumn: return f.wilaya.value_or(QString());
    default: return {};
    }
}

QVariant FournisseurListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case NameColumn:
        return tr3(QStringLiteral("Nom du fournisseur"), QStringLiteral("Supplier Name"), QStringLiteral("اسم المورد"));
    case EmailColumn: return tr3(QStringLiteral("Email"), QStringLiteral("Email"), QStringLiteral("البريد الإلكتروني"));
    case PhoneColumn: return tr3(QStringLiteral("Téléphone"), QStringLiteral("Phone"), QStringLiteral("الهاتف"));
    case BalanceColumn: return tr3(QStringLiteral("Solde"), QStringLiteral("Balance"), QStringLiteral("الرصيد"));
    case DebtColumn: return tr3(QStringLiteral("Dette"), QStringLiteral("Debt"), QStringLiteral("الدين"));
    case WilayaColumn: return tr3(QStringLiteral("Wilaya"), QStringLiteral("Wilaya"), QStringLiteral("الولاية"));
    default: return QString();
    }
}

void FournisseurListModel::reset(QList<Fournisseur> fournisseurs)
{
    // Wrapping the move in begin and end reset makes attached views drop every old index.
    beginResetModel();
    rows_ = std::move(fournisseurs);
    endResetModel();
}

std::optional<int> FournisseurListModel::rowOf(qint64 id) const
{
    // Linear scan: it returns the first row with that id, or nullopt when none matches.
    for (int row = 0; row < rows_.size(); ++row) {
        if (rows_.at(row).id == id) return row;
    }
    return std::nullopt;
}
