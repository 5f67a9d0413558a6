/*
 * Paints and handles clicks for product table cells, switching on each column's KeyRole string:
 * image thumbnails, a row of action icons, coloured stock and expiry badges, and tinted plain
 * text. The actions shown come from the actionsFor_ callback and the row's product from
 * productAt_. actionRects() is the single layout used by painting, clicks and tooltips, so all
 * three always agree on where each button sits.
 */
#include "features/product/widgets/product_grid_delegate.h"

#include "core/l10n/app_localizations.h"
#include "features/product/models/product.h"
#include "features/product/providers/product_table_model.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QToolTip>
#include <cmath>

namespace {

// Side length in pixels of each square action button.
constexpr int kButton = 30;

QColor hex(unsigned rgb)
{
    return QColor::fromRgb(rgb);
}

void paintStar(QPainter* painter, const QRectF& box, const QColor& color, bool filled)
{
    QPainterPath path;
    const QPointF c = box.center();
    // The inner radius is 0.42 of the outer, which sets how deep the star's notches are.
    const double outer = box.width() / 2.0, inner = outer * 0.42;
    for (int n = 0; n < 10; ++n) {
        const double r = n % 2 == 0 ? outer : inner;
        // Starts straight up (−π/2) and steps 36°, alternating outer and inner points to give five
        // tips.
        const double a = -M_PI / 2 + n * M_PI / 5;
        const QPointF p(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (n == 0) path.moveTo(p);
        else path.lineTo(p);
    }
    path.closeSubpath();
    painter->setPen(QPen(color, 1.6));
    painter->setBrush(filled ? QBrush(color) : Qt::NoBrush);
    painter->drawPath(path);
}

void paintBadge(QPainter* painter, const QRect& cell, const QString& text, const QColor& background,
                const QColor& ink, bool italic = false)
{
    QFont font = painter->font();
    font.setWeight(QFont::DemiBold);
    font.setItalic(italic);
    painter->setFont(font);
    const QFontMetrics metrics(font);
    // The badge is the text width plus 16, capped at the cell width minus 8, e.g. 40 px of text
    // gives 56, but a 50 px cell limits it to 42.
    const int width = std::min(cell.width() - 8, metrics.horizontalAdvance(text) + 16);
    const QRect box(cell.center().x() - width / 2, cell.center().y() - 12, width, 24);
    // An invalid colour skips the fill, leaving only the text.
    if (background.isValid()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(background);
        painter->drawRoundedRect(box, 6, 6);
    }
    painter->setPen(ink);
    painter->drawText(box, Qt::AlignCenter, metrics.elidedText(text, Qt::ElideRight, box.width() - 8));
}

}  // namespace

// Either callback may be empty; the delegate then shows no actions and finds no product.
ProductGridDelegate::ProductGridDelegate(ActionsFor actionsFor, ProductAt productAt, QObject* parent)
    : QStyledItemDelegate(parent), actionsFor_(std::move(actionsFor)), productAt_(std::move(productAt))
{
}

// Texts come through tr3 in French, English and Arabic where given; the other cases return fixed
// strings.
QString ProductGridDelegate::tooltip(Action action, const Product& product)
{
    switch (action) {
    case Action::favourite:
        return product.isFavorable()
            ? tr3(QStringLiteral("Retirer des favoris"), QStringLiteral("Remove from favorites"),
                  QStringLiteral("إزالة من المفضلة"))
            : tr3(QStringLiteral("Ajouter aux favoris"), QStringLiteral("Add to favorites"),
                  QStringLiteral("إضافة إلى المفضلة"));
    case Action::printLabel:
        return tr3(QStringLiteral("Imprimer le code-barres"), QStringLiteral("Print Barcode"),
                   QStringLiteral("طباعة الباركود"));
    case Action::details: return QStringLiteral("View Details");
    case Action::landingPage: return QStringLiteral("generate landing page");
    case Action::setQuantity:
        return tr3(QStringLiteral("Définir la quantité"), QStringLiteral("Set Quantity"), QStringLiteral("تحديد الكمية"));
    case Action::edit: return QStringLiteral("Edit Product");
    case Action::remove: return QStringLiteral("Delete Product");
    }
    return {};
}

QList<std::pair<ProductGridDelegate::Action, QRect>> ProductGridDelegate::actionRects(const QRect& cell,
                                                                                      const Product& product,
                                                                                      bool rtl) const
{
    const QList<Action> actions = actionsFor_ ? actionsFor_(product) : QList<Action>();
    QList<std::pair<Action, QRect>> out;
    // The buttons are centred as a block, e.g. 4 actions take 120 px starting 60 px left of the
    // cell centre.
    const int total = int(actions.size()) * kButton;
    int x = cell.center().x() - total / 2;
    const int y = cell.center().y() - kButton / 2;
    for (qsizetype n = 0; n < actions.size(); ++n) {
        // In right-to-left layouts the order is reversed, so the first action sits rightmost.
        const qsizetype at = rtl ? actions.size() - 1 - n : n;
        out << std::pair{actions.at(at), QRect(x, y, kButton, kButton)};
        x += kButton;
    }
    return out;
}

void ProductGridDelegate::paintActions(QPainter* painter, const QStyleOptionViewItem& option,
                                       const Product& product) const
{
    const ThemeData& theme = AppTheme::current();
    const bool rtl = option.direction == Qt::RightToLeft;
    for (const auto& [action, rect] : actionRects(option.rect, product, rtl)) {
        // The 5 px inset leaves a 20×20 icon inside each 30 px button.
        const QRectF icon = QRectF(rect).adjusted(5, 5, -5, -5);
        switch (action) {
        case Action::favourite:
            // The star is grown by 1 px on each side and is filled only for favourites.
            paintStar(painter, icon.adjusted(-1, -1, 1, 1), product.isFavorable() ? theme.primary : hex(0x9E9E9E),
                      product.isFavorable());
            break;
        case Action::printLabel: ui::paintIcon(*painter, ui::Icon::qrCode, icon, theme.icon); break;
        case Action::details: ui::paintIcon(*painter, ui::Icon::visibility, icon, theme.icon); break;
        case Action::landingPage: ui::paintIcon(*painter, ui::Icon::output, icon, theme.icon); break;
        case Action::setQuantity: ui::paintIcon(*painter, ui::Icon::layers, icon, theme.icon); break;
        case Action::edit: ui::paintIcon(*painter, ui::Icon::pencil, icon, theme.primary); break;
        case Action::remove: ui::paintIcon(*painter, ui::Icon::trash, icon, theme.error); break;
        }
    }
}

void ProductGridDelegate::paintImage(QPainter* painter, const QRect& rect, const QString& path,
                                     const QColor& primary) const
{
    // The thumbnail is the largest centred square that fits with 4 px to spare on each side.
    const int side = std::min(rect.width(), rect.height()) - 8;
    const QRect box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    if (path.isEmpty()) {
        ui::paintIcon(*painter, ui::Icon::storefront, QRectF(box).adjusted(2, 2, -2, -2), primary);
        return;
    }
    const bool network = path.startsWith(QLatin1String("http:")) || path.startsWith(QLatin1String("https:"));
    QPixmap picture;
    // The side is part of the key, so each thumbnail size is cached separately.
    const QString cacheKey = QStringLiteral("product-thumb:%1:%2").arg(side).arg(path);
    if (!network && !QPixmapCache::find(cacheKey, &picture)) {
        QImage image(path);
        if (!image.isNull()) {
            picture = QPixmap::fromImage(
                image.scaled(side * 2, side * 2, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
            QPixmapCache::insert(cacheKey, picture);
        }
    }
    QPainterPath clip;
    clip.addRoundedRect(box, 8, 8);
    painter->save();
    painter->setClipPath(clip);
    if (!picture.isNull()) {
        // The pixmap is scaled to cover the box, centred, and trimmed by the rounded clip path.
        const QSize scaled = picture.size().scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                           scaled.width(), scaled.height());
        painter->drawPixmap(target, picture);
    } else {
        // Web pictures are not fetched by the grid; a missing file breaks.
        painter->fillRect(box, hex(0xEEEEEE));
        ui::paintIcon(*painter, network ? ui::Icon::storefront : ui::Icon::errorOutline,
                      QRectF(box).adjusted(6, 6, -6, -6), network ? primary : hex(0xFF5252));
    }
    painter->restore();
}

void ProductGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString key = index.data(ProductTableModel::KeyRole).toString();
    const ThemeData& theme = AppTheme::current();
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    const QString text = base.text;
    // Text is cleared so the style paints only background and selection, and the delegate draws
    // the text itself below.
    base.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QVariant tone = index.data(ProductTableModel::ToneRole);
    if (key == QLatin1String("image")) {
        paintImage(painter, option.rect, index.data(ProductTableModel::ImageRole).toString(), theme.primary);
    } else if (key == QLatin1String("actions")) {
        if (const Product* product = productAt_ ? productAt_(index.row()) : nullptr)
            paintActions(painter, option, *product);
    } else if (key == QLatin1String("stockQuantity")) {
        const int t = tone.toInt();
        // Stock tone 0 gives red, 1 gives green, and any other value gives orange.
        const QColor bg = t == 0 ? hex(0xEF9A9A) : t == 1 ? hex(0xA5D6A7) : hex(0xFFCC80);
        const QColor ink = t == 0 ? hex(0xB71C1C) : t == 1 ? hex(0x1B5E20) : hex(0xE65100);
        paintBadge(painter, option.rect, text, bg, ink);
    } else if (key == QLatin1String("expiryDate")) {
        // With no tone the date is drawn grey and italic without a badge background.
        const int t = tone.isValid() ? tone.toInt() : -1;
        if (t < 0) {
            paintBadge(painter, option.rect, text, QColor(), hex(0x9E9E9E), true);
        } else {
            const QColor bg = t == 0 ? hex(0xEF9A9A) : t == 1 ? hex(0xFFF3E0) : hex(0xE8F5E9);
            const QColor ink = t == 0 ? hex(0xB71C1C) : t == 1 ? hex(0xE65100) : hex(0x1B5E20);
            paintBadge(painter, option.rect, text.trimmed(), bg, ink);
        }
    } else {
        QColor ink = option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                                                           : option.palette.text().color();
        // Price and profit columns use fixed colours even in selected rows.
        if (key == QLatin1String("sellingPrice") || key == QLatin1String("ttcPrice")) ink = hex(0x2E7D32);
        else if (key == QLatin1String("purchasePrice")) ink = hex(0xFF8F00);
        else if (key == QLatin1String("profit")) ink = tone.toInt() == 1 ? hex(0x2E7D32) : hex(0xC62828);
        else if (text == QStringLiteral("—")) ink = hex(0x9E9E9E);
        painter->setPen(ink);
        painter->setFont(option.font);
        const QRect box = option.rect.adjusted(6, 0, -6, 0);
        painter->drawText(box, Qt::AlignCenter, option.fontMetrics.elidedText(text, Qt::ElideRight, box.width()));
    }
    painter->restore();
}

QSize ProductGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Rows are at least 52 px tall, which fits the 24 px badges and 30 px buttons.
    size.setHeight(std::max(size.height(), 52));
    return size;
}

