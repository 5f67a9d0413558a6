/*
 * Builds the two bars that frame the onboarding wizard. The top bar holds the title, a skip button
 * and a badge. The bottom bar holds a thin progress line, the step text, and the Skip, Back and
 * Continue or Finish buttons. Both bars only emit request signals. The wizard drives them back
 * through setSaving and setState, which lock the skip and next buttons and show the spinner while
 * a save runs.
 */
#include "features/onboarding/widgets/onboarding_bars.h"

#include "features/onboarding/widgets/onboarding_style.h"
#include "ui/widgets/badge.h"
#include "ui/widgets/spinner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QFontInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace OnboardingStyle;

namespace {

// Flat text-button look shared by both skip buttons. The disabled rule greys them to the mid
// colour while a save runs.
QString textButtonStyle()
{
    return QStringLiteral("QPushButton { background: transparent; border: none; padding: 6px 10px; "
                          "color: palette(window-text); } QPushButton:hover { color: #1D9E75; } "
                          "QPushButton:disabled { color: palette(mid); }");
}

}  // namespace

OnboardingTopBar::OnboardingTopBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("onboardingTopBar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#onboardingTopBar { border-bottom: 1px solid palette(mid); }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(28, 14, 22, 14);
    auto* title = new QLabel(QStringLiteral("Welcome to Quillmark"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    title->setFont(font);
    row->addWidget(title);
    row->addStretch(1);

    skip_ = new QPushButton(symbolIcon(QStringLiteral("»"), palette().color(QPalette::WindowText)),
                            QStringLiteral("Skip all"));
    skip_->setObjectName(QStringLiteral("topSkipButton"));
    skip_->setStyleSheet(textButtonStyle());
    skip_->setCursor(Qt::PointingHandCursor);
    connect(skip_, &QPushButton::clicked, this, &OnboardingTopBar::skipRequested);
    row->addWidget(skip_);

    auto* badge = new ui::Pill(QStringLiteral("⚡ Quick Setup"), accent());
    // The badge's point size follows this bar's font, so it scales with the rest of the row.
    badge->setPointSize(QFontInfo(QWidget::font()).pointSize());
    badge->setPadding(10, 3);
    row->addWidget(badge);
}

void OnboardingTopBar::setSaving(bool saving)
{
    // Only the skip button is locked while saving; the top bar has no other control.
    skip_->setEnabled(!saving);
}

OnboardingBottomBar::OnboardingBottomBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("onboardingBottomBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // A 4-pixel line across the top of the bottom bar, filled by setState.
    progress_ = new QProgressBar;
    progress_->setTextVisible(false);
    progress_->setFixedHeight(4);
    progress_->setStyleSheet(QStringLiteral("QProgressBar { background: palette(mid); border: none; } "
                                            "QProgressBar::chunk { background: #1D9E75; }"));
    column->addWidget(progress_);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(28, 12, 22, 14);
    row->setSpacing(10);
    stepText_ = new QLabel;
    QPalette muted = stepText_->palette();
    muted.setColor(QPalette::WindowText, mutedText(stepText_));
    stepText_->setPalette(muted);
    row->addWidget(stepText_);
    row->addStretch(1);

    skip_ = new QPushButton(QStringLiteral("Skip all steps"));
    skip_->setObjectName(QStringLiteral("bottomSkipButton"));
    skip_->setStyleSheet(textButtonStyle());
    skip_->setCursor(Qt::PointingHandCursor);
    connect(skip_, &QPushButton::clicked, this, &OnboardingBottomBar::skipRequested);
    row->addWidget(skip_);

    back_ = new QPushButton(symbolIcon(QStringLiteral("←"), palette().color(QPalette::WindowText)), QStringLiteral("Back"));
    back_->setObjectName(QStringLiteral("backButton"));
    back_->setStyleSheet(outlinedButtonStyle());
    back_->setCursor(Qt::PointingHandCursor);
    connect(back_, &QPushButton::clicked, this, &OnboardingBottomBar::backRequested);
    row->addWidget(back_);

    next_ = new QPushButton;
    next_->setObjectName(QStringLiteral("nextButton"));
    next_->setStyleSheet(primaryButtonStyle());
    next_->setCursor(Qt::PointingHandCursor);
    next_->setMinimumWidth(150);
    next_->setLayoutDirection(Qt::LeftToRight);
    connect(next_, &QPushButton::clicked, this, &OnboardingBottomBar::nextRequested);
    row->addWidget(next_);
    // While saving, the ring stands where the button's icon was.
    auto* inside = new QHBoxLayout(next_);
    inside->setContentsMargins(14, 0, 14, 0);
    spinner_ = new ui::Spinner(16, next_);
    spinner_->setColor(palette().color(QPalette::HighlightedText));
    spinner_->hide();
    inside->addWidget(spinner_, 0, Qt::AlignVCenter);
    inside->addStretch(1);
    column->addLayout(row);

    // Shows the first of six steps, not saving, until the wizard sets its own state.
    setState(0, 6, false);
}

void OnboardingBottomBar::setState(int step, int count, bool saving)
{
    // The range is 0..count and the value is step + 1, so step is 0-based. Step 0 of 6 fills one
    // sixth and reads Step 1 of 6.
    progress_->setRange(0, count);
    progress_->setValue(step + 1);
    stepText_->setText(QStringLiteral("Step %1 of %2 · all fields optional").arg(step + 1).arg(count));
    skip_->setEnabled(!saving);
    // Back is hidden, not just disabled, on the first step.
    back_->setVisible(step > 0);
    next_->setEnabled(!saving);
    const QColor onAccent = palette().color(QPalette::HighlightedText);
    // While saving, the icon is cleared so the spinner alone shows. Next and Skip are disabled,
    // while Back keeps whatever visibility the step gave it.
    if (saving) {
        next_->setText(QStringLiteral("Saving…"));
        next_->setIcon(QIcon());
        spinner_->show();
    } else {
        spinner_->hide();
        // On the last step, where step + 1 equals count, Continue becomes Finish Setup with a
        // check mark.
        if (step + 1 == count) {
            next_->setText(QStringLiteral("Finish Setup"));
            next_->setIcon(symbolIcon(QStringLiteral("✓"), onAccent));
        } else {
            next_->setText(QStringLiteral("Continue"));
            next_->setIcon(symbolIcon(QStringLiteral("→"), onAccent));
        }
    }
}
