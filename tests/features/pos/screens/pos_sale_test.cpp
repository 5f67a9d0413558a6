/*
 * Drives the sale provider, its screens and the barcode scanner against a real database, seeded
 * for each test with one depot, one active server till, one user, two stocked products and a
 * client with a prepaid balance. Each test builds a Till, which is a transaction provider and a
 * cash provider wired into a PosSaleProvider, and captures its printed PDFs and messages.
 * Checkouts are asynchronous, so tests wait on the returned future and then on isCheckoutRunning
 * before they read any table. Table-driven tests call SetUp again for each case to reset the data,
 * and TearDown drains the global thread pool so that no worker outlives its test.
 */
#include "core/data/transaction_controller.h"
#include "core/l10n/app_localizations.h"
#include "core/utils/worker_task.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/pos/controllers/pos_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/depot/providers/depot_provider.h"
#include "features/pos/providers/pos_provider.h"
#include "features/pos/providers/pos_sale_provider.h"
#include "features/pos/screens/pos_management_screen.h"
#include "features/pos/screens/pos_screen.h"
#include "features/pos/services/pos_barcode_scanner.h"
#include "features/pos/services/online_order_pos_transfer.h"
#include "features/product/controllers/product_controller.h"
#include "features/transaction/providers/transaction_provider.h"
#include "support/test_database.h"
#include "support/wait_for.h"
#include "ui/reports/pdf_kit.h"
#include "ui/widgets/message_bar.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

// A store with one warehouse, a till, a cashier, a client with 1500 DA on
// the store card, milk at 100 DA (50 in stock, packs of 12 at 1100 DA) and
// water at 40 DA.
class PosSaleTest : public DatabaseTest
{
public:
    // Runs once per suite, after the base suite setup, so the service and POS schemas exist before
    // any SetUp truncates their tables.
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        TransactionController().initServiceSchema();
        PosController().ensureSchema();
    }

public:
    // These ids are refilled by every SetUp; RESTART IDENTITY restarts the sequences, so each
    // reseed hands out the same ids again.
    qint64 depot = 0, milk = 0, water = 0, client = 0, till = 0, user = 0;

    void SetUp() override
    {
        // Messages are compared with English text. The screen tests switch language, so each test
        // starts in English.
        AppLocalizations::setActive("en");
        // CASCADE also empties the tables that reference these ones, so a test sees only the rows
        // it inserts.
        sql("TRUNCATE document_history, document_lines, documents, service_history, stock_history, "
            "product_depot_stock, collisage_levels, transaction_items, transactions, products, clients, "
            "cash_register_transactions, pos_terminal_sessions, pos_terminals, utilisateurs, depots "
            "RESTART IDENTITY CASCADE");
        depot = sql("INSERT INTO depots (name) VALUES ('Main') RETURNING id").scalar().toLongLong();
        user = sql("INSERT INTO utilisateurs (username, password_hash) VALUES ('amina', 'x') RETURNING id")
                   .scalar().toLongLong();
        // The only till at the start. Checkouts are refused when the till is inactive, as the
        // refusal cases show.
        till = sql("INSERT INTO pos_terminals (ip_address, windows_machine_name, is_active, is_server) "
                   "VALUES ('10.0.0.1', 'TILL-1', TRUE, TRUE) RETURNING id").scalar().toLongLong();
        milk = product("Lait", 100, "111", 50);
        water = product("Eau", 40, "222", 30);
        // Milk also sells by the pack: level 1 holds 12 pieces for 1100, against 1200 for 12 loose
        // pieces, and has its own barcode.
        sql("INSERT INTO collisage_levels (product_id, level, group_name, unit_type, quantity_per_group, price, "
            "barcode) VALUES (@p, 1, 'Pack', 'pack', 12, 1100, '111-P')", {{"p", milk}});
        // Karim owes nothing and holds 1500 on the prepaid balance that card sales draw on.
        client = sql("INSERT INTO clients (name, debt, balance, prepaid_balance) VALUES ('Karim', 0, 0, 1500) "
                     "RETURNING id").scalar().toLongLong();
    }

    void TearDown() override
    {
        // Lets background checkout and print work finish, so none of it runs into the next test's
        // truncation.
        QThreadPool::globalInstance()->waitForDone();
        AppLocalizations::setActive("en");
    }

    static QueryResult sql(const QString& statement, const QVariantMap& params = {})
    {
        return connection()->execute(statement, params);
    }
    qint64 product(const QString& name, double price, const QString& barcode, double quantity)
    {
        const qint64 id = sql("INSERT INTO products (name, category_id, selling_price, purchase_price, barcode) "
                              "VALUES (@n, 1, @p, @p / 2, @b) RETURNING id",
                              {{"n", name}, {"p", price}, {"b", barcode}}).scalar().toLongLong();
        // Stock exists only in the test depot, so stockOf reads exactly one row for each product.
        sql("INSERT INTO product_depot_stock (product_id, depot_id, quantity) VALUES (@p, @d, @q)",
            {{"p", id}, {"d", depot}, {"q", quantity}});
        return id;
    }
    double stockOf(qint64 productId)
    {
        return sql("SELECT quantity FROM product_depot_stock WHERE product_id = @p AND depot_id = @d",
                   {{"p", productId}, {"d", depot}}).scalar().toDouble();
    }
    qint64 count(const QString& table) { return sql("SELECT COUNT(*) FROM " + table).scalar().toLongLong(); }
    // Sums the amounts of every till; COALESCE gives 0 when there are no rows.
    double cashTotal() { return sql("SELECT COALESCE(SUM(amount), 0) FROM cash_register_transactions").scalar().toDouble(); }

    PosClient karim()
    {
        PosClient c;
        c.id = client;
        c.name = "Karim";
        // Read fresh on each call, so the client carries the balance as it stands after any sale
        // or refund.
        c.prepaidBalance = sql("SELECT prepaid_balance FROM clients WHERE id = @id", {{"id", client}}).scalar().toDouble();
        return c;
    }

    Product productRecord(qint64 id)
    {
        // Dereferenced without a check, so the product must exist for the test depot.
        return *ProductController().getProductById(id, DepotScope{depot, std::nullopt});
    }

    // A till: the holders it stores through, and what it said and printed.
    struct Till
    {
        TransactionProvider transactions;
        CashRegisterProvider cash;
        // Declared after transactions and cash, so both are already constructed when pos receives
        // them.
        PosSaleProvider pos{transactions, cash};
        QStringList messages;
        QList<QByteArray> printed;

        Till(qint64 depot, qint64 till, qint64 user, bool card = false)
        {
            // Captures each printed PDF so that tests can count receipts and search their text.
            transactions.setPrintHandler([this](const QByteArray& pdf) { printed << pdf; });
            cash.setPosId(till);
            PosStoreSettings settings;
            // With card set, systemNegative is on and the card becomes the client's default
            // payment, which the card cases rely on.
            settings.systemNegative = card;
            settings.defaultClientPaymentMethod = card ? "quillmark_card" : "cash";
            pos.setStoreSettings(settings);
            pos.setCurrentDepotId(depot);
            pos.setCurrentUserId(user);
            // Keeps the text of every message whatever its kind; tests mostly check the last one.
            QObject::connect(&pos, &PosSaleProvider::message, &pos,
                             [this](const QString& text, PosSaleProvider::MessageKind) { messages << text; });
        }
    };

    template <typename T>
    static void settle(QFuture<T> future)
    {
        // An ASSERT in a helper returns only from the helper, so the caller carries on after a
        // timeout; the failure is still recorded.
        ASSERT_TRUE(waitFor([&] { return future.isFinished(); }, 20000));
    }
    // Scans into window 0 and waits until the lookup has finished.
    static void scan(Till& till, const QString& code) { settle(till.pos.handleBarcode(0, code)); }
};

