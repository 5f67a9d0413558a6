#include "ui/routing/app_router.h"

#include "features/depot/screens/depot_management_screen.h"
#include "features/production/screens/production_screen.h"

#include "app/app_providers.h"
#include "features/auth/screens/change_password_screen.h"
#include "features/auth/screens/forgot_password_screen.h"
#include "features/auth/screens/login_screen.h"
#include "features/home/screens/desktop_home_screen.h"
#include "features/pos/screens/device_not_activated_screen.h"
#include "ui/routing/app_route_observer.h"
#include "ui/routing/current_terminal.h"
#include "ui/routing/pending_screen.h"
#include "ui/routing/route_guard.h"
#include "ui/shell/app_navigator.h"
#include "ui/shell/my_app.h"

#include <QList>
#include <utility>

namespace {

// The screens not part of this version yet, by route, in the order of the
// table.
const QList<std::pair<QString, QString>>& pendingScreens()
{
    static const QList<std::pair<QString, QString>> screens = {
        {QStringLiteral("/mobile-login"), QStringLiteral("MobileLoginScreen")},
        {QStringLiteral("/mobile-home"), QStringLiteral("MobileHomeScreen")},
        {QStringLiteral("/categories"), QStringLiteral("CategoryListScreen")},
        {QStringLiteral("/pos"), QStringLiteral("POSScreen")},
        {QStringLiteral("/products"), QStringLiteral("ProductListScreen")},
        {QStringLiteral("/products-mobile"), QStringLiteral("ProductsListMobileScreen")},
        {QStringLiteral("/users"), QStringLiteral("HRDashboardScreen")},
        {QStringLiteral("/clients"), QStringLiteral("ClientListScreen")},
        {QStringLiteral("/clients/detail"), QStringLiteral("ClientDetailsMobileScreen")},
        {QStringLiteral("/fournisseurs"), QStringLiteral("FournisseurListScreen")},
        {QStringLiteral("/fournisseurs/detail"), QStringLiteral("FournisseurDetailsMobileScreen")},
        {QStringLiteral("/inventory"), QStringLiteral("InventoryTrackingScreen")},
        {QStringLiteral("/inventory/detail"), QStringLiteral("ProductDetailsMobileScreen")},
        {QStringLiteral("/analytics"), QStringLiteral("AnalyticsScreen")},
        {QStringLiteral("/barcodes"), QStringLiteral("BarcodesScreen")},
        {QStringLiteral("/cash"), QStringLiteral("CashRegisterScreen")},
        {QStringLiteral("/transaction-history"), QStringLiteral("TransactionHistoryScreen")},
        {QStringLiteral("/achatVente"), QStringLiteral("AchatVenteDashboardScreen")},
        {QStringLiteral("/zakat"), QStringLiteral("ZakatCalculationScreen")},
        {QStringLiteral("/posManagement"), QStringLiteral("PosManagementScreen")},
        {QStringLiteral("/tresor_management"), QStringLiteral("TresorManagementScreen")},
        {QStringLiteral("/services"), QStringLiteral("ServiceListScreen")},
        {QStringLiteral("/services-mobile"), QStringLiteral("ServiceListMobileScreen")},
        {QStringLiteral("/service-pos"), QStringLiteral("UnifiedPOSScreen")},
        {QStringLiteral("/service-history"), QStringLiteral("ServiceTransactionHistoryScreen")},
        {QStringLiteral("/assistant"), QStringLiteral("AssistantScreen")},
        {QStringLiteral("/dashboard"), QStringLiteral("StatisticsDashboardScreen")},
        {QStringLiteral("/facturation"), QStringLiteral("DocumentListScreen")},
        {QStringLiteral("/facturation/form"), QStringLiteral("DocumentFormScreen")},
        {QStringLiteral("/facturation/detail"), QStringLiteral("DocumentDetailScreen")},
        {QStringLiteral("/orders"), QStringLiteral("OnlineOrdersScreen")},
        {QStringLiteral("/settings"), QStringLiteral("SettingsScreen")},
        {QStringLiteral("/roles-permissions"), QStringLiteral("RolesPermissionsScreen")},
    };
    return screens;
}

}  // namespace

void AppRouter::buildRoutes(MyApp& app)
{
    AppNavigator* navigator = app.navigator();
    AppRouteObserver::instance().attach(navigator);
    auto route = [navigator](const QString& name, AppNavigator::ScreenFactory build) {
        navigator->setRoute(name, RouteGuard::guarded(navigator, name, std::move(build)));
    };

    route(QStringLiteral("/login"), [](const QVariant& arguments) {
        CurrentTerminal::takeRouteArgument(arguments);
        return new LoginScreen;
    });
    route(QStringLiteral("/forgot-password"), [](const QVariant&) { return new ForgotPasswordScreen; });
    route(QStringLiteral("/change-password"), [](const QVariant&) { return new ChangePasswordScreen; });
    route(QStringLiteral("/home"), [&app](const QVariant&) { return new DesktopHomeScreen(app); });
    route(QStringLiteral("/deviceNotActivated"), [navigator](const QVariant&) {
        auto* screen = new DeviceNotActivatedScreen(AppProviders::instance().posProvider());
        QObject::connect(screen, &DeviceNotActivatedScreen::activated, navigator,
                         [navigator] { navigator->replaceTop(QStringLiteral("/login")); });
        return screen;
    });
    route(QStringLiteral("/depots"), [](const QVariant&) { return new DepotManagementScreen; });
    route(QStringLiteral("/production"), [](const QVariant&) { return new ProductionScreen; });
    for (const auto& entry : pendingScreens()) {
        const QString screen = entry.second;
        route(entry.first, [screen](const QVariant&) { return new PendingScreen(screen); });
    }
}
