/*
 * Shows a short message as a rounded frame over the bottom of a window. show() removes the bar
 * already over that window, adds a new one as a direct child of the window, places it, and deletes
 * it after the given time. current() finds that bar by its object name. Each bar watches its
 * window's resize events so it stays centred.
 */
#include "features/onboarding/widgets/message_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

namespace {

// Info inverts the palette, with window-text behind window-coloured text. The other kinds use
// fixed colours with highlighted-text in front.
QString background(OnboardingMessageBar::Kind kind)
{
    switch (kind) {
    case OnboardingMessageBar::Kind::Success: return QStringLiteral("#2E7D32");
    case OnboardingMessageBar::Kind::Warning: return QStringLiteral("#EF6C00");
    case OnboardingMessageBar::Kind::Error: return QStringLiteral("#C62828");
    case OnboardingMessageBar::Kind::Info: break;
    }
    return QStringLiteral("palette(window-text)");
}

}  // namespace

OnboardingMessageBar::OnboardingMessageBar(QWidget* window, const QString& text, Kind kind, bool busy) : QFrame(window), kind_(kind)
{
    setObjectName(QStringLiteral("messageBar"));
    const QString foreground =
        kind == Kind::Info ? QStringLiteral("palette(window)") : QStringLiteral("palette(highlighted-text)");
    setStyleSheet(QStringLiteral("QFrame#messageBar { background: %1; border-radius: 8px; } "
                                 "QFrame#messageBar QLabel { color: %2; }")
                      .arg(background(kind), foreground));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    if (busy) {
        auto* progress = new QProgressBar;
        // A 0..0 range turns the bar into an endless busy indicator.
        progress->setRange(0, 0);
        progress->setFixedSize(18, 18);
        progress->setTextVisible(false);
        row->addWidget(progress);
    }
    label_ = new QLabel(text);
    label_->setWordWrap(true);
    row->addWidget(label_, 1);
    window->installEventFilter(this);
}

OnboardingMessageBar* OnboardingMessageBar::show(QWidget* anchor, const QString& text, Kind kind, int durationMs, bool busy)
{
    if (!anchor) return nullptr;
    QWidget* window = anchor->window();
    if (OnboardingMessageBar* previous = current(anchor)) {
        // The name is cleared so that current() stops finding the old bar before its deferred
        // deletion takes effect.
        previous->setObjectName(QString());
        previous->hide();
        previous->deleteLater();
    }
    auto* bar = new OnboardingMessageBar(window, text, kind, busy);
    bar->place();
    // QFrame::show is named explicitly because the static show hides the inherited one.
    bar->QFrame::show();
    bar->raise();
    QPointer<OnboardingMessageBar> guard(bar);
    QTimer::singleShot(durationMs, bar, [guard] {
        if (guard) guard->deleteLater();
    });
    return bar;
}

OnboardingMessageBar* OnboardingMessageBar::current(QWidget* anchor)
{
    if (!anchor) return nullptr;
    return anchor->window()->findChild<OnboardingMessageBar*>(QStringLiteral("messageBar"), Qt::FindDirectChildrenOnly);
}

QString OnboardingMessageBar::text() const
{
    return label_->text();
}

void OnboardingMessageBar::place()
{
    QWidget* window = parentWidget();
    // The width is the window width less 32, capped at 560 and raised to at least 200. A 400-pixel
    // window gives 368; a 180-pixel one gives 200. adjustSize then fits the height to the wrapped
    // label.
    const int width = qMin(560, window->width() - 32);
    setFixedWidth(qMax(width, 200));
    adjustSize();
    move((window->width() - this->width()) / 2, window->height() - height() - 24);
}

bool OnboardingMessageBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QFrame::eventFilter(watched, event);
}
