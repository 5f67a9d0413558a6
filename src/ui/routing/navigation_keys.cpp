/*
 * Finds navigators through the application's root window: the root one for code without a view,
 * else the nearest enclosing one.
 */
#include "ui/routing/navigation_keys.h"

#include "ui/shell/app_navigator.h"
#include "ui/shell/my_app.h"

AppNavigator* navigatorKey()
{
    MyApp* app = MyApp::instance();
    return app ? app->navigator() : nullptr;
}

QWidget* scaffoldMessengerKey()
{
    return MyApp::instance();
}

AppNavigator* navigatorOf(const QWidget* view)
{
    // The view itself counts, so a navigator passed in returns itself.
    for (const QWidget* w = view; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<AppNavigator*>(const_cast<QWidget*>(w))) return navigator;
    }
    return navigatorKey();
}
