/*
 * Paints the transaction history in three forms: card items for a list or grid view, a coloured
 * type pill for one table column, and bold or coloured text for other table cells. Every value
 * shown comes from TransactionHistoryModel roles. Colours come from typeColor, the fixed constants
 * and the current AppTheme. Rectangles are laid out in left-to-right coordinates inside the card
 * and mirrored with QStyle::visualRect at paint time when the option's direction is right-to-left.
 */
#include "features/transaction/widgets/transaction_history_delegates.h"

#include "core/l10n/app_localizations.h"
#include "features/transaction/providers/transaction_history_provider.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace historyui {

// The type is matched case-insensitively. Dark themes get the lighter shade, and "achat" and
// "purchase" share orange. Unknown types fall back to the theme's primary colour.
QColor typeColor(const QString& type)
{
    const bool dark = AppTheme::current().dark;
    const QString t = type.toLower();
    if (t == QLatin1String("sale")) return dark ? QColor(0x81, 0xC7, 0x84) : QColor(0x38, 0x8E, 0x3C);
    if (t == QLatin1String("return")) return dark ? QColor(0xE5, 0x73, 0x73) : QColor(0xD3, 0x2F, 0x2F);
    if (t == QLatin1String("achat") || t == QLatin1String("purchase"))
        return dark ? QColor(0xFF, 0xB7, 0x4D) : QColor(0xF5, 0x7C, 0x00);
    return AppTheme::current().primary;
}

}  // namespace historyui

namespace {

// These shades are fixed and do not switch with the dark theme, unlike typeColor.
const QColor kGreen(0x38, 0x8E, 0x3C), kOrange(0xF5, 0x7C, 0x00), kRed(0xD3, 0x2F, 0x2F);

QString debtText(const QModelIndex& index)
{
    // The label comes from tr3 and is followed by the model's preformatted debt text.
    return tr3(QStringLiteral("Dept"), QStringLiteral("Dept"), QStringLiteral("الديون")) + QStringLiteral(": ")
           + index.data(TransactionHistoryModel::DebtTextRole).toString();
}

// A fully rounded pill with its text, at `at` (leading edge, vertically
// centred on at.y()); answers its rectangle.
QRect pill(QPainter& p, const QRect& card, QPoint at, const QString& text, const QColor& color, bool rtl,
           bool trailing = false, int maxWidth = 10000)
{
    // The width is the text advance plus 24, capped at maxWidth, and the height is the font height
    // plus 6. For example, 60 px of text gives an 84 px pill with 68 px left for elision.
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(12);
    const QFontMetrics fm(f);
    const int w = std::min(maxWidth, fm.horizontalAdvance(text) + 24);
    const int h = fm.height() + 6;
    // With `trailing`, at.x() is the right edge instead of the left.
    QRect r(trailing ? at.x() - w : at.x(), at.y() - h / 2, w, h);
    const QRect shown = QStyle::visualRect(rtl ? Qt::RightToLeft : Qt::LeftToRight, card, r);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(color, 0.14));
    // A radius of half the height gives fully round ends.
    p.drawRoundedRect(shown, h / 2.0, h / 2.0);
    p.setPen(color);
    p.setFont(f);
    p.drawText(shown, Qt::AlignCenter, fm.elidedText(text, Qt::ElideRight, w - 16));
    p.restore();
    // The unmirrored rectangle is returned so callers can keep placing items in logical
    // coordinates, as with type.right() + 8.
    return r;
}

// Draws a tinted rounded square with a back arrow for returns and a receipt icon otherwise, inset
// 9 px.
void badge(QPainter& p, const QRect& card, const QRect& r, const QModelIndex& index, bool rtl)
{
    const QColor color = historyui::typeColor(index.data(TransactionHistoryModel::TypeRole).toString());
    const QRect shown = QStyle::visualRect(rtl ? Qt::RightToLeft : Qt::LeftToRight, card, r);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(color, 0.14));
    p.drawRoundedRect(shown, 10, 10);
    const bool isReturn = index.data(TransactionHistoryModel::IsReturnRole).toBool();
    ui::paintIcon(p, isReturn ? ui::Icon::arrowBack : ui::Icon::receipt, QRectF(shown).adjusted(9, 9, -9, -9), color,
                  rtl);
    p.restore();
}

