/*
 * Drives UserProvider, the state holder over UserController, through login, logout, password
 * operations, account edits, attendance and payroll. It checks what the provider shows (current
 * user, lists, error, isLoading) and when it shows it. Most calls return a QFuture that finishes
 * on a worker, while answers are applied on the event-loop thread, so await spins events until the
 * future is done. Table holds and row locks keep a worker waiting so pending states can be
 * observed, and several tests check that only the most recently asked answer is applied. The suite
 * creates an admin account and a cashier account once, and runtime permissions are cleared after
 * each test.
 */
#include "core/config/installation_settings.h"
#include "core/database/database_helper.h"
#include "core/permissions/app_permission_service.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/pos/controllers/pos_controller.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <type_traits>

namespace {

// The answer of a holder's future, with the event loop running meanwhile
// (the holder applies answers on this thread); a failure is rethrown.
template <typename T>
T await(QFuture<T> future)
{
    // A timeout is only reported through EXPECT; the call still goes on to block on the future, so
    // a stuck worker hangs the test rather than returning a default.
    EXPECT_TRUE(waitFor([&] { return future.isFinished(); }, 10000));
    if constexpr (std::is_void_v<T>) future.waitForFinished();
    else return future.result();
}

}  // namespace

class UserProviderTest : public DatabaseTest
{
protected:
    // Runs once for the whole suite. Both accounts are made through the controller, so they carry
    // the current salt and hash, and the tests log in with these passwords.
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        UserController controller;
        controller.createUser("admin", "admin@example.com", "admin-pw", "admin", std::nullopt, 0);
        controller.createUser("lina", "lina@example.com", "lina-pw", "cashier", std::nullopt, 0);
    }

    qint64 idOf(const QString& username)
    {
        return DatabaseHelper::getConnection()
            ->execute("SELECT id FROM utilisateurs WHERE username = @u", {{"u", username}})
            .scalar()
            .toLongLong();
    }

    // Rights put in force at login are held statically by AppPermissionService, so they are
    // cleared after each test.
    void TearDown() override { AppPermissionService::clearRuntimePermissions(); }

    UserProvider provider;
};

TEST_F(UserProviderTest, LoginPutsTheUsersRightsInForceBeforeTheUserIsShown)
{
    const qint64 lina = idOf("lina");
    // Gives the cashier account a per-user override for the inventory view before any login.
    UserController().saveRolePermissionState({}, {}, {{lina, {{"inventory_inv_view_view", true}}}});

    // A failed login sets the generic message, leaves no current user and ends loading.
    EXPECT_FALSE(provider.login("lina", "wrong"));
    EXPECT_FALSE(provider.currentUser().has_value());
    EXPECT_EQ(provider.error(), "Invalid username or password");
    EXPECT_FALSE(provider.isLoading());

    std::optional<bool> seenWhenShown;
    // At the first change notification that carries a user, records whether the override is
    // already in effect. This shows the rights are applied before the user becomes visible.
    QObject::connect(&provider, &UserProvider::changed, [&] {
        if (provider.currentUser() && !seenWhenShown)
            seenWhenShown = AppPermissionService::canForUser(provider.currentUser(), "inventory_inv_view_view");
    });
    EXPECT_TRUE(provider.login("lina", "lina-pw"));
    EXPECT_EQ(provider.currentUser()->username, "lina");
    EXPECT_FALSE(provider.error().has_value());
    EXPECT_EQ(seenWhenShown, true);
    EXPECT_TRUE(AppPermissionService::canAccessRoute("/inventory", provider.currentUser()->role, lina));

    // The login screen records the terminal session; logout closes it.
    PosController pos;
    // Registers a terminal and records a login on it, so there is an open session for logout to
    // close.
    PosTerminal terminal;
    terminal.ipAddress = "127.0.0.1";
    terminal.windowsMachineName = "TILL-1";
    pos.addPosTerminal(terminal);
    const qint64 till = pos.getAllPosTerminals().first().id;
    pos.recordLogin(till, lina);
    auto openSessions = [&] {
        return DatabaseHelper::getConnection()
            ->execute("SELECT COUNT(*) FROM pos_terminal_sessions WHERE user_id = @u AND logout_at IS NULL",
                      {{"u", lina}})
            .scalar()
            .toLongLong();
    };
    ASSERT_EQ(openSessions(), 1);

    // Logout clears the user and its runtime rights. The session is closed later, hence the wait
    // of up to 2 s.
    provider.logout();
    EXPECT_FALSE(provider.currentUser().has_value());
    EXPECT_FALSE(AppPermissionService::canAccessRoute("/inventory", "cashier", lina));
    waitFor([&] { return openSessions() == 0; }, 2000);
    EXPECT_EQ(openSessions(), 0);
    EXPECT_FALSE(pos.getPosTerminalById(till)->currentUserId.has_value());

    // A second logout with nobody logged in leaves the lists empty and sets no error.
    provider.logout();  // nobody logged in
    EXPECT_TRUE(provider.users().isEmpty());
    EXPECT_TRUE(provider.attendances().isEmpty());
    EXPECT_FALSE(provider.error().has_value());
}

