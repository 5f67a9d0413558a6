#pragma once

#include "features/pos/providers/pos_depot_stock_provider.h"
#include "features/product/models/product.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <optional>

// The products of a tile grid, in the order handed in (the list is shared,
// not copied).
class PosProductListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { ProductIdRole = Qt::UserRole + 1, ImagePathRole };
    using QAbstractListModel::QAbstractListModel;

    void setProducts(const QList<Product>& products);
    const QList<Product>& products() const { return products_; }
    const Product& productAt(int row) const { return products_.at(row); }
    QList<qint64> productIds() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<Product> products_;
};

// What a product tile shows of the stock: the current warehouse's quantity,
// the other warehouses' lines and the outline.
struct PosTileStock
{
    enum class Outline { neutral, low, out };
    double quantity = 0;
    QStringList otherDepots;  // "<name>: <quantity> <unit>"
    Outline outline = Outline::neutral;

    // From the stock rows read for the product (none while they load,
    // `failed` when the read failed).
    static PosTileStock of(const Product& product, const QList<PosDepotStock>* rows, bool failed,
                           std::optional<qint64> currentDepotId);
};

// Paints the product tiles of the categories view: picture, name, price,
// the stock of the current warehouse and of the others, outlined red when
// the current warehouse has none and orange when it runs low.
class PosProductTileDelegate : public QStyledItemDelegate
{
public:
    PosProductTileDelegate(const PosDepotStockProvider* stocks, QObject* parent = nullptr);
    void setTileSize(QSize size) { size_ = size; }
    void setCurrentDepotId(std::optional<qint64> id) { depotId_ = id; }
    void setCurrency(const QString& currency) { currency_ = currency; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QPointer<const PosDepotStockProvider> stocks_;
    QSize size_{160, 188};
    std::optional<qint64> depotId_;
    QString currency_ = QStringLiteral("DZD");
};

// Paints the compact tiles of the favourites view: picture with a star,
// "Out of Stock" on an empty one, name and price.
class PosFavoriteTileDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setTileSize(QSize size) { size_ = size; }
    void setCurrency(const QString& currency) { currency_ = currency; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QSize size_{120, 130};
    QString currency_ = QStringLiteral("DZD");
};

namespace posimage {
// Draws the picture at `path` (decoded `decodeWidth` wide) to cover `box`,
// clipped to `clip`; while it loads a light box with a small ring, on
// failure `fallback` is called. True when the picture was drawn.
bool paintCover(QPainter& painter, const QString& path, int decodeWidth, const QRectF& box, const QPainterPath& clip,
                const QColor& loadingFill);
}  // namespace posimage
