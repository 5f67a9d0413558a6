#pragma once

#include "features/depot/models/depot.h"
#include "features/pos/models/pos_cart_line.h"
#include "ui/widgets/icons.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

class QAbstractItemView;

// How a cart line is drawn: a full-width card, a tile of a grid or a row of
// the cart table.
enum class CartItemLayout { list, grid, table };

// What a press on a part of a drawn line asks for.
enum class PosCartAction { None, Select, Depot, Quantity, Price, Total, Minus, Plus, Remove, Ttc, Edit };

struct PosCartHit
{
    PosCartAction action = PosCartAction::None;
    QRect rect;
};

// Sizes shared by the delegate and the panel's table header, so that the
// header's titles stand above their columns.
namespace poscart {
constexpr int kThumb = 40;
constexpr int kQtyColumn = 72;
constexpr int kPriceColumn = 104;
constexpr int kActionColumn = 32;
constexpr int kGap = 8;
constexpr int kTableRowHeight = 80;
constexpr int kListCardHeight = 132;
constexpr int kListDepotRow = 30;
constexpr int kListSpacing = 8;
constexpr int kGridBaseHeight = 258;
constexpr int kGridDepotRow = 30;

// 250 gives "250.00 DZD"; no thousands separator.
QString formatMoney(double value, const QString& currency);
// 3 gives "3", 2.5 gives "2.5", 0.235 gives "0.2".
QString formatQty(double value);
// The price type's label ("Wholesale Price", "Selling Price", ...).
QString priceTypeLabel(const QString& priceType, bool isPurchase = false);
// "-10%" or "-15.00 DZD".
QString discountText(const PosCartLine& line, const QString& currency);

// How a service type is marked, by the type in any case.
struct ServiceStyle
{
    QColor color;
    ui::Icon icon;
};
ServiceStyle serviceStyle(const QString& serviceType);
// "screen_repair" gives "Screen Repair": split at "_", each word
// capitalised, joined by blanks.
QString formatWords(const QString& key);
// The label of a device information field ("Device Name", "Brand", ...).
QString deviceFieldLabel(const QString& key);
// The fields a service card shows: those whose value is not blank.
QList<PosCartLine::DeviceField> shownDeviceFields(const PosCartLine& line);
// The amounts a service card shows: the unit price, the line's own total,
// and unit price x quantity struck through above it when a discount
// applies (empty otherwise); the duration as "45 min".
struct ServiceAmounts
{
    QString unitPrice, struckTotal, total, duration;
};
ServiceAmounts serviceAmounts(const PosCartLine& line, const QString& currency);
// Height of a service line's list card, which grows with its device
// information and notes.
int serviceListCardHeight(const PosCartLine& line, int width, const QFont& font);
}  // namespace poscart

// Paints the lines of a PosCartLineModel in one of the three layouts; the
// controls of a line are parts of the painting, and a press on one reports
// its action through `onAction` once the event has been handled.
class PosCartLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    PosCartLineDelegate(CartItemLayout layout, QAbstractItemView* view);

    CartItemLayout layoutKind() const { return layout_; }
    void setLayoutKind(CartItemLayout layout) { layout_ = layout; }
    void setTileWidth(int width) { tileWidth_ = width; }
    int tileWidth() const { return tileWidth_; }
    // The warehouses a line may be taken from; empty offers no choice.
    void setDepots(const QList<Depot>& depots) { depots_ = depots; }
    void setCurrency(const QString& currency) { currency_ = currency; }
    std::function<std::optional<qint64>(const PosCartLine&)> resolveDepot;
    std::function<void(int row, PosCartAction action, const QRect& globalRect)> onAction;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The parts of a line drawn in `rect`, in visual coordinates: painting,
    // presses and tooltips all read them. The first part that holds a point
    // is the one pressed; Select covers the whole line and comes last.
    static QList<PosCartHit> hits(CartItemLayout layout, const QRect& rect, const PosCartLine& line,
                                  Qt::LayoutDirection direction, bool offersDepots);
    static QRect hitRect(const QList<PosCartHit>& hits, PosCartAction action);
    static int gridTileHeight(bool offersDepots);

private:
    bool offersDepots() const { return !depots_.isEmpty(); }
    QString depotName(const PosCartLine& line) const;
    void paintList(QPainter* p, const QStyleOptionViewItem& option, const PosCartLine& line, bool selected,
                   const QList<PosCartHit>& hits) const;
    void paintTable(QPainter* p, const QStyleOptionViewItem& option, const PosCartLine& line, bool selected,
                    int row, const QList<PosCartHit>& hits) const;
    void paintGrid(QPainter* p, const QStyleOptionViewItem& option, const PosCartLine& line, bool selected,
                   const QList<PosCartHit>& hits) const;
    void paintServiceList(QPainter* p, const QStyleOptionViewItem& option, const PosCartLine& line, bool selected,
                          const QList<PosCartHit>& hits) const;
    void paintServiceTable(QPainter* p, const QStyleOptionViewItem& option, const PosCartLine& line, bool selected,
                           int row, const QList<PosCartHit>& hits) const;
    void paintServiceGrid(QPainter* p, const QStyleOptionViewItem& option, const PosCartLine& line, bool selected,
                          const QList<PosCartHit>& hits) const;
    void paintDepotBox(QPainter* p, const QRect& rect, const QStyleOptionViewItem& option,
                       const PosCartLine& line) const;

    CartItemLayout layout_;
    QAbstractItemView* view_;
    int tileWidth_ = 185;
    QList<Depot> depots_;
    QString currency_ = QStringLiteral("DZD");
};
