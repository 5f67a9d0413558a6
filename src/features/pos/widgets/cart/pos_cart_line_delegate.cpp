/*
 * Draws each line of a point-of-sale cart in one of three layouts (list card, table row or grid
 * tile) and turns presses and tooltip requests on a line into actions. hits() lays out the
 * pressable rectangles of a line for a given layout, direction and depot option. paint() computes
 * that list once and hands it to the painter for the layout and line kind, and editorEvent() and
 * helpEvent() rebuild the same list to find the part under the pointer, so what is drawn and what
 * can be pressed share one layout. Product lines and service lines have separate painters; a
 * service list card grows with its device fields and notes, and serviceGeometry() measures that
 * for sizeHint(), hits() and paintServiceList() alike. The poscart helpers format amounts,
 * quantities and labels, and the anonymous helpers draw boxes, chips, buttons, wrapped text and
 * cached thumbnails in the current theme's colours.
 */
#include "features/pos/widgets/cart/pos_cart_line_delegate.h"

#include "core/l10n/app_localizations.h"
#include "features/pos/widgets/cart/pos_cart_line_model.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <cmath>
#include <numeric>

// ------------------------------------------------------------------ formats

QString poscart::formatMoney(double value, const QString& currency)
{
    // Always two decimals, then a space and the currency as given: 12.5 with currency C gives
    // "12.50 C".
    return QString::number(value, 'f', 2) + QLatin1Char(' ') + currency;
}

// Whole values drop the decimals and others keep one: 3.0 gives "3" and 2.5 gives "2.5".
QString poscart::formatQty(double value)
{
    return value == std::floor(value) ? QString::number(qint64(value)) : QString::number(value, 'f', 1);
}

// The four named types are checked first and ignore isPurchase; only a plain or unknown type falls
// through to the purchase or selling label, chosen by isPurchase.
QString poscart::priceTypeLabel(const QString& type, bool isPurchase)
{
    if (type == QLatin1String("wholesale")) return tr3("Prix de Gros", "Wholesale Price", "سعر الجملة");
    if (type == QLatin1String("semi_wholesale"))
        return tr3("Prix Semi-Gros", "Semi-Wholesale Price", "سعر نصف الجملة");
    if (type == QLatin1String("super_wholesale"))
        return tr3("Prix Super Gros", "Super Wholesale Price", "سعر الجملة الممتاز");
    if (type == QLatin1String("ttc")) return tr3("Prix TTC", "Price incl. Tax (TTC)", "السعر شامل الضريبة");
    if (isPurchase) return tr3("Prix d'achat", "Purchase Price", "سعر الشراء");
    return tr3("Prix de vente", "Selling Price", "سعر البيع");
}

// A positive percentage wins and is shown with no decimals, so 10 gives "-10%"; otherwise the
// fixed amount is shown through formatMoney, even when it is zero.
QString poscart::discountText(const PosCartLine& line, const QString& currency)
{
    if (line.customDiscountPercentage > 0)
        return QStringLiteral("-") + QString::number(line.customDiscountPercentage, 'f', 0) + QLatin1Char('%');
    return QStringLiteral("-") + formatMoney(line.customDiscountAmount, currency);
}

// The type is lowercased first, so "Repair" and "REPAIR" match alike; any other type, the empty
// one included, gets the fallback colour and the palette icon.
poscart::ServiceStyle poscart::serviceStyle(const QString& serviceType)
{
    const QString type = serviceType.toLower();
    if (type == QLatin1String("repair")) return {QColor(0xD9, 0x77, 0x06), ui::Icon::handyman};
    if (type == QLatin1String("maintenance")) return {QColor(0x25, 0x63, 0xEB), ui::Icon::gear};
    if (type == QLatin1String("installation")) return {QColor(0x05, 0x96, 0x69), ui::Icon::factory};
    if (type == QLatin1String("consultation")) return {QColor(0x93, 0x33, 0xEA), ui::Icon::person};
    return {QColor(0x64, 0x74, 0x8B), ui::Icon::palette};
}

