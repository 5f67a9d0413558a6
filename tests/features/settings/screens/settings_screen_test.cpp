/*
 * Exercises SettingsScreen inside the app shell. It covers which sidebar entries permissions show,
 * the wide and narrow layouts and the page fade, language and theme switching from Appearance,
 * saving the store name, and logout. Suite setup applies migration scripts, creates an admin and a
 * cashier whose passwords are their name plus -pw, marks onboarding done and registers one POS
 * terminal. SetUp logs out, clears runtime permissions, selects that terminal and resets language,
 * theme and the cached store profile, so each test starts alike. Screens come from MyApp's
 * navigator or are built directly, then awaited with loaded().
 */
#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "core/services/app_settings_service.h"
#include "core/services/shared_preferences_service.h"
#include "core/utils/assets.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/home/screens/desktop_home_screen.h"
#include "features/home/widgets/desktop_sidebar.h"
#include "features/onboarding/services/onboarding_service.h"
#include "features/pos/controllers/pos_controller.h"
#include "features/settings/models/settings_navigation.h"
#include "features/settings/screens/settings_screen.h"
#include "features/settings/widgets/appearance_settings.h"
#include "features/settings/widgets/settings_shared_widgets.h"
#include "features/settings/widgets/store_settings.h"
#include "support/test_database.h"
#include "support/wait_for.h"
#include "ui/routing/current_terminal.h"
#include "ui/shell/app_navigator.h"
#include "ui/shell/my_app.h"
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

UserProvider& users()
{
    return AppProviders::instance().userProvider();
}

SettingsScreen* settingsOn(AppNavigator* navigator)
{
    // Null when the navigator's current widget is not a settings screen, which loaded() then
    // treats as not ready.
    return qobject_cast<SettingsScreen*>(navigator->currentWidget());
}

bool loaded(SettingsScreen* s)
{
    // Ready once loading has ended and a page exists; a null screen never is, so the wait ends
    // false.
    return waitFor([s] { return s && !s->isLoading() && s->currentPage(); }, 8000);
}

template <typename T>
T* child(QWidget* in, const char* name)
{
    return in->findChild<T*>(QString::fromLatin1(name));
}

}  // namespace

class SettingsScreenTest : public DatabaseTest
{
public:
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        // The migration scripts run in one transaction, before any account or terminal is made.
        connection()->transaction([](PgConnection& c) {
            for (const char* script : {"assets/data/migrate_2.8.0_to_2.8.1.sql", "assets/data/migrate_2.8.1_to_2.8.2.sql",
                                       "assets/data/migrate_2.9.2_to_2.9.3.sql", "assets/data/migrate_2.9.3_to_2.9.4.sql",
                                       "assets/data/migrate_2.9.5_to_2.9.6.sql"})
                c.executeScript(Assets::readText(QString::fromLatin1(script)));
        });
        UserController accounts;
        accounts.createUser("nadia", "nadia@example.com", "nadia-pw", "admin", std::nullopt, 0);
        accounts.createUser("lina", "lina@example.com", "lina-pw", "cashier", std::nullopt, 0);
        markOnboardingDone();
        // ON CONFLICT keeps depot 1 if it already exists.
        connection()->executeScript("INSERT INTO depots (id, name) VALUES (1, 'Principal') ON CONFLICT (id) DO NOTHING;");
        PosTerminal terminal;
        terminal.ipAddress = "127.0.0.1";
        terminal.windowsMachineName = "CAISSE-PC";
        terminal.posName = "Caisse 1";
        PosController().addPosTerminal(terminal);
        // The terminal's id is kept for SetUp and for the logout test.
        terminalId_ = PosController().getAllPosTerminals().first().id;
    }

