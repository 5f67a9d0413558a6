/*
 * Paints the production lists as cards: recipe cards, order cards and plain list rows, all drawn
 * through a Canvas that lays things out left to right and mirrors them for a right-to-left view.
 * For each delegate, sizeHint, paint and buttonRect rebuild the same layout from the same helpers
 * and the option font, so the measured height, the drawn card and the clickable button agree. Any
 * change to spacing in paint has to be repeated in sizeHint. Mouse events go through
 * ProductionCardDelegate::editorEvent, which tracks hover and press by persistent index and emits
 * buttonClicked with the source row. Items are found by unwrapping proxies down to the provider's
 * recipe or order model.
 */
#include "features/production/widgets/production_delegates.h"

#include "core/l10n/app_localizations.h"
#include "features/production/providers/production_provider.h"
#include "ui/theme/app_theme.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

using namespace productionui;

namespace productionui {

// Gives each order status its label through tr3, in the three languages the app uses.
QString statusLabel(ProductionOrderStatus s)
{
    switch (s) {
    case ProductionOrderStatus::draft: return tr3("Brouillon", "Draft", "مسودة");
    case ProductionOrderStatus::ready: return tr3("Prêt", "Ready", "جاهز");
    case ProductionOrderStatus::blocked: return tr3("Bloqué", "Blocked", "متوقف");
    case ProductionOrderStatus::inProgress: return tr3("En cours", "In progress", "قيد التنفيذ");
    case ProductionOrderStatus::completed: return tr3("Terminé", "Completed", "مكتمل");
    case ProductionOrderStatus::cancelled: return tr3("Annulé", "Cancelled", "ملغى");
    }
    // Reached only for a value that none of the cases names; the pill then shows no text.
    return {};
}

// Gives each status the colour of its pill; an unnamed value gets an invalid QColor.
QColor statusColor(ProductionOrderStatus s)
{
    switch (s) {
    case ProductionOrderStatus::draft: return QColor(colours::slate);
    case ProductionOrderStatus::ready: return QColor(colours::blue);
    case ProductionOrderStatus::blocked: return QColor(colours::red);
    case ProductionOrderStatus::inProgress: return QColor(colours::amber);
    case ProductionOrderStatus::completed: return QColor(colours::green);
    case ProductionOrderStatus::cancelled: return QColor(colours::darkSlate);
    }
    return {};
}

}  // namespace productionui

