/*
 * Shows a transient coloured label centred near the bottom of the host's window, with the colour
 * taken from a kind or given directly, and deletes it after the given time.
 */
#include "ui/shell/message_bar.h"

#include "ui/theme/app_theme.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

QColor MessageBar::colorFor(Kind kind)
{
    switch (kind) {
    case Kind::Success: return QColor(0xFF4CAF50);
    case Kind::Warning: return QColor(0xFFFF9800);
    case Kind::Error: return AppTheme::current().error;
    case Kind::Info: break;
    }
    // Info, and any value outside the switch, get the dark default.
    return QColor(0xFF323232);
}

void MessageBar::show(QWidget* host, const QString& text, Kind kind, int durationMs)
{
    show(host, text, colorFor(kind), durationMs);
}

void MessageBar::show(QWidget* host, const QString& text, const QColor& background, int durationMs)
{
    if (!host) return;
    QWidget* window = host->window();
    auto* bar = new QLabel(text, window);
    bar->setObjectName(QStringLiteral("messageBar"));
    bar->setWordWrap(true);
    bar->setAlignment(Qt::AlignCenter);
    bar->setStyleSheet(QStringLiteral("QLabel#messageBar { background: %1; color: white; border-radius: 6px;"
                                      " padding: 12px 16px; font-size: 14px; }")
                           .arg(background.name(QColor::HexArgb)));
    bar->setProperty("barColour", background.name());
    const int width = qMin(560, window->width() - 32);
    // Width is the window width minus 32, capped at 560 and at least 200: a 400-pixel window gives
    // 368, a 180-pixel one still 200.
    bar->setFixedWidth(qMax(200, width));
    bar->adjustSize();
    bar->move((window->width() - bar->width()) / 2, window->height() - bar->height() - 24);
    bar->show();
    bar->raise();
    // The bar is the timer's context, so a bar already gone takes no call; each call adds its own
    // bar at the same spot.
    QTimer::singleShot(durationMs, bar, &QObject::deleteLater);
}
