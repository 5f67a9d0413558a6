/*
 * These tests check the expense and safe controllers against a real database. Expenses are grouped
 * by midnight-to-midnight days, their categories are created on first use, and an expense paid
 * from a till is written together with its movement or not at all. A safe's balance changes only
 * through movements, never goes below zero, and holds under two concurrent connections; a transfer
 * moves money into a till in one transaction. Passwords are stored salted, and an older unsalted
 * digest is rewritten on its first successful check.
 */
#include "cash_test_support.h"
#include "core/data/cash_register_controller.h"
#include "features/cash/controllers/depense_controller.h"
#include "features/cash/controllers/tresor_controller.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

// Returns the exception's text, or a sentinel when the call does not throw, so the
// expected-message comparison fails visibly.
std::string failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

Depense expense(const QString& category, double amount, const QDateTime& when,
                std::optional<QString> description = std::nullopt)
{
    Depense d;
    d.userId = 1;
    d.category = category;
    d.amount = amount;
    d.description = std::move(description);
    d.date = when;
    d.depotId = 1;
    return d;
}

CashTransaction deposit(double amount)
{
    CashTransaction t;
    t.userId = 1;
    t.transactionType = "deposit";
    t.amount = amount;
    t.transactionDate = QDateTime::currentDateTime();
    return t;
}

TresorTransaction safeMovement(qint64 tresor, const QString& type, double amount,
                               std::optional<QString> description = std::nullopt)
{
    TresorTransaction t;
    t.tresorId = tresor;
    t.userId = 1;
    t.transactionType = type;
    t.amount = amount;
    t.description = std::move(description);
    t.transactionDate = QDateTime::currentDateTime();
    return t;
}

class ExpensesTest : public CashTest
{
protected:
    DepenseController expenses;
};

class SafesTest : public CashTest
{
protected:
    // Creates a safe with password "secret" and funds it through an "add" movement only when funds
    // is positive, so safe("A") leaves no movement.
    qint64 safe(const QString& name, double funds = 0)
    {
        Tresor t;
        t.name = name;
        t.location = "Bureau";
        const qint64 id = safes.addTresor(t, "secret");
        if (funds > 0) safes.addTresorTransaction(safeMovement(id, "add", funds));
        return id;
    }
    TresorController safes;
};

}  // namespace

TEST_F(ExpensesTest, ADayIsFromMidnightToNextMidnightAndCategoriesAreMadeOnFirstUse)
{
    const QDate day(2024, 5, 3);
    // The midnight and 23:59:59.999 expenses fall on the day, and the next-midnight one does not.
    // "loyer" becomes a second category because matching is case-sensitive, while the repeated
    // "Loyer" adds no new one.
    expenses.addDepense(expense("Loyer", 200, QDateTime(day, QTime(0, 0))));
    // A 255-character description is accepted.
    expenses.addDepense(expense("loyer", 50, QDateTime(day, QTime(23, 59, 59, 999)), QString(255, 'x')));
    expenses.addDepense(expense("Loyer", 10, QDateTime(day.addDays(1), QTime(0, 0))));
    EXPECT_EQ(expenses.getDepenseCategories(), QStringList({"Loyer", "loyer"}));  // other capitals: another category

    const QList<Depense> listed = expenses.getDepenses(std::nullopt, DepenseRange::ofDay(day));
    ASSERT_EQ(listed.size(), 2);
    // The 23:59 expense of 50 comes first, so the list is newest first.
    EXPECT_EQ(listed[0].amount, 50);
    const DepenseSummary summary = expenses.getDepenseSummary(DepenseRange::ofDay(day));
    // 200 + 50 = 250 over two expenses; a day with none gives 0 and 0.
    EXPECT_EQ(summary.totalExpenses, 250);
    EXPECT_EQ(summary.expenseCount, 2);
    const DepenseSummary none = expenses.getDepenseSummary(DepenseRange::ofDay(day.addDays(5)));
    EXPECT_EQ(none.totalExpenses, 0);
    EXPECT_EQ(none.expenseCount, 0);

    const struct { Depense d; std::string error; } refused[] = {
        {expense("", 10, QDateTime::currentDateTime()), "Category cannot be empty"},
        {expense("Loyer", 10, QDateTime::currentDateTime(), QString(256, 'x')), "Description exceeds 255 characters"},
        {expense("Loyer", 0, QDateTime::currentDateTime()), "Amount must be greater than zero"},
        {expense("Loyer", -3, QDateTime::currentDateTime()), "Amount must be greater than zero"},
    };
    // A 256-character description is refused, one more than the 255 accepted above.
    for (const auto& c : refused) EXPECT_EQ(failureOf([&] { expenses.addDepense(c.d); }), c.error);
}

