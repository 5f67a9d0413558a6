/*
 * Follows the root navigator's routeChanged signal and republishes each route name once, ignoring
 * empty names and repeats of the current name.
 */
#include "ui/routing/app_route_observer.h"

#include "ui/shell/app_navigator.h"

AppRouteObserver& AppRouteObserver::instance()
{
    static AppRouteObserver* observer = new AppRouteObserver;
    return *observer;
}

void AppRouteObserver::attach(AppNavigator* navigator)
{
    // Cuts every connection from the previous navigator so that re-attaching never publishes a
    // route twice.
    if (navigator_) disconnect(navigator_, nullptr, this, nullptr);
    navigator_ = navigator;
    if (navigator) connect(navigator, &AppNavigator::routeChanged, this, &AppRouteObserver::onRouteShown);
}

void AppRouteObserver::onRouteShown(const QString& route)
{
    if (route.isEmpty() || route == currentRouteName_) return;
    currentRouteName_ = route;
    emit currentRouteNameChanged(route);
}
