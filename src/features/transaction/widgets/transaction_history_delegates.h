#pragma once

#include <QColor>
#include <QStyledItemDelegate>

namespace historyui {
// The colour of a transaction type: sale green, return red, purchase
// orange (lighter on a dark theme); any other type the primary colour.
QColor typeColor(const QString& type);
}  // namespace historyui

// The transaction cards of the history's list and grid, painted from the
// roles of TransactionHistoryModel.
class TransactionCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Layout { List, Grid };
    explicit TransactionCardDelegate(Layout layout, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setCellSize(const QSize& size) { cell_ = size; }

private:
    void paintList(QPainter& p, const QRect& card, const QModelIndex& index, bool rtl) const;
    void paintGrid(QPainter& p, const QRect& card, const QModelIndex& index, bool rtl) const;

    Layout layout_;
    QSize cell_{280, 310};
};

// The table's type column: the label in a rounded pill of the type colour.
class TransactionTypePillDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The table's other cells: the client (unless there is none), the date and
// the amounts in bold; the total in the primary colour, a debt left owing in
// the error colour.
class TransactionTableCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
