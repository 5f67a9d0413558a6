/*
 * Holds the signed-in user, the account list, one user's attendance days and payments, and the
 * error and loading state the interface reads, filling them from UserController calls run on
 * worker threads. Every call goes through run(), which hands the worker's result back on the UI
 * thread, keeps the shared running_ counter raised for busy tasks and emits changed() when they
 * end; writeAccount adds a re-read of the account list after each account write. Per-list tickets
 * let only the newest request for logins, users, attendances and payments be applied, and logout()
 * bumps them all so late answers are dropped. On mobile the account list comes instead from a
 * hosted row watch wrapped by UserListWatch, and the current user is matched to it by e-mail, then
 * by id.
 */
#include "features/auth/providers/user_provider.h"

#include "core/database/database_connection_messages.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "core/permissions/permission_catalog.h"
#include "core/services/error_logger.h"
#include "core/services/online_sync/online_sync_gateway.h"
#include "features/pos/controllers/pos_controller.h"
#include "core/utils/worker_task.h"

#include <QDebug>
#include <QPointer>
#include <QtConcurrent>
#include <type_traits>

namespace {

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// Trims and lowercases so case and surrounding spaces never decide a match; blank text gives no
// e-mail at all rather than an empty one.
std::optional<QString> normalizedEmail(const QString& email)
{
    const QString text = email.trimmed().toLower();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// Calendar days only: two times on the same date compare equal whatever their hours.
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
    // One row that fails to convert discards the whole batch and reports failed, so listeners
    // never get a partial list.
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
    // Cancelling here stops the row watch before rows_ is destroyed with this object.
    cancel();
}

void UserListWatch::cancel()
{
    if (rows_) rows_->cancel();
}

std::unique_ptr<UserListWatch> UserMobileService::watchActiveUsers()
{
    // Watches "utilisateurs" rows keyed by id, filtered to active accounts.
    return std::make_unique<UserListWatch>(OnlineSyncGateway::instance().watchRowsForMobile(
        QStringLiteral("id"), QStringLiteral("utilisateurs"), {{QStringLiteral("is_active"), true}}));
}

// ---------------------------------------------------------------------------
// State holder
// ---------------------------------------------------------------------------

// What a login found, carried from the worker to the UI thread.
struct UserLoginOutcome
{
    std::optional<User> user;
    std::optional<RolePermissionState> permissions;
    std::optional<QString> failure;
};

// The account list as a worker read it, with the role grants in force.
struct UserProvider::UserList
{
    QList<User> users;
    std::optional<RolePermissionState> permissions;
    std::optional<QString> failure;
};

namespace {

std::optional<RolePermissionState> readPermissions(UserController& controller)
{
    try {
        return controller.loadRolePermissionState();
    } catch (const std::exception& error) {
        // The permissions in force stay as they were.
        qDebug().noquote() << QStringLiteral("Error loading role permissions: ") + errorText(error);
        // No value tells callers to leave the permissions in force untouched.
        return std::nullopt;
    }
}

UserLoginOutcome runLogin(const QString& username, const QString& password)
{
    UserLoginOutcome outcome;
    try {
        UserController controller;  // this thread's own connection
        outcome.user = controller.authenticate(username, password);
        // Permissions are read only after a match; an unknown user or wrong password leaves user,
        // permissions and failure all empty, which applyLogin reports as invalid credentials.
        if (outcome.user) outcome.permissions = readPermissions(controller);
    } catch (const std::exception& error) {
        // Database errors reach the user as the friendly connection message, not the raw driver
        // text.
        outcome.failure = DatabaseConnectionMessages::friendly(errorText(error));
    }
    return outcome;
}

void putInForce(const RolePermissionState& state)
{
    // Replaces, not merges, what the permission service holds: the merged role grants plus the
    // per-user overrides.
    AppPermissionService::replaceRuntimePermissions(mergeRolePermissionsFromState(state), state.userOverrides);
}

}  // namespace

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
    // A counter rather than a flag, so overlapping busy tasks keep the loading state until the
    // last one ends; starting a task also clears the previous error.
    ++running_;
    error_.reset();
    emit changed();
}