QString allText(const QByteArray& pdf)
{
    // Joins the text of all pages so that one search covers the whole receipt.
    return pdf::pageTexts(pdf).join("\n");
}

// Set QUILL_SHOT_DIR to keep the screens as pictures.
void shot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("QUILL_SHOT_DIR");
    // Without the variable nothing is written to disk.
    if (dir.isEmpty()) return;
    // The condition is never true, so this only lets 200 ms pass before the grab.
    waitFor([] { return false; }, 200);
    w.grab().save(QDir(dir).filePath(name));
}

// A key press as a keyboard delivers it, one timestamp per press.
void press(QObject* receiver, int key, const QString& text = {}, quint32 scanCode = 0, quint32 virtualKey = 0)
{
    // Static, so every press gets a larger timestamp than the one before, across all calls in the
    // process.
    static quint64 clock = 1000;
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, scanCode, virtualKey, 0, text);
    event.setTimestamp(++clock);
    // sendEvent delivers synchronously, so filters installed on the application, such as the
    // scanner, see the key before press returns.
    QApplication::sendEvent(receiver, &event);
}

}  // namespace

TEST_F(PosSaleTest, MainRoadStoresTheSaleWithItsEffectsForEachWayOfPaying)
{
    // Each row describes one way of paying: the stored status and method, the paid amount, the
    // debt, the drawer amount, Karim's prepaid balance afterwards, the cash reason and
    // description, and whether a receipt prints.
    struct Case
    {
        const char* name;
        PosSaleProvider::SaleKind kind;
        bool card;
        const char* amount;
        const char* status;
        const char* method;
        double paid, debt, cash, prepaidAfter;
        const char* reason;
        const char* description;
        bool printed;
    };
    // Two milk at 100 make 200. Cash puts all 200 in the drawer. Card takes 1500 down to 1300 and
    // puts 0 in the drawer. Debt pays 50 and leaves 150 owed with no receipt. Versement pays 80
    // and leaves 120 owed.
    const Case cases[] = {
        {"cash", PosSaleProvider::SaleKind::CashOrCard, false, "", "completed", "Cash", 200, 0, 200, 1500, "", "", true},
        {"card", PosSaleProvider::SaleKind::CashOrCard, true, "", "completed", "Card", 200, 0, 0, 1300,
         "quillmark_card_sale", "**Card balance:** 1500.00 → 1300.00 DZD", true},
        {"debt", PosSaleProvider::SaleKind::Debt, false, "50", "confirmed", "Cash", 50, 150, 50, 1500, "",
         "Partial payment for debt transaction", false},
        {"versement", PosSaleProvider::SaleKind::Versement, false, "80", "Versed", "Cash", 80, 120, 80, 1500, "",
         "Versement", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reseeds for each case, so every count starts from zero and the ids stay the same.
        SetUp();
        Till t(depot, till, user, c.card);
        scan(t, "111");
        // A second scan of the same barcode raises the line to 2 instead of adding a line.
        scan(t, "111");
        ASSERT_EQ(t.pos.window(0).cart.size(), 1);
        EXPECT_EQ(t.pos.window(0).cart[0].quantity, 2.0);
        t.pos.selectClient(0, karim());
        // An empty amount for cash and card; debt and versement take the typed part payment.
        t.pos.setAmountText(0, c.amount);
        QFuture<void> done = c.kind == PosSaleProvider::SaleKind::Debt ? t.pos.handleDebtCheckout(0)
                             : c.kind == PosSaleProvider::SaleKind::Versement
                                 ? t.pos.handleVersementCheckout(0)
                                 : t.pos.handleCheckout(0, true);
        settle(done);
        // Waits for the running flag as well as the future before any table is read.
        ASSERT_TRUE(waitFor([&] { return !t.pos.isCheckoutRunning(); }, 20000));

        // On failure, prints every message so that the reason for a refusal shows.
        ASSERT_EQ(count("transactions"), 1) << t.messages.join(" | ").toStdString();
        const QVariantMap sale = sql("SELECT * FROM transactions").first();
        EXPECT_EQ(sale["transaction_type"].toString(), "sale");
        EXPECT_EQ(sale["status"].toString(), c.status);
        EXPECT_EQ(sale["payment_method"].toString(), c.method);
        EXPECT_DOUBLE_EQ(sale["total_amount"].toDouble(), 200);
        EXPECT_DOUBLE_EQ(sale["amount_paid"].toDouble(), c.paid);
        EXPECT_DOUBLE_EQ(sale["debt"].toDouble(), c.debt);
        EXPECT_EQ(sale["client_id"].toLongLong(), client);
        const QVariantMap line = sql("SELECT * FROM transaction_items").first();
        EXPECT_DOUBLE_EQ(line["quantity"].toDouble(), 2);
        EXPECT_DOUBLE_EQ(line["total_price"].toDouble(), 200);
        EXPECT_EQ(count("transaction_items"), 1);
        // Whatever the way of paying, the stock is 50 minus the 2 sold, with one history row and
        // one document linked to the sale.
        EXPECT_DOUBLE_EQ(stockOf(milk), 48);
        EXPECT_EQ(count("stock_history"), 1);
        EXPECT_EQ(sql("SELECT COUNT(*) FROM documents WHERE legacy_transaction_id = @id", {{"id", sale["id"]}})
                      .scalar().toInt(), 1);
        const QVariantMap party = sql("SELECT * FROM clients WHERE id = @id", {{"id", client}}).first();
        EXPECT_DOUBLE_EQ(party["debt"].toDouble(), c.debt);
        EXPECT_DOUBLE_EQ(party["prepaid_balance"].toDouble(), c.prepaidAfter);

        // Every way writes exactly one cash row, including the card sale whose drawer amount is 0.
        ASSERT_EQ(count("cash_register_transactions"), 1);
        const QVariantMap cash = sql("SELECT * FROM cash_register_transactions").first();
        EXPECT_EQ(cash["transaction_type"].toString(), "sale");
        EXPECT_DOUBLE_EQ(cash["amount"].toDouble(), c.cash);
        EXPECT_EQ(cash["pos_id"].toLongLong(), till);
        EXPECT_EQ(cash["reason"].toString(), c.reason);
        // Cash expects a null description; the other ways are matched on how their description
        // ends.
        if (QString(c.description).isEmpty())
            EXPECT_TRUE(cash["description"].isNull());
        else
            EXPECT_TRUE(cash["description"].toString().endsWith(c.description)) << cash["description"].toString().toStdString();

        ASSERT_EQ(t.printed.size(), c.printed ? 1 : 0);
        if (c.printed) {
            EXPECT_TRUE(allText(t.printed[0]).contains("BON #" + sale["id"].toString()));
        }
        // A finished checkout clears the cart, the client and the amount of the window.
        EXPECT_TRUE(t.pos.window(0).cart.isEmpty());
        EXPECT_FALSE(t.pos.window(0).client);
        EXPECT_TRUE(t.pos.window(0).amountText.isEmpty());
        EXPECT_TRUE(t.messages.last().startsWith(c.kind == PosSaleProvider::SaleKind::Debt ? "Debt transaction" : "Transaction completed"));
        // Drains background work before the next case's SetUp truncates the tables.
        QThreadPool::globalInstance()->waitForDone();
    }
}

TEST_F(PosSaleTest, ADoublePressStoresOneSale)
{
    Till t(depot, till, user);
    scan(t, "111");
    QFuture<void> first = t.pos.handleCheckout(0, false);
    // The second call comes while the first is still running; the test expects one sale and one
    // cash row in all.
    QFuture<void> second = t.pos.handleCheckout(0, true);
    settle(second);
    settle(first);
    ASSERT_TRUE(waitFor([&] { return !t.pos.isCheckoutRunning(); }, 20000));
    EXPECT_EQ(count("transactions"), 1);
    EXPECT_EQ(count("cash_register_transactions"), 1);
    // No receipt, although the second call passed true: only the first call, which passed false,
    // went through.
    EXPECT_TRUE(t.printed.isEmpty());
}

TEST_F(PosSaleTest, RefusalsStoreNothingAndSayWhy)
{
    struct Case
    {
        const char* name;
        std::function<void(PosSaleTest&, Till&)> prepare;
        bool debt;
        const char* says;
    };
    // One milk at 100 is scanned first, then each case breaks one rule: a discount of 250 against
    // 100, 150 read as a percentage, debt with no client, a versement of 150 against 100, and
    // stock of 0.5 against 1 needed.
    const Case cases[] = {
        {"inactive terminal", [](PosSaleTest& f, Till&) { f.sql("UPDATE pos_terminals SET is_active = FALSE"); },
         false, "is not activated"},
        {"no terminal selected", [](PosSaleTest&, Till& t) { t.cash.setPosId(std::nullopt); }, false,
         "no valid POS terminal"},
        {"discount above the subtotal", [](PosSaleTest&, Till& t) { t.pos.setDiscountText(0, "250"); }, false,
         "The discount cannot exceed the subtotal."},
        {"discount above 100 %",
         [](PosSaleTest&, Till& t) {
             t.pos.setDiscountText(0, "150");
             t.pos.setPercentageDiscount(0, true);
         },
         false, "The discount cannot exceed the subtotal."},
        {"debt without client", [](PosSaleTest&, Till&) {}, true, "Select Client"},
        {"versement above the total",
         [](PosSaleTest& f, Till& t) {
             t.pos.selectClient(0, f.karim());
             t.pos.setAmountText(0, "150");
         },
         false, "The amount paid cannot exceed the total."},
        {"not enough stock", [](PosSaleTest& f, Till&) { f.sql("UPDATE product_depot_stock SET quantity = 0.5"); },
         false, "Out of Stock : Lait : 1.0/0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Till t(depot, till, user);
        scan(t, "111");
        c.prepare(*this, t);
        // Versement cases are chosen by name, so a new case whose name starts with "versement"
        // takes that checkout.
        const bool versement = QString(c.name).startsWith("versement");
        settle(c.debt ? t.pos.handleDebtCheckout(0)
                      : versement ? t.pos.handleVersementCheckout(0) : t.pos.handleCheckout(0, false));
        ASSERT_TRUE(waitFor([&] { return !t.pos.isCheckoutRunning(); }, 20000));
        // A refusal writes neither a sale nor a cash row and keeps the cart for another try.
        EXPECT_EQ(count("transactions"), 0);
        EXPECT_EQ(count("cash_register_transactions"), 0);
        ASSERT_FALSE(t.messages.isEmpty());
        EXPECT_TRUE(t.messages.last().contains(c.says)) << t.messages.last().toStdString();
        EXPECT_EQ(t.pos.window(0).cart.size(), 1);
        // Stock stays as seeded, or at the 0.5 that the stock case set.
        EXPECT_DOUBLE_EQ(stockOf(milk), c.name == QString("not enough stock") ? 0.5 : 50);
    }
}

TEST_F(PosSaleTest, LineDiscountsAndPackagingLevelsAreChargedAsShown)
{
    Till t(depot, till, user);
    const Product record = productRecord(milk);
    // Level 1 adds a pack line at 1100. The two level-0 adds merge into one piece line of 2, so
    // the cart has two lines.
    ASSERT_TRUE(t.pos.addToCart(0, record, 1));  // one pack of 12
    ASSERT_TRUE(t.pos.addToCart(0, record, 0));
    ASSERT_TRUE(t.pos.addToCart(0, record, 0));
    ASSERT_EQ(t.pos.window(0).cart.size(), 2);
    EXPECT_DOUBLE_EQ(t.pos.window(0).cart[1].unitPrice, 1100);
    // 10 % off the pieces: 2 x 90.
    ASSERT_TRUE(t.pos.updateCartItemPriceType(0, 0, {{"priceType", "selling"}, {"isDiscountApplied", true},
                                                      {"customDiscountPercentage", 10.0}}));
    // A fixed 150 off this line is refused, and the 10 % price stays in force, as the subtotal
    // shows.
    EXPECT_FALSE(t.pos.updateCartItemPriceType(0, 0, {{"isDiscountApplied", true}, {"customDiscountAmount", 150.0}}));
    // 2 x 90 + 1100 = 1280; the 80 off the whole cart gives 1200.
    EXPECT_DOUBLE_EQ(t.pos.subtotal(0), 1280);
    t.pos.setDiscountText(0, "80");
    EXPECT_DOUBLE_EQ(t.pos.total(0), 1200);
    settle(t.pos.handleCheckout(0, false));
    ASSERT_TRUE(waitFor([&] { return !t.pos.isCheckoutRunning(); }, 20000));

    const QVariantMap sale = sql("SELECT * FROM transactions").first();
    EXPECT_DOUBLE_EQ(sale["subtotal"].toDouble(), 1280);
    EXPECT_DOUBLE_EQ(sale["total_amount"].toDouble(), 1200);
    const QueryResult lines = sql("SELECT quantity, unit_price, total_price, unit_level FROM transaction_items ORDER BY id");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_DOUBLE_EQ(lines.rows[0]["unit_price"].toDouble(), 90);
    EXPECT_DOUBLE_EQ(lines.rows[0]["total_price"].toDouble(), 180);
    EXPECT_DOUBLE_EQ(lines.rows[1]["unit_price"].toDouble(), 1100);
    EXPECT_EQ(lines.rows[1]["unit_level"].toInt(), 1);
    // Stock counts pieces: 2 loose plus the 12 in the pack leave 36.
    EXPECT_DOUBLE_EQ(stockOf(milk), 50 - 2 - 12);
    EXPECT_DOUBLE_EQ(cashTotal(), 1200);
}

TEST_F(PosSaleTest, ReturnsOfASaleStopAtWhatWasSold)
{
    Till t(depot, till, user);
    const Product record = productRecord(milk);
    t.pos.addToCart(0, record);
    // Three pieces: a sale of 300 that leaves 47 in stock.
    t.pos.updateQuantity(0, 0, 3);
    settle(t.pos.handleCheckout(0, false));
    ASSERT_TRUE(waitFor([&] { return !t.pos.isCheckoutRunning(); }, 20000));
    const qint64 sale = sql("SELECT id FROM transactions").scalar().toLongLong();
    ASSERT_DOUBLE_EQ(stockOf(milk), 47);

    // Each call reloads the sale into window 0 with its full sold quantity of 3, sets the quantity
    // to give back and confirms.
    const auto giveBack = [&](double quantity) {
        settle(t.pos.loadReturnTransactionById(sale));
        EXPECT_EQ(t.pos.window(0).returnOfTransactionId, sale);
        ASSERT_EQ(t.pos.window(0).cart.size(), 1);
        EXPECT_DOUBLE_EQ(t.pos.window(0).cart[0].quantity, 3);
        ASSERT_TRUE(t.pos.updateQuantity(0, 0, quantity, false));
        settle(t.pos.confirmReturn());
        ASSERT_TRUE(waitFor([&] { return !t.pos.isCheckoutRunning(); }, 20000));
    };
    giveBack(2);
    EXPECT_DOUBLE_EQ(stockOf(milk), 49);
    EXPECT_TRUE(t.pos.window(0).cart.isEmpty());
    giveBack(1);
    EXPECT_DOUBLE_EQ(stockOf(milk), 50);
    // 2 + 1 of the 3 sold are already back, so this third return is refused and its line stays in
    // the cart.
    giveBack(1);
    EXPECT_TRUE(t.messages.last().contains("Cannot return more than was sold")) << t.messages.last().toStdString();
    EXPECT_EQ(t.pos.window(0).cart.size(), 1);

    EXPECT_DOUBLE_EQ(stockOf(milk), 50);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM transactions WHERE transaction_type = 'return' AND "
                  "original_transaction_id = @s AND status = 'returned'", {{"s", sale}}).scalar().toInt(), 2);
    const QueryResult refunds = sql("SELECT amount, reason, description FROM cash_register_transactions "
                                    "WHERE transaction_type = 'extraction' ORDER BY id");
    ASSERT_EQ(refunds.size(), 2);
    // Refunds leave the drawer as negative extractions: the sale's 300 minus 200 and then minus
    // 100 brings both the sum and the last balance_after back to 0.
    EXPECT_DOUBLE_EQ(refunds.rows[0]["amount"].toDouble(), -200);
    EXPECT_EQ(refunds.rows[0]["reason"].toString(), "Retour");
    EXPECT_EQ(refunds.rows[0]["description"].toString(), "Remboursement de vente : 200.0DZD");
    EXPECT_DOUBLE_EQ(cashTotal(), 0);
    EXPECT_DOUBLE_EQ(sql("SELECT balance_after FROM cash_register_transactions ORDER BY id DESC LIMIT 1")
                         .scalar().toDouble(), 0);
}

