/*
 * Runs DesktopHomeScreen against a test database and checks several things: which navigation
 * entries and sidebar tiles appear for each role and set of module switches, how selecting an
 * entry builds and then reuses a screen, how the layout changes with the window width, the sidebar
 * search, the header's user, terminal and figures, and the first-run and backup prompts. The suite
 * seeds three users with different roles, two products on either side of their stock alert, and
 * one POS terminal, all once. SetUp logs out and restores the terminal and the default switches
 * before each test. Each test logs in first and then builds a Home.
 */
#include "app/app_providers.h"
#include "core/constants/store_features.h"
#include "core/services/notification_service.h"
#include "core/services/shared_preferences_service.h"
#include "core/utils/assets.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/backup/services/auto_backup_service.h"
#include "features/backup/services/backup_preferences.h"
#include "features/backup/widgets/auto_backup_widgets.h"
#include "features/home/screens/desktop_home_screen.h"
#include "features/home/widgets/desktop_sidebar.h"
#include "features/home/widgets/home_header.h"
#include "features/home/widgets/route_denied_dialog.h"
#include "features/onboarding/screens/onboarding_screen.h"
#include "features/onboarding/services/onboarding_service.h"
#include "features/pos/controllers/pos_controller.h"
#include "features/transaction/screens/transaction_history_screen.h"
#include "support/test_database.h"
#include "support/wait_for.h"
#include "ui/routing/current_terminal.h"
#include "ui/shell/app_navigator.h"
#include "ui/shell/my_app.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/placeholder_view.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The entries an admin sees, in their order, with the switches that SetUp sets (point of sale and
// invoicing on, everything else off).
const QStringList kAdminDefault = {"/analytics", "/dashboard", "/cash", "/transaction-history", "/achatVente",
                                   "/facturation", "/categories", "/products", "/inventory", "/production",
                                   "/depots", "/clients", "/fournisseurs", "/users", "/posManagement",
                                   "/assistant", "/barcodes", "/settings"};
// The entries a cashier sees with the same default switches.
const QStringList kCashierDefault = {"/transaction-history", "/facturation", "/categories", "/products",
                                     "/clients", "/assistant", "/barcodes"};

// Takes the routes from the home's entry list so they can be compared with the sidebar tiles'
// routes in the same order.
QStringList routesOf(const QList<NavigationItem>& items)
{
    QStringList out;
    for (const NavigationItem& item : items) out << item.route;
    return out;
}

QStringList tileRoutes(const DesktopSidebar* sidebar)
{
    QStringList out;
    for (const DesktopSidebarNavTile* tile : sidebar->tiles()) out << tile->item().route;
    return out;
}

// isVisibleTo measures visibility relative to the home, so the result does not depend on whether
// the top window is mapped. A null widget counts as hidden.
bool shown(const QWidget* widget, const QWidget* home)
{
    return widget && widget->isVisibleTo(home);
}

UserProvider& users()
{
    return AppProviders::instance().userProvider();
}

// The root view and a home of the given width, started up.
struct Home
{
    // Registers a plain widget for /pos so that opening the point of sale can be seen through the
    // current route. Sets English so the text checks match. Waits up to 5 s for start-up, then
    // ends the sidebar animation so its width is final.
    explicit Home(int width = 1280)
    {
        app.navigator()->setRoute("/pos", [](const QVariant&) { return new QWidget; });
        app.updateLocale("en");
        home = std::make_unique<DesktopHomeScreen>(app);
        home->resize(width, 800);
        home->show();
        ready = QTest::qWaitFor([this] { return home->hasStartedUp(); }, 5000);
        home->sidebar()->finishAnimation();
    }

    // app is declared before home, so it is constructed first and destroyed last, and it outlives
    // the screen that holds it.
    MyApp app;
    std::unique_ptr<DesktopHomeScreen> home;
    // Stays false if start-up did not finish within 5 s; every test asserts it before using the
    // home.
    bool ready = false;
};

}  // namespace

