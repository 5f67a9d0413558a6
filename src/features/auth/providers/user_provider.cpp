#include "features/auth/providers/user_provider.h"

#include "core/database/database_connection_messages.h"
#include "core/database/database_helper.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "core/permissions/permission_catalog.h"
#include "core/services/error_logger.h"
#include "core/services/online_sync/online_sync_gateway.h"
#include "features/pos/controllers/pos_controller.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QtConcurrent>
#include <QTimer>

namespace {

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

std::optional<QString> normalizedEmail(const QString& email)
{
    const QString text = email.trimmed().toLower();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

bool sameDay(const QDateTime& a, const QDateTime& b)
{
    return a.date() == b.date();
}

bool sameMonth(const QDateTime& a, const QDateTime& b)
{
    return a.date().year() == b.date().year() && a.date().month() == b.date().month();
}

}  // namespace

// ---------------------------------------------------------------------------
// Hosted accounts
// ---------------------------------------------------------------------------

UserListWatch::UserListWatch(std::unique_ptr<HostedRowsWatch> rows, QObject* parent)
    : QObject(parent), rows_(std::move(rows))
{
    connect(rows_.get(), &HostedRowsWatch::rowsChanged, this, [this](const QList<QVariantMap>& rows) {
        QList<User> users;
        try {
            for (const QVariantMap& row : rows) users << User::fromSupabaseTenantRow(row);
        } catch (const std::exception& error) {
            emit failed(errorText(error));
            return;
        }
        emit usersChanged(users);
    });
    connect(rows_.get(), &HostedRowsWatch::failed, this, &UserListWatch::failed);
}

UserListWatch::~UserListWatch()
{
    cancel();
}

void UserListWatch::cancel()
{
    if (rows_) rows_->cancel();
}

std::unique_ptr<UserListWatch> UserMobileService::watchActiveUsers()
{
    return std::make_unique<UserListWatch>(OnlineSyncGateway::instance().watchRowsForMobile(
        QStringLiteral("id"), QStringLiteral("utilisateurs"), {{QStringLiteral("is_active"), true}}));
}

// ---------------------------------------------------------------------------
// State holder
// ---------------------------------------------------------------------------

UserProvider::UserProvider(QObject* parent)
    : QObject(parent)
{
}

UserProvider::~UserProvider()
{
    dispose();
}

void UserProvider::begin()
{
    isLoading_ = true;
    error_.reset();
    emit changed();
}

void UserProvider::finish()
{
    isLoading_ = false;
    emit changed();
}

void UserProvider::fail(const QString& text)
{
    error_ = text;
    isLoading_ = false;
    emit changed();
}

// What a login found, carried from the worker to the UI thread.
struct UserLoginOutcome
{
    std::optional<User> user;
    std::optional<RolePermissionState> permissions;
    std::optional<QString> failure;
};

namespace {

UserLoginOutcome runLogin(const QString& username, const QString& password)
{
    UserLoginOutcome outcome;
    try {
        UserController controller;  // this thread's own connection
        outcome.user = controller.authenticate(username, password);
        if (outcome.user) {
            try {
                outcome.permissions = controller.loadRolePermissionState();
            } catch (const std::exception& error) {
                // The permissions in force stay as they were.
                qDebug().noquote() << QStringLiteral("Error loading role permissions: ") + errorText(error);
            }
        }
    } catch (const std::exception& error) {
        outcome.failure = DatabaseConnectionMessages::friendly(errorText(error));
    }
    return outcome;
}

}  // namespace

bool UserProvider::applyLogin(const UserLoginOutcome& outcome)
{
    if (outcome.failure) {
        fail(*outcome.failure);
        return false;
    }
    if (!outcome.user) {
        fail(QStringLiteral("Invalid username or password"));
        return false;
    }
    // The user's rights are in force before anybody sees the user.
    if (outcome.permissions)
        AppPermissionService::replaceRuntimePermissions(mergeRolePermissionsFromState(*outcome.permissions),
                                                        outcome.permissions->userOverrides);
    currentUser_ = outcome.user;
    finish();
    return true;
}

QFuture<bool> UserProvider::loginAsync(const QString& username, const QString& password)
{
    const quint64 ticket = ++loginTicket_;
    begin();
    return QtConcurrent::run([username, password] { return runLogin(username, password); })
        .then(this, [this, ticket](const UserLoginOutcome& outcome) {
            // A newer login was asked meanwhile: its answer decides.
            if (ticket != loginTicket_) return false;
            return applyLogin(outcome);
        });
}

bool UserProvider::login(const QString& username, const QString& password)
{
    const quint64 ticket = ++loginTicket_;
    begin();
    // The SQL still runs on a worker; only the caller waits.
    const UserLoginOutcome outcome = QtConcurrent::run([username, password] { return runLogin(username, password); })
                                     .result();
    if (ticket != loginTicket_) return false;
    return applyLogin(outcome);
}

void UserProvider::logout()
{
    const std::optional<qint64> previous = currentUser_ ? std::optional<qint64>(currentUser_->id) : std::nullopt;
    if (usersCloudSubscription_) usersCloudSubscription_->cancel();
    usersCloudSubscription_.reset();
    currentUser_.reset();
    error_.reset();
    users_.clear();
    attendances_.clear();
    currentUserEmail_.reset();
    AppPermissionService::clearRuntimePermissions();
    if (previous) {
        // Closing the user's terminal sessions is not waited for.
        const qint64 userId = *previous;
        (void)QtConcurrent::run([userId] {
            try {
                PosController().recordLogoutForUser(userId);
            } catch (const std::exception& error) {
                ErrorLogger::logError(error, QStringLiteral("PosController.recordLogoutForUser"));
            }
        });
    }
    emit changed();
}

void UserProvider::setCurrentUser(const User& user)
{
    currentUser_ = user;
    if (const auto email = normalizedEmail(user.email)) currentUserEmail_ = email;
    emit changed();
}

void UserProvider::loadUsers()
{
    begin();
    try {
        users_ = controller_.getAllUsers();
        loadRolePermissions();
        finish();
    } catch (const std::exception& error) {
        fail(QStringLiteral("Error loading users: ") + errorText(error));
    }
}

void UserProvider::loadRolePermissions()
{
    try {
        const RolePermissionState state = controller_.loadRolePermissionState();
        AppPermissionService::replaceRuntimePermissions(mergeRolePermissionsFromState(state), state.userOverrides);
    } catch (const std::exception& error) {
        // The permissions in force stay as they were.
        qDebug().noquote() << QStringLiteral("Error loading role permissions: ") + errorText(error);
    }
}

std::optional<User> UserProvider::getUserById(qint64 userId)
{
    try {
        return controller_.getUserById(userId);
    } catch (const std::exception& error) {
        error_ = QStringLiteral("Error getting user by ID: ") + errorText(error);
        emit changed();
        return std::nullopt;
    }
}

bool UserProvider::changePassword(const QString& currentPassword, const QString& newPassword)
{
    begin();
    if (!currentUser_) {
        fail(QStringLiteral("No user is logged in"));
        return false;
    }
    try {
        const bool changed = controller_.changePassword(currentUser_->id, currentPassword, newPassword);
        if (!changed) error_ = QStringLiteral("Current password is incorrect");
        finish();
        return changed;
    } catch (const std::exception& error) {
        fail(QStringLiteral("Error changing password: ") + errorText(error));
        return false;
    }
}

QString UserProvider::passwordResetFailureText(PasswordResetOutcome outcome)
{
    switch (outcome) {
    case PasswordResetOutcome::Sent:
        return QString();
    case PasswordResetOutcome::NoAccount:
        return tr3("Aucun compte trouvé avec cet email", "No account found with that email",
                   "لم يتم العثور على حساب بهذا البريد الإلكتروني");
    case PasswordResetOutcome::MailNotConfigured:
        return tr3("Le service d'email n'est pas configuré. Contactez votre administrateur.",
                   "The email service is not configured. Please contact your administrator.",
                   "خدمة البريد الإلكتروني غير مهيأة. يرجى التواصل مع المسؤول.");
    case PasswordResetOutcome::MailFailed:
        return tr3("L'email n'a pas pu être envoyé. Vérifiez votre connexion et réessayez.",
                   "The email could not be sent. Check your connection and try again.",
                   "تعذر إرسال البريد الإلكتروني. تحقق من اتصالك وحاول مرة أخرى.");
    }
    return QString();
}

void UserProvider::requestPasswordReset(const QString& email, std::function<void(bool sent)> done)
{
    begin();
    struct Outcome
    {
        PasswordResetOutcome outcome = PasswordResetOutcome::MailFailed;
        QString failure;  // a database error
    };
    QtConcurrent::run([email]() -> Outcome {
        try {
            return {UserController().sendPasswordReset(email), QString()};
        } catch (const std::exception& error) {
            qDebug().noquote() << QStringLiteral("Password reset error: ") + errorText(error);
            return {PasswordResetOutcome::MailFailed, errorText(error)};
        }
    }).then(this, [this, done = std::move(done)](const Outcome& result) {
        const bool sent = result.failure.isEmpty() && result.outcome == PasswordResetOutcome::Sent;
        if (!result.failure.isEmpty()) {
            fail(QStringLiteral("Error requesting password reset: ")
                 + DatabaseConnectionMessages::friendly(result.failure));
        } else {
            if (!sent) error_ = passwordResetFailureText(result.outcome);
            finish();
        }
        if (done) done(sent);
    });
}

void UserProvider::createUser(const QString& username, const QString& email, const QString& password,
                              const QString& role, std::optional<qint64> depotId, double dailySalary)
{
    begin();
    try {
        controller_.createUser(username, email, password, role, depotId, dailySalary);
        loadUsers();
        finish();
    } catch (const std::exception& error) {
        fail(QStringLiteral("Error creating user: ") + errorText(error));
        throw;
    }
}

void UserProvider::updateUser(const User& user)
{
    begin();
    try {
        controller_.updateUser(user);
        if (currentUser_ && currentUser_->id == user.id) currentUser_ = user;
        loadUsers();
        finish();
    } catch (const std::exception& error) {
        fail(QStringLiteral("Error updating user: ") + errorText(error));
        throw;
    }
}

void UserProvider::deleteUser(qint64 userId)
{
    begin();
    try {
        controller_.deleteUser(userId);
        loadUsers();
        finish();
    } catch (const std::exception& error) {
        fail(QStringLiteral("Error deactivating user: ") + errorText(error));
        throw;
    }
}

void UserProvider::setDepot(qint64 userId, std::optional<qint64> depotId)
{
    isLoading_ = true;
    emit changed();
    try {
        auto connection = DatabaseHelper::getConnection();
        if (depotId) {
            connection->execute(QStringLiteral("UPDATE utilisateurs SET depot_id = @depot_id WHERE id = @user_id"),
                                {{QStringLiteral("depot_id"), *depotId}, {QStringLiteral("user_id"), userId}});
        } else {
            connection->execute(QStringLiteral("UPDATE utilisateurs SET depot_id = NULL WHERE id = @user_id"),
                                {{QStringLiteral("user_id"), userId}});
        }
        OnlineSyncGateway::instance().mirrorLocalRowInBackground(QStringLiteral("utilisateurs"), userId);
        error_.reset();
        finish();
    } catch (const std::exception& error) {
        fail(errorText(error));
        throw;
    }
}

void UserProvider::assignUserToDepot(qint64 userId, qint64 depotId)
{
    setDepot(userId, depotId);
}

void UserProvider::removeUserFromDepot(qint64 userId)
{
    setDepot(userId, std::nullopt);
}

void UserProvider::loadAttendancesForUser(qint64 userId, const QDateTime& start, const QDateTime& end)
{
    begin();
    try {
        attendances_ = controller_.getAttendancesForUser(userId, start, end);
        finish();
    } catch (const std::exception& error) {
        fail(QStringLiteral("Error loading attendances: ") + errorText(error));
    }
}

Attendance UserProvider::updateAttendance(const Attendance& attendance)
{
    error_.reset();
    try {
        const Attendance saved = controller_.updateAttendance(attendance);
        QList<Attendance> list = attendances_;
        qsizetype found = -1;
        for (qsizetype k = 0; k < list.size(); ++k) {
            if (list[k].userId == saved.userId && sameDay(list[k].date, saved.date)) {
                found = k;
                break;
            }
        }
        if (found < 0) list << saved;
        else list[found] = saved;
        attendances_ = list;
        emit changed();
        return saved;
    } catch (const std::exception& error) {
        error_ = QStringLiteral("Error updating attendance: ") + errorText(error);
        emit changed();
        throw;
    }
}

void UserProvider::markMonthCalculated(qint64 userId, const QDateTime& month)
{
    begin();
    try {
        controller_.markMonthCalculated(userId, month);
        const QDateTime now = QDateTime::currentDateTime();
        QList<Attendance> list = attendances_;
        for (Attendance& day : list) {
            if (day.userId == userId && sameMonth(day.date, month))
                day = day.copyWith({.monthCalculated = true, .calculatedAt = now});
        }
        attendances_ = list;
        finish();
    } catch (const std::exception& error) {
        fail(QStringLiteral("Error marking month calculated: ") + errorText(error));
        throw;
    }
}

int UserProvider::countEmployeesWithPendingPayroll(const QDateTime& month)
{
    try {
        // The logged-in user is never counted.
        return controller_.countEmployeesWithPendingPayroll(
            month, currentUser_ ? std::optional<qint64>(currentUser_->id) : std::nullopt);
    } catch (const std::exception& error) {
        error_ = QStringLiteral("Error counting pending payroll: ") + errorText(error);
        emit changed();
        return 0;
    }
}

void UserProvider::recordPayment(qint64 userId, int month, int year, double amount,
                                 const std::optional<QString>& notes, const QString& paymentMethod,
                                 const QString& paymentScope)
{
    begin();
    try {
        controller_.recordPayment(userId, amount, month, year, notes, paymentMethod, paymentScope);
        finish();
    } catch (const std::exception& error) {
        fail(QStringLiteral("Error recording payment: ") + errorText(error));
        throw;
    }
}

void UserProvider::loadPaymentHistory(qint64 userId, std::optional<int> month, std::optional<int> year)
{
    begin();
    try {
        payments_ = controller_.getPaymentHistory(userId, month, year);
        finish();
    } catch (const std::exception& error) {
        fail(QStringLiteral("Error loading payment history: ") + errorText(error));
    }
}

std::optional<User> UserProvider::loadCurrentUserFromCloudForMobile(const QString& email)
{
    isLoading_ = true;
    error_.reset();
    currentUserEmail_ = normalizedEmail(email);
    emit changed();
    try {
        std::optional<User> user;
        if (currentUserEmail_) {
            for (const User& candidate : users_) {
                if (candidate.email.trimmed().toLower() == *currentUserEmail_) {
                    user = candidate;
                    break;
                }
            }
        }
        if (!user) user = OnlineSyncGateway::instance().fetchUtilisateurByEmailForMobile(email);
        currentUser_ = user;
        finish();
        return user;
    } catch (const std::exception& error) {
        fail(QStringLiteral("Error loading cloud user: ") + errorText(error));
        return std::nullopt;
    }
}

void UserProvider::startUsersCloudStreamForMobile()
{
    if (usersCloudSubscription_) usersCloudSubscription_->cancel();
    usersCloudSubscription_.reset();
    begin();
    usersCloudSubscription_ = UserMobileService::watchActiveUsers();
    connect(usersCloudSubscription_.get(), &UserListWatch::usersChanged, this, [this](const QList<User>& users) {
        users_ = users;
        syncCurrentUserFromCloudCache();
        isLoading_ = false;
        error_.reset();
        emit changed();
    });
    connect(usersCloudSubscription_.get(), &UserListWatch::failed, this, [this](const QString& error) {
        fail(QStringLiteral("Error loading cloud users: ") + error);
    });
}

void UserProvider::bindCurrentUserEmailForMobile(const QString& email)
{
    currentUserEmail_ = normalizedEmail(email);
    syncCurrentUserFromCloudCache();
    emit changed();
}

void UserProvider::syncCurrentUserFromCloudCache()
{
    std::optional<User> candidate;
    if (currentUserEmail_) {
        for (const User& user : users_) {
            if (user.email.trimmed().toLower() == *currentUserEmail_) {
                candidate = user;
                break;
            }
        }
    }
    if (!candidate && currentUser_) {
        for (const User& user : users_) {
            if (user.id == currentUser_->id) {
                candidate = user;
                break;
            }
        }
    }
    if (candidate) currentUser_ = candidate;
    else if (users_.isEmpty()) currentUser_.reset();
}

void UserProvider::dispose()
{
    if (usersCloudSubscription_) usersCloudSubscription_->cancel();
    usersCloudSubscription_.reset();
}