void UserProvider::end()
{
    --running_;
    emit changed();
}

// Runs `work` on a worker; `apply` gets its finished future on this
// object's thread, while this object lives, and gives the caller's result.
// A busy task raises the loading flag until `apply` is done, also when it
// fails; a quiet one emits changed() itself when it changes something.
template <typename R, typename Work, typename Apply>
QFuture<R> UserProvider::run(bool busy, Work&& work, Apply&& apply)
{
    if (busy) begin();
    auto future = quill::runOnWorker(std::forward<Work>(work));
    using Done = decltype(future);
    return future.then(quill::uiThread(), [this, alive = QPointer<QObject>(this), busy,
                                           apply = std::forward<Apply>(apply)](Done done) -> R {
        // The provider was destroyed before the answer came back, so the continuation fails
        // instead of touching freed members.
        if (!alive) throw quill::Gone();
        // apply's exception is held so end() runs on both paths before it is rethrown into the
        // caller's future; without this a failing apply would leave running_ raised.
        std::exception_ptr failure;
        if constexpr (std::is_void_v<R>) {
            try {
                apply(std::move(done));
            } catch (...) {
                failure = std::current_exception();
            }
            if (busy) end();
            if (failure) std::rethrow_exception(failure);
        } else {
            // Held in an optional because R need not be default-constructible.
            std::optional<R> result;
            try {
                result.emplace(apply(std::move(done)));
            } catch (...) {
                failure = std::current_exception();
            }
            if (busy) end();
            if (failure) std::rethrow_exception(failure);
            return std::move(*result);
        }
    });
}

void UserProvider::applyUserList(const UserList& list)
{
    // On failure the old list and permissions stay; only error_ changes.
    if (list.failure) {
        error_ = QStringLiteral("Error loading users: ") + *list.failure;
        return;
    }
    users_ = list.users;
    if (list.permissions) putInForce(*list.permissions);
}

// An account write, then the account list read after it. The list read
// after the write is the newest one asked for at that moment, so it takes
// the list's ticket; it is read even when the write failed, since it
// replaces any load the write overtook.
template <typename Write, typename Applied>
QFuture<void> UserProvider::writeAccount(const QString& failurePrefix, Write&& write, Applied&& applied)
{
    // The ticket is taken when the write is asked, so a loadUsers started after it wins over this
    // write's list.
    const quint64 ticket = ++usersTicket_;
    struct Outcome
    {
        std::exception_ptr failure;
        UserList list;
    };
    return run<void>(
        true,
        [write = std::forward<Write>(write)] {
            Outcome outcome;
            try {
                // The write's exception is held rather than thrown so the list read below still
                // happens.
                write();
            } catch (...) {
                outcome.failure = std::current_exception();
            }
            outcome.list = readUserList();
            return outcome;
        },
        [this, ticket, failurePrefix, applied = std::forward<Applied>(applied)](QFuture<Outcome> done) {
            const Outcome outcome = done.takeResult();
            // The list is applied before the failure is rethrown, so a failed write still
            // refreshes users_ when its ticket is current.
            if (ticket == usersTicket_) applyUserList(outcome.list);
            if (outcome.failure) {
                error_ = failurePrefix + quill::failureText(outcome.failure);
                std::rethrow_exception(outcome.failure);
            }
            // Runs only after a successful write, once the new list is in place.
            applied();
        });
}

UserProvider::UserList UserProvider::readUserList()
{
    UserList list;
    try {
        // Built on the worker thread so it uses that thread's own connection.
        UserController controller;
        list.users = controller.getAllUsers();
        list.permissions = readPermissions(controller);
    } catch (const std::exception& error) {
        list.failure = errorText(error);
    }
    return list;
}

// Three outcomes: a database failure keeps its message, no user means wrong credentials, and a
// match becomes the current user.
bool UserProvider::applyLogin(const UserLoginOutcome& outcome)
{
    if (outcome.failure) {
        error_ = *outcome.failure;
        return false;
    }
    if (!outcome.user) {
        error_ = QStringLiteral("Invalid username or password");
        return false;
    }
    // The user's rights are in force before anybody sees the user.
    if (outcome.permissions) putInForce(*outcome.permissions);
    currentUser_ = outcome.user;
    return true;
}