// Empty pieces are dropped, so doubled or edge underscores leave no blank words:
// "device__SERIAL_no" gives "Device Serial No", and an empty key gives an empty string.
QString poscart::formatWords(const QString& key)
{
    QStringList words;
    for (const QString& part : key.split(QLatin1Char('_'), Qt::SkipEmptyParts))
        words << part.left(1).toUpper() + part.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

// Only two keys have translated labels; every other key is shown as its own words through
// formatWords.
QString poscart::deviceFieldLabel(const QString& key)
{
    if (key == QLatin1String("device_name")) return tr3("Nom de l'appareil", "Device Name", "اسم الجهاز");
    if (key == QLatin1String("problem"))
        return tr3("Description du problème", "Problem description", "وصف المشكلة");
    return formatWords(key);
}

// The parsed order is kept and only fields whose value is blank after trimming are dropped, so
// geometry and painting walk exactly the same rows.
QList<PosCartLine::DeviceField> poscart::shownDeviceFields(const PosCartLine& line)
{
    QList<PosCartLine::DeviceField> shown;
    for (const PosCartLine::DeviceField& field : PosCartLine::parseDeviceInfo(line.deviceInfo))
        if (!field.second.trimmed().isEmpty()) shown << field;
    return shown;
}

namespace {

// Geometry of a service line's list card, shared by painting and presses:
// the upper part grows with the device rows and the notes.
// The device rows share one label column, as wide as the widest label
// (at most half the box).
int deviceLabelWidth(const QList<PosCartLine::DeviceField>& fields, const QFont& font, int inner)
{
    // The measuring font matches the label font paintServiceList draws with (1.5 pt smaller,
    // demibold, never under 6.5 pt), so the column fits the labels as drawn.
    QFont bold = font;
    bold.setPointSizeF(std::max(6.5, font.pointSizeF() - 1.5));
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics m(bold);
    int widest = 0;
    for (const auto& field : fields)
        widest = std::max(widest, m.horizontalAdvance(poscart::deviceFieldLabel(field.first) + QStringLiteral(":")) + 8);
    // With inner 364, a widest label of 120 px gives 120, while one of 250 px is capped at 182,
    // half the box.
    return std::min(inner / 2, widest);
}

// Offsets are measured from the card's top edge. Without device rows deviceTop and deviceHeight
// stay 0, and without notes notesTop stays 0; callers test rowHeights and notes rather than these
// values.
struct ServiceListGeometry
{
    int labelWidth = 0;
    QList<int> rowHeights;  // one per shown device field
    int deviceTop = 0, deviceHeight = 0;
    int notesTop = 0;
    int lowerTop = 0;
    // The card's full height, not counting the list spacing that sizeHint adds under it.
    int height = 0;
};

ServiceListGeometry serviceGeometry(const PosCartLine& line, int width, const QFont& font)
{
    ServiceListGeometry g;
    QFont small = font;
    small.setPointSizeF(std::max(6.5, font.pointSizeF() - 1.5));
    const QFontMetrics m(small);
    // The card width less its 20 px of side margins and the device box's 16 px of padding, never
    // below 80.
    const int inner = std::max(80, width - 20 - 16);
    // 58 px leaves room above the device box for the icon square, the name and the chip row that
    // paintServiceList draws at top + 32, 18 px high.
    int y = 58;
    const QList<PosCartLine::DeviceField> fields = poscart::shownDeviceFields(line);
    g.labelWidth = deviceLabelWidth(fields, font, inner);
    for (const auto& [key, value] : fields) {
        const int labelWidth = g.labelWidth;
        // A value wider than its column gets two lines, never more; paintServiceList reads the
        // same height back, wraps into those two lines and elides the rest.
        const int lines = m.horizontalAdvance(value.simplified()) > inner - labelWidth ? 2 : 1;
        g.rowHeights << lines * m.height() + 2;
    }
    if (!g.rowHeights.isEmpty()) {
        g.deviceTop = y;
        // The 8 px are the box's padding: painting starts the first row 4 px below the box top.
        g.deviceHeight = 8 + std::accumulate(g.rowHeights.cbegin(), g.rowHeights.cend(), 0);
        y += g.deviceHeight + 6;
    }
    // Notes take a single line, however long; painting elides them.
    if (!line.notes.isEmpty()) {
        g.notesTop = y;
        y += m.height() + 6;
    }
    g.lowerTop = y;
    // The lower row's boxes are 50 px tall, with 10 px under them. Example with width 400, a font
    // 14 px high, one short and one long field, and notes: rows 16 and 30, device box 58 to 112,
    // notes at 118, lower row at 138, height 198.
    g.height = y + 50 + 10;
    return g;
}

}  // namespace

poscart::ServiceAmounts poscart::serviceAmounts(const PosCartLine& line, const QString& currency)
{
    // The struck total is empty unless the line has a positive discount; paintServiceList tests
    // that emptiness to decide whether to draw it.
    return {formatMoney(line.unitPrice, currency),
            line.discount > 0 ? formatMoney(line.unitPrice * line.quantity, currency) : QString(),
            formatMoney(line.total, currency), QString::number(line.serviceDuration()) + QStringLiteral(" min")};
}

int poscart::serviceListCardHeight(const PosCartLine& line, int width, const QFont& font)
{
    // sizeHint uses this to size a service list row, and hits() uses the same geometry's lowerTop,
    // so both agree on where the lower row sits.
    return serviceGeometry(line, width, font).height;
}

namespace {

using poscart::formatMoney;
using poscart::formatQty;

QString levelText(int level)
{
    // The level number is appended after the translated words, e.g. level 2 gives the label
    // followed by "2".
    return tr3("Niveau de colisage ", "Collisage Level ", "مستوى التعبئة ") + QString::number(level);
}

QString detailLine(const PosCartLine& line, const QString& currency, bool withDiscount)
{
    // Variant, packaging level (only when above 0) and, when withDiscount is set, the discount are
    // joined with " · "; an empty result tells callers to skip the detail row.
    QStringList parts;
    if (const ProductVariant* v = line.variant()) parts << v->variantType + QLatin1Char(' ') + v->variantValue;
    if (line.level > 0) parts << levelText(line.level);
    if (withDiscount && line.isDiscountApplied) parts << poscart::discountText(line, currency);
    return parts.join(QStringLiteral(" · "));
}

QString firstImage(const Product& product)
{
    // Blank entries are skipped and the first usable path is returned trimmed; no usable path
    // gives an empty string, which thumbnail() turns into no picture.
    for (const QString& path : product.imagePaths)
        if (!path.trimmed().isEmpty()) return path.trimmed();
    return {};
}

// A local picture, scaled once and kept; a network address has no local
// copy to show here and falls back to the drawn placeholder.
QPixmap thumbnail(const QString& path, const QSize& size)
{
    // An empty path or a web address returns a null pixmap straight away, so nothing is looked up
    // or cached for it.
    if (path.isEmpty() || path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://")))
        return {};
    // The key includes the requested size, so each size of one picture is scaled and cached on its
    // own.
    const QString key = QStringLiteral("poscart:%1:%2x%3").arg(path).arg(size.width()).arg(size.height());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    QPixmap source(path);
    if (source.isNull()) {
        // A path that fails to load is cached as a 1×1 pixmap, so later paints find it and skip
        // the disk read; hasThumbnail() treats that marker as no picture.
        QPixmapCache::insert(key, QPixmap(1, 1));
        return {};
    }
    // Scaling expands to cover the whole size, so one side may overshoot; callers centre the
    // result and clip it to their rounded rectangle.
    pixmap = source.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

bool hasThumbnail(const QPixmap& pixmap)
{
    // Null means no usable path, and a width of 1 is the cached marker of a failed load; both mean
    // the placeholder is drawn.
    return !pixmap.isNull() && pixmap.width() > 1;
}

// Leading and trailing follow the painter's layout direction, so kStart is the left edge in a
// left-to-right cart and the right edge in an Arabic one.
const Qt::Alignment kStart = Qt::AlignLeading | Qt::AlignVCenter;
const Qt::Alignment kEnd = Qt::AlignTrailing | Qt::AlignVCenter;

struct Ink
{
    QColor text, muted, primary, secondary, error, card, border, surface;
    bool dark = false;
};

// The muted and border colours adapt to the view's window, which is null when there is no view;
// the card colour falls back to the surface colour when the theme leaves it invalid.
Ink inkFor(const QWidget* view)
{
    const ThemeData& t = AppTheme::current();
    const QWidget* context = view ? view->window() : nullptr;
    return {t.onSurface, adaptiveMutedText(context), t.primary, t.secondary, t.error,
            t.card.isValid() ? t.card : t.surface, adaptiveBorder(context), t.surface, t.dark};
}

// The size never drops under 6.5 pt: a 9 pt base with delta -1.5 gives 7.5 pt, a 7 pt base gives
// 6.5 pt.
QFont sized(QFont font, double delta, int weight = QFont::Normal)
{
    font.setPointSizeF(std::max(6.5, font.pointSizeF() + delta));
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Text drawn in `rect` with the direction of the option; amounts and
// quantities keep reading left to right.
void text(QPainter* p, const QRect& rect, Qt::Alignment align, const QString& value, const QFont& font,
          const QColor& color, int lines = 1, bool ltr = false)
{
    p->setFont(font);
    p->setPen(color);
    const QFontMetrics m(font);
    // ltr adds the force-left-to-right flag, so a number with its currency does not get reordered
    // in a right-to-left layout.
    int flags = int(align) | (ltr ? Qt::TextForceLeftToRight : 0);
    // A single line is elided at the right edge when it does not fit the width.
    if (lines <= 1) {
        p->drawText(rect, flags, m.elidedText(value, Qt::ElideRight, rect.width()));
        return;
    }
    // Wrap into the lines there are room for, the last one cut.
    QStringList out;
    QString rest = value;
    // Each pass emits one line; the loop ends when the text runs out or the line budget is spent.
    while (!rest.isEmpty() && out.size() < lines) {
        // The last allowed line, or a remainder that already fits, is elided and ends the wrap.
        if (out.size() == lines - 1 || m.horizontalAdvance(rest) <= rect.width()) {
            out << m.elidedText(rest, Qt::ElideRight, rect.width());
            break;
        }
        int cut = rest.size();
        while (cut > 1 && m.horizontalAdvance(rest.left(cut)) > rect.width()) --cut;
        // The cut moves back to the last space before it when there is one, so words stay whole; a
        // single word too long for the width is split where it stops fitting, leaving at least one
        // character per line.
        const int space = rest.left(cut).lastIndexOf(QLatin1Char(' '));
        if (space > 0) cut = space;
        out << rest.left(cut);
        // The leading space at the break is trimmed so the next line starts flush.
        rest = rest.mid(cut).trimmed();
    }
    const int lineHeight = m.height();
    const int blockHeight = lineHeight * int(out.size());
    // The block is centred vertically in rect unless the caller asked for top alignment; a block
    // taller than rect starts at its top.
    int y = rect.top() + (align & Qt::AlignTop ? 0 : std::max(0, (rect.height() - blockHeight) / 2));
    // Each line is drawn top-aligned in its own slot, one font height apart.
    flags = (flags & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
    for (const QString& lineText : out) {
        p->drawText(QRect(rect.left(), y, rect.width(), lineHeight), flags, lineText);
        y += lineHeight;
    }
}

void box(QPainter* p, const QRect& rect, const QColor& fill, const QColor& border, qreal radius, qreal width = 1)
{
    p->setPen(border.isValid() ? QPen(border, width) : Qt::NoPen);
    p->setBrush(fill.isValid() ? fill : Qt::transparent);
    // The outline is inset by half the pen width, so a 2 px border stays inside rect instead of
    // spilling over by a pixel.
    const qreal inset = border.isValid() ? width / 2.0 : 0;
    p->drawRoundedRect(QRectF(rect).adjusted(inset, inset, -inset, -inset), radius, radius);
}

// A round button of a list card: the icon on its colour, stronger under the
// pointer.
void roundButton(QPainter* p, const QRect& rect, ui::Icon icon, const QColor& color, bool hovered)
{
    // The 13 px radius is half the 26 px buttons the list cards pass, which makes them circles.
    box(p, rect, withOpacity(color, hovered ? 0.20 : 0.10), {}, 13);
    ui::paintIcon(*p, icon, QRectF(rect.center().x() - 8, rect.center().y() - 8, 16, 16), color);
}

// A row of the cart table: shaded when selected or under the pointer, else
// alternately, with the divider under it.
void paintRowBackground(QPainter* p, const QRect& rect, const Ink& ink, bool selected, bool hover, int row)
{
    // Selection outranks hover, and hover outranks the alternating shade of even and odd rows.
    const QColor fill = selected ? withOpacity(ink.primary, 0.12)
                        : hover  ? withOpacity(ink.primary, 0.06)
                        : row % 2 == 0
                            ? ink.surface
                            : withOpacity(ink.dark ? ink.surface.lighter(140) : QColor(0xE6, 0xE8, 0xEC), 0.45);
    p->fillRect(rect, fill);
    p->setPen(QPen(withOpacity(ink.border, 0.25), 1));
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
}

// A tappable block: a small label, a bold value and an optional subtitle.
void chip(QPainter* p, const QRect& rect, const QColor& background, const QColor& foreground, const QString& label,
          const QString& value, const QString& subtitle, bool strike, const QFont& base, bool hover,
          double valueDelta = 0)
{
    // Under the pointer the background's opacity rises by 0.10, capped at fully opaque.
    box(p, rect, hover ? withOpacity(background, std::min(1.0, background.alphaF() + 0.10)) : background, {}, 8);
    const QRect inner = rect.adjusted(6, 3, -6, -3);
    const QFont small = sized(base, -1.5);
    const QFont bold = sized(base, valueDelta, QFont::Bold);
    const int hs = QFontMetrics(small).height(), hb = QFontMetrics(bold).height();
    // The label, value and optional subtitle are stacked as one block and centred vertically
    // within the padded chip.
    const int block = hs + hb + (subtitle.isEmpty() ? 0 : hs);
    int y = inner.top() + std::max(0, (inner.height() - block) / 2);
    text(p, QRect(inner.left(), y, inner.width(), hs), kStart, label, small, withOpacity(foreground, 0.8));
    y += hs;
    // The value is forced left to right, as it is always a number or amount.
    text(p, QRect(inner.left(), y, inner.width(), hb), kStart, value, bold, foreground, 1, true);
    y += hb;
    if (!subtitle.isEmpty()) {
        QFont sub = small;
        sub.setStrikeOut(strike);
        // A struck subtitle is an amount before discount, so it too reads left to right; an
        // unstruck one follows the layout direction.
        text(p, QRect(inner.left(), y, inner.width(), hs), kStart, subtitle, sub, withOpacity(foreground, 0.75), 1,
             strike);
    }
}

void tinyButton(QPainter* p, const QRect& rect, ui::Icon icon, const QColor& color, bool hover)
{
    // The background appears only under the pointer; otherwise just the 16 px icon is drawn,
    // centred.
    if (hover) box(p, rect, withOpacity(color, 0.14), {}, 6);
    const QRect glyph(rect.center().x() - 8, rect.center().y() - 8, 16, 16);
    ui::paintIcon(*p, icon, QRectF(glyph), color);
}

void percentButton(QPainter* p, const QRect& rect, const QColor& color, bool on, const QFont& base, bool hover)
{
    // When on, the tinted background stays and a check replaces the "%" sign.
    if (hover || on) box(p, rect, withOpacity(color, on ? 0.16 : 0.10), {}, 6);
    if (on) {
        ui::paintIcon(*p, ui::Icon::check, QRectF(rect.center().x() - 8, rect.center().y() - 8, 16, 16), color);
        return;
    }
    text(p, rect, Qt::AlignCenter, QStringLiteral("%"), sized(base, 1, QFont::Bold), color);
}

// A line drawn as its picture, or the placeholder: the icon on a soft tint.
void thumb(QPainter* p, const QRect& rect, const PosCartLine& line, const QColor& tint, bool letter,
           const QFont& base)
{
    // The picture is fetched at twice the drawn size and drawn into rect, so it is downscaled when
    // painted.
    const QPixmap picture = thumbnail(firstImage(line.product), rect.size() * 2);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect), 8, 8);
    p->save();
    p->setClipPath(clip);
    // The picture is centred and overflows rect on one axis; the rounded clip trims it.
    if (hasThumbnail(picture)) {
        const QSize shown = picture.size().scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(rect.center().x() - shown.width() / 2, rect.center().y() - shown.height() / 2,
                           shown.width(), shown.height());
        p->drawPixmap(target, picture);
        p->restore();
        return;
    }
    // The tint fills the clipped rounded shape, and the painter is restored before the outline so
    // the border is not clipped.
    p->fillRect(rect, withOpacity(tint, 0.12));
    p->restore();
    box(p, rect, {}, withOpacity(tint, 0.18), 8);
    if (letter) {
        // With letter set the placeholder shows the product's first letter in upper case, or "?"
        // for a blank name; without it, a box icon half the rect's shorter side.
        const QString name = line.product.name.trimmed();
        text(p, rect, Qt::AlignCenter, name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(),
             sized(base, 2, QFont::Bold), tint);
    } else {
        const int side = std::min(rect.width(), rect.height()) / 2;
        ui::paintIcon(*p, ui::Icon::box,
                      QRectF(rect.center().x() - side / 2.0, rect.center().y() - side / 2.0, side, side), tint);
    }
}

// "Tax :19.00%": the tooltip's text without its brackets.
QString ttcLabel(const PosCartLine& line)
{
    QString label = tr3("Taxe (", "Tax (", "الضريبة (") + QString::number(line.product.taxRate, 'f', 2)
                    + QStringLiteral("%)");
    label.replace(QLatin1Char('('), QLatin1Char(':')).remove(QLatin1Char(')'));
    return label;
}

QString actionTip(PosCartAction action, const PosCartLine& line)
{
    // Select and any other action give an empty tip, on which helpEvent stops and falls back to
    // the default; Minus and Plus share one tip.
    switch (action) {
    case PosCartAction::Quantity: return tr3("Mettre à jour la quantité", "Update Quantity", "تحديث الكمية");
    case PosCartAction::Price:
        if (line.isService()) return tr3("Prix unitaire", "Unit Price", "سعر الوحدة");
        return tr3("Mettre à jour le prix", "Update Price", "تحديث السعر");
    case PosCartAction::Edit: return tr3("Modifier", "Edit", "تعديل");
    case PosCartAction::Total: return tr3("Total", "Total", "الإجمالي");
    case PosCartAction::Minus:
    case PosCartAction::Plus: return tr3("Quantité", "Quantity", "الكمية");
    case PosCartAction::Remove: return tr3("Supprimer", "Remove", "إزالة");
    case PosCartAction::Depot: return tr3("Dépôt", "Depot", "مستودع");
    case PosCartAction::Ttc:
        return tr3("Taxe (", "Tax (", "الضريبة (") + QString::number(line.product.taxRate, 'f', 2)
               + QStringLiteral("%)");
    default: return {};
    }
}

}  // namespace

// ------------------------------------------------------------------ geometry

int PosCartLineDelegate::gridTileHeight(bool offersDepots)
{
    // The depot row is added only when depots are offered.
    return poscart::kGridBaseHeight + (offersDepots ? poscart::kGridDepotRow : 0);
}

// Returns the first entry with that action, or an empty invalid rect when there is none; callers
// test isValid() to skip optional parts such as the TTC button. Product list cards carry two
// Quantity entries, and this returns the first, the 56×50 box.
QRect PosCartLineDelegate::hitRect(const QList<PosCartHit>& hits, PosCartAction action)
{
    for (const PosCartHit& hit : hits)
        if (hit.action == action) return hit.rect;
    return {};
}

QList<PosCartHit> PosCartLineDelegate::hits(CartItemLayout layout, const QRect& rect, const PosCartLine& line,
                                            Qt::LayoutDirection direction, bool offersDepots)
{
    using namespace poscart;
    QList<PosCartHit> out;
    // Only a product with a positive tax rate gets the TTC toggle.
    const bool taxed = line.product.taxRate > 0;
    // Every rect below is built left to right and mirrored inside rect by visualRect, so one
    // layout serves both directions.
    const auto add = [&](PosCartAction action, const QRect& logical) {
        out << PosCartHit{action, QStyle::visualRect(direction, rect, logical)};
    };
    // Service lines get no minus, plus or TTC parts; an edit button takes their place.
    if (line.isService()) {
        if (layout == CartItemLayout::list) {
            // No warehouse here: a service takes no stock.
            const QRect card = rect.adjusted(2, 0, -2, -kListSpacing);
            // The lower row sits where serviceGeometry puts it for this card width, the same
            // offset paintServiceList draws at.
            const int y = card.top() + serviceGeometry(line, card.width(), QApplication::font()).lowerTop;
            const QRect remove(card.right() - 8 - 26, y + 12, 26, 26);
            const QRect edit(remove.left() - 30, y + 12, 26, 26);
            const QRect quantity(card.left() + 10, y, 56, 50);
            // The space between quantity and edit is split into two equal boxes, at least 40 px
            // each. Example: card 0 to 395 puts remove at 361, edit at 331 and quantity at 10 to
            // 65, so spare is 253 and each box 123 px wide.
            const int spare = edit.left() - 6 - (quantity.right() + 7);
            const int half = std::max(40, (spare - 6) / 2);
            add(PosCartAction::Price, QRect(quantity.right() + 7, y, half, 50));
            add(PosCartAction::Edit, edit);
            add(PosCartAction::Remove, remove);
            // Select covers the whole card and comes last: presses and tooltips take the first
            // matching rect, so the buttons above it win.
            add(PosCartAction::Select, card);
            return out;
        }
        if (layout == CartItemLayout::table) {
            // The columns are laid from the trailing edge: actions, then price, then quantity
            // after a gap, and the name takes whatever is left after the thumbnail.
            const QRect r = rect.adjusted(kGap, kGap, -kGap, -kGap);
            const QRect actions(r.right() - kActionColumn + 1, r.top(), kActionColumn, r.height());
            const QRect price(actions.left() - kPriceColumn, r.top(), kPriceColumn, r.height());
            const QRect qty(price.left() - kGap - kQtyColumn, r.top(), kQtyColumn, r.height());
            const QRect name(r.left() + kThumb + kGap, r.top(), qty.left() - kGap - (r.left() + kThumb + kGap),
                             r.height());
            add(PosCartAction::Quantity, QRect(qty.left(), qty.top(), qty.width(), 40));
            add(PosCartAction::Price, QRect(price.left(), price.top(), price.width(), 40));
            add(PosCartAction::Total, QRect(price.left(), price.top() + 42, price.width(), 20));
            add(PosCartAction::Edit, QRect(actions.left() + 3, actions.top() + 2, 26, 24));
            add(PosCartAction::Remove, QRect(actions.left() + 3, actions.top() + 30, 26, 24));
            // The depot box sits along the bottom of the name column, 22 px high.
            if (offersDepots) add(PosCartAction::Depot, QRect(name.left(), name.bottom() - 21, name.width(), 22));
            add(PosCartAction::Select, rect);
            return out;
        }
        const QRect r = rect.adjusted(8, 0, -8, 0);
        // The same 34 to 66 split between quantity and price chips as product tiles use.
        const int chipWidth = (r.width() - 6) * 34 / 100;
        add(PosCartAction::Quantity, QRect(r.left(), rect.top() + 156, chipWidth, 44));
        add(PosCartAction::Price, QRect(r.left() + chipWidth + 6, rect.top() + 156, r.width() - chipWidth - 6, 44));
        add(PosCartAction::Total, QRect(r.left(), rect.top() + 204, r.width(), 20));
        add(PosCartAction::Edit, QRect(r.left(), rect.top() + 228, 26, 24));
        add(PosCartAction::Remove, QRect(r.right() - 25, rect.top() + 228, 26, 24));
        if (offersDepots) add(PosCartAction::Depot, QRect(r.left(), rect.top() + 258, r.width(), 24));
        add(PosCartAction::Select, rect);
        return out;
    }
    if (layout == CartItemLayout::list) {
        const QRect r = rect.adjusted(2, 0, -2, -kListSpacing);
        int top = r.top();
        if (offersDepots) {
            // The depot box starts past the icon and "Depot" label that paintList draws on that
            // row, and is at most 220 px wide.
            add(PosCartAction::Depot, QRect(r.left() + 90, top + 2, std::min(220, r.width() - 92), 24));
            top += kListDepotRow;
        }
        const QRect card(r.left(), top, r.width(), kListCardHeight);
        if (taxed) {
            // The TTC button is as wide as its label plus 28 px, at most 150, and sits at the
            // card's trailing top corner.
            const int width = std::min(150, QFontMetrics(QApplication::font()).horizontalAdvance(ttcLabel(line)) + 28);
            add(PosCartAction::Ttc, QRect(card.right() - 10 - width, card.top() + 10, width, 22));
        }
        const int y = card.top() + 72;
        const QRect remove(card.right() - 8 - 26, y + 12, 26, 26);
        const QRect plus(remove.left() - 28, y + 12, 26, 26);
        const QRect minus(plus.left() - 28, y + 12, 26, 26);
        const QRect quantity(card.left() + 10, y, 56, 50);
        add(PosCartAction::Quantity, quantity);
        // The unit chips open the quantity dialog too: it holds the level.
        add(PosCartAction::Quantity, QRect(card.left() + 58, card.top() + 44, card.width() - 68, 20));
        // Example: card 0 to 395 puts remove at 361, plus at 333, minus at 305 and quantity at 10
        // to 65, so spare is 227 and price and total are each 110 px wide.
        const int spare = minus.left() - 6 - (quantity.right() + 7);
        const int half = std::max(40, (spare - 6) / 2);
        const QRect price(quantity.right() + 7, y, half, 50);
        add(PosCartAction::Price, price);
        add(PosCartAction::Total, QRect(price.right() + 7, y, half, 50));
        add(PosCartAction::Minus, minus);
        add(PosCartAction::Plus, plus);
        add(PosCartAction::Remove, remove);
        add(PosCartAction::Select, card);
        return out;
    }
    if (layout == CartItemLayout::table) {
        // The same column layout as service rows, with minus and plus under the quantity chip and
        // the TTC button in the actions column.
        const QRect r = rect.adjusted(kGap, kGap, -kGap, -kGap);
        const QRect actions(r.right() - kActionColumn + 1, r.top(), kActionColumn, r.height());
        const QRect price(actions.left() - kPriceColumn, r.top(), kPriceColumn, r.height());
        const QRect qty(price.left() - kGap - kQtyColumn, r.top(), kQtyColumn, r.height());
        const QRect name(r.left() + kThumb + kGap, r.top(), qty.left() - kGap - (r.left() + kThumb + kGap), r.height());
        add(PosCartAction::Quantity, QRect(qty.left(), qty.top(), qty.width(), 40));
        add(PosCartAction::Minus, QRect(qty.center().x() - 28, qty.top() + 42, 26, 22));
        add(PosCartAction::Plus, QRect(qty.center().x() + 2, qty.top() + 42, 26, 22));
        add(PosCartAction::Price, QRect(price.left(), price.top(), price.width(), 40));
        add(PosCartAction::Total, QRect(price.left(), price.top() + 42, price.width(), 20));
        if (taxed) add(PosCartAction::Ttc, QRect(actions.left() + 3, actions.top() + 2, 26, 24));
        // Remove moves up into the first slot when there is no TTC button.
        add(PosCartAction::Remove, QRect(actions.left() + 3, actions.top() + (taxed ? 30 : 2), 26, 24));
        if (offersDepots) add(PosCartAction::Depot, QRect(name.left(), name.bottom() - 21, name.width(), 22));
        add(PosCartAction::Select, rect);
        return out;
    }
    // Grid tile.
    const QRect r = rect.adjusted(8, 0, -8, 0);
    // Quantities are short, prices long: the price chip takes the larger share.
    const int chipWidth = (r.width() - 6) * 34 / 100;
    // Example: a tile 180 px wide leaves 164 px inside, so the quantity chip is 53 px and the
    // price chip 105 px.
    add(PosCartAction::Quantity, QRect(r.left(), rect.top() + 156, chipWidth, 44));
    add(PosCartAction::Price, QRect(r.left() + chipWidth + 6, rect.top() + 156, r.width() - chipWidth - 6, 44));
    add(PosCartAction::Total, QRect(r.left(), rect.top() + 204, r.width(), 20));
    add(PosCartAction::Minus, QRect(r.left(), rect.top() + 228, 26, 24));
    add(PosCartAction::Plus, QRect(r.left() + 28, rect.top() + 228, 26, 24));
    if (taxed) add(PosCartAction::Ttc, QRect(r.left() + 56, rect.top() + 228, 26, 24));
    add(PosCartAction::Remove, QRect(r.right() - 25, rect.top() + 228, 26, 24));
    if (offersDepots) add(PosCartAction::Depot, QRect(r.left(), rect.top() + 258, r.width(), 24));
    add(PosCartAction::Select, rect);
    return out;
}

// ------------------------------------------------------------------ delegate

PosCartLineDelegate::PosCartLineDelegate(CartItemLayout layout, QAbstractItemView* view)
    : QStyledItemDelegate(view), layout_(layout), view_(view)
{
}

QSize PosCartLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    using namespace poscart;
    const auto* model = qobject_cast<const PosCartLineModel*>(index.model());
    // The row is checked against the model, so an index the model does not hold is sized as a
    // product line.
    const bool service = model && index.row() >= 0 && index.row() < model->rowCount()
                         && model->lineAt(index.row()).isService();
    switch (layout_) {
    case CartItemLayout::list:
        if (service) {
            // A service card's height depends on its width, so the viewport's width is used when
            // the view is known, floored at 200; the 4 px are the card's side margins.
            const int width = std::max(200, view_ ? view_->viewport()->width() : option.rect.width());
            return {width, serviceListCardHeight(model->lineAt(index.row()), width - 4, option.font) + kListSpacing};
        }
        // Product list rows have a fixed height, with the depot row added when depots are offered.
        return {std::max(200, option.rect.width()),
                (offersDepots() ? kListDepotRow : 0) + kListCardHeight + kListSpacing};
    case CartItemLayout::table: return {std::max(300, option.rect.width()), kTableRowHeight};
    // Grid tiles take the width held in tileWidth_ and the height of gridTileHeight.
    case CartItemLayout::grid: return {tileWidth_, gridTileHeight(offersDepots())};
    }
    return {};
}

QString PosCartLineDelegate::depotName(const PosCartLine& line) const
{
    // A resolveDepot callback, when set, overrides the line's own depot id.
    const std::optional<qint64> id = resolveDepot ? resolveDepot(line) : line.depotId;
    if (id)
        for (const Depot& depot : depots_)
            if (depot.id == *id) return depot.name;
    // No id or no depot with that id gives an empty name, which paintDepotBox shows as a muted
    // "Depot" placeholder.
    return {};
}

void PosCartLineDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const PosCartLineModel*>(index.model());
    // Nothing is drawn for a model of another type or a row past the end.
    if (!model || index.row() >= model->rowCount()) return;
    const PosCartLine& line = model->lineAt(index.row());
    const bool selected = index.data(PosCartLineModel::SelectedRole).toBool();
    // The parts are computed once here and passed down, so each painter draws at the rects that
    // presses are tested against.
    const QList<PosCartHit> parts = hits(layout_, option.rect, line, option.direction, offersDepots());
    // The painter's state is saved and restored around the drawing, so the render hints and layout
    // direction set below do not leak into the view.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    // Leading alignment follows the line's direction, whatever the text: a
    // French product name stands on the right in an Arabic cart.
    p->setLayoutDirection(option.direction);
    switch (layout_) {
    case CartItemLayout::list:
        // The layout picks the shape and the line kind picks the painter: each layout has one
        // painter for products and one for services.
        line.isService() ? paintServiceList(p, option, line, selected, parts) : paintList(p, option, line, selected, parts);
        break;
    case CartItemLayout::table:
        line.isService() ? paintServiceTable(p, option, line, selected, index.row(), parts)
                         : paintTable(p, option, line, selected, index.row(), parts);
        break;
    case CartItemLayout::grid:
        line.isService() ? paintServiceGrid(p, option, line, selected, parts) : paintGrid(p, option, line, selected, parts);
        break;
    }
    p->restore();
}

void PosCartLineDelegate::paintDepotBox(QPainter* p, const QRect& rect, const QStyleOptionViewItem& option,
                                        const PosCartLine& line) const
{
    const Ink ink = inkFor(view_);
    // The box has the surface colour and the border colour at full opacity, with a 6 px radius.
    box(p, rect, withOpacity(ink.surface, 1.0), ink.border, 6);
    const bool rtl = option.direction == Qt::RightToLeft;
    const QString name = depotName(line);
    // 22 px are kept free on the trailing side for the drop-down mark.
    const QRect inner = rect.adjusted(8, 0, -22, 0);
    const QRect shown = QStyle::visualRect(option.direction, rect, inner);
    text(p, shown, kStart, name.isEmpty() ? tr3("Dépôt", "Depot", "مستودع") : name, sized(option.font, -0.5),
         name.isEmpty() ? ink.muted : ink.text);
    // The drop-down mark.
    const QRect mark = QStyle::visualRect(option.direction, rect, QRect(rect.right() - 18, rect.top(), 14, rect.height()));
    QPainterPath arrow;
    const QPointF c = QRectF(mark).center();
    // A filled triangle 8 px wide and 5 px tall, pointing down, centred in the 14 px mark area.
    arrow.moveTo(c.x() - 4, c.y() - 2);
    arrow.lineTo(c.x() + 4, c.y() - 2);
    arrow.lineTo(c.x(), c.y() + 3);
    arrow.closeSubpath();
    p->setPen(Qt::NoPen);
    p->setBrush(ink.muted);
    p->drawPath(arrow);
    Q_UNUSED(rtl);
}

namespace {

bool hovered(const QStyleOptionViewItem& option, const QAbstractItemView* view, const QRect& rect)
{
    // The pointer is tested in viewport coordinates, the same space option.rect and the hit rects
    // use; a null view never counts as hovered.
    return (option.state & QStyle::State_MouseOver) && view
           && rect.contains(view->viewport()->mapFromGlobal(QCursor::pos()));
}

}  // namespace

void PosCartLineDelegate::paintList(QPainter* p, const QStyleOptionViewItem& option, const PosCartLine& line,
                                    bool selected, const QList<PosCartHit>& parts) const
{
    using namespace poscart;
    const Ink ink = inkFor(view_);
    const QFont& base = option.font;
    const Qt::LayoutDirection dir = option.direction;
    // The card keeps a 2 px margin at each side and the list spacing below it, matching hits().
    const QRect r = option.rect.adjusted(2, 0, -2, -kListSpacing);
    int top = r.top();
    if (offersDepots()) {
        const QRect row(r.left(), top, r.width(), kListDepotRow);
        // The storefront icon and the "Depot" label are drawn on the row, and the depot box sits
        // past them at the rect hits() gave.
        const QRect icon = QStyle::visualRect(dir, row, QRect(row.left() + 2, row.top() + 6, 16, 16));
        ui::paintIcon(*p, ui::Icon::storefront, QRectF(icon), ink.primary);
        const QRect label = QStyle::visualRect(dir, row, QRect(row.left() + 24, row.top() + 2, 62, 24));
        text(p, label, kStart, tr3("Dépôt", "Depot", "مستودع"), sized(base, -0.5, QFont::Medium), ink.muted);
        paintDepotBox(p, hitRect(parts, PosCartAction::Depot), option, line);
        top += kListDepotRow;
    }
    const QRect card(r.left(), top, r.width(), kListCardHeight);
    // A soft shadow under the card, stronger when it is the selected line.
    box(p, card.translated(0, selected ? 3 : 1), withOpacity(Qt::black, ink.dark ? 0.35 : (selected ? 0.10 : 0.05)),
        {}, 12);
    // A selected card gets a 2 px border in the primary colour instead of the 1 px border colour.
    box(p, card, ink.card, selected ? ink.primary : ink.border, 12, selected ? 2 : 1);
    // Logical rects are mirrored within option.rect, as hits() mirrors within the same rect, so
    // drawn parts line up with pressable ones in either direction.
    const auto at = [&](const QRect& logical) { return QStyle::visualRect(dir, option.rect, logical); };

    thumb(p, at(QRect(card.left() + 10, card.top() + 10, 40, 40)), line, ink.primary, false, base);
    const QRect ttc = hitRect(parts, PosCartAction::Ttc);
    // When the TTC button is shown, the name stops 6 px before it.
    const int nameRight = ttc.isValid() ? card.right() - 10 - ttc.width() - 6 : card.right() - 10;
    // The name may take two lines, the second elided.
    text(p, at(QRect(card.left() + 58, card.top() + 8, nameRight - card.left() - 58, 36)), kStart, line.product.name,
         sized(base, 0.5, QFont::DemiBold), ink.text, 2);
    // Unit chips: variant, level, unit, discount.
    {
        // The chip texts are collected in display order, so later chips are the ones dropped when
        // the row runs out of room.
        QStringList chips;
        if (const ProductVariant* v = line.variant()) chips << v->variantType + QLatin1Char(' ') + v->variantValue;
        if (line.level > 0) chips << levelText(line.level);
        chips << line.levelUnitName();
        const QFont small = sized(base, -1.5, QFont::Medium);
        const QFontMetrics m(small);
        int x = card.left() + 58;
        const int limit = card.right() - 10;
        const auto pill = [&](const QString& label, const QColor& color) {
            // Each pill is its text plus 18 px, cut down to the room left; under 24 px it is not
            // drawn and x does not move.
            const int w = std::min(limit - x, m.horizontalAdvance(label) + 18);
            if (w < 24) return;
            const QRect logical(x, card.top() + 46, w, 18);
            box(p, at(logical), withOpacity(color, 0.12), {}, 9);
            text(p, at(logical.adjusted(7, 0, -7, 0)), Qt::AlignCenter, label, small, color);
            x += w + 6;
        };
        for (const QString& chipText : chips) pill(chipText, ink.primary);
        // The discount pill comes last and uses the error colour.
        if (line.isDiscountApplied) pill(discountText(line, currency_), ink.error);
    }
    if (ttc.isValid()) {
        // The button is filled and prefixed with a check when the line's price type is "ttc", and
        // only outlined otherwise.
        const bool on = line.priceType == QLatin1String("ttc");
        const QString label = ttcLabel(line);
        box(p, ttc, on ? ink.primary : QColor(), on ? QColor() : ink.primary, 11);
        text(p, ttc.adjusted(6, 0, -6, 0), Qt::AlignCenter, (on ? QStringLiteral("✓ ") : QString()) + label,
             sized(base, -1.5, QFont::DemiBold), on ? AppTheme::current().onPrimary : ink.primary);
    }
    // Lower row: quantity, price, total and the three buttons.
    const QRect qty = hitRect(parts, PosCartAction::Quantity);
    // The quantity box is darker on the selected card.
    box(p, qty, withOpacity(ink.primary, selected ? 0.22 : 0.10), {}, 8);
    // The icon and number are placed at fixed logical offsets and mirrored like the box.
    const QRect qtyIcon = at(QRect(card.left() + 10 + 20, qty.top() + 7, 16, 16));
    ui::paintIcon(*p, ui::Icon::pointOfSale, QRectF(qtyIcon), ink.primary);
    text(p, at(QRect(card.left() + 10, qty.top() + 24, 56, 22)), Qt::AlignCenter, formatQty(line.quantity),
         sized(base, 1, QFont::Bold), ink.primary, 1, true);

    // Price and total: the label, the amount, and the amount before the
    // line discount struck through under it.
    const auto amountBox = [&](const QRect& rect, const QColor& fill, const QString& label, const QString& value,
                               const QColor& valueInk, const QString& struck) {
        // The same label, value and optional struck amount stack as chip(), with the value
        // slightly smaller and always in muted colour for the struck line.
        box(p, rect, fill, {}, 8);
        const QRect inner = rect.adjusted(6, 3, -6, -3);
        const QFont small = sized(base, -1.5);
        const QFont bold = sized(base, -0.5, QFont::Bold);
        const int hs = QFontMetrics(small).height(), hb = QFontMetrics(bold).height();
        const int block = hs + hb + (struck.isEmpty() ? 0 : hs);
        int top = inner.top() + std::max(0, (inner.height() - block) / 2);
        text(p, QRect(inner.left(), top, inner.width(), hs), kStart, label, small, ink.muted);
        top += hs;
        text(p, QRect(inner.left(), top, inner.width(), hb), kStart, value, bold, valueInk, 1, true);
        top += hb;
        if (!struck.isEmpty()) {
            QFont strike = small;
            strike.setStrikeOut(true);
            text(p, QRect(inner.left(), top, inner.width(), hs), kStart, struck, strike, ink.muted, 1, true);
        }
    };
    const bool discounted = line.isDiscountApplied;
    // The price box shows the discounted unit price, with the undiscounted unit price struck under
    // it when a discount applies.
    amountBox(hitRect(parts, PosCartAction::Price), withOpacity(ink.secondary, 0.08), priceTypeLabel(line.priceType),
              formatMoney(line.discountedUnitPrice(), currency_), ink.text,
              discounted ? QString::number(line.unitPrice, 'f', 2) : QString());
    // The total shows lineTotal, with the plain unit price times quantity struck under it when a
    // discount applies.
    amountBox(hitRect(parts, PosCartAction::Total), withOpacity(ink.primary, 0.06), tr3("Total", "Total", "الإجمالي"),
              formatMoney(line.lineTotal(), currency_), ink.primary,
              discounted ? formatMoney(line.unitPrice * line.quantity, currency_) : QString());
    const QColor orange(0xF5, 0x7C, 0x00), green(0x2E, 0x7D, 0x32);
    // Each button is drawn at its own hit rect, so mirroring and spacing follow hits() alone.
    for (const auto& [action, icon, color] :
         {std::tuple{PosCartAction::Minus, ui::Icon::remove, orange}, std::tuple{PosCartAction::Plus, ui::Icon::add, green},
          std::tuple{PosCartAction::Remove, ui::Icon::trash, ink.error}}) {
        const QRect rect = hitRect(parts, action);
        roundButton(p, rect, icon, color, hovered(option, view_, rect));
    }
}

void PosCartLineDelegate::paintTable(QPainter* p, const QStyleOptionViewItem& option, const PosCartLine& line,
                                     bool selected, int row, const QList<PosCartHit>& parts) const
{
    using namespace poscart;
    const Ink ink = inkFor(view_);
    const QFont& base = option.font;
    const Qt::LayoutDirection dir = option.direction;
    // Hover for the row background comes from the style option, not from the pointer test the
    // buttons use.
    paintRowBackground(p, option.rect, ink, selected, option.state & QStyle::State_MouseOver, row);

    const QRect r = option.rect.adjusted(kGap, kGap, -kGap, -kGap);
    const auto at = [&](const QRect& logical) { return QStyle::visualRect(dir, option.rect, logical); };
    // Table rows show the product's first letter when it has no picture, where list cards show a
    // box icon.
    thumb(p, at(QRect(r.left(), r.top(), kThumb, kThumb)), line, ink.primary, true, base);

    const QRect qtyChip = hitRect(parts, PosCartAction::Quantity);
    const int nameLeft = r.left() + kThumb + kGap;
    // This is the same quantity column hits() builds, so the name stops a gap before the quantity
    // chip.
    const int qtyLeft = r.right() - kActionColumn + 1 - kPriceColumn - kGap - kQtyColumn;
    const int nameWidth = qtyLeft - kGap - nameLeft;
    const QFont nameFont = sized(base, 0, QFont::DemiBold);
    const int nh = QFontMetrics(nameFont).height();
    // The name is top-aligned over two lines, and the detail row sits right under those two lines.
    text(p, at(QRect(nameLeft, r.top(), nameWidth, nh * 2)), kStart | Qt::AlignTop, line.product.name, nameFont, ink.text,
         2);
    // The table's detail row includes the discount text.
    const QString detail = detailLine(line, currency_, true);
    if (!detail.isEmpty())
        text(p, at(QRect(nameLeft, r.top() + nh * 2, nameWidth, 16)), kStart, detail, sized(base, -1.5), ink.muted, 1);
    if (offersDepots()) paintDepotBox(p, hitRect(parts, PosCartAction::Depot), option, line);

    // The chip text is a lighter primary on dark themes and a darker one on light themes, to stay
    // readable on the tinted chip.
    const QColor onContainer = ink.dark ? ink.primary.lighter(150) : ink.primary.darker(130);
    chip(p, qtyChip, withOpacity(ink.primary, 0.14), onContainer, tr3("Qté", "Qty", "الكمية"), formatQty(line.quantity),
         line.unitName.isEmpty() ? line.levelUnitName() : line.levelUnitName(), false, base,
         hovered(option, view_, qtyChip));
    const QColor orange(0xF5, 0x7C, 0x00), green(0x2E, 0x7D, 0x32);
    const QRect minus = hitRect(parts, PosCartAction::Minus), plus = hitRect(parts, PosCartAction::Plus);
    tinyButton(p, minus, ui::Icon::remove, orange, hovered(option, view_, minus));
    tinyButton(p, plus, ui::Icon::add, green, hovered(option, view_, plus));

    const QRect priceChip = hitRect(parts, PosCartAction::Price);
    const QColor onSecondary = ink.dark ? ink.secondary.lighter(150) : ink.secondary.darker(130);
    // The price chip strikes the undiscounted unit price under the discounted one when a discount
    // applies.
    chip(p, priceChip, withOpacity(ink.secondary, 0.14), onSecondary, priceTypeLabel(line.priceType),
         formatMoney(line.discountedUnitPrice(), currency_),
         line.isDiscountApplied ? formatMoney(line.unitPrice, currency_) : QString(), true, base,
         hovered(option, view_, priceChip));
    // The total is right-aligned in the total rect under the price chip.
    text(p, hitRect(parts, PosCartAction::Total), kEnd, formatMoney(line.lineTotal(), currency_),
         sized(base, 0, QFont::Bold), ink.primary, 1, true);

    const QRect ttc = hitRect(parts, PosCartAction::Ttc);
    // The TTC button uses the primary colour and a check when the line's price type is "ttc", and
    // the muted colour with "%" otherwise.
    if (ttc.isValid())
        percentButton(p, ttc, line.priceType == QLatin1String("ttc") ? ink.primary : ink.muted,
                      line.priceType == QLatin1String("ttc"), base, hovered(option, view_, ttc));
    const QRect remove = hitRect(parts, PosCartAction::Remove);
    tinyButton(p, remove, ui::Icon::trash, ink.error, hovered(option, view_, remove));
}

namespace {

// How a grid tile is framed: the colour of its selected border and check
// badge, and the icon drawn on a gradient of that colour when there is no
// picture.
struct GridLook
{
    QColor accent;
    ui::Icon icon;
    QColor iconInk;
    // fillFrom and fillTo are the accent's opacity at the banner's top-left and bottom-right
    // corners when the gradient placeholder is drawn.
    qreal fillFrom, fillTo;
    QColor checkInk;
};

// The shadow, border and banner of a grid tile, and the check badge of a
// selected one.
void paintGridFrame(QPainter* p, const QRect& tile, Qt::LayoutDirection dir, const Ink& ink, bool selected,
                    const QString& picturePath, const GridLook& look)
{
    // The shadow is the tile offset downward, 3 px when selected and 1 px otherwise, darker on
    // dark themes.
    box(p, tile.translated(0, selected ? 3 : 1), withOpacity(Qt::black, ink.dark ? 0.35 : (selected ? 0.10 : 0.04)),
        {}, 12);
    box(p, tile, ink.card, selected ? look.accent : ink.border, 12, selected ? 2 : 1);

    // The banner sits inside the border, inset by the border's width (2 px selected, 1 px
    // otherwise), and is 92 px tall measured from the tile's top.
    const QRect banner(tile.left() + (selected ? 2 : 1), tile.top() + (selected ? 2 : 1),
                       tile.width() - (selected ? 4 : 2), 92 - (selected ? 2 : 1));
    {
        // Rounded at the top only.
        QPainterPath clip;
        // The union of a rounded rect and a square-cornered rect starting 20 px down rounds only
        // the top corners; winding fill keeps the overlap filled.
        clip.setFillRule(Qt::WindingFill);
        clip.addRoundedRect(QRectF(banner), 11, 11);
        clip.addRect(QRectF(banner.left(), banner.top() + 20, banner.width(), banner.height() - 20));
        p->save();
        p->setClipPath(clip);
        // A picture, when found, covers the banner centred and clipped; otherwise the accent
        // gradient with a 32 px icon is drawn.
        const QPixmap picture = thumbnail(picturePath, banner.size() * 2);
        if (hasThumbnail(picture)) {
            const QSize shown = picture.size().scaled(banner.size(), Qt::KeepAspectRatioByExpanding);
            p->drawPixmap(QRect(banner.center().x() - shown.width() / 2, banner.center().y() - shown.height() / 2,
                                shown.width(), shown.height()),
                          picture);
        } else {
            QLinearGradient gradient(banner.topLeft(), banner.bottomRight());
            gradient.setColorAt(0, withOpacity(look.accent, look.fillFrom));
            gradient.setColorAt(1, withOpacity(look.accent, look.fillTo));
            p->fillRect(banner, gradient);
            ui::paintIcon(*p, look.icon, QRectF(banner.center().x() - 16, banner.center().y() - 16, 32, 32),
                          look.iconInk);
        }
        p->restore();
    }
    if (selected) {
        // The check badge is 22 px, 8 px in from the trailing top corner, mirrored for
        // right-to-left.
        const QRect badge = QStyle::visualRect(dir, tile, QRect(tile.right() - 8 - 22, tile.top() + 8, 22, 22));
        p->setPen(Qt::NoPen);
        p->setBrush(look.accent);
        p->drawEllipse(badge);
        ui::paintIcon(*p, ui::Icon::check, QRectF(badge.adjusted(4, 4, -4, -4)), look.checkInk);
    }
}

}  // namespace

void PosCartLineDelegate::paintGrid(QPainter* p, const QStyleOptionViewItem& option, const PosCartLine& line,
                                    bool selected, const QList<PosCartHit>& parts) const
{
    const Ink ink = inkFor(view_);
    const QFont& base = option.font;
    const Qt::LayoutDirection dir = option.direction;
    const QRect tile = option.rect;
    const auto at = [&](const QRect& logical) { return QStyle::visualRect(dir, tile, logical); };
    // Product tiles use the primary colour and a box icon for the placeholder banner.
    paintGridFrame(p, tile, dir, ink, selected, firstImage(line.product),
                   {ink.primary, ui::Icon::box, ink.primary, 0.22, 0.06, AppTheme::current().onPrimary});
    const QRect r = tile.adjusted(8, 0, -8, 0);
    text(p, at(QRect(r.left(), tile.top() + 98, r.width(), 36)), kStart, line.product.name,
         sized(base, 0, QFont::Bold), ink.text, 2);
    // The discount is left out here; the price chip already shows the undiscounted price struck
    // through. With withDiscount false the currency argument is not read.
    const QString detail = detailLine(line, poscart::formatMoney(0, currency_), false);
    if (!detail.isEmpty())
        text(p, at(QRect(r.left(), tile.top() + 136, r.width(), 16)), kStart, detail, sized(base, -1.5), ink.muted);

    const QColor onContainer = ink.dark ? ink.primary.lighter(150) : ink.primary.darker(130);
    const QColor onSecondary = ink.dark ? ink.secondary.lighter(150) : ink.secondary.darker(130);
    const QRect qtyChip = hitRect(parts, PosCartAction::Quantity);
    chip(p, qtyChip, withOpacity(ink.primary, 0.14), onContainer, tr3("Qté", "Qty", "الكمية"),
         poscart::formatQty(line.quantity), line.levelUnitName(), false, base, hovered(option, view_, qtyChip));
    const QRect priceChip = hitRect(parts, PosCartAction::Price);
    // The price chip's value is 1.5 pt smaller than the quantity's, as amounts run longer on a
    // narrow tile.
    chip(p, priceChip, withOpacity(ink.secondary, 0.14), onSecondary, poscart::priceTypeLabel(line.priceType),
         poscart::formatMoney(line.discountedUnitPrice(), currency_),
         line.isDiscountApplied ? poscart::formatMoney(line.unitPrice, currency_) : QString(), true, base,
         hovered(option, view_, priceChip), -1.5);
    text(p, hitRect(parts, PosCartAction::Total), kEnd, poscart::formatMoney(line.lineTotal(), currency_),
         sized(base, 0.5, QFont::Bold), ink.primary, 1, true);

    const QColor orange(0xF5, 0x7C, 0x00), green(0x2E, 0x7D, 0x32);
    const QRect minus = hitRect(parts, PosCartAction::Minus), plus = hitRect(parts, PosCartAction::Plus);
    tinyButton(p, minus, ui::Icon::remove, orange, hovered(option, view_, minus));
    tinyButton(p, plus, ui::Icon::add, green, hovered(option, view_, plus));
    const QRect ttc = hitRect(parts, PosCartAction::Ttc);
    if (ttc.isValid())
        percentButton(p, ttc, line.priceType == QLatin1String("ttc") ? ink.primary : ink.muted,
                      line.priceType == QLatin1String("ttc"), base, hovered(option, view_, ttc));
    const QRect remove = hitRect(parts, PosCartAction::Remove);
    tinyButton(p, remove, ui::Icon::trash, ink.error, hovered(option, view_, remove));
    // The depot box is drawn last, at the bottom row that gridTileHeight adds.
    if (offersDepots()) paintDepotBox(p, hitRect(parts, PosCartAction::Depot), option, line);
}

// ------------------------------------------------------------------ service lines

namespace {

// The type's icon on a gradient of its colour.
void serviceSquare(QPainter* p, const QRect& rect, const poscart::ServiceStyle& style, int iconSide)
{
    // The gradient runs from the type colour at the top-left to a darker shade at the
    // bottom-right, clipped to 8 px corners; the icon is drawn in white over it.
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, style.color);
    gradient.setColorAt(1, style.color.darker(135));
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect), 8, 8);
    p->save();
    p->setClipPath(clip);
    p->fillRect(rect, gradient);
    p->restore();
    ui::paintIcon(*p, style.icon,
                  QRectF(rect.center().x() - iconSide / 2.0, rect.center().y() - iconSide / 2.0, iconSide, iconSide),
                  Qt::white);
}

