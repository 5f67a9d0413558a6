/*
 * Shows a frameless, rounded notice that the current user's role cannot open a route, and gates
 * home navigation on that check. guardHomeRoute asks AppPermissionService about the route, and on
 * refusal showRouteDeniedDialog opens a window-modal RouteDeniedDialog over the context's window.
 * Once shown, the dialog starts a three-second single-shot timer and installs itself as an
 * application-wide event filter. The timer, the OK button and a mouse press outside the dialog all
 * accept it, and finishing stops the timer and removes the filter. WA_DeleteOnClose makes the
 * dialog delete itself after it closes.
 */
#include "features/home/widgets/route_denied_dialog.h"

#include "app/app_providers.h"
#include "core/permissions/app_permission_service.h"
#include "features/auth/providers/user_provider.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A padlock in the error colour on a faint disc of it.
class LockBadge : public QWidget
{
public:
    // The fixed 56-pixel size matches the pixel coordinates hard-coded in paintEvent.
    explicit LockBadge(QWidget* parent) : QWidget(parent) { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The palette's BrightText role serves as the error colour, and the disc is that colour at
        // alpha 0.12.
        QColor error = palette().color(QPalette::BrightText);
        QColor disc = error;
        disc.setAlphaF(0.12f);
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(rect());
        QPen pen(error, 2.4);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        QPainterPath shackle;
        // The shackle is an open arch from x 22 to x 34 whose legs end at y 27, where the body
        // rectangle begins.
        shackle.moveTo(22, 27);
        shackle.lineTo(22, 22);
        shackle.cubicTo(22, 14, 34, 14, 34, 22);
        shackle.lineTo(34, 27);
        p.drawPath(shackle);
        p.setPen(Qt::NoPen);
        p.setBrush(error);
        p.drawRoundedRect(QRectF(18, 27, 20, 15), 3, 3);
    }
};

}  // namespace

RouteDeniedDialog::RouteDeniedDialog(const QString& message, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("routeDeniedDialog"));
    // Frameless and translucent together leave only the rounded rectangle from paintEvent visible,
    // with transparent corners.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setMaximumWidth(380);
    setMinimumWidth(300);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(new LockBadge(this), 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Permission required"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(17);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    message_ = new QLabel(message, this);
    message_->setObjectName(QStringLiteral("routeDeniedMessage"));
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    QPalette faded = message_->palette();
    QColor text = faded.color(QPalette::WindowText);
    text.setAlphaF(0.8f);
    faded.setColor(QPalette::WindowText, text);
    message_->setPalette(faded);
    layout->addWidget(message_);
    auto* hint = new QLabel(QStringLiteral("Closing automatically…"), this);
    QFont small = hint->font();
    small.setPixelSize(11);
    hint->setFont(small);
    QPalette faint = hint->palette();
    // The hint reuses the message's colour, lowered from alpha 0.8 to 0.5.
    text.setAlphaF(0.5f);
    faint.setColor(QPalette::WindowText, text);
    hint->setPalette(faint);
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("routeDeniedOk"));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok_);

    // The timer only starts in showEvent, so the three seconds count from when the dialog appears.
    autoClose_.setSingleShot(true);
    autoClose_.setInterval(3000);
    connect(&autoClose_, &QTimer::timeout, this, &QDialog::accept);
    // finished is emitted however the dialog ends, so the timer and the application-wide filter
    // never outlive it.
    connect(this, &QDialog::finished, this, [this] {
        autoClose_.stop();
        qApp->removeEventFilter(this);
    });
}

QString RouteDeniedDialog::message() const
{
    return message_->text();
}

QString RouteDeniedDialog::messageForCurrentUser()
{
    const std::optional<User>& user = AppProviders::instance().userProvider().currentUser();
    return QStringLiteral("Your ") + AppPermissionService::roleDisplayName(user ? user->role : QString())
           + QStringLiteral(" account cannot open this screen.");
}

void RouteDeniedDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    autoClose_.start();
    // The filter is installed on the whole application so that presses on other windows are seen
    // too.
    qApp->installEventFilter(this);
}

bool RouteDeniedDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // geometry() of a top-level dialog is in screen coordinates, which is why it is compared
        // with the global position. Returning true consumes the press, so it does not reach the
        // widget underneath.
        if (!geometry().contains(mouse->globalPosition().toPoint())) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void RouteDeniedDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::Base));
    // The half-pixel inset keeps the antialiased edge inside the widget. The corner radius is 20.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

bool guardHomeRoute(QWidget* context, const QString& route)
{
    const std::optional<User>& user = AppProviders::instance().userProvider().currentUser();
    const QString role = AppPermissionService::normalizeRole(user ? user->role : QString());
    // A user id is passed only when a user is signed in; otherwise the check gets nullopt.
    if (AppPermissionService::canAccessRoute(route, role, user ? std::optional<qint64>(user->id) : std::nullopt))
        return true;
    showRouteDeniedDialog(context);
    return false;
}

void showRouteDeniedDialog(QWidget* context)
{
    // With a null context nothing is shown, but guardHomeRoute still returns false.
    if (!context) return;
    // Parenting to the top-level window makes the dialog modal to that whole window. open()
    // returns at once instead of blocking.
    auto* dialog = new RouteDeniedDialog(RouteDeniedDialog::messageForCurrentUser(), context->window());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}