TEST_F(PosSaleTest, ACardSaleIsRefundedOntoTheCard)
{
    Till t(depot, till, user, true);
    t.pos.selectClient(0, karim());
    ASSERT_TRUE(t.pos.addToCart(0, productRecord(water)));
    settle(t.pos.handleCheckout(0, false));
    ASSERT_TRUE(waitFor([&] { return !t.pos.isCheckoutRunning(); }, 20000));
    const qint64 sale = sql("SELECT id FROM transactions").scalar().toLongLong();
    // 1500 minus the 40 paid for one water.
    EXPECT_DOUBLE_EQ(karim().prepaidBalance, 1460);

    settle(t.pos.loadReturnTransactionById(sale));
    settle(t.pos.confirmReturn());
    ASSERT_TRUE(waitFor([&] { return !t.pos.isCheckoutRunning(); }, 20000));
    EXPECT_DOUBLE_EQ(karim().prepaidBalance, 1500);
    EXPECT_EQ(sql("SELECT payment_method FROM transactions WHERE transaction_type = 'return'").scalar().toString(), "Card");
    // The refund goes back onto the prepaid balance, so no cash row is added to the one the sale
    // wrote.
    EXPECT_EQ(count("cash_register_transactions"), 1);  // the card sale's own zero row
    EXPECT_DOUBLE_EQ(stockOf(water), 30);
}

