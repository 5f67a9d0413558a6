/*
 * Decides per route whether the screen, the login or a denial view is shown, and wraps route
 * factories with that decision. decide() checks in a fixed order: public route, logged-in user,
 * module switch, then the role permission. A guarded factory builds the real screen only when
 * access is Open and attaches a RouteRecheck to it, which listens for user and module changes and
 * moves the stack away once access is lost. Public routes get their factory unwrapped, so they are
 * never rechecked.
 */
#include "ui/routing/route_guard.h"

#include "app/app_providers.h"
#include "core/constants/store_features.h"
#include "core/permissions/app_permission_service.h"
#include "features/auth/providers/user_provider.h"
#include "features/auth/widgets/permission_denied_views.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

namespace {

const QString kLogin = QStringLiteral("/login");

const std::optional<User>& currentUser()
{
    return AppProviders::instance().userProvider().currentUser();
}

// Stands in for a guarded route while nobody is logged in: the stack goes
// back to the login as soon as the page is in place.
class LoginRedirect : public QWidget
{
public:
    explicit LoginRedirect(AppNavigator* navigator)
    {
        setObjectName(QStringLiteral("loginRedirect"));
        // A QPointer, so the deferred call does nothing if the navigator is gone by then.
        QPointer<AppNavigator> target(navigator);
        // Deferred because this widget is being returned from a factory the navigator is still
        // building; the indexOf test skips the redirect if the page has already left the stack.
        QTimer::singleShot(0, this, [this, target] {
            if (target && target->indexOf(this) >= 0) target->replaceAll(kLogin);
        });
    }
};

// Watches a screen that the guard let through and leaves it when its route
// is no longer allowed.
class RouteRecheck : public QObject
{
public:
    RouteRecheck(AppNavigator* navigator, const QString& route, const QVariant& arguments, QWidget* screen)
        : QObject(screen), navigator_(navigator), route_(route), arguments_(arguments), screen_(screen)
    {
        connect(&AppProviders::instance().userProvider(), &UserProvider::changed, this, &RouteRecheck::recheck);
        connect(&StoreFeatures::instance(), &StoreFeatures::changed, this, &RouteRecheck::recheck);
    }

private:
    void recheck()
    {
        // pending_ folds several changes within one event-loop turn into a single deferred check.
        if (pending_ || RouteGuard::decide(route_, currentUser()) == RouteAccess::Open) return;
        pending_ = true;
        // After the change has gone round, and only while the screen is
        // still on the stack.
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            if (!navigator_ || !screen_ || navigator_->indexOf(screen_) < 0) return;
            const RouteAccess access = RouteGuard::decide(route_, currentUser());
            if (access == RouteAccess::Login) {
                navigator_->replaceAll(kLogin);
            } else if (access == RouteAccess::Denied && navigator_->currentWidget() == screen_) {
                // Building the same route again goes through the guarded factory, which now yields
                // the denial view; a refused screen lower in the stack is left in place.
                navigator_->replaceTop(route_, arguments_);
            }
        });
    }

    QPointer<AppNavigator> navigator_;
    QString route_;
    QVariant arguments_;
    QPointer<QWidget> screen_;
    bool pending_ = false;
};

}  // namespace

std::optional<QString> RouteGuard::requiredModule(const QString& route)
{
    // Exact matches only: "/orders" needs "delivery", while a route not listed, such as
    // "/orders/new", needs no module.
    static const QHash<QString, QString> modules = {
        {QStringLiteral("/cash"), QStringLiteral("pos")},
        {QStringLiteral("/transaction-history"), QStringLiteral("pos")},
        {QStringLiteral("/posManagement"), QStringLiteral("pos")},
        {QStringLiteral("/pos"), QStringLiteral("pos")},
        {QStringLiteral("/facturation"), QStringLiteral("facturation")},
        {QStringLiteral("/orders"), QStringLiteral("delivery")},
        {QStringLiteral("/services"), QStringLiteral("services")},
        {QStringLiteral("/zakat"), QStringLiteral("zakat")},
    };
    const auto it = modules.constFind(route);
    if (it == modules.cend()) return std::nullopt;
    return it.value();
}

RouteAccess RouteGuard::decide(const QString& route, const std::optional<User>& user)
{
    if (AppPermissionService::isPublicRoute(route)) return RouteAccess::Open;
    if (!user) return RouteAccess::Login;
    // Example: "/zakat" with the zakat switch off is Denied even for a user whose role may open
    // it.
    if (const std::optional<QString> module = requiredModule(route); module && !StoreFeatures::isEnabled(*module))
        return RouteAccess::Denied;
    return AppPermissionService::canAccessRoute(route, user->role, user->id) ? RouteAccess::Open
                                                                             : RouteAccess::Denied;
}

AppNavigator::ScreenFactory RouteGuard::guarded(AppNavigator* navigator, const QString& route,
                                                AppNavigator::ScreenFactory build)
{
    if (AppPermissionService::isPublicRoute(route)) return build;
    return [navigator, route, build](const QVariant& arguments) -> QWidget* {
        switch (decide(route, currentUser())) {
        case RouteAccess::Open: {
            QWidget* screen = build(arguments);
            if (screen) new RouteRecheck(navigator, route, arguments, screen);
            return screen;
        }
        case RouteAccess::Login: return new LoginRedirect(navigator);
        case RouteAccess::Denied: return new PermissionDeniedRouteHandler(route);
        }
        // Reached only if decide() returns a value outside the three enumerators.
        return nullptr;
    };
}
