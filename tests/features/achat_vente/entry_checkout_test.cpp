/*
 * Tests purchases and sales against the database fixture. Parameterized cases check the average
 * cost a purchase writes to the product and to its packaging levels. Direct TransactionController
 * calls check per-warehouse stock moves and that deleting reverses them. EntryFlowTest runs the
 * EntryCheckout state holder on a built Request and then the dashboard provider's deletion,
 * comparing snapshot() before and after. Further tests cover which payments move the till,
 * refusals that store nothing, two threads checking out at once, and the dashboard's filtering and
 * revenue.
 */
#include "achat_vente_support.h"
#include "core/data/client_payment_controller.h"
#include "features/achat_vente/providers/achat_vente_provider.h"
#include "features/achat_vente/providers/entry_checkout.h"
#include "features/achat_vente/services/entry_cash.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/transaction/providers/transaction_provider.h"

#include <atomic>
#include <thread>

namespace {

// One average-cost case: before adjusts the fixture's stock, lines builds the purchase lines, and
// product picks the product whose cost is checked. They are functions because the fixture's ids
// exist only once SetUp has run.
struct CostCase
{
    const char* name;
    // Stock before the purchase, per (product, warehouse) of the fixture.
    std::function<void(EntryTest&)> before;
    std::function<QList<TransactionItem>(EntryTest&)> lines;
    std::function<qint64(EntryTest&)> product;
    double expectedCost;
};

// The transaction and item ids are 0 here, and the line total is quantity × price; for example, 2
// boxes at 1200 give 2400.
TransactionItem item(qint64 product, qint64 depot, double quantity, double price, int level = 0)
{
    TransactionItem i(0, 0, quantity, price, quantity * price, level);
    i.productId = product;
    i.depotId = depot;
    return i;
}

}  // namespace

// Joins the fixture with gtest parameters, so each CostCase runs on a freshly reset store.
class PurchaseCost : public EntryTest, public ::testing::WithParamInterface<CostCase> {};

TEST_P(PurchaseCost, TheAverageCostIsSavedWithThePurchase)
{
    const CostCase& c = GetParam();
    // before runs after SetUp, so it changes the fresh rows.
    c.before(*this);
    // A cash purchase that starts with zero amounts; the total and paid amount are then filled
    // from the lines, so it is paid in full.
    Transaction t(0, QDateTime::currentDateTime(), 0, 0, 0, "cash", "completed", "achat", 0, 0);
    t.depotId = main;
    t.fournisseurId = supplier;
    const QList<TransactionItem> lines = c.lines(*this);
    for (const TransactionItem& l : lines) t.totalAmount += l.totalPrice;
    t.amountPaid = t.totalAmount;
    // The cost is read straight from products right after this single call, so the call itself
    // must write the new average.
    TransactionController().addTransaction(t, lines);
    const qint64 p = c.product(*this);
    EXPECT_NEAR(cost(p), c.expectedCost, 0.0001);
    // The packaging levels follow the base unit.
    if (p == milk)
        EXPECT_NEAR(value("SELECT purchase_price FROM collisage_levels WHERE product_id = @p", {{"p", p}}),
                    12 * c.expectedCost, 0.001);
}

// The last argument names each instance after its case's name instead of an index.
INSTANTIATE_TEST_SUITE_P(
    Cases, PurchaseCost,
    ::testing::Values(
        // 10 pieces at 90 in stock, 2 boxes of 12 bought at 1200: (900 + 2400) / 34.
        CostCase{"StockOnHand", [](EntryTest&) {},
                 [](EntryTest& t) { return QList<TransactionItem>{item(t.milk, t.main, 2, 1200, 1)}; },
                 [](EntryTest& t) { return t.milk; }, 3300.0 / 34},
        // Sold below zero: the receipt's own cost, 1200 / 12.
        CostCase{"StockBelowZero",
                 [](EntryTest& t) {
                     // Sets every milk row to -3; the fixture has milk only in main, so the stock
                     // before the receipt is negative.
                     EntryTest::sql("UPDATE product_depot_stock SET quantity = -3 WHERE product_id = @p",
                                    {{"p", t.milk}});
                 },
                 [](EntryTest& t) { return QList<TransactionItem>{item(t.milk, t.main, 1, 1200, 1)}; },
                 [](EntryTest& t) { return t.milk; }, 100},
        // Two lines of one product (two prices, two warehouses) make one
        // average over the 55 pieces of both warehouses: (1100 + 250 + 300) / 75.
        CostCase{"SameProductTwice", [](EntryTest&) {},
                 [](EntryTest& t) {
                     // The stock already held is counted over both warehouses, not just the
                     // purchase's depot: 55 at 20 = 1100.
                     return QList<TransactionItem>{item(t.water, t.main, 10, 25), item(t.water, t.annexe, 10, 30)};
                 },
                 [](EntryTest& t) { return t.water; }, 22}),
    [](const ::testing::TestParamInfo<CostCase>& info) { return std::string(info.param.name); });

