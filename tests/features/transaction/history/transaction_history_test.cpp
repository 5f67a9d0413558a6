/*
 * Exercises the transaction history against a real database: TransactionController's filtered,
 * sorted and paged history rows and their figures, TransactionHistoryProvider's comparison with
 * the period before, and the rules for returns and debt payments, including rollback when the till
 * write fails and two threads acting on one sale at once. Before every test the tables are emptied
 * with their ids restarted, then seeded with one depot, two products holding 100 each in it, two
 * clients and one till. sale() stores through addTransaction, so stock and client debt move as at
 * the till, while row() inserts a bare transactions row that touches neither. The provider's calls
 * return futures, which await() polls to completion, and the global thread pool is drained around
 * each test.
 */
#include "core/data/transaction_controller.h"
#include "core/l10n/app_localizations.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/transaction/providers/transaction_history_provider.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>

namespace {

class TransactionHistoryTest : public DatabaseTest
{
public:
    // Runs initServiceSchema once for the whole suite, before any test's SetUp empties the tables.
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        TransactionController().initServiceSchema();
    }

protected:
    // Ids of the rows SetUp inserts; they are set again for each test, so tests use these fields
    // rather than literal ids.
    qint64 depot = 0, water = 0, soap = 0, amina = 0, karim = 0, till = 0;
    // A fixed moment, so the 30-day return limit and the dates of the sales do not depend on when
    // the tests run.
    const QDateTime now = QDateTime(QDate(2026, 3, 18), QTime(15, 0));  // a Wednesday

    void SetUp() override
    {
        // Drains the global thread pool so that no task started by an earlier test's provider is
        // still writing while the tables are emptied.
        QThreadPool::globalInstance()->waitForDone();
        // RESTART IDENTITY makes ids start again at 1 in each test, which the id search in the
        // history test relies on; CASCADE also empties the tables that reference these.
        sql("TRUNCATE stock_history, product_depot_stock, transaction_items, transactions, products, depots, clients, "
            "cash_register_transactions, pos_terminals, collisage_levels, documents, document_lines, document_history "
            "RESTART IDENTITY CASCADE");
        depot = sql("INSERT INTO depots (name) VALUES ('Main') RETURNING id").scalar().toLongLong();
        water = sql("INSERT INTO products (name, barcode, category_id, purchase_price) VALUES ('Eau minérale', "
                    "'6130001', 1, 20) RETURNING id")
                    .scalar().toLongLong();
        soap = sql("INSERT INTO products (name, barcode, category_id, purchase_price) VALUES ('Savon', '777', 1, 50) "
                   "RETURNING id")
                   .scalar().toLongLong();
        // Both products start with 100 in the depot, the figure every stock check below counts
        // from.
        sql("INSERT INTO product_depot_stock (product_id, depot_id, quantity) VALUES (@w, @d, 100), (@s, @d, 100)",
            {{"w", water}, {"s", soap}, {"d", depot}});
        amina = sql("INSERT INTO clients (name, debt) VALUES ('Amina', 0) RETURNING id").scalar().toLongLong();
        karim = sql("INSERT INTO clients (name, debt) VALUES ('Karim', 0) RETURNING id").scalar().toLongLong();
        till = sql("INSERT INTO pos_terminals (ip_address, windows_machine_name) VALUES ('10.0.0.2', 'CAISSE1') "
                   "RETURNING id")
                   .scalar().toLongLong();
    }
    void TearDown() override
    {
        // Drains the pool again so provider work ends with the test, then puts English back as the
        // active language.
        QThreadPool::globalInstance()->waitForDone();
        AppLocalizations::setActive("en");
    }

    static QueryResult sql(const QString& statement, const QVariantMap& params = {})
    {
        return connection()->execute(statement, params);
    }
    // Polls the future for up to 15 s and records a failure if it has not finished, then hands
    // back its result; for QFuture<void> there is nothing to return.
    template <typename T>
    static T await(QFuture<T> future)
    {
        EXPECT_TRUE(waitFor([&] { return future.isFinished(); }, 15000));
        if constexpr (!std::is_void_v<T>) return future.result();
    }