protected:
    void SetUp() override
    {
        // Each test starts logged out, with no permission overrides, on the suite's terminal, in
        // English and light theme, with the store profile reread.
        users().logout();
        AppPermissionService::clearRuntimePermissions();
        CurrentTerminal::set(terminalId_);
        AppSettingsService::instance().setLanguage("en");
        AppSettingsService::instance().setThemeMode("light");
        StoreDetails::resetForTesting();
        StoreDetails::initialize();
    }
    void TearDown() override
    {
        // Language and direction are reset in the stored settings and in the running app, since
        // the Arabic test changes both.
        users().logout();
        AppPermissionService::clearRuntimePermissions();
        AppSettingsService::instance().setLanguage("en");
        AppSettingsService::instance().setThemeMode("light");
        AppLocalizations::setActive("en");
        qApp->setLayoutDirection(Qt::LeftToRight);
    }
    // Passwords follow the name plus -pw pattern used in SetUpTestSuite.
    static void login(const QString& name) { ASSERT_TRUE(users().login(name, name + "-pw")); }

    static inline qint64 terminalId_ = 0;
};

TEST_F(SettingsScreenTest, TheSidebarShowsWhatTheUserMaySee)
{
    login("nadia");
    MyApp app;
    app.navigator()->pushNamed("/settings");
    SettingsScreen* screen = settingsOn(app.navigator());
    ASSERT_TRUE(loaded(screen));
    // An admin sees every entry. 13 comes between 7 and 8, so this is sidebar order, not numeric.
    // The first entry opens, under five group titles.
    EXPECT_EQ(screen->visibleEntries(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 13, 8, 9, 10, 11, 12}));
    EXPECT_EQ(screen->selectedIndex(), 0);
    EXPECT_EQ(screen->topBarTitle(), "Store Information");
    EXPECT_EQ(screen->visibleGroupTitles().size(), 5);

    // A cashier with only the view and backup rights sees one group, and
    // opens on its first entry.
    users().logout();
    login("lina");
    const qint64 lina = users().currentUser()->id;
    // View and backup rights on, edit and integrations off. That leaves only the System & data
    // group with entries 9 to 11, opened on 9.
    AppPermissionService::replaceRuntimePermissions(
        {}, {{lina,
              {{"settings_set_view_view", true}, {"settings_set_backup_edit", true}, {"settings_set_edit_edit", false},
               {"settings_set_integrations_edit", false}}}});
    EXPECT_EQ(settingsnav::firstVisible(users().currentUser()), settingsnav::FileManagement);
    // Built outside the app shell; the unique_ptr deletes it at the end of the test.
    auto* second = new SettingsScreen({});
    std::unique_ptr<SettingsScreen> own(second);
    ASSERT_TRUE(loaded(second));
    EXPECT_EQ(second->visibleEntries(), (QList<int>{9, 10, 11}));
    EXPECT_EQ(second->visibleGroupTitles(), (QStringList{"System & data"}));
    EXPECT_EQ(second->selectedIndex(), 9);

    // With the view right off, no entry is visible whatever the edit rights; with no user, none is
    // either.
    AppPermissionService::replaceRuntimePermissions({}, {{lina, {{"settings_set_view_view", false},
                                                                 {"settings_set_backup_edit", true},
                                                                 {"settings_set_edit_edit", true},
                                                                 {"settings_set_integrations_edit", true}}}});
    for (int i = 0; i < settingsnav::kPageCount; ++i) EXPECT_FALSE(settingsnav::entryVisible(i, users().currentUser())) << i;
    EXPECT_FALSE(settingsnav::entryVisible(0, std::nullopt));
}

