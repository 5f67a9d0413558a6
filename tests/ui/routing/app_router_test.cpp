/*
 * Drives MyApp's navigator against a per-suite database that holds an admin and a cashier. It
 * checks that every route exists, which screens are placeholders, and which routes a cashier may
 * open. It also checks how the guards react: a refused route keeps the user on the previous screen
 * with a permission dialog, no login sends guarded routes back to /login, and switching a module
 * off leaves its open screen. Each test starts from fixed store features with the window shown,
 * and ends with dialogs dismissed and the user logged out.
 */
#include "app/app_providers.h"
#include "core/constants/store_features.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/auth/screens/forgot_password_screen.h"
#include "features/auth/widgets/permission_denied_views.h"
#include "features/home/screens/desktop_home_screen.h"
#include "support/test_database.h"
#include "support/wait_for.h"
#include "ui/routing/app_route_observer.h"
#include "ui/widgets/placeholder_view.h"
#include "ui/shell/app_navigator.h"
#include "ui/shell/my_app.h"

#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Every route the navigator must know, in the order the cashier test walks them.
const QStringList kRoutes = {
    "/login", "/mobile-login", "/forgot-password", "/change-password", "/home", "/mobile-home", "/categories", "/pos",
    "/products", "/products-mobile", "/users", "/clients", "/clients/detail", "/fournisseurs", "/fournisseurs/detail",
    "/inventory", "/production", "/inventory/detail", "/depots", "/analytics", "/barcodes", "/cash",
    "/transaction-history", "/achatVente", "/zakat", "/posManagement", "/deviceNotActivated", "/tresor_management",
    "/services", "/services-mobile", "/service-pos", "/service-history", "/assistant", "/dashboard", "/facturation",
    "/facturation/form", "/facturation/detail", "/orders", "/settings", "/roles-permissions",
};

void closeDialogs(QWidget* window)
{
    // Dismisses each overlay still open on the window, so a dialog from one check does not sit
    // over the next.
    for (OverlayDialog* dialog : OverlayDialog::openDialogs(window)) dialog->done(OverlayDialog::Dismissed);
}

class AppRouterTest : public DatabaseTest
{
protected:
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        UserController controller;
        // One admin and one cashier, created once for the suite and kept across its tests.
        controller.createUser("owner", "owner@example.com", "owner-pw", "admin", std::nullopt, 0);
        controller.createUser("lina", "lina@example.com", "lina-pw", "cashier", std::nullopt, 0);
    }

    void SetUp() override
    {
        // Features are set again before each test, because tests change them through the static
        // StoreFeatures::set.
        StoreFeaturesChange defaults;
        defaults.pos = true;
        defaults.services = false;
        defaults.delivery = false;
        defaults.facturation = true;
        defaults.zakat = false;
        StoreFeatures::set(defaults);
        app.show();
    }

    void TearDown() override
    {
        closeDialogs(&app);
        users().logout();
        // A short wait lets the guards react to the logout before the next test starts.
        QTest::qWait(20);
    }

    UserProvider& users() { return AppProviders::instance().userProvider(); }
    AppNavigator* navigator() { return app.navigator(); }

    // Opens the route over "/home" and answers whether its screen stayed.
    bool opens(const QString& route)
    {
        // Each check starts from a stack of only /home, so a refused route leaves /home on top.
        navigator()->replaceAll("/home");
        navigator()->pushNamed(route);
        // Gives the route guard a moment to run before the current route is read.
        QTest::qWait(10);
        const bool stayed = navigator()->currentRoute() == route;
        // A permission dialog from a refused route is dismissed before the next check.
        closeDialogs(&app);
        return stayed;
    }

    MyApp app;
};

}  // namespace