TEST_F(UserProviderTest, LoginAnswersLaterAndTheLastOneAskedWins)
{
    // With the table held, neither login can finish, so both are pending at the same time.
    TableHold hold(*connection(), "utilisateurs");
    QFuture<bool> older = provider.loginAsync("lina", "lina-pw");
    QFuture<bool> newer = provider.loginAsync("admin", "admin-pw");
    EXPECT_TRUE(provider.isLoading());
    EXPECT_FALSE(provider.currentUser().has_value()) << "applied before the answer";
    hold.release();
    ASSERT_TRUE(waitFor([&] { return older.isFinished() && newer.isFinished(); }, 4000));
    // The older request reports false even though its password is valid, because the newer one
    // replaced it; only the admin login is applied.
    EXPECT_FALSE(older.result());
    EXPECT_TRUE(newer.result());
    EXPECT_EQ(provider.currentUser()->username, "admin");
    EXPECT_FALSE(provider.isLoading());

    provider.logout();
    QFuture<bool> wrong = provider.loginAsync("admin", "nope");
    ASSERT_TRUE(waitFor([&] { return wrong.isFinished(); }, 4000));
    EXPECT_FALSE(wrong.result());
    EXPECT_EQ(provider.error(), "Invalid username or password");
    EXPECT_FALSE(provider.currentUser().has_value());
}

TEST_F(UserProviderTest, ADatabaseFailureGivesTheConnectionText)
{
    const auto settings = DatabaseHelper::getConnectionSettings();
    DatabaseHelper::saveFullConnectionSettings(settings.value("database"), "127.0.0.1", settings.value("password"), 1,
                                               settings.value("username"));
    DatabaseHelper::closeConnection();
    // The connection failure is reported with the service message, not the wrong-password text.
    EXPECT_FALSE(provider.login("admin", "admin-pw"));
    EXPECT_EQ(provider.error(), "Local database is not running. Start the Quillmark PostgreSQL service, then tap Retry.");
    EXPECT_FALSE(provider.isLoading());
    // Points the program back at the suite database, after which login works again.
    TestDatabase::useForProgram(databaseName());
    EXPECT_TRUE(provider.login("admin", "admin-pw"));
}

