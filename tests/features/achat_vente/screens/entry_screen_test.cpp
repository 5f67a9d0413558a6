/*
 * Drives the real entry, dashboard and widget screens on a reset database. EntryScreenTest builds
 * a one-warehouse store, signs in an administrator through the shared AppProviders, points the
 * till at terminal 1 and loads the depots before each test. Helpers find visible children by type
 * and name, click only enabled buttons, add water through the product area and its dialogs, and
 * pick a party through the completer. The tests check what the screens store, their layout across
 * widths and languages, and how row and table locks held by the test order the purchase's saves
 * and the dashboard's load. They also check the mail the share dialog sends, the numpad, the
 * address check and the chart's grouping and axis.
 */
#include "app/app_providers.h"
#include "core/data/client_payment_controller.h"
#include "core/data/transaction_controller.h"
#include "core/l10n/app_localizations.h"
#include "features/achat_vente/providers/achat_vente_provider.h"
#include "features/achat_vente/screens/achat_vente_dashboard_screen.h"
#include "features/achat_vente/widgets/entry_item_dialogs.h"
#include "features/achat_vente/widgets/numpad_dialogue.h"
#include "features/achat_vente/widgets/transaction_chart.h"
#include "features/auth/providers/user_provider.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/depot/providers/depot_provider.h"
#include "features/pos/screens/achat_screen.h"
#include "features/pos/screens/vente_screen.h"
#include "features/pos/widgets/cart/pos_total_row.h"
#include "features/pos/widgets/product_area/pos_page_product_area.h"
#include "features/transaction/providers/transaction_provider.h"
#include "core/config/installation_settings.h"
#include "features/product/providers/product_provider.h"
#include "features/product/screens/product_form_screen.h"
#include "features/product/widgets/page_stack.h"
#include "ui/shell/app_navigator.h"
#include "ui/widgets/date_range_dialog.h"
#include "ui/widgets/shimmer.h"
#include "support/local_http_server.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCompleter>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

// A store with one warehouse holding 50 waters (20 DA bought, 30 DA sold)
// and a box of 12 milks, a client, a supplier, a signed-in administrator
// and a till with 1000 DA.
class EntryScreenTest : public DatabaseTest
{
public:
    // The base suite's setup comes first, so initServiceSchema runs on the database it prepared.
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        TransactionController().initServiceSchema();
    }

    qint64 depot = 0, water = 0, client = 0, supplier = 0;

    void SetUp() override
    {
        // Each test starts in English because several loops switch language; the texts compared
        // below are English.
        AppLocalizations::setActive("en");
        // The same reset as the purchase fixture: ids restart and referencing rows go too.
        sql("TRUNCATE document_history, document_lines, documents, stock_history, product_depot_stock, "
            "collisage_levels, transaction_items, transactions, products, clients, fournisseurs, "
            "cash_register_transactions, depots RESTART IDENTITY CASCADE");
        depot = sql("INSERT INTO depots (name) VALUES ('Main') RETURNING id").scalar().toLongLong();
        // Water costs 20 and sells at 30 and has a barcode; it is the only product, with 50 in the
        // only warehouse.
        water = sql("INSERT INTO products (name, category_id, purchase_price, selling_price, barcode) "
                    "VALUES ('Eau', 1, 20, 30, '6130001') RETURNING id").scalar().toLongLong();
        sql("INSERT INTO product_depot_stock (product_id, depot_id, quantity) VALUES (@p, @d, 50)",
            {{"p", water}, {"d", depot}});
        // The client's email is the address the share test expects the dialog to offer.
        client = sql("INSERT INTO clients (name, email, debt, balance) VALUES ('Ali & Fils', 'ali@example.dz', 0, 0) "
                     "RETURNING id").scalar().toLongLong();
        supplier = sql("INSERT INTO fournisseurs (name, debt, balance) VALUES ('Grossiste', 0, 0) RETURNING id")
                       .scalar().toLongLong();
        sql("INSERT INTO cash_register_transactions (user_id, transaction_type, amount, balance_after, "
            "transaction_date, pos_id) VALUES (1, 'deposit', 1000, 1000, now(), 1)");
        // The providers are shared singletons that outlive each test, so the user, terminal and
        // depot list are set again after every reset.
        AppProviders& p = AppProviders::instance();
        User admin;
        admin.id = 1;
        admin.username = "admin";
        admin.role = "admin";
        p.userProvider().setCurrentUser(admin);
        p.cashRegisterProvider().setPosId(1);
        // Waits up to 10 s for the depots, so that screens built next see the fresh warehouse; the
        // wait's result is not checked.
        QFuture<void> depots = p.depotProvider().loadDepotsAsync();
        waitFor([&] { return depots.isFinished(); }, 10000);
    }

    void TearDown() override
    {
        // Waits for every pool task, so that no background load of this test runs into the next
        // test's truncation.
        QThreadPool::globalInstance()->waitForDone();
        AppLocalizations::setActive("en");
    }

    static QueryResult sql(const QString& text, const QVariantMap& params = {})
    {
        return connection()->execute(text, params);
    }
    static double value(const QString& query, const QVariantMap& params = {})
    {
        return sql(query, params).scalar().toDouble();
    }
    // Sessions of this database waiting for a lock, seen afresh also from
    // inside the test's own open transaction.
    static double lockWaiters()
    {
        // PostgreSQL keeps serving one pg_stat_activity snapshot for the rest of a transaction
        // unless it is cleared.
        sql("SELECT pg_stat_clear_snapshot()");
        return value("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                     "AND wait_event_type = 'Lock'");
    }
    static double till()
    {
        // Sum of every terminal-1 movement; after SetUp it is the deposit of 1000.
        return value("SELECT SUM(amount) FROM cash_register_transactions WHERE pos_id = 1");
    }

    // Retries for up to 10 s and keeps the last visible match, so hidden leftovers of the same
    // type are passed over. It returns null if nothing shows, which callers assert against.
    template <typename T>
    static T* waitForChild(QWidget& parent, const char* name = nullptr)
    {
        T* found = nullptr;
        waitFor([&] {
            // An empty name matches any object name.
            for (T* w : parent.findChildren<T*>(name ? QString::fromLatin1(name) : QString()))
                if (w->isVisible()) found = w;
            return found != nullptr;
        }, 10000);
        return found;
    }
    // ASSERT inside a void helper only returns from the helper. The failure is recorded, but the
    // calling test goes on past a missing or disabled button.
    static void click(QWidget& parent, const char* name)
    {
        auto* button = parent.findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }

    // Chooses the product row "Eau", then fills the item dialog (and, for
    // a purchase, confirms the cost dialog).
    void addWater(QWidget& screen, const QString& quantity, const QString& price, bool purchase)
    {
        // Product rows live in the area named entryProductArea.
        auto* area = screen.findChild<PosPageProductArea*>("entryProductArea");
        ASSERT_NE(area, nullptr);
        // The list of this store, not the one a previous test left in the
        // shared product holder.
        const double stock = value("SELECT quantity FROM product_depot_stock WHERE product_id = @p", {{"p", water}});
        std::optional<Product> eau;
        // Repeats the search until the row appears and the product holder stops loading, so the
        // tapped product is the one just loaded.
        ASSERT_TRUE(waitFor([&] {
            eau.reset();
            for (const Product& p : area->products())
                if (p.name == "Eau" && p.stockQuantity == stock) eau = p;
            return eau.has_value() && !AppProviders::instance().productProvider().isLoading();
        }, 10000));
        // A tap is simulated by emitting the area's signal, which is expected to open the item
        // dialog.
        emit area->productTapped(*eau);
        auto* dialog = waitForChild<EntryItemDialog>(screen);
        ASSERT_NE(dialog, nullptr);
        dialog->quantityField()->setText(quantity);
        dialog->priceField()->setText(price);
        click(*dialog, "dialogConfirm");
        // A sale stops after the item dialog; a purchase goes on to the cost dialog.
        if (!purchase) return;
        auto* cost = waitForChild<PurchaseCostDialog>(screen);
        ASSERT_NE(cost, nullptr);
        // 50 at 20 and 2 at 100: (1000 + 200) / 52.
        EXPECT_EQ(cost->costLabel()->text(), "23.08");
        // 35 becomes the selling price the purchase tests read back.
        cost->sellingField()->setText("35");
        click(*cost, "dialogConfirm");
    }

    void chooseParty(QWidget& screen, const QString& typed, const QString& name)
    {
        auto* party = screen.findChild<QLineEdit*>("entryParty");
        ASSERT_TRUE(waitFor([&] {
            // The prefix is set again on each try because the completer's list may still be
            // loading; the loop ends once it offers a match.
            party->completer()->setCompletionPrefix(typed);
            return party->completer()->completionCount() > 0;
        }, 10000));
        party->setText(typed);
        // Emitting activated with the full name stands for choosing the entry; typing alone does
        // not pick a party.
        emit party->completer()->activated(name);
    }
};

