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
#include "support/local_http_server.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QApplication>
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
#include <QPushButton>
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
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        TransactionController().initServiceSchema();
    }

    qint64 depot = 0, water = 0, client = 0, supplier = 0;

    void SetUp() override
    {
        AppLocalizations::setActive("en");
        sql("TRUNCATE document_history, document_lines, documents, stock_history, product_depot_stock, "
            "collisage_levels, transaction_items, transactions, products, clients, fournisseurs, "
            "cash_register_transactions, depots RESTART IDENTITY CASCADE");
        depot = sql("INSERT INTO depots (name) VALUES ('Main') RETURNING id").scalar().toLongLong();
        water = sql("INSERT INTO products (name, category_id, purchase_price, selling_price, barcode) "
                    "VALUES ('Eau', 1, 20, 30, '6130001') RETURNING id").scalar().toLongLong();
        sql("INSERT INTO product_depot_stock (product_id, depot_id, quantity) VALUES (@p, @d, 50)",
            {{"p", water}, {"d", depot}});
        client = sql("INSERT INTO clients (name, email, debt, balance) VALUES ('Ali & Fils', 'ali@example.dz', 0, 0) "
                     "RETURNING id").scalar().toLongLong();
        supplier = sql("INSERT INTO fournisseurs (name, debt, balance) VALUES ('Grossiste', 0, 0) RETURNING id")
                       .scalar().toLongLong();
        sql("INSERT INTO cash_register_transactions (user_id, transaction_type, amount, balance_after, "
            "transaction_date, pos_id) VALUES (1, 'deposit', 1000, 1000, now(), 1)");
        AppProviders& p = AppProviders::instance();
        User admin;
        admin.id = 1;
        admin.username = "admin";
        admin.role = "admin";
        p.userProvider().setCurrentUser(admin);
        p.cashRegisterProvider().setPosId(1);
        QFuture<void> depots = p.depotProvider().loadDepotsAsync();
        waitFor([&] { return depots.isFinished(); }, 10000);
    }

    void TearDown() override
    {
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
    static double till()
    {
        return value("SELECT SUM(amount) FROM cash_register_transactions WHERE pos_id = 1");
    }

    template <typename T>
    static T* waitForChild(QWidget& parent, const char* name = nullptr)
    {
        T* found = nullptr;
        waitFor([&] {
            for (T* w : parent.findChildren<T*>(name ? QString::fromLatin1(name) : QString()))
                if (w->isVisible()) found = w;
            return found != nullptr;
        }, 10000);
        return found;
    }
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
        auto* area = screen.findChild<PosPageProductArea*>("entryProductArea");
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(waitFor([&] { return !area->products().isEmpty(); }, 10000));
        std::optional<Product> eau;
        for (const Product& p : area->products())
            if (p.name == "Eau") eau = p;
        ASSERT_TRUE(eau.has_value());
        emit area->productTapped(*eau);
        auto* dialog = waitForChild<EntryItemDialog>(screen);
        ASSERT_NE(dialog, nullptr);
        dialog->quantityField()->setText(quantity);
        dialog->priceField()->setText(price);
        click(*dialog, "dialogConfirm");
        if (!purchase) return;
        auto* cost = waitForChild<PurchaseCostDialog>(screen);
        ASSERT_NE(cost, nullptr);
        // 50 at 20 and 2 at 100: (1000 + 200) / 52.
        EXPECT_EQ(cost->costLabel()->text(), "23.08");
        cost->sellingField()->setText("35");
        click(*cost, "dialogConfirm");
    }

    void chooseParty(QWidget& screen, const QString& typed, const QString& name)
    {
        auto* party = screen.findChild<QLineEdit*>("entryParty");
        ASSERT_TRUE(waitFor([&] {
            party->completer()->setCompletionPrefix(typed);
            return party->completer()->completionCount() > 0;
        }, 10000));
        party->setText(typed);
        emit party->completer()->activated(name);
    }
};

// Set QUILL_SHOT_DIR to keep the screens as pictures.
void shot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("QUILL_SHOT_DIR");
    if (dir.isEmpty()) return;
    waitFor([] { return false; }, 300);
    w.grab().save(QDir(dir).filePath(name));
}

}  // namespace