class DesktopHomeTest : public DatabaseTest
{
public:
    // Applies the listed migration scripts in order, creates an admin, a cashier and a "stagiaire"
    // account (the last one has no rights), and marks both onboarding and the backup question as
    // done, so neither covers the home in the ordinary tests.
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        connection()->transaction([](PgConnection& c) {
            for (const char* script : {"assets/data/migrate_2.8.0_to_2.8.1.sql", "assets/data/migrate_2.8.1_to_2.8.2.sql",
                                       "assets/data/migrate_2.9.2_to_2.9.3.sql", "assets/data/migrate_2.9.3_to_2.9.4.sql",
                                       "assets/data/migrate_2.9.5_to_2.9.6.sql"})
                c.executeScript(Assets::readText(QString::fromLatin1(script)));
        });
        UserController accounts;
        accounts.createUser("nadia", "nadia@example.com", "nadia-pw", "admin", std::nullopt, 0);
        accounts.createUser("lina", "lina@example.com", "lina-pw", "cashier", std::nullopt, 0);
        accounts.createUser("yacine", "yacine@example.com", "yacine-pw", "stagiaire", std::nullopt, 0);
        markOnboardingDone();
        // The automatic-backup question was answered; its own test asks again.
        BackupPreferences::setBool("auto_backup_prompted", true);

        // Stock 3 at an alert of 3 is low; 4 at an alert of 3 is not.
        connection()->executeScript(
            "INSERT INTO depots (id, name) VALUES (1, 'Principal') ON CONFLICT (id) DO NOTHING;"
            "INSERT INTO categories (id, name) VALUES (1, 'Divers') ON CONFLICT (id) DO NOTHING;");
        // Lait has stock 3 and Pain has stock 4, both against an alert of 3, and each gets the
        // same quantity in depot 1. The header test later expects exactly one low-stock item.
        for (const auto& [name, stock] : {std::pair{"Lait", 3}, std::pair{"Pain", 4}}) {
            const qint64 id = connection()
                                  ->execute("INSERT INTO products (name, category_id, stock_quantity, min_stock_alert) "
                                            "VALUES (@n, 1, @s, 3) RETURNING id",
                                            {{"n", QString::fromLatin1(name)}, {"s", stock}})
                                  .scalar()
                                  .toLongLong();
            connection()->execute("INSERT INTO product_depot_stock (product_id, depot_id, quantity) VALUES (@p, 1, @s)",
                                  {{"p", id}, {"s", stock}});
        }

        // Adds a single terminal and keeps the id of the first terminal returned; SetUp makes it
        // the current terminal for every test.
        PosTerminal terminal;
        terminal.ipAddress = "127.0.0.1";
        terminal.windowsMachineName = "CAISSE-PC";
        terminal.posName = "Caisse 1";
        PosController().addPosTerminal(terminal);
        terminalId_ = PosController().getAllPosTerminals().first().id;
    }

protected:
    // Each test starts logged out, on the seeded terminal, with only the point of sale and
    // invoicing switched on.
    void SetUp() override
    {
        users().logout();
        CurrentTerminal::set(terminalId_);
        StoreFeatures::set({.pos = true, .hr = false, .delivery = false, .services = false, .facturation = true,
                            .zakat = false});
    }

    // Puts the default switches back, so a test that changed them does not affect the next one.
    void TearDown() override
    {
        users().logout();
        StoreFeatures::set({.pos = true, .hr = false, .delivery = false, .services = false, .facturation = true,
                            .zakat = false});
    }

    // Passwords follow the name + "-pw" pattern used when the accounts were created. An ASSERT
    // inside a helper only leaves the helper, not the calling test.
    static void login(const QString& name) { ASSERT_TRUE(users().login(name, name + "-pw")); }

    // Set once in SetUpTestSuite and shared by every test of the suite.
    static inline qint64 terminalId_ = 0;
};

