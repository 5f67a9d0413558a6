/*
 * These tests check the cash-register controller against a real database. A till's balance is
 * rebuilt from its own rows per POS id. A day runs from midnight to the next midnight. Movements
 * are checked for type, sign and text length before any database work. Extraction reasons are
 * listed per till, a closure can take at most the current balance, and two connections adding at
 * once keep every balance_after equal to the running sum. The movement helper always sets
 * balanceAfter to 999 so that a passing test proves the stored value came from the controller.
 */
#include "cash_test_support.h"
#include "core/data/cash_register_controller.h"

#include <gtest/gtest.h>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

CashTransaction movement(const QString& type, double amount, const QDateTime& when = QDateTime::currentDateTime(),
                         std::optional<QString> reason = std::nullopt)
{
    CashTransaction t;
    t.userId = 1;
    t.transactionType = type;
    t.amount = amount;
    t.balanceAfter = 999;  // always recomputed
    t.transactionDate = when;
    t.reason = std::move(reason);
    return t;
}

// Returns the exception's text, or a fixed sentinel when nothing is thrown, so a missing failure
// shows up as a mismatch in the comparison.
std::string failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

class CashLedgerTest : public CashTest
{
protected:
    // One controller and its connection serve all the checks of a test.
    CashRegisterController cash;
};

}  // namespace

TEST_F(CashLedgerTest, BalancesFollowTheRowsAndTheDayRunsFromMidnightToMidnight)
{
    // A till with no rows has a balance of 0.
    EXPECT_EQ(cash.getCurrentBalance(7), 0);
    const QDate day(2024, 3, 15);
    // The 23:59:59.999 deposit counts toward the morning balance (100). The midnight extraction
    // and the 18:00 sale belong to the day, giving 100 - 30 + 50 = 120. The next-midnight deposit
    // does not count for the day but does reach the current balance of 125.
    cash.addTransaction(movement("deposit", 100, QDateTime(day.addDays(-1), QTime(23, 59, 59, 999))), 7);
    cash.addTransaction(movement("extraction", -30, QDateTime(day, QTime(0, 0))), 7);
    cash.addTransaction(movement("sale", 50, QDateTime(day, QTime(18, 0))), 7);
    cash.addTransaction(movement("deposit", 5, QDateTime(day.addDays(1), QTime(0, 0))), 7);
    // Till 8's 1000 never enters till 7's figures.
    cash.addTransaction(movement("deposit", 1000), 8);  // another till

    auto connection = cash.getConnection();
    EXPECT_EQ(cash.getMorningBalance(day, *connection, 7), 100);
    EXPECT_EQ(cash.getEndOfDayBalance(day, *connection, 7), 120);
    const QList<CashMovement> today = cash.getDailyTransactions(day, 7);
    ASSERT_EQ(today.size(), 2);
    EXPECT_EQ(today[0].transactionType, "sale");  // newest first
    EXPECT_EQ(today[0].balanceAfter, 120);
    // The day's rows carry running balances: 100 - 30 = 70, then 70 + 50 = 120.
    EXPECT_EQ(today[1].balanceAfter, 70);
    EXPECT_EQ(cash.getCurrentBalance(7), 125);
    // A day before any row ends at 0.
    EXPECT_EQ(cash.getEndOfDayBalance(QDate(2020, 1, 1), *connection, 7), 0);
}

TEST_F(CashLedgerTest, TheCurrentBalanceIsTheLastRowWrittenWhateverTheWritersClock)
{
    // The first deposit is dated two days ahead. The balance is still the running sum of rows as
    // written, 110, and not only the row with the latest date.
    cash.addTransaction(movement("deposit", 100, QDateTime::currentDateTime().addDays(2)), 3);  // a PC ahead
    cash.addTransaction(movement("deposit", 10, QDateTime::currentDateTime()), 3);
    EXPECT_EQ(cash.getCurrentBalance(3), 110);
}

