/*
 * These tests drive the cash, expense and safe providers, which run their work as futures. settle
 * waits for each future and returns its failure text or an empty string, then the test reads the
 * provider's state: error text, balances, lists and the loading flag. CashTest empties the ledgers
 * before each test. TearDown puts the language back to English because one test switches to French
 * and the failure messages follow the active language.
 */
#include "cash_test_support.h"
#include "core/l10n/app_localizations.h"
#include "features/cash/controllers/tresor_controller.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/cash/providers/depense_provider.h"
#include "features/cash/providers/tresor_provider.h"
#include "core/utils/worker_task.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

namespace {

// Waits for the future; its failure's text, or empty.
template <typename T>
QString settle(QFuture<T> future)
{
    // This is EXPECT, not ASSERT, so a future that times out after 10 s still lets the test read
    // whatever state is left.
    EXPECT_TRUE(waitFor([&] { return future.isFinished(); }, 10000));
    const std::exception_ptr failure = quill::failureOf(future);
    // Success returns an empty string, so tests compare the result with "".
    return failure ? quill::failureText(failure) : QString();
}

// Movements are stamped with the current time so they land in today's report.
CashTransaction movement(const QString& type, double amount)
{
    CashTransaction t;
    t.userId = 1;
    t.transactionType = type;
    t.amount = amount;
    t.transactionDate = QDateTime::currentDateTime();
    return t;
}

class CashProvidersTest : public CashTest
{
protected:
    void TearDown() override { AppLocalizations::setActive("en"); }
};

}  // namespace

// A POS id of 0 counts as no terminal, as posId() reads false. Every write then fails with its own
// message, while error() only holds the generic text.
TEST_F(CashProvidersTest, WithoutATerminalEveryWriteIsRefused)
{
    CashRegisterProvider cash;
    cash.setPosId(0);
    EXPECT_FALSE(cash.posId());
    EXPECT_EQ(settle(cash.addTransaction(movement("deposit", 10))),
              "Cash register: no valid POS terminal (select a POS in Cash register or fix POS activation).");
    EXPECT_EQ(cash.error(), "An error occurred");
    EXPECT_EQ(settle(cash.closeDailyReceipt(1, 5, std::nullopt)), "Cash register: no valid POS terminal for daily closure.");
    // Both refusals happen before any row is written.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM cash_register_transactions").scalar().toInt(), 0);
}

TEST_F(CashProvidersTest, WritesReloadTheFiguresAndFailuresSpeakTheActiveLanguage)
{
    AppLocalizations::setActive("fr");
    CashRegisterProvider cash;
    cash.setPosId(3);
    // Today's report is loaded first so that each later write can reload the same day's figures.
    settle(cash.loadDailyReportData(QDate::currentDate()));
    EXPECT_EQ(settle(cash.addTransaction(movement("deposit", 250))), "");
    // After the deposit of 250 the morning balance is still 0, so the end of day and the
    // difference are both 250.
    EXPECT_EQ(cash.currentBalance(), 250);
    EXPECT_EQ(cash.transactions().size(), 1);
    EXPECT_EQ(cash.morningBalance(), 0);
    EXPECT_EQ(cash.endOfDayBalance(), 250);
    EXPECT_EQ(cash.balanceDifference(), 250);

    // Closing 300 against a balance of 250 fails. The provider's error is the French text, and the
    // loading flag is cleared even on failure.
    EXPECT_NE(settle(cash.closeDailyReceipt(1, 300, std::nullopt)), "");
    EXPECT_EQ(cash.error(), "Solde insuffisant pour le retrait");
    EXPECT_FALSE(cash.isLoading());

    Depense d;
    d.userId = 1;
    d.category = "Café";
    d.amount = 50;
    d.date = QDateTime::currentDateTime();
    d.depotId = 1;
    // An expense added through the register provider is paid from the till, taking it from 250 to
    // 200, and it clears the previous error.
    EXPECT_EQ(settle(cash.addExpense(d)), "");
    EXPECT_EQ(cash.currentBalance(), 200);
    EXPECT_FALSE(cash.error());

    DepenseProvider expenses;
    // The expense provider reads the same record back: one expense totalling 50.
    EXPECT_EQ(settle(expenses.setDateRange(DepenseRange::ofDay(QDate::currentDate()))), "");
    EXPECT_EQ(expenses.depenses().size(), 1);
    EXPECT_EQ(expenses.totalExpenses(), 50);
    DepenseRange backwards = DepenseRange::ofDay(QDate::currentDate());
    // A range whose start is after its end is refused with the French prefix. The provider keeps
    // its previous range, which starts at midnight today.
    std::swap(backwards.start, backwards.end);
    settle(expenses.setDateRange(backwards));
    EXPECT_EQ(expenses.error(), "Erreur : Invalid date range");
    EXPECT_EQ(expenses.dateRange().start, QDateTime(QDate::currentDate(), QTime(0, 0)));
}

TEST_F(CashProvidersTest, ASafeMovementNeedsItsPasswordAndATransferItsTerminal)
{
    TresorProvider safes;
    Tresor t;
    t.name = "Coffre";
    t.location = "Bureau";
    // The safe is created with password "pw", which every later movement must give.
    settle(safes.addTresor(t, "pw"));
    ASSERT_EQ(safes.tresors().size(), 1);
    const qint64 id = safes.tresors().first().id;

    TresorTransaction add;
    add.tresorId = id;
    add.userId = 1;
    add.transactionType = "add";
    add.amount = 80;
    add.transactionDate = QDateTime::currentDateTime();
    // A wrong password leaves the balance at 0, and the right one adds 80.
    settle(safes.addTransaction(add, "wrong", std::nullopt));
    EXPECT_EQ(safes.error(), "Invalid password");
    EXPECT_EQ(safes.tresors().first().balance, 0);
    settle(safes.addTransaction(add, "pw", std::nullopt));
    EXPECT_FALSE(safes.error());
    EXPECT_EQ(safes.tresors().first().balance, 80);

    // A transfer with no POS id fails with the generic error and leaves 80. With POS 4 the safe
    // drops to 50, and till 4 gets a row whose balance_after is 30.
    TresorTransaction transfer = add;
    transfer.transactionType = "transfer_to_pos";
    transfer.amount = -30;
    settle(safes.addTransaction(transfer, "pw", std::nullopt));
    EXPECT_EQ(safes.error(), "An error occurred");
    EXPECT_EQ(safes.tresors().first().balance, 80);
    settle(safes.addTransaction(transfer, "pw", 4));
    EXPECT_EQ(safes.tresors().first().balance, 50);
    EXPECT_EQ(sql("SELECT balance_after FROM cash_register_transactions WHERE pos_id = 4").scalar().toDouble(), 30);

    // The selected date is held as midnight of that day. No movement exists on that date, so the
    // list comes back empty.
    settle(safes.setSelectedDate(QDate(2001, 1, 1), id));
    EXPECT_EQ(safes.selectedDate(), QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    EXPECT_TRUE(safes.transactions().isEmpty());
}
