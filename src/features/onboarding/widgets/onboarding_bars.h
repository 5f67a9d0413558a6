#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {
class Spinner;
}

// "Welcome to Quillmark" with the "Skip all" button and the quick-setup badge.
class OnboardingTopBar : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingTopBar(QWidget* parent = nullptr);
    void setSaving(bool saving);
    QPushButton* skipButton() const { return skip_; }

signals:
    void skipRequested();

private:
    QPushButton* skip_;
};

// The progress of the wizard and its navigation buttons.
class OnboardingBottomBar : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingBottomBar(QWidget* parent = nullptr);
    void setState(int step, int count, bool saving);

    QPushButton* nextButton() const { return next_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* skipButton() const { return skip_; }
    QLabel* stepLabel() const { return stepText_; }

signals:
    void nextRequested();
    void backRequested();
    void skipRequested();

private:
    QProgressBar* progress_;
    QLabel* stepText_;
    QPushButton* skip_;
    QPushButton* back_;
    QPushButton* next_;
    ui::Spinner* spinner_;
};
