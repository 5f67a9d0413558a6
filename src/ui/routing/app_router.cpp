/*
 * Builds every screen of the program and registers each route on the root navigator. builtScreens
 * maps route names to builders that create real screens; several of them connect the screen's
 * close or finish signal back to the navigator. pendingScreens maps the remaining routes to
 * placeholder pages. buildRoutes attaches the route observer, wraps each factory in
 * RouteGuard::guarded under its route name and hands it to the navigator. buildScreen runs a
 * builder directly, without the guard.
 */
#include "ui/routing/app_router.h"

#include "features/achat_vente/screens/achat_vente_dashboard_screen.h"
#include "features/facturation/screens/document_detail_screen.h"
#include "features/facturation/screens/document_form_screen.h"
#include "features/facturation/screens/document_list_screen.h"
#include "features/backup/screens/hidden_db_settings_screen.h"
#include "features/cash/screens/cash_register_screen.h"
#include "features/cash/screens/tresor_management_screen.h"
#include "features/depot/screens/depot_management_screen.h"
#include "features/devtools/screens/dev_db_screen.h"
#include "features/devtools/services/developer_access.h"
#include "features/production/screens/production_screen.h"
#include "features/product/screens/category_list_screen.h"
#include "features/product/screens/product_list_screen.h"
#include "features/settings/screens/settings_screen.h"
#include "features/transaction/screens/transaction_history_screen.h"

#include "app/app_providers.h"
#include "features/auth/screens/change_password_screen.h"
#include "features/auth/screens/forgot_password_screen.h"
#include "features/auth/screens/login_screen.h"
#include "features/home/screens/desktop_home_screen.h"
#include "features/pos/screens/device_not_activated_screen.h"
#include "features/pos/screens/pos_management_screen.h"
#include "features/pos/screens/pos_screen.h"
#include "core/constants/store_details.h"
#include "ui/routing/app_route_observer.h"
#include "ui/routing/current_terminal.h"
#include "ui/routing/route_guard.h"
#include "ui/shell/app_navigator.h"
#include "ui/shell/my_app.h"
#include "features/client/screens/client_list_screen.h"
#include "features/client/screens/party_detail_routes.h"
#include "features/supplier/screens/fournisseur_screens.h"
#include "ui/widgets/placeholder_view.h"
#include "core/l10n/app_localizations.h"
#include "ui/routing/navigation_keys.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <utility>

