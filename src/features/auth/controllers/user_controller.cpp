/*
 * Handles user accounts, password checks and resets, roles with their permission grants and
 * per-user overrides, daily attendance and payroll payments, all through SQL on a PostgreSQL
 * connection. Every public method gets its connection from getConnection, which holds one
 * process-wide mutex while it runs the schema steps once per database endpoint, then hands the
 * connection back. Passwords are stored as the SHA-256 hex of salt plus password; a successful
 * login or password change rewrites the row to the installation's fixed salt, and a reset mails a
 * fresh random password before storing it. Readers mostly log failures and return an empty result,
 * while most writers log and rethrow with a prefixed message.
 */
#include "features/auth/controllers/user_controller.h"

#include "core/config/installation_settings.h"
#include "core/database/database_helper.h"
#include "core/helpers/value_helpers.h"
#include "core/permissions/app_permission_service.h"
#include "core/permissions/permission_catalog.h"
#include "core/services/mail/transactional_mail_client.h"
#include "core/services/online_sync/online_sync_gateway.h"
#include "core/models/date_values.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QUrl>
#include <atomic>
#include <stdexcept>

namespace {

// Shared by every instance for the life of the process, and by the threads
// that use them (the reset runs on a worker): guarded by the mutex.
struct SharedState
{
    QMutex mutex;
    QString schemaTarget;  // the database the finished steps below were run on
    // Each flag records that one ensure step finished on schemaTarget. A flag stays false if its
    // step threw, so the next getConnection retries that step.
    bool paymentsReady = false;
    bool rolesReady = false;
    bool attendanceReady = false;
    bool authReady = false;
};

// Function-local static: built on first use and the same object for every caller after that.
SharedState& shared()
{
    static SharedState state;
    return state;
}

// Process-wide mail timeout in milliseconds, starting at the mail client's default.
// setMailTimeoutMs stores into it and sendPasswordReset reads it for each message; because it is
// atomic, neither side needs a lock.
std::atomic<int>& mailTimeoutMs()
{
    static std::atomic<int> timeout{TransactionalMailClient::kDefaultTimeoutMs};
    return timeout;
}

// Returns false when the base URL, key or secret is empty, or when the send URL built from the
// base is invalid or has no scheme. sendPasswordReset checks this before it generates a password.
bool mailServiceConfigured()
{
    // The same settings the mail client needs before it sends anything.
    const InstallationSettings& settings = InstallationSettings::instance();
    // Trailing slashes are stripped one at a time, so a base ending in two slashes loses both and
    // the path below is joined with a single slash. A base made only of blanks and slashes ends up
    // empty and fails the next check.
    QString base = settings.mailApiBaseUrl().trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    if (base.isEmpty() || settings.mailApiKey().isEmpty() || settings.mailApiSecret().isEmpty()) return false;
    // The scheme test rejects a base such as a bare host name, which QUrl can still accept as a
    // valid relative URL.
    const QUrl url(base + QStringLiteral("/v3.1/send"));
    return url.isValid() && !url.scheme().isEmpty();
}

// Writes one log line through qDebug, without the quotes it would otherwise put around a QString.
void console(const QString& line)
{
    qDebug().noquote() << line;
}

// Reads what() as UTF-8 for the log lines and rethrown messages below.
QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// The current local time as text in the format authvalues::isoText produces. It fills created_at,
// last_login, payment_date and calculated_at.
QString nowIso()
{
    return authvalues::isoText(QDateTime::currentDateTime());
}

// Drops the time of day so the value names the whole day: a date-time at any hour becomes that
// date at midnight, which updateAttendance then casts to ::date.
QString dayIso(const QDateTime& value)
{
    return authvalues::isoText(QDateTime(value.date(), QTime(0, 0)));
}

QVariant optionalId(const std::optional<qint64>& id)
{
    // An empty optional becomes a null QVariant, which is what depot_id receives when no depot is
    // set.
    return id ? QVariant(*id) : QVariant();
}

// Copies the ids into a QVariantList, the form in which the ANY(@user_ids) parameter is passed.
QVariantList idList(const QList<qint64>& ids)
{
    QVariantList list;
    for (qint64 id : ids) list << id;
    return list;
}

// Builds the reset message as a plain-text part and an HTML part with the same wording. Only the
// HTML part escapes the username, the password and the signature, since the text part is not
// markup.
MailMessage passwordResetMessage(const QString& email, const QString& username, const QString& password)
{
    const MailAddress sender = TransactionalMailClient::defaultSender();
    // With no sender name the signature is just "Support Team"; with one it is that name followed
    // by " Support Team".
    const QString signature = sender.name.isEmpty() ? QStringLiteral("Support Team")
                                                    : sender.name + QStringLiteral(" Support Team");
    MailMessage message;
    message.from = sender;
    message.to = {{email, username}};
    message.subject = QStringLiteral("Your New Password");
    message.textPart =
        QStringLiteral("Dear ") + username + QStringLiteral(",\n\n")
        + QStringLiteral("A password reset request was made for your account. Your new password is:\n\n")
        + password + QStringLiteral("\n\n")
        + QStringLiteral("Please log in using this password and change it immediately in your account settings "
                         "for security purposes.\n\n")
        + QStringLiteral("If you did not request this change, please contact support immediately.\n\n")
        + QStringLiteral("Best regards,\n") + signature;
    // Escaping keeps characters such as < or & in a username from being read as HTML tags or
    // entities in the message body.
    const QString name = username.toHtmlEscaped();
    message.htmlPart =
        QStringLiteral("<h3>Password Reset</h3>")
        + QStringLiteral("<p>Dear ") + name + QStringLiteral(",</p>")
        + QStringLiteral("<p>A password reset request was made for your account. Your new password is:</p>")
        + QStringLiteral("<p><strong>") + password.toHtmlEscaped() + QStringLiteral("</strong></p>")
        + QStringLiteral("<p>Please log in using this password and change it immediately in your account settings "
                         "for security purposes.</p>")
        + QStringLiteral("<p>If you did not request this change, please contact support immediately.</p>")
        + QStringLiteral("<p>Best regards,<br>") + signature.toHtmlEscaped() + QStringLiteral("</p>");
    return message;
}

}  // namespace

// ---------------------------------------------------------------------------
// Connection and schema steps
// ---------------------------------------------------------------------------