TEST_F(PosSaleTest, TwoTillsSellingTheSameProductAtOnceLeaveExactStock)
{
    const qint64 second = sql("INSERT INTO pos_terminals (ip_address, windows_machine_name, is_active) "
                              "VALUES ('10.0.0.2', 'TILL-2', TRUE) RETURNING id").scalar().toLongLong();
    Till a(depot, till, user), b(depot, second, user);
    const Product record = productRecord(water);  // 30 in stock
    int sold = 0;
    // Eight rounds of two concurrent sales of 2 ask for 32 pieces out of 30, so at least one sale
    // must be refused for lack of stock.
    for (int round = 0; round < 8; ++round) {
        for (Till* t : {&a, &b}) {
            t->pos.addToCart(0, record);
            t->pos.updateQuantity(0, 0, 2);
        }
        QFuture<void> fa = a.pos.handleCheckout(0, false), fb = b.pos.handleCheckout(0, false);
        settle(fa);
        settle(fb);
        ASSERT_TRUE(waitFor([&] { return !a.pos.isCheckoutRunning() && !b.pos.isCheckoutRunning(); }, 20000));
        sold = int(count("transactions"));
        // Escape empties any cart left behind by a refused sale, so the next round adds to an
        // empty window.
        for (Till* t : {&a, &b}) t->pos.escape(0);
    }
    // 30 pieces serve 15 sales of 2; every refused sale stored nothing.
    EXPECT_EQ(sold, 15);
    EXPECT_DOUBLE_EQ(stockOf(water), 0);
    EXPECT_EQ(count("cash_register_transactions"), sold);
    // Water sells at 40, so each stored sale of 2 puts 80 in the drawer.
    EXPECT_DOUBLE_EQ(cashTotal(), sold * 80.0);
    // For each till, the sum of the amounts must equal the last balance_after, so the running
    // balance stays consistent when both tills write at once.
    for (qint64 id : {till, second})
        EXPECT_DOUBLE_EQ(sql("SELECT COALESCE(SUM(amount), 0) - COALESCE((SELECT balance_after FROM "
                             "cash_register_transactions WHERE pos_id = @p ORDER BY id DESC LIMIT 1), 0) "
                             "FROM cash_register_transactions WHERE pos_id = @p", {{"p", id}}).scalar().toDouble(), 0);
}

