/*
 * Builds the permission-denied dialog and the checks that open it. PermissionUi reads the current
 * user from the app providers and asks AppPermissionService whether a route or a reminder action
 * is allowed. On refusal it picks the sentence with deniedText and opens a PermissionDeniedDialog
 * over the context's window. PermissionDeniedRouteHandler runs the same path one event-loop turn
 * after it is created, popping its own route first.
 */
#include "features/auth/widgets/permission_denied_views.h"

#include "app/app_providers.h"
#include "core/permissions/app_permission_service.h"
#include "core/permissions/permission_catalog.h"
#include "features/auth/providers/user_provider.h"
#include "ui/routing/navigation_keys.h"
#include "ui/shell/app_navigator.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PermissionDeniedDialog::PermissionDeniedDialog(QWidget* host, const QString& message)
    : OverlayDialog(host, 380), message_(message)
{
    setObjectName(QStringLiteral("permissionDeniedDialog"));
    // BrightText serves as the error colour for both the badge tint and the lock icon.
    const QColor error = palette().color(QPalette::BrightText);

    auto* badge = new QLabel(card());
    badge->setFixedSize(64, 64);
    badge->setAlignment(Qt::AlignCenter);
    QColor soft = error;
    // The badge fill is the same colour at 12 % opacity, behind the lock icon drawn in full
    // colour.
    soft.setAlphaF(0.12f);
    badge->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,%4); border-radius: 32px;")
                             .arg(soft.red()).arg(soft.green()).arg(soft.blue()).arg(soft.alpha()));
    badge->setPixmap(ui::pixmap(ui::Icon::lock, error, 30));
    body()->addWidget(badge, 0, Qt::AlignHCenter);

    auto* title = new QLabel(QStringLiteral("Permission required"), card());
    title->setObjectName(QStringLiteral("permissionTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    body()->addWidget(title);

    auto* text = new QLabel(message, card());
    text->setObjectName(QStringLiteral("permissionMessage"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    QColor faded = palette().color(QPalette::WindowText);
    faded.setAlphaF(0.78f);
    text->setStyleSheet(QStringLiteral("font-size: 14px; color: rgba(%1,%2,%3,%4);")
                            .arg(faded.red()).arg(faded.green()).arg(faded.blue()).arg(faded.alpha()));
    body()->addWidget(text);

    auto* closing = new QLabel(QStringLiteral("Closing automatically…"), card());
    closing->setAlignment(Qt::AlignCenter);
    closing->setStyleSheet(QStringLiteral("font-size: 11px; color: %1;").arg(adaptiveMutedText(this).name()));
    body()->addWidget(closing);

    auto* ok = new QPushButton(QStringLiteral("OK"), card());
    ok->setObjectName(QStringLiteral("permissionOk"));
    body()->addSpacing(4);
    body()->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, [this] { done(Accepted); });

    // The timer fires once: after kAutoCloseMs the dialog closes as Dismissed, the same result as
    // a tap outside the card.
    autoClose_.setSingleShot(true);
    autoClose_.setInterval(kAutoCloseMs);
    connect(&autoClose_, &QTimer::timeout, this, [this] { done(Dismissed); });
    // The timer goes with the dialog, however it closes.
    connect(this, &OverlayDialog::finished, &autoClose_, &QTimer::stop);
    autoClose_.start();
}

QString PermissionUi::deniedText(const QString& actionLabel, const std::optional<QString>& route)
{
    // Any route, even an empty string, selects the role sentence, and actionLabel is then ignored.
    if (route) {
        const std::optional<User>& user = AppProviders::instance().userProvider().currentUser();
        const QString role = user ? user->role : QStringLiteral("cashier");
        return QStringLiteral("Your ") + AppPermissionService::roleDisplayName(role)
               + QStringLiteral(" account cannot open this screen.");
    }
    return AppPermissionService::deniedMessage(actionLabel);
}

QPointer<PermissionDeniedDialog> PermissionUi::showDeniedDialog(QWidget* context, const QString& actionLabel,
                                                                bool popCurrentRoute,
                                                                const std::optional<QString>& route)
{
    if (!context) return nullptr;
    QWidget* host = context->window();
    // The pop happens before the dialog exists. The dialog is parented to the window, not to the
    // page, so it outlives the popped page.
    if (popCurrentRoute) {
        AppNavigator* navigator = navigatorOf(context);
        if (navigator && navigator->canPop()) navigator->pop();
    }
    // The returned QPointer becomes null once the dialog deletes itself after closing.
    auto* dialog = new PermissionDeniedDialog(host, deniedText(actionLabel, route));
    dialog->open();
    return dialog;
}

bool PermissionUi::guardRoute(QWidget* context, const QString& route)
{
    const std::optional<User>& user = AppProviders::instance().userProvider().currentUser();
    // With no signed-in user, the check receives an empty role and no id.
    const bool allowed = AppPermissionService::canAccessRoute(route, user ? user->role : QString(),
                                                              user ? std::optional<qint64>(user->id) : std::nullopt);
    if (allowed) return true;
    // The action label does not show here, because a route is passed and the user sees the role
    // sentence instead.
    showDeniedDialog(context, QStringLiteral("open this screen"), false, route);
    return false;
}

bool PermissionUi::canOpenReminder(const std::optional<User>& user, const QString& actionKey)
{
    const std::optional<QString> key = permissionKeyForReminderAction(actionKey);
    // Actions with no permission key are open to every user, whether signed in or not.
    if (!key) return true;
    return AppPermissionService::canForUser(user, *key);
}

PermissionDeniedRouteHandler::PermissionDeniedRouteHandler(const QString& route, QWidget* parent)
    : QWidget(parent), route_(route)
{
    // The deferred call is tied to this widget, so it never runs if the widget is destroyed first.
    // The empty action label does not matter, because the route sentence wins.
    setObjectName(QStringLiteral("permissionDeniedRouteHandler"));
    setAttribute(Qt::WA_TranslucentBackground);
    // After the page is in place: leave it and tell the user.
    QTimer::singleShot(0, this, [this] { PermissionUi::showDeniedDialog(this, QString(), true, route_); });
}
