/*
 * Paints one DocumentListModel row in one of four looks, chosen by the Style given at
 * construction: phone card, list row with check box, kanban card, or table cell. paint saves the
 * painter, dispatches on style_ and restores it. Each look reads type, status, number, party,
 * amount and date through the model's roles, and places rectangles with lead() so they mirror in
 * right-to-left. checkBoxRect serves both the row painting and editorEvent, which turns a click on
 * the box into a change of SelectedRole.
 */
#include "features/facturation/widgets/document_item_delegate.h"
#include "features/facturation/widgets/document_dates.h"

#include "core/models/document_kind.h"
#include "features/facturation/providers/document_list_model.h"
#include "features/facturation/widgets/document_colors.h"
#include "features/facturation/widgets/document_status_badge.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace {

// Base inset of cards and rows from the item rectangle; vertical insets use half of it, 3 px.
constexpr int kMargin = 6;

bool isRtl(const QStyleOptionViewItem& option) { return option.direction == Qt::RightToLeft; }

// A rect laid out from the leading edge: x counts from the left in a
// left-to-right row and from the right in a right-to-left one.
QRect lead(const QRect& box, int x, int y, int w, int h, bool rtl)
{
    // Example: with a box spanning x 0 to 199, x 12 and w 40 give 12..51 in left-to-right and
    // 148..187 in right-to-left, 12 px from the leading edge either way.
    return rtl ? QRect(box.right() + 1 - x - w, box.top() + y, w, h) : QRect(box.left() + x, box.top() + y, w, h);
}

const QWidget* viewOf(const QStyleOptionViewItem& option) { return option.widget; }

QColor surfaceOf(const QStyleOptionViewItem& option)
{
    // Without a widget in the option, this falls back to white; the colour helpers below fall back
    // likewise to the fixed light-theme constants.
    return option.widget ? adaptiveSurface(option.widget) : QColor(Qt::white);
}

// Slate texts and thin borders on the light theme (the adaptive colours
// are those there); lighter texts and darker borders on the dark one.
QColor secondaryColor(const QStyleOptionViewItem& option)
{
    return option.widget ? adaptiveMutedText(option.widget) : doccolors::kSlate;
}

QColor borderColor(const QStyleOptionViewItem& option)
{
    return option.widget ? adaptiveBorder(option.widget) : doccolors::kBorder;
}

QColor titleColor(const QStyleOptionViewItem& option)
{
    // A window colour with lightness under 128 counts as a dark theme, and titles turn white
    // there.
    return option.palette.color(QPalette::Window).lightness() < 128 ? QColor(Qt::white) : doccolors::kDarkSlate;
}

// Draws a 10 % tint of the type colour as a rounded square, with the type icon centred at 11/20 of
// its width: a 40 px box gets a 22 px icon, 9 px in from each side.
void drawTypeBox(QPainter* p, const QRect& box, DocumentType type)
{
    const QColor color = doccolors::typeColor(type);
    p->setPen(Qt::NoPen);
    p->setBrush(doccolors::tinted(color, 0.10));
    p->drawRoundedRect(QRectF(box), 8, 8);
    const int side = box.width() * 11 / 20;
    ui::paintIcon(*p, doccolors::typeIcon(type),
                  QRectF(box.left() + (box.width() - side) / 2.0, box.top() + (box.height() - side) / 2.0, side, side),
                  color);
}

void drawText(QPainter* p, const QRect& r, const QString& text, const QFont& font, const QColor& color, bool rtl,
              bool trailing = false)
{
    p->setFont(font);
    p->setPen(color);
    // Right-aligned when exactly one of rtl and trailing holds, so trailing text sits right in a
    // left-to-right row and left in a right-to-left one.
    const bool right = rtl != trailing;
    // Text too long for the rectangle ends in an ellipsis instead of being clipped.
    p->drawText(r, Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft),
                QFontMetrics(font).elidedText(text, Qt::ElideRight, r.width()));
}

QFont weighted(QFont f, QFont::Weight w, int pixelSize = 0)
{
    f.setWeight(w);
    if (pixelSize > 0) f.setPixelSize(pixelSize);
    return f;
}

}  // namespace

DocumentItemDelegate::DocumentItemDelegate(Style style, const QString& currency, QObject* parent)
    : QStyledItemDelegate(parent), style_(style), currency_(currency)
{}