// Set QUILL_SHOT_DIR to keep the screens as pictures.
void shot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("QUILL_SHOT_DIR");
    if (dir.isEmpty()) return;
    // A waitFor whose condition never holds serves as a 300 ms pause before the grab.
    waitFor([] { return false; }, 300);
    w.grab().save(QDir(dir).filePath(name));
}

}  // namespace

TEST_F(EntryScreenTest, APurchaseIsEnteredAndStoredThroughTheScreen)
{
    AchatScreen screen;
    screen.resize(1280, 800);
    screen.show();
    // 2 at 100 with VAT at 19 % comes to 238.
    addWater(screen, "2", "100", true);
    ASSERT_EQ(screen.window(0).lines.size(), 1);
    EXPECT_DOUBLE_EQ(screen.findChild<PosTotalRow*>("entryTotal")->amount(), 238);

    // "Dept" waits for a chosen supplier; a typed name is not one.
    EXPECT_FALSE(screen.findChild<QPushButton*>("entryDebt")->isEnabled());
    // Picking the supplier through the completer is what enables the debt button.
    chooseParty(screen, "gros", "Grossiste");
    EXPECT_TRUE(screen.findChild<QPushButton*>("entryDebt")->isEnabled());
    // keyClicks types into the field key by key, as a user would: 100 of 238.
    QTest::keyClicks(screen.findChild<QLineEdit*>("entryAmountPaid"), "100");
    shot(screen, "entry_purchase_en.png");
    // Confirming starts the checkout; the cart empties once the purchase is stored, which the wait
    // below uses as its end.
    click(screen, "entryConfirm");
    ASSERT_TRUE(waitFor([&] { return screen.window(0).lines.isEmpty(); }, 15000));

    // 238 − 100 still owed.
    EXPECT_DOUBLE_EQ(value("SELECT debt FROM fournisseurs WHERE id = @id", {{"id", supplier}}), 138);
    // 50 + 2.
    EXPECT_DOUBLE_EQ(value("SELECT quantity FROM product_depot_stock WHERE product_id = @p", {{"p", water}}), 52);
    // The cost learnt from the receipt, the selling price chosen.
    EXPECT_NEAR(value("SELECT purchase_price FROM products WHERE id = @p", {{"p", water}}), 1200.0 / 52, 0.0001);
    EXPECT_DOUBLE_EQ(value("SELECT selling_price FROM products WHERE id = @p", {{"p", water}}), 35);
    EXPECT_EQ(sql("SELECT transaction_type FROM transactions").scalar().toString(), "achat");
    // After storing, the window no longer holds a party.
    EXPECT_FALSE(screen.window(0).hasParty());
}