QFuture<bool> UserProvider::loginAsync(const QString& username, const QString& password)
{
    // The ticket is bumped before the worker starts, so a second login or a logout asked meanwhile
    // makes this answer stale.
    const quint64 ticket = ++loginTicket_;
    return run<bool>(true, [username, password] { return runLogin(username, password); },
                     [this, ticket](QFuture<UserLoginOutcome> done) {
                         // A newer login (or a logout) was asked meanwhile: it decides.
                         if (ticket != loginTicket_) return false;
                         return applyLogin(done.takeResult());
                     });
}

bool UserProvider::login(const QString& username, const QString& password)
{
    const quint64 ticket = ++loginTicket_;
    begin();
    // The SQL still runs on a worker; only the caller waits.
    const UserLoginOutcome outcome = QtConcurrent::run([username, password] { return runLogin(username, password); })
                                     .result();
    // A stale ticket short-circuits applyLogin, so neither currentUser_ nor error_ change and the
    // call returns false.
    const bool ok = ticket == loginTicket_ && applyLogin(outcome);
    end();
    return ok;
}

void UserProvider::logout()
{
    const std::optional<qint64> previous = currentUser_ ? std::optional<qint64>(currentUser_->id) : std::nullopt;
    // The mobile stream goes first so no late list refills users_ after it is cleared below;
    // stopWaitingForCloudUsers then releases the loading count its wait held.
    if (usersCloudSubscription_) usersCloudSubscription_->cancel();
    usersCloudSubscription_.reset();
    stopWaitingForCloudUsers();
    // Answers still on their way belong to the session that ends here.
    ++loginTicket_;
    ++usersTicket_;
    ++attendancesTicket_;
    ++paymentsTicket_;
    currentUser_.reset();
    error_.reset();
    users_.clear();
    attendances_.clear();
    payments_.clear();
    currentUserEmail_.reset();
    AppPermissionService::clearRuntimePermissions();
    if (previous) {
        // Closing the user's terminal sessions is not waited for.
        const qint64 userId = *previous;
        (void)QtConcurrent::run([userId] {
            try {
                PosController().recordLogoutForUser(userId);
            } catch (const std::exception& error) {
                // Failures are only logged; nothing reaches error_ or the caller, who has already
                // returned.
                ErrorLogger::logError(error, QStringLiteral("PosController.recordLogoutForUser"));
            }
        });
    }
    emit changed();
}

void UserProvider::setCurrentUser(const User& user)
{
    currentUser_ = user;
    // A blank e-mail keeps the previously bound one rather than clearing it.
    if (const auto email = normalizedEmail(user.email)) currentUserEmail_ = email;
    emit changed();
}

QFuture<void> UserProvider::loadUsers()
{
    const quint64 ticket = ++usersTicket_;
    // readUserList catches its own errors, so this apply never throws; failures arrive as
    // list.failure and land in error_.
    return run<void>(true, [] { return readUserList(); }, [this, ticket](QFuture<UserList> done) {
        if (ticket == usersTicket_) applyUserList(done.takeResult());
    });
}

QFuture<void> UserProvider::loadRolePermissions()
{
    // A quiet task: no loading state, and no changed() is emitted even when the permissions in
    // force change.
    return run<void>(false, [] { return UserController().loadRolePermissionState(); },
                     [](QFuture<RolePermissionState> done) {
                         if (const std::exception_ptr failure = quill::failureOf(done)) {
                             // The permissions in force stay as they were.
                             qDebug().noquote() << QStringLiteral("Error loading role permissions: ")
                                                       + quill::failureText(failure);
                             return;
                         }
                         putInForce(done.result());
                     });
}

