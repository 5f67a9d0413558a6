#pragma once

#include <QStyledItemDelegate>
#include <functional>

class Product;

// Draws the product grid's cells (thumbnail, stock and expiry badges,
// coloured money, the row's action buttons) and turns clicks on the action
// buttons into actionClicked. Nothing here is a widget per row.
class ProductGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Action { favourite, printLabel, details, landingPage, setQuantity, edit, remove };

    // `actionsFor` answers the buttons of a row at the moment it is drawn
    // (the permission gates are read each time).
    using ActionsFor = std::function<QList<Action>(const Product&)>;
    using ProductAt = std::function<const Product*(int row)>;

    ProductGridDelegate(ActionsFor actionsFor, ProductAt productAt, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where the buttons of a row lie in its actions cell.
    QList<std::pair<Action, QRect>> actionRects(const QRect& cell, const Product& product, bool rtl) const;
    static QString tooltip(Action action, const Product& product);

signals:
    void actionClicked(int row, ProductGridDelegate::Action action);
    void imageClicked(int row);

private:
    void paintActions(QPainter* painter, const QStyleOptionViewItem& option, const Product& product) const;
    void paintImage(QPainter* painter, const QRect& rect, const QString& path, const QColor& primary) const;

    ActionsFor actionsFor_;
    ProductAt productAt_;
};