TEST_F(EntryTest, EachLineMovesTheStockOfItsOwnWarehouse)
{
    // 550 is the sum of both lines, 10 × 25 + 10 × 30. The transaction's depot is main, yet the
    // annexe line moves the annexe's stock.
    Transaction t(0, QDateTime::currentDateTime(), 550, 550, 0, "cash", "completed", "achat", 550, 0);
    t.depotId = main;
    TransactionController().addTransaction(t, {item(water, main, 10, 25), item(water, annexe, 10, 30)});
    EXPECT_DOUBLE_EQ(stockOf(water, main), 60);
    EXPECT_DOUBLE_EQ(stockOf(water, annexe), 15);
    // Deleting takes each line's quantity back out of its own warehouse, returning to 50 and 5.
    TransactionController().deleteTransaction(t);
    EXPECT_DOUBLE_EQ(stockOf(water, main), 50);
    EXPECT_DOUBLE_EQ(stockOf(water, annexe), 5);
}

// The checkout and the dashboard's deletion through their state holders,
// with a till on terminal 1.
class EntryFlowTest : public EntryTest
{
protected:
    TransactionProvider transactions;
    CashRegisterProvider cash;
    // Declared after the two providers it takes, so C++ member order constructs them before it.
    EntryCheckout checkout{transactions, cash};
    AchatVenteProvider dashboard;

    void SetUp() override
    {
        EntryTest::SetUp();
        // Points the cash provider at terminal 1, the terminal of SetUp's deposit and of till().
        cash.setPosId(1);
    }

    // 2 waters at 100 with VAT 19 %: 238.
    EntryCheckout::Request request(bool purchase, const QString& paid)
    {
        EntryCheckout::Request r;
        r.purchase = purchase;
        r.tvaRate = 19;
        r.depotId = main;
        r.userId = 1;
        // Purchases pay the supplier out of the till unless a case turns this off.
        r.purchasesFromTill = true;
        r.partyLabel = purchase ? "Supplier Name" : "Client Name";
        r.window.tvaEnabled = true;
        // The held product carries the fixture's water prices, while the line is priced at 100.
        r.window.add(line(held(water, "Eau", 20, 30), 2, 100, main), 19);
        // Only the party that matches the direction is set. The no-party refusal depends on this
        // when it resets the supplier.
        if (purchase) {
            Fournisseur f;
            f.id = supplier;
            f.name = "Grossiste";
            r.window.supplier = f;
        } else {
            Client c;
            c.id = client;
            c.name = "Ali";
            r.window.client = c;
        }
        // Empty paid text means paid in full, as the paidAmount check in the cart tests shows.
        r.window.amountPaidText = paid;
        return r;
    }

    Transaction store(const EntryCheckout::Request& r)
    {
        // run returns a future at once; settle waits for it and checks it ended without failure
        // before the result is taken.
        QFuture<Transaction> done = checkout.run(r);
        EXPECT_EQ(settle(done), "");
        // Once the future has finished, the checkout must no longer report itself as running.
        EXPECT_FALSE(checkout.isRunning());
        return done.result();
    }
};