void text(QPainter& p, const QRect& card, const QRect& r, const QString& value, const QFont& font, const QColor& color,
          bool rtl, Qt::Alignment align = Qt::AlignLeft)
{
    const QRect shown = QStyle::visualRect(rtl ? Qt::RightToLeft : Qt::LeftToRight, card, r);
    p.save();
    p.setFont(font);
    p.setPen(color);
    const QFontMetrics fm(font);
    // The alignment is mirrored along with the rectangle, so AlignRight sits at the left edge in
    // right-to-left layouts.
    const Qt::Alignment a = QStyle::visualAlignment(rtl ? Qt::RightToLeft : Qt::LeftToRight, align);
    // Text is vertically centred and elided to the mirrored rectangle's width.
    p.drawText(shown, int(a | Qt::AlignVCenter), fm.elidedText(value, Qt::ElideRight, shown.width()));
    p.restore();
}

}  // namespace

TransactionCardDelegate::TransactionCardDelegate(Layout layout, QObject* parent)
    : QStyledItemDelegate(parent), layout_(layout)
{
}

QSize TransactionCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Grid cells take the stored cell_ size. List rows are 108 px tall and at least 320 px wide.
    if (layout_ == Layout::Grid) return cell_;
    return {std::max(320, option.rect.width()), 108};
}

void TransactionCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = option.direction == Qt::RightToLeft;
    // List cards are inset 2 px sideways and grid cards 6 px. Both keep a 6 px vertical gap
    // between neighbours.
    const QRect card = layout_ == Layout::List ? option.rect.adjusted(2, 6, -2, -6) : option.rect.adjusted(6, 6, -6, -6);
    const bool hover = option.state & QStyle::State_MouseOver;
    const bool selected = option.state & QStyle::State_Selected;
    // A selected card gets a thicker border in the primary colour. Hovering changes only the fill.
    p.setPen(QPen(selected ? AppTheme::current().primary : adaptiveBorder(option.widget), selected ? 1.6 : 1.0));
    p.setBrush(hover ? adaptiveMutedSurface(option.widget) : adaptiveSurface(option.widget));
    // The half-pixel inset keeps the stroke inside the card and sharp.
    p.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    if (layout_ == Layout::List) paintList(p, card, index, rtl);
    else paintGrid(p, card, index, rtl);
    p.restore();
}

void TransactionCardDelegate::paintList(QPainter& p, const QRect& card, const QModelIndex& index, bool rtl) const
{
    const QRect inner = card.adjusted(14, 10, -14, -10);
    const QColor ink = AppTheme::current().onSurface;
    const QColor muted = adaptiveMutedText(nullptr);
    const QRect badgeRect(inner.left(), inner.top(), 42, 42);
    badge(p, card, badgeRect, index, rtl);

    // The total at the trailing edge, in the debt's colour when one is left.
    const bool inDebt = index.data(TransactionHistoryModel::DebtRole).toDouble() > 0;
    // The total pill is anchored at the trailing edge. Its left edge then bounds the title's
    // width.
    const QRect total = pill(p, card, QPoint(inner.right(), inner.top() + 14),
                             index.data(TransactionHistoryModel::TotalTextRole).toString(), inDebt ? kOrange : kGreen,
                             rtl, true);

    QFont title = p.font();
    title.setBold(true);
    title.setPixelSize(15);
    const int textLeft = badgeRect.right() + 12;
    // The title runs from 12 px after the badge to 10 px before the total pill.
    const QRect titleRect(textLeft, inner.top(), total.left() - 10 - textLeft, 22);
    text(p, card, titleRect,
         QStringLiteral("#%1 - %2")
             .arg(index.data(TransactionHistoryModel::IdRole).toLongLong())
             .arg(index.data(TransactionHistoryModel::ClientNameRole).toString()),
         title, ink, rtl);
    QFont small = p.font();
    small.setPixelSize(12);
    const QRect clock(textLeft, inner.top() + 24, 14, 16);
    // The clock rectangle is mirrored here because paintIcon is given the final rectangle and no
    // direction.
    const QRect clockShown = QStyle::visualRect(rtl ? Qt::RightToLeft : Qt::LeftToRight, card, clock);
    ui::paintIcon(p, ui::Icon::history, QRectF(clockShown), muted);
    text(p, card, QRect(textLeft + 18, inner.top() + 24, titleRect.width() - 18, 16),
         index.data(TransactionHistoryModel::DateTextRole).toString(), small, muted, rtl);

    // Second row: type, payment method, and the debt when one is left.
    const int y = inner.bottom() - 12;
    const QRect type = pill(p, card, QPoint(inner.left(), y), index.data(TransactionHistoryModel::TypeLabelRole).toString(),
                            historyui::typeColor(index.data(TransactionHistoryModel::TypeRole).toString()), rtl);
    // The method pill follows the type pill by 8 px and is capped at 180 px.
    pill(p, card, QPoint(type.right() + 8, y), index.data(TransactionHistoryModel::MethodRole).toString(),
         AppTheme::current().primary, rtl, false, 180);
    if (inDebt) pill(p, card, QPoint(inner.right(), y), debtText(index), kRed, rtl, true);
}

