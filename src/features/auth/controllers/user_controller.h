#pragma once

#include "core/database/pg_connection.h"
#include "core/permissions/permission_map.h"
#include "features/auth/models/attendance.h"
#include "features/auth/models/payment.h"
#include "core/models/role_permission_state.h"
#include "core/models/role_record.h"
#include "core/models/user.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

// What became of a password reset request.
enum class PasswordResetOutcome {
    Sent,               // the mail API accepted the message; the new password is in force
    NoAccount,          // no active account has that e-mail
    MailNotConfigured,  // the installation has no mail API settings; nothing was sent
    MailFailed,         // the mail API refused the message or did not answer
};

// The SQL of accounts ("utilisateurs"), passwords and login, and of the
// tables around them: roles with their grants and the per-user overrides,
// daily attendance and employee payments. Instances hold no state: each
// thread uses its own connection (DatabaseHelper::getConnection), and the
// schema steps run once per database the process works with.
//
// Passwords are stored as lowercase hex SHA-256 of the installation's fixed
// salt followed by the password.
class UserController
{
public:
    std::shared_ptr<PgConnection> getConnection();

    // Accounts and passwords.
    std::optional<User> authenticate(const QString& username, const QString& password);
    // False for a wrong password or an inactive or unknown account; database
    // errors propagate.
    bool changePassword(qint64 userId, const QString& currentPassword, const QString& newPassword);
    // Mails a new password to the account; the new password replaces the old
    // one only once the mail API has accepted the message.
    bool requestPasswordReset(const QString& email);
    // The same, telling why nothing was sent; database errors propagate.
    PasswordResetOutcome sendPasswordReset(const QString& email);
    void createUser(const QString& username, const QString& email, const QString& password, const QString& role,
                    std::optional<qint64> depotId, double dailySalary);
    void updateUser(const User& user);
    void deleteUser(qint64 userId);  // deactivates; rows are never deleted
    // The account's warehouse, or none; an unknown account is an error.
    void setUserDepot(qint64 userId, std::optional<qint64> depotId);
    QList<User> getAllUsers();
    std::optional<User> getUserById(qint64 userId);

    // Roles, grants and overrides.
    QList<RoleRecord> getRoles();
    RolePermissionState loadRolePermissionState();
    void saveRolePermissionState(const QMap<QString, PermissionMap>& rolePermissions,
                                 const QList<RoleRecord>& roles,
                                 const QMap<qint64, PermissionMap>& userOverrides);

    // Attendance.
    QList<Attendance> getAttendancesForUser(qint64 userId, const QDateTime& start, const QDateTime& end);
    Attendance updateAttendance(const Attendance& attendance);
    void markMonthCalculated(qint64 userId, const QDateTime& month);
    int countEmployeesWithPendingPayroll(const QDateTime& month, std::optional<qint64> excludeUserId);

    // Employee payments.
    void recordPayment(qint64 userId, double amount, int month, int year, const std::optional<QString>& notes,
                       const QString& paymentMethod = QStringLiteral("cash"),
                       const QString& paymentScope = QStringLiteral("general_hr"));
    QList<Payment> getPaymentHistory(qint64 userId, std::optional<int> month = std::nullopt,
                                     std::optional<int> year = std::nullopt);
    QList<Payment> getPaymentsInRange(const QDateTime& start, const QDateTime& end,
                                      const QList<qint64>& userIds = {});
    // {"user_id", "total_paid", "payment_count"} per user, largest total first.
    QList<QVariantMap> getPaymentTotalsByUser(const QDateTime& start, const QDateTime& end,
                                              const QList<qint64>& userIds = {});

    // SHA-256 over salt + password, 64 lowercase hexadecimal digits.
    static QString hashPassword(const QString& password, const QString& salt);
    // 12 characters drawn uniformly by the system's secure generator.
    static QString generateRandomPassword();
    // How long the reset waits for the mail API (30 s unless changed).
    static void setMailTimeoutMs(int timeoutMs);

private:
    static QString fixedSalt();
    static bool passwordMatches(const QString& password, const QString& storedHash, const QVariant& rowSalt);

    static void ensurePaymentsSchema(PgConnection& connection);
    static void ensureRolePermissionSchema(PgConnection& connection);
    static void seedDefaultRolePermissionsIfEmpty(PgConnection& connection);
    static void ensureAttendanceSchema(PgConnection& connection);
    static void ensureAuthSchema(PgConnection& connection);
};
