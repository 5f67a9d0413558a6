/*
 * Shows a short-lived message bar at the bottom of a window. Both show overloads go through
 * present, which first removes any bar that current finds on the same window, then builds a new
 * bar as a direct child of that window, places it and starts a timer that hides and deletes it. A
 * bar counts as current only while it is a direct child named kBarName, so clearing that name is
 * what retires a bar before its deferred deletion. The bar re-centres itself on the window's
 * resize events, and its own resizeEvent keeps the optional spinner at the starting edge.
 */
#include "ui/widgets/message_bar.h"

#include "ui/theme/app_theme.h"
#include "ui/widgets/spinner.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace ui {

namespace {
// Used as the style sheet selector and as the name that current searches for.
const char* const kBarName = "messageBar";
}

// Error follows the active theme; Info and any other value fall through to dark grey.
QColor MessageBar::colorFor(Kind kind)
{
    switch (kind) {
    case Kind::Success: return QColor(0xFF4CAF50);
    case Kind::Warning: return QColor(0xFFFF9800);
    case Kind::Error: return AppTheme::current().error;
    case Kind::Info: break;
    }
    return QColor(0xFF323232);
}

MessageBar::MessageBar(QWidget* window, const QString& text, Kind kind, const QColor& background, bool busy)
    : QLabel(text, window), kind_(kind), background_(background), busy_(busy)
{
    setObjectName(QLatin1String(kBarName));
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    // A busy bar keeps room for its ring at the start.
    const int start = busy ? 16 + 18 + 10 : 16;
    const bool rtl = window->layoutDirection() == Qt::RightToLeft;
    // CSS padding order is top, right, bottom, left, so in right-to-left layouts the wide start
    // padding goes to the right (%2) and otherwise to the left (%3).
    setStyleSheet(QStringLiteral("QLabel#messageBar { background: %1; color: white; border-radius: 6px;"
                                 " padding: 12px %2px 12px %3px; font-size: 14px; }")
                      .arg(background.name(QColor::HexArgb))
                      .arg(rtl ? start : 16)
                      .arg(rtl ? 16 : start));
    setProperty("barColour", background.name());
    if (busy) {
        auto* spinner = new Spinner(18, this);
        spinner->setColor(Qt::white);
        spinner_ = spinner;
    }
    // Lets eventFilter re-place the bar whenever the window is resized.
    window->installEventFilter(this);
}

MessageBar* MessageBar::show(QWidget* anchor, const QString& text, Kind kind, int durationMs, bool busy)
{
    return present(anchor, text, kind, colorFor(kind), durationMs, busy);
}

MessageBar* MessageBar::show(QWidget* anchor, const QString& text, const QColor& background, int durationMs)
{
    return present(anchor, text, Kind::Info, background, durationMs, false);
}

MessageBar* MessageBar::present(QWidget* anchor, const QString& text, Kind kind, const QColor& background,
                                int durationMs, bool busy)
{
    // Without an anchor nothing is shown and the caller gets null.
    if (!anchor) return nullptr;
    QWidget* window = anchor->window();
    if (MessageBar* previous = current(anchor)) {
        // Renamed at once so that it is no longer found as the current bar.
        previous->setObjectName(QString());
        previous->hide();
        previous->deleteLater();
    }
    auto* bar = new MessageBar(window, text, kind, background, busy);
    // Placed before it is shown, so it first appears at its final position.
    bar->place();
    bar->QLabel::show();
    bar->raise();
    QPointer<MessageBar> guard(bar);
    // The bar is the timer's context, so a bar deleted earlier by a replacement never runs this;
    // the guard checks once more before touching it.
    QTimer::singleShot(durationMs, bar, [guard] {
        if (!guard) return;
        guard->setObjectName(QString());
        guard->hide();
        guard->deleteLater();
    });
    return bar;
}

MessageBar* MessageBar::current(QWidget* anchor)
{
    if (!anchor) return nullptr;
    // Direct children only, so bars on nested widgets and retired bars with cleared names are not
    // found.
    return anchor->window()->findChild<MessageBar*>(QLatin1String(kBarName), Qt::FindDirectChildrenOnly);
}

void MessageBar::place()
{
    QWidget* window = parentWidget();
    // Window 400 px wide gives min(560, 368) = 368; a 200 px window gives 168, raised to the 200
    // px floor. adjustSize then finds the wrapped text's height, and the bar sits centred 24 px
    // above the bottom edge.
    const int width = qMin(560, window->width() - 32);
    setFixedWidth(qMax(width, 200));
    adjustSize();
    move((window->width() - this->width()) / 2, window->height() - height() - 24);
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QLabel::eventFilter(watched, event);
}

void MessageBar::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (!spinner_) return;
    // 16 px in from the starting edge: from the left, or from the right in right-to-left layouts;
    // centred vertically.
    const int x = layoutDirection() == Qt::RightToLeft ? width() - 16 - spinner_->width() : 16;
    spinner_->move(x, (height() - spinner_->height()) / 2);
}

}  // namespace ui
