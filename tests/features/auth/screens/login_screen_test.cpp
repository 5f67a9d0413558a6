/*
 * Drives the login screen through the running application window, against a test database seeded
 * once per suite with an administrator, a default warehouse, a second warehouse named "Annexe" and
 * one active server terminal. Each test opens "/login" through the navigator and waits until the
 * screen has finished preparing the database and has either selected a warehouse or reported an
 * error. It then acts only through child widgets found by object name, as a user would. TearDown
 * closes any overlay dialogs left open and logs out, so no test inherits a dialog or a session
 * from the one before.
 */
#include "app/app_providers.h"
#include "core/config/installation_settings.h"
#include "core/database/database_helper.h"
#include "features/backup/screens/hidden_db_settings_screen.h"
#include "features/devtools/services/developer_access.h"
#include "core/services/server/local_postgres_startup.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/auth/screens/login_screen.h"
#include "ui/widgets/message_bar.h"
#include "features/auth/widgets/login_form_widgets.h"
#include "features/auth/widgets/login_panels.h"
#include "features/auth/widgets/overlay_dialog.h"
#include "features/depot/controllers/depot_controller.h"
#include "features/depot/providers/depot_provider.h"
#include "features/home/screens/desktop_home_screen.h"
#include "features/pos/controllers/pos_controller.h"
#include "support/test_database.h"
#include "support/wait_for.h"
#include "ui/widgets/placeholder_view.h"
#include "ui/shell/app_navigator.h"
#include "ui/shell/my_app.h"

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The exact error text the screen shows when the server cannot be reached, and also repeats in the
// message bar; it is compared verbatim, so any change in the screen's wording must be made here
// too.
const QString kNotRunning =
    "Local database is not running. Start the Quillmark PostgreSQL service, then tap Retry.";

// Returns a local port with nothing listening on it. Listening on port 0 lets the system pick a
// free port, and that port is released when `server` is destroyed on return, so a connection to it
// is expected to be refused.
int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Returns an empty string when no message bar is shown, so comparisons fail cleanly instead of
// dereferencing null.
QString messageBarText(QWidget* window)
{
    const ui::MessageBar* bar = ui::MessageBar::current(window);
    return bar ? bar->text() : QString();
}

class LoginScreenTest : public DatabaseTest
{
protected:
    // Runs once for the whole suite, so every test sees the same rows. The first test relies on
    // exactly two warehouses, with the default first and "Annexe" second.
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        UserController users;
        users.createUser("admin", "admin@example.com", "admin-pw", "admin", std::nullopt, 0);
        DepotController depots;
        depots.ensureDefaultDepot();
        depots.createDepot("Annexe", std::nullopt, std::nullopt);
        // The POS schema must exist before the raw insert into pos_terminals. The returned id is
        // passed as the login route argument, so the login test can find the session opened on
        // this terminal.
        PosController().ensureSchema();
        terminalId_ = connection()
                          ->execute("INSERT INTO pos_terminals (ip_address, windows_machine_name, pos_name, is_active, "
                                    "is_server) VALUES ('127.0.0.1', 'PC-1', 'PC-1', true, true) RETURNING id")
                          .scalar()
                          .toLongLong();
    }

    void SetUp() override
    {
        // Points the program back at this suite's database before every test, because the
        // unreachable-database and server-address tests save other connection settings.
        TestDatabase::useForProgram(databaseName());
        app.show();
        app.activateWindow();
        (void)QTest::qWaitForWindowActive(&app);
    }

    void TearDown() override
    {
        // Dismisses every open overlay dialog, then logs out, so the next test starts with no
        // user. The short wait lets events queued by the logout run first.
        for (OverlayDialog* dialog : OverlayDialog::openDialogs(&app)) dialog->done(OverlayDialog::Dismissed);
        AppProviders::instance().userProvider().logout();
        QTest::qWait(20);
    }

    // The login screen of the route, once its warehouses are loaded.
    LoginScreen* openLogin(const QVariant& argument = {})
    {
        // replaceAll empties the route stack, so each call builds a fresh LoginScreen. The wait
        // ends on either a selected depot or a database error, which lets the unreachable-database
        // test use this helper too; its timeout is 4000 ms.
        app.navigator()->replaceAll("/login", argument);
        LoginScreen* screen = qobject_cast<LoginScreen*>(app.navigator()->currentWidget());
        EXPECT_NE(screen, nullptr);
        if (!screen) return nullptr;
        EXPECT_TRUE(waitFor([&] { return !screen->isPreparingDatabase() && (screen->selectedDepot() || screen->databaseError()); }, 4000));
        return screen;
    }

    // Goes through the real button click, so validation and the login request follow the same path
    // as in the app.
    static void submit(LoginScreen* screen, const QString& username, const QString& password)
    {
        screen->findChild<ModernTextField*>("usernameField")->setText(username);
        screen->findChild<ModernTextField*>("passwordField")->setText(password);
        QTest::mouseClick(screen->findChild<AnimatedLoginButton*>("loginButton"), Qt::LeftButton);
    }

    // Static because SetUpTestSuite has no fixture instance; it is filled there and read by the
    // tests.
    static qint64 terminalId_;
    // Each test gets its own application window, created with the fixture and destroyed after
    // TearDown.
    MyApp app;
};