// The type colour made readable on the card's background.
QColor readable(const QColor& color, bool dark)
{
    // On dark themes the colour is lightened, on light themes darkened.
    return dark ? color.lighter(135) : color.darker(115);
}

}  // namespace

void PosCartLineDelegate::paintServiceList(QPainter* p, const QStyleOptionViewItem& option, const PosCartLine& line,
                                           bool selected, const QList<PosCartHit>& parts) const
{
    using namespace poscart;
    const Ink ink = inkFor(view_);
    const QFont& base = option.font;
    const Qt::LayoutDirection dir = option.direction;
    // Colour and icon come from the service's type; tone is that colour adjusted for the theme.
    const ServiceStyle style = serviceStyle(line.service->serviceType());
    const QColor tone = readable(style.color, ink.dark);
    const QRect card = option.rect.adjusted(2, 0, -2, -kListSpacing);
    // The geometry is measured with the application font, the same font hits() and
    // serviceListCardHeight use for this card.
    const ServiceListGeometry g = serviceGeometry(line, card.width(), QApplication::font());
    const auto at = [&](const QRect& logical) { return QStyle::visualRect(dir, option.rect, logical); };

    box(p, card.translated(0, selected ? 3 : 1), withOpacity(Qt::black, ink.dark ? 0.35 : (selected ? 0.10 : 0.05)),
        {}, 12);
    // A selected service card is bordered in its type colour rather than the primary one.
    box(p, card, ink.card, selected ? style.color : ink.border, 12, selected ? 2 : 1);
    serviceSquare(p, at(QRect(card.left() + 10, card.top() + 10, 40, 40)), style, 22);
    text(p, at(QRect(card.left() + 58, card.top() + 8, card.width() - 68, 22)), kStart, line.service->name,
         sized(base, 0.5, QFont::DemiBold), ink.text);

    // Chips: type, package, duration, discount.
    {
        const QFont small = sized(base, -1.5, QFont::Medium);
        const QFontMetrics m(small);
        int x = card.left() + 58;
        const int limit = card.right() - 10;
        // Like the product pills, but with an optional 12 px icon before the text; the icon adds
        // 14 px to the width.
        const auto pill = [&](const QString& label, const QColor& color, std::optional<ui::Icon> icon, bool ltr) {
            const int iconWidth = icon ? 14 : 0;
            const int w = std::min(limit - x, m.horizontalAdvance(label) + 18 + iconWidth);
            if (w < 24) return;
            const QRect logical(x, card.top() + 32, w, 18);
            box(p, at(logical), withOpacity(color, 0.13), {}, 9);
            if (icon)
                ui::paintIcon(*p, *icon, QRectF(at(QRect(logical.left() + 6, logical.top() + 3, 12, 12))), color);
            // The text starts after the icon; ltr is set for the duration and the discount, which
            // are numbers.
            text(p, at(logical.adjusted(7 + iconWidth, 0, -7, 0)), Qt::AlignCenter, label, small, color, 1, ltr);
            x += w + 6;
        };
        pill(formatWords(line.service->serviceType()), tone, std::nullopt, false);
        if (line.service->isPackage()) pill(tr3("Forfait", "Package", "باقة"), tone, std::nullopt, false);
        pill(serviceAmounts(line, currency_).duration, tone, ui::Icon::hourglass, true);
        // The discount pill shows the line's discount as an amount and appears only when it is
        // positive.
        if (line.discount > 0)
            pill(QStringLiteral("-") + formatMoney(line.discount, currency_), ink.error, std::nullopt, true);
    }

    // Device information: one row per field that says something.
    const QFont small = sized(base, -1.5);
    const QFont smallBold = sized(base, -1.5, QFont::DemiBold);
    const QFontMetrics sm(small);
    if (!g.rowHeights.isEmpty()) {
        const QRect deviceBox(card.left() + 10, card.top() + g.deviceTop, card.width() - 20, g.deviceHeight);
        box(p, at(deviceBox), withOpacity(style.color, 0.05), withOpacity(style.color, 0.35), 8);
        // The rows start 4 px inside the box, matching the 8 px of padding geometry counted.
        int y = deviceBox.top() + 4;
        const int inner = deviceBox.width() - 16;
        const QList<PosCartLine::DeviceField> fields = shownDeviceFields(line);
        for (int k = 0; k < fields.size(); ++k) {
            const QString label = deviceFieldLabel(fields.at(k).first) + QStringLiteral(":");
            const int labelWidth = g.labelWidth;
            text(p, at(QRect(deviceBox.left() + 8, y, labelWidth, sm.height())), kStart | Qt::AlignTop, label,
                 smallBold, ink.muted);
            // The row count is read back from the stored height: anything taller than one line
            // plus 2 px means two lines.
            const int rows = g.rowHeights.at(k) > sm.height() + 2 ? 2 : 1;
            text(p, at(QRect(deviceBox.left() + 8 + labelWidth, y, inner - labelWidth, rows * sm.height())),
                 kStart | Qt::AlignTop, fields.at(k).second.simplified(), small, ink.text, rows);
            y += g.rowHeights.at(k);
        }
    }
    // Notes are drawn on one line beside a file icon, elided when too long.
    if (!line.notes.isEmpty()) {
        const QRect row(card.left() + 10, card.top() + g.notesTop, card.width() - 20, sm.height());
        ui::paintIcon(*p, ui::Icon::file, QRectF(at(QRect(row.left(), row.top() + 1, 12, 12))), ink.muted);
        text(p, at(row.adjusted(18, 0, 0, 0)), kStart, line.notes.simplified(), small, ink.muted);
    }

    // Lower row: quantity (no action), unit price, total, edit and remove.
    const int y = card.top() + g.lowerTop;
    const QRect qty(card.left() + 10, y, 56, 50);
    box(p, at(qty), withOpacity(style.color, selected ? 0.22 : 0.12), {}, 8);
    ui::paintIcon(*p, ui::Icon::handyman, QRectF(at(QRect(qty.left() + 20, qty.top() + 7, 16, 16))), tone);
    // The quantity is rounded to a whole number and prefixed with "x": 2.6 shows as "x3".
    text(p, at(QRect(qty.left(), qty.top() + 24, qty.width(), 22)), Qt::AlignCenter,
         QStringLiteral("x") + QString::number(qint64(std::llround(line.quantity))), sized(base, 1, QFont::Bold), tone,
         1, true);

    const QRect price = hitRect(parts, PosCartAction::Price);
    // The price box is stronger under the pointer, as it is the only box in this row that takes
    // presses.
    box(p, price, withOpacity(style.color, hovered(option, view_, price) ? 0.16 : 0.08), {}, 8);
    {
        const QFont bold = sized(base, -0.5, QFont::Bold);
        const QRect inner = price.adjusted(6, 3, -6, -3);
        const int hs = sm.height(), hb = QFontMetrics(bold).height();
        const int top = inner.top() + std::max(0, (inner.height() - hs - hb) / 2);
        text(p, QRect(inner.left(), top, inner.width(), hs), kStart, tr3("Prix unitaire", "Unit Price", "سعر الوحدة"),
             small, ink.muted);
        text(p, QRect(inner.left(), top + hs, inner.width(), hb), kStart, formatMoney(line.unitPrice, currency_), bold,
             ink.text, 1, true);
    }
    // The total box starts 7 px past the price box's logical right edge and has its width; it is
    // drawn here only, as hits() gives it no rect.
    const QRect priceLogical(qty.right() + 7, y, price.width(), 50);
    const QRect totalLogical(priceLogical.right() + 7, y, price.width(), 50);
    const QRect total = at(totalLogical);
    box(p, total, withOpacity(style.color, 0.06), {}, 8);
    {
        const QFont bold = sized(base, -0.5, QFont::Bold);
        QFont strike = small;
        strike.setStrikeOut(true);
        const QRect inner = total.adjusted(6, 3, -6, -3);
        const int hs = sm.height(), hb = QFontMetrics(bold).height();
        const ServiceAmounts amounts = serviceAmounts(line, currency_);
        // A non-empty struck total means a discount applies, and adds one more small line to the
        // centred block.
        const bool discounted = !amounts.struckTotal.isEmpty();
        const int block = hs + hb + (discounted ? hs : 0);
        int top = inner.top() + std::max(0, (inner.height() - block) / 2);
        text(p, QRect(inner.left(), top, inner.width(), hs), kStart, tr3("Total", "Total", "الإجمالي"), small, ink.muted);
        top += hs;
        // Here the struck amount stands above the total, not below it as on product cards.
        if (discounted) {
            text(p, QRect(inner.left(), top, inner.width(), hs), kStart, amounts.struckTotal, strike, ink.muted, 1, true);
            top += hs;
        }
        text(p, QRect(inner.left(), top, inner.width(), hb), kStart, amounts.total, bold, tone, 1, true);
    }
    // Edit uses the type's tone and remove the error colour, each at its own hit rect.
    for (const auto& [action, icon, color] : {std::tuple{PosCartAction::Edit, ui::Icon::pencil, tone},
                                              std::tuple{PosCartAction::Remove, ui::Icon::trash, ink.error}}) {
        const QRect rect = hitRect(parts, action);
        roundButton(p, rect, icon, color, hovered(option, view_, rect));
    }
}