TEST_F(EntryScreenTest, ASaleIsEnteredAndStoredThroughTheScreenInEveryLanguage)
{
    for (const char* language : {"en", "fr", "ar"}) {
        SCOPED_TRACE(language);
        // The previous screen's last reloads end before the store is reset
        // under them.
        QThreadPool::globalInstance()->waitForDone();
        // SetUp is run again for each language, giving a fresh store.
        SetUp();
        AppLocalizations::setActive(language);
        VenteScreen screen;
        screen.resize(1280, 800);
        screen.show();
        // Arabic lays the screen out right to left.
        EXPECT_EQ(screen.layoutDirection(), QString(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        addWater(screen, "2", "100", false);
        // A second line at another price stays a line of its own.
        addWater(screen, "1", "90", false);
        // 2 at 100 and 1 at 90 stay two lines rather than merging.
        ASSERT_EQ(screen.window(0).lines.size(), 2);
        chooseParty(screen, "ali", "Ali & Fils");
        QTest::keyClicks(screen.findChild<QLineEdit*>("entryAmountPaid"), "100");
        shot(screen, QString("entry_sale_%1.png").arg(language));
        click(screen, "entryConfirm");
        ASSERT_TRUE(waitFor([&] { return screen.window(0).lines.isEmpty(); }, 15000));

        // 290 + 19 % = 345.10, 100 of it paid.
        EXPECT_NEAR(value("SELECT debt FROM clients WHERE id = @id", {{"id", client}}), 245.1, 0.001);
        // The till gains the 100 paid: 1000 + 100.
        EXPECT_NEAR(till(), 1100, 0.001);
        // 50 − 2 − 1 = 47.
        EXPECT_DOUBLE_EQ(value("SELECT quantity FROM product_depot_stock WHERE product_id = @p", {{"p", water}}), 47);
        const QList<ClientLedgerEntry> ledger = ClientPaymentController().getLedger(client);
        ASSERT_EQ(ledger.size(), 1);
        EXPECT_NEAR(ledger.first().amount, 345.1, 0.001);
        // Closing here lets the pool wait at the top of the loop drain this screen's reloads.
        screen.close();
    }
}

TEST_F(EntryScreenTest, TheDashboardCountsSalesAsRevenueAndItsDeleteRestoresTheTill)
{
    // A paid amount below the total stores the transaction as pending, with the rest as the last
    // argument; only sales get the client.
    auto store = [&](const QString& type, double total, double paid) {
        Transaction t(0, QDateTime::currentDateTime(), total, total, 0, "cash", paid < total ? "pending" : "completed",
                      type, paid, total - paid);
        t.depotId = depot;
        if (type == "vente") t.clientId = client;
        TransactionItem line(0, 0, 1, total, total, 0);
        line.productId = water;
        TransactionController().addTransaction(t, {line});
        return t;
    };
    store("achat", 70, 70);
    store("vente", 300, 300);
    // The sale's cash as the entry screen recorded it.
    const Transaction sale = store("vente", 120, 50);
    // balance_after is 1000 + 50 = 1050, and the description carries the sale's id.
    sql("INSERT INTO cash_register_transactions (user_id, transaction_type, amount, balance_after, transaction_date, "
        "description, pos_id) VALUES (1, 'sale', 50, 1050, now(), @d, 1)",
        {{"d", QString("Facture de vente No:%1 , Client Name : Ali").arg(sale.id)}});

    // French and Arabic only take pictures; the figure and deletion checks run in English, last.
    for (const char* language : {"fr", "ar", "en"}) {
        AppLocalizations::setActive(language);
        AchatVenteDashboardScreen dashboard;
        dashboard.resize(1300, 900);
        dashboard.show();
        AchatVenteProvider& provider = AppProviders::instance().achatVenteProvider();
        // Three transactions and a loaded supplier list are needed before any picture or check.
        ASSERT_TRUE(waitFor([&] { return provider.transactions().size() == 3 && !provider.isLoading(); }, 10000));
        ASSERT_TRUE(waitFor([] { return !AppProviders::instance().achatVenteProvider().fournisseurs().isEmpty(); }, 10000));
        // Not asserted, since the fade may already be over.
        waitFor([&] { return !dashboard.isFadingIn(); }, 5000);
        shot(dashboard, QString("dashboard_%1.png").arg(language));
        // The deletion runs only once, in the last language.
        if (QString(language) != "en") continue;

        const AchatVenteDashboardScreen::Figures f = AchatVenteDashboardScreen::figures(provider.transactions());
        EXPECT_EQ(f.count, 3);
        // Revenue counts only the two sales: 300 + 120 = 420. The partly paid sale is the single
        // pending one.
        EXPECT_DOUBLE_EQ(f.revenue, 420);
        EXPECT_EQ(f.pending, 1);

        // The newest row is the partly paid sale: its delete button.
        auto* table = dashboard.findChild<QTableView*>("dashboardTable");
        ASSERT_EQ(table->model()->rowCount(), 3);
        // Rows are newest first, so row 0 is the last sale stored, shown as # followed by its id.
        ASSERT_EQ(table->model()->index(0, 0).data().toString(), QString("#%1").arg(sale.id));
        // runAction stands for the row's delete button and must open the named confirmation
        // dialog.
        dashboard.runAction(0, DashboardTransactionModel::DeleteAction);
        QDialog* confirm = waitForChild<QDialog>(dashboard, "deleteTransactionDialog");
        ASSERT_NE(confirm, nullptr);
        click(*confirm, "deleteConfirm");
        // After deleting, two transactions remain and the till drops back to 1000 as the 50 paid
        // is taken out.
        ASSERT_TRUE(waitFor([&] { return value("SELECT COUNT(*) FROM transactions") == 2; }, 10000));
        ASSERT_TRUE(waitFor([&] { return std::abs(till() - 1000) < 0.001; }, 10000));
        EXPECT_DOUBLE_EQ(value("SELECT debt FROM clients WHERE id = @id", {{"id", client}}), 0);
        // The till's reload ends the deletion.
        AppProviders& p = AppProviders::instance();
        // Waiting for these reloads keeps the next pass's dashboard from starting while they still
        // run.
        ASSERT_TRUE(waitFor([&] { return !p.cashRegisterProvider().isLoading() && !p.transactionProvider().isLoading(); }, 10000));
        // A further 200 ms pause, from a condition that never holds.
        waitFor([] { return false; }, 200);
    }
}

TEST_F(EntryScreenTest, RightShiftChecksOutOnlyWhenNoTextFieldHasTheKey)
{
    QList<QByteArray> printed;
    // The handler receives the PDF a checkout prints, so prints can be counted. It is cleared at
    // the end because the provider is shared.
    AppProviders::instance().transactionProvider().setPrintHandler([&](const QByteArray& pdf) { printed << pdf; });
    VenteScreen screen;
    screen.resize(1280, 800);
    screen.show();
    addWater(screen, "1", "100", false);
    chooseParty(screen, "ali", "Ali & Fils");
    QApplication::setActiveWindow(&screen);
    // Makes the receiver's window active, focuses the receiver and sends the key press straight to
    // it.
    auto rightShift = [](QWidget* receiver) {
        QApplication::setActiveWindow(receiver->window());
        receiver->setFocus();
        // On a timeout the message names the classes of the active window and the focused widget,
        // to show where focus went.
        EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == receiver; }, 2000))
            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none") << " "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        // Qt::Key_Shift is the same for both Shift keys, so the native arguments are filled in
        // rather than left 0.
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, 62, 0xffe2, 0);
        QApplication::sendEvent(receiver, &event);
    };
    // With a text field focused the key belongs to the field: after 300 ms no transaction exists.
    rightShift(screen.findChild<QLineEdit*>("entryAmountPaid"));
    waitFor([] { return false; }, 300);
    EXPECT_EQ(value("SELECT COUNT(*) FROM transactions"), 0);

    // From the cart table the key checks out: the cart empties, one transaction is stored and one
    // PDF is printed.
    rightShift(screen.findChild<QTableView*>("entryCart"));
    ASSERT_TRUE(waitFor([&] { return screen.window(0).lines.isEmpty(); }, 15000));
    EXPECT_EQ(value("SELECT COUNT(*) FROM transactions"), 1);
    ASSERT_TRUE(waitFor([&] { return printed.size() == 1; }, 15000));
    AppProviders::instance().transactionProvider().setPrintHandler({});
}

