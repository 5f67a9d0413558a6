#pragma once

#include "features/onboarding/widgets/onboarding_style.h"

#include <QList>
#include <QWidget>

class QVariantAnimation;

// One step of the sidebar: a numbered marker (a check once passed), the
// title and the subtitle. Only passed steps react to a click.
class OnboardingStepTile : public QWidget
{
    Q_OBJECT
public:
    OnboardingStepTile(int index, const OnboardingStep& step, bool last, QWidget* parent = nullptr);

    void setState(bool done, bool active);
    bool isDone() const { return done_; }
    bool isActive() const { return active_; }
    QSize sizeHint() const override;

signals:
    void clicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int index_;
    OnboardingStep step_;
    bool last_;
    bool done_ = false;
    bool active_ = false;
    qreal emphasis_ = 0;  // 0: greyed, 1: active or done
    QVariantAnimation* animation_;
};

// The wizard's left column: the brand, the six steps and a closing hint.
class OnboardingSidebar : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingSidebar(QWidget* parent = nullptr);
    void setCurrentStep(int step);
    OnboardingStepTile* tile(int index) const { return tiles_.value(index); }

signals:
    void jumpRequested(int index);

private:
    QList<OnboardingStepTile*> tiles_;
};