void PosCartLineDelegate::paintServiceTable(QPainter* p, const QStyleOptionViewItem& option, const PosCartLine& line,
                                            bool selected, int row, const QList<PosCartHit>& parts) const
{
    using namespace poscart;
    const Ink ink = inkFor(view_);
    const QFont& base = option.font;
    const Qt::LayoutDirection dir = option.direction;
    const ServiceStyle style = serviceStyle(line.service->serviceType());
    const QColor tone = readable(style.color, ink.dark);
    paintRowBackground(p, option.rect, ink, selected, option.state & QStyle::State_MouseOver, row);

    const QRect r = option.rect.adjusted(kGap, kGap, -kGap, -kGap);
    const auto at = [&](const QRect& logical) { return QStyle::visualRect(dir, option.rect, logical); };
    {
        // The square gets a light tint of the type colour, clipped to 8 px corners, with a 20 px
        // icon in the tone colour.
        const QRect square = at(QRect(r.left(), r.top(), kThumb, kThumb));
        p->save();
        QPainterPath clip;
        clip.addRoundedRect(QRectF(square), 8, 8);
        p->setClipPath(clip);
        p->fillRect(square, withOpacity(style.color, 0.14));
        p->restore();
        ui::paintIcon(*p, style.icon, QRectF(square.center().x() - 10, square.center().y() - 10, 20, 20), tone);
    }
    const int nameLeft = r.left() + kThumb + kGap;
    const int qtyLeft = r.right() - kActionColumn + 1 - kPriceColumn - kGap - kQtyColumn;
    const int nameWidth = qtyLeft - kGap - nameLeft;
    const QFont nameFont = sized(base, 0, QFont::DemiBold);
    const int nh = QFontMetrics(nameFont).height();
    text(p, at(QRect(nameLeft, r.top(), nameWidth, nh * 2)), kStart | Qt::AlignTop, line.service->name, nameFont,
         ink.text, 2);
    // The service type's words stand under the name, where product rows show their detail line.
    text(p, at(QRect(nameLeft, r.top() + nh * 2, nameWidth, 16)), kStart, formatWords(line.service->serviceType()),
         sized(base, -1.5, QFont::Medium), tone);
    if (offersDepots()) paintDepotBox(p, hitRect(parts, PosCartAction::Depot), option, line);

    const QRect qtyChip = hitRect(parts, PosCartAction::Quantity);
    // Service chips have no subtitle and nothing struck.
    chip(p, qtyChip, withOpacity(style.color, 0.12), tone, tr3("Qté", "Qty", "الكمية"), formatQty(line.quantity),
         QString(), false, base, hovered(option, view_, qtyChip));
    const QRect priceChip = hitRect(parts, PosCartAction::Price);
    chip(p, priceChip, withOpacity(style.color, 0.12), tone, tr3("Prix", "Price", "السعر"),
         formatMoney(line.unitPrice, currency_), QString(), false, base, hovered(option, view_, priceChip));
    // Service rows show line.total, the same amount serviceAmounts reports.
    text(p, hitRect(parts, PosCartAction::Total), kEnd, formatMoney(line.total, currency_), sized(base, 0, QFont::Bold),
         tone, 1, true);
    const QRect edit = hitRect(parts, PosCartAction::Edit), remove = hitRect(parts, PosCartAction::Remove);
    tinyButton(p, edit, ui::Icon::pencil, tone, hovered(option, view_, edit));
    tinyButton(p, remove, ui::Icon::trash, ink.error, hovered(option, view_, remove));
}

