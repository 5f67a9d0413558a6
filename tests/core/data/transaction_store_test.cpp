/*
 * Exercises TransactionController against the database that DatabaseTest provides. It covers
 * storing each kind of transaction, rolling back rejected ones, deleting to restore the prior
 * state, projecting sales into documents, reads and filters, sales and service statistics, and
 * concurrent sales from two threads. TransactionStoreTest empties the tables before every test and
 * seeds fixed warehouses, products, stock, a client and a supplier, whose ids the cases read
 * through the fixture's public fields. The parameterised suites hand the fixture to KindCase and
 * FailureCase lambdas that fill a Transaction and its items. The test body then stores them and
 * compares a text snapshot of the affected tables before and after.
 */
#include "core/data/transaction_controller.h"
#include "support/test_database.h"

#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A database with every upgrade script; each test starts from an empty
// store with two warehouses, three products, a client and a supplier.
class TransactionStoreTest : public DatabaseTest
{
public:
    // Runs once for the whole suite rather than per test: the base class prepares the database
    // first, then initServiceSchema is called on a temporary controller.
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        TransactionController().initServiceSchema();
    }

public:
    // Ids of the seeded rows, refreshed by SetUp for every test; the parameter lambdas read them
    // through the fixture reference, so they stay public.
    qint64 main = 0, annexe = 0, milk = 0, water = 0, soap = 0, client = 0, supplier = 0;

    void SetUp() override
    {
        // CASCADE also clears rows referencing these tables and RESTART IDENTITY resets the
        // sequences, so each test starts from the same empty store whatever ran before it.
        sql("TRUNCATE document_history, document_lines, documents, service_history, stock_history, "
            "product_depot_stock, collisage_levels, transaction_items, transactions, products, clients, "
            "fournisseurs, services, utilisateurs, depots RESTART IDENTITY CASCADE");
        main = sql("INSERT INTO depots (name) VALUES ('Main') RETURNING id").scalar().toLongLong();
        annexe = sql("INSERT INTO depots (name) VALUES ('Annexe') RETURNING id").scalar().toLongLong();
        // Purchase prices 50, 20 and 5 feed the cost figures of the statistics test, e.g. 14 milk
        // units cost 14 × 50 = 700.
        milk = product("Lait", 50);
        water = product("Eau", 20);
        soap = product("Savon", 5);
        // Milk comes in packs of 12.
        sql("INSERT INTO collisage_levels (product_id, level, group_name, quantity_per_group, purchase_price) "
            "VALUES (@p, 1, 'Pack', 12, 550)",
            {{"p", milk}});
        // Seed stock: milk 100 and water 10 in Main, water 4 in Annexe. Soap gets no warehouse
        // row, which the no_stock_row failure case relies on and which the soap purchase in
        // ReadsFiltersAndProductSearch creates.
        stock(milk, main, 100);
        stock(water, main, 10);
        stock(water, annexe, 4);
        // The client starts with debt 100, balance 0 and prepaid balance 300; the kind cases
        // derive their expected figures from these, e.g. a 200 debt sale leaves debt 300.
        client = sql("INSERT INTO clients (name, debt, balance, prepaid_balance) VALUES ('Karim', 100, 0, 300) "
                     "RETURNING id").scalar().toLongLong();
        supplier = sql("INSERT INTO fournisseurs (name, debt, balance) VALUES ('Grossiste', 0, 0) RETURNING id")
                       .scalar().toLongLong();
    }

    // The helpers are static and all go through the shared connection, so the parameter lambdas
    // can call them through the fixture reference.
    static QueryResult sql(const QString& statement, const QVariantMap& params = {})
    {
        return connection()->execute(statement, params);
    }
    static qint64 product(const QString& name, double purchasePrice)
    {
        return sql("INSERT INTO products (name, category_id, purchase_price) VALUES (@n, 1, @p) RETURNING id",
                   {{"n", name}, {"p", purchasePrice}}).scalar().toLongLong();
    }
    static void stock(qint64 product, qint64 depot, double quantity)
    {
        sql("INSERT INTO product_depot_stock (product_id, depot_id, quantity) VALUES (@p, @d, @q)",
            {{"p", product}, {"d", depot}, {"q", quantity}});
    }
    static double stockOf(qint64 product, qint64 depot)
    {
        return sql("SELECT quantity FROM product_depot_stock WHERE product_id = @p AND depot_id = @d",
                   {{"p", product}, {"d", depot}}).scalar().toDouble();
    }
    static QVariantMap row(const QString& table, qint64 id)
    {
        return sql("SELECT * FROM " + table + " WHERE id = @id", {{"id", id}}).first();
    }
    static qint64 count(const QString& table)
    {
        return sql("SELECT COUNT(*) FROM " + table).scalar().toLongLong();
    }
    // Every row of the tables a transaction changes and a deletion restores.
    static QString snapshot()
    {
        // Each row becomes key=value pairs; QVariantMap keeps its keys sorted and every query
        // orders its rows, so two snapshots are equal only when the data is.
        QString text;
        for (const char* query : {"SELECT id, stock_quantity FROM products ORDER BY id",
                                  "SELECT * FROM product_depot_stock ORDER BY product_id, depot_id",
                                  "SELECT * FROM clients ORDER BY id", "SELECT * FROM fournisseurs ORDER BY id",
                                  "SELECT * FROM transactions ORDER BY id", "SELECT * FROM transaction_items ORDER BY id"}) {
            for (const QVariantMap& r : sql(query).rows) {
                QStringList cells;
                for (auto it = r.cbegin(); it != r.cend(); ++it) cells << it.key() + "=" + it.value().toString();
                text += cells.join(",") + "\n";
            }
            // Marks where each table's rows end, so an empty table still shows in the text.
            text += "--\n";
        }
        return text;
    }

    // Builds an unstored transaction (id 0) at a fixed date with cash payment; addTransaction is
    // expected to write the new id back into it.
    static Transaction make(const QString& type, const QString& status, double total, double paid, double debt)
    {
        Transaction t(0, QDateTime(QDate(2026, 3, 10), QTime(10, 30)), total, total, 0, "cash", status, type, paid,
                      debt);
        return t;
    }
    // Level 0 is the base unit and level 1 is milk's pack of 12 seeded in SetUp. The line total is
    // quantity × price, so a negative quantity yields a negative total.
    static TransactionItem line(qint64 product, double quantity, double price, int level = 0)
    {
        TransactionItem item(0, 0, quantity, price, quantity * price, level);
        item.productId = product;
        return item;
    }
};