    // A sale stored as the till stores it: lines, stock and the client.
    qint64 sale(const QDateTime& when, QList<std::pair<qint64, double>> lines, double price,
                std::optional<qint64> client = std::nullopt, double debt = 0)
    {
        // Each line is priced at price × quantity and the total sums them: 2 waters at 500 give
        // 1000.
        double total = 0;
        QList<TransactionItem> items;
        for (const auto& [product, quantity] : lines) {
            TransactionItem item(0, 0, quantity, price, price * quantity, 0);
            item.productId = product;
            items << item;
            total += price * quantity;
        }
        // A sale with debt is stored as confirmed, one without as completed; total - debt is
        // passed beside the debt, so 4 waters at 100 with debt 300 leave 100 paid.
        Transaction t(0, when, total, total, 0, "cash", debt > 0 ? "confirmed" : "completed", "sale", total - debt, debt);
        t.depotId = depot;
        t.clientId = client;
        // Going through addTransaction takes the quantities out of the depot's stock and adds the
        // debt to the client, which the stock and clientDebt checks count on.
        return TransactionController().addTransaction(t, items);
    }
    // Writes one transactions row with SQL alone: no lines, no stock change, no client debt. The
    // subtotal equals the total, amount_paid is total minus debt, and an empty customer is stored
    // as NULL.
    qint64 row(const QString& type, const QDateTime& when, double total, double debt = 0,
               std::optional<qint64> client = std::nullopt, const QString& customer = {}, bool services = false)
    {
        return sql("INSERT INTO transactions (date_time, total_amount, subtotal, payment_method, status, client_id, "
                   "transaction_type, amount_paid, debt, customer_info, contains_services) VALUES (@at::timestamp, "
                   "@total, @total, 'cash', 'completed', @client, @type, @total - @debt, @debt, @customer, @services) "
                   "RETURNING id",
                   {{"at", transactionvalues::isoText(when)},
                    {"total", total},
                    {"debt", debt},
                    {"client", client ? QVariant(*client) : QVariant()},
                    {"type", type},
                    {"customer", customer.isEmpty() ? QVariant() : QVariant(customer)},
                    {"services", services}})
            .scalar()
            .toLongLong();
    }
    // Transaction ids in the order the page returned them, so each comparison covers the sort as
    // well as the filter.
    static QList<qint64> ids(const QList<TransactionController::HistoryRow>& rows)
    {
        QList<qint64> out;
        for (const auto& r : rows) out << r.transaction.id;
        return out;
    }
    // The id of that product's line in that transaction; return requests key their quantities by
    // these line ids.
    qint64 itemOf(qint64 transaction, qint64 product)
    {
        return sql("SELECT id FROM transaction_items WHERE transaction_id = @t AND product_id = @p",
                   {{"t", transaction}, {"p", product}})
            .scalar()
            .toLongLong();
    }
    double stock(qint64 product)
    {
        return sql("SELECT quantity FROM product_depot_stock WHERE product_id = @p AND depot_id = @d",
                   {{"p", product}, {"d", depot}})
            .scalar()
            .toDouble();
    }
    double clientDebt(qint64 client)
    {
        return sql("SELECT debt FROM clients WHERE id = @id", {{"id", client}}).scalar().toDouble();
    }
};

using Filter = TransactionController::HistoryFilter;

}  // namespace

