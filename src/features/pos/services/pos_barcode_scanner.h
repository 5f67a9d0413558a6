#pragma once

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QObject>
#include <QString>

// A keyboard-wedge barcode scanner: the reader types the code as fast key
// presses ended by Enter. Installed as an event filter, it collects the
// printable keys that follow each other within the buffer time and hands
// the code over on Enter. Keys typed into a text field are the user's, not
// the reader's: they are left alone and never enter the buffer.
class PosBarcodeScanner : public QObject
{
    Q_OBJECT
public:
    explicit PosBarcodeScanner(QObject* parent = nullptr, int bufferMs = 300);

    // Whether the key event goes to a widget where the user types text.
    static bool isTextInput(QObject* receiver);
    // Right Shift, as the platforms report it (X11 keysym, Windows and
    // evdev scan codes).
    static bool isRightShift(const QKeyEvent* event);

    bool eventFilter(QObject* watched, QEvent* event) override;
    const QString& buffer() const { return buffer_; }

signals:
    void scanned(const QString& code);

private:
    int bufferMs_;
    QString buffer_;
    QElapsedTimer lastKey_;
    // A key event travels up to the parents when a widget ignores it: it is
    // counted once.
    const QEvent* lastEvent_ = nullptr;
    quint64 lastTimestamp_ = 0;
};
