/*
 * Tests the transaction history screen, its provider and its details, return and versement dialogs
 * against a real database. The fixture seeds a depot, a product with 100 units, a client and a POS
 * terminal. Sales are stored directly through TransactionController, so the screen only reads
 * existing rows. The tests drive view modes, filters, sorting, date periods and dialog inputs,
 * then check both the widgets and the rows written. The global thread pool is drained before
 * truncating and after each test, so background loads never cross tests. The last test saves
 * screenshots in French and Arabic.
 */
#include "app/app_providers.h"
#include "core/data/transaction_controller.h"
#include "core/l10n/app_localizations.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/transaction/dialogs/transaction_history_dialogs.h"
#include "features/transaction/providers/transaction_history_provider.h"
#include "features/transaction/screens/transaction_history_screen.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

class TransactionHistoryScreenTest : public DatabaseTest
{
public:
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        TransactionController().initServiceSchema();
    }

protected:
    // Ids of the seeded rows, restarted from 1 by the truncation in each test.
    qint64 depot = 0, water = 0, amina = 0, till = 0;

    void SetUp() override
    {
        QThreadPool::globalInstance()->waitForDone();
        sql("TRUNCATE stock_history, product_depot_stock, transaction_items, transactions, products, depots, clients, "
            "cash_register_transactions, pos_terminals, documents, document_lines, document_history "
            "RESTART IDENTITY CASCADE");
        depot = sql("INSERT INTO depots (name) VALUES ('Main') RETURNING id").scalar().toLongLong();
        water = sql("INSERT INTO products (name, barcode, category_id, purchase_price) VALUES ('Eau minérale 1.5L', "
                    "'6130001', 1, 20) RETURNING id")
                    .scalar().toLongLong();
        sql("INSERT INTO product_depot_stock (product_id, depot_id, quantity) VALUES (@w, @d, 100)",
            {{"w", water}, {"d", depot}});
        amina = sql("INSERT INTO clients (name) VALUES ('Amina Benali') RETURNING id").scalar().toLongLong();
        till = sql("INSERT INTO pos_terminals (ip_address, windows_machine_name) VALUES ('10.0.0.2', 'CAISSE1') "
                   "RETURNING id")
                   .scalar().toLongLong();
        // The provider singleton outlives each test, so it must be pointed at the terminal created
        // after this truncation.
        AppProviders::instance().cashRegisterProvider().setPosId(till);
    }
    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone();
        AppLocalizations::setActive("en");
    }

    static QueryResult sql(const QString& statement, const QVariantMap& params = {})
    {
        return connection()->execute(statement, params);
    }
    // Stores a sale at 100 per unit and returns its id. A positive debt makes it "confirmed" with
    // paid = total − debt. For example, 5 units with debt 300 gives total 500 and 200 paid.
    qint64 sale(const QDateTime& when, double quantity, std::optional<qint64> client = std::nullopt, double debt = 0)
    {
        TransactionItem item(0, 0, quantity, 100, 100 * quantity, 0);
        item.productId = water;
        Transaction t(0, when, 100 * quantity, 100 * quantity, 0, "cash", debt > 0 ? "confirmed" : "completed", "sale",
                      100 * quantity - debt, debt);
        t.depotId = depot;
        t.clientId = client;
        return TransactionController().addTransaction(t, {item});
    }
    // Seven sales are placed one hour apart going back from yesterday, so ids 1 to 7 run from
    // newest to oldest. Quantities cycle 1, 2, 3, and odd n belongs to Amina, giving ids 2, 4 and
    // 6. Only id 2 carries a debt: 150 on a total of 200.
    void seed()
    {
        const QDateTime base = QDateTime::currentDateTime().addDays(-1);
        for (int n = 0; n < 7; ++n) sale(base.addSecs(-3600 * n), 1 + n % 3, n % 2 ? std::optional<qint64>(amina) : std::nullopt,
                                         n == 1 ? 150 : 0);
        // An eighth row, id 8, is a −100 return for Amina against transaction 2, dated at the same
        // moment as id 1.
        sql("INSERT INTO transactions (date_time, total_amount, subtotal, payment_method, status, client_id, "
            "transaction_type, amount_paid, debt, original_transaction_id) VALUES (@at::timestamp, -100, -100, 'cash', "
            "'completed', @c, 'return', -100, 0, 2)",
            {{"at", base.toString(Qt::ISODate)}, {"c", amina}});
    }
    // The screen's loads run in the background; this waits up to 10 s for the provider to stop
    // loading.
    static bool settle(TransactionHistoryScreen& screen)
    {
        return waitFor([&] { return !screen.provider()->isLoading(); }, 10000);
    }
    // Reads the id role from column 0 of each row in the order the view shows them.
    static QList<qint64> shownIds(QAbstractItemView* view)
    {
        QList<qint64> ids;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            ids << view->model()->index(r, 0).data(TransactionHistoryModel::IdRole).toLongLong();
        return ids;
    }
    // Saves a PNG of the widget under /tmp/history_shots, creating the folder if needed.
    static void shoot(QWidget* w, const QString& name)
    {
        const QString dir = QStringLiteral("/tmp/history_shots");
        QDir().mkpath(dir);
        w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // Details holding only the transaction; items and returns stay empty.
    TransactionHistoryProvider::Details details(const Transaction& t)
    {
        TransactionHistoryProvider::Details d;
        d.transaction = t;
        return d;
    }
};

}  // namespace

