/*
 * Paints one optional module as a row: a tinted icon badge, a title over a description, and a pill
 * switch on the right. The switch's knob slides, and its track fades between the palette's mid
 * colour and the module's colour. A left click released inside the row, or Space or Return, emits
 * toggled with the opposite of the shown value but changes nothing itself. The owner answers with
 * setValue, which animates knob_ from wherever it is toward 0 or 1 and repaints on every frame.
 */
#include "features/onboarding/widgets/feature_toggle_tile.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

using namespace OnboardingStyle;

namespace {

// Row height. The 40-pixel badge and the 24-pixel pill are centred in it, so the badge starts at y
// 13 and the pill at y 21.
constexpr int kHeight = 66;
constexpr int kBadge = 40;
constexpr int kPillWidth = 44;
constexpr int kPillHeight = 24;

}  // namespace

FeatureToggleTile::FeatureToggleTile(const OnboardingFeatureItem& item, bool last, QWidget* parent)
    : QWidget(parent), item_(item), last_(last), animation_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("feature_%1").arg(item.key));
    setAccessibleName(item.title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    animation_->setDuration(200);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        knob_ = v.toReal();
        update();
    });
}

QSize FeatureToggleTile::sizeHint() const
{
    return {420, kHeight};
}

void FeatureToggleTile::setValue(bool on)
{
    // Setting the value already shown does nothing, so a repeated call does not restart the slide.
    if (on == on_) return;
    on_ = on;
    animation_->stop();
    // Starting from the current knob_ instead of 0 or 1 lets a reversal mid-slide continue from
    // where the knob is.
    animation_->setStartValue(knob_);
    animation_->setEndValue(on ? 1.0 : 0.0);
    animation_->start();
    update();
}

void FeatureToggleTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release that ends inside the row counts; pressing and then dragging off
    // the row cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit toggled(item_.key, !on_);
    QWidget::mouseReleaseEvent(event);
}

void FeatureToggleTile::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) {
        emit toggled(item_.key, !on_);
        return;
    }
    QWidget::keyPressEvent(event);
}

void FeatureToggleTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QColor muted = mutedText(this);
    const QColor tone = on_ ? item_.color : muted;

    const QRect badge(2, (kHeight - kBadge) / 2, kBadge, kBadge);
    QPainterPath badgePath;
    badgePath.addRoundedRect(badge, 10, 10);
    p.fillPath(badgePath, withAlpha(tone, on_ ? 36 : 26));
    QFont iconFont = font();
    iconFont.setPixelSize(20);
    p.setFont(iconFont);
    p.setPen(tone);
    p.drawText(badge, Qt::AlignCenter, item_.icon);

    const QRect pill(width() - kPillWidth - 4, (kHeight - kPillHeight) / 2, kPillWidth, kPillHeight);
    // With the badge at x 2, badge.right() is 41, so the text starts at x 55 and stops 12 pixels
    // before the pill.
    const int textLeft = badge.right() + 14;
    const int textWidth = pill.left() - textLeft - 12;
    QFont titleFont = font();
    titleFont.setWeight(on_ ? QFont::DemiBold : QFont::Normal);
    p.setFont(titleFont);
    p.setPen(on_ ? pal.color(QPalette::WindowText) : muted);
    p.drawText(QRect(textLeft, badge.top() - 1, textWidth, kBadge / 2), Qt::AlignLeft | Qt::AlignVCenter, item_.title);
    QFont descriptionFont = font();
    descriptionFont.setPointSizeF(descriptionFont.pointSizeF() * 0.88);
    p.setFont(descriptionFont);
    p.setPen(muted);
    p.drawText(QRect(textLeft, badge.top() + kBadge / 2 + 1, textWidth, kBadge / 2),
               Qt::AlignLeft | Qt::AlignVCenter, item_.description);

    QPainterPath pillPath;
    pillPath.addRoundedRect(pill, kPillHeight / 2.0, kPillHeight / 2.0);
    QColor off = pal.color(QPalette::Mid);
    // The track colour moves linearly from the mid colour to the module colour as knob_ goes from
    // 0 to 1; at 0.5 each channel sits halfway.
    QColor track = QColor::fromRgbF(off.redF() + (item_.color.redF() - off.redF()) * knob_,
                                    off.greenF() + (item_.color.greenF() - off.greenF()) * knob_,
                                    off.blueF() + (item_.color.blueF() - off.blueF()) * knob_);
    p.fillPath(pillPath, track);
    const qreal knobSize = kPillHeight - 6;
    // The 18-pixel knob travels 44 - 6 - 18 = 20 pixels. At knob_ 0 it sits 3 pixels inside the
    // pill's left end; at 1 it sits 23 pixels in.
    const qreal knobX = pill.left() + 3 + (kPillWidth - 6 - knobSize) * knob_;
    p.setPen(Qt::NoPen);
    p.setBrush(pal.color(QPalette::Base));
    p.drawEllipse(QRectF(knobX, pill.top() + 3, knobSize, knobSize));

    if (hasFocus()) {
        p.setPen(QPen(withAlpha(accent(), 140), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(rect().adjusted(0, 1, -1, -2), 8, 8);
    }
    // Every row except the last gets a separator under its text, starting at the text's left edge.
    if (!last_) {
        p.setPen(QPen(pal.color(QPalette::Mid), 1));
        p.drawLine(textLeft, height() - 1, width(), height() - 1);
    }
}
