/*
 * Provides the tile-grid side of the selling screen: a list model that holds products in the order
 * given, a per-product stock summary built from depot stock rows, a shared cover-picture painter,
 * and two delegates that paint every tile by hand. At paint time the product tile delegate asks
 * the depot stock provider for the product's rows. It turns them into a PosTileStock, picks the
 * outline colour from it, and then draws the picture, name, price, quantity, up to two other-depot
 * lines and the picture path. The favourite tile delegate reads only the product's own
 * stockQuantity. Both delegates reach the data through a qobject_cast to PosProductListModel and
 * paint nothing for any other model.
 */
#include "features/pos/widgets/product_area/pos_product_tiles.h"

#include "core/l10n/app_localizations.h"
#include "ui/widgets/product_image_cache.h"
#include "features/pos/widgets/product_area/pos_product_table_model.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace {

// Returns whichever of the three texts AppLocalizations picks for the current language; each
// literal is read as UTF-8.
QString t3(const char* fr, const char* en, const char* ar)
{
    return AppLocalizations::of().text(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

// Outline colours for an out-of-stock and a low-stock tile; kRed also colours the failed-picture
// icon and the favourites' out-of-stock badge.
const QColor kRed(0xd3, 0x2f, 0x2f);
const QColor kOrange(0xf5, 0x7c, 0x00);

// Each text keeps the direction of its first letter (a Latin name, an
// amount in an Arabic page): the ellipsis stays at the text's end and the
// currency after the figure.
QString elided(const QFont& font, const QString& text, int width)
{
    // qMax keeps the width from going negative when a card is narrower than its padding. An empty
    // result is returned without isolates, so an empty name draws nothing. U+2068 (first strong
    // isolate) and U+2069 (pop directional isolate) wrap the text.
    const QString cut = QFontMetrics(font).elidedText(text, Qt::ElideRight, qMax(0, width));
    return cut.isEmpty() ? cut : QChar(0x2068) + cut + QChar(0x2069);
}

// Draws a product tile's card in three steps: a shadow shifted 1.5 px down, the fill, then the
// border, which is 2.0 px when selected and 1.2 px otherwise.
void paintFrame(QPainter& painter, const QStyleOptionViewItem& option, const QRectF& card, const QColor& border,
                const ThemeData& theme)
{
    QPainterPath shape;
    shape.addRoundedRect(card, 10, 10);
    // A soft lift under the card.
    painter.fillPath(shape.translated(0, 1.5), withOpacity(Qt::black, theme.dark ? 0.35 : 0.08));
    // An invalid theme.card means the theme sets none, so the surface colour is used. Hover
    // lightens a dark fill by 18% and darkens a light one by 3%.
    QColor fill = theme.card.isValid() ? theme.card : theme.surface;
    if (option.state & QStyle::State_MouseOver) fill = theme.dark ? fill.lighter(118) : fill.darker(103);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(border, option.state & QStyle::State_Selected ? 2.0 : 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

}  // namespace

// ----------------------------------------------------------------- model

void PosProductListModel::setProducts(const QList<Product>& products)
{
    // A full reset, because the whole list is replaced at once; attached views drop their indexes
    // and ask for every row again.
    beginResetModel();
    products_ = products;
    endResetModel();
}

// Ids in row order; duplicates in the list stay duplicated.
QList<qint64> PosProductListModel::productIds() const
{
    QList<qint64> ids;
    ids.reserve(products_.size());
    for (const Product& p : products_) ids << p.id;
    return ids;
}

int PosProductListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows, so views never see children.
    return parent.isValid() ? 0 : int(products_.size());
}

QVariant PosProductListModel::data(const QModelIndex& index, int role) const
{
    // Rejects indexes from another model, rows out of range and child indexes, returning an
    // invalid QVariant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Product& p = products_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return p.name;
    case ProductIdRole: return p.id;
    case ImagePathRole: {
        // firstPath gives no value when the product has no picture; the role then holds an empty
        // string.
        const auto path = ProductImageCache::firstPath(p.imagePaths);
        return path ? *path : QString();
    }
    default: return {};
    }
}

// ----------------------------------------------------------------- stock

PosTileStock PosTileStock::of(const Product& product, const QList<PosDepotStock>* rows, bool failed,
                              std::optional<qint64> currentDepotId)
{
    // Example: rows for depot 1 (12) and depot 2 (3.5), unit "kg", minStockAlert 5. With current
    // depot 1, quantity is 12, otherDepots holds the depot-2 line, and the outline stays neutral.
    // With current depot 2, quantity is 3.5 and the outline is low. With no current depot, every
    // row goes to otherDepots, quantity stays 0 and the outline is out.
    PosTileStock s;
    // A failed read overrides everything: quantity stays 0 and the tile is outlined as out.
    if (failed) {
        s.outline = Outline::out;
        return s;
    }
    // A null list means the rows are not read yet. The outline stays neutral, but the quantity is
    // still 0.
    if (!rows) return s;  // still reading
    // A read that returned no row at all counts as no stock anywhere.
    if (rows->isEmpty()) {
        s.outline = Outline::out;
        return s;
    }
    for (const PosDepotStock& row : *rows) {
        // If several rows carry the current depot id, the last one's quantity wins.
        if (currentDepotId && row.depotId == *currentDepotId)
            s.quantity = row.quantity;
        else
            s.otherDepots << row.depotName + QStringLiteral(": ") + PosProductTableModel::quantityText(row.quantity)
                                 + QLatin1Char(' ') + product.unitType;
    }
    // Zero or below is tested first, so it counts as out even when minStockAlert is zero. A
    // quantity equal to minStockAlert counts as low.
    if (s.quantity <= 0)
        s.outline = Outline::out;
    else if (s.quantity <= product.minStockAlert)
        s.outline = Outline::low;
    return s;
}

// ----------------------------------------------------------------- images

bool posimage::paintCover(QPainter& painter, const QString& path, int decodeWidth, const QRectF& box,
                          const QPainterPath& clip, const QColor& loadingFill)
{
    QPixmap pixmap;
    // The cache is asked for the trimmed path at the given decode width; it reports ready, loading
    // or failed.
    const auto state = ProductImageCache::instance().request(path.trimmed(), decodeWidth, &pixmap);
    // Only a failure returns false, and the caller then paints its own placeholder.
    if (state == ProductImageCache::State::failed) return false;
    // save and restore keep the clip from leaking into the caller's later drawing.
    painter.save();
    painter.setClipPath(clip);
    if (state == ProductImageCache::State::ready) {
        // Cover scaling: a 400×200 picture in a 150×100 box becomes 200×100 and is centred 25 px
        // past each side, and the clip trims the overflow.
        const QSizeF scaled = QSizeF(pixmap.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawPixmap(QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                                  scaled.width(), scaled.height()),
                           pixmap, QRectF(pixmap.rect()));
    } else {
        painter.fillRect(box, loadingFill);
        painter.setPen(QPen(AppTheme::current().primary, 2));
        // A three-quarter ring: starts at 12 o'clock and runs 270° clockwise (Qt angles are in
        // sixteenths of a degree; a negative span turns clockwise).
        painter.drawArc(QRectF(box.center().x() - 9, box.center().y() - 9, 18, 18), 90 * 16, -270 * 16);
    }
    painter.restore();
    return true;
}

// ----------------------------------------------------------------- product tile

PosProductTileDelegate::PosProductTileDelegate(const PosDepotStockProvider* stocks, QObject* parent)
    : QStyledItemDelegate(parent), stocks_(stocks)
{
}

// Every tile has the size set by setTileSize, whatever its index, so the grid lays out uniform
// cells.
QSize PosProductTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return size_;
}

void PosProductTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const PosProductListModel*>(index.model());
    if (!model) return;
    const Product& product = model->productAt(index.row());
    const ThemeData& theme = AppTheme::current();
    const QWidget* widget = option.widget;
    // stocks_ is a QPointer, so a provider never given or already destroyed reads as null, which
    // yields the still-loading case.
    const bool failed = stocks_ && stocks_->state() == PosDepotStockProvider::State::failed;
    const PosTileStock stock =
        PosTileStock::of(product, stocks_ ? stocks_->stocksOf(product.id) : nullptr, failed, depotId_);
    const QColor border = stock.outline == PosTileStock::Outline::out   ? kRed
                          : stock.outline == PosTileStock::Outline::low ? kOrange
                                                                        : withOpacity(theme.divider, 0.35);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Leading and trailing follow the view's direction.
    painter->setLayoutDirection(option.direction);
    // The extra pixel at the bottom leaves room for the shadow offset by 1.5 px in paintFrame.
    const QRectF card = QRectF(option.rect).adjusted(1, 1, -1, -2);
    paintFrame(*painter, option, card, border, theme);

    const QRectF inner = card.adjusted(8, 8, -8, -6);
    QFont nameFont = option.font;
    nameFont.setBold(true);
    QFont small = option.font;
    small.setPointSizeF(option.font.pointSizeF() * 0.9);
    QFont others = option.font;
    // The other-depot lines are never set below 6 points.
    others.setPointSizeF(qMax(6.0, option.font.pointSizeF() * 0.8));
    QFont tiny = option.font;
    tiny.setPointSizeF(6);
    const int nameH = QFontMetrics(nameFont).height();
    const int smallH = QFontMetrics(small).height();
    const int othersH = QFontMetrics(others).height();
    const int tinyH = QFontMetrics(tiny).height();
    // At most two other-depot lines are drawn; any more are signalled by an ellipsis on the
    // second.
    const int otherLines = qMin(2, int(stock.otherDepots.size()));
    // Text height is reserved first and the picture gets the rest, at least 24 px. With assumed
    // heights of 17, 15, 13 and 10 and one other line, textH is 17+30+13+10+8 = 78, so a 171 px
    // inner area leaves a 93 px picture.
    const qreal textH = nameH + 2 * smallH + otherLines * othersH + tinyH + 8;
    QRectF picture(inner.left(), inner.top(), inner.width(), qMax<qreal>(24, inner.height() - textH));

    QPainterPath clip;
    clip.addRoundedRect(picture, 8, 8);
    const QColor muted = adaptiveMutedSurface(widget);
    const auto path = ProductImageCache::firstPath(product.imagePaths);
    // Decodes at twice the picture's width, capped at 400: a 144 px picture asks for 288.
    const int decodeWidth = qMin(400, int(picture.width() * 2));
    // The placeholder covers both a missing path and a failed decode. Its icon is red when a path
    // exists but failed, and muted when there is no picture.
    if (!path || !posimage::paintCover(*painter, *path, decodeWidth, picture, clip, muted)) {
        painter->fillPath(clip, muted);
        // The icon is at most 48 px and shrinks with a short picture.
        const qreal side = qMin<qreal>(48, picture.height() - 8);
        ui::paintIcon(*painter, ui::Icon::image, QRectF(picture.center().x() - side / 2, picture.center().y() - side / 2, side, side),
                      path ? kRed : adaptiveMutedText(widget));
    }

    const Qt::Alignment align = Qt::AlignLeading | Qt::AlignVCenter;
    // y moves down one line at a time; each line gets the full inner width.
    qreal y = picture.bottom() + 4;
    const int w = int(inner.width());
    painter->setPen(theme.onSurface);
    painter->setFont(nameFont);
    painter->drawText(QRectF(inner.left(), y, inner.width(), nameH), int(align), elided(nameFont, product.name, w));
    y += nameH;
    painter->setFont(small);
    painter->setPen(theme.primary);
    painter->drawText(QRectF(inner.left(), y, inner.width(), smallH), int(align),
                      elided(small, QString::number(product.sellingPrice, 'f', 2) + QLatin1Char(' ') + currency_, w));
    y += smallH;
    // The quantity turns red at zero or below, including the still-loading case.
    painter->setPen(stock.quantity <= 0 ? kRed : theme.onSurface);
    painter->drawText(QRectF(inner.left(), y, inner.width(), smallH), int(align),
                      elided(small,
                             t3("Qté", "Qty", "الكمية") + QStringLiteral(": ")
                                 + PosProductTableModel::quantityText(stock.quantity) + QLatin1Char(' ') + product.unitType,
                             w));
    y += smallH;
    if (otherLines > 0) {
        painter->setFont(others);
        painter->setPen(withOpacity(theme.onSurface, 0.7));
        for (int n = 0; n < otherLines; ++n) {
            QString line = stock.otherDepots.at(n);
            // A third or later depot is only hinted at by " …" after the second line.
            if (n == 1 && stock.otherDepots.size() > 2) line += QStringLiteral(" \u2026");
            painter->drawText(QRectF(inner.left(), y, inner.width(), othersH), int(align), elided(others, line, w));
            y += othersH;
        }
    }
    painter->setFont(tiny);
    painter->setPen(withOpacity(theme.onSurface, 0.5));
    // The last line shows the picture path in tiny type, and stays empty when there is none.
    painter->drawText(QRectF(inner.left(), y, inner.width(), tinyH), int(align), elided(tiny, path.value_or(QString()), w));
    painter->restore();
}