TEST_F(UserProviderTest, PasswordOperationsReportTheirFailures)
{
    // With no logged-in user, the change fails without touching the database.
    EXPECT_FALSE(await(provider.changePassword("a", "b")));
    EXPECT_EQ(provider.error(), "No user is logged in");

    ASSERT_TRUE(provider.login("admin", "admin-pw"));
    EXPECT_FALSE(await(provider.changePassword("not-it", "new-pw")));
    EXPECT_EQ(provider.error(), "Current password is incorrect");
    // The account row is held here, so the change waits on its worker and
    // the holder shows it is busy until the answer is applied.
    connection()->execute("BEGIN");
    connection()->execute("SELECT id FROM utilisateurs WHERE username = 'admin' FOR UPDATE");
    QFuture<bool> change = provider.changePassword("admin-pw", "new-pw");
    EXPECT_TRUE(provider.isLoading());
    connection()->execute("COMMIT");
    EXPECT_TRUE(await(change));
    EXPECT_FALSE(provider.error().has_value());
    EXPECT_FALSE(provider.isLoading());
    // Puts the original password back, so later steps can still log in as admin.
    EXPECT_TRUE(await(provider.changePassword("new-pw", "admin-pw")));

    // A database failure is told as such, not as a wrong password.
    connection()->execute("ALTER TABLE utilisateurs ADD CONSTRAINT refuse_updates CHECK (id < 0) NOT VALID");
    EXPECT_FALSE(await(provider.changePassword("admin-pw", "other-pw")));
    // The constraint is dropped before the assertions, so a failed assertion cannot leave the
    // table refusing updates for later tests.
    connection()->execute("ALTER TABLE utilisateurs DROP CONSTRAINT refuse_updates");
    ASSERT_TRUE(provider.error().has_value());
    EXPECT_TRUE(provider.error()->startsWith("Error changing password: ")) << provider.error()->toStdString();
    // The failed change leaves the old password in force.
    EXPECT_TRUE(UserController().authenticate("admin", "admin-pw").has_value());

    std::optional<bool> sent;
    // The provider's reset reports through the callback; an unknown address gives false and the
    // no-account message.
    provider.requestPasswordReset("nobody@example.com", [&](bool ok) { sent = ok; });
    waitFor([&] { return sent.has_value(); }, 10000);
    EXPECT_EQ(sent, false);
    EXPECT_EQ(provider.error(), "No account found with that email");
}

TEST_F(UserProviderTest, AccountChangesReachTheListAndTheCurrentUser)
{
    ASSERT_TRUE(provider.login("admin", "admin-pw"));
    // At least the two suite accounts are loaded.
    await(provider.loadUsers());
    const qsizetype before = provider.users().size();
    ASSERT_GE(before, 2);

    // The write answers later; its future ends once the list read after it is in.
    TableHold hold(*connection(), "utilisateurs");
    // While the table is held, the list keeps its old size. The future ends only after the list
    // reloaded after the write has been applied.
    QFuture<void> created = provider.createUser("samir", "samir@example.com", "pw", "manager", std::nullopt, 800);
    EXPECT_TRUE(provider.isLoading());
    EXPECT_EQ(provider.users().size(), before) << "applied before the answer";
    hold.release();
    await(created);
    EXPECT_EQ(provider.users().size(), before + 1);
    EXPECT_FALSE(provider.isLoading());
    // An unknown depot id makes creation throw through the future. The error text carries both
    // prefixes, and the list is unchanged.
    EXPECT_THROW(await(provider.createUser("broken", "b@example.com", "pw", "manager", 999999, 0)), std::runtime_error);
    EXPECT_TRUE(provider.error()->startsWith("Error creating user: Failed to create user: "));
    EXPECT_EQ(provider.users().size(), before + 1);

    const User samir = *await(provider.getUserById(idOf("samir")));
    // Updating another account leaves the current user alone, while updating the current account
    // replaces it, so its new email shows.
    await(provider.updateUser(samir.copyWith({.dailySalary = 950.0})));
    EXPECT_EQ(provider.currentUser()->username, "admin");  // another account
    await(provider.updateUser(provider.currentUser()->copyWith({.email = "boss@example.com"})));
    EXPECT_EQ(provider.currentUser()->email, "boss@example.com");

    // The depot is inserted directly. Assigning and removing it are checked by rereading through a
    // fresh controller.
    const qint64 annexe =
        connection()->execute("INSERT INTO depots (name) VALUES ('Annexe') RETURNING id").scalar().toLongLong();
    await(provider.assignUserToDepot(samir.id, annexe));
    EXPECT_EQ(UserController().getUserById(samir.id)->depotId, std::optional<qint64>(annexe));
    await(provider.removeUserFromDepot(samir.id));
    EXPECT_FALSE(UserController().getUserById(samir.id)->depotId.has_value());
    // Assigning an unknown account throws through the future and sets the provider's error.
    EXPECT_THROW(await(provider.assignUserToDepot(987654, annexe)), std::runtime_error) << "no such account";
    EXPECT_TRUE(provider.error().has_value());

    // The deleted account leaves the loaded list, which returns to its earlier size.
    await(provider.deleteUser(samir.id));
    EXPECT_EQ(provider.users().size(), before);
    EXPECT_FALSE(provider.isLoading());

    // Answers still on their way when the user logs out change nothing.
    QFuture<void> late = provider.loadUsers();
    provider.logout();
    await(late);
    EXPECT_TRUE(provider.users().isEmpty());
    EXPECT_FALSE(provider.isLoading());
}