bool ProductGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QString key = index.data(ProductTableModel::KeyRole).toString();
        if (key == QLatin1String("actions")) {
            if (const Product* product = productAt_ ? productAt_(index.row()) : nullptr) {
                const bool rtl = option.direction == Qt::RightToLeft;
                for (const auto& [action, rect] : actionRects(option.rect, *product, rtl)) {
                    // Hit-testing uses the same rectangles painting used, taken from the current
                    // option.
                    if (rect.contains(mouse->position().toPoint())) {
                        emit actionClicked(index.row(), action);
                        return true;
                    }
                }
            }
            // Releases anywhere in the actions cell are consumed, even between buttons, so the
            // default handling never runs there.
            return true;
        }
        // An image click is reported only when the row has an image path.
        if (key == QLatin1String("image") && !index.data(ProductTableModel::ImageRole).toString().isEmpty()) {
            emit imageClicked(index.row());
            return true;
        }
    }
    // Double-clicks in the actions cell are swallowed so they do not reach the default handling.
    if (event->type() == QEvent::MouseButtonDblClick
        && index.data(ProductTableModel::KeyRole).toString() == QLatin1String("actions"))
        return true;
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool ProductGridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    if (index.data(ProductTableModel::KeyRole).toString() == QLatin1String("actions")) {
        if (const Product* product = productAt_ ? productAt_(index.row()) : nullptr) {
            for (const auto& [action, rect] : actionRects(option.rect, *product, option.direction == Qt::RightToLeft)) {
                // A tooltip is shown only over a button; elsewhere the base class handles the
                // event.
                if (rect.contains(event->pos())) {
                    QToolTip::showText(event->globalPos(), tooltip(action, *product), view);
                    return true;
                }
            }
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
