/*
 * Runs UserController's password and account code, and the reset path through UserProvider,
 * against the shared test database. The anonymous helpers build the expected hash from the
 * installation salt and read raw account rows. Tests can then compare stored columns directly
 * instead of going through the controller. UserAuthTest writes accounts with raw SQL so it can
 * reproduce older row shapes (a row's own salt, a null salt, trailing blanks) that login must
 * still accept and then rewrite. PasswordResetTest points the mail settings at a local HTTP
 * server, so each test sees exactly the requests that were sent. It saves the previous settings in
 * SetUp and restores them, with the mail timeout, in TearDown.
 */
#include "core/config/installation_settings.h"
#include "core/database/database_helper.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "support/local_http_server.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QThread>
#include <atomic>
#include <thread>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Accounts that these tests create or rewrite through the controller are expected to carry this
// installation-wide salt rather than a per-row one.
QString fixedSalt()
{
    return InstallationSettings::instance().passwordSalt();
}

// Computes the expected password_hash with hashPassword itself, so the expectation follows the
// hashing code while the salt stays the installation one.
QString fixedHash(const QString& password)
{
    return UserController::hashPassword(password, fixedSalt());
}

// Reads the raw row by id, bypassing the controller, so salt, password_hash and last_login can be
// checked as stored; first() is taken without a check, so callers pass ids they inserted.
QVariantMap accountRow(qint64 id)
{
    return DatabaseHelper::getConnection()
        ->execute("SELECT * FROM utilisateurs WHERE id = @id", {{"id", id}})
        .first();
}

}  // namespace

// Fixture on the test database; the controller member is the object under test and is called
// directly by each case.
class UserAuthTest : public DatabaseTest
{
protected:
    // An account written as older versions of the program left it.
    qint64 insertAccount(const QString& username, const QString& hash, const QVariant& salt, bool active = true,
                         const QString& role = "cashier", const QString& email = QString())
    {
        // The controller runs its schema steps on getConnection, so the utilisateurs table and its
        // salt column exist before the raw INSERT below.
        controller.getConnection();
        return DatabaseHelper::getConnection()
            ->execute("INSERT INTO utilisateurs (username, email, password_hash, salt, role, is_active) "
                      "VALUES (@username, @email, @hash, @salt, @role, @active) RETURNING id",
                      {{"username", username}, {"email", email.isNull() ? username + "@example.com" : email},
                       {"hash", hash}, {"salt", salt}, {"role", role}, {"active", active}})
            .scalar()
            .toLongLong();
    }

    UserController controller;
};