TEST_F(ExpensesTest, AnExpensePaidFromTheTillIsWrittenWithItsMovementOrNotAtAll)
{
    CashRegisterController cash;
    cash.addTransaction(deposit(500), 5);
    // Till 5 holds 500. The expense of 120 becomes a -120 movement whose reason is the category,
    // leaving 380. depenseId points at the expense row, which keeps the positive 120.
    const CashMovement paid = expenses.addDepenseWithCashMovement(expense("Transport", 120, QDateTime::currentDateTime()), 5);
    EXPECT_EQ(paid.amount, -120);
    EXPECT_EQ(paid.reason, "Transport");
    EXPECT_EQ(paid.balanceAfter, 380);
    ASSERT_TRUE(paid.depenseId);
    EXPECT_EQ(sql("SELECT amount FROM depense WHERE id = @id", {{"id", *paid.depenseId}}).scalar().toDouble(), 120);

    // A category too long for a movement's reason: neither row, nor the new category.
    EXPECT_EQ(failureOf([&] {
                  // The 256-character category fails the movement's reason limit. The counts after
                  // it show no expense row, no new category and an unchanged till, so all three
                  // writes fail together.
                  expenses.addDepenseWithCashMovement(expense(QString(256, 'c'), 10, QDateTime::currentDateTime()), 5);
              }),
              "Reason exceeds 255 characters");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM depense").scalar().toInt(), 1);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM expense_categories").scalar().toInt(), 1);
    EXPECT_EQ(cash.getCurrentBalance(5), 380);
}

TEST_F(SafesTest, MovementsChangeTheBalanceRelativelyAndNeverBelowZero)
{
    const qint64 id = safe("Coffre", 100);
    // Retrieving exactly the 100 held is allowed and leaves 0, but even 0.01 more is refused. An
    // unknown safe and an unknown type also fail, so only the add and the one retrieve are stored.
    EXPECT_EQ(safes.addTresorTransaction(safeMovement(id, "retrieve", -100)).balanceAfter, 0);  // exactly 0 passes
    EXPECT_EQ(failureOf([&] { safes.addTresorTransaction(safeMovement(id, "retrieve", -0.01)); }),
              "Insufficient balance in tresor");
    EXPECT_EQ(failureOf([&] { safes.addTresorTransaction(safeMovement(id + 40, "add", 5)); }), "safe not found");
    EXPECT_EQ(failureOf([&] { safes.addTresorTransaction(safeMovement(id, "steal", 5)); }),
              "Invalid transaction type: steal");
    EXPECT_EQ(safes.getTresorById(id)->balance, 0);
    EXPECT_EQ(safes.getTresorTransactions(id).size(), 2);
}

// The safe holds 100 and two connections try 80 retrieves of 1 each, 160 in all. Exactly 100 must
// succeed, and the stored movements (+100 and 100 × -1) must sum to 0.
TEST_F(SafesTest, TwoConnectionsRetrievingAtOnceNeverOverdrawTheSafe)
{
    const qint64 id = safe("Coffre", 100);
    std::atomic<int> ready{0}, accepted{0};
    auto side = [&] {
        TresorController own;
        own.getConnection();
        ++ready;
        while (ready < 2) std::this_thread::yield();
        for (int i = 0; i < 80; ++i) {
            try {
                own.addTresorTransaction(safeMovement(id, "retrieve", -1));
                ++accepted;
            } catch (const std::exception&) {
            }
        }
    };
    std::thread a(side), b(side);
    a.join();
    b.join();
    EXPECT_EQ(accepted, 100);
    EXPECT_EQ(safes.getTresorById(id)->balance, 0);
    EXPECT_EQ(sql("SELECT SUM(amount) FROM tresor_transactions WHERE tresor_id = @id", {{"id", id}}).scalar().toDouble(), 0);
}