TEST_F(SettingsScreenTest, TheFrameFollowsTheWidthAndTheFadeReplaysOnTheSameEntry)
{
    login("nadia");
    // Inside a host, so the window's own minimum size (which follows the
    // installed fonts) never overrides the widths asked for.
    QWidget host;
    // The screen sits 900 wide inside a 1000-wide host, so its own width is exactly the one set.
    host.resize(1000, 700);
    SettingsScreen screen({}, &host);
    screen.resize(900, 700);
    host.show();
    ASSERT_TRUE(loaded(&screen));
    // At 900 the sidebar layout is used and the title bar hidden; at 899 the title bar shows and
    // the sidebar is hidden.
    EXPECT_TRUE(screen.isWideLayout());
    EXPECT_FALSE(child<QWidget>(&screen, "settingsTitleBar")->isVisible());
    screen.resize(899, 700);
    EXPECT_FALSE(screen.isWideLayout());
    EXPECT_TRUE(child<QWidget>(&screen, "settingsTitleBar")->isVisible());
    EXPECT_FALSE(child<QWidget>(&screen, "settingsSidebar")->isVisible());

    // Navigating to the already selected entry still restarts the fade: opacity drops below 0.5,
    // then reaches full within 2 s.
    screen.navigateTo(0);
    EXPECT_LT(screen.pageOpacity(), 0.5) << "the page fades in again";
    EXPECT_TRUE(waitFor([&] { return screen.pageOpacity() > 0.99; }, 2000));
    EXPECT_EQ(screen.selectedIndex(), 0);

    // Arabic dates keep Western digits, so 14 appears and no Arabic-Indic digit one does; French
    // dates are written out in full.
    EXPECT_EQ(SettingsScreen::dateText(QDate(2026, 3, 14), "ar").contains(QStringLiteral("14")), true);
    EXPECT_FALSE(SettingsScreen::dateText(QDate(2026, 3, 14), "ar").contains(QChar(0x0661)));
    EXPECT_EQ(SettingsScreen::dateText(QDate(2026, 3, 14), "fr"), "samedi 14 mars 2026");

    // An empty store name makes the sidebar fall back to its default name.
    StoreDetailsUpdate blank;
    blank.storeName = QString();
    StoreDetails::update(blank);
    screen.navigateTo(1);
    EXPECT_EQ(screen.sidebarStoreName(), "Quillmark");
}

TEST_F(SettingsScreenTest, ArabicTurnsTheWholeWindowRightToLeftAndSurvivesARestart)
{
    login("nadia");
    {
        MyApp app;
        // Starting in English makes the Arabic click a real change.
        app.updateLocale("en");
        app.navigator()->pushNamed("/settings");
        // QPointer becomes null if the screen is deleted, which shows whether the language change
        // rebuilt it.
        QPointer<SettingsScreen> screen = settingsOn(app.navigator());
        ASSERT_TRUE(loaded(screen));
        screen->navigateTo(settingsnav::Appearance);
        auto* arabic = child<QAbstractButton>(screen, "languageSegment_ar");
        ASSERT_NE(arabic, nullptr);
        // One click switches the locale and the layout direction of both the application and the
        // window.
        arabic->click();
        EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
        EXPECT_EQ(app.layoutDirection(), Qt::RightToLeft);
        EXPECT_EQ(AppLocalizations::of().localeName(), "ar");
        // A short wait lets queued work from the change run. The screen must then still exist,
        // still be current in the navigator, show a retranslated title and keep Arabic in its
        // draft.
        QTest::qWait(50);
        ASSERT_TRUE(screen) << "the screen keeps its edited copy through the change";
        EXPECT_EQ(settingsOn(app.navigator()), screen.data());
        EXPECT_EQ(screen->topBarTitle(), QStringLiteral("المظهر"));
        EXPECT_EQ(screen->provider().draft().language, "ar");
    }
    // Only the in-memory locale and direction are reset; a new MyApp rereads the stored language
    // and turns Arabic and right to left back on.
    AppLocalizations::setActive("en");
    qApp->setLayoutDirection(Qt::LeftToRight);
    MyApp restarted;
    EXPECT_EQ(AppLocalizations::of().localeName(), "ar");
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
}

TEST_F(SettingsScreenTest, TheThemeSwitchAppliesAtOnceAndIsStored)
{
    login("nadia");
    MyApp app;
    app.updateThemeMode("light");
    app.navigator()->pushNamed("/settings");
    SettingsScreen* screen = settingsOn(app.navigator());
    ASSERT_TRUE(loaded(screen));
    screen->navigateTo(settingsnav::Appearance);
    // Choosing dark applies the theme and stores the mode at once.
    child<QAbstractButton>(screen, "themeTile_dark")->click();
    EXPECT_TRUE(AppTheme::current().dark);
    EXPECT_EQ(AppSettingsService::instance().getThemeMode(), QString("dark"));
    QTest::qWait(50);
    // The screen is taken from the navigator again after the wait rather than reused.
    screen = settingsOn(app.navigator());
    child<QAbstractButton>(screen, "themeTile_light")->click();
    EXPECT_FALSE(AppTheme::current().dark);
    EXPECT_EQ(AppSettingsService::instance().getThemeMode(), QString("light"));
}