TEST_F(PosSaleTest, WindowsKeepTheirOwnCartsAndFields)
{
    Till t(depot, till, user);
    const Product record = productRecord(milk);
    t.pos.addToCart(0, record);
    // A new window becomes current, so after two additions the third one (index 2) is current.
    t.pos.addWindow();
    t.pos.addWindow();
    EXPECT_EQ(t.pos.currentWindow(), 2);
    t.pos.addToCart(2, productRecord(water));
    t.pos.setCurrentWindow(1);
    t.pos.closeWindow();  // the middle one: the former third becomes current
    ASSERT_EQ(t.pos.windowCount(), 2);
    EXPECT_EQ(t.pos.currentWindow(), 1);
    EXPECT_EQ(t.pos.window(1).cart[0].product.name, "Eau");
    EXPECT_EQ(t.pos.window(0).cart[0].product.name, "Lait");
    t.pos.closeWindow();
    t.pos.closeWindow();  // the last one stays
    EXPECT_EQ(t.pos.windowCount(), 1);

    // Typing over the client's name drops him and his discount.
    PosClient k = karim();
    k.discount = 10;
    k.isPercentageDiscount = true;
    t.pos.selectClient(0, k);
    // 10 % off the single milk at 100 left in window 0.
    EXPECT_DOUBLE_EQ(t.pos.total(0), 90);
    t.pos.setCustomerText(0, "Karim B");
    EXPECT_FALSE(t.pos.window(0).client);
    EXPECT_TRUE(t.pos.window(0).discountText.isEmpty());
    // Escape clears the fields first, then the cart.
    t.pos.escape(0);
    EXPECT_TRUE(t.pos.window(0).customerText.isEmpty());
    EXPECT_EQ(t.pos.window(0).cart.size(), 1);
    t.pos.escape(0);
    EXPECT_TRUE(t.pos.window(0).cart.isEmpty());
    EXPECT_EQ(t.messages.last(), "Your cart is empty. Add items to proceed.");

    // An amount handed over reads as the total when empty or unreadable.
    t.pos.addToCart(0, record);
    for (const char* text : {"", "abc"}) {
        t.pos.setAmountText(0, text);
        // With one milk the total is 100, so an empty or non-numeric amount counts as exactly the
        // total and nothing is overpaid.
        EXPECT_DOUBLE_EQ(t.pos.parsedPickedAmount(0), 100);
        EXPECT_FALSE(t.pos.hasOverpayment(0));
    }
}