std::shared_ptr<PgConnection> UserController::getConnection()
{
    // Each thread works on its own connection; only the memo of the schema
    // steps is shared. The steps are remembered per database: pointing the
    // program at another database runs them again there.
    std::shared_ptr<PgConnection> connection = DatabaseHelper::getConnection();
    // The endpoint text is the key of the memo: two connections to the same endpoint share one run
    // of the schema steps.
    const QString target = connection->endpoint();
    SharedState& state = shared();
    QMutexLocker lock(&state.mutex);
    // Switching endpoint clears all four flags first, so the new database gets every step, in the
    // same order as on the first run.
    if (target != state.schemaTarget) {
        state.schemaTarget = target;
        state.paymentsReady = state.rolesReady = state.attendanceReady = state.authReady = false;
    }
    // A second thread waits here until the first has run the steps.
    if (!state.paymentsReady) {
        // The steps run in this order: payments, then roles and permissions, then attendance, then
        // the salt column. If one throws, the locker releases the mutex, the earlier flags stay
        // set and the exception reaches the caller.
        ensurePaymentsSchema(*connection);
        state.paymentsReady = true;
    }
    if (!state.rolesReady) {
        ensureRolePermissionSchema(*connection);
        state.rolesReady = true;
    }
    if (!state.attendanceReady) {
        ensureAttendanceSchema(*connection);
        state.attendanceReady = true;
    }
    if (!state.authReady) {
        ensureAuthSchema(*connection);
        state.authReady = true;
    }
    return connection;
}

// Creates the payments table if it is missing, adds payment_scope to an existing table that lacks
// it, then tags matching payout notes. Running all three again changes nothing further.
void UserController::ensurePaymentsSchema(PgConnection& c)
{
    c.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS payments ("
        " id SERIAL PRIMARY KEY,"
        " user_id INTEGER REFERENCES utilisateurs(id) ON DELETE CASCADE,"
        " amount DECIMAL(10, 2) NOT NULL,"
        " payment_date TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,"
        " month INTEGER,"
        " year INTEGER,"
        " notes TEXT,"
        " payment_method VARCHAR(50) DEFAULT 'cash',"
        " transaction_id VARCHAR(255),"
        " payment_scope VARCHAR(50) DEFAULT 'general_hr',"
        " created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)"));
    // CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so this statement is what
    // gives such a table the payment_scope column.
    c.execute(QStringLiteral("ALTER TABLE payments ADD COLUMN IF NOT EXISTS payment_scope VARCHAR(50) DEFAULT 'general_hr'"));
    // Rows that are unscoped or general_hr and whose notes begin with "Service technician payout"
    // or contain "service payout", ignoring case, move to service_technician. That is the scope
    // the range queries further down filter on.
    c.execute(QStringLiteral(
        "UPDATE payments SET payment_scope = 'service_technician' "
        "WHERE (payment_scope IS NULL OR payment_scope = 'general_hr') "
        "AND (notes ILIKE 'Service technician payout%' OR notes ILIKE '%service payout%')"));
}

// Creates the role tables, renames the 'caissier' role to 'cashier' in users and grants, and drops
// the users' role check constraint when it exists. It then upserts the five built-in roles and
// seeds grants into role_permissions only while that table is empty.
void UserController::ensureRolePermissionSchema(PgConnection& c)
{
    c.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS roles ("
        " id VARCHAR(64) PRIMARY KEY,"
        " name VARCHAR(100) NOT NULL,"
        " color_hex VARCHAR(7) NOT NULL DEFAULT '#14B8A6',"
        " is_builtin BOOLEAN NOT NULL DEFAULT FALSE)"));
    c.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS role_permissions ("
        " role_id VARCHAR(64) NOT NULL REFERENCES roles(id) ON DELETE CASCADE,"
        " perm_key VARCHAR(120) NOT NULL,"
        " is_granted BOOLEAN NOT NULL DEFAULT FALSE,"
        " updated_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,"
        " PRIMARY KEY (role_id, perm_key))"));
    c.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS user_permission_overrides ("
        " user_id INTEGER NOT NULL REFERENCES utilisateurs(id) ON DELETE CASCADE,"
        " perm_key VARCHAR(120) NOT NULL,"
        " is_granted BOOLEAN NOT NULL DEFAULT FALSE,"
        " updated_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,"
        " PRIMARY KEY (user_id, perm_key))"));

    // LOWER makes the match ignore case, so 'Caissier' or 'CAISSIER' is rewritten too.
    c.execute(QStringLiteral("UPDATE utilisateurs SET role = 'cashier' WHERE LOWER(role) = 'caissier'"));

    // The constraint is looked up on the utilisateurs table itself. When it exists it is dropped,
    // and utilisateurs.role is no longer held to it.
    const bool hasRoleCheck = !c.execute(QStringLiteral(
        "SELECT 1 FROM pg_constraint "
        "WHERE conname = 'utilisateurs_role_check' AND conrelid = 'utilisateurs'::regclass")).isEmpty();
    if (hasRoleCheck)
        c.execute(QStringLiteral("ALTER TABLE utilisateurs DROP CONSTRAINT IF EXISTS utilisateurs_role_check"));

    // On conflict the name and colour are reset to these values and is_builtin is forced back to
    // TRUE. Edits to a built-in role's name or colour are therefore undone the next time this step
    // runs.
    c.execute(QStringLiteral(
        "INSERT INTO roles (id, name, color_hex, is_builtin) VALUES "
        "('admin', 'Administrator', '#EF4444', TRUE), "
        "('manager', 'Manager', '#3B82F6', TRUE), "
        "('cashier', 'Cashier', '#14B8A6', TRUE), "
        "('worker', 'Worker', '#64748B', TRUE), "
        "('technician', 'Technician', '#F59E0B', TRUE) "
        "ON CONFLICT (id) DO UPDATE SET name = EXCLUDED.name, color_hex = EXCLUDED.color_hex, is_builtin = TRUE"));

    // The 'caissier' grants are copied under 'cashier' before that role is deleted, because
    // deleting it first would cascade away its role_permissions rows. On a key both roles hold,
    // the 'caissier' value wins.
    c.execute(QStringLiteral(
        "INSERT INTO role_permissions (role_id, perm_key, is_granted, updated_at) "
        "SELECT 'cashier', perm_key, is_granted, updated_at FROM role_permissions WHERE role_id = 'caissier' "
        "ON CONFLICT (role_id, perm_key) DO UPDATE SET is_granted = EXCLUDED.is_granted, "
        "updated_at = EXCLUDED.updated_at"));
    c.execute(QStringLiteral("DELETE FROM roles WHERE id = 'caissier'"));

    // Seeding runs after the 'caissier' merge, so its count already sees the merged rows.
    seedDefaultRolePermissionsIfEmpty(c);
}