TEST_F(SettingsScreenTest, TheStorePageSavesAndTheHomeTitleFollows)
{
    login("nadia");
    MyApp app;
    app.updateLocale("en");
    auto home = std::make_unique<DesktopHomeScreen>(app);
    home->resize(1280, 800);
    home->show();
    // The home screen starts up asynchronously; the route is selected only after it has started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->hasStartedUp(); }, 5000));
    home->selectRoute("/settings");
    auto* screen = qobject_cast<SettingsScreen*>(home->currentScreen());
    ASSERT_NE(screen, nullptr) << "the home's Settings entry opens the settings screen";
    ASSERT_TRUE(loaded(screen));
    // The settings screen opens on the store page.
    auto* store = qobject_cast<StoreSettings*>(screen->currentPage());
    ASSERT_NE(store, nullptr);
    QLineEdit* name = store->field("storeName")->lineEdit();
    // Selecting all first makes the typed text replace the whole name.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Épicerie El Baraka"));
    // Spy set before the click; saved carries true on success.
    QSignalSpy saved(screen, &SettingsScreen::saved);
    child<QAbstractButton>(store, "saveStoreSettingsButton")->click();
    ASSERT_TRUE(waitFor([&] { return saved.count() == 1; }, 8000));
    EXPECT_TRUE(saved.first().first().toBool());
    // The new name reaches the cached profile, the window title, the home sidebar, the settings
    // sidebar and the store_details row.
    EXPECT_EQ(StoreDetails::current().storeName, "Épicerie El Baraka");
    EXPECT_EQ(app.windowTitle(), "Épicerie El Baraka");
    EXPECT_EQ(home->sidebar()->state().storeName, "Épicerie El Baraka");
    EXPECT_EQ(screen->sidebarStoreName(), "Épicerie El Baraka");
    EXPECT_EQ(connection()->execute("SELECT store_name FROM store_details WHERE id = 1").scalar().toString(),
              "Épicerie El Baraka");
}

TEST_F(SettingsScreenTest, LogoutReturnsToTheLoginAndClosesTheTerminalSession)
{
    login("nadia");
    const qint64 nadia = users().currentUser()->id;
    // An open terminal session and remembered mobile login values, all of which logout must clear.
    PosController().recordLogin(terminalId_, nadia);
    SharedPreferencesService::instance().setString("mobile_last_login_email", "nadia@example.com");
    SharedPreferencesService::instance().setInt("mobile_last_login_user_id", nadia);
    MyApp app;
    // home sits below settings, so the check shows the whole stack is replaced by /login, not just
    // popped.
    app.navigator()->replaceAll("/home");
    app.navigator()->pushNamed("/settings");
    SettingsScreen* screen = settingsOn(app.navigator());
    ASSERT_TRUE(loaded(screen));
    screen->navigateTo(settingsnav::UserProfile);
    child<QAbstractButton>(screen->currentPage(), "logoutButton")->click();
    EXPECT_FALSE(users().currentUser().has_value());
    EXPECT_EQ(app.navigator()->routeStack(), (QStringList{"/login"}));
    EXPECT_FALSE(SharedPreferencesService::instance().getString("mobile_last_login_email").has_value());
    EXPECT_FALSE(SharedPreferencesService::instance().getInt("mobile_last_login_user_id").has_value());
    // Sessions are closed asynchronously, so this waits until the user has no open session; the
    // terminal's current user is then null.
    EXPECT_TRUE(waitFor(
        [&] {
            return connection()
                       ->execute("SELECT COUNT(*) FROM pos_terminal_sessions WHERE user_id = @u AND logout_at IS NULL",
                                 {{"u", nadia}})
                       .scalar()
                       .toInt()
                   == 0;
        },
        5000));
    EXPECT_TRUE(connection()
                    ->execute("SELECT current_user_id FROM pos_terminals WHERE id = @id", {{"id", terminalId_}})
                    .scalar()
                    .isNull());
}
