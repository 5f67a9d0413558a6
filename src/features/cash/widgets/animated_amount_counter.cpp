/*
 * A QLabel whose text is driven by a QVariantAnimation running from 0 to the target, each new
 * value shown through display(). On finish the exact target is shown, so the last text never rests
 * on an in-between frame. The animation starts in the constructor, so counting begins as soon as
 * the widget exists.
 */
#include "features/cash/widgets/animated_amount_counter.h"

#include <QVariantAnimation>
#include <cmath>

AnimatedAmountCounter::AnimatedAmountCounter(double target, const QString& currency, QWidget* parent)
    : QLabel(parent), target_(target), currency_(currency), animation_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("cash-balance-text"));
    QFont f = font();
    f.setPixelSize(32);
    f.setWeight(QFont::Bold);
    setFont(f);
    // Shows "0 <currency>" until the first animation frame arrives.
    display(0);
    animation_->setDuration(kDurationMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    animation_->setStartValue(0.0);
    animation_->setEndValue(target);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { display(v.toDouble()); });
    connect(animation_, &QVariantAnimation::finished, this, [this] { display(target_); });
    animation_->start();
}

bool AnimatedAmountCounter::isRunning() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

QString AnimatedAmountCounter::textFor(double value, const QString& currency)
{
    const double rounded = std::round(value);
    // Rounding a small negative value such as -0.4 gives -0, which would print as "-0"; the
    // comparison replaces it with 0. Example: textFor(1234.6, "DZD") gives "1235 DZD".
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 0) + QLatin1Char(' ') + currency;
}

void AnimatedAmountCounter::display(double value)
{
    shown_ = value;
    setText(textFor(value, currency_));
}