TEST_F(TransactionHistoryTest, PagesFiltersAndFiguresComeFromSql)
{
    const QDate day(2026, 3, 5);
    const qint64 s1 = sale(QDateTime(day, QTime(9, 0)), {{water, 2}}, 500, amina);                  // 1000
    const qint64 r1 = row("return", QDateTime(day, QTime(23, 59, 30)), -200, 0, amina);           // -200
    row("achat", QDateTime(day, QTime(10, 0)), 5000);                                             // never shown
    row("ACHAT", QDateTime(day, QTime(10, 5)), 5000);                                             // never shown
    // Unlike the achat rows in either casing above, a row typed purchase is listed with the rest.
    const qint64 p1 = row("purchase", QDateTime(day.addDays(1), QTime(8, 0)), 70);
    const qint64 d1 = row("vente", QDateTime(day.addDays(2), QTime(8, 0)), 900, 300, karim);
    const qint64 v1 = row("service", QDateTime(day.addDays(-1), QTime(8, 0)), 400, 0, std::nullopt, "Atelier 12", true);
    const qint64 s2 = sale(QDateTime(day.addDays(-2), QTime(8, 0)), {{soap, 1}}, 50);

    TransactionController c;
    // Covers whole days: until is the next midnight, so r1 at 23:59:30 on the last day still falls
    // inside.
    const auto fullDay = [&](const QDate& first, const QDate& last) {
        Filter f;
        f.from = QDateTime(first, QTime(0, 0));
        f.until = QDateTime(last.addDays(1), QTime(0, 0));
        return f;
    };
    struct Case
    {
        const char* name;
        Filter filter;
        QList<qint64> expected;  // newest first
    };
    Filter byClient;
    byClient.clientId = karim;
    Filter bySearchClient;
    bySearchClient.search = "amin";
    Filter byBarcode;
    byBarcode.search = "613000";
    Filter byProductName;
    byProductName.search = "  SAVON ";
    Filter byCustomer;
    byCustomer.search = "atelier";
    Filter byId;
    // The search text is d1's id; s1 matches too because the water it sold has barcode 6130001,
    // which contains that digit.
    byId.search = QString::number(d1);
    Filter services;
    services.servicesOnly = true;
    Filter debts;
    debts.debtOnly = true;
    Filter byDebtDesc;
    // Column 6 descending puts d1 and its debt of 300 first, then the rows without debt from the
    // highest id down: s2, v1, p1, r1, s1.
    byDebtDesc.sortColumn = 6;
    byDebtDesc.ascending = false;
    // With no sort asked, rows come newest first by date: d1 on the 7th, p1 on the 6th, r1 then s1
    // on the 5th, v1 on the 4th, s2 on the 3rd.
    const QList<Case> cases{
        {"everything but purchases", Filter(), {d1, p1, r1, s1, v1, s2}},
        {"one client", byClient, {d1}},
        {"client name", bySearchClient, {r1, s1}},
        {"product barcode", byBarcode, {s1}},
        {"product name, trimmed", byProductName, {s2}},
        {"customer text", byCustomer, {v1}},
        {"id (6 is also in the water's barcode)", byId, {d1, s1}},
        {"services", services, {v1}},
        {"debt", debts, {d1}},
        {"one picked day is whole", fullDay(day, day), {r1, s1}},
        {"sorted by debt, then by id", byDebtDesc, {d1, s2, v1, p1, r1, s1}},
    };
    // Each filter asks for up to 50 rows, more than exist, so every match is compared.
    for (const Case& k : cases) EXPECT_EQ(ids(c.getHistoryPage(k.filter, 0, 50)), k.expected) << k.name;

    // Figures over everything the filter keeps, not only the page.
    const auto all = c.getHistoryFigures(Filter());
    // Six rows once both achat rows are left out; the total is 2220 and the only debt is d1's 300.
    EXPECT_EQ(all.count, 6);
    EXPECT_DOUBLE_EQ(all.total, 1000 - 200 + 70 + 900 + 400 + 50);
    EXPECT_DOUBLE_EQ(all.debt, 300);
    const auto day5 = c.getHistoryFigures(fullDay(day, day));
    // The 5th alone holds s1 and r1: 1000 - 200 = 800.
    EXPECT_EQ(day5.count, 2);
    EXPECT_DOUBLE_EQ(day5.total, 800);

    // Pages of two, in order, and the client's name on the row.
    EXPECT_EQ(ids(c.getHistoryPage(Filter(), 2, 2)), QList<qint64>({r1, s1}));
    // The page before, at offset 2 with 2 rows, skips d1 and p1 and gives r1 and s1; offset 6 is
    // past the last of the six rows, so the page is empty.
    EXPECT_EQ(ids(c.getHistoryPage(Filter(), 6, 2)), QList<qint64>());
    // The client's name comes back on the row; v1 has no client, so its name is empty.
    EXPECT_EQ(c.getHistoryPage(byClient, 0, 5).first().clientName, "Karim");
    EXPECT_TRUE(c.getHistoryPage(services, 0, 5).first().clientName.isEmpty());
}