void UserController::seedDefaultRolePermissionsIfEmpty(PgConnection& c)
{
    // Seeding happens only while role_permissions has no rows at all. Once any role holds even one
    // grant, seeded or saved, this returns at once.
    const int count = int(quill::i(c.execute(QStringLiteral("SELECT COUNT(*)::int AS c FROM role_permissions")).scalar()));
    if (count >= 1) return;
    // Only admin, manager and cashier are seeded; worker and technician get no rows here.
    const QList<std::pair<QString, PermissionMap>> seeds = {
        {QStringLiteral("admin"), buildAdminPerms()},
        {QStringLiteral("manager"), buildManagerPerms()},
        {QStringLiteral("cashier"), buildCashierPerms()},
    };
    const QStringList keys = allPermissionKeys();
    for (const auto& [roleId, perms] : seeds) {
        for (const QString& key : keys) {
            // For K keys this inserts 3K rows, one per role and key. A key missing from the role's
            // map is stored as not granted, and DO NOTHING keeps any row already present.
            c.execute(QStringLiteral(
                          "INSERT INTO role_permissions (role_id, perm_key, is_granted, updated_at) "
                          "VALUES (@role_id, @perm_key, @is_granted, NOW()) "
                          "ON CONFLICT (role_id, perm_key) DO NOTHING"),
                      {{QStringLiteral("role_id"), roleId},
                       {QStringLiteral("perm_key"), key},
                       {QStringLiteral("is_granted"), perms.value(key, false)}});
        }
    }
}

// Creates the attendances table, adds the newer columns to an existing one, fills status from
// is_present and adds the status check once. It then calls DatabaseHelper::repairSerialIdSequences
// on attendances.
void UserController::ensureAttendanceSchema(PgConnection& c)
{
    c.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS attendances ("
        " id SERIAL PRIMARY KEY,"
        " user_id INTEGER NOT NULL REFERENCES utilisateurs(id),"
        " date DATE NOT NULL,"
        " is_present BOOLEAN NOT NULL DEFAULT TRUE,"
        " status VARCHAR(20) NOT NULL DEFAULT 'present',"
        " worked_hours NUMERIC(5, 2),"
        " expected_hours NUMERIC(5, 2) NOT NULL DEFAULT 8,"
        " notes TEXT,"
        " month_calculated BOOLEAN NOT NULL DEFAULT FALSE,"
        " calculated_at TIMESTAMP,"
        " CONSTRAINT unique_user_date UNIQUE (user_id, date))"));
    // Adding a column with NOT NULL DEFAULT gives existing rows 'present', so the update below
    // corrects the rows that were recorded absent.
    c.execute(QStringLiteral("ALTER TABLE attendances ADD COLUMN IF NOT EXISTS status VARCHAR(20) NOT NULL DEFAULT 'present'"));
    c.execute(QStringLiteral("ALTER TABLE attendances ADD COLUMN IF NOT EXISTS worked_hours NUMERIC(5, 2)"));
    c.execute(QStringLiteral("ALTER TABLE attendances ADD COLUMN IF NOT EXISTS expected_hours NUMERIC(5, 2) NOT NULL DEFAULT 8"));
    c.execute(QStringLiteral("ALTER TABLE attendances ADD COLUMN IF NOT EXISTS notes TEXT"));
    // A row with is_present FALSE but status 'present' becomes 'absent'. Rows already 'absent' or
    // 'half_day' are left alone, so this can run repeatedly.
    c.execute(QStringLiteral(
        "UPDATE attendances SET status = CASE WHEN is_present THEN 'present' ELSE 'absent' END "
        "WHERE status IS NULL OR (status = 'present' AND is_present = FALSE)"));
    // PostgreSQL's ADD CONSTRAINT has no IF NOT EXISTS form, so the existing constraint is looked
    // up first: adding it a second time would fail the step.
    const bool hasStatusCheck = !c.execute(QStringLiteral(
        "SELECT 1 FROM pg_constraint WHERE conname = 'attendances_status_check'")).isEmpty();
    if (!hasStatusCheck)
        c.execute(QStringLiteral(
            "ALTER TABLE attendances ADD CONSTRAINT attendances_status_check "
            "CHECK (status IN ('present', 'absent', 'half_day'))"));
    DatabaseHelper::repairSerialIdSequences({QStringLiteral("attendances")});
}

// Adds the nullable salt column, which authenticate and changePassword read and which the password
// writers fill.
void UserController::ensureAuthSchema(PgConnection& c)
{
    c.execute(QStringLiteral("ALTER TABLE utilisateurs ADD COLUMN IF NOT EXISTS salt VARCHAR(128)"));
}

// ---------------------------------------------------------------------------
// Passwords
// ---------------------------------------------------------------------------

QString UserController::hashPassword(const QString& password, const QString& salt)
{
    // Hashes the UTF-8 bytes of salt followed by password with SHA-256 and returns 64 lowercase
    // hex characters. The salt comes first, so swapping the two arguments gives a different hash.
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + password).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Each method here that stores a hash calls this before its own first query, so a missing salt
// stops it with an exception before any password is written.
QString UserController::fixedSalt()
{
    // Every stored hash depends on this value: without it nothing may be
    // hashed, or accounts would be rewritten with a salt that is lost later.
    const QString salt = InstallationSettings::instance().passwordSalt();
    if (salt.isEmpty()) throw std::runtime_error("The installation settings have no password salt");
    return salt;
}

// Draws 12 characters from a 66-character alphabet of letters, digits and four symbols, using the
// system random generator.
QString UserController::generateRandomPassword()
{
    static const QString alphabet =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$");
    const quint32 size = quint32(alphabet.size());
    // Reject the top of the range so that every character is equally likely.
    const quint64 limit = (quint64(1) << 32) - ((quint64(1) << 32) % size);
    QString password;
    while (password.size() < 12) {
        const quint32 draw = QRandomGenerator::system()->generate();
        if (draw >= limit) continue;
        password += alphabet.at(qsizetype(draw % size));
    }
    return password;
}

// Because the value is stored atomically, it applies to the next reset message sent from any
// thread. A message whose client was already built keeps the timeout it was built with.
void UserController::setMailTimeoutMs(int timeoutMs)
{
    mailTimeoutMs().store(timeoutMs);
}

