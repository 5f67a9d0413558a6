/*
 * Tests the permission-denied views: the wording of the refusal for the current user's role, which
 * reminders each user may open, and the route guard that opens a PermissionDeniedDialog over a
 * parent window. Each test sets the current user through the shared provider, and the fixture logs
 * out afterwards so no user carries into the next test. The dialog is checked through its named
 * child widgets and closed by its button, by a click outside its card and by its own timer.
 */
#include "app/app_providers.h"
#include "core/permissions/app_permission_service.h"
#include "features/auth/providers/user_provider.h"
#include "features/auth/widgets/permission_denied_views.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Builds a user with only an id, a derived username and a role; the tests depend on just the role
// and on whether a user is given.
User account(qint64 id, const QString& role)
{
    User user;
    user.id = id;
    user.username = "u" + QString::number(id);
    user.role = role;
    return user;
}

// On a database of its own: a logout closes the user's terminal sessions.
class PermissionViews : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // The shown window is the parent the guard and the dialogs are opened over, so
        // OverlayDialog::openDialogs can list them.
        window.resize(800, 600);
        window.show();
    }
    void TearDown() override
    {
        AppProviders::instance().userProvider().logout();
        // The short wait lets queued events from the logout be processed before the next test
        // starts.
        QTest::qWait(20);
    }
    QWidget window;
};

}  // namespace

TEST_F(PermissionViews, TheMessageNamesTheRoleOrTheAction)
{
    UserProvider& users = AppProviders::instance().userProvider();
    // No user has been set in this test yet, and the refusal for a route names the Cashier role.
    EXPECT_EQ(PermissionUi::deniedText("open this screen", QString("/settings")),
              "Your Cashier account cannot open this screen.");
    // The stock_keeper role is named "Restricted" in the message.
    users.setCurrentUser(account(7, "stock_keeper"));
    EXPECT_EQ(PermissionUi::deniedText("open this screen", QString("/settings")),
              "Your Restricted account cannot open this screen.");
    users.setCurrentUser(account(8, "manager"));
    // Without a route the message has no role in it and names only the action.
    EXPECT_EQ(PermissionUi::deniedText("open this reminder", std::nullopt),
              "You do not have permission to open this reminder with this account.");
}

TEST_F(PermissionViews, RemindersWithoutAKeyOpenForEverybody)
{
    // A reminder with no permission key needs no user at all, while one with a key is refused when
    // nobody is signed in.
    EXPECT_TRUE(PermissionUi::canOpenReminder(std::nullopt, "app_update_available"));
    EXPECT_FALSE(PermissionUi::canOpenReminder(std::nullopt, "products_low_stock"));
    EXPECT_TRUE(PermissionUi::canOpenReminder(account(3, "cashier"), "products_low_stock"));
    // A cashier may open the low-stock reminder but not the payroll one.
    EXPECT_FALSE(PermissionUi::canOpenReminder(account(3, "cashier"), "hr_payroll_pending"));
}

TEST_F(PermissionViews, GuardRouteAnswersAtOnceAndTheDialogClosesEveryWay)
{
    AppProviders::instance().userProvider().setCurrentUser(account(3, "cashier"));
    // An allowed route returns true at once and opens no dialog.
    EXPECT_TRUE(PermissionUi::guardRoute(&window, "/pos"));
    EXPECT_TRUE(OverlayDialog::openDialogs(&window).isEmpty());

    // A refused route returns false and leaves exactly one dialog open over the window.
    EXPECT_FALSE(PermissionUi::guardRoute(&window, "/settings"));
    ASSERT_EQ(OverlayDialog::openDialogs(&window).size(), 1);
    auto* dialog = qobject_cast<PermissionDeniedDialog*>(OverlayDialog::openDialogs(&window).first());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The message label and the OK button are found by object name, so renaming either breaks
    // these lookups.
    EXPECT_EQ(dialog->findChild<QLabel*>("permissionMessage")->text(), "Your Cashier account cannot open this screen.");

    // "OK" before the three seconds: closed, and the timer with it.
    dialog->findChild<QPushButton*>("permissionOk")->click();
    EXPECT_TRUE(OverlayDialog::openDialogs(&window).isEmpty());

    // A tap outside the card.
    QPointer<PermissionDeniedDialog> second = PermissionUi::showDeniedDialog(&window);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->message(), "You do not have permission to perform this action with this account.");
    // The point (5, 5) is near the window's corner, outside the dialog's card.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(OverlayDialog::openDialogs(&window).isEmpty());

    // By itself after three seconds.
    QPointer<PermissionDeniedDialog> third = PermissionUi::showDeniedDialog(&window);
    // Half a second before the timeout the dialog is still open, and the next 1.5 s covers the
    // timeout plus some slack.
    QTest::qWait(PermissionDeniedDialog::kAutoCloseMs - 500);
    EXPECT_FALSE(third->isClosed());
    // The dialog counts as gone whether it was only closed or also deleted.
    EXPECT_TRUE(waitFor([&] { return third.isNull() || third->isClosed(); }, 1500));
}