TEST_F(UserProviderTest, SavedDaysReplaceOrJoinTheLoadedList)
{
    const qint64 lina = idOf("lina");
    // A 30-day window in which no days are saved yet.
    const QDateTime start(QDate(2023, 6, 1), QTime(0, 0));
    await(provider.loadAttendancesForUser(lina, start, start.addDays(29)));
    EXPECT_TRUE(provider.attendances().isEmpty());

    // Saving the same user and date twice replaces the entry, while a new date adds one.
    Attendance day;
    day.userId = lina;
    day.date = start.addDays(4);
    await(provider.updateAttendance(day));
    day.status = AttendanceStatus::absent;
    await(provider.updateAttendance(day));
    ASSERT_EQ(provider.attendances().size(), 1);
    EXPECT_EQ(provider.attendances()[0].status, AttendanceStatus::absent);
    day.date = start.addDays(5);
    await(provider.updateAttendance(day));
    EXPECT_EQ(provider.attendances().size(), 2);

    // Of two loads, the one asked for last decides, whichever answers first.
    QFuture<void> older = provider.loadAttendancesForUser(lina, start.addMonths(1), start.addMonths(2));
    QFuture<void> newer = provider.loadAttendancesForUser(lina, start, start.addDays(29));
    await(older);
    await(newer);
    EXPECT_EQ(provider.attendances().size(), 2);

    // Marking the month sets monthCalculated on every loaded day.
    await(provider.markMonthCalculated(lina, start));
    for (const Attendance& a : provider.attendances()) EXPECT_TRUE(a.monthCalculated);

    // Records one payment of 1200 for the test month with a note; the loaded history then holds
    // exactly that payment.
    await(provider.recordPayment(lina, 6, 2023, 1200, QString("June")));
    await(provider.loadPaymentHistory(lina));
    ASSERT_EQ(provider.payments().size(), 1);
    EXPECT_EQ(provider.payments()[0].amount, 1200);

    ASSERT_TRUE(provider.login("lina", "lina-pw"));
    // With the test month calculated and paid, no employee has pending payroll for it.
    EXPECT_EQ(await(provider.countEmployeesWithPendingPayroll(start)), 0);
}

TEST_F(UserProviderTest, PhoneAccountsWithoutOnlineSync)
{
    await(provider.loadUsers());
    // Finds the account among the loaded users by email, ignoring case and the surrounding blanks;
    // an unknown email gives nothing.
    EXPECT_EQ(provider.loadCurrentUserFromCloudForMobile(" LINA@example.com ")->username, "lina");
    EXPECT_FALSE(provider.loadCurrentUserFromCloudForMobile("someone@example.com").has_value());

    provider.setCurrentUser(*await(provider.getUserById(idOf("lina"))));
    // The stream marks loading at once and must finish within 2 s. It then leaves no accounts and
    // no current user.
    provider.startUsersCloudStreamForMobile();
    EXPECT_TRUE(provider.isLoading());
    waitFor([&] { return !provider.isLoading(); }, 2000);
    EXPECT_FALSE(provider.isLoading());
    EXPECT_TRUE(provider.users().isEmpty());  // the hosted copy is not reachable: no accounts
    EXPECT_FALSE(provider.currentUser().has_value());
}