TEST_F(EntryScreenTest, TheInvoiceGoesByMailToTheChosenClientWithItsNameEscaped)
{
    LocalHttpServer server;
    // Every request gets 201 with an empty JSON object and is kept for the checks below.
    server.setHandler([](const LocalHttpServer::Request&) { return LocalHttpServer::Response{201, "{}"}; });
    InstallationSettings& settings = InstallationSettings::instance();
    // Points the mail settings at the local server; the key, secret and sender are test values.
    settings.setValue("mail/api_base_url", server.baseUrl());
    settings.setValue("mail/api_key", "0123456789abcdef0123456789abcdef");
    settings.setValue("mail/api_secret", "fedcba9876543210fedcba9876543210");
    settings.setValue("mail/sender_email", "shop@example.com");
    Transaction t(0, QDateTime::currentDateTime(), 120, 120, 0, "cash", "completed", "vente", 120, 0);
    t.depotId = depot;
    t.clientId = client;
    TransactionItem line(0, 0, 1, 120, 120, 0);
    line.productId = water;
    TransactionController().addTransaction(t, {line});

    AchatVenteDashboardScreen dashboard;
    dashboard.resize(1300, 900);
    dashboard.show();
    AchatVenteProvider& provider = AppProviders::instance().achatVenteProvider();
    // Both the sale and the client list must be loaded before the dialog opens, so its recipient
    // list holds the client.
    ASSERT_TRUE(waitFor([&] { return provider.transactions().size() == 1 && provider.clients().size() == 1; }, 10000));
    dashboard.runAction(0, DashboardTransactionModel::ShareAction);
    // QPointer turns null if the dialog deletes itself after sending, which the last wait allows
    // for.
    QPointer<QDialog> dialog = waitForChild<QDialog>(dashboard, "shareInvoiceDialog");
    ASSERT_NE(dialog, nullptr);
    auto* recipients = dialog->findChild<QComboBox*>("shareRecipient");
    auto* address = dialog->findChild<QLineEdit*>("shareEmail");
    ASSERT_EQ(recipients->count(), 1);
    // A recipient reads as the name with the address in parentheses.
    EXPECT_EQ(recipients->itemText(0), "Ali & Fils (ali@example.dz)");

    // An address the check refuses sends nothing and keeps the dialog.
    address->setText("ali@example.abcde");
    // A last part of five letters fails the address check, so nothing reaches the server and the
    // dialog stays open.
    click(*dialog, "shareSend");
    waitFor([] { return false; }, 300);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(dialog->isVisible());

    recipients->setCurrentIndex(0);
    // Emitting activated, not just setting the index, is what fills the address field from the
    // chosen client.
    emit recipients->activated(0);
    EXPECT_EQ(address->text(), "ali@example.dz");
    click(*dialog, "shareSend");
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }, 20000));
    // The body holds a Messages array; the first message's To entry and HTML part are checked.
    const QJsonObject message =
        QJsonDocument::fromJson(server.requests().first().body).object()["Messages"].toArray().first().toObject();
    EXPECT_EQ(message["To"].toArray().first().toObject()["Email"].toString(), "ali@example.dz");
    EXPECT_EQ(message["To"].toArray().first().toObject()["Name"].toString(), "Ali & Fils");
    // In the HTML the name is escaped, & as &amp;, while the To name field keeps it raw.
    EXPECT_TRUE(message["HTMLPart"].toString().contains("Ali &amp; Fils")) << message["HTMLPart"].toString().toStdString();
    EXPECT_FALSE(message["HTMLPart"].toString().contains("Ali & Fils"));
    ASSERT_TRUE(waitFor([&] { return dialog.isNull() || !dialog->isVisible(); }, 10000));
}

