/*
 * Paints client tiers and clients. paintTierBadge draws a rounded pill in the tier's colour (from
 * tierColour) holding a star partly filled by paintStar and the tier word. ClientTierDelegate lets
 * the style draw the cell background without its text, then paints the badge over it.
 * ClientAnalyticsCardDelegate draws a rounded card: the name with the badge at its end, a label
 * line and a figure line for spending and transaction count, then the average order and the
 * contribution. It reads both the row map and the tier from ClientAnalyticsModel roles. Every
 * layout mirrors for right-to-left.
 */
#include "features/client/widgets/client_analytics_views.h"

#include "core/l10n/app_localizations.h"
#include "features/client/providers/client_analytics_model.h"
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace ca = clientanalytics;

namespace clientanalyticsviews {

QColor tierColour(ca::Tier tier)
{
    switch (tier) {
    case ca::Tier::vip: return QColor(0xFF, 0xA0, 0x00);      // amber
    case ca::Tier::premium: return QColor(0x1E, 0x88, 0xE5);  // blue
    case ca::Tier::regular: return QColor(0x9E, 0x9E, 0x9E);  // grey
    }
    // Any value outside the three tiers is painted grey, like regular.
    return QColor(0x9E, 0x9E, 0x9E);
}

void paintStar(QPainter& painter, const QRectF& box, const QColor& colour, double fill, bool rightToLeft)
{
    const QPointF centre = box.center();
    // The outer radius is half the box's shorter side. The inner points sit at 45% of it.
    const double outer = std::min(box.width(), box.height()) / 2.0;
    const double inner = outer * 0.45;
    QPainterPath star;
    for (int n = 0; n < 10; ++n) {
        const double radius = n % 2 == 0 ? outer : inner;
        // Drawing starts straight up (-π/2) and steps 36° (π/5) at a time. Even n land on the five
        // outer tips and odd n on the inner corners.
        const double angle = -M_PI / 2 + n * M_PI / 5;
        const QPointF p(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (n == 0) star.moveTo(p);
        else star.lineTo(p);
    }
    star.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A partial fill clips to a strip box.width × fill wide. For a 20-pixel box at 0.5 that is the
    // left 10 pixels, or the right 10 in right-to-left.
    if (fill > 0) {
        QRectF filled = box;
        filled.setWidth(box.width() * fill);
        if (rightToLeft) filled.moveRight(box.right());
        // The nested save/restore removes the clip before the outline is drawn, so the outline is
        // always complete.
        painter.save();
        painter.setClipRect(filled);
        painter.fillPath(star, colour);
        painter.restore();
    }
    // The outline is always drawn, so a regular client (fill 0) still shows an empty star.
    painter.setPen(QPen(colour, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(star);
    painter.restore();
}

int paintTierBadge(QPainter& painter, const QRect& rect, ca::Tier tier, const QFont& font, bool rightToLeft)
{
    const QColor colour = tierColour(tier);
    // VIP gets a full star, premium a half star, and regular an empty one.
    const double fill = tier == ca::Tier::vip ? 1.0 : tier == ca::Tier::premium ? 0.5 : 0.0;
    const QFontMetrics metrics(font);
    const int size = metrics.height();
    const QString word = ca::tierWord(tier);
    const int wordWidth = metrics.horizontalAdvance(word);
    // The width is the star (one font height), a 4-pixel gap, the word, and 6 pixels of padding on
    // each side. With a 16-pixel font and a 40-pixel word, that gives 72.
    const int width = size + 4 + wordWidth + 12;
    // The pill is 6 pixels taller than the star and centred vertically in rect. In right-to-left
    // it is anchored to rect's right edge.
    QRect pill(rightToLeft ? rect.right() - width : rect.left(), rect.center().y() - size / 2 - 3, width, size + 6);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(colour, 0.14));
    painter.drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
    // This inset matches the padding counted in the width: 6 horizontally and 3 vertically.
    const QRect inner = pill.adjusted(6, 3, -6, -3);
    const QRectF starBox(rightToLeft ? inner.right() - size : inner.left(), inner.top(), size, size);
    paintStar(painter, starBox.adjusted(1, 1, -1, -1), colour, fill, rightToLeft);
    painter.setFont(font);
    painter.setPen(colour.darker(120));
    // The text area skips the star and its 4-pixel gap on the start side.
    const QRect text = rightToLeft ? inner.adjusted(0, 0, -(size + 4), 0) : inner.adjusted(size + 4, 0, 0, 0);
    painter.drawText(text, (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, word);
    painter.restore();
    return width;
}

}  // namespace clientanalyticsviews

void ClientTierDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    // With the text cleared, the style draws selection and background only, so the model's display
    // text does not show under the badge.
    plain.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
    QFont font = option.font;
    font.setBold(true);
    // The badge uses a bold font at 90% of the cell's size.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    // The badge gets 6 pixels of inset on each side. The tier is read from TierRole as an int and
    // cast.
    clientanalyticsviews::paintTierBadge(*painter, option.rect.adjusted(6, 0, -6, 0),
                                         ca::Tier(index.data(ClientAnalyticsModel::TierRole).toInt()), font,
                                         option.direction == Qt::RightToLeft);
}

ClientAnalyticsCardDelegate::ClientAnalyticsCardDelegate(const QString& currency, QObject* parent)
    : QStyledItemDelegate(parent), currency_(currency)
{
}

QSize ClientAnalyticsCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const QFontMetrics metrics(option.font);
    // The height is six lines of the item font plus 44 pixels of fixed spacing. The width follows
    // the view.
    return {option.rect.width(), metrics.height() * 6 + 44};
}

void ClientAnalyticsCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    const QVariantMap row = index.data(ClientAnalyticsModel::RowRole).toMap();
    const ca::Tier tier = ca::Tier(index.data(ClientAnalyticsModel::TierRole).toInt());
    const ThemeData& theme = AppTheme::current();
    const bool rtl = option.direction == Qt::RightToLeft;
    // Start and end swap in right-to-left, so labels stay on the start side and counts on the end
    // side.
    const Qt::Alignment start = rtl ? Qt::AlignRight : Qt::AlignLeft;
    const Qt::Alignment end = rtl ? Qt::AlignLeft : Qt::AlignRight;
    const QRect card = option.rect.adjusted(4, 4, -4, -4);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(theme.divider);
    painter->setBrush(theme.card);
    painter->drawRoundedRect(card, 10, 10);