namespace {

// Room left beside the scroll bar, and between two cards.
constexpr int kSideRoom = 10;
// Each card is drawn kGap shorter than its row, so the gap is the empty strip at the bottom of
// every row.
constexpr int kGap = 12;

// Copies the base font, so the view's family is kept and only the pixel size and weight change.
QFont sized(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont f = base;
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

// Built from option.font on every call; sizeHint and paint must build it from the same font, or
// their measured heights drift apart.
struct Fonts
{
    explicit Fonts(const QFont& base)
        : title(sized(base, 17, QFont::Bold)), rowTitle(sized(base, 15, QFont::Bold)), muted(sized(base, 13)),
          chip(sized(base, 12)), pill(sized(base, 12, QFont::Bold)), button(sized(base, 14, QFont::Bold)),
          cell(sized(base, 13)), cellHeading(sized(base, 13, QFont::Bold)), heading(sized(base, 14, QFont::Bold)),
          consumption(sized(base, 13, QFont::DemiBold)), consumptionDetail(sized(base, 12)),
          consumptionCost(sized(base, 13, QFont::Bold))
    {
    }
    QFont title, rowTitle, muted, chip, pill, button, cell, cellHeading, heading, consumption, consumptionDetail,
        consumptionCost;
};

// Line height of a font; every row and block height below is a sum of these plus fixed padding.
int lineHeight(const QFont& f) { return QFontMetrics(f).height(); }
int textWidth(const QFont& f, const QString& text) { return QFontMetrics(f).horizontalAdvance(text); }

const QWidget* widgetOf(const QStyleOptionViewItem& option) { return option.widget; }

// Draws in coordinates laid out left to right inside `card`, mirrored for a
// right-to-left view.
class Canvas
{
public:
    // Saves the painter state on construction and restores it in the destructor, so a Canvas lives
    // within one paint call and leaves the painter as it found it.
    Canvas(QPainter* painter, const QStyleOptionViewItem& option, const QRect& card)
        : p(*painter), dir(option.direction), card(card), widget(option.widget)
    {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setLayoutDirection(dir);
    }
    ~Canvas() { p.restore(); }

    // Mirrors a rectangle inside the card when the direction is right to left, and leaves it
    // unchanged otherwise. For example, with a card at x 0 and width 300, a rectangle at x 18 and
    // width 100 becomes x 182, which is again 18 from the far edge.
    QRect vis(const QRect& r) const { return QStyle::visualRect(dir, card, r); }

    void text(const QRect& r, const QString& s, const QFont& f, const QColor& c, Qt::Alignment logical)
    {
        p.setFont(f);
        p.setPen(c);
        const QRect v = vis(r);
        // A text measured to fit exactly must not lose its last letters to rounding.
        const QFontMetrics metrics(f);
        const QString shown = metrics.horizontalAdvance(s) <= v.width() + 2 ? s : metrics.elidedText(s, Qt::ElideRight, v.width());
        // The box is widened by 2 pixels on each side, which gives a text inside the 2-pixel
        // tolerance the room to be drawn whole.
        p.drawText(v.adjusted(-2, 0, 2, 0), int(QStyle::visualAlignment(dir, logical)), shown);
        return;
        p.drawText(v, int(QStyle::visualAlignment(dir, logical)), shown);
    }

    // An invalid border colour means no outline. The half-pixel inset keeps a 1-pixel stroke on
    // pixel centres inside the rectangle.
    void box(const QRect& r, const QColor& fill, const QColor& border, qreal radius)
    {
        p.setPen(border.isValid() ? QPen(border, 1) : QPen(Qt::NoPen));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(vis(r)).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }

    // The mirror flag lets direction-sensitive icons flip in a right-to-left view.
    void glyph(const QRect& r, ui::Icon g, const QColor& c)
    {
        ui::paintIcon(p, g, QRectF(vis(r)), c, dir == Qt::RightToLeft);
    }

    // Draws a filled circle with the icon centred at 11/20 of its diameter. For example, a
    // 44-pixel badge gets a 24-pixel icon that is inset 10 pixels.
    void badge(const QRect& r, ui::Icon g, const QColor& fg, const QColor& bg)
    {
        const QRect v = vis(r);
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawEllipse(v);
        const int icon = v.width() * 11 / 20;
        const QRect inner(v.x() + (v.width() - icon) / 2, v.y() + (v.height() - icon) / 2, icon, icon);
        ui::paintIcon(p, g, QRectF(inner), fg, dir == Qt::RightToLeft);
    }

    QPainter& p;
    Qt::LayoutDirection dir;
    QRect card;
    const QWidget* widget;
};

// Without a widget, or on a light window, the colour is returned unchanged.
QColor pillText(const QColor& colour, const QWidget* w)
{
    // On a dark surface the darker tones need lifting to stay readable.
    const bool dark = w && w->palette().color(QPalette::Window).lightness() < 128;
    // A window lightness below 128 counts as dark. On a dark window, tones below 110 are lightened
    // to 170%.
    return dark && colour.lightness() < 110 ? colour.lighter(170) : colour;
}

// 12 pixels of padding at each end of the text, and 4 above and below it.
QSize pillSize(const Fonts& f, const QString& text) { return {12 + textWidth(f.pill, text) + 12, lineHeight(f.pill) + 8}; }

void drawPill(Canvas& c, const Fonts& f, const QRect& r, const QString& text, const QColor& colour)
{
    // A radius of half the height gives fully round ends. The fill is the colour at 10% opacity
    // and the text is the full colour.
    c.box(r, withOpacity(colour, 0.10), QColor(), r.height() / 2.0);
    c.text(r, text, f.pill, pillText(colour, c.widget), Qt::AlignCenter);
}

// Width is 16 padding, 16 icon, 8 gap, the text and 16 padding. Height is the taller of the text
// line and the icon, plus 8 above and below.
QSize buttonSize(const Fonts& f, const QString& text)
{
    return {16 + 16 + 8 + textWidth(f.button, text) + 16, qMax(lineHeight(f.button), 16) + 16};
}

void drawButton(Canvas& c, const Fonts& f, const QRect& r, ui::Icon g, const QString& text, bool enabled, bool hovered)
{
    // Falls back to the application palette when the option carries no widget.
    const QPalette& pal = c.widget ? c.widget->palette() : QApplication::palette();
    const QColor primary = pal.color(QPalette::Highlight);
    // A disabled button gets a faded WindowText fill and ink. Hovering darkens the highlight
    // colour by 10%.
    const QColor fill = !enabled ? withOpacity(pal.color(QPalette::WindowText), 0.12)
                                 : (hovered ? primary.darker(110) : primary);
    const QColor ink = enabled ? pal.color(QPalette::HighlightedText) : withOpacity(pal.color(QPalette::WindowText), 0.38);
    c.box(r, fill, QColor(), 8);
    // The icon, the gap and the text are centred as one block. The text starts 24 pixels after the
    // icon (16 icon plus 8 gap) and runs to the button's edge, so a text that is too long is
    // elided.
    const int content = 16 + 8 + textWidth(f.button, text);
    const int x = r.x() + (r.width() - content) / 2;
    c.glyph(QRect(x, r.y() + (r.height() - 16) / 2, 16, 16), g, ink);
    c.text(QRect(x + 24, r.y(), r.right() - x - 24, r.height()), text, f.button, ink, Qt::AlignLeft | Qt::AlignVCenter);
}

struct Chip
{
    ui::Icon glyph;
    QString text;
};

// Width is 8 padding, 14 icon, 6 gap, the text and 10 padding. Height is the taller of the icon
// and the text line, plus 8.
QSize chipSize(const Fonts& f, const Chip& chip)
{
    return {8 + 14 + 6 + textWidth(f.chip, chip.text) + 10, qMax(14, lineHeight(f.chip)) + 8};
}

// The chips flowing in rows of the given width; the rectangles start at `top`.
QList<QRect> flowChips(const Fonts& f, const QList<Chip>& chips, int left, int top, int width)
{
    QList<QRect> out;
    int x = left, y = top, line = 0;
    for (const Chip& chip : chips) {
        QSize size = chipSize(f, chip);
        size.setWidth(qMin(size.width(), width));
        if (x > left && x + size.width() > left + width) {
            x = left;
            y += line + 8;
            line = 0;
        }
        out << QRect(QPoint(x, y), size);
        x += size.width() + 8;
        line = qMax(line, size.height());
    }
    return out;
}

// Returns `top` for an empty list. It adds 1 because QRect::bottom() is inclusive.
int chipsBottom(const QList<QRect>& rects, int top)
{
    int bottom = top;
    for (const QRect& r : rects) bottom = qMax(bottom, r.bottom() + 1);
    return bottom;
}

// The text starts at 28, which is 8 padding, 14 icon and 6 gap. It may use 2 pixels of the right
// padding.
void drawChip(Canvas& c, const Fonts& f, const QRect& r, const Chip& chip)
{
    c.box(r, adaptiveMutedSurface(c.widget), adaptiveBorder(c.widget), 8);
    const QColor muted = adaptiveMutedText(c.widget);
    c.glyph(QRect(r.x() + 8, r.y() + (r.height() - 14) / 2, 14, 14), chip.glyph, muted);
    const QColor ink = c.widget ? c.widget->palette().color(QPalette::WindowText) : QColor(Qt::black);
    c.text(QRect(r.x() + 28, r.y(), r.width() - 28 - 10 + 2, r.height()), chip.text, f.chip, ink,
           Qt::AlignLeft | Qt::AlignVCenter);
}

// The first row of a card: titles at the start, then a pill and, when
// given, a button at the end.
struct HeadRow
{
    QRect title, subtitle, pill, button;
    int bottom = 0;
};

// Lays out from the trailing end: the button when its text is non-empty, a gap of 10, the pill,
// another 10, and the titles take what is left, never less than zero. With no button text,
// h.button stays a null rectangle of height 0. `bottom` is the taller of the two title lines and
// the pill or button.
HeadRow headRow(const Fonts& f, int left, int top, int width, const QString& pill, const QString& button)
{
    HeadRow h;
    int end = left + width;
    if (!button.isEmpty()) {
        const QSize b = buttonSize(f, button);
        h.button = QRect(end - b.width(), top, b.width(), b.height());
        end = h.button.left() - 10;
    }
    const QSize p = pillSize(f, pill);
    h.pill = QRect(end - p.width(), top, p.width(), p.height());
    end = h.pill.left() - 10;
    const int titleHeight = lineHeight(f.title), subHeight = lineHeight(f.muted);
    h.title = QRect(left, top, qMax(0, end - left), titleHeight);
    h.subtitle = QRect(left, top + titleHeight + 2, qMax(0, end - left), subHeight);
    h.bottom = top + qMax(titleHeight + 2 + subHeight, qMax(h.pill.height(), h.button.height()));
    return h;
}

// Text colour of the widget's palette, or black without a widget.
QColor ink(const QWidget* w) { return w ? w->palette().color(QPalette::WindowText) : QColor(Qt::black); }

// Lowercased because it follows a count in the chip, as in "3 materials".
QString materialsWord() { return tr3("Matières", "Materials", "المواد").toLower(); }

// The unit cost comes from the caller, which takes it from the provider.
QList<Chip> recipeChips(const ProductionRecipe& r, double unitCost)
{
    return {{ui::Icon::output, QStringLiteral("%1: %2 %3").arg(tr3("Sortie", "Output", "المخرجات"), quantity(r.outputQuantity),
                                                              r.finishedProductUnit)},
            {ui::Icon::money, QStringLiteral("%1: %2").arg(tr3("Coût unitaire", "Unit cost", "تكلفة الوحدة"), money(unitCost))},
            {ui::Icon::layers, QStringLiteral("%1 %2").arg(QString::number(r.components.size()), materialsWord())}};
}

// The cost chip is the sum of material, labor and overhead cost. The profit chip uses the order's
// own profit().
QList<Chip> orderChips(const ProductionOrder& o)
{
    return {{ui::Icon::calendar, dateTime(o.createdAt)},
            {ui::Icon::flag, QStringLiteral("%1: %2 %3").arg(tr3("Prévu", "Planned", "المخطط"), quantity(o.plannedQuantity),
                                                            o.finishedProductUnit)},
            {ui::Icon::checkCircle, QStringLiteral("%1: %2 %3").arg(tr3("Réalisé", "Produced", "المنتج"),
                                                                   quantity(o.producedQuantity), o.finishedProductUnit)},
            {ui::Icon::money, QStringLiteral("%1: %2").arg(tr3("Coût", "Cost", "التكلفة"),
                                                        money(o.materialCost + o.laborCost + o.overheadCost))},
            {ui::Icon::trendingUp, QStringLiteral("%1: %2").arg(tr3("Profit de production", "Production profit", "ربح الإنتاج"),
                                                             money(o.profit()))}};
}

// Returns null when the unwrapped index belongs to another model or its row is out of range;
// callers then draw nothing and report zero height.
const ProductionRecipe* recipeAt(const ProductionProvider& provider, const QModelIndex& index)
{
    const QModelIndex source = ProductionCardDelegate::sourceIndex(index);
    // recipeModel() is reached through a non-const provider, hence the cast.
    auto* model = const_cast<ProductionProvider&>(provider).recipeModel();
    if (source.model() != model || source.row() < 0 || source.row() >= model->rowCount()) return nullptr;
    return &model->at(source.row());
}

// The same lookup as recipeAt, done against the provider's order model.
const ProductionOrder* orderAt(const ProductionProvider& provider, const QModelIndex& index)
{
    const QModelIndex source = ProductionCardDelegate::sourceIndex(index);
    auto* model = const_cast<ProductionProvider&>(provider).orderModel();
    if (source.model() != model || source.row() < 0 || source.row() >= model->rowCount()) return nullptr;
    return &model->at(source.row());
}

// Card padding.
constexpr int kPadX = 18, kPadY = 16;

QString produceText() { return tr3("Produire", "Produce", "إنتاج"); }
QString completeText() { return tr3("Terminer", "Complete", "إكمال"); }
QString activeText(bool active) { return active ? tr3("Actif", "Active", "نشط") : tr3("Inactif", "Inactive", "غير نشط"); }

// A heading row is one line of text with 8 pixels above and below it.
int tableHeadingHeight(const Fonts& f) { return lineHeight(f.cellHeading) + 16; }
// A component row is a 1-pixel separator, two text lines (name and sku) and 8 pixels above and
// below; paint places its text at y + 1 + 8 to match.
int tableRowHeight(const Fonts& f) { return 1 + 2 * lineHeight(f.cell) + 16; }

// Name line plus detail line with no padding; the 8-pixel spacing between rows is added by the
// callers.
int consumptionRowHeight(const Fonts& f) { return lineHeight(f.consumption) + lineHeight(f.consumptionDetail); }

}  // namespace

// --- ProductionCardDelegate ---------------------------------------------------

QModelIndex ProductionCardDelegate::sourceIndex(const QModelIndex& index)
{
    // Unwraps any chain of proxy models, so the row that is looked up and emitted is always the
    // row of the base model.
    QModelIndex i = index;
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(i.model())) i = proxy->mapToSource(i);
    return i;
}

