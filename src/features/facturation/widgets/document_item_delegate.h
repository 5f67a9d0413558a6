#pragma once

#include <QStyledItemDelegate>
#include <utility>

// Paints the listed documents of DocumentListModel in the documents
// screens' layouts: the phone card, the list row with its check box, the
// kanban card, and the type, status and total cells of the grid. A tap on a
// row's check box toggles the selection (through the model) without
// opening the document.
class DocumentItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Style { PhoneCard, Row, KanbanCard, GridCell };

    DocumentItemDelegate(Style style, const QString& currency, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where a row's check box sits inside the row's rect.
    static QRect checkBoxRect(const QRect& row, bool rightToLeft);
    // True once after a tap toggled a check box: the view's click that
    // follows it must not open the document.
    bool takeToggled() { return std::exchange(toggled_, false); }

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    void paintCard(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintKanban(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintGridCell(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    Style style_;
    QString currency_;
    bool toggled_ = false;
};
