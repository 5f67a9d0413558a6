/*
 * Tests the change-password and forgot-password screens. Their static field checks run first
 * without a window, including one message under French localization. The screens are then driven
 * inside a running app against a test database seeded with one cashier account. The fixture routes
 * to a screen on top of "/home" or "/login", depending on whether a user is logged in, fills
 * fields by object name and reads the provider error label. A helper holds a database row lock
 * from its own connection and thread, showing the window stays responsive while the password
 * update waits.
 */
#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/auth/screens/change_password_screen.h"
#include "features/auth/screens/forgot_password_screen.h"
#include "features/auth/widgets/login_form_widgets.h"
#include "support/test_database.h"
#include "support/wait_for.h"
#include "ui/shell/app_navigator.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/spinner.h"
#include "ui/shell/my_app.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <functional>
#include <thread>
#include <gtest/gtest.h>

TEST(PasswordScreens, FieldChecks)
{
    // Messages are compared in English, so the locale is fixed first.
    AppLocalizations::setActive("en");
    // Six spaces pass the new-password check, which counts characters without trimming.
    const struct { const char* text; const char* error; } newPasswords[] = {
        {"", "Please enter a new password"},
        {"12345", "Password must be at least 6 characters"},
        {"123456", ""},
        {"      ", ""},
    };
    for (const auto& c : newPasswords) EXPECT_EQ(ChangePasswordScreen::newPasswordError(c.text), c.error) << c.text;
    EXPECT_EQ(ChangePasswordScreen::currentPasswordError(""), "Please enter your current password");
    EXPECT_EQ(ChangePasswordScreen::confirmationError("secret1", ""), "Please confirm your new password");
    // Confirmation must match exactly, so one trailing space is a mismatch.
    EXPECT_EQ(ChangePasswordScreen::confirmationError("secret1", "secret1 "), "Passwords do not match");
    EXPECT_EQ(ChangePasswordScreen::confirmationError("secret1", "secret1"), "");

    const struct { const char* email; bool valid; } emails[] = {
        {"name@shop.dz", true},  {"a@b.c", true},   {"a@b.c@d", true},  // only the start is examined
        {"a@b", false},          {"@b.c", false},   {"a@@b.c", false},  {"a@.", false},
    };
    for (const auto& c : emails)
        EXPECT_EQ(ForgotPasswordScreen::emailError(c.email).isEmpty(), c.valid) << c.email;
    EXPECT_EQ(ForgotPasswordScreen::emailError(""), "Please enter your email");
    EXPECT_EQ(ForgotPasswordScreen::emailError("a@b"), "Please enter a valid email");

    // Switches to French for one message, then back to English, so later tests compare English
    // text.
    AppLocalizations::setActive("fr");
    EXPECT_EQ(ChangePasswordScreen::confirmationError("secret1", "secret1 "), "Les mots de passe ne correspondent pas");
    AppLocalizations::setActive("en");
}

namespace {

// A row lock held by a connection and a thread of their own, until the end
// of the scope or `maxMs`, whichever comes first.
class HeldRowLock
{
public:
    // The worker thread opens its own connection and takes the lock inside a transaction. The
    // constructor blocks on locked_ until the lock is held, or until the thread has failed.
    HeldRowLock(const QString& database, const QString& lockingSql, int maxMs)
        : thread_([this, database, lockingSql, maxMs] {
              try {
                  auto c = PgConnection::open(TestDatabase::serverParams(database));
                  c->begin();
                  c->execute(lockingSql);
                  locked_.release();
                  // Holds the lock until the destructor signals or maxMs passes; the rollback then
                  // ends the transaction and frees the row.
                  release_.tryAcquire(1, maxMs);
                  c->rollback();
              } catch (const std::exception& error) {
                  ADD_FAILURE() << error.what();
                  // Releases locked_ on failure too, otherwise the constructor would wait forever.
                  locked_.release();
              }
          })
    {
        locked_.acquire();
    }
    // Signals before joining; without the signal, join would wait for the full maxMs.
    ~HeldRowLock()
    {
        release_.release();
        thread_.join();
    }

private:
    QSemaphore locked_;
    QSemaphore release_;
    std::thread thread_;
};

}  // namespace

class PasswordScreensTest : public DatabaseTest
{
protected:
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        UserController().createUser("sara", "sara@example.com", "old-secret", "cashier", std::nullopt, 0);
    }

    void SetUp() override { app.show(); }

    void TearDown() override
    {
        users().logout();
        QTest::qWait(20);
    }

    UserProvider& users() { return AppProviders::instance().userProvider(); }

    // Starts from a base route chosen by login state, then pushes the screen, so the stack is base
    // plus screen. Returns null if the route built another widget type.
    template <typename Screen>
    Screen* push(const QString& route)
    {
        app.navigator()->replaceAll(users().currentUser() ? "/home" : "/login");
        app.navigator()->pushNamed(route);
        return qobject_cast<Screen*>(app.navigator()->currentWidget());
    }

    static void fill(QWidget* screen, const char* field, const QString& text)
    {
        screen->findChild<ModernTextField*>(field)->setText(text);
    }

    // A hidden label yields an empty string, so leftover text does not count as a shown error.
    static QString shownError(QWidget* screen)
    {
        auto* label = screen->findChild<QLabel*>("providerError");
        return label->isVisible() ? label->text() : QString();
    }

    MyApp app;
};

