/*
 * Draws a three-quarter arc that turns while the widget is visible, using one looping animation
 * from 0 to 360 degrees. The animation starts on show and stops on hide, and each value it emits
 * triggers a repaint.
 */
#include "ui/widgets/spinner.h"

#include <QPainter>
#include <QVariantAnimation>

namespace ui {

Spinner::Spinner(int diameter, QWidget* parent) : QWidget(parent), diameter_(diameter)
{
    // The widget is fixed at the diameter given here, but later code never changes it.
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    turn_ = new QVariantAnimation(this);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(900);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Spinner::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void Spinner::setLineWidth(qreal width)
{
    lineWidth_ = width;
    update();
}

void Spinner::setPeriod(int ms)
{
    turn_->setDuration(qMax(1, ms));
}

bool Spinner::isTurning() const
{
    return turn_->state() == QAbstractAnimation::Running;
}

void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    turn_->start();
}

void Spinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    turn_->stop();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With no width set, the stroke is a ninth of the diameter and at least 2: a diameter of 18
    // gives 2, and 36 gives 4.
    const qreal stroke = lineWidth_ > 0 ? lineWidth_ : qMax(2.0, diameter_ / 9.0);
    p.setPen(QPen(color_.isValid() ? color_ : palette().color(QPalette::Highlight), stroke, Qt::SolidLine, Qt::RoundCap));
    // The arc's box is inset by the full stroke so the round caps are not clipped at the widget's
    // edge.
    const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // drawArc measures angles in sixteenths of a degree, and a negative start turns clockwise. As
    // the value rises from 0 to 360, the start moves one full clockwise turn.
    const int start = int(-turn_->currentValue().toDouble() * 16);
    p.drawArc(box, start, 270 * 16);
}

}  // namespace ui