TEST_F(EntryScreenTest, APurchaseIsEnteredAndStoredThroughTheScreen)
{
    AchatScreen screen;
    screen.resize(1280, 800);
    screen.show();
    addWater(screen, "2", "100", true);
    ASSERT_EQ(screen.window(0).lines.size(), 1);
    EXPECT_DOUBLE_EQ(screen.findChild<PosTotalRow*>("entryTotal")->amount(), 238);

    // "Dept" waits for a chosen supplier; a typed name is not one.
    EXPECT_FALSE(screen.findChild<QPushButton*>("entryDebt")->isEnabled());
    chooseParty(screen, "gros", "Grossiste");
    EXPECT_TRUE(screen.findChild<QPushButton*>("entryDebt")->isEnabled());
    QTest::keyClicks(screen.findChild<QLineEdit*>("entryAmountPaid"), "100");
    shot(screen, "entry_purchase_en.png");
    click(screen, "entryConfirm");
    ASSERT_TRUE(waitFor([&] { return screen.window(0).lines.isEmpty(); }, 15000));

    EXPECT_DOUBLE_EQ(value("SELECT debt FROM fournisseurs WHERE id = @id", {{"id", supplier}}), 138);
    EXPECT_DOUBLE_EQ(value("SELECT quantity FROM product_depot_stock WHERE product_id = @p", {{"p", water}}), 52);
    // The cost learnt from the receipt, the selling price chosen.
    EXPECT_NEAR(value("SELECT purchase_price FROM products WHERE id = @p", {{"p", water}}), 1200.0 / 52, 0.0001);
    EXPECT_DOUBLE_EQ(value("SELECT selling_price FROM products WHERE id = @p", {{"p", water}}), 35);
    EXPECT_EQ(sql("SELECT transaction_type FROM transactions").scalar().toString(), "achat");
    EXPECT_FALSE(screen.window(0).hasParty());
}

TEST_F(EntryScreenTest, ASaleIsEnteredAndStoredThroughTheScreenInEveryLanguage)
{
    for (const char* language : {"en", "fr", "ar"}) {
        SCOPED_TRACE(language);
        SetUp();
        AppLocalizations::setActive(language);
        VenteScreen screen;
        screen.resize(1280, 800);
        screen.show();
        EXPECT_EQ(screen.layoutDirection(), QString(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        addWater(screen, "2", "100", false);
        // A second line at another price stays a line of its own.
        addWater(screen, "1", "90", false);
        ASSERT_EQ(screen.window(0).lines.size(), 2);
        chooseParty(screen, "ali", "Ali & Fils");
        QTest::keyClicks(screen.findChild<QLineEdit*>("entryAmountPaid"), "100");
        shot(screen, QString("entry_sale_%1.png").arg(language));
        click(screen, "entryConfirm");
        ASSERT_TRUE(waitFor([&] { return screen.window(0).lines.isEmpty(); }, 15000));

        // 290 + 19 % = 345.10, 100 of it paid.
        EXPECT_NEAR(value("SELECT debt FROM clients WHERE id = @id", {{"id", client}}), 245.1, 0.001);
        EXPECT_NEAR(till(), 1100, 0.001);
        EXPECT_DOUBLE_EQ(value("SELECT quantity FROM product_depot_stock WHERE product_id = @p", {{"p", water}}), 47);
        const QList<ClientLedgerEntry> ledger = ClientPaymentController().getLedger(client);
        ASSERT_EQ(ledger.size(), 1);
        EXPECT_NEAR(ledger.first().amount, 345.1, 0.001);
        screen.close();
    }
}

TEST_F(EntryScreenTest, TheDashboardCountsSalesAsRevenueAndItsDeleteRestoresTheTill)
{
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
    sql("INSERT INTO cash_register_transactions (user_id, transaction_type, amount, balance_after, transaction_date, "
        "description, pos_id) VALUES (1, 'sale', 50, 1050, now(), @d, 1)",
        {{"d", QString("Facture de vente No:%1 , Client Name : Ali").arg(sale.id)}});

    for (const char* language : {"fr", "ar", "en"}) {
        AppLocalizations::setActive(language);
        AchatVenteDashboardScreen dashboard;
        dashboard.resize(1300, 900);
        dashboard.show();
        AchatVenteProvider& provider = AppProviders::instance().achatVenteProvider();
        ASSERT_TRUE(waitFor([&] { return provider.transactions().size() == 3 && !provider.isLoading(); }, 10000));
        ASSERT_TRUE(waitFor([] { return !AppProviders::instance().achatVenteProvider().fournisseurs().isEmpty(); }, 10000));
        shot(dashboard, QString("dashboard_%1.png").arg(language));
        if (QString(language) != "en") continue;

        const AchatVenteDashboardScreen::Figures f = AchatVenteDashboardScreen::figures(provider.transactions());
        EXPECT_EQ(f.count, 3);
        EXPECT_DOUBLE_EQ(f.revenue, 420);
        EXPECT_EQ(f.pending, 1);

        // The newest row is the partly paid sale: its delete button.
        auto* table = dashboard.findChild<QTableView*>("dashboardTable");
        ASSERT_EQ(table->model()->rowCount(), 3);
        ASSERT_EQ(table->model()->index(0, 0).data().toString(), QString("#%1").arg(sale.id));
        dashboard.runAction(0, DashboardTransactionModel::DeleteAction);
        QDialog* confirm = waitForChild<QDialog>(dashboard, "deleteTransactionDialog");
        ASSERT_NE(confirm, nullptr);
        click(*confirm, "deleteConfirm");
        ASSERT_TRUE(waitFor([&] { return value("SELECT COUNT(*) FROM transactions") == 2; }, 10000));
        ASSERT_TRUE(waitFor([&] { return std::abs(till() - 1000) < 0.001; }, 10000));
        EXPECT_DOUBLE_EQ(value("SELECT debt FROM clients WHERE id = @id", {{"id", client}}), 0);
        // The till's reload ends the deletion.
        AppProviders& p = AppProviders::instance();
        ASSERT_TRUE(waitFor([&] { return !p.cashRegisterProvider().isLoading() && !p.transactionProvider().isLoading(); }, 10000));
        waitFor([] { return false; }, 200);
    }
}

TEST_F(EntryScreenTest, RightShiftChecksOutOnlyWhenNoTextFieldHasTheKey)
{
    QList<QByteArray> printed;
    AppProviders::instance().transactionProvider().setPrintHandler([&](const QByteArray& pdf) { printed << pdf; });
    VenteScreen screen;
    screen.resize(1280, 800);
    screen.show();
    addWater(screen, "1", "100", false);
    chooseParty(screen, "ali", "Ali & Fils");
    QApplication::setActiveWindow(&screen);
    auto rightShift = [](QWidget* receiver) {
        QApplication::setActiveWindow(receiver->window());
        receiver->setFocus();
        EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == receiver; }, 2000))
            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none") << " "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, 62, 0xffe2, 0);
        QApplication::sendEvent(receiver, &event);
    };
    rightShift(screen.findChild<QLineEdit*>("entryAmountPaid"));
    waitFor([] { return false; }, 300);
    EXPECT_EQ(value("SELECT COUNT(*) FROM transactions"), 0);

    rightShift(screen.findChild<QTableView*>("entryCart"));
    ASSERT_TRUE(waitFor([&] { return screen.window(0).lines.isEmpty(); }, 15000));
    EXPECT_EQ(value("SELECT COUNT(*) FROM transactions"), 1);
    ASSERT_TRUE(waitFor([&] { return printed.size() == 1; }, 15000));
    AppProviders::instance().transactionProvider().setPrintHandler({});
}

