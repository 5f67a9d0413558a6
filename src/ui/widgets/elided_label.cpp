/*
 * A one-line label that keeps its full text in QLabel but paints only the part that fits.
 * shownText() elides it against the current content width. paintEvent() draws that result, and
 * event() shows the full text as a tooltip while it is cut.
 */
#include "ui/widgets/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace ui {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent, Qt::TextElideMode mode)
    : QLabel(text, parent), mode_(mode)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // The Ignored horizontal policy lets layouts shrink the label below its text width, which is
    // what makes eliding happen.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString ElidedLabel::shownText() const
{
    // qMax keeps the width at zero or more when the margins are wider than the label.
    return fontMetrics().elidedText(text(), mode_, qMax(0, contentsRect().width()));
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    mode_ = mode;
    update();
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    // The minimum is no text width, just one line's height plus the margins.
    return {m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

bool ElidedLabel::event(QEvent* event)
{
    // Only when no tooltip of its own is set. The event is consumed, and a tooltip still showing
    // from an earlier cut state is hidden.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (isElided()) QToolTip::showText(help->globalPos(), text(), this);
        else QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    // The label draws the text itself rather than calling QLabel::paintEvent, so the elided text
    // is what appears.
    p.drawText(contentsRect(), int(align | Qt::TextSingleLine), shownText());
}

}  // namespace ui