TEST_F(TransactionHistoryTest, TrendsCompareWithThePeriodOfTheSameLengthBefore)
{
    Filter week;
    week.from = QDateTime(QDate(2026, 3, 16), QTime(0, 0));
    week.until = QDateTime(QDate(2026, 3, 19), QTime(0, 0));
    // The week runs from the 16th to the 19th, three days, so the period before has the same
    // length and ends where the week begins: the 13th to the 16th.
    const auto before = TransactionHistoryProvider::previousPeriod(week);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->first, QDateTime(QDate(2026, 3, 13), QTime(0, 0)));
    EXPECT_EQ(before->second, *week.from);
    // A filter with no bounds has no period before it.
    EXPECT_FALSE(TransactionHistoryProvider::previousPeriod(Filter()).has_value());

    struct Case { double current; std::optional<double> previous; std::optional<double> trend; };
    // The cases expect the change as a percentage of the previous value's size: 150 against 100 is
    // +50, and -50 against -100 is also +50, since (-50 - -100) / 100 = 0.5; a previous value of
    // zero or none gives no trend.
    for (const Case& k : {Case{150, 100, 50.0}, Case{50, 100, -50.0}, Case{10, 0, std::nullopt},
                          Case{10, std::nullopt, std::nullopt}, Case{-50, -100, 50.0}}) {
        const auto t = TransactionHistoryProvider::trend(k.current, k.previous);
        ASSERT_EQ(t.has_value(), k.trend.has_value()) << k.current;
        if (t) {
            EXPECT_NEAR(*t, *k.trend, 1e-9);
        }
    }

    // Through the holder: two sales this period, one in the one before.
    row("sale", QDateTime(QDate(2026, 3, 17), QTime(10, 0)), 300);
    // The 17th and 18th fall in the week, the 14th in the three days before it.
    row("sale", QDateTime(QDate(2026, 3, 18), QTime(10, 0)), 300);
    row("sale", QDateTime(QDate(2026, 3, 14), QTime(10, 0)), 200);
    TransactionHistoryProvider provider;
    // Awaiting the future means the figures and previous figures are in place before they are
    // read.
    await(provider.setFilter(week));
    EXPECT_EQ(provider.figures().count, 2);
    ASSERT_TRUE(provider.previousFigures().has_value());
    EXPECT_EQ(provider.previousFigures()->count, 1);
    // 600 against 200 is a rise of (600 - 200) / 200 = 200 %.
    EXPECT_DOUBLE_EQ(*TransactionHistoryProvider::trend(provider.figures().total, provider.previousFigures()->total), 200.0);
    // Without bounds there is nothing to compare with, and the model lists all three sales.
    await(provider.setFilter(Filter()));
    EXPECT_FALSE(provider.previousFigures().has_value());
    EXPECT_EQ(provider.model()->rowCount(), 3);
}