TEST_F(SafesTest, ATransferMovesTheMoneyIntoTheTillInOneTransaction)
{
    const qint64 id = safe("Coffre", 500);
    CashRegisterController cash;
    // The safe drops from 500 to 300 and till 6 gains 200. The till row's reason names the source
    // safe.
    safes.transferToPos(safeMovement(id, "transfer_to_pos", -200, QString("Fond de caisse")), 6);
    EXPECT_EQ(safes.getTresorById(id)->balance, 300);
    EXPECT_EQ(cash.getCurrentBalance(6), 200);
    EXPECT_EQ(sql("SELECT reason FROM cash_register_transactions WHERE pos_id = 6").scalar().toString(),
              QString("Transfer from tresor %1").arg(id));

    // The deposit is refused (a description too long for the till): the safe stays as it was.
    EXPECT_EQ(failureOf([&] {
                  // The till refuses the 4001-character description, and the safe's side of the
                  // transfer is undone with it.
                  safes.transferToPos(safeMovement(id, "transfer_to_pos", -100, QString(4001, 'd')), 6);
              }),
              "Description exceeds 4000 characters");
    EXPECT_EQ(failureOf([&] { safes.transferToPos(safeMovement(id, "transfer_to_pos", -600), 6); }),
              "Insufficient balance in tresor");
    // A transfer must go through transferToPos; the plain movement call refuses it.
    EXPECT_EQ(failureOf([&] { safes.addTresorTransaction(safeMovement(id, "transfer_to_pos", -10)); }),
              "A transfer needs a POS terminal");
    EXPECT_EQ(safes.getTresorById(id)->balance, 300);
    // The safe still holds 300 with two movements, the initial add and the first transfer, and the
    // till still holds 200.
    EXPECT_EQ(safes.getTresorTransactions(id).size(), 2);
    EXPECT_EQ(cash.getCurrentBalance(6), 200);
}

TEST_F(SafesTest, PasswordsAreSaltedAndAnOldDigestIsRewrittenOnFirstUse)
{
    const qint64 a = safe("A");
    const qint64 b = safe("B");
    const QString hashA = sql("SELECT password_hash FROM tresors WHERE id = @id", {{"id", a}}).scalar().toString();
    const QString hashB = sql("SELECT password_hash FROM tresors WHERE id = @id", {{"id", b}}).scalar().toString();
    // Both safes use the password "secret" but store different hashes, which shows the salt.
    // Checks are exact: an empty password, other capitals and a trailing space all fail, as does
    // an unknown safe id.
    EXPECT_TRUE(hashA.startsWith("pbkdf2_sha256$"));
    EXPECT_NE(hashA, hashB);  // same password, other salt
    EXPECT_TRUE(safes.verifyTresorPassword(a, "secret"));
    for (const char* wrong : {"", "Secret", "secret "}) EXPECT_FALSE(safes.verifyTresorPassword(a, wrong)) << wrong;
    EXPECT_FALSE(safes.verifyTresorPassword(a + 99, "secret"));

    // A safe of an older version: plain SHA-256 of the UTF-8 password.
    const QString old = TresorController::legacyDigest("clé");
    // The legacy digest is 64 characters long, and a safe storing it still accepts the password.
    // The successful check rewrites the hash into the salted form, which then verifies as well.
    EXPECT_EQ(old.size(), 64);
    sql("UPDATE tresors SET password_hash = @h WHERE id = @id", {{"h", old}, {"id", b}});
    EXPECT_TRUE(safes.verifyTresorPassword(b, "clé"));
    const QString rewritten = sql("SELECT password_hash FROM tresors WHERE id = @id", {{"id", b}}).scalar().toString();
    EXPECT_TRUE(rewritten.startsWith("pbkdf2_sha256$"));
    EXPECT_TRUE(safes.verifyTresorPassword(b, "clé"));
    // The same digest in upper case is rejected, so the legacy comparison is case-sensitive.
    sql("UPDATE tresors SET password_hash = @h WHERE id = @id", {{"h", old.toUpper()}, {"id", b}});
    EXPECT_FALSE(safes.verifyTresorPassword(b, "clé"));
}

TEST_F(SafesTest, TheDayQueryCoversMidnightToNextMidnight)
{
    const qint64 id = safe("Coffre");
    const QDate day(2024, 5, 3);
    for (const QDateTime& when : {QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59, 59, 999)),
                                  QDateTime(day.addDays(1), QTime(0, 0))}) {
        TresorTransaction t = safeMovement(id, "add", 1);
        t.transactionDate = when;
        safes.addTresorTransaction(t);
    }
    // With a date given, only the midnight and 23:59:59.999 movements count; without one, all
    // three are listed.
    EXPECT_EQ(safes.getTresorTransactions(id, day).size(), 2);
    EXPECT_EQ(safes.getTresorTransactions(id).size(), 3);
}
