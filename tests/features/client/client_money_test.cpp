/*
 * Checks that every money movement of a client or supplier lands consistently in its row, its
 * ledger and the till. Helpers build payment requests for user 1 on terminal 2, store sales
 * through TransactionController, and sum a client's ledger columns so that each total can be
 * compared with the clients row. The concurrency tests call ClientPaymentController::record from
 * two threads, then check the debts and the till's running balance. Refusals are checked by their
 * exact exception text and by nothing having been written.
 */
#include "client_test_support.h"
#include "core/data/client_payment_controller.h"
#include "core/data/supplier_controller.h"
#include "core/database/database_helper.h"

#include <thread>

namespace {

// Defaults to a payment by user 1 on terminal 2; callers override the sale, the terminal or the
// user for their case.
ClientMoneyRequest money(qint64 client, double amount,
                         ClientMoneyRequest::Kind kind = ClientMoneyRequest::Kind::Payment)
{
    ClientMoneyRequest r;
    r.kind = kind;
    r.clientId = client;
    r.amount = amount;
    r.userId = 1;
    r.posId = 2;
    r.cashDescription = "Record Payment · Karim";
    return r;
}

Transaction sale(qint64 client, double total, double paid, const QString& method = "Cash", double card = 0)
{
    // The status is "debt" whenever less than the total is paid, and the debt column is total −
    // paid; for example, 1000 with 600 paid gives 400.
    Transaction t(0, QDateTime::currentDateTime(), total, total, 0, method, paid < total ? "debt" : "completed",
                  "sale", paid, total - paid);
    t.clientId = client;
    // The amount taken from the store card, as the card sale in the first test does.
    t.prepaidDeduction = card;
    // Callers rely on the id that addTransaction stores back into t, using it as the sale
    // reference for payments.
    TransactionController().addTransaction(t, {}, true);
    return t;
}

struct Sums
{
    double debt = 0, balance = 0, prepaid = 0;
};

Sums ledgerSums(qint64 client)
{
    Sums s;
    // Adds up each column's changes over the whole ledger; the tests compare these sums with the
    // clients row.
    for (const ClientLedgerEntry& e : ClientPaymentController().getLedger(client)) {
        s.debt += e.debtChange;
        s.balance += e.balanceChange;
        s.prepaid += e.prepaidChange;
    }
    return s;
}

}  // namespace

TEST_F(ClientTest, EveryMoneyMovementOfAClientAddsUpToItsRow)
{
    const qint64 client = insertClient("Karim");
    ClientPaymentController payments;

    // Paying 150 of this sale's 400 leaves it with 250 owed and 750 paid, and the payment row
    // points back to the sale.
    const Transaction debtSale = sale(client, 1000, 600);  // 400 owed
    ClientMoneyRequest versement = money(client, 150);
    versement.saleId = debtSale.id;
    const ClientMoneyResult paidSale = payments.record(versement);
    EXPECT_EQ(paidSale.sale->debt, 250);
    EXPECT_EQ(paidSale.sale->amountPaid, 750);
    EXPECT_EQ(paidSale.transaction.originalTransactionId, debtSale.id);
    // Without a saleId, the 100 comes off the client's total debt: 400 − 150 − 100 = 150.
    payments.record(money(client, 100));                                           // against the whole debt
    payments.record(money(client, 500, ClientMoneyRequest::Kind::PrepaidCharge));  // store card
    // The 500 charged minus this 300 card sale leaves 200 prepaid.
    sale(client, 300, 300, "quillmark_card", 300);                                 // paid with the card
    // Neither the card sale nor this adjustment adds a row to terminal 2's till, which is why the
    // till shows only three rows.
    payments.adjustBalance(client, -40, "Rounding agreed", 1);

    const QueryResult row = sql("SELECT debt, balance, prepaid_balance FROM clients WHERE id = @id", {{"id", client}});
    const Sums sums = ledgerSums(client);
    EXPECT_DOUBLE_EQ(row.first().value("debt").toDouble(), 150);  // 400 - 150 - 100
    EXPECT_DOUBLE_EQ(sums.debt, row.first().value("debt").toDouble());
    EXPECT_DOUBLE_EQ(sums.balance, row.first().value("balance").toDouble());
    EXPECT_DOUBLE_EQ(sums.prepaid, row.first().value("prepaid_balance").toDouble());
    EXPECT_DOUBLE_EQ(sums.prepaid, 200);

    // Three cash movements, each with its reason, on the terminal's till.
    const QueryResult cash = sql("SELECT reason, amount, balance_after FROM cash_register_transactions "
                                 "WHERE pos_id = 2 ORDER BY id");
    ASSERT_EQ(cash.size(), 3);
    EXPECT_EQ(cash.rows.at(2).value("reason").toString(), "client_prepaid_charge");
    // 150 + 100 + 500 = 750, the running balance after the charge, since SetUp empties the till
    // rows for each test.
    EXPECT_DOUBLE_EQ(cash.rows.at(2).value("balance_after").toDouble(), 750);

    const QList<ClientBalanceAdjustment> adjustments = payments.getBalanceAdjustments(client);
    ASSERT_EQ(adjustments.size(), 1);
    EXPECT_EQ(adjustments.first().amount, -40);
    EXPECT_EQ(adjustments.first().reason, "Rounding agreed");
    EXPECT_EQ(adjustments.first().userId, 1);
}