// Uses the viewport width, not the item rectangle, so cards follow the visible width. It keeps
// room beside the scroll bar and never goes below 200.
int ProductionCardDelegate::cardWidth(const QStyleOptionViewItem& option)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    return qMax(200, width - kSideRoom);
}

// An empty rectangle contains no point, so a delegate that keeps this version never reacts to
// clicks or hover.
QRect ProductionCardDelegate::buttonRect(const QStyleOptionViewItem&, const QModelIndex&) const { return {}; }

bool ProductionCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                         const QModelIndex& index)
{
    // Everything other than mouse events goes to the default handling.
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove
        && type != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Without permission the button rectangle is empty, so nothing counts as inside.
    const QRect button = permitted_ ? buttonRect(option, index) : QRect();
    // A point counts as inside only when it hits the button and the item allows the button.
    const bool inside = button.contains(mouse->position().toPoint()) && buttonEnabled(index);
    auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget));
    // Repaints and changes the cursor only when the hovered index changes. It returns false so the
    // view still handles the move.
    if (type == QEvent::MouseMove) {
        const QPersistentModelIndex now = inside ? QPersistentModelIndex(index) : QPersistentModelIndex();
        if (now != hovered_) {
            hovered_ = now;
            if (view) {
                view->viewport()->setCursor(inside ? Qt::PointingHandCursor : Qt::ArrowCursor);
                view->viewport()->update();
            }
        }
        return false;
    }
    // Clicks outside the button, or with another mouse button, are left to the view, for example
    // for selection.
    if (!inside || mouse->button() != Qt::LeftButton) return false;
    // A press or double click on the button is remembered and consumed.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        pressed_ = index;
        return true;
    }
    // The release emits only when the press was on the same index; the stored press is cleared
    // either way.
    const bool clicked = pressed_ == index;
    pressed_ = QPersistentModelIndex();
    if (clicked) emit buttonClicked(sourceIndex(index).row());
    return true;
}

