#pragma once

#include "core/models/client.h"

#include <QAbstractTableModel>
#include <QList>
#include <optional>

// The clients as rows of a table: one row per client, one column per field
// the lists show. Amounts come as numbers (the views format them); the
// whole record is under ClientRole.
class ClientListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, EmailColumn, PhoneColumn, AddressColumn, DebtColumn, PrepaidColumn, DiscountColumn,
                  ColumnCount };
    enum Role {
        ClientIdRole = Qt::UserRole + 1,
        ClientRole,
        NameRole,
        EmailRole,
        PhoneRole,
        TagRole,
        DebtRole,
        PrepaidRole,
        DiscountRole,
        PercentageDiscountRole,
        // The value the column sorts by: texts as they are (an absent one
        // empty), amounts as numbers.
        SortRole,
    };

    explicit ClientListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void reset(QList<Client> clients);
    // Replaces the row with the client's id, or appends it.
    void upsert(const Client& client);
    void removeId(qint64 id);

    const QList<Client>& clients() const { return clients_; }
    const Client& clientAt(int row) const { return clients_.at(row); }
    std::optional<int> rowOf(qint64 id) const;

private:
    QList<Client> clients_;
};

Q_DECLARE_METATYPE(Client)
