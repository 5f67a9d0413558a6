#pragma once

#include "features/onboarding/widgets/onboarding_style.h"

#include <QWidget>

class QVariantAnimation;

// One optional module with its switch; a click anywhere on the row asks for
// the opposite value.
class FeatureToggleTile : public QWidget
{
    Q_OBJECT
public:
    FeatureToggleTile(const OnboardingFeatureItem& item, bool last, QWidget* parent = nullptr);

    void setValue(bool on);
    bool value() const { return on_; }
    const OnboardingFeatureItem& item() const { return item_; }
    QSize sizeHint() const override;

signals:
    void toggled(const QString& key, bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    OnboardingFeatureItem item_;
    bool last_;
    bool on_ = false;
    qreal knob_ = 0;  // 0: left, 1: right
    QVariantAnimation* animation_;
};
