#pragma once

#include <QColor>
#include <QString>

class QWidget;

// A short message at the bottom of a window, gone after a while.
class MessageBar
{
public:
    enum class Kind { Info, Success, Warning, Error };
    static void show(QWidget* host, const QString& text, Kind kind = Kind::Info, int durationMs = 3000);
    // The same on a background of the caller's choosing.
    static void show(QWidget* host, const QString& text, const QColor& background, int durationMs = 3000);
    static QColor colorFor(Kind kind);
};