namespace {

// The screens not part of this version yet, by route, in the order of the
// table.
const QList<std::pair<QString, QString>>& pendingScreens()
{
    // A function-local static, built on the first call and shared afterwards; in each pair the
    // route comes first, then the screen name the placeholder page displays.
    static const QList<std::pair<QString, QString>> screens = {
        {QStringLiteral("/mobile-login"), QStringLiteral("MobileLoginScreen")},
        {QStringLiteral("/mobile-home"), QStringLiteral("MobileHomeScreen")},
        {QStringLiteral("/products-mobile"), QStringLiteral("ProductsListMobileScreen")},
        {QStringLiteral("/users"), QStringLiteral("HRDashboardScreen")},
        {QStringLiteral("/inventory"), QStringLiteral("InventoryTrackingScreen")},
        {QStringLiteral("/inventory/detail"), QStringLiteral("ProductDetailsMobileScreen")},
        {QStringLiteral("/analytics"), QStringLiteral("AnalyticsScreen")},
        {QStringLiteral("/barcodes"), QStringLiteral("BarcodesScreen")},
        {QStringLiteral("/zakat"), QStringLiteral("ZakatCalculationScreen")},
        {QStringLiteral("/services"), QStringLiteral("ServiceListScreen")},
        {QStringLiteral("/services-mobile"), QStringLiteral("ServiceListMobileScreen")},
        {QStringLiteral("/service-pos"), QStringLiteral("UnifiedPOSScreen")},
        {QStringLiteral("/service-history"), QStringLiteral("ServiceTransactionHistoryScreen")},
        {QStringLiteral("/assistant"), QStringLiteral("AssistantScreen")},
        {QStringLiteral("/dashboard"), QStringLiteral("StatisticsDashboardScreen")},
        {QStringLiteral("/orders"), QStringLiteral("OnlineOrdersScreen")},
        {QStringLiteral("/roles-permissions"), QStringLiteral("RolesPermissionsScreen")},
    };
    return screens;
}

// Declared here because the /dev-db builder below falls back to it.
QWidget* pendingScreen(const QString& screenName);

using Builder = std::function<QWidget*(MyApp& app, const QVariant& arguments)>;

// The screens that exist, by route.
const QList<std::pair<QString, Builder>>& builtScreens()
{
    // Each builder gets the application and the navigation arguments and returns a newly created
    // widget; builders run again on every visit, so any values they read are read fresh each time.
    // buildScreen searches this list in order, so if two entries shared a name, the first would
    // win.
    static const QList<std::pair<QString, Builder>> screens = {
        {QStringLiteral("/login"),
         [](MyApp&, const QVariant& arguments) -> QWidget* {
             // takeRouteArgument is called for its effect on CurrentTerminal; its result is
             // discarded and the arguments never reach the login screen.
             CurrentTerminal::takeRouteArgument(arguments);
             return new LoginScreen;
         }},
        {QStringLiteral("/forgot-password"), [](MyApp&, const QVariant&) -> QWidget* { return new ForgotPasswordScreen; }},
        {QStringLiteral("/change-password"), [](MyApp&, const QVariant&) -> QWidget* { return new ChangePasswordScreen; }},
        {QStringLiteral("/home"), [](MyApp& app, const QVariant&) -> QWidget* { return new DesktopHomeScreen(app); }},
        {QStringLiteral("/deviceNotActivated"),
         [](MyApp& app, const QVariant&) -> QWidget* {
             // Once activation succeeds, the navigator replaces the top page with /login rather
             // than pushing /login above the activation page.
             auto* screen = new DeviceNotActivatedScreen(AppProviders::instance().posProvider());
             AppNavigator* navigator = app.navigator();
             // Using the navigator as the context object disconnects the lambda when the navigator
             // is destroyed, so the raw captured pointer is never used after that.
             QObject::connect(screen, &DeviceNotActivatedScreen::activated, navigator,
                              [navigator] { navigator->replaceTop(QStringLiteral("/login")); });
             return screen;
         }},
        {QStringLiteral("/depots"), [](MyApp&, const QVariant&) -> QWidget* { return new DepotManagementScreen; }},
        {QStringLiteral("/posManagement"),
         [](MyApp&, const QVariant&) -> QWidget* {
             AppProviders& providers = AppProviders::instance();
             // posSharedCashier is read from StoreDetails each time this route is built, so a
             // change to it applies from the next visit on.
             return new PosManagementScreen(providers.posProvider(), providers.depotProvider(), providers.userProvider(),
                                            StoreDetails::current().posSharedCashier);
         }},
        {QStringLiteral("/pos"), [](MyApp&, const QVariant&) -> QWidget* { return new PosScreen; }},
        {QStringLiteral("/production"), [](MyApp&, const QVariant&) -> QWidget* { return new ProductionScreen; }},
        {QStringLiteral("/cash"), [](MyApp&, const QVariant&) -> QWidget* { return new CashRegisterScreen; }},
        {QStringLiteral("/tresor_management"), [](MyApp&, const QVariant&) -> QWidget* { return new TresorManagementScreen; }},
        {QStringLiteral("/clients"), [](MyApp&, const QVariant&) -> QWidget* { return new ClientListScreen; }},
        {QStringLiteral("/clients/detail"),
         [](MyApp&, const QVariant& arguments) -> QWidget* { return partyroutes::clientDetails(arguments); }},
        {QStringLiteral("/fournisseurs"), [](MyApp&, const QVariant&) -> QWidget* { return new FournisseurListScreen; }},
        {QStringLiteral("/fournisseurs/detail"),
         [](MyApp&, const QVariant& arguments) -> QWidget* { return partyroutes::fournisseurDetails(arguments); }},
        {QStringLiteral("/achatVente"), [](MyApp&, const QVariant&) -> QWidget* { return new AchatVenteDashboardScreen; }},
        {QStringLiteral("/transaction-history"),
         [](MyApp&, const QVariant&) -> QWidget* { return new TransactionHistoryScreen(false); }},
        {QStringLiteral("/hidden-db-settings"),
         [](MyApp& app, const QVariant&) -> QWidget* {
             auto* screen = new HiddenDbSettingsScreen;
             AppNavigator* navigator = app.navigator();
             QObject::connect(screen, &HiddenDbSettingsScreen::finished, navigator, [navigator] {
                 // The canPop check stops the navigator from popping its last page when this
                 // screen was opened as the root.
                 if (navigator->canPop()) navigator->pop();
             });
             return screen;
         }},
        {QStringLiteral("/dev-db"),
         [](MyApp& app, const QVariant&) -> QWidget* {
             // Only right after the developer password was accepted.
             if (!DeveloperAccess::instance().takeUnlock()) return pendingScreen(QStringLiteral("DevDbScreen"));
             // Reached only when takeUnlock returned true; otherwise the route shows the same
             // placeholder as an unbuilt screen, named DevDbScreen.
             auto* screen = new DevDbScreen;
             AppNavigator* navigator = app.navigator();
             QObject::connect(screen, &DevDbScreen::closeRequested, navigator, [navigator] {
                 if (navigator->canPop()) navigator->pop();
             });
             return screen;
         }},
        {QStringLiteral("/facturation/form"),
         [](MyApp& app, const QVariant& arguments) -> QWidget* {
             auto* screen = new DocumentFormScreen;
             // The route arguments are passed to open before the widget is returned, so the form
             // holds its data before the navigator shows it.
             screen->open(arguments);
             AppNavigator* navigator = app.navigator();
             QObject::connect(screen, &DocumentFormScreen::closed, navigator, [navigator] {
                 if (navigator->canPop()) navigator->pop();
             });
             return screen;
         }},
        {QStringLiteral("/facturation"), [](MyApp&, const QVariant&) -> QWidget* { return new DocumentListScreen; }},
        {QStringLiteral("/facturation/detail"),
         [](MyApp&, const QVariant& arguments) -> QWidget* { return new DocumentDetailScreen(arguments); }},
        {QStringLiteral("/categories"), [](MyApp&, const QVariant&) -> QWidget* { return new CategoryListScreen; }},
        {QStringLiteral("/products"),
         [](MyApp&, const QVariant&) -> QWidget* { return new ProductListScreen(ProductListScreen::Flags{false, false, true}); }},
        {QStringLiteral("/settings"),
         [](MyApp& app, const QVariant&) -> QWidget* {
             // Each callback captures the MyApp passed to buildRoutes by reference, so that object
             // must outlive the settings screen.
             SettingsScreen::Callbacks callbacks;
             callbacks.applyLocale = [&app](const QString& code) { app.updateLocale(code); };
             callbacks.applyThemeMode = [&app](const QString& mode) { app.updateThemeMode(mode); };
             callbacks.applyPrimaryColor = [&app](const QColor& color) { app.updatePrimaryColor(color); };
             callbacks.applyFontFamily = [&app](const QString& family) { app.updateFontFamily(family); };
             return new SettingsScreen(std::move(callbacks));
         }},
    };
    return screens;
}

// A page naming a screen still to come, with a way back when there is a
// page below it.
QWidget* pendingScreen(const QString& screenName)
{
    // tr3 receives the message in French, English and Arabic.
    auto* page = new ui::PlaceholderView(screenName,
                                         tr3("Cet écran n'est pas encore disponible.", "This screen is not available yet.",
                                             "هذه الشاشة غير متوفرة بعد."),
                                         std::nullopt, true);
    page->setObjectName(QStringLiteral("pendingScreen"));
    // The object name and the pendingScreenName property let other code recognise a placeholder
    // page and tell which screen it names.
    page->setProperty("pendingScreenName", screenName);
    // Both lambdas below hold this QPointer instead of the raw page pointer.
    QPointer<ui::PlaceholderView> guard(page);
    QObject::connect(page, &ui::PlaceholderView::backRequested, page, [guard] {
        // Back pops only when a navigator holds the page and there is a page below it; in any
        // other case the request does nothing.
        if (AppNavigator* navigator = navigatorOf(guard); navigator && navigator->canPop()) navigator->pop();
    });
    // The button stays hidden until the check below runs, after the builder has returned the page
    // to its caller.
    page->backButton()->hide();
    // A zero-delay single shot runs on a later pass of the event loop, once the page has been
    // handed over. The button shows only if a navigator is found, that navigator can pop, and this
    // page is the one on top. Example: opening /zakat from /home shows the button, while a pending
    // route opened as the first page keeps it hidden.
    QTimer::singleShot(0, page, [guard] {
        AppNavigator* navigator = navigatorOf(guard);
        guard->backButton()->setVisible(navigator && navigator->canPop() && navigator->currentWidget() == guard);
    });
    return page;
}

}  // namespace