// Tries the row's own salt first, then the installation salt, comparing with the stored hash
// trimmed of surrounding blanks. A row whose salt is null or empty goes straight to the fixed
// salt, which throws if it is unset.
bool UserController::passwordMatches(const QString& password, const QString& storedHash, const QVariant& rowSalt)
{
    const QString hash = storedHash.trimmed();
    const QString ownSalt = rowSalt.isNull() ? QString() : rowSalt.toString();
    if (!ownSalt.isEmpty() && hashPassword(password, ownSalt) == hash) return true;
    return hashPassword(password, fixedSalt()) == hash;
}

// ---------------------------------------------------------------------------
// Accounts
// ---------------------------------------------------------------------------

std::optional<User> UserController::authenticate(const QString& username, const QString& password)
{
    // Looks up an active user by exact username, checks the password, moves the row to the fixed
    // salt if needed, stamps last_login and returns the user. An unknown username, an inactive
    // account and a wrong password all give nullopt alike.
    auto c = getConnection();
    // The salt is read up front, so an installation without one fails here with an exception
    // instead of returning nullopt.
    const QString salt = fixedSalt();
    const QueryResult result = c->execute(
        QStringLiteral("SELECT * FROM utilisateurs WHERE username = @username AND is_active = true"),
        {{QStringLiteral("username"), username}});
    if (result.isEmpty()) return std::nullopt;
    const QVariantMap row = result.first();
    const QVariant hashValue = row.value(QStringLiteral("password_hash"));
    const QString storedHash = hashValue.isNull() ? QString() : hashValue.toString();
    const QVariant rowSalt = row.value(QStringLiteral("salt"));
    if (!passwordMatches(password, storedHash, rowSalt)) return std::nullopt;

    // Older rows carry a salt of their own or a hash with stray blanks:
    // bring them to the fixed salt now that the password is known.
    const QString fixedHash = hashPassword(password, salt);
    // Example: a row already on the fixed salt whose hash has a trailing space still matches after
    // trimming, but differs from fixedHash, so it is rewritten. A row on the fixed salt with an
    // exact hash is left as it is.
    if (rowSalt.isNull() || rowSalt.toString() != salt || storedHash != fixedHash) {
        c->execute(QStringLiteral("UPDATE utilisateurs SET salt = @salt, password_hash = @password_hash WHERE id = @id"),
                   {{QStringLiteral("salt"), salt},
                    {QStringLiteral("password_hash"), fixedHash},
                    {QStringLiteral("id"), row.value(QStringLiteral("id"))}});
    }
    c->execute(QStringLiteral("UPDATE utilisateurs SET last_login = @last_login WHERE id = @id"),
               {{QStringLiteral("last_login"), nowIso()}, {QStringLiteral("id"), row.value(QStringLiteral("id"))}});
    // The user is built from the row as read before the two updates above.
    return User::fromMap(row);
}

// Returns false when no active user has this id or when the current password does not match.
// Database and salt errors are logged and rethrown unchanged.
bool UserController::changePassword(qint64 userId, const QString& currentPassword, const QString& newPassword)
{
    try {
        auto c = getConnection();
        const QString salt = fixedSalt();
        const QueryResult result = c->execute(
            QStringLiteral("SELECT password_hash, salt FROM utilisateurs WHERE id = @id AND is_active = true"),
            {{QStringLiteral("id"), userId}});
        if (result.isEmpty()) return false;
        const QVariantMap row = result.first();
        const QVariant hashValue = row.value(QStringLiteral("password_hash"));
        if (!passwordMatches(currentPassword, hashValue.isNull() ? QString() : hashValue.toString(),
                             row.value(QStringLiteral("salt"))))
            return false;
        // The new password is stored under the fixed salt, whatever salt the row had before;
        // nothing here checks the new password's length or content.
        c->execute(QStringLiteral("UPDATE utilisateurs SET password_hash = @password_hash, salt = @salt WHERE id = @id"),
                   {{QStringLiteral("password_hash"), hashPassword(newPassword, salt)},
                    {QStringLiteral("salt"), salt},
                    {QStringLiteral("id"), userId}});
        return true;
    } catch (const std::exception& error) {
        // A database failure is not a wrong password: the caller says which.
        console(QStringLiteral("Change password error: ") + errorText(error));
        throw;
    }
}

// Reduces the outcomes to a bool: only Sent gives true. Any exception, including a missing salt,
// is logged and gives false.
bool UserController::requestPasswordReset(const QString& email)
{
    try {
        return sendPasswordReset(email) == PasswordResetOutcome::Sent;
    } catch (const std::exception& error) {
        console(QStringLiteral("Password reset error: ") + errorText(error));
        return false;
    }
}

// Returns NoAccount for an unknown or inactive email, and MailNotConfigured before any password is
// generated. It returns MailFailed when the send does not answer 200, and otherwise stores the
// mailed password.
PasswordResetOutcome UserController::sendPasswordReset(const QString& email)
{
    auto c = getConnection();
    const QString salt = fixedSalt();
    const QueryResult result = c->execute(
        QStringLiteral("SELECT id, username FROM utilisateurs WHERE email = @email AND is_active = true"),
        {{QStringLiteral("email"), email}});
    // The lookup comes before the configuration check, so an unknown email reports NoAccount even
    // when mail is not set up.
    if (result.isEmpty()) return PasswordResetOutcome::NoAccount;
    if (!mailServiceConfigured()) {
        console(QStringLiteral("Password reset error: Mail API is not configured"));
        return PasswordResetOutcome::MailNotConfigured;
    }
    const QVariantMap row = result.first();
    const QString username = quill::s(row.value(QStringLiteral("username")));
    const QString password = generateRandomPassword();

    // The new password replaces the old one only once the message is
    // accepted: an account whose mail never arrives keeps its password.
    const MailSendResult sent =
        TransactionalMailClient(mailTimeoutMs().load()).send(passwordResetMessage(email, username, password));
    // Any status other than exactly 200 counts as a failure. Status 0 is logged with the client's
    // error text; any other status is logged with the response body.
    if (sent.status != 200) {
        if (sent.status == 0) console(QStringLiteral("Password reset error: ") + sent.error);
        else console(QStringLiteral("Mailjet error: ") + QString::fromUtf8(sent.body));
        return PasswordResetOutcome::MailFailed;
    }
    // The same statement sets reset_token and reset_token_expiry to null alongside the new hash
    // and salt.
    const QueryResult updated = c->execute(
        QStringLiteral("UPDATE utilisateurs SET password_hash = @password_hash, salt = @salt, "
                       "reset_token = NULL, reset_token_expiry = NULL WHERE id = @id"),
        {{QStringLiteral("password_hash"), hashPassword(password, salt)},
         {QStringLiteral("salt"), salt},
         {QStringLiteral("id"), row.value(QStringLiteral("id"))}});
    // The mail went out with a password that is not stored: the account
    // was deactivated or removed meanwhile.
    return updated.affectedRows > 0 ? PasswordResetOutcome::Sent : PasswordResetOutcome::NoAccount;
}