TEST_F(PosSaleTest, AnOnlineOrderWaitsUntilAWarehouseIsKnown)
{
    Till t(depot, till, user);
    // With no depot set, the pending order must stay queued and the cart must stay empty.
    t.pos.setCurrentDepotId(std::nullopt);
    OnlineOrder order;
    order.status = "confirmed";
    order.customerFullName = "Nadia Benali";
    // Product 9999 is not seeded, so only milk and water reach the cart, and one not-found message
    // names the missing item.
    order.items = {{milk, "Lait", 95, 2}, {9999, "Disparu", 10, 1}, {water, "Eau", 40, 1}};
    // The transfer service is a shared instance, so the order stays pending across both load
    // attempts.
    ASSERT_TRUE(OnlineOrderPosTransferService::instance().transfer(order));
    settle(t.pos.loadPendingOnlineOrderIfAny());
    EXPECT_TRUE(OnlineOrderPosTransferService::instance().hasPending());
    EXPECT_TRUE(t.pos.window(0).cart.isEmpty());

    t.pos.setCurrentDepotId(depot);
    settle(t.pos.loadPendingOnlineOrderIfAny());
    ASSERT_TRUE(waitFor([&] { return t.pos.window(0).cart.size() == 2; }));
    EXPECT_FALSE(OnlineOrderPosTransferService::instance().hasPending());
    EXPECT_EQ(t.pos.window(0).cart[0].product.name, "Lait");
    // The order's price is kept: 2 x 95 = 190, where the list price of 100 would give 200.
    EXPECT_DOUBLE_EQ(t.pos.window(0).cart[0].total, 190);
    EXPECT_EQ(t.pos.window(0).customerText, "Nadia Benali");
    EXPECT_EQ(t.messages.filter("Product not found: Disparu").size(), 1);
}

