#pragma once

#include "features/cash/services/cash_figures.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStyledItemDelegate>

// The entries of the cash screen (movements and expense records) as a list
// model; the delegate paints each as a tile: full (transactions tab) or
// compact (recent activity).
class CashEntryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { TypeLabelRole = Qt::UserRole + 1, AmountRole, AmountTextRole, WhenTextRole, UserNameRole,
                ReasonRole, DescriptionRole, BalanceTextRole, IncomingRole, IsExpenseRole };

    using QAbstractListModel::QAbstractListModel;

    void reset(const QList<cashfig::Entry>& entries, const QHash<qint64, QString>& userNames, const QString& currency);
    const QList<cashfig::Entry>& entries() const { return entries_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<cashfig::Entry> entries_;
    QHash<qint64, QString> userNames_;
    QString currency_;
};

class CashEntryDelegate : public QStyledItemDelegate
{
public:
    explicit CashEntryDelegate(bool compact, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), compact_(compact)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool compact_;
};
