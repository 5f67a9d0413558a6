#include "features/onboarding/widgets/onboarding_bars.h"

#include "features/onboarding/widgets/onboarding_style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace OnboardingStyle;

namespace {

QString textButtonStyle()
{
    return QStringLiteral("QPushButton { background: transparent; border: none; padding: 6px 10px; "
                          "color: palette(window-text); } QPushButton:hover { color: #1D9E75; } "
                          "QPushButton:disabled { color: palette(mid); }");
}

QIcon spinnerIcon(int angle, const QColor& color)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(2, 2, 12, 12), -angle * 16, 270 * 16);
    return QIcon(pixmap);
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

    auto* badge = new QLabel(QStringLiteral("⚡ Quick Setup"));
    badge->setStyleSheet(QStringLiteral("QLabel { color: #1D9E75; background: rgba(29, 158, 117, 0.12); "
                                        "border: 1px solid rgba(29, 158, 117, 0.35); border-radius: 10px; "
                                        "padding: 3px 10px; font-weight: 600; }"));
    row->addWidget(badge);
}

void OnboardingTopBar::setSaving(bool saving)
{
    skip_->setEnabled(!saving);
}

OnboardingBottomBar::OnboardingBottomBar(QWidget* parent) : QWidget(parent), spinner_(new QTimer(this))
{
    setObjectName(QStringLiteral("onboardingBottomBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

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
    column->addLayout(row);

    spinner_->setInterval(60);
    connect(spinner_, &QTimer::timeout, this, &OnboardingBottomBar::showSpinnerFrame);
    setState(0, 6, false);
}

void OnboardingBottomBar::setState(int step, int count, bool saving)
{
    progress_->setRange(0, count);
    progress_->setValue(step + 1);
    stepText_->setText(QStringLiteral("Step %1 of %2 · all fields optional").arg(step + 1).arg(count));
    skip_->setEnabled(!saving);
    back_->setVisible(step > 0);
    next_->setEnabled(!saving);
    const QColor onAccent = palette().color(QPalette::HighlightedText);
    if (saving) {
        next_->setText(QStringLiteral("Saving…"));
        if (!spinner_->isActive()) spinner_->start();
        showSpinnerFrame();
    } else {
        spinner_->stop();
        if (step + 1 == count) {
            next_->setText(QStringLiteral("Finish Setup"));
            next_->setIcon(symbolIcon(QStringLiteral("✓"), onAccent));
        } else {
            next_->setText(QStringLiteral("Continue"));
            next_->setIcon(symbolIcon(QStringLiteral("→"), onAccent));
        }
    }
}

void OnboardingBottomBar::showSpinnerFrame()
{
    spinnerAngle_ = (spinnerAngle_ + 30) % 360;
    next_->setIcon(spinnerIcon(spinnerAngle_, palette().color(QPalette::HighlightedText)));
}