// --- RecipeCardDelegate ---------------------------------------------------------

QSize RecipeCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Reproduces paint's layout: the head row, a 12 gap, the flowed chips, a 12 gap, then the
    // table, padding and the gap. A missing recipe gives a zero-height row.
    const ProductionRecipe* r = recipeAt(provider_, index);
    const int width = cardWidth(option);
    if (!r) return {width, 0};
    const Fonts f(option.font);
    const int inner = width - 2 * kPadX;
    const HeadRow head = headRow(f, kPadX, kPadY, inner, activeText(r->isActive), permitted() ? produceText() : QString());
    const int chipsTop = head.bottom + 12;
    const int chipsEnd = chipsBottom(flowChips(f, recipeChips(*r, provider_.recipeUnitCost(*r)), kPadX, chipsTop, inner), chipsTop);
    // Table height is a 2-pixel border plus the heading plus one row per component; with 3
    // components that is 2 + heading + 3 rows.
    const int table = 2 + tableHeadingHeight(f) + int(r->components.size()) * tableRowHeight(f);
    return {width, chipsEnd + 12 + table + kPadY + kGap};
}

// Rebuilds the head row on a card placed at the origin and mirrors it within that card. It then
// moves the result to the item's position, using the same x as paint, so the hit area matches the
// drawn button.
QRect RecipeCardDelegate::buttonRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!permitted()) return {};
    const ProductionRecipe* r = recipeAt(provider_, index);
    if (!r) return {};
    const Fonts f(option.font);
    const int width = cardWidth(option);
    const int x = option.direction == Qt::RightToLeft ? option.rect.right() + 1 - width : option.rect.x();
    const QRect card0(0, 0, width, option.rect.height() - kGap);
    const HeadRow head = headRow(f, kPadX, kPadY, width - 2 * kPadX, activeText(r->isActive), produceText());
    return QStyle::visualRect(option.direction, card0, head.button).translated(x, option.rect.y());
}

void RecipeCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ProductionRecipe* r = recipeAt(provider_, index);
    if (!r) return;
    const Fonts f(option.font);
    const int width = cardWidth(option);
    // The card sits at the leading edge; the side room is at the trailing one.
    const int x = option.direction == Qt::RightToLeft ? option.rect.right() + 1 - width : option.rect.x();
    // The card height excludes kGap; the row's bottom strip stays empty.
    const QRect card(x, option.rect.y(), width, option.rect.height() - kGap);
    Canvas c(painter, option, card);
    const QWidget* w = option.widget;
    const int inner = width - 2 * kPadX;
    // Turns a card-local rectangle into view coordinates before Canvas mirrors it.
    auto at = [&](const QRect& local) { return local.translated(card.topLeft()); };

    c.box(card, adaptiveSurface(w), adaptiveBorder(w), 12);
    // Without permission the button text is empty, so the titles take the freed width.
    const HeadRow head = headRow(f, kPadX, kPadY, inner, activeText(r->isActive), permitted() ? produceText() : QString());
    c.text(at(head.title), r->name, f.title, ink(w), Qt::AlignLeft | Qt::AlignVCenter);
    c.text(at(head.subtitle), QStringLiteral("%1 - %2 - %3").arg(r->code, r->finishedProductName, r->workshopType), f.muted,
           adaptiveMutedText(w), Qt::AlignLeft | Qt::AlignVCenter);
    drawPill(c, f, at(head.pill), activeText(r->isActive), QColor(r->isActive ? colours::green : colours::slate));
    if (permitted()) drawButton(c, f, at(head.button), ui::Icon::play, produceText(), true, isHovered(index));

    const QList<Chip> chips = recipeChips(*r, provider_.recipeUnitCost(*r));
    const int chipsTop = head.bottom + 12;
    const QList<QRect> chipRects = flowChips(f, chips, kPadX, chipsTop, inner);
    for (int n = 0; n < chips.size(); ++n) drawChip(c, f, at(chipRects.at(n)), chips.at(n));

    // The component table: name and sku, quantity, waste, cost (3 : 1 : 1 : 1).
    const int top = chipsBottom(chipRects, chipsTop) + 12;
    const int headingHeight = tableHeadingHeight(f), rowHeight = tableRowHeight(f);
    const QRect table(kPadX, top, inner, 2 + headingHeight + int(r->components.size()) * rowHeight);
    c.box(at(table), QColor(Qt::transparent), adaptiveBorder(w), 8);
    c.box(at(QRect(table.x() + 1, table.y() + 1, table.width() - 2, headingHeight)), adaptiveMutedSurface(w), QColor(), 7);
    // The usable width excludes the 1-pixel border on each side.
    const int usable = table.width() - 2;
    // The last column takes the remainder, so the four widths add up to `usable` exactly. For
    // example, 601 splits into 300, 100, 100 and 101.
    const int columns[] = {usable * 3 / 6, usable / 6, usable / 6, usable - usable * 3 / 6 - 2 * (usable / 6)};
    // Sums the widths of the earlier columns for the x position and keeps 12 pixels of padding on
    // each side of the cell.
    auto cellRect = [&](int col, int y, int h) {
        int cx = table.x() + 1;
        for (int n = 0; n < col; ++n) cx += columns[n];
        return QRect(cx + 12, y, columns[col] - 24, h);
    };
    const QString headings[] = {tr3("Matière première", "Raw material", "مادة أولية"), tr3("Quantité", "Quantity", "الكمية"),
                                tr3("Perte %", "Waste %", "نسبة الهدر %"), tr3("Coût", "Cost", "التكلفة")};
    // The name column is aligned to the start and the numeric columns to the end.
    for (int col = 0; col < 4; ++col)
        c.text(at(cellRect(col, table.y() + 1, headingHeight)), headings[col], f.cellHeading, ink(w),
               (col == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    // Rows start below the top border and the heading.
    int y = table.y() + 1 + headingHeight;
    const int line = lineHeight(f.cell);
    for (const RecipeComponent& comp : r->components) {
        // Each row begins with a 1-pixel separator drawn directly on the painter and mirrored
        // through vis.
        c.p.setPen(Qt::NoPen);
        c.p.setBrush(adaptiveBorder(w));
        c.p.drawRect(c.vis(at(QRect(table.x() + 1, y, table.width() - 2, 1))));
        // The name and sku sit on two lines; the other columns are centred over the height of both
        // lines.
        const int cellTop = y + 1 + 8;
        c.text(at(cellRect(0, cellTop, line)), comp.rawProductName, f.cell, ink(w), Qt::AlignLeft | Qt::AlignVCenter);
        c.text(at(cellRect(0, cellTop + line, line)), comp.rawProductSku, f.cell, ink(w), Qt::AlignLeft | Qt::AlignVCenter);
        const int mid = cellTop;
        const int both = 2 * line;
        c.text(at(cellRect(1, mid, both)), QStringLiteral("%1 %2").arg(quantity(comp.quantityPerBatch), comp.rawProductUnit),
               f.cell, ink(w), Qt::AlignRight | Qt::AlignVCenter);
        c.text(at(cellRect(2, mid, both)), QString::number(comp.wastePercent, 'f', 1) + QLatin1Char('%'), f.cell, ink(w),
               Qt::AlignRight | Qt::AlignVCenter);
        // Shows the per-batch quantity times the unit cost; the waste percentage is not applied
        // here.
        c.text(at(cellRect(3, mid, both)), money(comp.quantityPerBatch * comp.unitCost), f.cell, ink(w),
               Qt::AlignRight | Qt::AlignVCenter);
        y += rowHeight;
    }
}

// --- OrderCardDelegate ----------------------------------------------------------

bool OrderCardDelegate::buttonEnabled(const QModelIndex& index) const
{
    // Missing or closed orders disable the button, so editorEvent ignores clicks and hover on it.
    const ProductionOrder* o = orderAt(provider_, index);
    return o && !o->isClosed();
}

// Mirrors paint: the head row, the chips, and, only when there are consumptions, the consumption
// block.
QSize OrderCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ProductionOrder* o = orderAt(provider_, index);
    const int width = cardWidth(option);
    if (!o) return {width, 0};
    const Fonts f(option.font);
    const int inner = width - 2 * kPadX;
    const HeadRow head = headRow(f, kPadX, kPadY, inner, statusLabel(o->status), permitted() ? completeText() : QString());
    const int chipsTop = head.bottom + 12;
    int bottom = chipsBottom(flowChips(f, orderChips(*o), kPadX, chipsTop, inner), chipsTop);
    if (!o->consumptions.isEmpty()) {
        const int rows = int(o->consumptions.size());
        // 12 gap, heading, 12 gap, then a box with 8 padding top and bottom, the rows and 8
        // between rows. For example, 2 rows add 12 + heading + 12 + 16 + 2 rows + 8.
        bottom += 12 + lineHeight(f.heading) + 12 + 16 + rows * consumptionRowHeight(f) + (rows - 1) * 8;
    }
    return {width, bottom + kPadY + kGap};
}

