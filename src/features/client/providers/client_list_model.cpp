/*
 * Holds the clients as a flat table for views and the filter proxy. Custom roles (id, record,
 * name, amounts) ignore the column, while display and sort values depend on it; absent optional
 * texts become empty strings. reset replaces everything in one model reset. upsert and removeId
 * change one row, found by client id, and emit the matching row signals so proxies and views
 * update without a full reset.
 */
#include "features/client/providers/client_list_model.h"

#include "core/l10n/app_localizations.h"

ClientListModel::ClientListModel(QObject* parent) : QAbstractTableModel(parent)
{
}

int ClientListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(clients_.size());
}

int ClientListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ClientListModel::data(const QModelIndex& index, int role) const
{
    // Rows outside the list give an empty value.
    if (!index.isValid() || index.row() < 0 || index.row() >= clients_.size()) return {};
    const Client& c = clients_.at(index.row());
    // Custom roles are answered first and are the same for every column of the row.
    switch (role) {
    case ClientIdRole: return c.id;
    // Relies on the Client metatype declared in the header.
    case ClientRole: return QVariant::fromValue(c);
    case NameRole: return c.name;
    case EmailRole: return c.email.value_or(QString());
    case PhoneRole: return c.phone.value_or(QString());
    case TagRole: return c.tag.value_or(QString());
    case DebtRole: return c.debt;
    case PrepaidRole: return c.prepaidBalance;
    case DiscountRole: return c.discount;
    case PercentageDiscountRole: return c.isPercentageDiscount;
    default: break;
    }
    // Display and sort give the same value, so amounts reach views and sorting as raw numbers. The
    // address is available only here, since no role carries it.
    if (role == Qt::DisplayRole || role == SortRole) {
        switch (index.column()) {
        case NameColumn: return c.name;
        case EmailColumn: return c.email.value_or(QString());
        case PhoneColumn: return c.phone.value_or(QString());
        case AddressColumn: return c.address.value_or(QString());
        case DebtColumn: return c.debt;
        case PrepaidColumn: return c.prepaidBalance;
        case DiscountColumn: return c.discount;
        default: break;
        }
    }
    return {};
}

QVariant ClientListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case NameColumn: return tr3(QStringLiteral("Nom du client"), QStringLiteral("Client Name"), QStringLiteral("اسم العميل"));
    case EmailColumn: return tr3(QStringLiteral("Email"), QStringLiteral("Email"), QStringLiteral("البريد الإلكتروني"));
    case PhoneColumn: return tr3(QStringLiteral("Téléphone"), QStringLiteral("Phone"), QStringLiteral("الهاتف"));
    case AddressColumn: return tr3(QStringLiteral("Adresse"), QStringLiteral("Address"), QStringLiteral("العنوان"));
    case DebtColumn: return tr3(QStringLiteral("Dette"), QStringLiteral("Debt"), QStringLiteral("الدين"));
    case PrepaidColumn:
        return tr3(QStringLiteral("Solde prépayé / carte"), QStringLiteral("Prepaid / card balance"),
                   QStringLiteral("الرصيد المسبق / البطاقة"));
    case DiscountColumn: return tr3(QStringLiteral("Remise"), QStringLiteral("Discount"), QStringLiteral("الخصم"));
    default: return {};
    }
}

QHash<int, QByteArray> ClientListModel::roleNames() const
{
    // Starts from the standard names so the built-in roles keep theirs. Only five custom roles get
    // names, so the others cannot be reached by name.
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(ClientIdRole, "clientId");
    names.insert(NameRole, "name");
    names.insert(PhoneRole, "phone");
    names.insert(DebtRole, "debt");
    names.insert(PrepaidRole, "prepaidBalance");
    return names;
}

void ClientListModel::reset(QList<Client> clients)
{
    beginResetModel();
    clients_ = std::move(clients);
    endResetModel();
}

std::optional<int> ClientListModel::rowOf(qint64 id) const
{
    // Linear scan; the first row with the id wins.
    for (int row = 0; row < clients_.size(); ++row) {
        if (clients_.at(row).id == id) return row;
    }
    return std::nullopt;
}

void ClientListModel::upsert(const Client& client)
{
    if (const auto row = rowOf(client.id)) {
        clients_[*row] = client;
        // Signals the whole row, first to last column, because any field may have changed.
        emit dataChanged(index(*row, 0), index(*row, ColumnCount - 1));
        return;
    }
    // A new client is appended at the end, and ordering is left to the proxy.
    const int row = int(clients_.size());
    beginInsertRows(QModelIndex(), row, row);
    clients_.append(client);
    endInsertRows();
}

void ClientListModel::removeId(qint64 id)
{
    const auto row = rowOf(id);
    // An unknown id is ignored.
    if (!row) return;
    beginRemoveRows(QModelIndex(), *row, *row);
    clients_.removeAt(*row);
    endRemoveRows();
}