TEST_F(TransactionHistoryTest, ReturnIsStoredThenTheRefundLeavesTheTillAndEarlierReturnsAreDeducted)
{
    // 5 waters and 2 soaps at 100, 700 in all; the water stock drops to 95.
    const qint64 original = sale(now.addDays(-3), {{water, 5}, {soap, 2}}, 100, amina);  // 700
    CashRegisterProvider cash;
    cash.setPosId(till);
    // The request below sets no posId, yet its cash movement carries the till's id, so the till
    // comes through this register.
    TransactionHistoryProvider provider(&cash);

    TransactionController::ReturnRequest first;
    first.originalId = original;
    // Quantities are keyed by the sale's line id, not the product id.
    first.quantities = {{itemOf(original, water), 3}};
    first.refund = 300;
    first.reason = "Abîmé";
    first.userId = 7;
    first.now = now;
    const qint64 r1 = await(provider.processReturn(first));
    ASSERT_GT(r1, 0);
    // Three waters come back: 95 + 3.
    EXPECT_DOUBLE_EQ(stock(water), 100 - 5 + 3);

    // Exactly the rows: the return (totals and lines negated) and then the
    // till's extraction.
    const QVariantMap ret = sql("SELECT * FROM transactions WHERE id = @id", {{"id", r1}}).first();
    // Type return, completed, totals negated to -300 with no debt, linked to the sale and carrying
    // the reason.
    EXPECT_EQ(ret["transaction_type"].toString(), "return");
    EXPECT_EQ(ret["status"].toString(), "completed");
    EXPECT_DOUBLE_EQ(ret["total_amount"].toDouble(), -300);
    EXPECT_DOUBLE_EQ(ret["amount_paid"].toDouble(), -300);
    EXPECT_DOUBLE_EQ(ret["debt"].toDouble(), 0);
    EXPECT_EQ(ret["original_transaction_id"].toLongLong(), original);
    EXPECT_EQ(ret["return_reason"].toString(), "Abîmé");
    const QVariantMap line = sql("SELECT * FROM transaction_items WHERE transaction_id = @id", {{"id", r1}}).first();
    // The line is negated on quantity, unit price and total, and records the user 7 given as
    // userId.
    EXPECT_DOUBLE_EQ(line["quantity"].toDouble(), -3);
    EXPECT_DOUBLE_EQ(line["unit_price"].toDouble(), -100);
    EXPECT_DOUBLE_EQ(line["total_price"].toDouble(), -300);
    EXPECT_EQ(line["returned_by"].toLongLong(), 7);
    const QueryResult moves = sql("SELECT * FROM cash_register_transactions ORDER BY id");
    // One extraction of -300 from the till; the description carries the sale's id and the amount
    // with one decimal.
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves.first()["transaction_type"].toString(), "extraction");
    EXPECT_DOUBLE_EQ(moves.first()["amount"].toDouble(), -300);
    EXPECT_EQ(moves.first()["reason"].toString(), "Retour");
    EXPECT_EQ(moves.first()["description"].toString(),
              QString("Remboursement client - Bon #%1 - 300.0 DZD").arg(original));
    EXPECT_EQ(moves.first()["pos_id"].toLongLong(), till);

    // What remains: 2 waters, both soaps, 400 of the sale.
    const auto state = TransactionController().getReturnState(original);
    // Left to return: 5 - 3 = 2 waters, both soaps, and 700 - 300 = 400 of money.
    EXPECT_DOUBLE_EQ(state.remaining.value(itemOf(original, water)), 2);
    EXPECT_DOUBLE_EQ(state.remaining.value(itemOf(original, soap)), 2);
    EXPECT_DOUBLE_EQ(state.refundable, 400);

    struct Refused { const char* name; QHash<qint64, double> quantities; double refund; QDateTime at; const char* text; };
    // Each request breaks one rule: 3 waters where 2 remain, 400.5 where 400 remains, an empty
    // choice, a negative refund, and a date 28 days after now, which is 31 days after the sale
    // made 3 days before now.
    const QList<Refused> refused{
        {"more than remains", {{itemOf(original, water), 3}}, 0, now, "can still be returned"},
        {"refund above what remains", {{itemOf(original, soap), 2}}, 400.5, now, "The refund exceeds what remains"},
        {"nothing chosen", {}, 0, now, "No items selected for return"},
        {"negative refund", {{itemOf(original, soap), 1}}, -1, now, "Negative amount is not allowed"},
        {"31 days later", {{itemOf(original, soap), 1}}, 0, now.addDays(28), "older than 30 days"},
    };
    for (const Refused& k : refused) {
        // Copied from the accepted request with the till set, so each refusal comes from the one
        // rule it breaks; storeReturn throws it directly.
        TransactionController::ReturnRequest r = first;
        r.posId = till;
        r.quantities = k.quantities;
        r.refund = k.refund;
        r.now = k.at;
        try {
            TransactionController().storeReturn(r);
            ADD_FAILURE() << k.name << " was accepted";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString(e.what()).contains(k.text)) << k.name << ": " << e.what();
        }
    }
    // The refusals wrote neither a return nor a cash movement.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM transactions WHERE transaction_type = 'return'").scalar().toInt(), 1);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM cash_register_transactions").scalar().toInt(), 1);

    // 30 days and 23 hours after the sale it still comes back.
    TransactionController::ReturnRequest last = first;
    // Everything that remains, 2 waters and 2 soaps for the 400, so nothing is refundable
    // afterwards.
    last.quantities = {{itemOf(original, water), 2}, {itemOf(original, soap), 2}};
    last.refund = 400;
    last.posId = till;
    last.now = now.addDays(-3).addDays(30).addSecs(23 * 3600);
    EXPECT_GT(TransactionController().storeReturn(last), 0);
    EXPECT_DOUBLE_EQ(TransactionController().getReturnState(original).refundable, 0);
}