void TransactionCardDelegate::paintGrid(QPainter& p, const QRect& card, const QModelIndex& index, bool rtl) const
{
    const QRect inner = card.adjusted(14, 14, -14, -14);
    const QColor ink = AppTheme::current().onSurface;
    const QColor muted = adaptiveMutedText(nullptr);
    const QRect badgeRect(inner.left(), inner.top(), 36, 36);
    badge(p, card, badgeRect, index, rtl);
    QFont title = p.font();
    title.setBold(true);
    title.setPixelSize(16);
    text(p, card, QRect(badgeRect.right() + 10, inner.top(), inner.right() - badgeRect.right() - 10, 36),
         QStringLiteral("#%1").arg(index.data(TransactionHistoryModel::IdRole).toLongLong()), title, ink, rtl);
    QFont body = p.font();
    body.setPixelSize(14);
    text(p, card, QRect(inner.left(), inner.top() + 46, inner.width(), 20),
         index.data(TransactionHistoryModel::ClientNameRole).toString(), body, ink, rtl);
    QFont small = p.font();
    small.setPixelSize(12);
    const QRect clock(inner.left(), inner.top() + 72, 14, 16);
    ui::paintIcon(p, ui::Icon::history, QRectF(QStyle::visualRect(rtl ? Qt::RightToLeft : Qt::LeftToRight, card, clock)),
                  muted);
    text(p, card, QRect(inner.left() + 18, inner.top() + 72, inner.width() - 18, 16),
         index.data(TransactionHistoryModel::DateTextRole).toString(), small, muted, rtl);

    const bool inDebt = index.data(TransactionHistoryModel::DebtRole).toDouble() > 0;
    // When a debt pill is needed at the bottom, the type and amount row moves up 28 px to make
    // room.
    const int bottom = inDebt ? inner.bottom() - 38 : inner.bottom() - 10;
    const QRect type = pill(p, card, QPoint(inner.left(), bottom),
                            index.data(TransactionHistoryModel::TypeLabelRole).toString(),
                            historyui::typeColor(index.data(TransactionHistoryModel::TypeRole).toString()), rtl, false,
                            inner.width() / 2);
    QFont amount = p.font();
    amount.setBold(true);
    amount.setPixelSize(15);
    text(p, card, QRect(type.right() + 6, bottom - 11, inner.right() - type.right() - 6, 22),
         index.data(TransactionHistoryModel::TotalTextRole).toString(), amount, AppTheme::current().primary, rtl,
         Qt::AlignRight);
    // The debt pill spans up to the full inner width.
    if (inDebt) pill(p, card, QPoint(inner.left(), inner.bottom() - 10), debtText(index), kRed, rtl, false, inner.width());
}

void TransactionTypePillDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    // The style draws the background and selection with the text cleared, so the label appears
    // only inside the pill.
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    plain.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool rtl = option.direction == Qt::RightToLeft;
    // The colour comes from the type stored on column 0. The pill text is this cell's own display
    // text.
    const QModelIndex row = index.siblingAtColumn(0);
    const QRect cell = option.rect.adjusted(6, 0, -6, 0);
    pill(*painter, cell, QPoint(cell.left(), cell.center().y()), index.data().toString(),
         historyui::typeColor(row.data(TransactionHistoryModel::TypeRole).toString()), rtl, false, cell.width());
    painter->restore();
}

void TransactionTableCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Flags such as HasClientRole and DebtRole are read from the row's column 0.
    const QModelIndex first = index.siblingAtColumn(0);
    bool bold = false;
    QColor color;
    switch (index.column()) {
    case TransactionHistoryModel::ClientColumn: bold = first.data(TransactionHistoryModel::HasClientRole).toBool(); break;
    case TransactionHistoryModel::DateColumn: bold = true; break;
    case TransactionHistoryModel::TotalColumn:
        bold = true;
        color = AppTheme::current().primary;
        break;
    case TransactionHistoryModel::DebtColumn:
        bold = true;
        // The debt column turns to the theme's error colour only when DebtRole is positive.
        if (first.data(TransactionHistoryModel::DebtRole).toDouble() > 0) color = AppTheme::current().error;
        break;
    default: break;
    }
    option->font.setBold(bold);
    // An unset colour leaves the palette untouched, so other columns keep the default text colour.
    if (color.isValid()) option->palette.setColor(QPalette::Text, color);
}