QFuture<std::optional<User>> UserProvider::getUserById(qint64 userId)
{
    // A failure resolves the future to no user, with error_ set and changed() emitted, instead of
    // failing it.
    return run<std::optional<User>>(false, [userId] { return UserController().getUserById(userId); },
                                    [this](QFuture<std::optional<User>> done) -> std::optional<User> {
                                        if (const std::exception_ptr failure = quill::failureOf(done)) {
                                            error_ = QStringLiteral("Error getting user by ID: ")
                                                     + quill::failureText(failure);
                                            emit changed();
                                            return std::nullopt;
                                        }
                                        return done.result();
                                    });
}

QFuture<bool> UserProvider::changePassword(const QString& currentPassword, const QString& newPassword)
{
    // No worker starts without a signed-in user; the future is already resolved to false.
    if (!currentUser_) {
        error_ = QStringLiteral("No user is logged in");
        emit changed();
        return QtFuture::makeReadyFuture(false);
    }
    const qint64 userId = currentUser_->id;
    return run<bool>(
        true,
        [userId, currentPassword, newPassword] {
            return UserController().changePassword(userId, currentPassword, newPassword);
        },
        [this](QFuture<bool> done) {
            if (const std::exception_ptr failure = quill::failureOf(done)) {
                error_ = QStringLiteral("Error changing password: ") + quill::failureText(failure);
                return false;
            }
            const bool changed = done.result();
            // Every false answer from the controller gets this one message.
            if (!changed) error_ = QStringLiteral("Current password is incorrect");
            return changed;
        });
}