TEST_F(TransactionHistoryTest, AReturnWhoseRefundCannotLeaveTheTillIsNotStored)
{
    // A sale with no client: 5 waters at 100.
    const qint64 original = sale(now, {{water, 5}}, 100);
    TransactionController::ReturnRequest r;
    r.originalId = original;
    r.quantities = {{itemOf(original, water), 2}};
    r.refund = 200;
    r.userId = 1;
    r.now = now;
    // Without a till a refund has nowhere to come from.
    EXPECT_THROW(TransactionController().storeReturn(r), std::logic_error);

    // The till refuses the movement after the return's rows were written.
    sql("CREATE FUNCTION refuse_cash() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN RAISE EXCEPTION 'till offline'; END $$");
    // With this trigger every insert into cash_register_transactions raises, so the request fails
    // at its cash step.
    sql("CREATE TRIGGER refuse_cash BEFORE INSERT ON cash_register_transactions "
        "FOR EACH ROW EXECUTE FUNCTION refuse_cash()");
    r.posId = till;
    EXPECT_THROW(TransactionController().storeReturn(r), std::exception);
    // No return row, stock still 95 and all 5 waters returnable: the rows written before the
    // failure were rolled back with it.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM transactions WHERE transaction_type = 'return'").scalar().toInt(), 0);
    EXPECT_DOUBLE_EQ(stock(water), 100 - 5);
    EXPECT_DOUBLE_EQ(TransactionController().getReturnState(original).remaining.value(itemOf(original, water)), 5);

    sql("DROP TRIGGER refuse_cash ON cash_register_transactions");
    // Once the trigger is gone the same request goes through: stock 97 and one movement of -200.
    EXPECT_GT(TransactionController().storeReturn(r), 0);
    EXPECT_DOUBLE_EQ(stock(water), 100 - 5 + 2);
    EXPECT_DOUBLE_EQ(sql("SELECT SUM(amount) FROM cash_register_transactions").scalar().toDouble(), -200);
}

TEST_F(TransactionHistoryTest, AReturnOfASaleOnDebtSettlesTheDebtFirstWithWhatIsNotRefunded)
{
    const qint64 original = sale(now, {{water, 4}}, 100, amina, 300);  // 400, 100 paid
    ASSERT_DOUBLE_EQ(clientDebt(amina), 300);
    TransactionController::ReturnRequest r;
    r.originalId = original;
    r.quantities = {{itemOf(original, water), 2}};
    r.refund = 0;
    r.userId = 1;
    r.now = now;
    // Two waters, 200 of goods, go back with nothing refunded, so their value comes off the debt:
    // the return row's debt is -200 and Amina's 300 falls to 100.
    const qint64 id = TransactionController().storeReturn(r);
    EXPECT_DOUBLE_EQ(sql("SELECT debt FROM transactions WHERE id = @id", {{"id", id}}).scalar().toDouble(), -200);
    EXPECT_DOUBLE_EQ(clientDebt(amina), 100);
    // The sale's return state reports the same 100 as netDebt.
    EXPECT_DOUBLE_EQ(TransactionController().getReturnState(original).netDebt, 100);
}

TEST_F(TransactionHistoryTest, AVersementWritesItsRowsInOneDatabaseTransactionWithinTheDebt)
{
    const qint64 original = sale(now, {{water, 10}}, 100, amina, 600);  // 1000, 400 paid
    TransactionController c;

    // Out of range: the message, and nothing written.
    for (double amount : {0.0, -5.0, 600.01, std::nan("")}) {
        // Zero, a negative, one centime above the 600 owed and NaN are all refused with the same
        // message.
        try {
            c.payTransactionDebt(original, amount, 3, till, now);
            ADD_FAILURE() << amount << " was accepted";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Amount must be between 0 and total") << amount;
        }
    }
    // A failing till write leaves the client and the sale as they were.
    sql("ALTER TABLE cash_register_transactions RENAME TO cash_away");
    EXPECT_ANY_THROW(c.payTransactionDebt(original, 100, 3, till, now));
    sql("ALTER TABLE cash_away RENAME TO cash_register_transactions");
    EXPECT_DOUBLE_EQ(clientDebt(amina), 600);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM transactions").scalar().toInt(), 1);

    // 250 of the 600: debt 350, paid 400 + 250 = 650, and the client owes 350 too.
    const Transaction saved = c.payTransactionDebt(original, 250, 3, till, now);
    EXPECT_DOUBLE_EQ(saved.debt, 350);
    EXPECT_DOUBLE_EQ(saved.amountPaid, 650);
    EXPECT_DOUBLE_EQ(clientDebt(amina), 350);
    // The versement is its own payment row linked to the sale, with the 250 as paid and no debt of
    // its own.
    const QVariantMap record =
        sql("SELECT * FROM transactions WHERE transaction_type = 'payment'").first();
    EXPECT_EQ(record["original_transaction_id"].toLongLong(), original);
    EXPECT_EQ(record["client_id"].toLongLong(), amina);
    EXPECT_DOUBLE_EQ(record["amount_paid"].toDouble(), 250);
    EXPECT_DOUBLE_EQ(record["debt"].toDouble(), 0);
    // The till receives the 250 as a sale-type movement described as Versement and credited to
    // user 3.
    const QVariantMap cashRow = sql("SELECT * FROM cash_register_transactions").first();
    EXPECT_EQ(cashRow["transaction_type"].toString(), "sale");
    EXPECT_DOUBLE_EQ(cashRow["amount"].toDouble(), 250);
    EXPECT_EQ(cashRow["description"].toString(), "Versement");
    EXPECT_EQ(cashRow["user_id"].toLongLong(), 3);

    // The rest, exactly: nothing is owed any more.
    EXPECT_DOUBLE_EQ(c.payTransactionDebt(original, 350, 3, till, now).debt, 0);
    // Nothing is owed any more, so even 0.01 is above the debt and refused.
    EXPECT_ANY_THROW(c.payTransactionDebt(original, 0.01, 3, till, now));
    EXPECT_DOUBLE_EQ(clientDebt(amina), 0);
}

