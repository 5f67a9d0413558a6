/*
 * Watches key presses and builds a code from printable keys that follow one another within
 * bufferMs_, then emits it on Enter. Keys aimed at text inputs are skipped. Only a recognised
 * code's Enter is consumed; every other key still reaches its widget.
 */
#include "features/pos/services/pos_barcode_scanner.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

PosBarcodeScanner::PosBarcodeScanner(QObject* parent, int bufferMs) : QObject(parent), bufferMs_(bufferMs) {}

// Editable combo boxes count as text inputs, but read-only ones do not.
bool PosBarcodeScanner::isTextInput(QObject* receiver)
{
    if (qobject_cast<QLineEdit*>(receiver) || qobject_cast<QTextEdit*>(receiver)
        || qobject_cast<QPlainTextEdit*>(receiver) || qobject_cast<QAbstractSpinBox*>(receiver))
        return true;
    if (auto* combo = qobject_cast<QComboBox*>(receiver)) return combo->isEditable();
    // The viewport of a text edit receives its keys through the edit.
    return receiver && receiver->parent()
           && (qobject_cast<QTextEdit*>(receiver->parent()) || qobject_cast<QPlainTextEdit*>(receiver->parent()));
}

bool PosBarcodeScanner::isRightShift(const QKeyEvent* event)
{
    if (event->key() != Qt::Key_Shift) return false;
    return event->nativeVirtualKey() == 0xffe2   // X11 Shift_R
           || event->nativeScanCode() == 62      // X11 / evdev + 8
           || event->nativeScanCode() == 54      // Windows set 1
           || event->nativeVirtualKey() == 0xA1;  // Windows VK_RSHIFT
}

bool PosBarcodeScanner::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // When a widget ignores a key, the same event is offered again to its parents. Matching the
    // pointer and the timestamp counts it once.
    if (event == lastEvent_ && key->timestamp() == lastTimestamp_) return false;
    lastEvent_ = event;
    lastTimestamp_ = key->timestamp();
    if (isTextInput(watched)) return false;
    // For example, with 300 ms, keys 20 ms apart build one code, but an Enter 400 ms after the
    // last key yields an empty code.
    const bool inTime = lastKey_.isValid() && lastKey_.elapsed() <= bufferMs_;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const QString code = inTime ? buffer_ : QString();
        buffer_.clear();
        lastKey_.invalidate();
        // An Enter with no code passes through, so the till's ordinary Enter keys still work.
        if (code.isEmpty()) return false;
        emit scanned(code);
        return true;
    }
    const QString text = key->text();
    // Modifiers and other non-printable keys leave both the buffer and the timer untouched.
    if (text.size() != 1 || !text.at(0).isPrint()) return false;
    // A pause longer than the buffer time starts a new code.
    if (!inTime) buffer_.clear();
    buffer_ += text;
    lastKey_.start();
    return false;
}
