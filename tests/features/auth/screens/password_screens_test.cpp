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
#include "ui/shell/message_bar.h"
#include "ui/shell/my_app.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

TEST(PasswordScreens, FieldChecks)
{
    AppLocalizations::setActive("en");
    const struct { const char* text; const char* error; } newPasswords[] = {
        {"", "Please enter a new password"},
        {"12345", "Password must be at least 6 characters"},
        {"123456", ""},
        {"      ", ""},
    };
    for (const auto& c : newPasswords) EXPECT_EQ(ChangePasswordScreen::newPasswordError(c.text), c.error) << c.text;
    EXPECT_EQ(ChangePasswordScreen::currentPasswordError(""), "Please enter your current password");
    EXPECT_EQ(ChangePasswordScreen::confirmationError("secret1", ""), "Please confirm your new password");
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

    AppLocalizations::setActive("fr");
    EXPECT_EQ(ChangePasswordScreen::confirmationError("secret1", "secret1 "), "Les mots de passe ne correspondent pas");
    AppLocalizations::setActive("en");
}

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

    fill(screen, "currentPasswordField", "wrong-one");
    fill(screen, "newPasswordField", " new secret ");
    fill(screen, "confirmPasswordField", " new secret ");
    screen->findChild<QPushButton*>("changePasswordButton")->click();
    EXPECT_EQ(shownError(screen), "Current password is incorrect");
    EXPECT_EQ(app.navigator()->currentRoute(), "/change-password");

    fill(screen, "currentPasswordField", "old-secret");
    screen->findChild<QPushButton*>("changePasswordButton")->click();
    ASSERT_TRUE(waitFor([&] { return app.navigator()->currentRoute() == "/home"; }));
    ASSERT_NE(MessageBar::current(&app), nullptr);
    EXPECT_EQ(MessageBar::current(&app)->text(), "Password changed successfully");
    // Kept exactly as typed, spaces included.
    EXPECT_TRUE(UserController().authenticate("sara", " new secret ").has_value());
    EXPECT_FALSE(UserController().authenticate("sara", "new secret").has_value());
}

TEST_F(PasswordScreensTest, WithoutALoggedInUserTheChangeIsRefused)
{
    auto* screen = push<ChangePasswordScreen>("/change-password");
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
    EXPECT_TRUE(screen->findChild<QPushButton*>("recoverPasswordButton")->isHidden()) << "busy while the request runs";
    EXPECT_TRUE(waitFor([&] { return shownError(screen) == "No account found with that email"; }));
    EXPECT_EQ(app.navigator()->currentRoute(), "/forgot-password");

    // A long press on the title opens the inactive-terminal screen on top.
    QLabel* title = screen->findChild<QLabel*>("appBarTitle");
    QTest::mousePress(title, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return app.navigator()->currentRoute() == "/deviceNotActivated"; }));
    QTest::mouseRelease(title, Qt::LeftButton);
    EXPECT_EQ(app.navigator()->routeStack(), (QStringList{"/login", "/forgot-password", "/deviceNotActivated"}));
}