qint64 LoginScreenTest::terminalId_ = 0;

}  // namespace

TEST_F(LoginScreenTest, ListsTheWarehousesAndRefusesAWrongPassword)
{
    LoginScreen* screen = openLogin();
    ASSERT_NE(screen, nullptr);
    auto* dropdown = screen->findChild<QComboBox*>("depotDropdown");
    // The default warehouse is item 0 and "Annexe" is item 1; the first item is selected
    // automatically.
    ASSERT_EQ(dropdown->count(), 2);
    EXPECT_EQ(dropdown->itemText(1), "Annexe");
    EXPECT_TRUE(dropdown->isEnabled());
    ASSERT_TRUE(screen->selectedDepot());
    EXPECT_EQ(screen->selectedDepot()->name, dropdown->itemText(0));
    EXPECT_EQ(dropdown->currentIndex(), 0);

    // Empty fields stop at the form.
    submit(screen, "   ", "");
    // A username of only spaces still counts as empty. The Idle phase shows that no login request
    // was started.
    EXPECT_EQ(screen->findChild<ModernTextField*>("usernameField")->errorText(), "Please enter your username");
    EXPECT_EQ(screen->findChild<ModernTextField*>("passwordField")->errorText(), "Please enter your password");
    EXPECT_EQ(screen->loginPhase(), LoginButtonPhase::Idle);

    // A wrong password passes the form checks, reaches the account check and comes back as an
    // error card. Both fields keep their text, and the route stays on "/login".
    submit(screen, "admin", "wrong");
    ASSERT_TRUE(waitFor([&] { return screen->findChild<QFrame*>("userErrorCard")->isVisible(); }, 4000));
    EXPECT_EQ(screen->loginPhase(), LoginButtonPhase::Idle);
    EXPECT_EQ(screen->findChild<QFrame*>("userErrorCard")->findChild<QLabel*>("errorCardText")->text(),
              "Invalid username or password");
    EXPECT_EQ(screen->findChild<ModernTextField*>("usernameField")->text(), "admin");
    EXPECT_EQ(screen->findChild<ModernTextField*>("passwordField")->text(), "wrong");
    EXPECT_EQ(app.navigator()->currentRoute(), "/login");
}

TEST_F(LoginScreenTest, TheAdministratorLogsInOnTheChosenWarehouseAndLandsOnHome)
{
    // The seeded terminal id is the route argument, tying this login to that terminal's row.
    LoginScreen* screen = openLogin(terminalId_);
    ASSERT_NE(screen, nullptr);
    auto* dropdown = screen->findChild<QComboBox*>("depotDropdown");
    dropdown->setCurrentIndex(1);
    // QComboBox emits activated only on user interaction, so after setCurrentIndex the test emits
    // it itself for the screen to take the choice.
    emit dropdown->activated(1);
    ASSERT_EQ(screen->selectedDepot()->name, "Annexe");

    // Surrounding spaces in the username are accepted; the logged-in user is still "admin".
    submit(screen, "  admin  ", "admin-pw");
    // The account is checked on a worker: the screen shows its busy state,
    // and a second press (or Enter) meanwhile asks nothing more.
    EXPECT_EQ(screen->loginPhase(), LoginButtonPhase::Loading);
    auto* button = screen->findChild<AnimatedLoginButton*>("loginButton");
    EXPECT_FALSE(button->isEnabled());
    // The button is disabled while loading, so this click and the Return key must not start a
    // second login.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(screen, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return app.navigator()->currentRoute() == "/home"; }, 4000));
    // Only "/home" is on the stack, so the login replaced the login route rather than pushing over
    // it.
    EXPECT_EQ(app.navigator()->routeStack(), QStringList{"/home"});
    EXPECT_NE(qobject_cast<DesktopHomeScreen*>(app.navigator()->currentWidget()), nullptr);

    const auto& user = AppProviders::instance().userProvider().currentUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->username, "admin");
    auto c = connection();
    // A successful login stamps last_login on the user's row.
    EXPECT_FALSE(c->execute("SELECT last_login FROM utilisateurs WHERE id = @id", {{"id", user->id}}).scalar().isNull());
    // Counts sessions still open (logout_at IS NULL) for this terminal and user. It is polled
    // because the row may not exist yet when the home screen appears.
    const auto openSessions = [&] {
        return c->execute("SELECT COUNT(*) FROM pos_terminal_sessions WHERE pos_id = @pos AND user_id = @user "
                          "AND logout_at IS NULL",
                          {{"pos", terminalId_}, {"user", user->id}})
            .scalar()
            .toInt();
    };
    ASSERT_TRUE(waitFor([&] { return openSessions() == 1; }, 4000));
    // The terminal row records who is logged in on it.
    EXPECT_EQ(c->execute("SELECT current_user_id FROM pos_terminals WHERE id = @id", {{"id", terminalId_}})
                  .scalar()
                  .toLongLong(),
              user->id);
    // The chosen warehouse, not the default one, becomes the current depot.
    ASSERT_TRUE(AppProviders::instance().depotProvider().currentDepot());
    EXPECT_EQ(AppProviders::instance().depotProvider().currentDepot()->name, "Annexe");
}