// All the sign failures share one message, but the sign expected differs by type: a deposit must
// be positive, while a +10 expense is refused. NaN is refused as well.
TEST_F(CashLedgerTest, InvalidMovementsAreRefusedBeforeAnyDatabaseWork)
{
    const struct {
        CashTransaction t;
        std::string error;
    } cases[] = {
        {movement("purchase", 10), "Invalid transaction type: purchase"},
        {movement("deposit", 0), "Amount must be greater than zero"},
        {movement("deposit", -5), "Amount must be greater than zero"},
        {movement("extraction", 0), "Amount must be greater than zero"},
        {movement("expense", 10), "Amount must be greater than zero"},
        {movement("closure", 0), "Amount must be greater than zero"},
        {movement("deposit", std::nan("")), "Amount must be greater than zero"},
        {movement("sale", 1, QDateTime::currentDateTime(), QString(256, 'r')), "Reason exceeds 255 characters"},
    };
    for (const auto& c : cases) EXPECT_EQ(failureOf([&] { cash.addTransaction(c.t, 1); }), c.error) << c.error;
    CashTransaction longText = movement("sale", 1);
    longText.description = QString(4001, 'd');
    EXPECT_EQ(failureOf([&] { cash.addTransaction(longText, 1); }), "Description exceeds 4000 characters");

    // A sale of 0 passes, unlike a zero deposit. The reason at 255 and the description at 4000 are
    // exactly at their limits. The count of 1 shows that none of the refused movements wrote a
    // row.
    CashTransaction atLimits = movement("sale", 0, QDateTime::currentDateTime(), QString(255, 'r'));
    atLimits.description = QString(4000, 'd');
    EXPECT_NO_THROW(cash.addTransaction(atLimits, 1));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM cash_register_transactions").scalar().toInt(), 1);
}

// "Retour" is left out while "Return" is kept. The duplicate "Fournitures" appears once, and a
// till with no extractions gets an empty list.
TEST_F(CashLedgerTest, ExtractionReasonsSkipRefundsAndKeepOneRowPerTill)
{
    cash.addTransaction(movement("deposit", 500), 2);
    for (const char* reason : {"Retour", "Return", "Fournitures", "Fournitures"})
        cash.addTransaction(movement("extraction", -10, QDateTime::currentDateTime(), QString(reason)), 2);
    EXPECT_EQ(cash.getExtractionReasons(2), QStringList({"Fournitures", "Return"}));
    EXPECT_TRUE(cash.getExtractionReasons(3).isEmpty());
}

// A closure of 300.01 against 300 is refused with the wrapped message, and a zero amount with the
// bare validation message. A closure of exactly 300 is stored as -300, empties the till, and
// writes a null description when none is given.
TEST_F(CashLedgerTest, AClosureTakesAtMostTheBalance)
{
    cash.addTransaction(movement("deposit", 300), 4);
    EXPECT_EQ(failureOf([&] { cash.closeDailyReceipt(1, 4, 300.01); }),
              "Failed to close daily receipt: Recette amount exceeds current balance");
    EXPECT_EQ(failureOf([&] { cash.closeDailyReceipt(1, 4, 0); }), "Amount must be greater than zero");
    const CashTransaction closure = cash.closeDailyReceipt(1, 4, 300, std::nullopt);
    EXPECT_EQ(closure.amount, -300);
    EXPECT_EQ(closure.balanceAfter, 0);
    EXPECT_EQ(cash.getCurrentBalance(4), 0);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM cash_register_transactions WHERE description IS NULL AND transaction_type = 'closure'")
                  .scalar().toInt(), 1);
}

// Two PCs adding to one till at the same time, each on its own connection.
TEST_F(CashLedgerTest, ConcurrentAddsFromTwoConnectionsKeepEveryBalanceEqualToTheSumBeforeIt)
{
    // Two threads with their own controllers each make 500 movements of ±1 on till 9, which starts
    // at 1000. None may fail. Every row's balance_after must equal the running sum in id order,
    // and the till must end back at 1000.
    cash.addTransaction(movement("deposit", 1000), 9);
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    auto side = [&](double amount) {
        CashRegisterController own;
        // The connection opens before the barrier, so both threads race only on the writes.
        own.getConnection();  // this thread's connection
        ++ready;
        while (ready < 2) std::this_thread::yield();
        for (int i = 0; i < 500; ++i) {
            try {
                own.addTransaction(movement(amount > 0 ? "deposit" : "extraction", amount), 9);
            } catch (const std::exception&) {
                ++failures;
            }
        }
    };
    std::thread plus(side, 1.0), minus(side, -1.0);
    plus.join();
    minus.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM cash_register_transactions WHERE pos_id = 9").scalar().toInt(), 1001);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM (SELECT balance_after, SUM(amount) OVER (ORDER BY id) AS running "
                  "FROM cash_register_transactions WHERE pos_id = 9) r WHERE r.balance_after <> r.running")
                  .scalar().toInt(), 0);
    EXPECT_EQ(cash.getCurrentBalance(9), 1000);
}
