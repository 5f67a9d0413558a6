#pragma once

#include "features/auth/controllers/user_controller.h"
#include "features/auth/models/attendance.h"
#include "features/auth/models/payment.h"
#include "core/models/user.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class HostedRowsWatch;
struct UserLoginOutcome;

// The active accounts of the hosted copy of "utilisateurs", as users.
class UserListWatch : public QObject
{
    Q_OBJECT
public:
    explicit UserListWatch(std::unique_ptr<HostedRowsWatch> rows, QObject* parent = nullptr);
    ~UserListWatch() override;
    void cancel();

signals:
    void usersChanged(const QList<User>& users);
    void failed(const QString& error);

private:
    std::unique_ptr<HostedRowsWatch> rows_;
};

class UserMobileService
{
public:
    UserMobileService() = delete;
    // The hosted "utilisateurs" rows with is_active = true, ordered by id.
    static std::unique_ptr<UserListWatch> watchActiveUsers();
};

// The state of users for the whole application: the logged-in user, the
// account list, the attendance and payment lists of the staff screens, and
// the permissions put in force at login.
//
// Every read and write runs on a worker thread with that thread's own
// connection; the answer is applied on this object's thread, then changed()
// is emitted. isLoading() is true while a login, a list load or a write
// runs; error() keeps the text of the last failure. Of overlapping loads of
// one list (and of logins), the one asked for last decides. Loads and
// password operations never fail their future (the failure ends in
// error()); the other writes keep the error text and fail their future with
// the exception. A write to an account also reloads the account list, and
// its future finishes once the list is in.
class UserProvider : public QObject
{
    Q_OBJECT
public:
    explicit UserProvider(QObject* parent = nullptr);
    ~UserProvider() override;

    const std::optional<User>& currentUser() const { return currentUser_; }
    const QList<User>& users() const { return users_; }
    bool isLoading() const { return running_ > 0; }
    const std::optional<QString>& error() const { return error_; }
    const QList<Attendance>& attendances() const { return attendances_; }
    const QList<Payment>& payments() const { return payments_; }

    // When logins overlap, the last one asked decides (an older one answers
    // false and changes nothing).
    QFuture<bool> loginAsync(const QString& username, const QString& password);
    // The same, waited for by the caller: for code without an event loop of
    // its own to wait on (tools). Screens use loginAsync.
    bool login(const QString& username, const QString& password);
    void logout();
    void setCurrentUser(const User& user);

    QFuture<void> loadUsers();
    // Puts the stored role grants and overrides in force; a failure keeps
    // the permissions in force as they were.
    QFuture<void> loadRolePermissions();
    QFuture<std::optional<User>> getUserById(qint64 userId);
    // False when nobody is logged in, the current password is wrong or the
    // database failed; error() says which.
    QFuture<bool> changePassword(const QString& currentPassword, const QString& newPassword);
    // Runs on a worker thread, so that the window stays live while the mail
    // API answers; `done` gets the outcome on this object's thread.
    // When nothing was sent, error() says why: no such account, no mail
    // service set up, or the mail refused or lost.
    void requestPasswordReset(const QString& email, std::function<void(bool sent)> done);
    static QString passwordResetFailureText(PasswordResetOutcome outcome);
    QFuture<void> createUser(const QString& username, const QString& email, const QString& password,
                             const QString& role, std::optional<qint64> depotId, double dailySalary);
    QFuture<void> updateUser(const User& user);
    QFuture<void> deleteUser(qint64 userId);
    QFuture<void> assignUserToDepot(qint64 userId, qint64 depotId);
    QFuture<void> removeUserFromDepot(qint64 userId);

    QFuture<void> loadAttendancesForUser(qint64 userId, const QDateTime& start, const QDateTime& end);
    // The saved day replaces the listed one of the same user and date, or
    // joins the list.
    QFuture<Attendance> updateAttendance(const Attendance& attendance);
    QFuture<void> markMonthCalculated(qint64 userId, const QDateTime& month);
    // The logged-in user is never counted; a failure counts none.
    QFuture<int> countEmployeesWithPendingPayroll(const QDateTime& month);

    QFuture<void> recordPayment(qint64 userId, int month, int year, double amount,
                                const std::optional<QString>& notes,
                                const QString& paymentMethod = QStringLiteral("cash"),
                                const QString& paymentScope = QStringLiteral("general_hr"));
    QFuture<void> loadPaymentHistory(qint64 userId, std::optional<int> month = std::nullopt,
                                     std::optional<int> year = std::nullopt);

    // Phones: the accounts of the hosted copy.
    std::optional<User> loadCurrentUserFromCloudForMobile(const QString& email);
    void startUsersCloudStreamForMobile();
    void bindCurrentUserEmailForMobile(const QString& email);

    void dispose();

signals:
    void changed();

private:
    struct UserList;

    bool applyLogin(const UserLoginOutcome& outcome);
    void begin();
    void end();
    static UserList readUserList();
    void applyUserList(const UserList& list);
    template <typename R, typename Work, typename Apply>
    QFuture<R> run(bool busy, Work&& work, Apply&& apply);
    template <typename Write, typename Applied>
    QFuture<void> writeAccount(const QString& failurePrefix, Write&& write, Applied&& applied);
    void syncCurrentUserFromCloudCache();
    void stopWaitingForCloudUsers();

    std::optional<User> currentUser_;
    QList<User> users_;
    int running_ = 0;
    std::optional<QString> error_;
    QList<Attendance> attendances_;
    QList<Payment> payments_;
    std::unique_ptr<UserListWatch> usersCloudSubscription_;
    std::optional<QString> currentUserEmail_;
    bool waitingForCloudUsers_ = false;  // counted in running_ until the first answer
    quint64 loginTicket_ = 0;
    quint64 usersTicket_ = 0;
    quint64 attendancesTicket_ = 0;
    quint64 paymentsTicket_ = 0;
};