TEST(NumPadTest, KeysKeepOnePointAndTwoDecimals)
{
    struct Case
    {
        const char* initial;
        QStringList keys;
        const char* text;
        bool error, confirm;
    } cases[] = {
        {"12.34", {"5"}, "12.34", false, true},
        {"12.3", {"."}, "12.3", false, true},
        {"12.", {"."}, "12.", false, true},
        {"", {"."}, ".", true, false},
        {"", {".", "5"}, ".5", false, true},
        {"-5.00", {}, "-5.00", true, false},
        {"-5.00", {"C", "7"}, "7", false, true},
        {"1.234", {"back"}, "1.23", false, true},
        {"1.234", {"5"}, "1.23", false, true},
        {"", {"back"}, "", false, false},
        {"0", {"0"}, "0", false, true},
        {"0", {"5"}, "5", false, true},
        {"0", {"."}, "0.", false, true},
    };
    // Each case opens a dialog with its initial text, presses the keys, then checks the text, the
    // error display and whether it can be confirmed. A third decimal is refused, so 12.34 plus 5
    // stays 12.34, and a second point is ignored. A lone point shows an error until a digit
    // follows. A negative start shows an error until C clears it. A leading 0 gives way to a digit
    // but stays before a point.
    for (const Case& c : cases) {
        NumPadDialog dialog("Amount Paid", c.initial, "Amount Paid", "DZD");
        for (const QString& key : c.keys) dialog.press(key);
        EXPECT_EQ(dialog.text(), c.text) << c.initial << " " << c.keys.join(",").toStdString();
        EXPECT_EQ(dialog.showsError(), c.error) << c.initial;
        EXPECT_EQ(dialog.canConfirm(), c.confirm) << c.initial;
    }
    NumPadDialog dialog("Amount Paid", "150", "Amount Paid", "DZD");
    // value() reads the text as a number: 150.
    EXPECT_DOUBLE_EQ(dialog.value(), 150.0);
}

TEST(InvoiceMailAddressTest, OnlyAddressesWithAShortLastPartPass)
{
    // dz and info pass while abcde fails. A domain without a dot, a space, an empty local part or
    // an empty label before the dot also fail.
    const struct { const char* address; bool valid; } cases[] = {
        {"ali@example.dz", true}, {"a.b-c@mail.example.info", true}, {"ali@example", false},
        {"ali@example.abcde", false}, {"ali example@x.dz", false}, {"@example.dz", false}, {"ali@.dz", false},
    };
    for (const auto& c : cases) EXPECT_EQ(AchatVenteDashboardScreen::isValidEmail(c.address), c.valid) << c.address;
}

TEST(TransactionChartTest, DaysInFirstSeenOrderWithSalesAndPurchasesOnly)
{
    auto t = [](const QString& type, double total, const QDate& day) {
        return Transaction(0, QDateTime(day, QTime(10, 0)), total, total, 0, "cash", "completed", type, total, 0);
    };
    // Days keep their first-seen order, not date order. The first day sums its two vente rows to
    // 150, while the "sale" type adds nothing. The return's day counts neither sales nor
    // purchases. The purchase falls on a day a year earlier, which comes last.
    const QList<ChartData> days = TransactionChart::groupByDay(
        {t("vente", 100, QDate(2026, 3, 2)), t("vente", 50, QDate(2026, 3, 2)), t("return", -20, QDate(2026, 3, 1)),
         t("achat", 70, QDate(2025, 3, 2)), t("sale", 40, QDate(2026, 3, 2))});
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0].date, "Mar 2, 2026");
    EXPECT_DOUBLE_EQ(days[0].sales, 150);
    EXPECT_DOUBLE_EQ(days[0].purchases, 0);
    EXPECT_DOUBLE_EQ(days[1].sales + days[1].purchases, 0);
    EXPECT_EQ(days[2].date, "Mar 2, 2025");
    EXPECT_DOUBLE_EQ(days[2].purchases, 70);
}

TEST_F(EntryScreenTest, APurchaseIsStoredOnlyAfterTheSellingPriceItsCostDialogChose)
{
    AchatScreen screen;
    screen.resize(1280, 800);
    screen.show();
    // The test holds the product's row: the selling price's save waits on it.
    sql("BEGIN");
    // Tracks whether the transaction is still open, so the guard commits only if the test leaves
    // early.
    bool open = true;
    auto release = qScopeGuard([&] {
        if (open) sql("COMMIT");
    });
    // FOR UPDATE holds water's row until COMMIT, so any other session writing that row must wait.
    sql("SELECT id FROM products WHERE id = @p FOR UPDATE", {{"p", water}});
    addWater(screen, "2", "100", true);
    chooseParty(screen, "gros", "Grossiste");
    click(screen, "entryConfirm");
    // Confirming started the checkout, which stops at the held row.
    ASSERT_TRUE(waitFor([&] { return lockWaiters() == 1; }, 10000));
    EXPECT_TRUE(screen.isCheckoutRunning());
    // The store (which would lock the same row for the new cost) has not
    // started: the price is the only one waiting.
    waitFor([] { return false; }, 500);
    EXPECT_EQ(lockWaiters(), 1);
    EXPECT_EQ(screen.window(0).lines.size(), 1);
    // Releasing the row lets the price save go through, and then the purchase.
    sql("COMMIT");
    open = false;

    ASSERT_TRUE(waitFor([&] { return screen.window(0).lines.isEmpty(); }, 15000));
    EXPECT_DOUBLE_EQ(value("SELECT selling_price FROM products WHERE id = @p", {{"p", water}}), 35);
    // The cost comes from the purchase that waited: (1000 + 200) / 52.
    EXPECT_NEAR(value("SELECT purchase_price FROM products WHERE id = @p", {{"p", water}}), 1200.0 / 52, 0.0001);
    EXPECT_EQ(value("SELECT COUNT(*) FROM transactions"), 1);
}