TEST_F(DesktopHomeTest, EntriesFollowTheModuleSwitchesAndTheUsersRights)
{
    struct Case
    {
        const char* user;
        StoreFeaturesChange switches;
        QStringList routes;
    };
    // The third case turns the point of sale and invoicing off and delivery, services and zakat
    // on. This drops /cash, /transaction-history, /posManagement and /facturation, and adds
    // /orders, /services and /zakat at their places in the order.
    const QList<Case> cases = {
        {"nadia", {}, kAdminDefault},
        {"lina", {}, kCashierDefault},
        {"nadia",
         {.pos = false, .delivery = true, .services = true, .facturation = false, .zakat = true},
         {"/analytics", "/dashboard", "/achatVente", "/orders", "/categories", "/products", "/services", "/inventory",
          "/production", "/depots", "/clients", "/fournisseurs", "/users", "/zakat", "/assistant", "/barcodes",
          "/settings"}},
        {"yacine", {}, {}},  // a role without any right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        StoreFeatures::set(c.switches);
        login(c.user);
        Home h;
        ASSERT_TRUE(h.ready);
        EXPECT_EQ(routesOf(h.home->navigationItems()), c.routes);
        EXPECT_EQ(tileRoutes(h.home->sidebar()), c.routes);
        // With no entries, nothing is selected and no screen is built.
        if (c.routes.isEmpty()) {
            EXPECT_FALSE(h.home->selectedRoute());
            EXPECT_EQ(h.home->currentScreen(), nullptr);
        } else {
            // At start-up the first entry is selected.
            EXPECT_EQ(h.home->selectedRoute(), c.routes.first());
            // The cashier's first entry already has its own screen instead of a placeholder, so
            // that case is checked here and the loop moves on.
            if (c.routes.first() == "/transaction-history") {
                // A built screen, shown as a page of the home.
                EXPECT_NE(qobject_cast<TransactionHistoryScreen*>(h.home->currentScreen()), nullptr);
                users().logout();
                // All cases run in one test, so SetUp is called by hand to restore the switches
                // and the terminal before the next case.
                SetUp();
                continue;
            }
            auto* screen = qobject_cast<ui::PlaceholderView*>(h.home->currentScreen());
            ASSERT_NE(screen, nullptr);
            EXPECT_EQ(screen->property("homePlaceholderRoute").toString(), c.routes.first());
        }
        users().logout();
        SetUp();
    }
    // With the default switches back, the admin lands on /analytics, and its placeholder title is
    // in English because Home sets the "en" locale.
    login("nadia");
    Home h;
    EXPECT_EQ(qobject_cast<ui::PlaceholderView*>(h.home->currentScreen())->title(), "Analytics & Reporting");
}

// The home and the route table agree: an entry shows the placeholder only
// when the route's own page is the page of a screen still to come.
TEST_F(DesktopHomeTest, EveryEntryWithABuiltScreenOpensThatScreen)
{
    // With every switch on, the admin has 21 entries. For each entry, the route is first pushed
    // through the navigator to see whether its page is a placeholder and which class it has, and
    // then popped again.
    StoreFeatures::set({.pos = true, .hr = true, .delivery = true, .services = true, .facturation = true,
                        .zakat = true});
    login("nadia");
    Home h;
    ASSERT_TRUE(h.ready);
    ASSERT_EQ(h.home->navigationItems().size(), 21);
    AppNavigator* navigator = h.app.navigator();
    QStringList built;
    for (const NavigationItem& item : h.home->navigationItems()) {
        SCOPED_TRACE(item.route.toStdString());
        navigator->pushNamed(item.route);
        QWidget* routed = navigator->currentWidget();
        ASSERT_NE(routed, nullptr);
        const bool pending = qobject_cast<ui::PlaceholderView*>(routed) != nullptr;
        const QByteArray routedClass = routed->metaObject()->className();
        navigator->pop();

        // Selecting the same entry in the home must show the cached widget: a placeholder that
        // carries the route if the navigator gave one, otherwise a screen of the class the
        // navigator built.
        h.home->selectRoute(item.route);
        ASSERT_EQ(h.home->selectedRoute(), item.route);
        QWidget* screen = h.home->currentScreen();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen, h.home->cachedScreen(item.route));
        if (pending) {
            EXPECT_NE(qobject_cast<ui::PlaceholderView*>(screen), nullptr);
            EXPECT_EQ(screen->property("homePlaceholderRoute").toString(), item.route);
        } else {
            EXPECT_EQ(qobject_cast<ui::PlaceholderView*>(screen), nullptr) << "a built screen shows the placeholder";
            EXPECT_EQ(QByteArray(screen->metaObject()->className()), routedClass);
            built << item.route;
        }
    }
    // These two entries must open real screens, not placeholders.
    EXPECT_TRUE(built.contains("/depots")) << built.join(' ').toStdString();
    EXPECT_TRUE(built.contains("/production")) << built.join(' ').toStdString();

    // Coming back to an entry shows the screen built the first time.
    QWidget* depots = h.home->cachedScreen("/depots");
    h.home->selectRoute("/analytics");
    h.home->selectRoute("/depots");
    EXPECT_EQ(h.home->currentScreen(), depots);
}