TEST_F(ClientTest, RefusedPaymentsStoreNothing)
{
    // Starts with a debt of 80 written directly; the underpaid sale adds 80 more, so the row holds
    // 160.
    const qint64 client = insertClient("Nadia", 80);
    const Transaction owed = sale(client, 100, 20);
    struct Case
    {
        ClientMoneyRequest request;
        QString error;
    };
    ClientMoneyRequest noTerminal = money(client, 10);
    noTerminal.posId.reset();
    ClientMoneyRequest nobody = money(client, 10);
    nobody.userId = 0;
    // 80.01 is one cent more than the 80 still owed on the sale.
    ClientMoneyRequest tooMuch = money(client, 80.01);
    tooMuch.saleId = owed.id;
    ClientMoneyRequest longNote = money(client, 10);
    // One character over the 4000 limit named in the message.
    longNote.cashDescription = QString(4001, 'x');
    const QList<Case> cases{
        {money(client, 0), "Payment amount must be greater than zero"},
        {money(client, -500), "Payment amount must be greater than zero"},
        {money(client, 0, ClientMoneyRequest::Kind::PrepaidCharge), "Charge amount must be greater than zero"},
        {noTerminal, ClientPaymentController::kNoTerminal},
        {nobody, "Please log in to continue."},
        {tooMuch, ClientPaymentController::kOutOfRange},
        {longNote, "Description exceeds 4000 characters"},
        {money(999, 10), "Client not found"},
    };
    // Each request must throw exactly its own text, and none may reach the database.
    for (const Case& c : cases) {
        try {
            ClientPaymentController().record(c.request);
            ADD_FAILURE() << "stored " << c.error.toStdString();
        } catch (const std::exception& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.error);
        }
    }
    // Only the sale remains, the till has no rows, and both debts are unchanged.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM transactions").scalar().toInt(), 1);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM cash_register_transactions").scalar().toInt(), 0);
    EXPECT_EQ(sql("SELECT debt FROM clients WHERE id = @id", {{"id", client}}).scalar().toDouble(), 160);
    EXPECT_EQ(sql("SELECT debt FROM transactions WHERE id = @id", {{"id", owed.id}}).scalar().toDouble(), 80);
}