TEST_F(TransactionHistoryScreenTest, ListGridAndTableShowTheSameTransactionsForAFilter)
{
    seed();
    TransactionHistoryScreen screen;
    screen.resize(1300, 900);
    screen.show();
    // Eight rows are the seven sales plus the inserted return.
    ASSERT_TRUE(waitFor([&] { return screen.provider()->model()->rowCount() == 8; }, 10000));
    screen.setClientFilter(amina);
    ASSERT_TRUE(settle(screen));
    // The return (id 8) shares the newest time with id 1, which is not Amina's, so it leads; 2, 4
    // and 6 follow by age.
    const QList<qint64> expected{8, 2, 4, 6};  // Amina's, newest first
    for (int mode : {TransactionHistoryScreen::ListMode, TransactionHistoryScreen::GridMode,
                     TransactionHistoryScreen::TableMode}) {
        screen.setViewMode(mode);
        ASSERT_EQ(screen.shownMode(), mode);
        auto* view = qobject_cast<QAbstractItemView*>(screen.currentView());
        ASSERT_NE(view, nullptr) << mode;
        EXPECT_TRUE(view->isVisible()) << mode;
        EXPECT_EQ(shownIds(view), expected) << mode;
    }
    // The first metric counts the filtered transactions, the same 4.
    EXPECT_EQ(screen.findChild<QLabel*>("metricValue0")->text(), "4");

    // The table needs a desktop width and the grid a tablet width.
    screen.resize(800, 900);
    // The table was active from the loop. At 800 px it falls back to the list, yet the grid can
    // still be chosen at that width; at 500 px only the list remains.
    EXPECT_EQ(screen.shownMode(), TransactionHistoryScreen::ListMode);
    screen.setViewMode(TransactionHistoryScreen::GridMode);
    EXPECT_EQ(screen.shownMode(), TransactionHistoryScreen::GridMode);
    screen.resize(500, 900);
    EXPECT_EQ(screen.shownMode(), TransactionHistoryScreen::ListMode);

    // Sorting by the debt header orders every view alike.
    screen.resize(1300, 900);
    // Descending by debt. Id 2 is the only transaction with a debt, so it must come first.
    screen.setSort(TransactionHistoryModel::DebtColumn, false);
    ASSERT_TRUE(settle(screen));
    EXPECT_EQ(shownIds(screen.listView()).first(), 2);
    EXPECT_EQ(shownIds(screen.tableView()), shownIds(screen.gridView()));
}