// The same placement as for recipes with the complete label. The rectangle exists even for closed
// orders; editorEvent rules those out through buttonEnabled.
QRect OrderCardDelegate::buttonRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!permitted()) return {};
    const ProductionOrder* o = orderAt(provider_, index);
    if (!o) return {};
    const Fonts f(option.font);
    const int width = cardWidth(option);
    const int x = option.direction == Qt::RightToLeft ? option.rect.right() + 1 - width : option.rect.x();
    const QRect card0(0, 0, width, option.rect.height() - kGap);
    const HeadRow head = headRow(f, kPadX, kPadY, width - 2 * kPadX, statusLabel(o->status), completeText());
    return QStyle::visualRect(option.direction, card0, head.button).translated(x, option.rect.y());
}

void OrderCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ProductionOrder* o = orderAt(provider_, index);
    if (!o) return;
    const Fonts f(option.font);
    const int width = cardWidth(option);
    const int x = option.direction == Qt::RightToLeft ? option.rect.right() + 1 - width : option.rect.x();
    const QRect card(x, option.rect.y(), width, option.rect.height() - kGap);
    Canvas c(painter, option, card);
    const QWidget* w = option.widget;
    const int inner = width - 2 * kPadX;
    auto at = [&](const QRect& local) { return local.translated(card.topLeft()); };

    c.box(card, adaptiveSurface(w), adaptiveBorder(w), 12);
    const HeadRow head = headRow(f, kPadX, kPadY, inner, statusLabel(o->status), permitted() ? completeText() : QString());
    c.text(at(head.title), o->number, f.title, ink(w), Qt::AlignLeft | Qt::AlignVCenter);
    c.text(at(head.subtitle), QStringLiteral("%1 - %2").arg(o->recipeName, o->finishedProductName), f.muted,
           adaptiveMutedText(w), Qt::AlignLeft | Qt::AlignVCenter);
    drawPill(c, f, at(head.pill), statusLabel(o->status), statusColor(o->status));
    if (permitted())
        drawButton(c, f, at(head.button), ui::Icon::check, completeText(), !o->isClosed(), isHovered(index) && !o->isClosed());

    const QList<Chip> chips = orderChips(*o);
    const int chipsTop = head.bottom + 12;
    const QList<QRect> chipRects = flowChips(f, chips, kPadX, chipsTop, inner);
    for (int n = 0; n < chips.size(); ++n) drawChip(c, f, at(chipRects.at(n)), chips.at(n));
    // Without consumptions the card ends after the chips, as in sizeHint.
    if (o->consumptions.isEmpty()) return;

    int y = chipsBottom(chipRects, chipsTop) + 12;
    c.text(at(QRect(kPadX, y, inner, lineHeight(f.heading))),
           tr3("Consommation matière", "Material consumption", "استهلاك المواد"), f.heading, ink(w),
           Qt::AlignLeft | Qt::AlignVCenter);
    y += lineHeight(f.heading) + 12;
    const int rows = int(o->consumptions.size());
    const int rowHeight = consumptionRowHeight(f);
    // The box height matches sizeHint: 8 padding top and bottom, the rows, and 8 between rows.
    c.box(at(QRect(kPadX, y, inner, 16 + rows * rowHeight + (rows - 1) * 8)), adaptiveMutedSurface(w), QColor(), 8);
    y += 8;
    for (const MaterialConsumption& m : o->consumptions) {
        const QString cost = money(m.totalCost);
        // The cost is measured first so that the name and quantity get what remains: the inner
        // width less 12 padding on each side, the cost width and a 12 gap.
        const int costWidth = textWidth(f.consumptionCost, cost);
        const int textRoom = inner - 24 - costWidth - 12;
        c.text(at(QRect(kPadX + 12, y, textRoom, lineHeight(f.consumption))), m.productName, f.consumption, ink(w),
               Qt::AlignLeft | Qt::AlignVCenter);
        c.text(at(QRect(kPadX + 12, y + lineHeight(f.consumption), textRoom, lineHeight(f.consumptionDetail))),
               QStringLiteral("%1 %2").arg(quantity(m.quantity), m.unit), f.consumptionDetail, adaptiveMutedText(w),
               Qt::AlignLeft | Qt::AlignVCenter);
        // The cost spans both lines of the row and is vertically centred.
        c.text(at(QRect(kPadX + inner - 12 - costWidth, y, costWidth, rowHeight)), cost, f.consumptionCost, ink(w),
               Qt::AlignRight | Qt::AlignVCenter);
        y += rowHeight + 8;
    }
}