TEST_F(EntryScreenTest, TheAppBarAndTheCartFollowTheWidth)
{
    const struct
    {
        int width;
        bool menu, sideCart;
    } cases[] = {{800, true, false}, {899, true, false}, {900, false, false}, {1099, false, false}, {1100, false, true}};
    AchatScreen screen;
    screen.show();
    // Below 900 the app bar folds its buttons into a menu. From 1100 the cart sits beside the
    // products; below that a floating button opens it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // (The side cart, while shown, holds the page 400 wider.)
        ASSERT_TRUE(waitFor([&] {
            screen.resize(c.width, 800);
            return screen.width() == c.width;
        }, 5000));
        EXPECT_EQ(screen.findChild<QWidget*>("entryMenu")->isVisible(), c.menu);
        EXPECT_EQ(screen.findChild<QWidget*>("entryAddProduct")->isVisible(), !c.menu);
        EXPECT_EQ(screen.findChild<QWidget*>("entryInventory")->isVisible(), !c.menu);
        EXPECT_EQ(screen.findChild<QWidget*>("entryHistory")->isVisible(), !c.menu);
        EXPECT_EQ(screen.findChild<QWidget*>("entryTitleIcon")->isVisible(), !c.menu);
        EXPECT_EQ(screen.cartPanel()->isVisible(), c.sideCart);
        EXPECT_EQ(screen.cartButton()->isVisible(), !c.sideCart);
    }

    ASSERT_TRUE(waitFor([&] {
        screen.resize(800, 800);
        return screen.width() == 800;
    }, 5000));
    // The menu lists its entries by their data keys.
    EXPECT_EQ(screen.menuEntries(),
              QStringList({"add", "close", "add_product", "add_party", "inventory", "history"}));
    // add opens a second window, and the product then goes into window 1.
    screen.chooseMenuEntry("add");
    EXPECT_EQ(screen.windowCount(), 2);
    addWater(screen, "2", "100", true);
    ASSERT_EQ(screen.window(1).lines.size(), 1);
    // A window with lines keeps its menu entry shut, and the entry itself
    // checks again.
    screen.menuEntries();
    // menuEntries() refreshed the actions above; the close entry is found by its data and must be
    // disabled.
    for (QAction* a : screen.findChild<QMenu*>("entryMenuEntries")->actions())
        if (a->data().toString() == "close") {
            EXPECT_FALSE(a->isEnabled());
        }
    // Choosing close anyway is refused, and both windows remain.
    screen.chooseMenuEntry("close");
    EXPECT_EQ(screen.windowCount(), 2);

    // The floating button sits above the bottom bar, at the end edge, and
    // opens the current window's cart as a sheet of 85 % of the height.
    const QRect button(screen.cartButton()->mapTo(&screen, QPoint(0, 0)), screen.cartButton()->size());
    const QWidget* bar = screen.findChild<QWidget*>("entryBottomBar");
    EXPECT_LE(button.bottom(), bar->mapTo(&screen, QPoint(0, 0)).y());
    // 16 pixels from the right edge in a left-to-right layout.
    EXPECT_EQ(screen.width() - button.right() - 1, 16);
    shot(screen, "entry_purchase_narrow_en.png");
    screen.cartButton()->click();
    ASSERT_NE(screen.cartSheet(), nullptr);
    ASSERT_TRUE(waitFor([&] { return screen.cartSheet()->isVisible(); }, 5000));
    // 85 % of 800, truncated to 680.
    EXPECT_EQ(screen.cartSheet()->height(), int(800 * 0.85));
    // The sheet holds the cart panel itself, not a copy of it.
    EXPECT_TRUE(screen.cartSheet()->isAncestorOf(screen.cartPanel()));
    EXPECT_EQ(screen.cartPanel()->findChild<QLabel*>("entryCartCount")->text(), "1 Item");
    // The count rides on the cart icon and after the window's tab title.
    EXPECT_EQ(screen.cartPanel()->findChild<QLabel*>("entryCartBadge")->text(), "1");
    const QList<QLabel*> tabBadges = screen.findChildren<QLabel*>("entryTabBadge");
    ASSERT_EQ(tabBadges.size(), 1);
    EXPECT_EQ(tabBadges.first()->text(), "1");
    EXPECT_DOUBLE_EQ(screen.cartPanel()->findChild<PosTotalRow*>("entryTotal")->amount(), 238);
    shot(*screen.cartSheet(), "entry_cart_sheet_en.png");
    // Rejecting the sheet gives the panel back to the screen, hidden at this width.
    screen.cartSheet()->reject();
    ASSERT_TRUE(waitFor([&] { return screen.cartSheet() == nullptr; }, 5000));
    EXPECT_TRUE(screen.isAncestorOf(screen.cartPanel()));
    EXPECT_FALSE(screen.cartPanel()->isVisible());

    // Growing to the side-cart width while the sheet is open puts the cart
    // back beside the products.
    screen.showCartBottomSheet();
    ASSERT_NE(screen.cartSheet(), nullptr);
    // Widening to 1280 while the sheet is open closes it and shows the panel in place.
    screen.resize(1280, 800);
    ASSERT_TRUE(waitFor([&] { return screen.cartSheet() == nullptr && screen.cartPanel()->isVisible(); }, 5000));
    EXPECT_TRUE(screen.isAncestorOf(screen.cartPanel()));
}