void PosCartLineDelegate::paintServiceGrid(QPainter* p, const QStyleOptionViewItem& option, const PosCartLine& line,
                                           bool selected, const QList<PosCartHit>& parts) const
{
    using namespace poscart;
    const Ink ink = inkFor(view_);
    const QFont& base = option.font;
    const Qt::LayoutDirection dir = option.direction;
    const ServiceStyle style = serviceStyle(line.service->serviceType());
    const QColor tone = readable(style.color, ink.dark);
    const QRect tile = option.rect;
    const auto at = [&](const QRect& logical) { return QStyle::visualRect(dir, tile, logical); };
    // An empty picture path makes the banner always the type gradient with the type icon.
    paintGridFrame(p, tile, dir, ink, selected, QString(), {style.color, style.icon, tone, 0.28, 0.08, Qt::white});
    const QRect r = tile.adjusted(8, 0, -8, 0);
    text(p, at(QRect(r.left(), tile.top() + 98, r.width(), 36)), kStart, line.service->name,
         sized(base, 0, QFont::Bold), ink.text, 2);
    text(p, at(QRect(r.left(), tile.top() + 136, r.width(), 16)), kStart, formatWords(line.service->serviceType()),
         sized(base, -1.5, QFont::Medium), tone);

    const QRect qtyChip = hitRect(parts, PosCartAction::Quantity);
    chip(p, qtyChip, withOpacity(style.color, 0.12), tone, tr3("Qté", "Qty", "الكمية"), formatQty(line.quantity),
         QString(), false, base, hovered(option, view_, qtyChip));
    const QRect priceChip = hitRect(parts, PosCartAction::Price);
    chip(p, priceChip, withOpacity(style.color, 0.12), tone, tr3("Prix", "Price", "السعر"),
         formatMoney(line.unitPrice, currency_), QString(), false, base, hovered(option, view_, priceChip), -1.5);
    text(p, hitRect(parts, PosCartAction::Total), kEnd, formatMoney(line.total, currency_),
         sized(base, 0.5, QFont::Bold), tone, 1, true);
    const QRect edit = hitRect(parts, PosCartAction::Edit), remove = hitRect(parts, PosCartAction::Remove);
    tinyButton(p, edit, ui::Icon::pencil, tone, hovered(option, view_, edit));
    tinyButton(p, remove, ui::Icon::trash, ink.error, hovered(option, view_, remove));
    // The depot box is drawn when depots are offered, at the rect hits() adds for grid tiles.
    if (offersDepots()) paintDepotBox(p, hitRect(parts, PosCartAction::Depot), option, line);
}