TEST_F(DesktopHomeTest, SwitchingThePointOfSaleOffHidesItsEntriesAndButtons)
{
    login("nadia");
    // At width 850 the header button, the floating button and the sidebar button for the point of
    // sale are all visible to begin with.
    Home h(850);
    ASSERT_TRUE(h.ready);
    DesktopHomeScreen& home = *h.home;
    EXPECT_TRUE(shown(home.header()->posButton(), &home));
    EXPECT_TRUE(shown(home.floatingPosButton(), &home));
    EXPECT_TRUE(shown(home.sidebar()->posButton(), &home));

    // Changing the switches updates the entries and the tiles of the home that is already open;
    // the home is not rebuilt.
    StoreFeatures::set({.pos = false});
    QStringList withoutPos = kAdminDefault;
    for (const char* route : {"/cash", "/transaction-history", "/posManagement"}) withoutPos.removeAll(route);
    EXPECT_EQ(routesOf(home.navigationItems()), withoutPos);
    EXPECT_EQ(tileRoutes(home.sidebar()), withoutPos);
    for (QWidget* button : QList<QWidget*>{home.header()->posButton(), home.floatingPosButton(),
                                           home.sidebar()->posButton(), home.sidebar()->posIconButton()})
        EXPECT_FALSE(shown(button, &home)) << button->objectName().toStdString();

    // With the point of sale off, launchPos does not navigate, so the navigator stays on /login.
    home.launchPos();
    EXPECT_EQ(h.app.navigator()->currentRoute(), "/login") << "the point of sale stays closed";
}

TEST_F(DesktopHomeTest, ACashierIsRefusedOtherScreensAndOpensThePointOfSale)
{
    login("lina");
    Home h;
    ASSERT_TRUE(h.ready);
    DesktopHomeScreen& home = *h.home;

    // The cashier has no /settings entry. Selecting it opens a RouteDeniedDialog inside the home
    // that names the role, and it leaves both the selection and the visited list unchanged.
    home.selectRoute("/settings");
    auto* dialog = h.home->findChild<RouteDeniedDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->message(), "Your Cashier account cannot open this screen.");
    EXPECT_EQ(home.selectedRoute(), "/transaction-history");
    EXPECT_EQ(home.visitedRoutes(), QStringList{"/transaction-history"});
    dialog->okButton()->click();

    // This reaches the /pos route that Home registered.
    home.header()->posButton()->click();
    EXPECT_EQ(h.app.navigator()->currentRoute(), "/pos");
}