TEST_F(EntryFlowTest, APartlyPaidPurchaseTakesThePaidPartFromTheTillAndDeletingRestoresAll)
{
    // Taken before the checkout so the deletion can be compared against the store as SetUp left
    // it.
    const QString before = snapshot();
    const Transaction t = store(request(true, "100"));
    ASSERT_GT(t.id, 0);
    EXPECT_DOUBLE_EQ(t.totalAmount, 238);
    // Paid less than the total without the debt flag, the purchase is stored as pending.
    EXPECT_EQ(t.status, "pending");
    // 100 paid to the supplier from the till, 138 owed to them.
    EXPECT_DOUBLE_EQ(till(), 900);
    // Debt is what is still owed, 238 − 100 = 138, and balance is what was paid.
    EXPECT_DOUBLE_EQ(value("SELECT debt FROM fournisseurs WHERE id = @id", {{"id", supplier}}), 138);
    EXPECT_DOUBLE_EQ(value("SELECT balance FROM fournisseurs WHERE id = @id", {{"id", supplier}}), 100);
    // The purchase adds 2 to main's 50.
    EXPECT_DOUBLE_EQ(stockOf(water, main), 52);
    // The newest till row's text must equal what entrycash::description builds from the direction,
    // id, party label and supplier name.
    EXPECT_EQ(sql("SELECT description FROM cash_register_transactions ORDER BY id DESC LIMIT 1").scalar().toString(),
              entrycash::description(true, t.id, "Supplier Name", "Grossiste"));

    // The deletion goes through the dashboard provider on terminal 1 and must end without failure.
    EXPECT_EQ(settle(dashboard.deleteTransaction(t, transactions, cash, 1)), "");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(EntryFlowTest, ASaleShowsInTheClientsFiguresAndItsDeletionTakesBackWhatCameIn)
{
    const QString before = snapshot();
    const Transaction t = store(request(false, "100"));
    // A sale brings the paid 100 into the till: 1000 + 100.
    EXPECT_DOUBLE_EQ(till(), 1100);
    EXPECT_DOUBLE_EQ(value("SELECT debt FROM clients WHERE id = @id", {{"id", client}}), 138);
    EXPECT_DOUBLE_EQ(value("SELECT balance FROM clients WHERE id = @id", {{"id", client}}), 100);
    EXPECT_DOUBLE_EQ(stockOf(water, main), 48);
    // The ledger holds the sale once, with its full amount and the unpaid 138 as the debt change.
    const QList<ClientLedgerEntry> ledger = ClientPaymentController().getLedger(client);
    ASSERT_EQ(ledger.size(), 1);
    EXPECT_EQ(ledger.first().kind, "vente");
    EXPECT_DOUBLE_EQ(ledger.first().amount, 238);
    EXPECT_DOUBLE_EQ(ledger.first().debtChange, 138);

    EXPECT_EQ(settle(dashboard.deleteTransaction(t, transactions, cash, 1)), "");
    EXPECT_EQ(snapshot(), before);
    // The deletion writes a new till row whose text gives the restored amount over the total, both
    // with one decimal.
    EXPECT_EQ(sql("SELECT description FROM cash_register_transactions ORDER BY id DESC LIMIT 1").scalar().toString(),
              QString("Restored paid amount of 100.0/238.0 due to deletion of transaction ID %1").arg(t.id));
}

TEST_F(EntryFlowTest, WhatMovesTheTillFollowsWhatWasPaid)
{
    struct Case
    {
        const char* name;
        bool purchase, debt, fromTill;
        QString paid;
        double till;
    } cases[] = {
        {"sale paid in full", false, false, true, "", 1238},
        {"debt sale pays its part", false, true, true, "38", 1038},
        {"purchase with the till", true, false, true, "", 762},
        {"purchase without the till", true, false, false, "", 1000},
        {"debt purchase with nothing paid", true, true, true, "", 1000},
    };
    // A sale paid in full gives 1000 + 238 = 1238. A debt sale paying 38 gives 1038. A purchase
    // paid from the till gives 1000 − 238 = 762. Without the till, or with nothing paid on debt,
    // the till stays at 1000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp is called again by hand because the loop runs inside one test; it truncates and
        // rebuilds the store for each case.
        SetUp();
        const QString before = snapshot();
        // For debt cases the paid amount goes in debtPaidText, and amountPaidText is left empty.
        EntryCheckout::Request r = request(c.purchase, c.debt ? QString() : c.paid);
        r.debt = c.debt;
        r.window.debtPaidText = c.paid;
        r.purchasesFromTill = c.fromTill;
        const Transaction t = store(r);
        EXPECT_DOUBLE_EQ(till(), c.till);
        // Debt checkouts are stored as confirmed, the others as completed.
        EXPECT_EQ(t.status, c.debt ? "confirmed" : "completed");
        EXPECT_EQ(settle(dashboard.deleteTransaction(t, transactions, cash, 1)), "");
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(EntryFlowTest, RefusedCheckoutsStoreNothing)
{
    const QString before = snapshot();
    // Paying 300 is more than the total of 238.
    EntryCheckout::Request tooMuch = request(false, "300");
    EntryCheckout::Request debtTooMuch = request(true, "");
    debtTooMuch.debt = true;
    debtTooMuch.window.debtPaidText = "300";
    EntryCheckout::Request noParty = request(true, "");
    // Removing a purchase's supplier leaves it with no party.
    noParty.window.supplier.reset();
    EntryCheckout::Request shortage = request(false, "");
    // 51 is asked for against 50 in main.
    shortage.window.lines.first().quantity = 51;
    EntryCheckout::Request empty = request(false, "");
    empty.window.lines.clear();
    // A discount above the invoice cannot make it negative.
    EntryCheckout::Request discount = request(false, "");
    discount.window.discountText = "500";
    // This request is never run; the check is on the window's total alone.
    EXPECT_DOUBLE_EQ(discount.window.total(19), 0);

    // Each refusal's text is the future's failure. The snapshot check that follows shows that no
    // refused request left a row, a stock move or a till entry.
    EXPECT_EQ(settle(checkout.run(tooMuch)), "Amount must be between 0 and total");
    EXPECT_EQ(settle(checkout.run(debtTooMuch)), "Amount must be between 0 and total");
    EXPECT_EQ(settle(checkout.run(noParty)), "Supplier not found");
    EXPECT_EQ(settle(checkout.run(shortage)), "Out of Stock : Eau : 51.0/50.0");
    EXPECT_EQ(settle(checkout.run(empty)), "Your cart is empty. Add items to proceed.");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(EntryTest, TwoCheckoutsOfOneProductAtOnceLeaveTheStockExact)
{
    // Two tills sell 30 of the 50 waters at once: one sale must fail; two
    // purchases at once both count, and give the average of both receipts.
    std::atomic<int> stored{0}, refused{0};
    // Each thread builds its own controller, and a refused sale reaches the thread as an exception
    // from addTransaction.
    auto sell = [&] {
        Transaction t(0, QDateTime::currentDateTime(), 900, 900, 0, "cash", "completed", "vente", 900, 0);
        t.depotId = main;
        try {
            TransactionController().addTransaction(t, {item(water, main, 30, 30)});
            ++stored;
        } catch (const std::exception&) {
            ++refused;
        }
    };
    // Both sales start together, and 30 + 30 is more than 50, so exactly one must be refused,
    // leaving 20.
    std::thread a(sell), b(sell);
    a.join();
    b.join();
    EXPECT_EQ(stored.load(), 1);
    EXPECT_EQ(refused.load(), 1);
    EXPECT_DOUBLE_EQ(stockOf(water, main), 20);

    auto buy = [&](double price) {
        Transaction t(0, QDateTime::currentDateTime(), 10 * price, 10 * price, 0, "cash", "completed", "achat",
                      10 * price, 0);
        t.depotId = main;
        TransactionController().addTransaction(t, {item(water, main, 10, price)});
    };
    // Two purchases of 10, at 26 and at 32, run at the same time; both must land, bringing main to
    // 40.
    std::thread c(buy, 26.0), d(buy, 32.0);
    c.join();
    d.join();
    EXPECT_DOUBLE_EQ(stockOf(water, main), 40);
    // 25 pieces at 20, then 10 at 26 and 10 at 32, in either order.
    EXPECT_NEAR(cost(water), (25 * 20 + 260 + 320) / 45.0, 0.0001);
    // stock_quantity is the total over the warehouses: 40 + 5.
    EXPECT_DOUBLE_EQ(value("SELECT stock_quantity FROM products WHERE id = @p", {{"p", water}}), 45);
}

TEST_F(EntryTest, TheDashboardListsByTypeAndDayAndCountsOnlySalesAsRevenue)
{
    // With no lines, only the transaction row with its type, date and total is stored.
    auto add = [&](const QString& type, double total, const QDateTime& when) {
        Transaction t(0, when, total, total, 0, "cash", "completed", type, total, 0);
        t.depotId = main;
        TransactionController().addTransaction(t, {});
    };
    // day is a midnight. The rows sit one second before it, exactly at it, one day after it, and
    // one minute before that.
    const QDateTime day(QDate(2026, 1, 31), QTime(0, 0));
    add("vente", 100, day.addSecs(-1));
    add("achat", 70, day);
    add("sale", 40, day.addDays(1));
    add("vente", 50, day.addDays(1).addSecs(-60));

    AchatVenteProvider provider;
    auto load = [&](const AchatVenteProvider::Filter& f) {
        EXPECT_EQ(settle(provider.loadTransactions(f)), "");
        QStringList seen;
        for (const Transaction& t : provider.transactions()) seen << t.transactionType;
        return seen.join(",");
    };
    // With no filter the list comes newest first.
    EXPECT_EQ(load({}), "sale,vente,achat,vente");
    // Revenue adds only the vente rows, 100 + 50; the achat row and the "sale" type are left out.
    EXPECT_DOUBLE_EQ(AchatVenteProvider::totalRevenue(provider.transactions()), 150);
    // The fifth field of Filter selects the type.
    EXPECT_EQ(load({std::nullopt, std::nullopt, std::nullopt, std::nullopt, QString("achat")}), "achat");
    // Both bounds count.
    EXPECT_EQ(load({day, day.addDays(1), std::nullopt, std::nullopt, std::nullopt}), "sale,vente,achat");
    EXPECT_FALSE(provider.isLoading());

    // Of two loads, the later one's answer stays.
    QFuture<void> first = provider.loadTransactions({std::nullopt, std::nullopt, std::nullopt, std::nullopt, QString("vente")});
    QFuture<void> second = provider.loadTransactions({std::nullopt, std::nullopt, std::nullopt, std::nullopt, QString("achat")});
    // Both futures are settled, so both loads are done before the check.
    settle(first);
    settle(second);
    ASSERT_EQ(provider.transactions().size(), 1);
    EXPECT_EQ(provider.transactions().first().transactionType, "achat");
}
