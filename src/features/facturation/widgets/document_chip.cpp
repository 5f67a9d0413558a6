/*
 * Builds the chips of the documents screens and the widget that flows them into wrapping lines. A
 * DocumentChip holds an icon label, a text label and, for the removable kind, a delete button; its
 * colours come from a style sheet that restyle rebuilds on construction and on each setChosen.
 * WrapLine keeps its own list of items and places them by hand in arrange. arrange both measures,
 * for heightForWidth and the size hints, and applies geometry on add, resize and direction change.
 */
#include "features/facturation/widgets/document_chip.h"

#include "features/facturation/widgets/document_colors.h"
#include "ui/theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

DocumentChip::DocumentChip(ui::Icon icon, const QString& text, const QColor& color, Kind kind, QWidget* parent)
    : QFrame(parent), color_(color), kind_(kind), picture_(icon)
{
    setObjectName(QStringLiteral("documentChip"));
    auto* row = new QHBoxLayout(this);
    // The removable kind keeps a narrow right margin so the delete mark sits close to the edge.
    row->setContentsMargins(10, 4, kind == Kind::Removable ? 4 : 10, 4);
    row->setSpacing(6);
    icon_ = new QLabel(this);
    icon_->setPixmap(ui::pixmap(icon, color, 16));
    row->addWidget(icon_);
    label_ = new QLabel(text, this);
    row->addWidget(label_);
    if (kind == Kind::Removable) {
        delete_ = new QToolButton(this);
        delete_->setObjectName(QStringLiteral("chipDelete"));
        delete_->setText(QStringLiteral("✕"));
        delete_->setAutoRaise(true);
        delete_->setCursor(Qt::PointingHandCursor);
        connect(delete_, &QToolButton::clicked, this, &DocumentChip::removeRequested);
        row->addWidget(delete_);
    } else {
        setCursor(Qt::PointingHandCursor);
    }
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Applied here so the chip is coloured before any setChosen call.
    restyle();
}

QString DocumentChip::text() const { return label_->text(); }

void DocumentChip::setChosen(bool chosen)
{
    chosen_ = chosen;
    // Only a selectable chip swaps its picture for the tick; a removable one keeps picture_
    // whatever chosen_ holds.
    icon_->setPixmap(ui::pixmap(chosen && kind_ == Kind::Selectable ? ui::Icon::check : picture_, color_, 16));
    restyle();
}

void DocumentChip::restyle()
{
    const qreal fill = kind_ == Kind::Selectable && chosen_ ? 0.20 : 0.10;
    const QColor border = kind_ == Kind::Selectable && chosen_ ? color_ : doccolors::tinted(color_, 0.30);
    // The rules are scoped to #documentChip, so they reach the chip's own labels and button. The
    // text uses a darker shade of the chip colour, drawn over the tinted fill.
    setStyleSheet(QStringLiteral("#documentChip { background: %1; border: 1px solid %2; border-radius: 14px; }"
                                 "#documentChip QLabel { color: %3; background: transparent; }"
                                 "#documentChip QToolButton { color: %3; border: none; padding: 0 4px; }")
                      .arg(cssColor(doccolors::tinted(color_, fill)), cssColor(border), cssColor(color_.darker(115))));
}

void DocumentChip::mouseReleaseEvent(QMouseEvent* event)
{
    // Toggles only when the left button is released inside the chip, so dragging off before
    // releasing cancels. Every other release goes to QFrame.
    if (kind_ == Kind::Selectable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        setChosen(!chosen_);
        emit toggled(chosen_);
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

WrapLine::WrapLine(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrapLine::addItem(QWidget* item)
{
    // Reparenting puts the item under WrapLine. show is needed because a child added to an already
    // visible widget would otherwise stay hidden.
    item->setParent(this);
    items_ << item;
    item->show();
    updateGeometry();
    arrange(width(), true);
}

void WrapLine::clear()
{
    // Deletes the item widgets themselves, not only the list entries.
    qDeleteAll(items_);
    items_.clear();
    updateGeometry();
}

int WrapLine::arrange(int width, bool apply) const
{
    const int gap = 8;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int x = 0, y = 0, lineHeight = 0;
    for (QWidget* item : items_) {
        const QSize s = item->sizeHint();
        // Wraps only when the line already holds an item, so an item wider than the whole width
        // sits alone on its line. Example at width 200 with items 120 and 90 wide: the first goes
        // at 0 and x becomes 128; since 128 + 90 > 200, the second starts the next line,
        // lineHeight + 8 lower.
        if (x > 0 && x + s.width() > width) {
            x = 0;
            y += lineHeight + gap;
            lineHeight = 0;
        }
        // In right-to-left, x counts from the right edge. The width is clamped so an oversized
        // item does not spill past the line.
        if (apply) item->setGeometry(rtl ? width - x - s.width() : x, y, qMin(s.width(), width), s.height());
        x += s.width() + gap;
        lineHeight = qMax(lineHeight, s.height());
    }
    // No items means zero height.
    return items_.isEmpty() ? 0 : y + lineHeight;
}

int WrapLine::heightForWidth(int width) const { return arrange(width, false); }

// Measured at 200 px at least, so a widget that is not yet sized still reports a usable height.
QSize WrapLine::sizeHint() const { return {qMax(width(), 200), arrange(qMax(width(), 200), false)}; }

QSize WrapLine::minimumSizeHint() const { return {0, heightForWidth(qMax(width(), 1))}; }

void WrapLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

void WrapLine::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) arrange(width(), true);
}
