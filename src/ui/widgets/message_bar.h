#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

namespace ui {

// A short message at the bottom of a window, gone after a while. A new bar
// replaces the one shown before on the same window; the bar stays centred
// when the window is resized. It is a label named "messageBar" that is a
// direct child of the window.
class MessageBar : public QLabel
{
    Q_OBJECT
public:
    enum class Kind { Info, Success, Warning, Error };

    static constexpr int defaultDurationMs = 3000;

    // Shows the message over the window of anchor for durationMs; `busy`
    // adds a turning ring at its start. Returns the bar (deleted by itself
    // when its time is up), or null without an anchor.
    static MessageBar* show(QWidget* anchor, const QString& text, Kind kind = Kind::Info,
                            int durationMs = defaultDurationMs, bool busy = false);
    // The same on a background of the caller's choosing (kind Info).
    static MessageBar* show(QWidget* anchor, const QString& text, const QColor& background,
                            int durationMs = defaultDurationMs);
    // The bar shown over the window of anchor, if any.
    static MessageBar* current(QWidget* anchor);
    static QColor colorFor(Kind kind);

    Kind kind() const { return kind_; }
    QColor background() const { return background_; }
    bool isBusy() const { return busy_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MessageBar(QWidget* window, const QString& text, Kind kind, const QColor& background, bool busy);
    static MessageBar* present(QWidget* anchor, const QString& text, Kind kind, const QColor& background,
                               int durationMs, bool busy);
    void place();

    Kind kind_;
    QColor background_;
    bool busy_;
    QWidget* spinner_ = nullptr;
};

}  // namespace ui
