#pragma once

#include <QFrame>
#include <QList>
#include <QWidget>

class QVBoxLayout;

// A dialog drawn inside the window over a dimmed barrier: a rounded card
// centred on the window, closed by its own buttons, by Escape or by a tap on
// the barrier (no answer). It deletes itself once closed.
class OverlayDialog : public QWidget
{
    Q_OBJECT
public:
    enum Result { Dismissed = -1, Rejected = 0, Accepted = 1 };

    OverlayDialog(QWidget* host, int maxWidth);
    ~OverlayDialog() override;

    QVBoxLayout* body() const { return body_; }
    QFrame* card() const { return card_; }

    void open();
    void done(int result);
    bool isClosed() const { return closed_; }
    // The dialogs open in the window of view, the most recent last.
    static QList<OverlayDialog*> openDialogs(const QWidget* view);

signals:
    void finished(int result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fitToWindow();

    QFrame* card_;
    QVBoxLayout* body_;
    int maxWidth_;
    bool closed_ = false;
};