TEST_F(EntryScreenTest, TheInvoiceGoesByMailToTheChosenClientWithItsNameEscaped)
{
    LocalHttpServer server;
    server.setHandler([](const LocalHttpServer::Request&) { return LocalHttpServer::Response{201, "{}"}; });
    InstallationSettings& settings = InstallationSettings::instance();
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
    ASSERT_TRUE(waitFor([&] { return provider.transactions().size() == 1 && provider.clients().size() == 1; }, 10000));
    dashboard.runAction(0, DashboardTransactionModel::ShareAction);
    QPointer<QDialog> dialog = waitForChild<QDialog>(dashboard, "shareInvoiceDialog");
    ASSERT_NE(dialog, nullptr);
    auto* recipients = dialog->findChild<QComboBox*>("shareRecipient");
    auto* address = dialog->findChild<QLineEdit*>("shareEmail");
    ASSERT_EQ(recipients->count(), 1);
    EXPECT_EQ(recipients->itemText(0), "Ali & Fils (ali@example.dz)");

    // An address the check refuses sends nothing and keeps the dialog.
    address->setText("ali@example.abcde");
    click(*dialog, "shareSend");
    waitFor([] { return false; }, 300);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(dialog->isVisible());

    recipients->setCurrentIndex(0);
    emit recipients->activated(0);
    EXPECT_EQ(address->text(), "ali@example.dz");
    click(*dialog, "shareSend");
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }, 20000));
    const QJsonObject message =
        QJsonDocument::fromJson(server.requests().first().body).object()["Messages"].toArray().first().toObject();
    EXPECT_EQ(message["To"].toArray().first().toObject()["Email"].toString(), "ali@example.dz");
    EXPECT_EQ(message["To"].toArray().first().toObject()["Name"].toString(), "Ali & Fils");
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
    for (const Case& c : cases) {
        NumPadDialog dialog("Amount Paid", c.initial, "Amount Paid", "DZD");
        for (const QString& key : c.keys) dialog.press(key);
        EXPECT_EQ(dialog.text(), c.text) << c.initial << " " << c.keys.join(",").toStdString();
        EXPECT_EQ(dialog.showsError(), c.error) << c.initial;
        EXPECT_EQ(dialog.canConfirm(), c.confirm) << c.initial;
    }
    NumPadDialog dialog("Amount Paid", "150", "Amount Paid", "DZD");
    EXPECT_DOUBLE_EQ(dialog.value(), 150.0);
}

TEST(InvoiceMailAddressTest, OnlyAddressesWithAShortLastPartPass)
{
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