// Depends only on its arguments, so painting and hit-testing get the same box. It is an 18 px
// square, 12 px from the leading edge of the inset row and centred vertically: in a 78 px row the
// inner height is 72, so the box top is 27 px down.
QRect DocumentItemDelegate::checkBoxRect(const QRect& row, bool rightToLeft)
{
    const int side = 18;
    const QRect inner = row.adjusted(kMargin, kMargin / 2, -kMargin, -kMargin / 2);
    return lead(inner, 12, (inner.height() - side) / 2, side, side, rightToLeft);
}

QSize DocumentItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Each look has a fixed height; only the grid cell keeps the width the base class computes.
    switch (style_) {
    case Style::PhoneCard: return {200, 76};
    case Style::Row: return {200, 78};
    case Style::KanbanCard: return {280, 96};
    case Style::GridCell: {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(56);
        return s;
    }
    }
    return QStyledItemDelegate::sizeHint(option, index);
}

void DocumentItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The helpers change pen, brush and font freely; save and restore hand the painter back to the
    // view unchanged.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (style_) {
    case Style::PhoneCard: paintCard(painter, option, index); break;
    case Style::Row: paintRow(painter, option, index); break;
    case Style::KanbanCard: paintKanban(painter, option, index); break;
    case Style::GridCell: paintGridCell(painter, option, index); break;
    }
    painter->restore();
}

void DocumentItemDelegate::paintCard(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool rtl = isRtl(option);
    const QRect card = option.rect.adjusted(kMargin * 2, kMargin / 2, -kMargin * 2, -kMargin / 2);
    p->setPen(QPen(borderColor(option), 1));
    p->setBrush(surfaceOf(option));
    // Pulling the outline in by half a pixel puts the 1 px pen on pixel centres, so the
    // antialiased border stays sharp.
    p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    const auto type = DocumentType(index.data(DocumentListModel::TypeRole).toInt());
    const auto status = DocumentStatus(index.data(DocumentListModel::StatusRole).toInt());
    drawTypeBox(p, lead(card, 12, (card.height() - 40) / 2, 40, 40, rtl), type);

    const QString amount = DocumentListModel::amountText(index.data(DocumentListModel::AmountRole).toDouble(), currency_);
    const QFont bold = weighted(option.font, QFont::Bold);
    const QSize badge = DocumentStatusBadge::sizeFor(status, option.font);
    // The trailing column is as wide as the wider of the bold amount and the status badge, plus 4
    // px.
    const int trailingWidth = qMax(QFontMetrics(bold).horizontalAdvance(amount), badge.width()) + 4;
    const int textX = 64;
    // The text column gets what is left after the 64 px lead (12 px gap, 40 px type box, 12 px
    // gap), the trailing column and 24 px of padding. A 376 px card with a 100 px trailing column
    // leaves 188 px.
    const int textW = card.width() - textX - trailingWidth - 24;
    const int mid = card.height() / 2;
    drawText(p, lead(card, textX, mid - 22, textW, 20, rtl), index.data(DocumentListModel::NumberRole).toString(), bold,
             titleColor(option), rtl);
    drawText(p, lead(card, textX, mid + 2, textW, 20, rtl), index.data(DocumentListModel::PartyRole).toString(),
             option.font, secondaryColor(option), rtl);
    // Placed 12 px from the trailing edge. Only its left and width are used below, since the two
    // vertical bands are given explicitly.
    const QRect trailing = lead(card, card.width() - 12 - trailingWidth, 0, trailingWidth, card.height(), rtl);
    drawText(p, QRect(trailing.left(), card.top() + mid - 24, trailing.width(), 20), amount, bold, titleColor(option), rtl,
             true);
    DocumentStatusBadge::paint(*p, QRect(trailing.left(), card.top() + mid + 2, trailing.width(), badge.height()), status,
                               Qt::AlignRight, rtl, option.font);
}