TEST_F(UserAuthTest, HashesAreSha256OfTheFixedSaltAndThePassword)
{
    // Pins the digest for an empty salt, so any change to the hash algorithm or its text encoding
    // fails here first.
    EXPECT_EQ(UserController::hashPassword("abc", ""),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The salt is joined in front of the password: salt "ab" with password "c" hashes the text
    // "abc". Password-then-salt order would hash "cab" and fail this check.
    EXPECT_EQ(UserController::hashPassword("c", "ab"), UserController::hashPassword("abc", ""));

    // Generated passwords must be exactly 12 characters, each a letter, a digit or one of !@#$.
    const QRegularExpression shape(QStringLiteral("^[a-zA-Z0-9!@#$]{12}$"));
    QSet<QString> seen;
    for (int n = 0; n < 50; ++n) {
        const QString password = UserController::generateRandomPassword();
        EXPECT_TRUE(shape.match(password).hasMatch()) << password.toStdString();
        seen << password;
    }
    // All 50 draws must differ; a single repeat would leave the set smaller than 50.
    EXPECT_EQ(seen.size(), 50);
}

TEST_F(UserAuthTest, CreatedAccountsGetTheFixedSaltAndAnAbsentMonth)
{
    // No depot (std::nullopt) and a daily salary of 1500. The capitalised role shows that creation
    // stores the role text without normalising it.
    controller.createUser("nadia", "nadia@example.com", "s3cret", "Manager", std::nullopt, 1500);
    const QVariantMap row = DatabaseHelper::getConnection()
                                ->execute("SELECT * FROM utilisateurs WHERE username = 'nadia'").first();
    EXPECT_EQ(row.value("salt").toString(), fixedSalt());
    EXPECT_EQ(row.value("password_hash").toString(), fixedHash("s3cret"));
    EXPECT_EQ(row.value("role").toString(), "Manager");  // stored as given
    EXPECT_TRUE(row.value("is_active").toBool());
    EXPECT_TRUE(row.value("depot_id").isNull());
    EXPECT_EQ(row.value("daily_salary").toDouble(), 1500.0);

    // Creating an account also writes one attendance row for each day of the current month, all
    // absent. In a 30-day month that is 30 rows dated the 1st to the 30th. bool_and is true only
    // if every row has status absent and is_present false.
    const QDate today = QDate::currentDate();
    const QVariantMap month = DatabaseHelper::getConnection()
                                  ->execute("SELECT COUNT(*)::int AS days, MIN(date) AS first, MAX(date) AS last, "
                                            "bool_and(status = 'absent' AND NOT is_present) AS absent "
                                            "FROM attendances WHERE user_id = @id",
                                            {{"id", row.value("id")}})
                                  .first();
    EXPECT_EQ(month.value("days").toInt(), today.daysInMonth());
    EXPECT_EQ(month.value("first").toDate(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(month.value("last").toDate(), QDate(today.year(), today.month(), today.daysInMonth()));
    EXPECT_TRUE(month.value("absent").toBool());

    // A depot id with no depot row makes creation throw, and no account named 'bad' is left behind
    // afterwards.
    EXPECT_THROW(controller.createUser("bad", "b@example.com", "pw", "cashier", 999999, 0), std::runtime_error);
    EXPECT_EQ(DatabaseHelper::getConnection()->execute("SELECT id FROM utilisateurs WHERE username = 'bad'").size(), 0);
}

TEST_F(UserAuthTest, LoginAcceptsOlderRowsAndRewritesThemToTheFixedSalt)
{
    // One stored row shape: the hash and salt as written, whether the row is active, and whether
    // logging in with pw must succeed.
    struct Case
    {
        const char* username;
        QString hash;
        QVariant salt;
        bool active;
        bool accepted;
    };
    const QString pw = "Pa55word!";
    // Accepted: a null salt with the fixed-salt hash, a row with its own salt and a hash under it,
    // a hash with trailing blanks, and the current form. Refused: a wrong password under either
    // salt, and an inactive account.
    const QList<Case> cases = {
        {"null_salt", fixedHash(pw), QVariant(), true, true},
        {"own_salt", UserController::hashPassword(pw, "r0w-salt"), "r0w-salt", true, true},
        {"blanks", fixedHash(pw) + "  ", fixedSalt(), true, true},
        {"current", fixedHash(pw), fixedSalt(), true, true},
        {"wrong", fixedHash("other"), fixedSalt(), true, false},
        {"own_salt_wrong", UserController::hashPassword("other", "r0w-salt"), "r0w-salt", true, false},
        {"inactive", fixedHash(pw), fixedSalt(), false, false},
    };
    for (const Case& c : cases) {
        const qint64 id = insertAccount(c.username, c.hash, c.salt, c.active);
        // One second is taken off, so a last_login stamped within the same second still compares
        // as not earlier.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const std::optional<User> user = controller.authenticate(c.username, pw);
        const QVariantMap row = accountRow(id);
        ASSERT_EQ(user.has_value(), c.accepted) << c.username;
        if (c.accepted) {
            EXPECT_EQ(user->id, id);
            // The returned User is the row as read before the rewrite: lastLogin is still empty
            // and passwordHash is the stored text, blanks included.
            EXPECT_FALSE(user->lastLogin.has_value()) << "the value as read before the login";
            EXPECT_EQ(user->passwordHash, c.hash);
            // An accepted login rewrites the row: salt becomes the installation salt, the hash is
            // recomputed under it, and last_login is stamped.
            EXPECT_EQ(row.value("salt").toString(), fixedSalt()) << c.username;
            EXPECT_EQ(row.value("password_hash").toString(), fixedHash(pw)) << c.username;
            EXPECT_GE(row.value("last_login").toDateTime(), before) << c.username;
        } else {
            // A refused login leaves the hash, the salt and last_login exactly as inserted.
            EXPECT_EQ(row.value("password_hash").toString(), c.hash) << c.username;
            EXPECT_EQ(row.value("salt"), c.salt) << c.username;
            EXPECT_TRUE(row.value("last_login").isNull()) << c.username;
        }
    }
    // The row's own salt no longer matters once rewritten.
    EXPECT_TRUE(controller.authenticate("own_salt", pw).has_value());
    EXPECT_FALSE(controller.authenticate("nobody", pw).has_value());
    EXPECT_FALSE(controller.authenticate("NULL_SALT", pw).has_value());  // user names are case-sensitive
}

TEST_F(UserAuthTest, PasswordChangeNeedsTheCurrentPassword)
{
    // A legacy account hashed under its own salt "legacy", and an inactive account on the current
    // salt.
    const qint64 id = insertAccount("karim", UserController::hashPassword("old", "legacy"), "legacy");
    const qint64 gone = insertAccount("gone", fixedHash("old"), fixedSalt(), false);

    // A wrong current password fails and keeps the legacy salt. An inactive account and an unknown
    // id fail even when given the right password.
    EXPECT_FALSE(controller.changePassword(id, "wrong", "new"));
    EXPECT_EQ(accountRow(id).value("salt").toString(), "legacy");
    EXPECT_FALSE(controller.changePassword(gone, "old", "new"));
    EXPECT_FALSE(controller.changePassword(987654, "old", "new"));

    // A successful change stores the new hash under the installation salt, and afterwards only the
    // new password logs in.
    EXPECT_TRUE(controller.changePassword(id, "old", "new"));
    EXPECT_EQ(accountRow(id).value("salt").toString(), fixedSalt());
    EXPECT_TRUE(controller.authenticate("karim", "new").has_value());
    EXPECT_FALSE(controller.authenticate("karim", "old").has_value());
}

TEST_F(UserAuthTest, AccountsAreListedUpdatedAndDeactivated)
{
    // Two inactive accounts that differ only by role, and one active account stored with the
    // legacy role text Caissier.
    const qint64 worker = insertAccount("w", fixedHash("x"), fixedSalt(), false, "worker");
    const qint64 cashier = insertAccount("c", fixedHash("x"), fixedSalt(), false, "cashier");
    const qint64 active = insertAccount("m", fixedHash("x"), fixedSalt(), true, "Caissier");

    // The list keeps active accounts and the inactive worker but leaves out the inactive cashier.
    // getUserById still finds inactive accounts and returns empty for an unknown id.
    QList<qint64> listed;
    for (const User& user : controller.getAllUsers()) listed << user.id;
    EXPECT_TRUE(listed.contains(worker));
    EXPECT_TRUE(listed.contains(active));
    EXPECT_FALSE(listed.contains(cashier));
    EXPECT_EQ(controller.getUserById(cashier)->isActive, false);
    EXPECT_FALSE(controller.getUserById(987654).has_value());

    User user = *controller.getUserById(active);
    // Reading the account maps the stored Caissier to cashier.
    EXPECT_EQ(user.role, "cashier");
    // copyWith replaces only the named fields. The assurance fields are set directly. After
    // updateUser, the reread account must compare equal to the edited value.
    user = user.copyWith({.username = "m2", .email = "m2@example.com", .role = "manager", .dailySalary = 900.5});
    user.isAssured = true;
    user.assuranceStartDate = QDateTime(QDate(2024, 1, 15), QTime(0, 0));
    controller.updateUser(user);
    User reread = *controller.getUserById(active);
    EXPECT_EQ(reread, user);

    // deleteUser deactivates the account rather than removing it: it is still found, now inactive,
    // and can no longer log in.
    controller.deleteUser(active);
    EXPECT_FALSE(controller.getUserById(active)->isActive);
    EXPECT_FALSE(controller.authenticate("m2", "x").has_value());
}

// The reset mails a new password through the mail API; the local server
// stands in for the API.
class PasswordResetTest : public UserAuthTest
{
protected:
    // Keeps the four mail settings as they were, then points them at the local server with test
    // credentials; TearDown writes the kept values back.
    void SetUp() override
    {
        for (const char* key : {"mail/api_base_url", "mail/api_key", "mail/api_secret", "mail/sender_email"})
            saved.insert(QString::fromLatin1(key), InstallationSettings::instance().value(QString::fromLatin1(key)));
        // The base URL is given a trailing slash; requests are then expected at /v3.1/send on this
        // server.
        InstallationSettings::instance().setValue("mail/api_base_url", server.baseUrl() + "/");
        InstallationSettings::instance().setValue("mail/api_key", "0123456789abcdef0123456789abcdef");
        InstallationSettings::instance().setValue("mail/api_secret", "fedcba9876543210fedcba9876543210");
        InstallationSettings::instance().setValue("mail/sender_email", "shop@example.com");
    }
    void TearDown() override
    {
        // The mail timeout is a static setting of UserController, so tests that shorten it would
        // otherwise affect later tests; it goes back to 30000 ms here.
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            InstallationSettings::instance().setValue(it.key(), it.value());
        UserController::setMailTimeoutMs(30000);
    }

    // Previous values of the mail settings, keyed by setting name and filled in SetUp.
    QMap<QString, QString> saved;
    // Records each request it receives; the handler set by a test decides the reply.
    LocalHttpServer server;
};

TEST_F(PasswordResetTest, AcceptedMailPutsTheNewPasswordInForce)
{
    const qint64 id = insertAccount("salima", fixedHash("old-pw"), fixedSalt(), true, "cashier", "salima@example.com");
    // Gives the account an old reset token and expiry, so the test can show that a completed reset
    // clears both columns.
    DatabaseHelper::getConnection()->execute(
        "UPDATE utilisateurs SET reset_token = 'tok', reset_token_expiry = NOW() WHERE id = @id", {{"id", id}});

    // Exactly one request: a JSON POST whose Basic authorization is the key and the secret joined
    // by a colon, then base64-encoded.
    ASSERT_TRUE(controller.requestPasswordReset("salima@example.com"));
    ASSERT_EQ(server.requests().size(), 1);
    const LocalHttpServer::Request request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v3.1/send");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    EXPECT_EQ(request.headers.value("authorization"),
              "Basic " + QByteArray("0123456789abcdef0123456789abcdef:fedcba9876543210fedcba9876543210").toBase64());

    // The message is the first entry of Messages. The sender is the configured address and name;
    // the recipient is the account's email, with its username as the name.
    const QJsonObject message = QJsonDocument::fromJson(request.body).object().value("Messages").toArray().at(0).toObject();
    EXPECT_EQ(message.value("From").toObject(),
              (QJsonObject{{"Email", "shop@example.com"}, {"Name", InstallationSettings::instance().mailSenderName()}}));
    EXPECT_EQ(message.value("To").toArray(), (QJsonArray{QJsonObject{{"Email", "salima@example.com"}, {"Name", "salima"}}}));
    EXPECT_TRUE(message.value("Subject").toString().startsWith("Your New Password"));
    const QString text = message.value("TextPart").toString();
    EXPECT_TRUE(text.startsWith("Dear salima,"));
    EXPECT_TRUE(text.contains("Please log in using this password and change it immediately in your account "
                              "settings for security purposes."));
    // The new password is taken from the HTML part's strong paragraph. It must also appear on a
    // line of its own in the text part, so both parts carry the same password.
    const QRegularExpressionMatch strong =
        QRegularExpression("<p><strong>(.*)</strong></p>").match(message.value("HTMLPart").toString());
    ASSERT_TRUE(strong.hasMatch());
    const QString newPassword = strong.captured(1);
    EXPECT_EQ(newPassword.size(), 12);
    EXPECT_TRUE(text.contains("\n" + newPassword + "\n"));

    // Once the mail is accepted, the new password works, the old one does not, and both reset
    // token columns are null.
    EXPECT_TRUE(controller.authenticate("salima", newPassword).has_value());
    EXPECT_FALSE(controller.authenticate("salima", "old-pw").has_value());
    const QVariantMap row = accountRow(id);
    EXPECT_TRUE(row.value("reset_token").isNull());
    EXPECT_TRUE(row.value("reset_token_expiry").isNull());
}

TEST_F(PasswordResetTest, RefusedOrLostMailKeepsTheOldPassword)
{
    insertAccount("yacine", fixedHash("old-pw"), fixedSalt(), true, "cashier", "yacine@example.com");
    // A 300 ms timeout, so the reply delayed by 2000 ms in the last case counts as lost.
    UserController::setMailTimeoutMs(300);
    struct Case { const char* name; LocalHttpServer::Response response; };
    // Each reply must count as a failure: a 401, a 201 (a success status, but not 200), and a 200
    // that arrives after the timeout.
    const QList<Case> cases = {
        {"refused", {401, R"({"ErrorMessage":"API key authentication/authorization failure"})", "application/json", 0}},
        {"created, not 200", {201, "{}", "application/json", 0}},
        {"timed out", {200, "{}", "application/json", 2000}},
    };
    for (const Case& c : cases) {
        // The handler captures c by reference and is replaced on each pass, before that pass's
        // reset request.
        server.setHandler([&](const LocalHttpServer::Request&) { return c.response; });
        EXPECT_FALSE(controller.requestPasswordReset("yacine@example.com")) << c.name;
        // Since no send succeeded, the password is not replaced and the old one still logs in.
        EXPECT_TRUE(controller.authenticate("yacine", "old-pw").has_value()) << c.name;
    }
    // Three requests in total: each case reached the server once, the timed-out one included.
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(PasswordResetTest, UnknownOrDeactivatedAddressesSendNothing)
{
    insertAccount("sleeping", fixedHash("old-pw"), fixedSalt(), false, "cashier", "sleeping@example.com");
    // An unknown address, an inactive account, and an upper-case form of the inactive address all
    // return false without sending any request.
    EXPECT_FALSE(controller.requestPasswordReset("nobody@example.com"));
    EXPECT_FALSE(controller.requestPasswordReset("sleeping@example.com"));
    EXPECT_FALSE(controller.requestPasswordReset("SLEEPING@example.com"));
    EXPECT_TRUE(server.requests().isEmpty());

    // Without the key pair the message is not sent at all.
    insertAccount("awake", fixedHash("old-pw"), fixedSalt(), true, "cashier", "awake@example.com");
    // With the API key cleared, the reset stops before any request and the password is left
    // unchanged.
    InstallationSettings::instance().setValue("mail/api_key", QString());
    EXPECT_FALSE(controller.requestPasswordReset("awake@example.com"));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(controller.authenticate("awake", "old-pw").has_value());
}

TEST_F(PasswordResetTest, TheStateHolderWaitsForTheMailOffTheCallingThread)
{
    insertAccount("nadia", fixedHash("old-pw"), fixedSalt(), true, "cashier", "nadia@example.com");
    server.setHandler([](const LocalHttpServer::Request&) {
        return LocalHttpServer::Response{200, "{}", "application/json", 300};
    });
    // The provider runs the reset off the calling thread and reports through the callback. The
    // callback also records the thread it runs on.
    UserProvider users;
    struct Outcome { bool sent; QThread* thread; };
    auto wait = [&](const QString& email) {
        std::optional<Outcome> outcome;
        // While the utilisateurs table is held, the reset cannot complete, so isLoading can be
        // checked while the call is still pending; release lets it finish.
        TableHold hold(*connection(), "utilisateurs");
        users.requestPasswordReset(email, [&](bool sent) { outcome = Outcome{sent, QThread::currentThread()}; });
        EXPECT_TRUE(users.isLoading()) << "the call returns before the answer";
        hold.release();
        // The result of waitFor is not checked here; if the outcome never arrives, the ASSERT_TRUE
        // after the call fails instead.
        waitFor([&] { return outcome.has_value(); }, 10000);
        return outcome;
    };
    const auto sent = wait("nadia@example.com");
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->sent);
    // The callback runs on the application's main thread, and loading has ended by then.
    EXPECT_EQ(sent->thread, QCoreApplication::instance()->thread());
    EXPECT_FALSE(users.isLoading());
    // The old password no longer works, so the reset went through to the database.
    EXPECT_FALSE(controller.authenticate("nadia", "old-pw").has_value());

    const auto unknown = wait("nobody@example.com");
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->sent);
    // An unknown address reports false and sets the no-account message as the provider's error.
    EXPECT_EQ(users.error(), "No account found with that email");
}

TEST_F(PasswordResetTest, TheScreenTextSaysWhyNothingWasSent)
{
    insertAccount("karima", fixedHash("old-pw"), fixedSalt(), true, "cashier", "karima@example.com");
    UserController::setMailTimeoutMs(300);
    // One case: the address to reset, a setup step run first, the controller's expected outcome,
    // and the text the provider must show.
    struct Case
    {
        const char* name;
        const char* email;
        std::function<void()> arrange;
        PasswordResetOutcome outcome;
        const char* text;
    };
    // Setups build on each other in order. The lost case replaces the refused handler, and the
    // secret cleared in the last case stays cleared until TearDown restores it.
    const QList<Case> cases = {
        {"no such account", "nobody@example.com", [] {}, PasswordResetOutcome::NoAccount,
         "No account found with that email"},
        {"mail refused", "karima@example.com",
         [&] { server.setHandler([](const LocalHttpServer::Request&) {
                   return LocalHttpServer::Response{401, "{}", "application/json", 0};
               }); },
         PasswordResetOutcome::MailFailed, "The email could not be sent. Check your connection and try again."},
        {"mail lost", "karima@example.com",
         [&] { server.setHandler([](const LocalHttpServer::Request&) {
                   return LocalHttpServer::Response{200, "{}", "application/json", 2000};
               }); },
         PasswordResetOutcome::MailFailed, "The email could not be sent. Check your connection and try again."},
        {"no mail service", "karima@example.com",
         [] { InstallationSettings::instance().setValue("mail/api_secret", QString()); },
         PasswordResetOutcome::MailNotConfigured,
         "The email service is not configured. Please contact your administrator."},
    };
    UserProvider users;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // The controller's outcome is checked directly. The same request made through the provider
        // must then turn into the matching screen text.
        EXPECT_EQ(controller.sendPasswordReset(c.email), c.outcome);
        std::optional<bool> sent;
        users.requestPasswordReset(c.email, [&](bool ok) { sent = ok; });
        ASSERT_TRUE(waitFor([&] { return sent.has_value(); }, 10000));
        EXPECT_FALSE(*sent);
        EXPECT_EQ(users.error(), QString::fromUtf8(c.text));
        // No case changes the password, even though each case sends its request twice.
        EXPECT_TRUE(controller.authenticate("karima", "old-pw").has_value());
    }
    // A successful send has no failure text, so an empty QString is returned.
    EXPECT_EQ(UserProvider::passwordResetFailureText(PasswordResetOutcome::Sent), QString());
}

TEST_F(PasswordResetTest, ResetsFromSeveralThreadsShareTheSchemaMemoSafely)
{
    // Four active accounts, t0 to t3, each with a matching address at example.com.
    for (int k = 0; k < 4; ++k)
        insertAccount(QStringLiteral("t%1").arg(k), fixedHash("old-pw"), fixedSalt(), true, "cashier",
                      QStringLiteral("t%1@example.com").arg(k));
    server.setHandler([](const LocalHttpServer::Request&) {
        return LocalHttpServer::Response{200, "{}", "application/json", 0};
    });
    std::atomic<int> sent{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
        // Each thread sets the static mail timeout to a slightly different value and builds its
        // own UserController. All four sends must report Sent, and every old password must stop
        // working.
        threads.emplace_back([k, &sent] {
            UserController::setMailTimeoutMs(5000 + k);
            if (UserController().sendPasswordReset(QStringLiteral("t%1@example.com").arg(k))
                == PasswordResetOutcome::Sent)
                ++sent;
        });
    }
    // All threads are joined before the counter is read, so every increment is counted.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(sent.load(), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_FALSE(controller.authenticate(QStringLiteral("t%1").arg(k), "old-pw").has_value());
}