// Inserts the user with the fixed salt, is_active true and no insurance dates, then gives the new
// id one 'absent' attendance row for each day of the current month. Any failure is logged and
// rethrown with a "Failed to create user" prefix.
void UserController::createUser(const QString& username, const QString& email, const QString& password,
                                const QString& role, std::optional<qint64> depotId, double dailySalary)
{
    try {
        auto c = getConnection();
        const QString salt = fixedSalt();
        // This runs before the transaction, on the attendances table that the month insert below
        // fills.
        DatabaseHelper::repairSerialIdSequences({QStringLiteral("attendances")});
        c->transaction([&](PgConnection& tx) {
            const QVariant userId = tx.execute(
                QStringLiteral(
                    "INSERT INTO utilisateurs (username, email, password_hash, salt, role, created_at, is_active, "
                    "depot_id, is_assured, assurance_start_date, last_assurance_payment, daily_salary) "
                    "VALUES (@username, @email, @password_hash, @salt, @role, @created_at, @is_active, @depot_id, "
                    "@is_assured, @assurance_start_date, @last_assurance_payment, @daily_salary) RETURNING id"),
                {{QStringLiteral("username"), username},
                 {QStringLiteral("email"), email},
                 {QStringLiteral("password_hash"), hashPassword(password, salt)},
                 {QStringLiteral("salt"), salt},
                 {QStringLiteral("role"), role},
                 {QStringLiteral("created_at"), nowIso()},
                 {QStringLiteral("is_active"), true},
                 {QStringLiteral("depot_id"), optionalId(depotId)},
                 {QStringLiteral("is_assured"), false},
                 {QStringLiteral("assurance_start_date"), QVariant()},
                 {QStringLiteral("last_assurance_payment"), QVariant()},
                 {QStringLiteral("daily_salary"), dailySalary}}).scalar();

            // first is day 1 of this month and last is one month later minus one day. In a 30-day
            // month that is day 30, so generate_series yields 30 rows; ON CONFLICT skips any day
            // the user already has.
            const QDate today = QDate::currentDate();
            const QDate first(today.year(), today.month(), 1);
            const QDate last = first.addMonths(1).addDays(-1);
            tx.execute(QStringLiteral(
                           "INSERT INTO attendances (user_id, date, is_present, status) "
                           "SELECT @user_id, generate_series(@start_date::date, @end_date::date, interval '1 day') "
                           "AS date, FALSE, 'absent' ON CONFLICT (user_id, date) DO NOTHING"),
                       {{QStringLiteral("user_id"), userId},
                        {QStringLiteral("start_date"), authvalues::isoText(QDateTime(first, QTime(0, 0)))},
                        {QStringLiteral("end_date"), authvalues::isoText(QDateTime(last, QTime(0, 0)))}});
        });
    } catch (const std::exception& error) {
        console(QStringLiteral("Create user error: ") + errorText(error));
        throw std::runtime_error("Failed to create user: " + std::string(error.what()));
    }
}

// Overwrites every listed column from the given user, including is_active and the insurance dates.
// Password and salt are untouched, and an id that matches no row updates nothing without raising
// an error.
void UserController::updateUser(const User& user)
{
    try {
        auto c = getConnection();
        c->execute(QStringLiteral(
                       "UPDATE utilisateurs SET username = @username, email = @email, role = @role, "
                       "is_active = @is_active, depot_id = @depot_id, is_assured = @is_assured, "
                       "assurance_start_date = @assurance_start_date, "
                       "last_assurance_payment = @last_assurance_payment, daily_salary = @daily_salary WHERE id = @id"),
                   {{QStringLiteral("username"), user.username},
                    {QStringLiteral("email"), user.email},
                    {QStringLiteral("role"), user.role},
                    {QStringLiteral("is_active"), user.isActive},
                    {QStringLiteral("depot_id"), optionalId(user.depotId)},
                    {QStringLiteral("is_assured"), user.isAssured},
                    {QStringLiteral("assurance_start_date"), authvalues::isoOrNull(user.assuranceStartDate)},
                    {QStringLiteral("last_assurance_payment"), authvalues::isoOrNull(user.lastAssurancePayment)},
                    {QStringLiteral("daily_salary"), user.dailySalary},
                    {QStringLiteral("id"), user.id}});
    } catch (const std::exception& error) {
        console(QStringLiteral("Update user error: ") + errorText(error));
        throw std::runtime_error("Failed to update user: " + std::string(error.what()));
    }
}

// Unlike most writers here, this has no catch: a database error reaches the caller as thrown, and
// a missing user throws "No such user".
void UserController::setUserDepot(qint64 userId, std::optional<qint64> depotId)
{
    auto c = getConnection();
    const QueryResult result =
        c->execute(QStringLiteral("UPDATE utilisateurs SET depot_id = @depot_id WHERE id = @user_id RETURNING id"),
                   {{QStringLiteral("depot_id"), optionalId(depotId)}, {QStringLiteral("user_id"), userId}});
    if (result.isEmpty()) throw std::runtime_error("No such user: " + std::to_string(userId));
    // Mirroring is requested only after the update returned a row, so an unknown id is never
    // queued.
    OnlineSyncGateway::instance().mirrorLocalRowInBackground(QStringLiteral("utilisateurs"), userId);
}

// Deactivates the account instead of deleting the row. Rows in payments, attendances and overrides
// that point at it stay in place, and authenticate no longer finds the user.
void UserController::deleteUser(qint64 userId)
{
    try {
        auto c = getConnection();
        c->execute(QStringLiteral("UPDATE utilisateurs SET is_active = false WHERE id = @id"),
                   {{QStringLiteral("id"), userId}});
    } catch (const std::exception& error) {
        console(QStringLiteral("Delete user error: ") + errorText(error));
        throw std::runtime_error("Failed to delete user: " + std::string(error.what()));
    }
}