TEST_F(ClientTest, PaymentsFromTwoTerminalsAtOnceKeepTheDebtExact)
{
    const qint64 client = insertClient("Samir");
    const Transaction owed = sale(client, 1000, 0);
    constexpr int kEach = 20;
    std::atomic<int> refused{0};
    // Even rounds pay against the sale and odd rounds against the whole debt, so each thread makes
    // 10 of each.
    auto pay = [&](qint64 pos) {
        for (int n = 0; n < kEach; ++n) {
            ClientMoneyRequest r = money(client, 10);
            r.posId = pos;
            if (n % 2 == 0) r.saleId = owed.id;  // half against the sale, half against the whole debt
            try {
                ClientPaymentController().record(r);
            } catch (const std::exception&) {
                ++refused;
            }
        }
    };
    // Both threads use terminal 1, so the till's last balance_after has to count all 2 × 20
    // payments of 10, which is 400.
    std::thread first(pay, 1);
    std::thread second(pay, 1);
    first.join();
    second.join();

    EXPECT_EQ(refused.load(), 0);
    // All 40 payments of 10 come off the client: 1000 − 400 = 600. Only the 20 sale payments touch
    // the sale: 1000 − 200 = 800.
    EXPECT_DOUBLE_EQ(sql("SELECT debt FROM clients WHERE id = @id", {{"id", client}}).scalar().toDouble(),
                     1000 - 2 * kEach * 10);
    EXPECT_DOUBLE_EQ(sql("SELECT debt FROM transactions WHERE id = @id", {{"id", owed.id}}).scalar().toDouble(),
                     1000 - kEach * 10);
    EXPECT_DOUBLE_EQ(ledgerSums(client).debt, 1000 - 2 * kEach * 10);
    // The till's running balance counts every movement once.
    EXPECT_DOUBLE_EQ(sql("SELECT balance_after FROM cash_register_transactions WHERE pos_id = 1 "
                         "ORDER BY id DESC LIMIT 1").scalar().toDouble(),
                     2 * kEach * 10);
}

TEST_F(ClientTest, TwoTerminalsCannotPayTheSameSaleTwice)
{
    const qint64 client = insertClient("Lina");
    const Transaction owed = sale(client, 500, 400);  // 100 owed
    std::atomic<int> stored{0};
    auto pay = [&](qint64 pos) {
        // Each thread tries to pay the full 100 left on the sale, so whichever records second must
        // be refused.
        ClientMoneyRequest r = money(client, 100);
        r.posId = pos;
        r.saleId = owed.id;
        try {
            ClientPaymentController().record(r);
            ++stored;
        } catch (const std::exception&) {
        }
    };
    std::thread first(pay, 1);
    std::thread second(pay, 2);
    first.join();
    second.join();
    // Exactly one payment is stored, the debt reaches 0, and the till has one row.
    EXPECT_EQ(stored.load(), 1);
    EXPECT_DOUBLE_EQ(sql("SELECT debt FROM clients WHERE id = @id", {{"id", client}}).scalar().toDouble(), 0);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM cash_register_transactions").scalar().toInt(), 1);
}