TEST_F(AppRouterTest, EveryRouteHasItsScreen)
{
    ASSERT_TRUE(users().login("owner", "owner-pw"));
    StoreFeaturesChange all;
    all.services = true;
    all.delivery = true;
    all.zakat = true;
    // Services, delivery and zakat are switched on so their routes are checked as well.
    StoreFeatures::set(all);
    for (const QString& route : kRoutes) EXPECT_TRUE(navigator()->hasRoute(route)) << route.toStdString();

    // Screens still shown as a PlaceholderView whose title is the screen's class name.
    const struct { const char* route; const char* screen; } pending[] = {
        {"/analytics", "AnalyticsScreen"},
        {"/mobile-login", "MobileLoginScreen"}, {"/roles-permissions", "RolesPermissionsScreen"},
    };
    for (const auto& p : pending) {
        ASSERT_TRUE(opens(p.route)) << p.route;
        auto* screen = qobject_cast<ui::PlaceholderView*>(navigator()->currentWidget());
        ASSERT_NE(screen, nullptr) << p.route;
        EXPECT_EQ(screen->title(), p.screen);
    }
    // Built screens must open as real widgets, not as a PlaceholderView.
    for (const char* built : {"/pos", "/posManagement", "/transaction-history", "/clients", "/fournisseurs",
                              "/facturation/form", "/facturation", "/facturation/detail", "/achatVente"}) {
        ASSERT_TRUE(opens(built)) << built;
        EXPECT_EQ(qobject_cast<ui::PlaceholderView*>(navigator()->currentWidget()), nullptr) << built;
    }
    ASSERT_TRUE(opens("/settings"));
    // The settings screen is matched by its meta-object class name.
    EXPECT_EQ(QByteArray(navigator()->currentWidget()->metaObject()->className()), "SettingsScreen");
    ASSERT_TRUE(opens("/home"));
    EXPECT_NE(qobject_cast<DesktopHomeScreen*>(navigator()->currentWidget()), nullptr);
    ASSERT_TRUE(opens("/forgot-password"));
    EXPECT_NE(qobject_cast<ForgotPasswordScreen*>(navigator()->currentWidget()), nullptr);
    // The route observer holds the last route opened.
    EXPECT_EQ(AppRouteObserver::instance().currentRouteName(), "/forgot-password");
}

TEST_F(AppRouterTest, ACashierGetsOnlyTheCashiersRoutes)
{
    ASSERT_TRUE(users().login("lina", "lina-pw"));
    QStringList allowed;
    for (const QString& route : kRoutes) {
        // These two are left out of the walk and so are absent from the expected list.
        if (route == "/login" || route == "/deviceNotActivated") continue;
        if (opens(route)) allowed << route;
    }
    const QStringList expected = {
        "/mobile-login", "/forgot-password", "/change-password", "/home", "/mobile-home", "/categories", "/pos",
        "/products", "/products-mobile", "/clients", "/clients/detail", "/barcodes", "/transaction-history",
        "/services-mobile", "/service-history", "/assistant", "/facturation", "/facturation/detail",
    };
    // The comparison is order-sensitive; allowed follows kRoutes order, so expected lists the
    // routes in that same order.
    EXPECT_EQ(allowed, expected);
}

TEST_F(AppRouterTest, ARefusedRouteLeavesTheUserWhereHeWasWithTheDialog)
{
    ASSERT_TRUE(users().login("lina", "lina-pw"));
    navigator()->replaceAll("/home");
    navigator()->pushNamed("/settings");
    // The denial dialog may appear after pushNamed returns, hence the wait.
    ASSERT_TRUE(waitFor([&] { return !OverlayDialog::openDialogs(&app).isEmpty(); }));
    // The refused /settings never lands on the stack.
    EXPECT_EQ(navigator()->routeStack(), QStringList{"/home"});
    auto* dialog = qobject_cast<PermissionDeniedDialog*>(OverlayDialog::openDialogs(&app).first());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->message(), "Your Cashier account cannot open this screen.");
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(AppRouterTest, WithNobodyLoggedInGuardedRoutesGoBackToTheLogin)
{
    navigator()->replaceAll("/home");
    // With nobody logged in, opening /home ends with /login as the only route and no denial
    // dialog.
    ASSERT_TRUE(waitFor([&] { return navigator()->routeStack() == QStringList{"/login"}; }));
    EXPECT_TRUE(OverlayDialog::openDialogs(&app).isEmpty());
    // The forgot-password screen opens without a login.
    navigator()->pushNamed("/forgot-password");
    EXPECT_EQ(navigator()->currentRoute(), "/forgot-password");

    // Logging out under an open screen.
    ASSERT_TRUE(users().login("owner", "owner-pw"));
    navigator()->replaceAll("/home");
    navigator()->pushNamed("/settings");
    ASSERT_EQ(navigator()->currentRoute(), "/settings");
    // Logging out while /settings is open takes the stack back to /login alone.
    users().logout();
    EXPECT_TRUE(waitFor([&] { return navigator()->routeStack() == QStringList{"/login"}; }));
}

TEST_F(AppRouterTest, SwitchingAModuleOffLeavesItsOpenScreen)
{
    ASSERT_TRUE(users().login("owner", "owner-pw"));
    navigator()->replaceAll("/home");
    navigator()->pushNamed("/pos");
    ASSERT_EQ(navigator()->currentRoute(), "/pos");
    StoreFeaturesChange off;
    off.pos = false;
    StoreFeatures::set(off);
    // Turning POS off pops its screen back to /home and leaves a dialog open.
    EXPECT_TRUE(waitFor([&] { return navigator()->routeStack() == QStringList{"/home"}; }));
    EXPECT_FALSE(OverlayDialog::openDialogs(&app).isEmpty());
}