QList<User> UserController::getAllUsers()
{
    try {
        auto c = getConnection();
        // Inactive users are left out except workers, which are listed whether active or not, so a
        // worker passed to deleteUser still appears here.
        const QueryResult result =
            c->execute(QStringLiteral("SELECT * FROM utilisateurs WHERE is_active = true OR role = 'worker'"));
        QList<User> users;
        for (const QVariantMap& row : result.rows) users << User::fromMap(row);
        return users;
    } catch (const std::exception& error) {
        console(QStringLiteral("Get all users error: ") + errorText(error));
        return {};
    }
}

// Finds the user by id whatever its is_active value. An error is logged and gives nullopt, the
// same as a missing id.
std::optional<User> UserController::getUserById(qint64 userId)
{
    try {
        auto c = getConnection();
        const QueryResult result = c->execute(QStringLiteral("SELECT * FROM utilisateurs WHERE id = @id"),
                                              {{QStringLiteral("id"), userId}});
        if (result.isEmpty()) return std::nullopt;
        return User::fromMap(result.first());
    } catch (const std::exception& error) {
        console(QStringLiteral("Get user error: ") + errorText(error));
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------
// Roles, grants and overrides
// ---------------------------------------------------------------------------

QList<RoleRecord> UserController::getRoles()
{
    // Loads the whole state, grants and overrides included, and keeps only the roles.
    return loadRolePermissionState().roles;
}

// Reads roles, role grants and user overrides with three queries and no catch, so any error
// reaches the caller.
RolePermissionState UserController::loadRolePermissionState()
{
    auto c = getConnection();
    RolePermissionState state;

    // places maps a role id to its index in state.roles, so a repeated id replaces the earlier
    // record in its first position instead of adding a second entry. The query returns built-in
    // roles first, then the rest by name.
    QHash<QString, qsizetype> places;
    const QueryResult roles = c->execute(
        QStringLiteral("SELECT id, name, color_hex, is_builtin FROM roles ORDER BY is_builtin DESC, name ASC"));
    for (const QVariantMap& row : roles.rows) {
        const RoleRecord record = RoleRecord::fromMap(row);
        const auto place = places.constFind(record.id);
        if (place != places.cend()) {
            state.roles[*place] = record;
        } else {
            places.insert(record.id, state.roles.size());
            state.roles << record;
        }
    }

    // Rows with an empty perm_key are skipped. Role ids pass through
    // AppPermissionService::normalizeRole, so grants under ids that normalize alike merge into one
    // map, with one of the rows winning for each key.
    const QueryResult grants = c->execute(QStringLiteral("SELECT role_id, perm_key, is_granted FROM role_permissions"));
    for (const QVariantMap& row : grants.rows) {
        const QString key = quill::s(row.value(QStringLiteral("perm_key")));
        if (key.isEmpty()) continue;
        const QString roleId = AppPermissionService::normalizeRole(quill::s(row.value(QStringLiteral("role_id"))));
        state.rolePermissions[roleId].insert(key, row.value(QStringLiteral("is_granted")).toBool());
    }

    const QueryResult overrides =
        c->execute(QStringLiteral("SELECT user_id, perm_key, is_granted FROM user_permission_overrides"));
    for (const QVariantMap& row : overrides.rows) {
        const QString key = quill::s(row.value(QStringLiteral("perm_key")));
        if (key.isEmpty()) continue;
        bool ok = false;
        // A user_id whose text does not parse as an integer is filed under user 0.
        qint64 userId = quill::textForm(row.value(QStringLiteral("user_id"))).toLongLong(&ok);
        if (!ok) userId = 0;
        state.userOverrides[userId].insert(key, row.value(QStringLiteral("is_granted")).toBool());
    }
    return state;
}

// In one transaction, upserts each given role and replaces its grants with the map found under its
// normalized id. It then deletes custom roles that are no longer listed and that no user holds,
// and replaces all overrides with the given ones.
void UserController::saveRolePermissionState(const QMap<QString, PermissionMap>& rolePermissions,
                                             const QList<RoleRecord>& roles,
                                             const QMap<qint64, PermissionMap>& userOverrides)
{
    auto c = getConnection();
    c->transaction([&](PgConnection& tx) {
        QStringList roleIds;
        for (const RoleRecord& role : roles) {
            // The normalized id is used both for the upsert and for the rolePermissions lookup, so
            // the caller's map needs normalized keys. A role with no entry has its grants deleted
            // and none inserted.
            const QString id = AppPermissionService::normalizeRole(role.id);
            roleIds << id;
            // is_builtin is ORed with the stored value, so a built-in role stays built-in even
            // when it is saved with is_builtin false.
            tx.execute(QStringLiteral(
                           "INSERT INTO roles (id, name, color_hex, is_builtin) "
                           "VALUES (@id, @name, @color_hex, @is_builtin) "
                           "ON CONFLICT (id) DO UPDATE SET name = EXCLUDED.name, color_hex = EXCLUDED.color_hex, "
                           "is_builtin = roles.is_builtin OR EXCLUDED.is_builtin"),
                       {{QStringLiteral("id"), id},
                        {QStringLiteral("name"), role.name},
                        {QStringLiteral("color_hex"), role.colorHex},
                        {QStringLiteral("is_builtin"), role.isBuiltin}});
            tx.execute(QStringLiteral("DELETE FROM role_permissions WHERE role_id = @role_id"),
                       {{QStringLiteral("role_id"), id}});
            const PermissionMap grants = rolePermissions.value(id);
            for (auto it = grants.cbegin(); it != grants.cend(); ++it) {
                tx.execute(QStringLiteral(
                               "INSERT INTO role_permissions (role_id, perm_key, is_granted, updated_at) "
                               "VALUES (@role_id, @perm_key, @is_granted, NOW()) "
                               "ON CONFLICT (role_id, perm_key) DO UPDATE SET is_granted = EXCLUDED.is_granted, "
                               "updated_at = NOW()"),
                           {{QStringLiteral("role_id"), id},
                            {QStringLiteral("perm_key"), it.key()},
                            {QStringLiteral("is_granted"), it.value()}});
            }
        }
        // A custom role missing from the list is kept, together with its grants, while any user
        // still has it as role. Built-in roles are never removed here.
        tx.execute(QStringLiteral(
                       "DELETE FROM roles WHERE is_builtin = FALSE AND NOT (id = ANY(@role_ids)) "
                       "AND NOT EXISTS (SELECT 1 FROM utilisateurs u WHERE u.role = roles.id)"),
                   {{QStringLiteral("role_ids"), roleIds}});

        // Overrides are rewritten in full: a user missing from userOverrides loses all its
        // overrides, and an empty map empties the table.
        tx.execute(QStringLiteral("DELETE FROM user_permission_overrides"));
        for (auto user = userOverrides.cbegin(); user != userOverrides.cend(); ++user) {
            for (auto it = user->cbegin(); it != user->cend(); ++it) {
                tx.execute(QStringLiteral(
                               "INSERT INTO user_permission_overrides (user_id, perm_key, is_granted, updated_at) "
                               "VALUES (@user_id, @perm_key, @is_granted, NOW())"),
                           {{QStringLiteral("user_id"), user.key()},
                            {QStringLiteral("perm_key"), it.key()},
                            {QStringLiteral("is_granted"), it.value()}});
            }
        }
    });
}

// ---------------------------------------------------------------------------
// Attendance
// ---------------------------------------------------------------------------

QList<Attendance> UserController::getAttendancesForUser(qint64 userId, const QDateTime& start, const QDateTime& end)
{
    try {
        auto c = getConnection();
        const QueryResult result = c->execute(
            QStringLiteral("SELECT * FROM attendances WHERE user_id = @user_id AND date BETWEEN @start_date AND @end_date"),
            {{QStringLiteral("user_id"), userId},
             {QStringLiteral("start_date"), authvalues::isoText(start)},
             {QStringLiteral("end_date"), authvalues::isoText(end)}});
        QList<Attendance> list;
        for (const QVariantMap& row : result.rows) list << Attendance::fromMap(row);
        return list;
    } catch (const std::exception& error) {
        console(QStringLiteral("Get attendances error: ") + errorText(error));
        return {};
    }
}

// Upserts one attendance row per user and day. An existing row has its status, hours, notes and
// calculated_at replaced; otherwise a new row is inserted. Either way the returned copy carries
// the row id.
Attendance UserController::updateAttendance(const Attendance& attendance)
{
    try {
        auto c = getConnection();
        // The same midnight text is used for the lookup and for the insert, so the time of day in
        // attendance.date never splits one day into two rows.
        const QString day = dayIso(attendance.date);
        const QueryResult existing = c->execute(
            QStringLiteral("SELECT id FROM attendances WHERE user_id = @user_id AND date = @date::date"),
            {{QStringLiteral("user_id"), attendance.userId}, {QStringLiteral("date"), day}});
        // half_day also counts as present; only absent sets is_present to false.
        const bool isPresent = attendance.status != AttendanceStatus::absent;
        const QVariant workedHours = attendance.workedHours ? QVariant(*attendance.workedHours) : QVariant();
        const QVariant notes = attendance.notes ? QVariant(*attendance.notes) : QVariant();
        // The update leaves month_calculated as it was; only a newly inserted row takes it from
        // the given attendance.
        if (!existing.isEmpty()) {
            const QVariant id = existing.scalar();
            c->execute(QStringLiteral(
                           "UPDATE attendances SET is_present = @is_present, status = @status, "
                           "worked_hours = @worked_hours, expected_hours = @expected_hours, notes = @notes, "
                           "calculated_at = @calculated_at WHERE id = @id"),
                       {{QStringLiteral("is_present"), isPresent},
                        {QStringLiteral("status"), attendanceStatusText(attendance.status)},
                        {QStringLiteral("worked_hours"), workedHours},
                        {QStringLiteral("expected_hours"), attendance.expectedHours},
                        {QStringLiteral("notes"), notes},
                        {QStringLiteral("calculated_at"), authvalues::isoOrNull(attendance.calculatedAt)},
                        {QStringLiteral("id"), id}});
            return attendance.copyWith({.id = quill::i(id)});
        }
        const QVariant id = c->execute(
            QStringLiteral(
                "INSERT INTO attendances (user_id, date, is_present, status, worked_hours, expected_hours, notes, "
                "month_calculated, calculated_at) VALUES (@user_id, @date::date, @is_present, @status, "
                "@worked_hours, @expected_hours, @notes, @month_calculated, @calculated_at) RETURNING id"),
            {{QStringLiteral("user_id"), attendance.userId},
             {QStringLiteral("date"), day},
             {QStringLiteral("is_present"), isPresent},
             {QStringLiteral("status"), attendanceStatusText(attendance.status)},
             {QStringLiteral("worked_hours"), workedHours},
             {QStringLiteral("expected_hours"), attendance.expectedHours},
             {QStringLiteral("notes"), notes},
             {QStringLiteral("month_calculated"), attendance.monthCalculated},
             {QStringLiteral("calculated_at"), authvalues::isoOrNull(attendance.calculatedAt)}}).scalar();
        return attendance.copyWith({.id = quill::i(id)});
    } catch (const std::exception& error) {
        console(QStringLiteral("Update attendance error: ") + errorText(error));
        throw std::runtime_error("Failed to update attendance: " + std::string(error.what()));
    }
}

// Marks each attendance row of the user in the month containing the given date as calculated, and
// stamps calculated_at with the current time.
void UserController::markMonthCalculated(qint64 userId, const QDateTime& month)
{
    try {
        auto c = getConnection();
        c->transaction([&](PgConnection& tx) {
            // date_trunc keeps the year along with the month, so any day of a month selects
            // exactly that month in that year.
            tx.execute(QStringLiteral(
                           "UPDATE attendances SET month_calculated = TRUE, calculated_at = @calculated_at "
                           "WHERE user_id = @user_id AND date_trunc('month', date) = date_trunc('month', @month::date)"),
                       {{QStringLiteral("calculated_at"), nowIso()},
                        {QStringLiteral("user_id"), userId},
                        {QStringLiteral("month"), authvalues::isoText(month)}});
        });
    } catch (const std::exception& error) {
        console(QStringLiteral("Mark month calculated error: ") + errorText(error));
        throw std::runtime_error("Failed to mark month calculated: " + std::string(error.what()));
    }
}

// Counts users, active ones or workers, other than the excluded one, who have attendance in the
// given month but no row of that month marked calculated. With no exclusion given, the id filter
// compares against 0.
int UserController::countEmployeesWithPendingPayroll(const QDateTime& month, std::optional<qint64> excludeUserId)
{
    try {
        auto c = getConnection();
        const QueryResult result = c->execute(
            QStringLiteral(
                "SELECT COUNT(DISTINCT u.id) AS pending FROM utilisateurs u "
                "WHERE (u.is_active = TRUE OR u.role = 'worker') AND u.id <> @exclude_id "
                "AND EXISTS (SELECT 1 FROM attendances a WHERE a.user_id = u.id "
                "AND date_trunc('month', a.date) = date_trunc('month', @month::date)) "
                "AND NOT EXISTS (SELECT 1 FROM attendances a WHERE a.user_id = u.id "
                "AND date_trunc('month', a.date) = date_trunc('month', @month::date) "
                "AND a.month_calculated = TRUE)"),
            {{QStringLiteral("exclude_id"), excludeUserId.value_or(0)},
             {QStringLiteral("month"), authvalues::isoText(month)}});
        if (result.isEmpty()) return 0;
        const QVariant value = result.scalar();
        // The count may come back as an integer or in another form. A value whose text does not
        // parse as an int gives 0, as does any error.
        if (quill::isInteger(value)) return int(value.toLongLong());
        bool ok = false;
        const int parsed = quill::textForm(value).toInt(&ok);
        return ok ? parsed : 0;
    } catch (const std::exception& error) {
        console(QStringLiteral("countEmployeesWithPendingPayroll error: ") + errorText(error));
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Payments
// ---------------------------------------------------------------------------

void UserController::recordPayment(qint64 userId, double amount, int month, int year,
                                   const std::optional<QString>& notes, const QString& paymentMethod,
                                   const QString& paymentScope)
{
    // Inserts one payment stamped with the current time. Month and year are stored as given and
    // need not match payment_date, and transaction_id is left null.
    try {
        auto c = getConnection();
        c->execute(QStringLiteral(
                       "INSERT INTO payments (user_id, amount, payment_date, month, year, notes, payment_method, "
                       "transaction_id, payment_scope) VALUES (@user_id, @amount, @payment_date, @month, @year, "
                       "@notes, @payment_method, @transaction_id, @payment_scope)"),
                   {{QStringLiteral("user_id"), userId},
                    {QStringLiteral("amount"), amount},
                    {QStringLiteral("payment_date"), nowIso()},
                    {QStringLiteral("month"), month},
                    {QStringLiteral("year"), year},
                    {QStringLiteral("notes"), notes ? QVariant(*notes) : QVariant()},
                    {QStringLiteral("payment_method"), paymentMethod},
                    {QStringLiteral("transaction_id"), QVariant()},
                    {QStringLiteral("payment_scope"), paymentScope}});
    } catch (const std::exception& error) {
        console(QStringLiteral("Record payment error: ") + errorText(error));
        throw std::runtime_error("Failed to record payment: " + std::string(error.what()));
    }
}

// Lists the user's payments newest first. year is applied only together with month, so passing a
// year without a month returns payments from every month.
QList<Payment> UserController::getPaymentHistory(qint64 userId, std::optional<int> month, std::optional<int> year)
{
    try {
        auto c = getConnection();
        QString sql = QStringLiteral("SELECT * FROM payments WHERE user_id = @user_id");
        QVariantMap params{{QStringLiteral("user_id"), userId}};
        if (month) {
            sql += QStringLiteral(" AND month = @month AND year = @year");
            params.insert(QStringLiteral("month"), *month);
            params.insert(QStringLiteral("year"), year ? QVariant(*year) : QVariant());
        }
        sql += QStringLiteral(" ORDER BY payment_date DESC");
        QList<Payment> list;
        for (const QVariantMap& row : c->execute(sql, params).rows) list << Payment::fromMap(row);
        return list;
    } catch (const std::exception& error) {
        console(QStringLiteral("Get payment history error: ") + errorText(error));
        return {};
    }
}

namespace {

// The filters of the technician-payout range queries.
QString payoutRangeFilter(const QList<qint64>& userIds, QVariantMap& params, const QDateTime& start,
                          const QDateTime& end)
{
    // Both bounds are inclusive, and an empty userIds list means every user. Each fragment starts
    // with AND so that it follows the callers' WHERE 1=1.
    QString sql = QStringLiteral(" AND payment_date >= @start_date AND payment_date <= @end_date");
    params.insert(QStringLiteral("start_date"), authvalues::isoText(start));
    params.insert(QStringLiteral("end_date"), authvalues::isoText(end));
    if (!userIds.isEmpty()) {
        sql += QStringLiteral(" AND user_id = ANY(@user_ids)");
        params.insert(QStringLiteral("user_ids"), idList(userIds));
    }
    // The scope is fixed, so these range queries see only service technician payouts, including
    // rows the payments schema step reclassified.
    sql += QStringLiteral(" AND payment_scope = @payment_scope");
    params.insert(QStringLiteral("payment_scope"), QStringLiteral("service_technician"));
    return sql;
}

}  // namespace

QList<Payment> UserController::getPaymentsInRange(const QDateTime& start, const QDateTime& end,
                                                  const QList<qint64>& userIds)
{
    try {
        auto c = getConnection();
        QVariantMap params;
        const QString sql = QStringLiteral("SELECT * FROM payments WHERE 1=1")
                            + payoutRangeFilter(userIds, params, start, end)
                            + QStringLiteral(" ORDER BY payment_date DESC");
        QList<Payment> list;
        for (const QVariantMap& row : c->execute(sql, params).rows) list << Payment::fromMap(row);
        return list;
    } catch (const std::exception& error) {
        console(QStringLiteral("Get payments in range error: ") + errorText(error));
        return {};
    }
}

// Sums and counts the same payouts per user, largest total first, and returns each row as a map
// with user_id, total_paid and payment_count.
QList<QVariantMap> UserController::getPaymentTotalsByUser(const QDateTime& start, const QDateTime& end,
                                                          const QList<qint64>& userIds)
{
    try {
        auto c = getConnection();
        QVariantMap params;
        const QString sql =
            QStringLiteral("SELECT user_id, COALESCE(SUM(amount), 0) AS total_paid, COUNT(*) AS payment_count "
                           "FROM payments WHERE 1=1")
            + payoutRangeFilter(userIds, params, start, end)
            + QStringLiteral(" GROUP BY user_id ORDER BY total_paid DESC");
        QList<QVariantMap> totals;
        for (const QVariantMap& row : c->execute(sql, params).rows) {
            totals << QVariantMap{{QStringLiteral("user_id"), quill::i(row.value(QStringLiteral("user_id")))},
                                  {QStringLiteral("total_paid"), quill::d(row.value(QStringLiteral("total_paid")))},
                                  {QStringLiteral("payment_count"), quill::i(row.value(QStringLiteral("payment_count")))}};
        }
        return totals;
    } catch (const std::exception& error) {
        console(QStringLiteral("Get payment totals by user error: ") + errorText(error));
        return {};
    }
}