TEST_F(ClientTest, SupplierDebtAndBalanceAddUpToItsLedger)
{
    const qint64 supplier =
        sql("INSERT INTO fournisseurs (name, debt, balance) VALUES ('Atlas', 0, 0) RETURNING id").scalar().toLongLong();
    auto purchase = [&](double total, double paid) {
        // Purchases use type "achat", and their unpaid part is supplier debt: these two add 4000
        // and 0.
        Transaction t(0, QDateTime::currentDateTime(), total, total, 0, "Cash", "completed", "achat", paid,
                      total - paid);
        t.fournisseurId = supplier;
        TransactionController().addTransaction(t, {}, true);
    };
    FournisseurController suppliers;
    purchase(5000, 1000);
    purchase(2000, 2000);
    suppliers.recordPayment(supplier, 1500, "cash", std::nullopt, std::nullopt, std::nullopt);
    suppliers.recordPayment(supplier, 500.5, "check", QString("n"), QString("12345"), std::nullopt);
    // The reason is stored trimmed and the sign is kept in signed_amount; the returned id names
    // the new row.
    const qint64 adjustment = suppliers.adjustBalance(supplier, " Price error ", -250, 3);
    suppliers.adjustBalance(supplier, "Credit note", 40);

    double debt = 0, balance = 0;
    for (const SupplierLedgerEntry& e : suppliers.getLedger(supplier)) {
        debt += e.debtChange;
        balance += e.balanceChange;
    }
    const Fournisseur now = *suppliers.getFournisseurById(supplier);
    // 4000 owed minus payments of 1500 and 500.5 leaves 1999.5; the adjustments do not touch the
    // debt.
    EXPECT_DOUBLE_EQ(now.debtOrZero(), 4000 - 2000.5);
    EXPECT_DOUBLE_EQ(debt, now.debtOrZero());
    EXPECT_DOUBLE_EQ(balance, now.balance);

    const QList<QVariantMap> rows = suppliers.getTransactions(supplier);
    ASSERT_EQ(rows.size(), 4);
    // The list is newest first and holds payments and adjustments but not purchases, so index 1 is
    // the −250 adjustment made before the +40 one.
    const QVariantMap adjusted = rows.at(1);
    EXPECT_EQ(adjusted.value("id").toLongLong(), adjustment);
    EXPECT_EQ(adjusted.value("type").toString(), "adjustment");
    EXPECT_EQ(adjusted.value("amount").toDouble(), 250);
    EXPECT_EQ(adjusted.value("signed_amount").toDouble(), -250);
    EXPECT_EQ(adjusted.value("note").toString(), "Price error");
    EXPECT_EQ(adjusted.value("created_by").toLongLong(), 3);

    const QVariantMap stats = suppliers.getStatistics(supplier);
    EXPECT_DOUBLE_EQ(stats.value("total_purchases").toDouble(), 7000);
    EXPECT_DOUBLE_EQ(stats.value("total_payments").toDouble(), 2000.5);
    // −250 + 40 = −210.
    EXPECT_DOUBLE_EQ(stats.value("total_adjustments").toDouble(), -210);
    EXPECT_EQ(stats.value("transaction_count").toInt(), 4);

    // Zero and negative payments, a blank reason and a zero adjustment all throw
    // std::invalid_argument and add no row.
    for (double amount : {0.0, -20.0})
        EXPECT_THROW(suppliers.recordPayment(supplier, amount, "cash", std::nullopt, std::nullopt, std::nullopt),
                     std::invalid_argument);
    EXPECT_THROW(suppliers.adjustBalance(supplier, "  ", 250), std::invalid_argument);
    EXPECT_THROW(suppliers.adjustBalance(supplier, "why", 0), std::invalid_argument);
    EXPECT_EQ(suppliers.getTransactions(supplier).size(), 4);
}

TEST_F(ClientTest, SupplierLedgerShowsTheNewestHundredRowsNotCancelled)
{
    const qint64 supplier =
        sql("INSERT INTO fournisseurs (name) VALUES ('Numidia') RETURNING id").scalar().toLongLong();
    // Payment n gets amount n and a time n minutes after the base timestamp, so time order and
    // amount order agree.
    sql("INSERT INTO fournisseur_transactions (fournisseur_id, type, amount, created_at) "
        "SELECT @f, 'payment', n, TIMESTAMP '2024-01-01' + n * INTERVAL '1 minute' FROM generate_series(1, 150) n",
        {{"f", supplier}});
    // A newer cancelled row, which must not appear even though it is the latest.
    sql("INSERT INTO fournisseur_transactions (fournisseur_id, type, amount, is_cancelled, created_at) "
        "VALUES (@f, 'payment', 9999, TRUE, TIMESTAMP '2025-01-01')",
        {{"f", supplier}});
    const QList<QVariantMap> rows = FournisseurController().getTransactions(supplier);
    // The 100 newest of the 150 run from amount 150 down to 51. The first row lies 150 minutes
    // after the base time, hence 02:30:00.
    ASSERT_EQ(rows.size(), 100);
    EXPECT_EQ(rows.first().value("amount").toDouble(), 150);
    EXPECT_EQ(rows.last().value("amount").toDouble(), 51);
    EXPECT_TRUE(rows.first().value("date").toString().startsWith("2024-01-01 02:30:00"));
    // An unknown supplier gives zero transactions and a null last date rather than an error.
    const QVariantMap none = FournisseurController().getStatistics(424242);
    EXPECT_TRUE(none.value("last_transaction_date").isNull());
    EXPECT_EQ(none.value("transaction_count").toInt(), 0);
}
