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
// the permissions put in force at login. Operations set isLoading while they
// run and keep the text of the last failure in error(); changed() is emitted
// after every change.
class UserProvider : public QObject
{
    Q_OBJECT
public:
    explicit UserProvider(QObject* parent = nullptr);
    ~UserProvider() override;

    const std::optional<User>& currentUser() const { return currentUser_; }
    const QList<User>& users() const { return users_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& error() const { return error_; }
    const QList<Attendance>& attendances() const { return attendances_; }
    const QList<Payment>& payments() const { return payments_; }

    // Checks the account on a worker with its own connection and applies
    // the answer on this object's thread; when logins overlap, the last one
    // asked decides (an older one answers false and changes nothing).
    QFuture<bool> loginAsync(const QString& username, const QString& password);
    // The same, waited for by the caller: for code without an event loop of
    // its own to wait on (tests, tools). Screens use loginAsync.
    bool login(const QString& username, const QString& password);
    void logout();
    void setCurrentUser(const User& user);

    void loadUsers();
    void loadRolePermissions();
    std::optional<User> getUserById(qint64 userId);
    bool changePassword(const QString& currentPassword, const QString& newPassword);
    // Runs on a worker thread, so that the window stays live while the mail
    // API answers; `done` gets the outcome on this object's thread.
    // When nothing was sent, error() says why: no such account, no mail
    // service set up, or the mail refused or lost.
    void requestPasswordReset(const QString& email, std::function<void(bool sent)> done);
    static QString passwordResetFailureText(PasswordResetOutcome outcome);
    void createUser(const QString& username, const QString& email, const QString& password, const QString& role,
                    std::optional<qint64> depotId, double dailySalary);
    void updateUser(const User& user);
    void deleteUser(qint64 userId);
    void assignUserToDepot(qint64 userId, qint64 depotId);
    void removeUserFromDepot(qint64 userId);

    void loadAttendancesForUser(qint64 userId, const QDateTime& start, const QDateTime& end);
    Attendance updateAttendance(const Attendance& attendance);
    void markMonthCalculated(qint64 userId, const QDateTime& month);
    int countEmployeesWithPendingPayroll(const QDateTime& month);

    void recordPayment(qint64 userId, int month, int year, double amount, const std::optional<QString>& notes,
                       const QString& paymentMethod = QStringLiteral("cash"),
                       const QString& paymentScope = QStringLiteral("general_hr"));
    void loadPaymentHistory(qint64 userId, std::optional<int> month = std::nullopt,
                            std::optional<int> year = std::nullopt);

    // Phones: the accounts of the hosted copy.
    std::optional<User> loadCurrentUserFromCloudForMobile(const QString& email);
    void startUsersCloudStreamForMobile();
    void bindCurrentUserEmailForMobile(const QString& email);

    void dispose();

signals:
    void changed();

private:
    bool applyLogin(const UserLoginOutcome& outcome);
    void begin();
    void finish();
    void fail(const QString& text);
    void syncCurrentUserFromCloudCache();
    void setDepot(qint64 userId, std::optional<qint64> depotId);

    UserController controller_;
    std::optional<User> currentUser_;
    QList<User> users_;
    bool isLoading_ = false;
    std::optional<QString> error_;
    QList<Attendance> attendances_;
    QList<Payment> payments_;
    std::unique_ptr<UserListWatch> usersCloudSubscription_;
    std::optional<QString> currentUserEmail_;
    quint64 loginTicket_ = 0;
};