// ----------------------------------------------------------------- favourite tile

QSize PosFavoriteTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return size_;
}

void PosFavoriteTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const PosProductListModel*>(index.model());
    if (!model) return;
    const Product& product = model->productAt(index.row());
    const ThemeData& theme = AppTheme::current();
    const QWidget* widget = option.widget;
    // Stock here comes from the product record itself, not from the depot provider.
    const bool out = product.stockQuantity <= 0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Leading and trailing follow the view's direction.
    painter->setLayoutDirection(option.direction);
    // A 1 px margin on every side and no shadow, unlike the product tile.
    const QRectF card = QRectF(option.rect).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(card, 10, 10);
    QColor fill = theme.surface;
    if (option.state & QStyle::State_MouseOver) fill = theme.dark ? fill.lighter(118) : fill.darker(103);
    painter->fillPath(shape, fill);

    // The upper five sevenths: the picture, its upper corners rounded.
    const QRectF picture(card.left(), card.top(), card.width(), card.height() * 5 / 7);
    QPainterPath clip;
    // The union of a rounded rectangle and a plain rectangle over its lower half squares off the
    // bottom corners. WindingFill keeps the overlap filled rather than cutting a hole.
    clip.setFillRule(Qt::WindingFill);
    clip.addRoundedRect(picture, 10, 10);
    clip.addRect(picture.adjusted(0, picture.height() / 2, 0, 0));
    const QColor muted = adaptiveMutedSurface(widget);
    const auto path = ProductImageCache::firstPath(product.imagePaths);
    // A fixed decode width of 140, whatever the tile size.
    if (!path || !posimage::paintCover(*painter, *path, 140, picture, clip, muted)) {
        painter->fillPath(clip, muted);
        ui::paintIcon(*painter, ui::Icon::box, QRectF(picture.center().x() - 14, picture.center().y() - 14, 28, 28),
                      withOpacity(adaptiveMutedText(widget), 0.4));
    }
    // The badges keep their corners in both directions.
    const QRectF star(picture.right() - 26, picture.top() + 6, 20, 20);
    // Both badges are placed by physical left and right, not by layout direction.
    painter->setPen(Qt::NoPen);
    painter->setBrush(theme.primary);
    painter->drawEllipse(star);
    ui::paintIcon(*painter, ui::Icon::star, star.adjusted(4, 4, -4, -4), theme.onPrimary);
    if (out) {
        QFont f = option.font;
        f.setBold(true);
        f.setPointSizeF(option.font.pointSizeF() * 0.75);
        const QString label = t3("Rupture de stock", "Out of Stock", "نفذ المخزون");
        const QFontMetrics fm(f);
        // The badge width is capped at the picture width minus 40 so it stops short of the star. A
        // 118 px picture allows at most 78 px, ending at 84 against the star at 92.
        const QRectF badge(picture.left() + 6, picture.top() + 6,
                           qMin<qreal>(fm.horizontalAdvance(label) + 10, picture.width() - 40), fm.height() + 4);
        painter->setBrush(kRed);
        painter->drawRoundedRect(badge, 4, 4);
        painter->setPen(Qt::white);
        painter->setFont(f);
        // The label is elided 6 px inside the badge so its text keeps a margin.
        painter->drawText(badge, Qt::AlignCenter, elided(f, label, int(badge.width()) - 6));
    }

    // The strip under the picture has 8 px side padding: the name fills its upper half and the
    // price its lower half.
    const QRectF text = QRectF(card.left() + 8, picture.bottom() + 2, card.width() - 16, card.bottom() - picture.bottom() - 4);
    QFont nameFont = option.font;
    nameFont.setBold(true);
    QFont priceFont = option.font;
    priceFont.setWeight(QFont::ExtraBold);
    painter->setFont(nameFont);
    painter->setPen(theme.onSurface);
    painter->drawText(QRectF(text.left(), text.top(), text.width(), text.height() / 2),
                      int(Qt::AlignLeading | Qt::AlignVCenter), elided(nameFont, product.name, int(text.width())));
    painter->setFont(priceFont);
    painter->setPen(theme.primary);
    painter->drawText(QRectF(text.left(), text.center().y(), text.width(), text.height() / 2),
                      int(Qt::AlignLeading | Qt::AlignVCenter),
                      elided(priceFont, QString::number(product.sellingPrice, 'f', 2) + QLatin1Char(' ') + currency_,
                             int(text.width())));
    painter->setBrush(Qt::NoBrush);
    // The border is drawn last so the picture never covers it; it is a faint red on an
    // out-of-stock product.
    painter->setPen(QPen(out ? withOpacity(kRed, 0.4) : withOpacity(theme.primary, 0.22), 1.2));
    painter->drawPath(shape);
    painter->restore();
}
