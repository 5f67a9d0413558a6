#pragma once

#include "core/models/document.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSet>

// The listed documents as rows for the documents screens: one row per
// document in load order, one column per grid column. The cell values are
// what the grid sorts and filters on (type codes, status value names,
// numbers); the delegates read the typed roles. Ticking the check box of a
// row asks for the selection to change through `selectionToggled`; the
// state holder then hands the new selection back.
class DocumentListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { SelectColumn, TypeColumn, NumberColumn, PartyColumn, DateColumn, StatusColumn, TotalColumn,
                  IdColumn, ColumnCount };
    enum Role {
        IdRole = Qt::UserRole + 1,  // qint64, or invalid for a document without id
        TypeRole,                   // int(DocumentType)
        StatusRole,                 // int(DocumentStatus)
        NumberRole,
        PartyRole,
        DateRole,                   // QDateTime
        AmountRole,                 // double: the shown total including tax
        SelectedRole,               // bool
    };

    explicit DocumentListModel(QObject* parent = nullptr);

    void setDocuments(const QList<DocumentBase>& documents);
    void setSelection(const QList<qint64>& ids);
    const QList<DocumentBase>& documents() const { return documents_; }
    const DocumentBase& documentAt(int row) const { return documents_.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // "1250.50 DZD": two decimals, a point, no grouping, the currency.
    static QString amountText(double amount, const QString& currency);

signals:
    void selectionToggled(qint64 id);

private:
    QList<DocumentBase> documents_;
    QSet<qint64> selected_;
};