TEST_F(LoginScreenTest, ADatabaseThatDoesNotAnswerShowsTheFriendlyTextWithRetry)
{
    const ConnectionParams params = TestDatabase::serverParams(databaseName());
    // Keeps every setting but the port, which is swapped for one that refuses connections.
    DatabaseHelper::saveFullConnectionSettings(params.database, params.host, params.password, closedPort(),
                                               params.username);
    // Clears any earlier startup result so the screen tries again. The shortened wait timing lets
    // the error appear well inside openLogin's 4000 ms wait; the default timing is restored at the
    // end.
    LocalPostgresStartup::resetRunState();
    LocalPostgresStartup::setWaitTiming(200, 50);
    LoginScreen* screen = openLogin();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->databaseError(), kNotRunning);
    EXPECT_FALSE(screen->selectedDepot());
    auto* card = screen->findChild<QFrame*>("databaseErrorCard");
    EXPECT_TRUE(card->isVisible());
    auto* retry = card->findChild<QPushButton*>("retryButton");
    ASSERT_TRUE(retry->isVisible());
    EXPECT_EQ(retry->text(), "Retry");

    // Every attempt only repeats the text.
    submit(screen, "admin", "admin-pw");
    // A login attempt shows the same database text in the message bar, and no user gets logged in.
    EXPECT_EQ(messageBarText(&app), kNotRunning);
    EXPECT_FALSE(AppProviders::instance().userProvider().currentUser());

    // Restores working settings before Retry. Retry reruns the database preparation, and on
    // success the error is cleared and its card is hidden.
    TestDatabase::useForProgram(databaseName());
    retry->click();
    ASSERT_TRUE(waitFor([&] { return !screen->isPreparingDatabase() && screen->selectedDepot().has_value(); }, 4000));
    EXPECT_FALSE(screen->databaseError());
    EXPECT_FALSE(card->isVisible());
    LocalPostgresStartup::setWaitTiming(25000, 500);
}

TEST_F(LoginScreenTest, TheServerAddressIsCheckedTestedAndSavedWithItsPort)
{
    const ConnectionParams params = TestDatabase::serverParams(databaseName());
    LoginScreen* screen = openLogin();
    ASSERT_NE(screen, nullptr);
    // The label is host:port, taken from the connection settings currently saved.
    EXPECT_EQ(screen->serverLabel(), QString("%1:%2").arg(params.host).arg(params.port));
    EXPECT_EQ(screen->findChild<TinyServerChip*>("serverChip")->shownText(), screen->serverLabel());

    // Alt+S in the username field opens the change-server dialog; the newest open overlay is
    // returned, or null if none opened.
    const auto openDialog = [&]() -> OverlayDialog* {
        QTest::keyClick(screen->findChild<ModernTextField*>("usernameField")->lineEdit(), Qt::Key_S, Qt::AltModifier);
        const QList<OverlayDialog*> open = OverlayDialog::openDialogs(&app);
        return open.isEmpty() ? nullptr : open.last();
    };
    OverlayDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<ModernTextField*>("serverAddressField");
    EXPECT_EQ(field->text(), screen->serverLabel());

    // Refused before anything is tried.
    field->setText("192.168.1.300");
    dialog->findChild<QPushButton*>("changeIpSave")->click();
    EXPECT_EQ(field->errorText(), "Invalid IP address");
    EXPECT_FALSE(dialog->isClosed());

    // A failed test is reported and saves nothing.
    const int unused = closedPort();
    // Points at a port that refuses connections. The test runs in the background (up to 8000 ms),
    // its failure is reported with a prefix, and the saved port is unchanged.
    field->setText(QString("127.0.0.1:%1").arg(unused));
    dialog->findChild<QPushButton*>("changeIpSave")->click();
    ASSERT_TRUE(waitFor([&] { return !screen->isChangingServer(); }, 8000));
    EXPECT_TRUE(messageBarText(&app).startsWith("Error updating IP address: ")) << messageBarText(&app).toStdString();
    EXPECT_EQ(DatabaseHelper::port(), params.port);

    // The typed port is the one tested, and the one kept.
    DatabaseHelper::saveFullConnectionSettings(params.database, params.host, params.password, unused, params.username);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<ModernTextField*>("serverAddressField")->setText(QString("127.0.0.1:%1").arg(params.port));
    dialog->findChild<QPushButton*>("changeIpSave")->click();
    ASSERT_TRUE(waitFor([&] { return !screen->isChangingServer(); }, 8000));
    EXPECT_EQ(messageBarText(&app), "IP address updated successfully");
    EXPECT_EQ(DatabaseHelper::port(), params.port);
    EXPECT_EQ(screen->serverLabel(), QString("127.0.0.1:%1").arg(params.port));
    EXPECT_FALSE(screen->databaseError());
    EXPECT_TRUE(screen->selectedDepot());
}

