#pragma once

#include <QLabel>

class QVariantAnimation;

// An amount that counts up from zero to its target in 800 ms (ease-out
// cubic) and shows it rounded to whole units with the currency text.
class AnimatedAmountCounter : public QLabel
{
    Q_OBJECT
public:
    AnimatedAmountCounter(double target, const QString& currency, QWidget* parent = nullptr);

    static constexpr int kDurationMs = 800;

    double target() const { return target_; }
    double shownValue() const { return shown_; }
    bool isRunning() const;
    // "<value rounded> <currency>".
    static QString textFor(double value, const QString& currency);

private:
    void display(double value);

    double target_;
    QString currency_;
    double shown_ = 0;
    QVariantAnimation* animation_;
};