TEST_F(EntryScreenTest, TheNarrowPageInFrenchAndArabic)
{
    for (const char* language : {"fr", "ar"}) {
        SCOPED_TRACE(language);
        AppLocalizations::setActive(language);
        VenteScreen screen;
        // 820 is below both thresholds, so the floating button and the menu show.
        screen.resize(820, 760);
        screen.show();
        addWater(screen, "2", "100", false);
        const QRect button(screen.cartButton()->mapTo(&screen, QPoint(0, 0)), screen.cartButton()->size());
        // The end edge is the left one in Arabic.
        if (QString(language) == "ar") EXPECT_EQ(button.left(), 16);
        else EXPECT_EQ(screen.width() - button.right() - 1, 16);
        shot(screen, QString("entry_sale_narrow_%1.png").arg(language));
        auto* menu = screen.findChild<QMenu*>("entryMenuEntries");
        EXPECT_EQ(screen.menuEntries().size(), 6);
        // The popup is shown only for its picture, then hidden.
        menu->popup(screen.mapToGlobal(QPoint(0, 0)));
        shot(*menu, QString("entry_menu_%1.png").arg(language));
        EXPECT_EQ(menu->layoutDirection(), screen.layoutDirection());
        menu->hide();
        screen.showCartBottomSheet();
        ASSERT_TRUE(waitFor([&] { return screen.cartSheet() && screen.cartSheet()->isVisible(); }, 5000));
        EXPECT_EQ(screen.cartSheet()->layoutDirection(), QString(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        shot(*screen.cartSheet(), QString("entry_cart_sheet_%1.png").arg(language));
        screen.cartSheet()->reject();
        ASSERT_TRUE(waitFor([&] { return screen.cartSheet() == nullptr; }, 5000));
    }
}

TEST_F(EntryScreenTest, TheAppBarOpensTheProductFormAndTheInventoryAndHistoryRoutes)
{
    // From the dashboard the product form goes over the entry screen, and
    // closing it comes back there.
    AchatVenteDashboardScreen dashboard;
    dashboard.resize(1300, 900);
    dashboard.show();
    // The entry is opened from the dashboard, so the product form is pushed onto the dashboard's
    // page stack.
    dashboard.openEntry(true);
    auto* entry = static_cast<CommonTransactionScreen*>(dashboard.entryScreen());
    ASSERT_NE(entry, nullptr);
    auto* stack = dashboard.findChild<PageStack*>();
    ASSERT_NE(stack, nullptr);
    click(*entry, "entryAddProduct");
    auto* form = qobject_cast<ProductFormScreen*>(stack->currentWidget());
    ASSERT_NE(form, nullptr);
    // Closing the form must leave the entry screen current on the stack.
    closePage(form);
    EXPECT_EQ(stack->currentWidget(), entry);

    // The other two are routes of the navigator.
    AppNavigator navigator;
    QPointer<CommonTransactionScreen> screen;
    // The route builds a VenteScreen and keeps it in a QPointer, which turns null if the navigator
    // deletes it.
    navigator.setRoute("/entry", [&](const QVariant&) -> QWidget* { return screen = new VenteScreen; });
    // Plain labels for the other two routes are enough to see the route change.
    for (const char* route : {"/inventory", "/transaction-history"})
        navigator.setRoute(route, [](const QVariant&) -> QWidget* { return new QLabel; });
    navigator.resize(1280, 800);
    navigator.show();
    navigator.pushNamed("/entry");
    ASSERT_TRUE(screen);
    click(*screen, "entryInventory");
    EXPECT_EQ(navigator.currentRoute(), "/inventory");
    navigator.pop();
    // History is reached through the menu entry, while inventory is reached through its button.
    screen->chooseMenuEntry("history");
    EXPECT_EQ(navigator.currentRoute(), "/transaction-history");
}

TEST_F(EntryScreenTest, TheDashboardShimmersWhileItLoadsThenFadesIn)
{
    // The test holds the transactions table: the first load waits on it.
    sql("BEGIN");
    bool open = true;
    auto release = qScopeGuard([&] {
        if (open) sql("COMMIT");
    });
    // An ACCESS EXCLUSIVE lock blocks even reads of the table, so the dashboard's first load waits
    // on it.
    sql("LOCK TABLE transactions IN ACCESS EXCLUSIVE MODE");
    AchatVenteDashboardScreen dashboard;
    dashboard.resize(1300, 900);
    dashboard.show();
    AchatVenteProvider& provider = AppProviders::instance().achatVenteProvider();
    // While the load waits, the shimmer shows three boxes with the second 100 pixels tall, and the
    // body stays hidden.
    ASSERT_TRUE(waitFor([&] { return provider.isLoading(); }, 10000));
    ui::Shimmer* shimmer = dashboard.loadingShimmer();
    EXPECT_TRUE(shimmer->isVisible());
    EXPECT_TRUE(shimmer->isRunning());
    EXPECT_EQ(shimmer->boxCount(), 3);
    EXPECT_EQ(shimmer->boxRect(1).height(), 100);
    EXPECT_FALSE(dashboard.findChild<QWidget*>("dashboardBody")->isVisible());
    shot(dashboard, "dashboard_loading_en.png");
    // Committing releases the table and lets the load finish.
    sql("COMMIT");
    open = false;

    ASSERT_TRUE(waitFor([&] { return !provider.isLoading(); }, 10000));
    EXPECT_FALSE(shimmer->isVisible());
    EXPECT_FALSE(shimmer->isRunning());
    EXPECT_TRUE(dashboard.findChild<QWidget*>("dashboardBody")->isVisible());
    // The fade plays once, for a second.
    ASSERT_TRUE(waitFor([&] { return !dashboard.isFadingIn(); }, 10000));
    // Once the fade is over, the effect is removed from the body's widget.
    EXPECT_EQ(dashboard.findChild<QScrollArea*>("dashboardBody")->widget()->graphicsEffect(), nullptr);
}

TEST_F(EntryScreenTest, TheDateRangeIsPickedOnOneCalendarAndEndsAtTheNextMidnight)
{
    auto store = [&](const QDateTime& at) {
        Transaction t(0, at, 100, 100, 0, "cash", "completed", "vente", 100, 0);
        t.depotId = depot;
        t.clientId = client;
        TransactionItem line(0, 0, 1, 100, 100, 0);
        line.productId = water;
        TransactionController().addTransaction(t, {line});
    };
    // Five sales around one month: a minute before it starts, its first midnight, its last
    // evening, the next month's first midnight, and a minute after that.
    store(QDateTime(QDate(2025, 12, 31), QTime(23, 59)));
    store(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    store(QDateTime(QDate(2026, 1, 31), QTime(18, 0)));
    store(QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
    store(QDateTime(QDate(2026, 2, 1), QTime(0, 1)));

    for (const char* language : {"fr", "ar", "en"}) {
        SCOPED_TRACE(language);
        AppLocalizations::setActive(language);
        AchatVenteDashboardScreen dashboard;
        dashboard.resize(1300, 900);
        dashboard.show();
        AchatVenteProvider& provider = AppProviders::instance().achatVenteProvider();
        ASSERT_TRUE(waitFor([&] { return provider.transactions().size() == 5 && !provider.isLoading(); }, 10000));
        click(dashboard, "dashboardDates");
        auto* dialog = waitForChild<ui::DateRangeDialog>(dashboard);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->calendar()->minimumDate(), QDate(2000, 1, 1));
        // The calendar stops at today.
        EXPECT_EQ(dialog->calendar()->maximumDate(), QDate::currentDate());
        // Save stays disabled until two days have been picked.
        EXPECT_FALSE(dialog->saveButton()->isEnabled());
        // The end first, then the start: the two change places.
        dialog->pick(QDate(2026, 1, 31));
        EXPECT_FALSE(dialog->saveButton()->isEnabled());
        // Picking the earlier day second swaps the two, so the start precedes the end.
        dialog->pick(QDate(2026, 1, 1));
        EXPECT_EQ(dialog->start(), QDate(2026, 1, 1));
        EXPECT_EQ(dialog->end(), QDate(2026, 1, 31));
        // The picked month is shown before the picture.
        dialog->calendar()->setCurrentPage(2026, 1);
        shot(*dialog, QString("dashboard_range_%1.png").arg(language));
        // Only English goes on to save; the other languages cancel after their picture.
        if (QString(language) != "en") {
            dialog->reject();
            continue;
        }
        EXPECT_EQ(dialog->rangeLabel()->text(), "1 Jan 2026 – 31 Jan 2026");
        click(*dialog, "dateRangeSave");
        // The stored end is the midnight that follows the last day picked.
        EXPECT_EQ(dashboard.startDate(), QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
        EXPECT_EQ(dashboard.endDate(), QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
        // Up to 1 February 00:00 inclusive; the chip shows that stored end.
        ASSERT_TRUE(waitFor([&] { return provider.transactions().size() == 3 && !provider.isLoading(); }, 10000));
        // Three sales fall in the range: the first midnight, the evening and the closing midnight.
        // The minute before and the minute after do not.
        EXPECT_EQ(dashboard.findChild<QPushButton*>("dashboardDateChip")->text(), "Jan 1, 2026 - Feb 1, 2026  ✕");

        // Opening it again shows the range picked, and cancelling keeps it.
        click(dashboard, "dashboardDates");
        dialog = waitForChild<ui::DateRangeDialog>(dashboard);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->start(), QDate(2026, 1, 1));
        EXPECT_EQ(dialog->end(), QDate(2026, 1, 31));
        // Cancelling leaves the stored end unchanged.
        dialog->reject();
        EXPECT_EQ(dashboard.endDate(), QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
    }
}

TEST(TransactionChartTest, TheValueAxisReadsInShortAmounts)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] = {{0, "0"},        {950, "950"},      {999.4, "999"},    {1000, "1K"},      {1200, "1.2K"},
                 {1234, "1.23K"}, {12345, "12.3K"}, {123456, "123K"}, {999999, "1M"},    {3400000, "3.4M"},
                 {2.5e9, "2.5B"}, {7e12, "7T"},     {2.5, "2.5"},      {-1500, "-1.5K"}};
    // Amounts read in K, M, B and T steps with up to three significant digits, so 1234 reads 1.23K
    // and 12345 reads 12.3K. 999999 rounds up into 1M, 999.4 reads 999, and 2.5 keeps its decimal.
    for (const auto& c : cases) EXPECT_EQ(TransactionChart::compactNumber(c.value), c.text) << c.value;
    // For a top value of 420 the ticks go in steps of 200 up to the first one above it, 600.
    EXPECT_EQ(TransactionChart::axisTicks(420), QList<double>({0, 200, 400, 600}));

    auto t = [](const QString& type, double total) {
        return Transaction(0, QDateTime(QDate(2026, 3, 2), QTime(10, 0)), total, total, 0, "cash", "completed", type,
                           total, 0);
    };
    TransactionChart chart;
    // The largest value, 3.4 million, gives axis labels in millions up to 4M, each followed by the
    // currency.
    chart.setTransactions({t("vente", 3400000), t("achat", 1200)});
    QChartView* view = chart.findChild<QChartView*>();
    ASSERT_NE(view, nullptr);
    const QList<QAbstractAxis*> axes = view->chart()->axes(Qt::Vertical);
    // The chart must have exactly one vertical axis.
    ASSERT_EQ(axes.size(), 1);
    auto* y = qobject_cast<QCategoryAxis*>(axes.first());
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->categoriesLabels(), QStringList({"0 DZD", "1M DZD", "2M DZD", "3M DZD", "4M DZD"}));
}
