#pragma once

#include "core/models/user.h"
#include "ui/shell/app_navigator.h"

#include <QString>
#include <optional>

enum class RouteAccess
{
    Open,    // the screen is shown
    Login,   // nobody is logged in: the login screen instead
    Denied,  // the denial view instead
};

// Who may open a named route. Public routes open for everybody; every other
// route needs a logged-in user, its module switched on, and the permission
// key of the route.
class RouteGuard
{
public:
    RouteGuard() = delete;

    // The module switch the route needs ("pos", "facturation", "delivery",
    // "services", "zakat"), or none.
    static std::optional<QString> requiredModule(const QString& route);
    static RouteAccess decide(const QString& route, const std::optional<User>& user);

    // The factory of a route behind the guard. A screen that was let through
    // is checked again when the user or the module switches change: with
    // nobody logged in the stack goes back to "/login", a refused screen on
    // top is replaced by the denial view.
    static AppNavigator::ScreenFactory guarded(AppNavigator* navigator, const QString& route,
                                               AppNavigator::ScreenFactory build);
};