// --- ListRowDelegate -------------------------------------------------------------

QSize ListRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The height does not depend on the item: 12 above and below the taller of the 44-pixel badge
    // and the two text lines, plus the gap.
    const Fonts f(option.font);
    const int text = lineHeight(f.rowTitle) + 2 + lineHeight(f.muted);
    return {cardWidth(option), 12 + qMax(44, text) + 12 + kGap};
}

void ListRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Row contents come from the rowOf_ callback, keyed by the source row.
    const Row row = rowOf_(sourceIndex(index).row());
    const Fonts f(option.font);
    const int width = cardWidth(option);
    const int x = option.direction == Qt::RightToLeft ? option.rect.right() + 1 - width : option.rect.x();
    const QRect card(x, option.rect.y(), width, option.rect.height() - kGap);
    Canvas c(painter, option, card);
    const QWidget* w = option.widget;
    auto at = [&](const QRect& local) { return local.translated(card.topLeft()); };

    c.box(card, adaptiveSurface(w), adaptiveBorder(w), 12);
    const int h = card.height();
    c.badge(at(QRect(16, (h - 44) / 2, 44, 44)), row.glyph, row.foreground, row.background);
    // The trailing column is as wide as the wider of figure and detail, so the two right-align
    // together. The leading text gets the rest, never below zero.
    const int trailing = qMax(textWidth(f.rowTitle, row.figure), textWidth(f.muted, row.detail));
    const int textLeft = 16 + 44 + 14;
    const int trailLeft = width - 16 - trailing;
    const int textRoom = qMax(0, trailLeft - 14 - textLeft);
    const int block = lineHeight(f.rowTitle) + 2 + lineHeight(f.muted);
    // The two-line text block is centred vertically in the card.
    const int top = (h - block) / 2;
    c.text(at(QRect(textLeft, top, textRoom, lineHeight(f.rowTitle))), row.title, f.rowTitle, ink(w),
           Qt::AlignLeft | Qt::AlignVCenter);
    c.text(at(QRect(textLeft, top + lineHeight(f.rowTitle) + 2, textRoom, lineHeight(f.muted))), row.subtitle, f.muted,
           adaptiveMutedText(w), Qt::AlignLeft | Qt::AlignVCenter);
    c.text(at(QRect(trailLeft, top, trailing, lineHeight(f.rowTitle))), row.figure, f.rowTitle, ink(w),
           Qt::AlignRight | Qt::AlignVCenter);
    c.text(at(QRect(trailLeft, top + lineHeight(f.rowTitle) + 2, trailing, lineHeight(f.muted))), row.detail, f.muted,
           adaptiveMutedText(w), Qt::AlignRight | Qt::AlignVCenter);
}
