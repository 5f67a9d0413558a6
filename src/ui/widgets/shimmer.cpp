/*
 * Paints a loading placeholder of stacked rounded boxes with a light band that sweeps across each
 * one. One looping animation drives the band: every value it emits triggers a repaint, and
 * paintEvent turns the current value into gradient stops. The animation starts in showEvent and
 * stops in hideEvent, so a hidden placeholder costs no repaints. The setters clamp counts, heights
 * and spacing to sane minimums and then ask for a new layout or a repaint.
 */
#include "ui/widgets/shimmer.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace ui {

namespace {

// Mixes two colours channel by channel in straight lines: t = 0 gives a, t = 1 gives b. Alpha is
// not mixed and comes out opaque.
QColor blend(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

}  // namespace

Shimmer::Shimmer(int boxes, int boxHeight, QWidget* parent)
    : QWidget(parent), count_(qMax(1, boxes)), boxHeight_(qMax(1, boxHeight))
{
    // Clicks pass through to whatever is under the placeholder.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The value runs from 0 to 1 once every 1200 ms and loops forever (-1); paintEvent maps it to
    // the band's position.
    sweep_ = new QVariantAnimation(this);
    sweep_->setStartValue(0.0);
    sweep_->setEndValue(1.0);
    sweep_->setDuration(1200);
    sweep_->setLoopCount(-1);
    connect(sweep_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Shimmer::setBoxes(int count, int boxHeight)
{
    count_ = qMax(1, count);
    boxHeight_ = qMax(1, boxHeight);
    updateGeometry();
    update();
}

void Shimmer::setSpacing(int spacing)
{
    spacing_ = qMax(0, spacing);
    updateGeometry();
    update();
}

void Shimmer::setRadius(qreal radius)
{
    radius_ = radius;
    update();
}

void Shimmer::setColors(const QColor& base, const QColor& highlight)
{
    base_ = base;
    highlight_ = highlight;
    update();
}

void Shimmer::setPeriod(int ms)
{
    sweep_->setDuration(qMax(1, ms));
}

QRect Shimmer::boxRect(int index) const
{
    // Boxes stack from the top at a stride of height plus spacing; with height 100 and spacing 12,
    // box 2 starts at y = 224.
    return QRect(0, index * (boxHeight_ + spacing_), width(), boxHeight_);
}

bool Shimmer::isRunning() const
{
    return sweep_->state() == QAbstractAnimation::Running;
}

QSize Shimmer::sizeHint() const
{
    // Spacing falls only between boxes, so 3 boxes of 100 with spacing 12 ask for 300 + 2 × 12 =
    // 324 pixels of height.
    return QSize(200, count_ * boxHeight_ + (count_ - 1) * spacing_);
}

void Shimmer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    sweep_->start();
}

void Shimmer::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    sweep_->stop();
}

void Shimmer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor window = palette().color(QPalette::Window);
    const QColor text = palette().color(QPalette::WindowText);
    // With no colour set, the base is 8% of the way from the window colour to the text colour and
    // the band is 2%, so both follow the theme.
    const QColor base = base_.isValid() ? base_ : blend(window, text, 0.08);
    const QColor light = highlight_.isValid() ? highlight_ : blend(window, text, 0.02);
    // The band runs from just before the box to just after it.
    qreal at = sweep_->currentValue().toDouble() * 1.6 - 0.3;
    if (layoutDirection() == Qt::RightToLeft) at = 1 - at;
    for (int i = 0; i < count_; ++i) {
        const QRectF r = boxRect(i);
        QLinearGradient band(r.topLeft(), r.topRight());
        band.setColorAt(0, base);
        // QLinearGradient only takes stop positions inside [0, 1], so each stop that falls outside
        // the box is skipped. The fixed stops at 0 and 1 keep the box's ends at the base colour.
        if (at - 0.15 > 0 && at - 0.15 < 1) band.setColorAt(at - 0.15, base);
        if (at > 0 && at < 1) band.setColorAt(at, light);
        if (at + 0.15 > 0 && at + 0.15 < 1) band.setColorAt(at + 0.15, base);
        band.setColorAt(1, base);
        QPainterPath path;
        path.addRoundedRect(r, radius_, radius_);
        p.fillPath(path, band);
    }
}

}  // namespace ui
