#pragma once

#include "core/models/supplier.h"

#include <QAbstractTableModel>
#include <QList>
#include <optional>

// The suppliers as rows of a table. Amounts come as numbers (the views
// format them; an absent debt is 0 under SortRole and null under DebtRole).
class FournisseurListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, EmailColumn, PhoneColumn, BalanceColumn, DebtColumn, WilayaColumn, ActionsColumn,
                  ColumnCount };
    enum Role { FournisseurIdRole = Qt::UserRole + 1, FournisseurRole, DebtRole, BalanceRole, SortRole };

    explicit FournisseurListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void reset(QList<Fournisseur> fournisseurs);
    const QList<Fournisseur>& fournisseurs() const { return rows_; }
    const Fournisseur& fournisseurAt(int row) const { return rows_.at(row); }
    std::optional<int> rowOf(qint64 id) const;

private:
    QList<Fournisseur> rows_;
};

Q_DECLARE_METATYPE(Fournisseur)
