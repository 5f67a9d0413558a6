/*
 * Shows a card inside the host's window over a dim barrier that covers the whole window; callers
 * fill body() and then call open(). fitToWindow sizes and centres the card, and the event filter
 * reruns it on each window resize or card layout change. Every close goes through done(), so
 * finished is emitted once and the widget deletes itself.
 */
#include "features/auth/widgets/overlay_dialog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

OverlayDialog::OverlayDialog(QWidget* host, int maxWidth) : QWidget(host ? host->window() : nullptr), maxWidth_(maxWidth)
{
    setObjectName(QStringLiteral("overlayDialog"));
    setAttribute(Qt::WA_StyledBackground, false);
    setFocusPolicy(Qt::StrongFocus);
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("overlayCard"));
    card_->setStyleSheet(QStringLiteral("QFrame#overlayCard { background: %1; border-radius: 18px; }")
                             .arg(palette().color(QPalette::Base).name()));
    body_ = new QVBoxLayout(card_);
    body_->setContentsMargins(24, 24, 24, 20);
    body_->setSpacing(12);
    card_->installEventFilter(this);
    if (parentWidget()) parentWidget()->installEventFilter(this);
    hide();
}

// A dialog destroyed without being closed still reports Dismissed, so listeners of finished always
// hear exactly once.
OverlayDialog::~OverlayDialog()
{
    if (!closed_) {
        closed_ = true;
        emit finished(Dismissed);
    }
}

void OverlayDialog::open()
{
    fitToWindow();
    show();
    raise();
    // The first input of the card takes the focus, else the card itself.
    QWidget* first = nullptr;
    for (QWidget* w : card_->findChildren<QWidget*>()) {
        if (w->focusPolicy() & Qt::TabFocus) {
            first = w;
            break;
        }
    }
    if (first) first->setFocus(Qt::PopupFocusReason);
    else setFocus(Qt::PopupFocusReason);
}

void OverlayDialog::done(int result)
{
    // closed_ turns repeat calls into no-ops, such as a timer firing after a button already closed
    // the dialog.
    if (closed_) return;
    closed_ = true;
    hide();
    emit finished(result);
    deleteLater();
}

QList<OverlayDialog*> OverlayDialog::openDialogs(const QWidget* view)
{
    QList<OverlayDialog*> out;
    if (!view) return out;
    for (OverlayDialog* dialog : view->window()->findChildren<OverlayDialog*>(Qt::FindDirectChildrenOnly)) {
        // Closed dialogs stay children of the window until their deferred deletion runs, so they
        // are filtered out here.
        if (!dialog->isClosed()) out << dialog;
    }
    return out;
}

void OverlayDialog::fitToWindow()
{
    if (!parentWidget()) return;
    setGeometry(parentWidget()->rect());
    // The width keeps 24 px free on each side, is capped at maxWidth_ and never drops under 200: a
    // 1000 px window with maxWidth 380 gives 380, a 300 px one gives 252, and a 200 px one gives
    // 200.
    const int width = qMax(200, qMin(maxWidth_, this->width() - 48));
    card_->setFixedWidth(width);
    const int height = qMin(card_->heightForWidth(width) > 0 ? card_->heightForWidth(width) : card_->sizeHint().height(),
                            this->height() - 48);
    card_->setFixedHeight(qMax(height, card_->minimumSizeHint().height()));
    card_->move((this->width() - card_->width()) / 2, (this->height() - card_->height()) / 2);
}

bool OverlayDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) fitToWindow();
    if (event->type() == QEvent::LayoutRequest && watched == card_) fitToWindow();
    // Events are only watched here and are never swallowed.
    return QWidget::eventFilter(watched, event);
}

void OverlayDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 138));
}

void OverlayDialog::mousePressEvent(QMouseEvent* event)
{
    // Presses on the card that its children ignore also arrive here, and the geometry test keeps
    // them from dismissing the dialog.
    if (!card_->geometry().contains(event->position().toPoint())) done(Dismissed);
}

void OverlayDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        done(Dismissed);
        return;
    }
    // Keys stay inside the dialog.
    event->accept();
}