QWidget* AppRouter::buildScreen(const QString& route, MyApp& app, const QVariant& arguments)
{
    // Linear search in table order. The matching builder runs without the RouteGuard wrapper that
    // buildRoutes adds.
    for (const auto& [name, build] : builtScreens())
        if (name == route) return build(app, arguments);
    // An unknown route yields nullptr. Pending routes are not searched here, so they also yield
    // nullptr.
    return nullptr;
}

void AppRouter::buildRoutes(MyApp& app)
{
    AppNavigator* navigator = app.navigator();
    // Ties the shared route observer to this navigator; calling buildRoutes again moves the
    // observer to the new navigator and drops the old connection.
    AppRouteObserver::instance().attach(navigator);
    // Every route, real or pending, is wrapped by RouteGuard::guarded under its own name before
    // the navigator stores it.
    auto route = [navigator](const QString& name, AppNavigator::ScreenFactory build) {
        navigator->setRoute(name, RouteGuard::guarded(navigator, name, std::move(build)));
    };
    for (const auto& entry : builtScreens()) {
        // The builder is copied into the factory, and app is captured by reference, so the MyApp
        // must outlive every factory the navigator keeps.
        const Builder build = entry.second;
        route(entry.first, [&app, build](const QVariant& arguments) { return build(app, arguments); });
    }
    for (const auto& entry : pendingScreens()) {
        // Each time a pending route opens, it gets a new placeholder named after the table's
        // screen name; its arguments are ignored.
        const QString screen = entry.second;
        route(entry.first, [screen](const QVariant&) { return pendingScreen(screen); });
    }
}