TEST_F(PasswordScreensTest, ChangingThePasswordOfTheLoggedInUser)
{
    ASSERT_TRUE(users().login("sara", "old-secret"));
    auto* screen = push<ChangePasswordScreen>("/change-password");
    ASSERT_NE(screen, nullptr);

    auto* button = screen->findChild<QPushButton*>("changePasswordButton");
    auto* spinner = screen->findChild<ui::Spinner*>();
    ASSERT_NE(spinner, nullptr);
    fill(screen, "currentPasswordField", "wrong-one");
    // The new password has spaces at both ends; the end of the test checks that they are kept.
    fill(screen, "newPasswordField", " new secret ");
    fill(screen, "confirmPasswordField", " new secret ");
    button->click();
    // A wrong current password leaves the screen in place with its button usable.
    EXPECT_TRUE(waitFor([&] { return shownError(screen) == "Current password is incorrect"; }));
    EXPECT_EQ(app.navigator()->currentRoute(), "/change-password");
    EXPECT_TRUE(button->isVisible());

    // Another terminal holds the account's row: the password's UPDATE waits
    // on the worker, and the window stays live, showing the busy state.
    {
        // Locks sara's row from another connection for at most 5000 ms; leaving this block
        // releases it, and the waiting UPDATE can then finish.
        HeldRowLock row(databaseName(), "SELECT id FROM utilisateurs WHERE username = 'sara' FOR UPDATE", 5000);
        fill(screen, "currentPasswordField", "old-secret");
        QElapsedTimer clicked;
        clicked.start();
        button->click();
        // The click must return quickly, because the update runs on a worker.
        EXPECT_LT(clicked.elapsed(), 1000) << "the click waited for the database";
        QTest::qWait(300);
        EXPECT_TRUE(users().isLoading());
        EXPECT_TRUE(button->isHidden());
        EXPECT_TRUE(spinner->isVisible());
        button->click();  // hidden while busy: a second press does nothing
        EXPECT_EQ(app.navigator()->currentRoute(), "/change-password");
    }
    // Once the lock is gone, the change completes and the screen returns to "/home" with a success
    // message.
    ASSERT_TRUE(waitFor([&] { return app.navigator()->currentRoute() == "/home"; }));
    ASSERT_NE(ui::MessageBar::current(&app), nullptr);
    EXPECT_EQ(ui::MessageBar::current(&app)->text(), "Password changed successfully");
    // Kept exactly as typed, spaces included.
    EXPECT_TRUE(UserController().authenticate("sara", " new secret ").has_value());
    EXPECT_FALSE(UserController().authenticate("sara", "new secret").has_value());
}

TEST_F(PasswordScreensTest, WithoutALoggedInUserTheChangeIsRefused)
{
    auto* screen = push<ChangePasswordScreen>("/change-password");
    // The route opens without a login. The refusal appears right away, without a wait.
    ASSERT_NE(screen, nullptr) << "public: no login needed";
    fill(screen, "currentPasswordField", "x");
    fill(screen, "newPasswordField", "123456");
    fill(screen, "confirmPasswordField", "123456");
    screen->findChild<QPushButton*>("changePasswordButton")->click();
    EXPECT_EQ(shownError(screen), "No user is logged in");
}

TEST_F(PasswordScreensTest, AResetForAnUnknownAddressStaysWithTheReason)
{
    auto* screen = push<ForgotPasswordScreen>("/forgot-password");
    ASSERT_NE(screen, nullptr);
    fill(screen, "emailField", "nobody@shop.dz");
    screen->findChild<QPushButton*>("recoverPasswordButton")->click();
    // The button is hidden as soon as the request starts.
    EXPECT_TRUE(screen->findChild<QPushButton*>("recoverPasswordButton")->isHidden()) << "busy while the request runs";
    EXPECT_TRUE(waitFor([&] { return shownError(screen) == "No account found with that email"; }));
    EXPECT_EQ(app.navigator()->currentRoute(), "/forgot-password");

    // A long press on the title opens the inactive-terminal screen on top.
    QLabel* title = screen->findChild<QLabel*>("appBarTitle");
    // A held press alone opens the inactive-terminal route. It is pushed, so the stack keeps
    // "/login" and "/forgot-password" below it.
    QTest::mousePress(title, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return app.navigator()->currentRoute() == "/deviceNotActivated"; }));
    QTest::mouseRelease(title, Qt::LeftButton);
    EXPECT_EQ(app.navigator()->routeStack(), (QStringList{"/login", "/forgot-password", "/deviceNotActivated"}));
}
