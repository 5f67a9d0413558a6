#pragma once

#include <QFrame>
#include <QString>

class QLabel;

// A short message at the bottom of a window; it replaces the one shown
// before and goes away by itself.
class OnboardingMessageBar : public QFrame
{
    Q_OBJECT
public:
    enum class Kind { Info, Success, Warning, Error };

    // Shows the message over the window of anchor for durationMs.
    static OnboardingMessageBar* show(QWidget* anchor, const QString& text, Kind kind, int durationMs, bool busy = false);
    // The bar shown over the window of anchor, if any.
    static OnboardingMessageBar* current(QWidget* anchor);

    QString text() const;
    Kind kind() const { return kind_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OnboardingMessageBar(QWidget* window, const QString& text, Kind kind, bool busy);
    void place();

    Kind kind_;
    QLabel* label_;
};