TEST_F(TransactionHistoryScreenTest, PeriodsStartAtMidnightAndKeepTheirLastDayWhole)
{
    const QDateTime wednesday(QDate(2026, 3, 18), QTime(15, 0));
    struct Case { const char* key; QDateTime from, until; };
    const QDateTime thursday(QDate(2026, 3, 19), QTime(0, 0));
    // Each period runs from a midnight up to, but not including, the midnight after the reference
    // day. The week starts Monday 16 March and the month starts on the 1st.
    for (const Case& k : {Case{"today", QDateTime(QDate(2026, 3, 18), QTime(0, 0)), thursday},
                          Case{"week", QDateTime(QDate(2026, 3, 16), QTime(0, 0)), thursday},
                          Case{"month", QDateTime(QDate(2026, 3, 1), QTime(0, 0)), thursday}}) {
        const auto range = TransactionHistoryScreen::quickPeriod(k.key, wednesday);
        EXPECT_EQ(range.first, k.from) << k.key;
        EXPECT_EQ(range.second, k.until) << k.key;
    }
    // A Monday's week starts that very morning.
    EXPECT_EQ(TransactionHistoryScreen::quickPeriod("week", QDateTime(QDate(2026, 3, 16), QTime(0, 0, 1))).first,
              QDateTime(QDate(2026, 3, 16), QTime(0, 0)));
    // Picking a single day gives that day's midnight through the next midnight, so the whole day
    // is included.
    const auto one = TransactionHistoryScreen::pickedRange(QDate(2026, 3, 5), QDate(2026, 3, 5));
    EXPECT_EQ(one.first, QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
    EXPECT_EQ(one.second, QDateTime(QDate(2026, 3, 6), QTime(0, 0)));
}

TEST_F(TransactionHistoryScreenTest, DetailsOfferAReturnUpTo30DaysAndAVersementOnlyForADebt)
{
    const QDateTime now(QDate(2026, 3, 18), QTime(15, 0));
    struct Case { const char* name; QDateTime at; double total; QString type; double debt; bool returnable; bool versement; };
    // A sale is returnable until it turns 31 days old, and not when its total is 0 or it is itself
    // a return. A versement is offered only when a debt remains.
    const QList<Case> cases{
        {"31 days old", now.addDays(-31), 500, "sale", 0, false, false},
        {"30 days 23 hours old", now.addDays(-31).addSecs(3600), 500, "sale", 0, true, false},
        {"total 0", now, 0, "sale", 0, false, false},
        {"a return", now, -200, "return", 0, false, false},
        {"on debt", now, 500, "vente", 120, true, true},
    };
    for (const Case& k : cases) {
        Transaction t(9, k.at, k.total, k.total, 0, "cash", "completed", k.type, k.total - k.debt, k.debt);
        // The fixed `now` makes the ages in the cases exact.
        TransactionDetailsDialog dialog(details(t), now);
        EXPECT_EQ(dialog.returnButton() != nullptr, k.returnable) << k.name;
        EXPECT_EQ(dialog.versementButton() != nullptr, k.versement) << k.name;
    }
}

TEST_F(TransactionHistoryScreenTest, ReturnAndVersementFromTheirDialogsLeaveExactlyTheirRows)
{
    // Original sale: 5 units, total 500, debt 300.
    const qint64 original = sale(QDateTime::currentDateTime().addDays(-2), 5, amina, 300);  // 500, 200 paid
    TransactionHistoryProvider provider(&AppProviders::instance().cashRegisterProvider());
    TransactionHistoryProvider::Details d;
    d.transaction = *TransactionController().getTransactionById(original);
    d.items = TransactionController().getTransactionItems(original);
    d.returnState = TransactionController().getReturnState(original);
    const qint64 item = d.items.first().id;

    {
        HistoryReturnDialog dialog(&provider, d, 4);
        // Without the prompt, confirm stores at once.
        dialog.setAskBeforeStoring(false);
        dialog.show();
        QLineEdit* quantity = dialog.quantityField(item);
        // Typing 7 is capped at the 5 units sold.
        QTest::keyClicks(quantity, "7");
        EXPECT_EQ(quantity->text(), "5.00");
        quantity->clear();
        QTest::keyClicks(quantity, "2");
        // The refund keeps the first proposal until it is cleared.
        EXPECT_EQ(dialog.amountField()->text(), "500.00");
        dialog.amountField()->selectAll();
        QTest::keyClick(dialog.amountField(), Qt::Key_Backspace);
        EXPECT_EQ(dialog.amountField()->text(), "200.00");
        dialog.amountField()->setText("50");
        dialog.reasonField()->setText("Cassé");
        dialog.confirm();
        ASSERT_TRUE(waitFor([&] { return !dialog.isVisible(); }, 10000));
    }
    const QVariantMap ret = sql("SELECT * FROM transactions WHERE transaction_type = 'return'").first();
    // Returning 200 of goods with 50 paid back in cash leaves −150 as debt. This brings the
    // client's debt from 300 down to 150, and the cash register records −50.
    EXPECT_DOUBLE_EQ(ret["total_amount"].toDouble(), -200);
    EXPECT_DOUBLE_EQ(ret["amount_paid"].toDouble(), -50);
    EXPECT_DOUBLE_EQ(ret["debt"].toDouble(), -150);  // the goods not refunded settle the debt
    EXPECT_EQ(ret["return_reason"].toString(), "Cassé");
    EXPECT_DOUBLE_EQ(sql("SELECT amount FROM cash_register_transactions").scalar().toDouble(), -50);
    EXPECT_DOUBLE_EQ(sql("SELECT debt FROM clients WHERE id = @c", {{"c", amina}}).scalar().toDouble(), 150);

    // The versement: what the returns left owing is the limit.
    d.returns = TransactionController().getReturnsOf(original);
    {
        VersementDialog dialog(&provider, d, 4);
        dialog.show();
        // 150.01 is 0.01 over the limit. It is refused with a message and no cash row is added, so
        // the count stays at the single return's row.
        dialog.amountField()->setText("150.01");
        dialog.confirm();
        QLabel* bar = dialog.findChild<QLabel*>("messageBar");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->text(), "Amount must be between 0 and total");
        EXPECT_EQ(sql("SELECT COUNT(*) FROM cash_register_transactions").scalar().toInt(), 1);
        dialog.amountField()->setText("150");
        bool paid = false;
        // The transaction handed to `paid` reports the 150 debt it settles.
        QObject::connect(&dialog, &VersementDialog::paid, [&](const Transaction& saved, const QList<TransactionItem>&) {
            paid = true;
            EXPECT_DOUBLE_EQ(saved.debt, 150);
        });
        dialog.confirm();
        ASSERT_TRUE(waitFor([&] { return paid; }, 10000));
    }
    // After paying 150, the client owes nothing and the register sums −50 + 150 = 100.
    EXPECT_DOUBLE_EQ(sql("SELECT debt FROM clients WHERE id = @c", {{"c", amina}}).scalar().toDouble(), 0);
    EXPECT_DOUBLE_EQ(sql("SELECT SUM(amount) FROM cash_register_transactions").scalar().toDouble(), 100);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM transactions WHERE transaction_type = 'payment'").scalar().toInt(), 1);
}