TEST(PosBarcodeScanner, CollectsFastKeysUntilEnterAndLeavesTextFieldsAlone)
{
    QWidget page;
    auto* field = new QLineEdit(&page);
    PosBarcodeScanner scanner(nullptr, 300);
    // Installed on the application, so the scanner sees keys sent to any widget, including the
    // line edit.
    qApp->installEventFilter(&scanner);
    QStringList codes;
    QObject::connect(&scanner, &PosBarcodeScanner::scanned, [&](const QString& code) { codes << code; });
    for (const char* c : {"6", "1", "3"}) press(&page, Qt::Key_0, c);
    press(&page, Qt::Key_Return);
    // Keys typed into a text field stay in it and add nothing to a code.
    for (const char* c : {"9", "9"}) press(field, Qt::Key_9, c);  // typed by the user
    // Nothing was collected since the last code, so this Return emits nothing.
    press(&page, Qt::Key_Return);
    press(&page, Qt::Key_1, "1");
    waitFor([] { return false; }, 350);  // too slow for a reader
    press(&page, Qt::Key_2, "2");
    press(&page, Qt::Key_Return);
    qApp->removeEventFilter(&scanner);
    // "613" comes from the fast keys. After the pause the 1 is dropped, so only the 2 makes the
    // second code.
    EXPECT_EQ(codes, QStringList({"613", "2"}));
    EXPECT_EQ(field->text(), "99");
}

TEST_F(PosSaleTest, SellingScreenChecksOutOnRightShiftButNotFromATextField)
{
    TransactionProvider transactions;
    CashRegisterProvider cash;
    QList<QByteArray> printed;
    transactions.setPrintHandler([&](const QByteArray& pdf) { printed << pdf; });
    cash.setPosId(till);
    // Both languages run the same checkout, and SetUp reseeds for each one so the counts restart.
    for (const char* language : {"fr", "ar"}) {
        SetUp();
        AppLocalizations::setActive(language);
        PosScreen screen(transactions, cash);
        screen.state().setCurrentDepotId(depot);
        screen.state().setCurrentUserId(user);
        screen.resize(1200, 720);
        screen.show();
        screen.activateWindow();
        settle(screen.state().loadProductsForCurrentDepot());
        // Types milk's barcode on the screen itself, not into a field, so the scanner adds one
        // milk.
        for (const char* c : {"1", "1", "1"}) press(&screen, Qt::Key_1, c);
        press(&screen, Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return screen.state().window(0).cart.size() == 1; }));
        screen.state().addToCart(0, productRecord(water));
        // 100 + 40 - 10 = 130, the total checked after the checkout.
        screen.state().setDiscountText(0, "10");
        shot(screen, QStringLiteral("pos_%1.png").arg(language));

        // Right Shift while typing a name is a capital letter.
        screen.customerField()->setFocus();
        press(screen.customerField(), Qt::Key_Shift, {}, 62, 0xffe2);
        EXPECT_FALSE(screen.state().isCheckoutRunning());
        EXPECT_EQ(count("transactions"), 0);

        screen.cartView()->setFocus();
        press(screen.cartView(), Qt::Key_Shift, {}, 62, 0xffe2);
        ASSERT_TRUE(waitFor([&] { return count("transactions") == 1 && !screen.state().isCheckoutRunning(); }, 20000));
        EXPECT_DOUBLE_EQ(sql("SELECT total_amount FROM transactions").scalar().toDouble(), 130);
        EXPECT_TRUE(screen.state().window(0).cart.isEmpty());
        EXPECT_TRUE(screen.findChild<QLabel*>("total")->text().contains("0.00 DZD"));
        QThreadPool::globalInstance()->waitForDone();
    }
    // One receipt for each language.
    EXPECT_EQ(printed.size(), 2);
}