TEST_F(TransactionHistoryTest, TwoPaymentsOfOneDebtAtOnceNeverExceedIt)
{
    // The whole 1000 is on debt, nothing paid.
    const qint64 original = sale(now, {{water, 10}}, 100, amina, 1000);
    for (int round = 0; round < 3; ++round) {
        std::atomic<int> accepted{0}, refused{0};
        // A fresh controller per call; any exception counts as a refusal.
        const auto pay = [&] {
            try {
                TransactionController().payTransactionDebt(original, 300, 3, till, now);
                ++accepted;
            } catch (const std::exception&) {
                ++refused;
            }
        };
        // Two threads run the payment at the same time and are joined and deleted before the next
        // round.
        QThread* a = QThread::create(pay);
        QThread* b = QThread::create(pay);
        a->start();
        b->start();
        a->wait();
        b->wait();
        delete a;
        delete b;
        // Each attempt ends either accepted or refused; none is lost.
        EXPECT_EQ(accepted + refused, 2);
    }
    // 1000 owed, six payments of 300 asked: three fit.
    EXPECT_DOUBLE_EQ(sql("SELECT debt FROM transactions WHERE id = @id", {{"id", original}}).scalar().toDouble(), 100);
    // Three payments of 300 leave 100; a fourth would have needed 1200 of a 1000 debt.
    EXPECT_DOUBLE_EQ(clientDebt(amina), 100);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM cash_register_transactions").scalar().toInt(), 3);
    EXPECT_DOUBLE_EQ(sql("SELECT SUM(amount) FROM cash_register_transactions").scalar().toDouble(), 900);
    // The last movement's balance_after equals the sum of all three, so each write built on the
    // one before.
    EXPECT_DOUBLE_EQ(sql("SELECT balance_after FROM cash_register_transactions ORDER BY id DESC LIMIT 1")
                         .scalar()
                         .toDouble(),
                     900);
}

TEST_F(TransactionHistoryTest, TwoReturnsOfOneSaleAtOnceNeverTakeBackMoreThanWasSold)
{
    const qint64 original = sale(now, {{water, 5}}, 100);
    // Each of the two returns asks for 4 of the 5 waters sold, so both together would exceed the
    // sale.
    const qint64 item = itemOf(original, water);
    std::atomic<int> accepted{0};
    const auto give = [&] {
        TransactionController::ReturnRequest r;
        r.originalId = original;
        r.quantities = {{item, 4}};
        r.refund = 400;
        r.userId = 1;
        r.now = now;
        r.posId = till;
        try {
            TransactionController().storeReturn(r);
            ++accepted;
        } catch (const std::exception&) {
        }
    };
    QThread* a = QThread::create(give);
    QThread* b = QThread::create(give);
    a->start();
    b->start();
    a->wait();
    b->wait();
    delete a;
    delete b;
    // Exactly one is stored, and stock rises by its 4 only: 95 + 4.
    EXPECT_EQ(accepted.load(), 1);
    EXPECT_DOUBLE_EQ(stock(water), 100 - 5 + 4);
}