TEST_F(TransactionHistoryScreenTest, ScreenAndDialogsInFrenchAndArabic)
{
    seed();
    for (const char* lang : {"fr", "ar"}) {
        AppLocalizations::setActive(lang);
        TransactionHistoryScreen screen;
        screen.resize(1280, 860);
        screen.show();
        ASSERT_TRUE(waitFor([&] { return screen.provider()->model()->rowCount() == 8; }, 10000));
        // Forces the filter button into its checked state so the screenshots show it.
        screen.findChild<QWidget*>("filterButton")->setProperty("checked", true);
        screen.setQuickPeriod("week");
        ASSERT_TRUE(settle(screen));
        // The short wait lets the layout settle before grabbing.
        QTest::qWait(50);
        shoot(&screen, QString("screen_list_%1").arg(lang));
        screen.setViewMode(TransactionHistoryScreen::GridMode);
        QTest::qWait(50);
        shoot(&screen, QString("screen_grid_%1").arg(lang));
        screen.setViewMode(TransactionHistoryScreen::TableMode);
        QTest::qWait(50);
        shoot(&screen, QString("screen_table_%1").arg(lang));

        TransactionHistoryProvider::Details d;
        bool ready = false;
        // loadDetails is asynchronous; the result is copied out in the continuation and polled
        // through `ready`.
        screen.provider()->loadDetails(*TransactionController().getTransactionById(2)).then(
            [&](TransactionHistoryProvider::Details got) {
                d = got;
                ready = true;
            });
        ASSERT_TRUE(waitFor([&] { return ready; }, 10000));
        TransactionDetailsDialog details(d);
        details.show();
        QTest::qWait(50);
        shoot(&details, QString("details_%1").arg(lang));
        HistoryReturnDialog ret(screen.provider(), d, 1);
        ret.show();
        // Entering one unit makes the return screenshot show a filled line.
        QTest::keyClicks(ret.quantityField(d.items.first().id), "1");
        QTest::qWait(50);
        shoot(&ret, QString("return_%1").arg(lang));
        VersementDialog pay(screen.provider(), d, 1);
        pay.show();
        QTest::qWait(50);
        shoot(&pay, QString("versement_%1").arg(lang));
    }
}