    const QRect inner = card.adjusted(12, 8, -12, -8);
    const int line = QFontMetrics(option.font).height();
    QFont bold = option.font;
    bold.setBold(true);
    QFont small = option.font;
    small.setPointSizeF(option.font.pointSizeF() * 0.85);
    QFont badge = small;
    badge.setBold(true);

    // The name, with the tier at the end.
    QRect r(inner.left(), inner.top(), inner.width(), line + 6);
    // This repeats paintTierBadge's width formula, so the name leaves exactly enough room for the
    // badge.
    const int badgeWidth = QFontMetrics(badge).height() + 4 + QFontMetrics(badge).horizontalAdvance(ca::tierWord(tier)) + 12;
    // The name gives up the badge width plus 8 pixels on its end side. Long names are elided to
    // fit.
    const QRect nameRect = rtl ? r.adjusted(badgeWidth + 8, 0, 0, 0) : r.adjusted(0, 0, -(badgeWidth + 8), 0);
    painter->setFont(bold);
    painter->setPen(theme.onSurface);
    painter->drawText(nameRect, start | Qt::AlignVCenter,
                      QFontMetrics(bold).elidedText(ca::nameOf(row), Qt::ElideRight, nameRect.width()));
    clientanalyticsviews::paintTierBadge(*painter, rtl ? QRect(r.left(), r.top(), badgeWidth, r.height())
                                                       : QRect(r.right() - badgeWidth, r.top(), badgeWidth, r.height()),
                                         tier, badge, rtl);

    const QString spentWord = tr3(QStringLiteral("Total dépensé"), QStringLiteral("Total Spent"), QStringLiteral("إجمالي الإنفاق"));
    const QString countWord = tr3(QStringLiteral("Transactions"), QStringLiteral("Transactions"), QStringLiteral("المعاملات"));
    // The label line starts 6 pixels below the name row. The figures go on the next line.
    r = QRect(inner.left(), r.bottom() + 6, inner.width(), line);
    painter->setFont(small);
    painter->setPen(theme.bodyMediumText);
    painter->drawText(r, start | Qt::AlignVCenter, spentWord);
    painter->drawText(r, end | Qt::AlignVCenter, countWord);
    r.translate(0, line);
    painter->setFont(bold);
    painter->setPen(theme.primary);
    painter->drawText(r, start | Qt::AlignVCenter, ca::money(ca::spentOf(row), currency_));
    painter->setPen(theme.onSurface);
    const QString count = ca::transactionsText(row);
    // An empty transactions text is shown as "0".
    painter->drawText(r, end | Qt::AlignVCenter, count.isEmpty() ? QStringLiteral("0") : count);

    // An extra 6 pixels separate the figures from the average-order line.
    r.translate(0, line + 6);
    painter->setFont(option.font);
    painter->setPen(theme.bodyMediumText);
    painter->drawText(r, start | Qt::AlignVCenter,
                      tr3(QStringLiteral("Commande moy."), QStringLiteral("Avg Order"), QStringLiteral("متوسط الطلب"))
                          + QStringLiteral(": ") + ca::money(ca::averageOrderOf(row), currency_));
    r.translate(0, line);
    painter->drawText(r, start | Qt::AlignVCenter,
                      QString::number(ca::contributionOf(row), 'f', 1) + QStringLiteral("% ")
                          + tr3(QStringLiteral("Contribution"), QStringLiteral("Contribution"), QStringLiteral("المساهمة")));
    painter->restore();
}
