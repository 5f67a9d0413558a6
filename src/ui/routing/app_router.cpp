#include "ui/routing/app_router.h"

#include "core/bootstrap/app_providers.h"
#include "features/pos/screens/device_not_activated_screen.h"
#include "ui/database_status_window.h"
#include "ui/shell/app_navigator.h"
#include "ui/shell/my_app.h"

void AppRouter::buildRoutes(MyApp& app)
{
    AppNavigator* navigator = app.navigator();
    navigator->setRoute(QStringLiteral("/login"), [](const QVariant&) { return new DatabaseStatusWindow; });
    navigator->setRoute(QStringLiteral("/deviceNotActivated"), [navigator](const QVariant&) {
        auto* screen = new DeviceNotActivatedScreen(AppProviders::instance().posProvider());
        QObject::connect(screen, &DeviceNotActivatedScreen::activated, navigator,
                         [navigator] { navigator->replaceTop(QStringLiteral("/login")); });
        return screen;
    });
}
