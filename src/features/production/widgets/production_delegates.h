#pragma once

#include "features/production/models/production_models.h"
#include "features/production/widgets/production_widgets.h"

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <functional>

class ProductionProvider;

// The card layouts of the production lists, painted by delegates. A card's
// one button (Produce, Complete) is drawn by the delegate and answered in
// editorEvent; buttonClicked carries the row of the source model.
class ProductionCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ProductionCardDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    // Whether the cards show their button at all (the user may adjust stock).
    void setPermitted(bool permitted) { permitted_ = permitted; }
    bool permitted() const { return permitted_; }

    // Where the card's button is drawn, in the view's viewport; empty when
    // the card has none.
    virtual QRect buttonRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual bool buttonEnabled(const QModelIndex&) const { return true; }

    // The model row behind a view index, through any proxies.
    static QModelIndex sourceIndex(const QModelIndex& index);

signals:
    void buttonClicked(int sourceRow);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool isHovered(const QModelIndex& index) const { return hovered_.isValid() && hovered_ == index; }
    // The width the card gets in its view.
    static int cardWidth(const QStyleOptionViewItem& option);

private:
    bool permitted_ = false;
    QPersistentModelIndex hovered_;
    QPersistentModelIndex pressed_;
};

// A recipe: name, subtitle, Active pill and Produce button; output, unit
// cost and materials chips; the component table.
class RecipeCardDelegate : public ProductionCardDelegate
{
    Q_OBJECT
public:
    explicit RecipeCardDelegate(const ProductionProvider& provider, QObject* parent = nullptr)
        : ProductionCardDelegate(parent), provider_(provider) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QRect buttonRect(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const ProductionProvider& provider_;
};

// An order: number, subtitle, status pill and Complete button; five chips;
// the materials it consumed.
class OrderCardDelegate : public ProductionCardDelegate
{
    Q_OBJECT
public:
    explicit OrderCardDelegate(const ProductionProvider& provider, QObject* parent = nullptr)
        : ProductionCardDelegate(parent), provider_(provider) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QRect buttonRect(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool buttonEnabled(const QModelIndex& index) const override;

private:
    const ProductionProvider& provider_;
};

// A list row: round badge, title over subtitle, and a bold figure over a
// muted one at the trailing edge. Serves the Materials and History tabs.
class ListRowDelegate : public ProductionCardDelegate
{
    Q_OBJECT
public:
    struct Row
    {
        ui::Icon glyph;
        QColor foreground, background;
        QString title, subtitle, figure, detail;
    };
    using RowOf = std::function<Row(int sourceRow)>;

    explicit ListRowDelegate(RowOf rowOf, QObject* parent = nullptr)
        : ProductionCardDelegate(parent), rowOf_(std::move(rowOf)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QRect buttonRect(const QStyleOptionViewItem&, const QModelIndex&) const override { return {}; }

private:
    RowOf rowOf_;
};

namespace productionui {
// The label of an order status in the active language, and its pill colour.
QString statusLabel(ProductionOrderStatus status);
QColor statusColor(ProductionOrderStatus status);
}  // namespace productionui