TEST_F(DesktopHomeTest, TheSidebarSearchFiltersTheEntries)
{
    login("nadia");
    Home h;
    ASSERT_TRUE(h.ready);
    DesktopHomeScreen& home = *h.home;
    DesktopSidebar* sidebar = home.sidebar();
    // The sidebar starts collapsed, with the search field hidden.
    EXPECT_EQ(sidebar->width(), DesktopSidebar::collapsedWidth);
    EXPECT_FALSE(shown(sidebar->searchField(), &home));

    // A click on the brand row expands the sidebar. finishAnimation skips the animation so the
    // width can be checked at once.
    QTest::mouseClick(sidebar->brandRow(), Qt::LeftButton, {}, QPoint(10, 10));
    sidebar->finishAnimation();
    EXPECT_TRUE(home.isSidebarExpanded());
    EXPECT_EQ(sidebar->width(), DesktopSidebar::expandedWidth);
    EXPECT_TRUE(shown(sidebar->collapseButton(), &home));
    ASSERT_TRUE(shown(sidebar->searchField(), &home));
    const QStringList allHeadings = {"DASHBOARD", "SALES & OPERATIONS", "INVENTORY & PRODUCTS", "CONTACTS",
                                     "SYSTEM & MANAGEMENT", "TOOLS", "SETTINGS"};
    EXPECT_EQ(sidebar->groupHeadings(), allHeadings);

    struct Case
    {
        QString query;
        QStringList routes;
        QStringList headings;
    };
    // Matching ignores case and also looks at the entry's description, as the "STOCK" case shows.
    // A query with trailing spaces is used as typed and matches nothing. Only the headings of
    // groups that still have a match are shown, and an empty query brings back every entry.
    const QList<Case> cases = {
        {"cli", {"/clients"}, {"CONTACTS"}},
        {"STOCK", {"/inventory"}, {"INVENTORY & PRODUCTS"}},  // "Track stock levels and movements"
        {"stock  ", {}, {}},                                  // the query is not trimmed
        {"", kAdminDefault, allHeadings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        // The field is cleared before each query is typed, because keyClicks adds to the text
        // already there.
        sidebar->searchField()->clear();
        QTest::keyClicks(sidebar->searchField(), c.query);
        EXPECT_EQ(routesOf(home.filteredItems()), c.routes);
        EXPECT_EQ(tileRoutes(sidebar), c.routes);
        EXPECT_EQ(sidebar->groupHeadings(), c.headings);
    }
    // Once the filter is empty, the tiles follow kAdminDefault again, so index 11 is /clients.
    EXPECT_EQ(sidebar->tiles().at(11)->item().title, "Clients Management");

    // Collapsing hides the search field and drops every group heading.
    sidebar->collapseButton()->click();
    sidebar->finishAnimation();
    EXPECT_EQ(sidebar->width(), DesktopSidebar::collapsedWidth);
    EXPECT_FALSE(shown(sidebar->searchField(), &home));
    EXPECT_TRUE(sidebar->groupHeadings().isEmpty());
}

TEST_F(DesktopHomeTest, TheLayoutFollowsTheWindowWidth)
{
    login("nadia");
    struct Case
    {
        int width;
        int sidebarWidth;
        bool figures, headerPos, floatingPos;
    };
    // 1000 wide: a 72-wide sidebar, the header figures and the header's point-of-sale button. 850:
    // a 260-wide sidebar and, in addition, the floating button. 700: the header figures and the
    // header button are gone, and only the floating button is left.
    for (const Case& c : {Case{1000, 72, true, true, false}, Case{850, 260, true, true, true},
                          Case{700, 260, false, false, true}}) {
        SCOPED_TRACE(c.width);
        Home h(c.width);
        ASSERT_TRUE(h.ready);
        DesktopHomeScreen& home = *h.home;
        EXPECT_EQ(home.sidebar()->width(), c.sidebarWidth);
        EXPECT_FALSE(shown(home.sidebar()->searchField(), &home));
        EXPECT_FALSE(shown(home.sidebar()->collapseButton(), &home));
        EXPECT_EQ(shown(home.header()->lowStockCard(), &home), c.figures);
        EXPECT_EQ(shown(home.header()->salesCard(), &home), c.figures);
        EXPECT_EQ(shown(home.header()->posButton(), &home), c.headerPos);
        EXPECT_EQ(shown(home.floatingPosButton(), &home), c.floatingPos);
        // A compact sidebar is wide, but its rows follow the user's choice.
        EXPECT_FALSE(home.sidebar()->tiles().first()->isExpanded());
    }
}

TEST_F(DesktopHomeTest, ScreensAreBuiltOnceAndOutliveAChangeOfUser)
{
    login("nadia");
    Home h;
    ASSERT_TRUE(h.ready);
    DesktopHomeScreen& home = *h.home;
    // A screen is built only when its entry is first selected, not at start-up.
    EXPECT_EQ(home.cachedScreen("/products"), nullptr) << "built only when first selected";

    home.selectRoute("/products");
    QWidget* products = home.currentScreen();
    ASSERT_NE(products, nullptr);
    EXPECT_EQ(products->objectName(), "productListScreen");
    // tiles().at(11) is /clients in the admin's default order, and tapping the tile selects that
    // route just as selectRoute does.
    home.sidebar()->tiles().at(11)->tapped();  // "/clients"
    EXPECT_EQ(home.selectedRoute(), "/clients");
    home.selectRoute("/products");
    EXPECT_EQ(home.currentScreen(), products);
    home.selectRoute("/settings");
    // Routes are listed in the order they were first visited, starting with /analytics from
    // start-up; going back to /products does not add it a second time.
    EXPECT_EQ(home.visitedRoutes(), (QStringList{"/analytics", "/products", "/clients", "/settings"}));

    // The cashier may not see the settings: the selection stays, the first
    // page (not visited yet) shows, and no row is highlighted.
    users().logout();
    // Logging in as another user updates the entries of the open home without rebuilding it, so
    // the selection of /settings is kept even though the cashier has no such entry.
    login("lina");
    EXPECT_EQ(routesOf(home.navigationItems()), kCashierDefault);
    EXPECT_EQ(home.selectedRoute(), "/settings");
    ASSERT_NE(home.currentScreen(), nullptr);
    EXPECT_TRUE(home.currentScreen()->property("emptyPage").toBool());
    for (const DesktopSidebarNavTile* tile : home.sidebar()->tiles()) EXPECT_FALSE(tile->isSelected());

    // The screen built while the admin was logged in is still cached, and it is shown to the
    // cashier.
    home.selectRoute("/products");
    EXPECT_EQ(home.currentScreen(), products) << "the cached screen is reused";
}

TEST_F(DesktopHomeTest, TheHeaderShowsTheUserTheTerminalAndTheFigures)
{
    login("nadia");
    Home h;
    ASSERT_TRUE(h.ready);
    DesktopHomeScreen& home = *h.home;
    HomeHeader* header = home.header();
    // The terminal's name is read on a worker.
    ASSERT_TRUE(waitFor([&] { return home.posTerminalName().has_value(); }));
    // value_or(1) accepts either no depot or depot 1.
    EXPECT_EQ(home.currentDepotId().value_or(1), 1);
    EXPECT_EQ(header->userName(), "nadia");
    EXPECT_EQ(header->roleText(), "Admin");
    EXPECT_EQ(header->terminalText(), "Caisse 1");
    EXPECT_EQ(header->lowStockCard()->label(), "Low Stock Items");
    // Only Lait counts as low: stock 3 is at its alert of 3, while Pain at 4 is above it.
    EXPECT_EQ(header->lowStockCard()->value(), "1");
    EXPECT_EQ(header->salesCard()->label(), "Today's Sales");
    EXPECT_EQ(header->salesCard()->value(), "0.00 DZD");
    EXPECT_FALSE(header->salesCard()->hasTapAction());
    EXPECT_EQ(header->bell()->unreadCount(), 0);
    EXPECT_EQ(home.sidebar()->userInitial(), "N");
    EXPECT_EQ(home.sidebar()->userRole(), "admin");

    // A click on the low-stock card opens a placeholder overlay for /products with a back button;
    // pressing back removes the overlay.
    QTest::mouseClick(header->lowStockCard(), Qt::LeftButton);
    auto* lowStock = qobject_cast<ui::PlaceholderView*>(home.overlayPage());
    ASSERT_NE(lowStock, nullptr);
    EXPECT_EQ(lowStock->property("homePlaceholderRoute").toString(), "/products");
    ASSERT_NE(lowStock->backButton(), nullptr);
    lowStock->backButton()->click();
    EXPECT_EQ(home.overlayPage(), nullptr);

    users().logout();
    // Logged out, the header shows "Cashier" as the role while the sidebar shows "User", so the
    // two widgets use different fallbacks.
    EXPECT_EQ(header->userName(), "Guest");
    EXPECT_EQ(header->roleText(), "Cashier");
    EXPECT_EQ(home.sidebar()->userInitial(), "U");
    EXPECT_EQ(home.sidebar()->userName(), "Guest");
    EXPECT_EQ(home.sidebar()->userRole(), "User");

    // The bell shows nothing for 0 and caps at "9+" from 10 upwards. The order bubble caps at
    // "99+" above 99.
    for (const auto& [count, text] : {std::pair{0, ""}, std::pair{9, "9"}, std::pair{10, "9+"}, std::pair{12, "9+"}})
        EXPECT_EQ(ReminderBell::badgeTextFor(count), text) << count;
    for (const auto& [count, text] : {std::pair{5, "5"}, std::pair{99, "99"}, std::pair{120, "99+"}})
        EXPECT_EQ(UnreadOrderBubble::textFor(count), text) << count;
}

TEST_F(DesktopHomeTest, AFailedTerminalLookupIsReportedAndHidesTheTerminal)
{
    // No terminal has this id, so the lookup fails.
    CurrentTerminal::set(terminalId_ + 100);
    login("nadia");
    Home h;
    ASSERT_TRUE(h.ready);
    ASSERT_TRUE(waitFor([&] { return h.home->posTerminalName().has_value(); }));
    // On failure the name becomes "Error", the header shows no terminal, and exactly one message
    // bar reports the failure.
    EXPECT_EQ(h.home->posTerminalName(), "Error");
    EXPECT_EQ(h.home->header()->terminalText(), "");
    const QList<ui::MessageBar*> bars = h.home->findChildren<ui::MessageBar*>("messageBar");
    ASSERT_EQ(bars.size(), 1);
    EXPECT_TRUE(bars.first()->text().startsWith("Failed to load POS terminal: ")) << bars.first()->text().toStdString();
}

TEST_F(DesktopHomeTest, TheDailyReminderTimerOutlivesTheHome)
{
    login("nadia");
    // Two homes are built and destroyed one after the other. The reminder must be scheduled while
    // each of them is alive, and still be scheduled after the last one is gone.
    for (int i = 0; i < 2; ++i) {
        Home h;
        ASSERT_TRUE(h.ready);
        EXPECT_TRUE(NotificationService::instance().isDailyReminderScheduled());
    }
    EXPECT_TRUE(NotificationService::instance().isDailyReminderScheduled());
}

TEST_F(DesktopHomeTest, TheFirstRunWizardOpensOverTheHomeAndClosesWhenDone)
{
    // Without the onboarding flag, the wizard opens as the home's overlay page, and its finished
    // signal closes it. The flag is set again at the end so later tests are not covered by the
    // wizard.
    SharedPreferencesService::instance().remove("onboarding_done");
    login("nadia");
    Home h;
    ASSERT_TRUE(h.ready);
    auto* wizard = qobject_cast<OnboardingScreen*>(h.home->overlayPage());
    ASSERT_NE(wizard, nullptr);
    EXPECT_TRUE(wizard->isVisible());
    emit wizard->finished();
    EXPECT_EQ(h.home->overlayPage(), nullptr);
    markOnboardingDone();
}

TEST_F(DesktopHomeTest, TheAutomaticBackupQuestionGoesToAdministratorsOnce)
{
    // Clearing the flag makes the service ask again.
    BackupPreferences::remove("auto_backup_prompted");
    ASSERT_TRUE(AutoBackupService::instance().shouldPrompt());
    // Waits 50 ms and then looks for the dialog anywhere in the home's window.
    const auto question = [](Home& h) {
        QTest::qWait(50);
        return h.home->window()->findChild<AutoBackupSetupDialog*>();
    };
    login("lina");
    {
        Home h;
        ASSERT_TRUE(h.ready);
        // The cashier is never asked, and the flag stays cleared, so the admin is asked next.
        EXPECT_EQ(question(h), nullptr);
    }
    users().logout();
    login("nadia");
    {
        Home h;
        ASSERT_TRUE(h.ready);
        AutoBackupSetupDialog* dialog = nullptr;
        // The admin's dialog may appear after start-up, so the test waits up to 3 s for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = h.home->window()->findChild<AutoBackupSetupDialog*>()) != nullptr; }, 3000));
        // Declining the dialog records that the question was asked and leaves automatic backup
        // disabled.
        dialog->reject();
        QTest::qWait(20);
        EXPECT_EQ(BackupPreferences::getBool("auto_backup_prompted"), true);
        EXPECT_EQ(BackupPreferences::getBool("auto_backup_enabled"), false);
    }
    {
        Home h;
        ASSERT_TRUE(h.ready);
        // Because the flag is now set, a new home for the admin does not ask again.
        EXPECT_EQ(question(h), nullptr);
    }
}