TEST_F(PosSaleTest, ManagementScreenListsEditsAndSwitchesTerminals)
{
    // An active terminal that is not the server, with a user, an open session and activity 10
    // minutes ago.
    const qint64 second = sql("INSERT INTO pos_terminals (ip_address, windows_machine_name, pos_name, is_active, "
                              "is_server, last_active_at, current_user_id) VALUES ('10.0.0.7', 'CAISSE-2', "
                              "'Comptoir', TRUE, FALSE, NOW() - INTERVAL '10 minutes', @u) RETURNING id",
                              {{"u", user}}).scalar().toLongLong();
    // An inactive terminal; with the seeded server till this makes three terminals.
    sql("INSERT INTO pos_terminals (ip_address, windows_machine_name, is_active, is_server, created_at) "
        "VALUES ('10.0.0.8', 'CAISSE-3', FALSE, FALSE, NOW())");
    sql("INSERT INTO pos_terminal_sessions (pos_id, user_id, login_at) VALUES (@p, @u, NOW())",
        {{"p", second}, {"u", user}});
    PosProvider terminals;
    DepotProvider depots;
    UserProvider users;
    User admin;
    admin.id = user;
    admin.username = "amina";
    admin.role = "admin";
    users.setCurrentUser(admin);

    for (const char* language : {"fr", "ar"}) {
        AppLocalizations::setActive(language);
        PosManagementScreen screen(terminals, depots, users, false);
        screen.resize(900, 720);
        screen.show();
        // Five rows for three terminals, because the model holds headings as well as cards.
        ASSERT_TRUE(waitFor([&] { return screen.model()->rowCount() == 5 && !terminals.isLoading(); }, 10000));
        waitFor([] { return false; }, 300);
        shot(screen, QStringLiteral("pos_management_%1.png").arg(language));
    }
    AppLocalizations::setActive("en");
    PosManagementScreen screen(terminals, depots, users, false);
    screen.show();
    ASSERT_TRUE(waitFor([&] { return screen.model()->rowCount() == 5 && !terminals.isLoading(); }, 10000));
    screen.searchField()->setText("CAISSE-3");
    ASSERT_TRUE(waitFor([&] { return screen.model()->rowCount() == 2; }, 10000))
        << screen.model()->rowCount() << " " << terminals.posTerminals().size() << " "
        << terminals.error().value_or("").toStdString();  // heading and card, no server

    const PosTerminal comptoir = *PosController().getPosTerminalById(second);
    screen.showEditDialog(comptoir);
    auto* dialog = screen.findChild<QDialog*>("editPosDialog");
    ASSERT_TRUE(dialog);
    // An octet above 255 is refused with a message, and the dialog stays open.
    dialog->findChild<QLineEdit*>("ipAddress")->setText("300.1.1.1");
    dialog->findChild<QPushButton*>("update")->click();
    EXPECT_EQ(ui::MessageBar::current(dialog)->text(), "Invalid IP address format");
    dialog->findChild<QLineEdit*>("ipAddress")->setText("10.0.0.70");
    // A blank name is saved as the machine name, as the read-back below shows.
    dialog->findChild<QLineEdit*>("posName")->setText("  ");
    dialog->findChild<QPushButton*>("update")->click();
    ASSERT_TRUE(waitFor([&] { return !screen.findChild<QDialog*>("editPosDialog"); }, 10000));
    const PosTerminal edited = *PosController().getPosTerminalById(second);
    EXPECT_EQ(edited.ipAddress, "10.0.0.70");
    EXPECT_EQ(edited.posName, "CAISSE-2");
    EXPECT_EQ(screen.model()->rowCount(), 5);  // the whole list again

    screen.showToggleActivationDialog(edited);
    auto* toggle = screen.findChild<QDialog*>("togglePosDialog");
    ASSERT_TRUE(toggle);
    toggle->findChild<QPushButton*>("confirm")->click();
    ASSERT_TRUE(waitFor([&] { return !PosController().getPosTerminalById(second)->isActive; }, 10000));

    screen.showSessionHistory(edited);
    ASSERT_TRUE(waitFor([&] { return screen.findChild<QDialog*>("sessionHistoryDialog") != nullptr; }, 10000));
    auto* history = screen.findChild<QDialog*>("sessionHistoryDialog");
    auto* rows = history->findChild<QListView*>();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->model()->rowCount(), 1);
    // One session row, whose text starts with the username and then a Login line.
    EXPECT_TRUE(rows->model()->index(0, 0).data().toString().startsWith("amina\nLogin: "));

    // Without the permission only the refusal is shown.
    User cashier = admin;
    cashier.role = "cashier";
    users.setCurrentUser(cashier);
    // A screen built for a non-admin user shows only the restricted label and has no search field.
    PosManagementScreen refused(terminals, depots, users, false);
    ASSERT_TRUE(refused.findChild<QLabel*>("restricted"));
    EXPECT_EQ(refused.findChild<QLabel*>("restricted")->text(), "This action is restricted to admins");
    EXPECT_FALSE(refused.searchField());
}