void DocumentItemDelegate::paintRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool rtl = isRtl(option);
    // Selection is the model's own SelectedRole flag, not the view's selection, so the box and the
    // highlight follow the model.
    const bool selected = index.data(DocumentListModel::SelectedRole).toBool();
    const QRect row = option.rect.adjusted(kMargin, kMargin / 2, -kMargin, -kMargin / 2);
    const bool dark = option.palette.color(QPalette::Window).lightness() < 128;
    p->setPen(QPen(selected ? doccolors::kTeal : borderColor(option), 1));
    p->setBrush(selected ? doccolors::selectedRowBackground(dark, option.palette.color(QPalette::Highlight))
                         : surfaceOf(option));
    p->drawRoundedRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    // Check box.
    QStyleOptionButton box;
    // Computed from the full item rectangle, as editorEvent does, so clicks land where the box is
    // drawn.
    box.rect = checkBoxRect(option.rect, rtl);
    box.state = QStyle::State_Enabled | (selected ? QStyle::State_On : QStyle::State_Off);
    box.direction = option.direction;
    const QWidget* view = viewOf(option);
    // The view's style draws the box when a view exists, so it matches the other controls.
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_CheckBox, &box, p, view);

    const auto type = DocumentType(index.data(DocumentListModel::TypeRole).toInt());
    const auto status = DocumentStatus(index.data(DocumentListModel::StatusRole).toInt());
    // The type box starts 44 px in: the 12 px lead, the 18 px check box and a 14 px gap. The text
    // then starts at 96, past the 40 px box and a 12 px gap.
    drawTypeBox(p, lead(row, 44, (row.height() - 40) / 2, 40, 40, rtl), type);

    const QString amount = DocumentListModel::amountText(index.data(DocumentListModel::AmountRole).toDouble(), currency_);
    const QString date = docdates::longDate(index.data(DocumentListModel::DateRole).toDateTime());
    const QFont bold = weighted(option.font, QFont::Bold);
    const QSize badge = DocumentStatusBadge::sizeFor(status, option.font);
    // Amount and date share one column, sized to the wider of the two plus 4 px; the badge gets
    // its own column beyond it, 12 px away.
    const int figuresWidth = qMax(QFontMetrics(bold).horizontalAdvance(amount), QFontMetrics(option.font).horizontalAdvance(date)) + 4;
    const int trailingWidth = figuresWidth + 12 + badge.width();
    const int textX = 96;
    const int textW = row.width() - textX - trailingWidth - 24;
    const int mid = row.height() / 2;
    drawText(p, lead(row, textX, mid - 22, textW, 20, rtl), index.data(DocumentListModel::NumberRole).toString(),
             weighted(option.font, QFont::DemiBold), titleColor(option), rtl);
    const QString subtitle = doccolors::typeLabel(type) + QStringLiteral(" • ") +
                             index.data(DocumentListModel::PartyRole).toString();
    drawText(p, lead(row, textX, mid + 2, textW, 20, rtl), subtitle, option.font, secondaryColor(option), rtl);

    // The badge takes the trailing edge, centred in its column, and the figures column sits 12 px
    // before it.
    const QRect badgeBox = lead(row, row.width() - 12 - badge.width(), 0, badge.width(), row.height(), rtl);
    DocumentStatusBadge::paint(*p, badgeBox, status, Qt::AlignHCenter, rtl, option.font);
    const QRect figures = lead(row, row.width() - 12 - badge.width() - 12 - figuresWidth, 0, figuresWidth, row.height(), rtl);
    drawText(p, QRect(figures.left(), row.top() + mid - 22, figures.width(), 20), amount, bold, titleColor(option), rtl, true);
    drawText(p, QRect(figures.left(), row.top() + mid + 2, figures.width(), 20), date, option.font, secondaryColor(option), rtl,
             true);
}