// One storable kind: build fills the transaction and items from the seeded ids, check asserts the
// kind's own effects after storing, and documentStatus is the expected status of its projected
// document.
struct KindCase
{
    const char* name;
    std::function<void(TransactionStoreTest&, Transaction&, QList<TransactionItem>&)> build;
    // Expected after storing.
    std::function<void(TransactionStoreTest&, qint64 id)> check;
    const char* documentStatus;  // nullptr: no document
};

}  // namespace

class TransactionKinds : public TransactionStoreTest, public ::testing::WithParamInterface<KindCase> {};

// For each kind: store, check the common and kind-specific effects, then delete and require the
// snapshot taken before storing, which shows the deletion reverses every row change the store
// made.
TEST_P(TransactionKinds, StoreLeavesExactlyItsEffectsAndDeleteRestoresTheState)
{
    const KindCase& c = GetParam();
    Transaction t;
    QList<TransactionItem> items;
    c.build(*this, t, items);
    // Taken after build but before storing, so only the controller's writes can make the later
    // snapshot differ.
    const QString before = snapshot();
    const qint64 historyBefore = count("stock_history");

    // addTransaction takes t by reference and sets its id; deleteTransaction below is passed t and
    // depends on that id.
    const qint64 id = TransactionController().addTransaction(t, items);
    ASSERT_GT(id, 0);
    EXPECT_EQ(t.id, id);
    EXPECT_EQ(row("transactions", id).value("status").toString(), t.status);
    // Each item is expected to become exactly one transaction_items row.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM transaction_items WHERE transaction_id = @id", {{"id", id}}).scalar().toInt(),
              items.size());
    // The store total follows the warehouse rows.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM products p WHERE stock_quantity IS DISTINCT FROM "
                  "(SELECT COALESCE(SUM(quantity), 0) FROM product_depot_stock s WHERE s.product_id = p.id)")
                  .scalar().toInt(), 0);
    c.check(*this, id);
    // The projected document is found through legacy_transaction_id, its link to the stored
    // transaction.
    const QueryResult document = sql("SELECT status FROM documents WHERE legacy_transaction_id = @id", {{"id", id}});
    if (c.documentStatus) {
        ASSERT_EQ(document.size(), 1);
        EXPECT_EQ(document.scalar().toString(), c.documentStatus);
    } else {
        EXPECT_TRUE(document.isEmpty());
    }

    // stock_history is left out of the snapshot because deletion adds restoring rows instead of
    // removing the old ones, so its growth is compared instead.
    const qint64 historyAfterStore = count("stock_history");
    TransactionController().deleteTransaction(t);
    // Exact equality also covers clients, suppliers and products.stock_quantity, so every debt,
    // balance and prepaid change must be reversed, not only stock.
    EXPECT_EQ(snapshot(), before);
    // One restoring row per line that moved stock.
    EXPECT_EQ(count("stock_history") - historyAfterStore, historyAfterStore - historyBefore);
    // With a projected document, deletion must leave exactly one CANCELLED document whose legacy
    // link is cleared and whose notes end with the deletion marker, and no document line still
    // linked to a transaction item.
    if (c.documentStatus) {
        EXPECT_EQ(sql("SELECT COUNT(*) FROM documents WHERE status = 'CANCELLED' AND legacy_transaction_id IS NULL "
                      "AND internal_notes LIKE '%[DUAL-WRITE] Legacy transaction deleted'").scalar().toInt(), 1);
        EXPECT_EQ(sql("SELECT COUNT(*) FROM document_lines WHERE legacy_transaction_item_id IS NOT NULL").scalar().toInt(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionKinds,
    ::testing::Values(
        KindCase{"cash_sale_with_a_pack",
                 [](TransactionStoreTest& f, Transaction& t, QList<TransactionItem>& items) {
                     // Two level-1 milk lines take 2 × 12 = 24 base units from 100, leaving 76;
                     // water takes 5 of its 10.
                     t = f.make("sale", "completed", 1300, 1300, 0);
                     items = {f.line(f.milk, 2, 600, 1), f.line(f.water, 5, 20)};
                     t.depotId = f.main;
                 },
                 [](TransactionStoreTest& f, qint64 id) {
                     EXPECT_DOUBLE_EQ(f.stockOf(f.milk, f.main), 76);  // 2 packs of 12
                     EXPECT_DOUBLE_EQ(f.stockOf(f.water, f.main), 5);
                     // History stores the base-unit quantity 24, keeps the pack level in
                     // unit_level and names the transaction id in its description.
                     const QueryResult h = f.sql("SELECT change_type, quantity, unit_level, description FROM stock_history "
                                                 "ORDER BY id");
                     ASSERT_EQ(h.size(), 2);
                     EXPECT_EQ(h.rows[0]["change_type"].toString(), "sale");
                     EXPECT_DOUBLE_EQ(h.rows[0]["quantity"].toDouble(), 24);
                     EXPECT_EQ(h.rows[0]["unit_level"].toInt(), 1);
                     EXPECT_EQ(h.rows[0]["description"].toString(), QString("Sale transaction ID %1").arg(id));
                 },
                 "PAID"},
        KindCase{"debt_sale",
                 [](TransactionStoreTest& f, Transaction& t, QList<TransactionItem>& items) {
                     // 'vente' with status 'confirmed' and nothing paid: the whole 200 goes on the
                     // client's debt, 100 + 200 = 300, and the status still maps to PAID.
                     t = f.make("vente", "confirmed", 200, 0, 200);
                     t.clientId = f.client;
                     TransactionItem annexeLine = f.line(f.water, 4, 50);
                     // The line's own depot wins over the transaction's: Annexe water drops 4 − 4
                     // = 0 while Main stays at 10.
                     annexeLine.depotId = f.annexe;
                     items = {annexeLine};
                     t.depotId = f.main;
                 },
                 [](TransactionStoreTest& f, qint64) {
                     EXPECT_DOUBLE_EQ(f.stockOf(f.water, f.annexe), 0);
                     EXPECT_DOUBLE_EQ(f.stockOf(f.water, f.main), 10);
                     EXPECT_DOUBLE_EQ(f.row("clients", f.client)["debt"].toDouble(), 300);
                 },
                 "PAID"},
        KindCase{"versement",
                 [](TransactionStoreTest& f, Transaction& t, QList<TransactionItem>& items) {
                     // Status 'Versed' with 200 paid of 500: debt grows 100 + 300 = 400, the paid
                     // 200 becomes the balance, and the document maps to VALIDATED.
                     t = f.make("sale", "Versed", 500, 200, 300);
                     t.clientId = f.client;
                     t.depotId = f.main;
                     items = {f.line(f.milk, 10, 50)};
                 },
                 [](TransactionStoreTest& f, qint64) {
                     const QVariantMap c = f.row("clients", f.client);
                     EXPECT_DOUBLE_EQ(c["debt"].toDouble(), 400);
                     EXPECT_DOUBLE_EQ(c["balance"].toDouble(), 200);
                     EXPECT_DOUBLE_EQ(f.stockOf(f.milk, f.main), 90);
                 },
                 "VALIDATED"},
        KindCase{"card_sale",
                 [](TransactionStoreTest& f, Transaction& t, QList<TransactionItem>& items) {
                     t = f.make("sale", "completed", 250, 250, 0);
                     t.paymentMethod = "quillmark_card";
                     // The deduction comes off the seeded prepaid balance, 300 − 250 = 50.
                     t.prepaidDeduction = 250;
                     t.clientId = f.client;
                     t.depotId = f.main;
                     items = {f.line(f.water, 5, 50)};
                 },
                 [](TransactionStoreTest& f, qint64) {
                     EXPECT_DOUBLE_EQ(f.row("clients", f.client)["prepaid_balance"].toDouble(), 50);
                 },
                 "PAID"},
        KindCase{"purchase",
                 [](TransactionStoreTest& f, Transaction& t, QList<TransactionItem>& items) {
                     // A purchase into Annexe raises water there from 4 + 100 to 104; the unpaid
                     // 200 becomes supplier debt and the paid 300 its balance. 'achat' maps to no
                     // document type, so no document is expected.
                     t = f.make("achat", "pending", 500, 300, 200);
                     t.fournisseurId = f.supplier;
                     t.depotId = f.annexe;
                     items = {f.line(f.water, 100, 5)};
                 },
                 [](TransactionStoreTest& f, qint64 id) {
                     EXPECT_DOUBLE_EQ(f.stockOf(f.water, f.annexe), 104);
                     const QVariantMap s = f.row("fournisseurs", f.supplier);
                     EXPECT_DOUBLE_EQ(s["debt"].toDouble(), 200);
                     EXPECT_DOUBLE_EQ(s["balance"].toDouble(), 300);
                     EXPECT_EQ(f.sql("SELECT description FROM stock_history WHERE change_type = 'purchase'").scalar().toString(),
                               QString("Purchase transaction ID %1").arg(id));
                 },
                 nullptr},
        KindCase{"return_puts_goods_back",
                 [](TransactionStoreTest& f, Transaction& t, QList<TransactionItem>& items) {
                     // A return has a negative quantity and total: Main water goes 10 + 3 = 13,
                     // history stores change_type 'retour' with the positive quantity 3, and the
                     // client balance moves by −60.
                     t = f.make("return", "returned", -60, -60, 0);
                     t.clientId = f.client;
                     t.depotId = f.main;
                     items = {f.line(f.water, -3, 20)};
                     items[0].returnedDatetime = QDateTime(QDate(2026, 3, 10), QTime(11, 0));
                     items[0].returnedBy = 1;
                 },
                 [](TransactionStoreTest& f, qint64) {
                     EXPECT_DOUBLE_EQ(f.stockOf(f.water, f.main), 13);
                     EXPECT_DOUBLE_EQ(f.row("clients", f.client)["balance"].toDouble(), -60);
                     const QVariantMap h = f.sql("SELECT change_type, quantity FROM stock_history").first();
                     EXPECT_EQ(h["change_type"].toString(), "retour");
                     EXPECT_DOUBLE_EQ(h["quantity"].toDouble(), 3);
                 },
                 nullptr},
        KindCase{"debt_payment",
                 [](TransactionStoreTest& f, Transaction& t, QList<TransactionItem>&) {
                     // No items: debt −500 takes the client's 100 down to −400, the 500 paid
                     // becomes the balance, and nothing reaches stock history.
                     t = f.make("payment", "completed", 0, 500, -500);
                     t.subtotal = 0;
                     t.clientId = f.client;
                 },
                 [](TransactionStoreTest& f, qint64) {
                     const QVariantMap c = f.row("clients", f.client);
                     EXPECT_DOUBLE_EQ(c["debt"].toDouble(), -400);
                     EXPECT_DOUBLE_EQ(c["balance"].toDouble(), 500);
                     EXPECT_EQ(f.count("stock_history"), 0);
                 },
                 nullptr},
        KindCase{"prepaid_charge",
                 [](TransactionStoreTest& f, Transaction& t, QList<TransactionItem>&) {
                     // prepaidCredit tops up the prepaid balance: 300 + 1000 = 1300.
                     t = f.make("prepaid_charge", "completed", 1000, 1000, 0);
                     t.prepaidCredit = 1000;
                     t.clientId = f.client;
                 },
                 [](TransactionStoreTest& f, qint64) {
                     EXPECT_DOUBLE_EQ(f.row("clients", f.client)["prepaid_balance"].toDouble(), 1300);
                 },
                 nullptr}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// One input the controller must refuse: build fills it, and message gives the expected text after
// the 'Failed to add transaction: ' prefix, built from the seeded ids.
struct FailureCase
{
    const char* name;
    std::function<void(TransactionStoreTest&, Transaction&, QList<TransactionItem>&)> build;
    std::function<QString(TransactionStoreTest&)> message;
};

class TransactionFailures : public TransactionStoreTest, public ::testing::WithParamInterface<FailureCase> {};

// Each failure must throw, leave t.id at 0, and leave the snapshot, stock history and documents
// unchanged, so nothing from lines handled before the failing one survives.
TEST_P(TransactionFailures, RollBackEverythingAndLeaveTheRecordWithoutId)
{
    const FailureCase& c = GetParam();
    Transaction t;
    QList<TransactionItem> items;
    c.build(*this, t, items);
    const QString before = snapshot();
    // FAIL() records a fatal failure and returns from the test body; it is reached only when
    // addTransaction returns normally.
    try {
        TransactionController().addTransaction(t, items);
        FAIL() << "stored";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Failed to add transaction: " + c.message(*this));
    }
    EXPECT_EQ(t.id, 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(count("stock_history"), 0);
    EXPECT_EQ(count("documents"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionFailures,
    ::testing::Values(
        FailureCase{"insufficient_stock_after_a_good_line",
                    [](TransactionStoreTest& f, Transaction& t, QList<TransactionItem>& items) {
                        // The milk line is valid and comes first, so its change must be undone
                        // when water fails: 10 − 11 = −1 shows as −1.0 in the message, and milk
                        // must still read 100 in the snapshot.
                        t = f.make("sale", "completed", 200, 200, 0);
                        t.depotId = f.main;
                        items = {f.line(f.milk, 1, 50), f.line(f.water, 11, 10)};
                    },
                    [](TransactionStoreTest& f) {
                        return QString("Insufficient stock for product %1 in depot %2: -1.0").arg(f.water).arg(f.main);
                    }},
        FailureCase{"no_stock_row",
                    [](TransactionStoreTest& f, Transaction& t, QList<TransactionItem>& items) {
                        // Soap has no stock row in Main, and the expected message shows a missing
                        // row is refused rather than read as zero stock.
                        t = f.make("vente", "completed", 5, 5, 0);
                        t.depotId = f.main;
                        items = {f.line(f.soap, 1, 5)};
                    },
                    [](TransactionStoreTest& f) {
                        return QString("No stock entry found for product %1 in depot %2").arg(f.soap).arg(f.main);
                    }},
        FailureCase{"missing_depot",
                    [](TransactionStoreTest& f, Transaction& t, QList<TransactionItem>& items) {
                        // Neither the transaction nor its line names a depot.
                        t = f.make("sale", "completed", 20, 20, 0);
                        items = {f.line(f.water, 1, 20)};
                    },
                    [](TransactionStoreTest& f) {
                        return QString("Missing depot for product %1 in transaction item").arg(f.water);
                    }},
        FailureCase{"prepaid_deduction_above_the_balance",
                    [](TransactionStoreTest& f, Transaction& t, QList<TransactionItem>& items) {
                        // The deduction of 400 exceeds the seeded prepaid balance of 300; the
                        // message prints both amounts with one decimal.
                        t = f.make("sale", "completed", 400, 400, 0);
                        t.prepaidDeduction = 400;
                        t.clientId = f.client;
                        t.depotId = f.main;
                        items = {f.line(f.water, 2, 200)};
                    },
                    [](TransactionStoreTest& f) {
                        return QString("Insufficient prepaid balance for client %1: 300.0 available, 400.0 requested")
                            .arg(f.client);
                    }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(TransactionStoreTest, TwoTillsSellingTheSameProductAtOnceLeaveExactStock)
{
    // 10 units of water; two tills each try six sales of one unit.
    std::atomic<int> sold{0}, refused{0};
    // Each sale takes one water and one milk. Water runs out after 10 of the 12 attempts, and each
    // refused sale must also roll back its milk line, which is why milk ends at 100 − 10 = 90 and
    // not 88.
    auto till = [&] {
        for (int n = 0; n < 6; ++n) {
            Transaction t = make("sale", "completed", 20, 20, 0);
            t.depotId = main;
            try {
                TransactionController().addTransaction(t, {line(water, 1, 20), line(milk, 1, 50)});
                ++sold;
            } catch (const std::exception& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Insufficient stock for product")) << e.what();
                ++refused;
            }
        }
    };
    std::thread a(till), b(till);
    a.join();
    b.join();
    // Only totals are checked, since which till gets refused depends on timing.
    EXPECT_EQ(sold.load(), 10);
    EXPECT_EQ(refused.load(), 2);
    EXPECT_DOUBLE_EQ(stockOf(water, main), 0);
    EXPECT_DOUBLE_EQ(stockOf(milk, main), 90);
    EXPECT_EQ(count("transactions"), 10);
    // One history row per water unit sold; refused sales must leave none.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM stock_history WHERE product_id = @p", {{"p", water}}).scalar().toInt(), 10);
    EXPECT_DOUBLE_EQ(row("products", water)["stock_quantity"].toDouble(), 4);  // 0 here + 4 in the annexe
}

TEST_F(TransactionStoreTest, ServiceLineWritesItsHistoryAndNoStock)
{
    // Each service line costs 300 labour + 700 parts = 1000, so two lines cost 2000 against 1500 +
    // 1000 = 2500 charged.
    const qint64 service = sql("INSERT INTO services (name, labor_cost, parts_cost) VALUES ('Ecran', 300, 700) "
                               "RETURNING id").scalar().toLongLong();
    Transaction t = make("service", "pending", 2500, 1000, 1500);
    t.containsServices = true;
    t.depotId = main;
    // Service lines carry serviceId and no productId, and the transaction has no clientId, so the
    // service rows have a null client and no stock moves.
    TransactionItem first(0, 0, 1, 1500, 1500, 0), second(0, 0, 1, 1000, 1000, 0);
    first.serviceId = second.serviceId = service;
    first.deviceInfo = "{\"brand\":\"Samsung\"}";
    const qint64 id = TransactionController().addTransaction(t, {first, second});
    const QueryResult rows = sql("SELECT status, price_charged, actual_duration_minutes, client_id, device_info "
                                 "FROM service_history WHERE transaction_id = @id ORDER BY id", {{"id", id}});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.rows[0]["status"].toString(), "completed");
    EXPECT_DOUBLE_EQ(rows.rows[0]["price_charged"].toDouble(), 1500);
    EXPECT_EQ(rows.rows[0]["actual_duration_minutes"].toInt(), 0);
    EXPECT_TRUE(rows.rows[0]["client_id"].isNull());
    EXPECT_EQ(count("stock_history"), 0);

    const QList<QVariantMap> history = TransactionController().getServiceTransactionHistory();
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0]["service_name"].toString(), "Ecran");
    EXPECT_TRUE(history[0]["client_name"].isNull());
    const QDateTime from = QDateTime::currentDateTime().addDays(-1), to = QDateTime::currentDateTime().addDays(1);
    // With no technician set, all revenue falls into one 'Unassigned' group: revenue 2500,
    // estimated cost 2000, and average ticket 2500 / 2 lines = 1250.
    const QList<QVariantMap> gains = TransactionController().getServiceGainByTechnician(from, to);
    ASSERT_EQ(gains.size(), 1);
    EXPECT_EQ(gains[0]["technician_name"].toString(), "Unassigned");
    // Passes when technician_id is absent or null.
    EXPECT_FALSE(gains[0].contains("technician_id") && !gains[0]["technician_id"].isNull());
    EXPECT_DOUBLE_EQ(gains[0]["total_revenue"].toDouble(), 2500);
    EXPECT_DOUBLE_EQ(gains[0]["estimated_cost"].toDouble(), 2000);
    EXPECT_DOUBLE_EQ(gains[0]["avg_ticket"].toDouble(), 1250);
    // Gross profit 2500 − 2000 = 500 over one transaction; a window five years earlier holds no
    // services.
    const QVariantMap summary = TransactionController().getServiceGainSummary(from, to);
    EXPECT_EQ(summary["transaction_count"].toInt(), 1);
    EXPECT_DOUBLE_EQ(summary["gross_profit"].toDouble(), 500);
    EXPECT_EQ(TransactionController().getServiceGainSummary(from.addYears(-5), to.addYears(-5))["service_count"].toInt(), 0);
}

TEST_F(TransactionStoreTest, ProjectionMapsTypesAndStatusesAndRefreshesOneDocument)
{
    // Type mapping is exact: 'Vente' and the non-sale types get no document type, shown as an
    // empty string through value_or.
    for (const auto& [type, code] : QList<std::pair<QString, QString>>{
             {"sale", "SALES_INVOICE"}, {"vente", "SALES_INVOICE"}, {"devis", "QUOTE"}, {"commande", "SALES_ORDER"},
             {"achat", ""}, {"Vente", ""}, {"return", ""}})
        EXPECT_EQ(TransactionController::mapTransactionTypeToDocumentTypeCode(type).value_or(""), code) << type.toStdString();
    // Status mapping accepts 'Completed' with a capital letter, and both 'Versed' and 'returned'
    // become VALIDATED.
    for (const auto& [status, mapped] : QList<std::pair<QString, QString>>{
             {"Completed", "PAID"}, {"confirmed", "PAID"}, {"cancelled", "CANCELLED"}, {"pending", "DRAFT"},
             {"Versed", "VALIDATED"}, {"returned", "VALIDATED"}})
        EXPECT_EQ(TransactionController::mapLegacyStatusToDocumentStatus(status), mapped);

    // An entry-screen sale with VAT.
    Transaction t = make("vente", "pending", 1090, 950, 140);
    // Subtotal 1000 less discount 100 gives 900, so the total 1090 implies 190 tax, which the
    // document must carry; the unpaid 140 becomes total_remaining.
    t.subtotal = 1000;
    t.discount = 100;
    t.clientId = client;
    t.customerInfo = "Karim";
    t.depotId = main;
    const qint64 id = TransactionController().addTransaction(t, {line(water, 2, 500)});
    const QVariantMap doc = sql("SELECT * FROM documents WHERE legacy_transaction_id = @id", {{"id", id}}).first();
    // Numbered from the sales invoices' counter of the sale's year.
    EXPECT_TRUE(QRegularExpression("^FV-2026-\\d{5}$").match(doc["document_number"].toString()).hasMatch())
        << doc["document_number"].toString().toStdString();
    // 'pending' maps to DRAFT, the party comes from clientId and customerInfo, and the due date is
    // 30 days after the sale.
    EXPECT_EQ(doc["status"].toString(), "DRAFT");
    EXPECT_DOUBLE_EQ(doc["tax_amount"].toDouble(), 190);
    EXPECT_DOUBLE_EQ(doc["total_remaining"].toDouble(), 140);
    EXPECT_EQ(doc["party_type"].toString(), "CLIENT");
    EXPECT_EQ(doc["party_name"].toString(), "Karim");
    EXPECT_EQ(doc["due_date"].toDateTime(), t.dateTime.addDays(30));

    // Projected again (as the form does after a change): one document, its
    // lines replaced, an "UPDATED" history row.
    Transaction changed = t;
    changed.status = "completed";
    // upsertDocumentProjection takes an open connection, so it is called inside a connection
    // transaction; the same id must update the existing document rather than add a second one.
    connection()->transaction([&](PgConnection& c) {
        TransactionController::upsertDocumentProjection(c, {line(water, 1, 1090)}, id, changed);
    });
    EXPECT_EQ(count("documents"), 1);
    EXPECT_EQ(sql("SELECT status FROM documents").scalar().toString(), "PAID");
    EXPECT_EQ(count("document_lines"), 1);
    EXPECT_EQ(sql("SELECT string_agg(action, ',' ORDER BY id) FROM document_history").scalar().toString(),
              "CREATED,UPDATED");

    Transaction skipped = make("sale", "completed", 20, 20, 0);
    skipped.depotId = main;
    // The third argument true stores the sale without a projection, so the document count stays at
    // 1.
    TransactionController().addTransaction(skipped, {line(water, 1, 20)}, true);
    EXPECT_EQ(count("documents"), 1);
}

TEST_F(TransactionStoreTest, ReadsFiltersAndProductSearch)
{
    // a is a 'vente' for the client and b a 'sale' one day later with no client; each filter below
    // selects just one of them.
    Transaction a = make("vente", "completed", 20, 20, 0), b = make("sale", "completed", 40, 40, 0);
    a.depotId = b.depotId = main;
    a.clientId = client;
    b.dateTime = a.dateTime.addDays(1);
    TransactionController().addTransaction(a, {line(water, 1, 20)});
    TransactionController().addTransaction(b, {line(milk, 1, 40)});
    TransactionController controller;
    ASSERT_EQ(controller.getAllTransactions().size(), 2);
    EXPECT_EQ(controller.getAllTransactions()[0].id, b.id);  // newest first
    EXPECT_EQ(controller.getAllTransactions(std::nullopt, a.dateTime).size(), 1);  // end bound included
    EXPECT_EQ(controller.getAllTransactions({}, {}, client).size(), 1);
    // The type filter matches 'sale' exactly and does not pick up 'vente'.
    EXPECT_EQ(controller.getAllTransactions({}, {}, {}, {}, QString("sale")).size(), 1);
    EXPECT_FALSE(controller.getTransactionById(9999).has_value());
    EXPECT_EQ(controller.getTransactionItems(a.id).size(), 1);
    EXPECT_TRUE(controller.getTransactionItems(9999).isEmpty());
    // Only a holds water, b holds milk and nothing holds soap, so the set is {a}; an empty product
    // list gives an empty set.
    EXPECT_EQ(controller.getTransactionIdsForProductIds({water, soap}), QSet<qint64>({a.id}));
    EXPECT_TRUE(controller.getTransactionIdsForProductIds({}).isEmpty());

    // A return that refers to a deleted sale stays, without the link.
    Transaction back = make("return", "completed", -20, -20, 0);
    back.depotId = main;
    // The return links to a; deleting a must keep the return and null its link.
    back.originalTransactionId = a.id;
    controller.addTransaction(back, {line(water, -1, 20)});
    controller.deleteTransaction(a);
    EXPECT_TRUE(row("transactions", back.id)["original_transaction_id"].isNull());

    // A purchase of a product the warehouse never held creates its row.
    Transaction purchase = make("achat", "completed", 50, 50, 0);
    purchase.depotId = annexe;
    controller.addTransaction(purchase, {line(soap, 10, 5)});
    EXPECT_DOUBLE_EQ(stockOf(soap, annexe), 10);

    Transaction paid = *controller.getTransactionById(b.id);
    // updateTransactionDept writes the copy's debt to b's row; the test expects 30, the second
    // argument given to copyWith.
    paid = paid.copyWith(10, 30);
    controller.updateTransactionDept(paid);
    EXPECT_DOUBLE_EQ(row("transactions", b.id)["debt"].toDouble(), 30);
}

TEST_F(TransactionStoreTest, SalesStatistics)
{
    const QDateTime day(QDate(2026, 3, 10), QTime(0, 0));
    // Puts every sale on the client in Main at the given hour of the day, derives debt as total −
    // paid and returns the id the controller assigned.
    auto store = [&](const QString& type, const QString& status, double total, double paid,
                     const QList<TransactionItem>& items, int hour) {
        Transaction t = make(type, status, total, paid, total - paid);
        t.dateTime = day.addSecs(hour * 3600);
        t.depotId = main;
        t.clientId = client;
        TransactionController().addTransaction(t, items);
        return t.id;
    };
    // 1 000 paid 600, cost 2 packs of 12 at 50 = 1 200 ... kept simple: 14 units of milk at 50 = 700.
    store("sale", "completed", 1000, 600, {line(milk, 14, 1000.0 / 14)}, 9);
    // A cancelled sale at hour 10, which the summary must leave out.
    store("sale", "cancelled", 999, 999, {line(water, 1, 999)}, 10);
    TransactionController controller;
    const QDateTime from = day, to = day.addDays(1).addMSecs(-1);
    // The type list holds a padded 'vente' and an empty string; only the completed sale counts, so
    // hour 9 is the only hourly bucket.
    QVariantMap s = controller.getSalesSummary(from, to, std::nullopt, {"sale", " vente ", ""});
    EXPECT_EQ(s["transaction_count"].toInt(), 1);
    EXPECT_DOUBLE_EQ(s["total_purchase_cost"].toDouble(), 700);
    EXPECT_DOUBLE_EQ(s["total_profit"].toDouble(), 300);
    EXPECT_DOUBLE_EQ(s["expected_profit"].toDouble(), 300);
    EXPECT_NEAR(s["profit_margin_percentage"].toDouble(), 30, 1e-9);
    EXPECT_NEAR(s["markup_percentage"].toDouble(), 300.0 / 7, 1e-9);
    ASSERT_EQ(s["hourly_distribution"].toList().size(), 1);
    EXPECT_EQ(s["hourly_distribution"].toList()[0].toMap()["hour"].toInt(), 9);

    // A pack line costs its base units at the product's price.
    store("vente", "completed", 1200, 1200, {line(milk, 2, 600, 1)}, 11);
    // Filtered to cash and 'vente', only the pack sale counts: cost 2 packs × 12 × 50 = 1200 and
    // 24 base units, while top_products reports the line quantity 2.
    s = controller.getSalesSummary(from, to, QString("cash"), {"vente"});
    EXPECT_DOUBLE_EQ(s["total_purchase_cost"].toDouble(), 2 * 12 * 50);
    EXPECT_DOUBLE_EQ(s["total_units_sold"].toDouble(), 24);
    const QVariantMap top = s["top_products"].toList()[0].toMap();
    EXPECT_DOUBLE_EQ(top["cost"].toDouble(), 1200);
    EXPECT_DOUBLE_EQ(top["units_sold"].toDouble(), 2);

    // A return of two water units at hour 12, with total −200 and cost −2 × 20 = −40.
    store("return", "completed", -200, -200, {line(water, -2, 100)}, 12);
    const QList<QVariantMap> trend = controller.getSalesTrend(from, to, "day");
    ASSERT_EQ(trend.size(), 1);
    // Unlike the summary, the trend's net_sales includes the cancelled 999 and subtracts the
    // return: 1000 + 999 + 1200 − 200 = 2999. Costs are 700 milk, 20 for the cancelled water, 1200
    // for the packs and −40 for the return.
    EXPECT_DOUBLE_EQ(trend[0]["net_sales"].toDouble(), 1000 + 999 + 1200 - 200);
    EXPECT_DOUBLE_EQ(trend[0]["total_gain"].toDouble(), 2999 - (700 + 20 + 1200 - 40));
    // By hour, the four transactions at 9, 10, 11 and 12 each form their own bucket.
    EXPECT_EQ(controller.getSalesTrend(from, to, "hour").size(), 4);
    try {
        // 'week' is not an accepted interval and throws with its name in the message.
        controller.getSalesTrend(from, to, "week");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Invalid interval: week");
    }
    EXPECT_EQ(controller.getTopProducts(from, to).size(), 2);
    // total_spent 1000 + 999 + 1200 = 3199 includes the cancelled sale but not the −200 return.
    const QList<QVariantMap> clients = controller.getTopClients(from, to);
    ASSERT_EQ(clients.size(), 1);
    EXPECT_DOUBLE_EQ(clients[0]["total_spent"].toDouble(), 3199);
    EXPECT_EQ(clients[0]["name"].toString(), "Karim");
    EXPECT_EQ(controller.getPaymentMethodDistribution(from, to).size(), 1);

    // An empty window must give zero counts, a 0 margin instead of a division by zero, and empty
    // lists.
    const QDateTime empty = from.addYears(-3);
    s = controller.getSalesSummary(empty, empty.addDays(1));
    EXPECT_EQ(s["transaction_count"].toInt(), 0);
    EXPECT_DOUBLE_EQ(s["profit_margin_percentage"].toDouble(), 0);
    EXPECT_TRUE(s["top_products"].toList().isEmpty());
    EXPECT_TRUE(controller.getSalesTrend(empty, empty.addDays(1), "month").isEmpty());
}

TEST_F(TransactionStoreTest, TwoTillsSellingTheSameProductsInOppositeOrderNeverDeadlock)
{
    // Soap gets 50 units in Main here, so 30 sales of one milk and one soap each leave milk 70,
    // soap 20 and 60 history rows.
    stock(soap, main, 50);
    std::atomic<int> failed{0};
    auto till = [&](bool milkFirst) {
        for (int n = 0; n < 15; ++n) {
            Transaction t = make("sale", "completed", 70, 70, 0);
            t.depotId = main;
            QList<TransactionItem> lines{line(milk, 1, 50), line(soap, 1, 20)};
            // The second till lists soap before milk, so the two threads touch the same stock rows
            // in opposite order; every sale must still succeed.
            if (!milkFirst) std::swap(lines[0], lines[1]);
            try {
                TransactionController().addTransaction(t, lines);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                ++failed;
            }
        }
    };
    std::thread a(till, true), b(till, false);
    a.join();
    b.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_DOUBLE_EQ(stockOf(milk, main), 70);
    EXPECT_DOUBLE_EQ(stockOf(soap, main), 20);
    EXPECT_DOUBLE_EQ(row("products", soap)["stock_quantity"].toDouble(), 20);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM stock_history WHERE change_type = 'sale'").scalar().toInt(), 60);
}