TEST_F(LoginScreenTest, OnlyAFullHoldAndTheRightPasswordOpenTheHiddenSettings)
{
    LoginScreen* screen = openLogin();
    ASSERT_NE(screen, nullptr);
    auto* chip = screen->findChild<WelcomeHoldChip*>();
    auto* hold = screen->findChild<QTimer*>("welcomeHoldTimer");
    // The hold timer's interval is the screen's published constant.
    ASSERT_EQ(hold->interval(), LoginScreen::kWelcomeHoldMs);
    // The installation keeps the access password as a hash only.
    InstallationSettings::instance().setValue(DeveloperAccess::kSettingKey,
                                              DeveloperAccess::hashPassword("0617283920", 1000));

    // Let go early: nothing opens.
    QTest::mousePress(chip, Qt::LeftButton);
    EXPECT_TRUE(hold->isActive());
    QTest::mouseRelease(chip, Qt::LeftButton);
    EXPECT_FALSE(hold->isActive());
    EXPECT_TRUE(OverlayDialog::openDialogs(&app).isEmpty());

    // The rest of the hold, shortened.
    hold->setInterval(30);
    // Presses, waits up to 1000 ms for the access dialog, then releases. The result of waitFor is
    // ignored; a failed wait shows up as a null dialog at the ASSERT.
    const auto holdUntilOpen = [&]() -> OverlayDialog* {
        QTest::mousePress(chip, Qt::LeftButton);
        waitFor([&] { return screen->isHiddenAccessDialogOpen(); }, 1000);
        QTest::mouseRelease(chip, Qt::LeftButton);
        const QList<OverlayDialog*> open = OverlayDialog::openDialogs(&app);
        return open.isEmpty() ? nullptr : open.last();
    };
    OverlayDialog* dialog = holdUntilOpen();
    ASSERT_NE(dialog, nullptr);
    QTest::mousePress(chip, Qt::LeftButton);  // ignored while the dialog is open
    EXPECT_FALSE(hold->isActive());
    QTest::mouseRelease(chip, Qt::LeftButton);

    auto* password = dialog->findChild<ModernTextField*>("hiddenAccessPassword");
    // The trailing space makes the password wrong: it is compared as typed, without trimming.
    password->setText("0617283920 ");
    dialog->findChild<QPushButton*>("hiddenAccessOpen")->click();
    EXPECT_EQ(password->errorText(), "Incorrect password");
    EXPECT_FALSE(dialog->isClosed());
    // Cancel closes the access dialog without creating the settings page.
    dialog->findChild<QPushButton*>("hiddenAccessCancel")->click();
    EXPECT_FALSE(screen->isHiddenAccessDialogOpen());
    EXPECT_EQ(app.findChild<QDialog*>("hiddenSettingsPage"), nullptr);

    // Returning from the hidden settings reloads and selects the first warehouse again.
    auto* dropdown = screen->findChild<QComboBox*>("depotDropdown");
    // Selects "Annexe" so that the reload after the settings page can be seen resetting the choice
    // to item 0.
    emit dropdown->activated(1);
    ASSERT_EQ(screen->selectedDepot()->name, "Annexe");
    dialog = holdUntilOpen();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<ModernTextField*>("hiddenAccessPassword")->setText("0617283920");
    dialog->findChild<QPushButton*>("hiddenAccessOpen")->click();
    auto* page = app.findChild<QDialog*>("hiddenSettingsPage");
    ASSERT_NE(page, nullptr);
    auto* settings = page->findChild<HiddenDbSettingsScreen*>();
    ASSERT_NE(settings, nullptr);
    // Signals that the hidden settings screen has finished, with false; the login screen then
    // reloads its warehouses and selects the first one.
    emit settings->finished(false);
    ASSERT_TRUE(waitFor([&] { return screen->selectedDepot() && screen->selectedDepot()->name == dropdown->itemText(0); }, 4000));
}