bool PosCartLineDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    // Only the release of the left button acts; presses, moves and other buttons go to the view's
    // default handling.
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const auto* lines = qobject_cast<const PosCartLineModel*>(model);
    // Another model type or a row past the end leaves the event unhandled.
    if (!lines || index.row() >= lines->rowCount()) return false;
    const QPoint point = mouse->position().toPoint();
    // The parts are rebuilt from the same inputs paint() used, so the press meets the rects as
    // drawn.
    const QList<PosCartHit> parts = hits(layout_, option.rect, lines->lineAt(index.row()), option.direction,
                                         offersDepots());
    for (const PosCartHit& hit : parts) {
        // The first rect containing the point wins, so a button beats the Select rect that covers
        // the whole card.
        if (!hit.rect.contains(point)) continue;
        // A hit is consumed even with no callback set, so the view does not treat it as an
        // ordinary click.
        if (!onAction) return true;
        const int row = index.row();
        // The hit rect is handed over in global coordinates, mapped from the viewport.
        const QRect global(view_->viewport()->mapToGlobal(hit.rect.topLeft()), hit.rect.size());
        // After the view is done with the press: the action may open a
        // dialog or change the model.
        QTimer::singleShot(0, view_, [f = onAction, row, action = hit.action, global] { f(row, action, global); });
        // The row and action are captured by value, and the call runs later with the view as
        // context; when the view is destroyed before it runs, the queued call is dropped.
        return true;
    }
    // A release outside every part, such as in the spacing under a list card, is left to the view.
    return false;
}

bool PosCartLineDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    const auto* lines = qobject_cast<const PosCartLineModel*>(index.model());
    // Only tooltip events on a row this model holds are looked at; anything else goes to the
    // default handling.
    if (event->type() == QEvent::ToolTip && lines && index.row() < lines->rowCount()) {
        const PosCartLine& line = lines->lineAt(index.row());
        for (const PosCartHit& hit : hits(layout_, option.rect, line, option.direction, offersDepots())) {
            if (!hit.rect.contains(event->pos())) continue;
            const QString tip = actionTip(hit.action, line);
            // The first part under the pointer decides; if it has no tip, as with Select, the
            // search stops and the default handling runs.
            if (tip.isEmpty()) break;
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
    }
    // Events not answered above get the base delegate's tooltip handling.
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