QString UserProvider::passwordResetFailureText(PasswordResetOutcome outcome)
{
    switch (outcome) {
    case PasswordResetOutcome::Sent:
        // Sent has no failure text; the trailing return answers values outside the enum.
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
    // The returned future is dropped; the caller learns the result only through done, which gets
    // false on a database failure as well as on any outcome other than Sent.
    run<void>(true, [email] { return UserController().sendPasswordReset(email); },
              [this, done = std::move(done)](QFuture<PasswordResetOutcome> answer) {
                  bool sent = false;
                  if (const std::exception_ptr failure = quill::failureOf(answer)) {
                      const QString text = quill::failureText(failure);
                      qDebug().noquote() << QStringLiteral("Password reset error: ") + text;
                      error_ = QStringLiteral("Error requesting password reset: ")
                               + DatabaseConnectionMessages::friendly(text);
                  } else {
                      sent = answer.result() == PasswordResetOutcome::Sent;
                      if (!sent) error_ = passwordResetFailureText(answer.result());
                  }
                  if (done) done(sent);
              });
}

QFuture<void> UserProvider::createUser(const QString& username, const QString& email, const QString& password,
                                       const QString& role, std::optional<qint64> depotId, double dailySalary)
{
    // [=] copies every argument into the worker lambda, so the caller's strings may go away before
    // it runs.
    return writeAccount(
        QStringLiteral("Error creating user: "),
        [=] { UserController().createUser(username, email, password, role, depotId, dailySalary); }, [] {});
}

QFuture<void> UserProvider::updateUser(const User& user)
{
    return writeAccount(QStringLiteral("Error updating user: "), [user] { UserController().updateUser(user); },
                        [this, user] {
                            // Keeps the signed-in user's copy in step when the edited account is
                            // their own.
                            if (currentUser_ && currentUser_->id == user.id) currentUser_ = user;
                        });
}

QFuture<void> UserProvider::deleteUser(qint64 userId)
{
    return writeAccount(QStringLiteral("Error deactivating user: "),
                        [userId] { UserController().deleteUser(userId); }, [] {});
}

QFuture<void> UserProvider::assignUserToDepot(qint64 userId, qint64 depotId)
{
    // Depot changes do not re-read the account list, so users_ keeps the old depot until the next
    // load.
    return run<void>(true, [userId, depotId] { UserController().setUserDepot(userId, depotId); },
                     [this](QFuture<void> done) {
                         if (const std::exception_ptr failure = quill::failureOf(done)) {
                             // Unlike the other writes, the message carries no prefix.
                             error_ = quill::failureText(failure);
                             std::rethrow_exception(failure);
                         }
                     });
}

QFuture<void> UserProvider::removeUserFromDepot(qint64 userId)
{
    return run<void>(true, [userId] { UserController().setUserDepot(userId, std::nullopt); },
                     [this](QFuture<void> done) {
                         if (const std::exception_ptr failure = quill::failureOf(done)) {
                             error_ = quill::failureText(failure);
                             std::rethrow_exception(failure);
                         }
                     });
}

QFuture<void> UserProvider::loadAttendancesForUser(qint64 userId, const QDateTime& start, const QDateTime& end)
{
    const quint64 ticket = ++attendancesTicket_;
    return run<void>(true, [=] { return UserController().getAttendancesForUser(userId, start, end); },
                     [this, ticket](QFuture<QList<Attendance>> done) {
                         // A stale answer is dropped even when it failed, so an old error never
                         // replaces a newer load's state.
                         if (ticket != attendancesTicket_) return;
                         if (const std::exception_ptr failure = quill::failureOf(done)) {
                             error_ = QStringLiteral("Error loading attendances: ") + quill::failureText(failure);
                             return;
                         }
                         attendances_ = done.takeResult();
                     });
}

QFuture<Attendance> UserProvider::updateAttendance(const Attendance& attendance)
{
    // Cleared up front because this quiet task never goes through begin(), which would otherwise
    // clear it.
    error_.reset();
    return run<Attendance>(false, [attendance] { return UserController().updateAttendance(attendance); },
                           [this](QFuture<Attendance> done) {
                               if (const std::exception_ptr failure = quill::failureOf(done)) {
                                   error_ = QStringLiteral("Error updating attendance: ") + quill::failureText(failure);
                                   emit changed();
                                   std::rethrow_exception(failure);
                               }
                               const Attendance saved = done.result();
                               // Finds the row for the same user and calendar day: saving user 7's
                               // row for a given date replaces user 7's existing row for that date
                               // whatever its time, otherwise the saved row is appended.
                               qsizetype found = -1;
                               for (qsizetype k = 0; k < attendances_.size(); ++k) {
                                   if (attendances_[k].userId == saved.userId && sameDay(attendances_[k].date, saved.date)) {
                                       found = k;
                                       break;
                                   }
                               }
                               if (found < 0) attendances_ << saved;
                               else attendances_[found] = saved;
                               emit changed();
                               return saved;
                           });
}

QFuture<void> UserProvider::markMonthCalculated(qint64 userId, const QDateTime& month)
{
    return run<void>(true, [userId, month] { UserController().markMonthCalculated(userId, month); },
                     [this, userId, month](QFuture<void> done) {
                         if (const std::exception_ptr failure = quill::failureOf(done)) {
                             error_ = QStringLiteral("Error marking month calculated: ") + quill::failureText(failure);
                             std::rethrow_exception(failure);
                         }
                         // The local copies get this machine's clock at the moment the answer
                         // arrives.
                         const QDateTime now = QDateTime::currentDateTime();
                         for (Attendance& day : attendances_) {
                             // Only that user's days in the same year and month are marked; other
                             // months and users are left as they were.
                             if (day.userId == userId && sameMonth(day.date, month))
                                 day = day.copyWith({.monthCalculated = true, .calculatedAt = now});
                         }
                     });
}

QFuture<int> UserProvider::countEmployeesWithPendingPayroll(const QDateTime& month)
{
    // The logged-in user is never counted.
    const std::optional<qint64> exclude = currentUser_ ? std::optional<qint64>(currentUser_->id) : std::nullopt;
    return run<int>(false, [month, exclude] { return UserController().countEmployeesWithPendingPayroll(month, exclude); },
                    [this](QFuture<int> done) {
                        if (const std::exception_ptr failure = quill::failureOf(done)) {
                            error_ = QStringLiteral("Error counting pending payroll: ") + quill::failureText(failure);
                            emit changed();
                            // A failure counts as zero pending employees, with error_ set and
                            // changed() emitted.
                            return 0;
                        }
                        return done.result();
                    });
}

QFuture<void> UserProvider::recordPayment(qint64 userId, int month, int year, double amount,
                                          const std::optional<QString>& notes, const QString& paymentMethod,
                                          const QString& paymentScope)
{
    // No list is refreshed; payments_ stays as it was until loadPaymentHistory runs again.
    return run<void>(
        true,
        [=] { UserController().recordPayment(userId, amount, month, year, notes, paymentMethod, paymentScope); },
        [this](QFuture<void> done) {
            if (const std::exception_ptr failure = quill::failureOf(done)) {
                error_ = QStringLiteral("Error recording payment: ") + quill::failureText(failure);
                std::rethrow_exception(failure);
            }
        });
}

QFuture<void> UserProvider::loadPaymentHistory(qint64 userId, std::optional<int> month, std::optional<int> year)
{
    const quint64 ticket = ++paymentsTicket_;
    return run<void>(true, [=] { return UserController().getPaymentHistory(userId, month, year); },
                     [this, ticket](QFuture<QList<Payment>> done) {
                         // Same stale-ticket rule as attendances: the newest history request alone
                         // fills payments_.
                         if (ticket != paymentsTicket_) return;
                         if (const std::exception_ptr failure = quill::failureOf(done)) {
                             error_ = QStringLiteral("Error loading payment history: ") + quill::failureText(failure);
                             return;
                         }
                         payments_ = done.takeResult();
                     });
}

std::optional<User> UserProvider::loadCurrentUserFromCloudForMobile(const QString& email)
{
    // The e-mail is bound before the lookup, so later stream updates match on it even when this
    // lookup fails.
    currentUserEmail_ = normalizedEmail(email);
    begin();
    std::optional<User> user;
    try {
        if (currentUserEmail_) {
            // The cached list is tried first; the hosted fetch runs only without a match, and runs
            // on the calling thread, which waits for it.
            for (const User& candidate : users_) {
                if (candidate.email.trimmed().toLower() == *currentUserEmail_) {
                    user = candidate;
                    break;
                }
            }
        }
        if (!user) user = OnlineSyncGateway::instance().fetchUtilisateurByEmailForMobile(email);
        // A fetch that finds nobody clears the current user.
        currentUser_ = user;
    } catch (const std::exception& error) {
        error_ = QStringLiteral("Error loading cloud user: ") + errorText(error);
        user.reset();
    }
    end();
    return user;
}

void UserProvider::stopWaitingForCloudUsers()
{
    // The flag makes the release happen once per wait, whichever of the first list, a failure, a
    // restart, logout or dispose comes first.
    if (!waitingForCloudUsers_) return;
    waitingForCloudUsers_ = false;
    // No changed() here; each caller emits it.
    --running_;
}

void UserProvider::startUsersCloudStreamForMobile()
{
    // A restart drops the earlier subscription and releases its pending wait, so running_ stays
    // balanced.
    if (usersCloudSubscription_) usersCloudSubscription_->cancel();
    usersCloudSubscription_.reset();
    stopWaitingForCloudUsers();
    begin();
    // The begin() above stays in force until the first list or failure arrives.
    waitingForCloudUsers_ = true;
    usersCloudSubscription_ = UserMobileService::watchActiveUsers();
    connect(usersCloudSubscription_.get(), &UserListWatch::usersChanged, this, [this](const QList<User>& users) {
        users_ = users;
        syncCurrentUserFromCloudCache();
        stopWaitingForCloudUsers();
        error_.reset();
        emit changed();
    });
    connect(usersCloudSubscription_.get(), &UserListWatch::failed, this, [this](const QString& error) {
        error_ = QStringLiteral("Error loading cloud users: ") + error;
        stopWaitingForCloudUsers();
        emit changed();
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
    // The bound e-mail is tried first, then the current user's id, so an account whose e-mail
    // changed is still found.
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
    // With no match the current user is kept, unless the list is empty, which clears it.
    if (candidate) currentUser_ = candidate;
    else if (users_.isEmpty()) currentUser_.reset();
}

void UserProvider::dispose()
{
    // The same teardown as logout without clearing users or the session; the destructor runs it
    // too.
    if (usersCloudSubscription_) usersCloudSubscription_->cancel();
    usersCloudSubscription_.reset();
    stopWaitingForCloudUsers();
}