void DocumentItemDelegate::paintKanban(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool rtl = isRtl(option);
    // Kanban cards are inset 8 px at the sides and 4 px above and below, on a muted surface with a
    // tighter 8 px radius.
    const QRect card = option.rect.adjusted(8, 4, -8, -4);
    p->setPen(QPen(borderColor(option), 1));
    p->setBrush(option.widget ? adaptiveMutedSurface(option.widget) : QColor(0xF8FAFC));
    p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const auto type = DocumentType(index.data(DocumentListModel::TypeRole).toInt());
    const QRect inner = card.adjusted(12, 10, -12, -10);
    // The inner box splits into three equal lines: a 96 px item gives a 68 px inner height, so
    // each line is 22 px.
    const int line = (inner.height()) / 3;
    ui::paintIcon(*p, doccolors::typeIcon(type), QRectF(lead(inner, 0, (line - 18) / 2, 18, 18, rtl)),
                  doccolors::typeColor(type));
    drawText(p, lead(inner, 26, 0, inner.width() - 26, line, rtl), index.data(DocumentListModel::NumberRole).toString(),
             weighted(option.font, QFont::Bold), titleColor(option), rtl);
    drawText(p, lead(inner, 0, line, inner.width(), line, rtl), index.data(DocumentListModel::PartyRole).toString(),
             option.font, secondaryColor(option), rtl);
    // The last line is shared: the amount is drawn leading in teal and the short date trailing,
    // both over the full width. drawText's alignment puts them at opposite ends, so no lead()
    // mirroring is needed.
    const QRect last(inner.left(), inner.top() + 2 * line, inner.width(), line);
    const QString amount = DocumentListModel::amountText(index.data(DocumentListModel::AmountRole).toDouble(), currency_);
    drawText(p, last, amount, weighted(option.font, QFont::DemiBold), doccolors::kTeal, rtl);
    drawText(p, last, docdates::shortDate(index.data(DocumentListModel::DateRole).toDateTime()),
             option.font, secondaryColor(option), rtl, true);
}

void DocumentItemDelegate::paintGridCell(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool rtl = isRtl(option);
    const int column = index.column();
    // Only the type, status and total columns are drawn here; every other column is painted by the
    // base class.
    if (column != DocumentListModel::TypeColumn && column != DocumentListModel::StatusColumn &&
        column != DocumentListModel::TotalColumn) {
        QStyledItemDelegate::paint(p, option, index);
        return;
    }
    // Background and focus as the view draws them, without the cell text.
    QStyleOptionViewItem plain = option;
    // initStyleOption fills state and colours from the index; clearing the text afterwards keeps
    // them while dropping the raw value.
    initStyleOption(&plain, index);
    plain.text.clear();
    const QWidget* view = viewOf(option);
    (view ? view->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &plain, p, view);
    const QRect cell = option.rect.adjusted(8, 0, -8, 0);
    if (column == DocumentListModel::StatusColumn) {
        // The value is the status name; an unknown one shows as a draft.
        const auto status = documentkind::statusFromStoredText(index.data(Qt::DisplayRole).toString())
                                .value_or(DocumentStatus::draft);
        DocumentStatusBadge::paint(*p, cell, status, Qt::AlignLeft, rtl, option.font);
        return;
    }
    if (column == DocumentListModel::TotalColumn) {
        // EditRole carries the raw number, which amountText formats with the delegate's currency,
        // aligned to the trailing edge.
        drawText(p, cell, DocumentListModel::amountText(index.data(Qt::EditRole).toDouble(), currency_), option.font,
                 option.palette.color(QPalette::Text), rtl, true);
        return;
    }
    // The display value is the type code. A code that typeFromCode does not recognise leaves the
    // cell with only its background.
    const std::optional<DocumentType> type = documentkind::typeFromCode(index.data(Qt::DisplayRole).toString());
    if (!type) return;
    const QColor color = doccolors::typeColor(*type);
    ui::paintIcon(*p, doccolors::typeIcon(*type), QRectF(lead(cell, 0, (cell.height() - 18) / 2, 18, 18, rtl)), color);
    drawText(p, lead(cell, 24, 0, cell.width() - 24, cell.height(), rtl), doccolors::typeLabel(*type), option.font, color,
             rtl);
}

bool DocumentItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    // Only rows react, and only to a release; other looks and events keep the base behaviour.
    if (style_ != Style::Row || event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    // A generous target around the box, as on a touch screen.
    const QRect target = checkBoxRect(option.rect, isRtl(option)).adjusted(-10, -14, 10, 14);
    if (!target.contains(mouse->position().toPoint())) return false;
    const bool selected = index.data(DocumentListModel::SelectedRole).toBool();
    toggled_ = true;
    // Writes the inverse of the current flag to the select column of the same row, whatever column
    // was clicked; returning true marks the release as handled.
    model->setData(index.siblingAtColumn(DocumentListModel::SelectColumn), !selected, DocumentListModel::SelectedRole);
    return true;
}
