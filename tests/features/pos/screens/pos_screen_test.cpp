/*
 * Drives the whole POS screen end to end against a test database, and checks its app bar on its
 * own. A fixture empties the tables and seeds a store for every test: two warehouses, a cashier,
 * an active till and three products with stock in the main warehouse. Milk also has a pack level
 * and some stock in the second warehouse. Each test builds a Till, whose providers the screen
 * borrows through holders(), and waits for the providers' background loads before touching
 * widgets. One test sells through the real widgets and checks the database afterwards. Another
 * steps through languages, themes, sizes and view modes, saving screenshots into the temp
 * directory.
 */
#include "core/data/transaction_controller.h"
#include "core/l10n/app_localizations.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/client/providers/client_provider.h"
#include "features/depot/providers/depot_provider.h"
#include "features/pos/controllers/pos_controller.h"
#include "features/pos/screens/pos_screen.h"
#include "features/pos/screens/pos_screen_app_bar.h"
#include "features/pos/widgets/cart/pos_cart_line_model.h"
#include "features/pos/widgets/cart/pos_cart_panel.h"
#include "features/pos/widgets/cart/pos_line_dialogs.h"
#include "features/pos/widgets/cart/pos_payment_block.h"
#include "features/pos/widgets/product_area/pos_depot_selector.h"
#include "features/pos/widgets/product_area/pos_page_product_area.h"
#include <QTabBar>
#include "features/pos/widgets/product_area/pos_product_tiles.h"
#include "features/pos/widgets/product_area/pos_tile_view.h"
#include "features/product/providers/category_provider.h"
#include "features/product/providers/product_provider.h"
#include "features/transaction/providers/transaction_provider.h"
#include "support/test_database.h"
#include "support/wait_for.h"
#include "ui/theme/app_theme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

// Seeds the data every test here relies on; RESTART IDENTITY makes the ids start again from 1 in
// each test.
class PosScreenTest : public DatabaseTest
{
public:
    // Runs once for the suite, after the base class has set up the database, so the service and
    // POS tables exist before any SetUp truncates them.
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        TransactionController().initServiceSchema();
        PosController().ensureSchema();
    }
    // Ids of the rows SetUp inserts: the main warehouse, the second warehouse, the till, the milk
    // product and the cashier.
    qint64 depot = 0, other = 0, till = 0, milk = 0, user = 0;

    void SetUp() override
    {
        // CASCADE also empties tables that reference these, so no rows from an earlier test are
        // left to change totals or stock.
        sql("TRUNCATE document_history, document_lines, documents, service_history, stock_history, "
            "product_depot_stock, collisage_levels, transaction_items, transactions, products, clients, "
            "cash_register_transactions, pos_terminal_sessions, pos_terminals, utilisateurs, depots RESTART IDENTITY CASCADE");
        // The main warehouse is inserted before product() is first called, because product() puts
        // each product's stock in `depot`.
        depot = sql("INSERT INTO depots (name) VALUES ('Main') RETURNING id").scalar().toLongLong();
        user = sql("INSERT INTO utilisateurs (username, password_hash) VALUES ('amina', 'x') RETURNING id")
                   .scalar().toLongLong();
        other = sql("INSERT INTO depots (name) VALUES ('Annexe') RETURNING id").scalar().toLongLong();
        // The till is active and marked as server; its id becomes the cash register's POS id in
        // Till, so cash movements can be filtered by it later.
        till = sql("INSERT INTO pos_terminals (ip_address, windows_machine_name, is_active, is_server) "
                   "VALUES ('10.0.0.1', 'TILL-1', TRUE, TRUE) RETURNING id").scalar().toLongLong();
        // Of the three products, only coffee has zero stock in the main warehouse. The screen test
        // waits for two visible products, which matches the two that have stock.
        milk = product("Lait demi-écrémé", 100, "111", 50);
        product("Eau minérale", 40, "222", 30);
        product("Café moulu", 350, "333", 0);
        // Gives milk a level-1 pack of 12 priced 1100, so its quantity dialog offers two units and
        // a pack sale takes 12 pieces per pack from stock.
        sql("INSERT INTO collisage_levels (product_id, level, group_name, unit_type, quantity_per_group, price, "
            "barcode) VALUES (@p, 1, 'Pack', 'pack', 12, 1100, '111-P')", {{"p", milk}});
        // Stock for milk in the second warehouse only, so that warehouse's count must stay at 7
        // after a sale made from the main one.
        sql("INSERT INTO product_depot_stock (product_id, depot_id, quantity) VALUES (@p, @d, 7)",
            {{"p", milk}, {"d", other}});
    }
    // Waits for background tasks in the global pool, then delivers their queued results, before
    // the next test truncates the tables under them. The language is reset because tests switch
    // it.
    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        AppLocalizations::setActive("en");
    }
    static QueryResult sql(const QString& statement, const QVariantMap& params = {})
    {
        return connection()->execute(statement, params);
    }
    // Inserts a product in category 1 with a purchase price of half the selling price, and gives
    // it `quantity` in stock in the main warehouse only; returns the new id.
    qint64 product(const QString& name, double price, const QString& barcode, double quantity)
    {
        const qint64 id = sql("INSERT INTO products (name, category_id, selling_price, purchase_price, barcode) "
                              "VALUES (@n, 1, @p, @p / 2, @b) RETURNING id",
                              {{"n", name}, {"p", price}, {"b", barcode}}).scalar().toLongLong();
        sql("INSERT INTO product_depot_stock (product_id, depot_id, quantity) VALUES (@p, @d, @q)",
            {{"p", id}, {"d", depot}, {"q", quantity}});
        return id;
    }

    // The providers one screen needs, built in declaration order. PosScreen holds references to
    // them, so a Till must outlive any screen built from its holders().
    struct Till
    {
        TransactionProvider transactions;
        CashRegisterProvider cash;
        ProductProvider products;
        DepotProvider depots;
        CategoryProvider categories;
        ClientProvider clients;
        Till(qint64 tillId)
        {
            // Swallows the receipt bytes so that a checkout never tries to print.
            transactions.setPrintHandler([](const QByteArray&) {});
            cash.setPosId(tillId);
            depots.loadDepots();
        }
        // The client provider is passed by pointer, the others by reference.
        PosScreenHolders holders() { return {transactions, cash, products, depots, categories, &clients}; }
    };
};

// Applies the light or dark theme to the whole application, with a fixed font family and primary
// color, so screenshots differ only by the mode chosen.
void useTheme(bool dark)
{
    const QColor primary = QColor::fromRgba(0xFF2196F3);
    AppTheme::apply(*qApp, dark ? AppTheme::darkTheme("DejaVu Sans", primary) : AppTheme::lightTheme("DejaVu Sans", primary));
}

// Saves a grab of the widget under the temp directory, in a folder created if it is missing.
void shot(QWidget& w, const QString& name)
{
    const QString dir = QDir::tempPath() + "/pos_screen_shots";
    QDir().mkpath(dir);
    // The predicate never holds, so waitFor simply runs to its 100 ms timeout.
    waitFor([] { return false; }, 100);  // the layouts asked for settle first
    w.grab().save(dir + "/" + name);
}

}  // namespace

// Sells two packs of milk to a client on partial credit, using clicks and keystrokes only, then
// checks the sale, the stock, the client's debt and the cash register rows.
TEST_F(PosScreenTest, SearchTapATileAndCheckOutThroughTheWidgets)
{
    AppLocalizations::setActive("en");
    // The client already owes 250, so a sale left unpaid by 200 should leave his debt at 450.
    const qint64 karim = sql("INSERT INTO clients (name, phone, debt, balance, prepaid_balance) "
                             "VALUES ('Karim', '0550 12 34 56', 250, 0, 0) RETURNING id").scalar().toLongLong();
    Till t(till);
    // The client list must be loaded before the screen is built, or the customer field's
    // suggestions would have nothing to offer.
    auto clientsLoaded = t.clients.loadClients();
    ASSERT_TRUE(waitFor([&] { return clientsLoaded.isFinished(); }, 10000));
    PosScreen screen(t.holders());
    screen.state().setCurrentUserId(user);
    screen.resize(1366, 768);
    screen.show();
    // Makes the screen the active window so that focus and simulated keystrokes reach its fields.
    QApplication::setActiveWindow(&screen);
    ASSERT_TRUE(waitFor([&] { return !t.products.isLoading() && screen.catalogue().visibleProducts().size() == 2; }));
    PosPageProductArea* area = screen.productArea();
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(area->depotSelector()->isHidden());  // two warehouses

    // Typing a name searches after a pause and shows the tiles of the result.
    area->searchField()->setFocus();
    QTest::keyClicks(area->searchField(), "lait");
    ASSERT_TRUE(waitFor([&] {
        return screen.catalogue().visibleProducts().size() == 1 && area->currentBody() == area->productTiles();
    }));
    ASSERT_TRUE(waitFor([&] { return area->stockProvider()->state() == PosDepotStockProvider::State::loaded; }));
    // Milk has stock rows in both warehouses, so the stock provider returns two entries for it.
    ASSERT_EQ(area->stockProvider()->stocksOf(milk)->size(), 2);  // one read for the list, both warehouses
    PosTileView* tiles = area->productTiles();
    // Clicks the centre of the first tile, the only product left after the search.
    const QRect tile = tiles->visualRect(tiles->model()->index(0, 0));
    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, tile.center());
    ASSERT_EQ(screen.state().window(0).cart.size(), 1);
    EXPECT_EQ(screen.appBar()->tabs()->count(), 1);
    shot(screen, "walk_en.png");

    // The line's quantity dialog: two packs of twelve instead of one milk.
    PosCartPanel* cart = screen.cartPanel();
    ASSERT_EQ(cart->model()->rowCount(), 1);
    bool dialogSeen = false;
    // The quantity dialog is modal, so the mouse click below does not return until the dialog
    // closes. This timer polls every 10 ms for the dialog, fills it in and accepts it from inside
    // that modal loop.
    auto* timer = new QTimer(&screen);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [&] {
        auto* dialog = qobject_cast<PosQuantityDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        dialogSeen = true;
        ASSERT_EQ(dialog->unitChoice()->count(), 2);  // the piece and the pack
        dialog->unitChoice()->setCurrentIndex(1);
        // selectAll makes the typed "2" replace the existing quantity instead of being appended to
        // it.
        dialog->quantityField()->selectAll();
        QTest::keyClicks(dialog->quantityField(), "2");
        dialog->okButton()->click();
    });
    timer->start();
    const QRect quantity = cart->actionRect(0, PosCartAction::Quantity);
    ASSERT_TRUE(quantity.isValid());
    QTest::mouseClick(cart->view()->viewport(), Qt::LeftButton, {}, quantity.center());
    ASSERT_TRUE(waitFor([&] { return dialogSeen && !QApplication::activeModalWidget(); }));
    ASSERT_EQ(screen.state().window(0).cart.size(), 1);
    const PosCartLine& line = screen.state().window(0).cart.at(0);
    // Index 1 in the unit choice is the pack level, so the line becomes level 1 at the pack price:
    // 2 × 1100 = 2200.
    EXPECT_EQ(line.level, 1);
    EXPECT_DOUBLE_EQ(line.quantity, 2);
    EXPECT_DOUBLE_EQ(line.unitPrice, 1100);
    EXPECT_DOUBLE_EQ(screen.state().total(0), 2200);

    // The client from the customer field's suggestions, as the cashier picks him.
    PosPaymentBlock* payment = screen.paymentBlock();
    QLineEdit* customer = payment->customerField();
    QApplication::setActiveWindow(&screen);
    customer->setFocus();
    ASSERT_TRUE(waitFor([&] { return customer->hasFocus(); }));
    // "kar" matches only the one client, so the completer popup shows a single row, and Return on
    // that row picks him.
    QTest::keyClicks(customer, "kar");
    QAbstractItemView* suggestions = payment->completer()->popup();
    ASSERT_TRUE(waitFor([&] { return suggestions->isVisible() && suggestions->model()->rowCount() == 1; }));
    suggestions->setCurrentIndex(suggestions->model()->index(0, 0));
    QTest::keyClick(suggestions, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return screen.state().window(0).client.has_value(); }));
    EXPECT_EQ(screen.state().window(0).client->id, karim);
    EXPECT_EQ(customer->text(), "Karim");
    EXPECT_FALSE(payment->clientBar()->isHidden());

    // 2000 handed over of 2200: the rest goes to his debt.
    payment->amountField()->setFocus();
    // 2000 handed over against a total of 2200 leaves 200 unpaid, which is what enables the debt
    // button.
    QTest::keyClicks(payment->amountField(), "2000");
    ASSERT_TRUE(payment->debtButton()->isEnabled());
    shot(screen, "walk_checkout_en.png");
    payment->debtButton()->click();
    // Checkout runs in the background, hence the long timeout; an empty cart together with no
    // running checkout means it has finished.
    ASSERT_TRUE(waitFor([&] { return !screen.state().isCheckoutRunning() && screen.state().window(0).cart.isEmpty(); },
                        20000));
    const QVariantMap sale = sql("SELECT * FROM transactions").first();
    EXPECT_DOUBLE_EQ(sale["total_amount"].toDouble(), 2200);
    EXPECT_DOUBLE_EQ(sale["amount_paid"].toDouble(), 2000);
    EXPECT_EQ(sale["client_id"].toLongLong(), karim);
    EXPECT_DOUBLE_EQ(sql("SELECT quantity FROM transaction_items").scalar().toDouble(), 2);
    // Two packs of 12 take 24 pieces from the main warehouse's 50; the second warehouse, checked
    // next, is left untouched.
    EXPECT_DOUBLE_EQ(sql("SELECT quantity FROM product_depot_stock WHERE product_id = @p AND depot_id = @d",
                         {{"p", milk}, {"d", depot}}).scalar().toDouble(),
                     50 - 24);
    EXPECT_DOUBLE_EQ(sql("SELECT quantity FROM product_depot_stock WHERE product_id = @p AND depot_id = @d",
                         {{"p", milk}, {"d", other}}).scalar().toDouble(),
                     7);
    // 250 owed before the sale plus the 200 left unpaid gives 450.
    EXPECT_DOUBLE_EQ(sql("SELECT debt FROM clients WHERE id = @c", {{"c", karim}}).scalar().toDouble(), 450);
    // Only the 2000 actually paid is recorded in the till's cash movements, not the full 2200.
    EXPECT_DOUBLE_EQ(sql("SELECT COALESCE(SUM(amount), 0) FROM cash_register_transactions WHERE pos_id = @t",
                         {{"t", till}}).scalar().toDouble(),
                     2000);
    EXPECT_TRUE(customer->text().isEmpty());
}

// Puts the same sale on screen in French and Arabic, light and dark, at three sizes and in three
// paired product and cart views, saving a screenshot of each. It then checks what choosing a
// warehouse does.
TEST_F(PosScreenTest, ViewModesWarehouseAndLayoutsLookRight)
{
    // Tags milk so that the favorites view has a tagged product, and adds categories, one with a
    // long name, for the categories view.
    sql("UPDATE products SET tags = 'Favorable' WHERE id = @p", {{"p", milk}});
    sql("INSERT INTO categories (name) VALUES ('Boissons'), ('Produits laitiers'), ('Épicerie fine et conserves')");
    sql("INSERT INTO clients (name, phone, debt, balance, prepaid_balance) VALUES ('Karim', '0550 12 34 56', 250, 0, 0)");
    // Each entry pairs a product view mode with the cart view mode to show alongside it.
    const struct
    {
        PosProductViewMode products;
        PosCartViewMode cart;
    } modes[] = {{PosProductViewMode::list, PosCartViewMode::table},
                 {PosProductViewMode::favorites, PosCartViewMode::grid},
                 {PosProductViewMode::categories, PosCartViewMode::list}};
    for (const char* language : {"fr", "ar"}) {
        for (const bool dark : {false, true}) {
            AppLocalizations::setActive(language);
            useTheme(dark);
            // A fresh Till and screen for each language and theme; the screen is then reused
            // across the three sizes below.
            Till t(till);
            auto clientsLoaded = t.clients.loadClients();
            ASSERT_TRUE(waitFor([&] { return clientsLoaded.isFinished(); }, 10000));
            PosScreen screen(t.holders());
            screen.state().setCurrentUserId(user);
            for (const QSize size : {QSize(1366, 768), QSize(1920, 1080), QSize(1000, 700)}) {
                screen.resize(size);
                screen.show();
                ASSERT_TRUE(waitFor([&] { return !t.products.isLoading() && !screen.catalogue().visibleProducts().isEmpty(); }));
                EXPECT_EQ(screen.width(), size.width());
                // Widths of 1100 and above count as wide: 1366 and 1920 are wide, 1000 is not.
                // Only the narrow layout shows the cart button.
                EXPECT_EQ(screen.isWide(), size.width() >= 1100);
                EXPECT_EQ(screen.cartButton()->isHidden(), size.width() >= 1100);
                // The cart is filled only on the first size of each screen; at later sizes the
                // same sale is still in it.
                if (screen.state().window(0).cart.isEmpty()) {
                    // A sale under way: two lines, one by the pack, and a client.
                    for (const Product& p : screen.catalogue().visibleProducts()) screen.state().addToCart(0, p);
                    for (int n = 0; n < screen.state().window(0).cart.size(); ++n)
                        if (screen.state().window(0).cart.at(n).product.id == milk) screen.state().changeLineUnit(0, n, 1, 0);
                    screen.paymentBlock()->chooseClient(t.clients.clients().first().id);
                    QTest::keyClicks(screen.paymentBlock()->amountField(), "5000");
                    ASSERT_EQ(screen.state().window(0).cart.size(), 2);
                }
                for (const auto& mode : modes) {
                    screen.catalogue().setViewMode(mode.products);
                    screen.cartPanel()->setViewMode(mode.cart);
                    ASSERT_TRUE(waitFor([&] { return !t.products.isLoading(); }));
                    QTest::qWait(50);
                    shot(screen, QStringLiteral("%1_%2_%3_%4x%5.png")
                                     .arg(language, posProductViewModeName(mode.products), dark ? "dark" : "light")
                                     .arg(size.width())
                                     .arg(size.height()));
                }
                // The categories view searched: the product tiles.
                const quint64 key = screen.state().window(0).key;
                screen.catalogue().setSearchText(key, "a");
                screen.catalogue().runSearch(key);
                PosPageProductArea* area = screen.productArea();
                ASSERT_TRUE(waitFor([&] {
                    return !t.products.isLoading() && area->currentBody() == area->productTiles()
                           && area->stockProvider()->state() == PosDepotStockProvider::State::loaded;
                }));
                shot(screen, QStringLiteral("%1_tiles_%2_%3x%4.png")
                                 .arg(language, dark ? "dark" : "light")
                                 .arg(size.width())
                                 .arg(size.height()));
                screen.catalogue().setSearchText(key, QString());
                screen.catalogue().runSearch(key);
            }
            // Choosing a warehouse turns "show all" off and clears the search.
            screen.catalogue().toggleShowAllDepotProducts();
            screen.catalogue().setSearchText(screen.state().window(0).key, "x");
            screen.catalogue().selectDepot(other);
            EXPECT_FALSE(screen.catalogue().showAllDepotProducts());
            EXPECT_TRUE(screen.catalogue().searchText(screen.state().window(0).key).isEmpty());
            EXPECT_EQ(screen.state().currentDepotId(), std::optional<qint64>(other));
            ASSERT_TRUE(waitFor([&] { return !t.products.isLoading(); }));
        }
    }
    // Restores the light theme and clears the cart view mode shared by panels, so later tests
    // start from the defaults.
    useTheme(false);
    PosCartPanel::forgetSharedViewMode();
}

// Needs no database. Resizes the app bar from 1920 down to 700 in three languages and checks that
// its shortcuts fit or move into the menu.
TEST(PosScreenAppBar, ShortcutsGoIntoTheMenuWhereTheyDoNotFit)
{
    for (const char* language : {"fr", "en", "ar"}) {
        SCOPED_TRACE(language);
        AppLocalizations::setActive(language);
        PosScreenAppBar bar;
        bar.show();
        for (const int width : {1920, 1366, 1100, 1000, 950, 899, 700}) {
            SCOPED_TRACE(width);
            // The height stays at 104 while only the width changes.
            bar.resize(width, 104);
            waitFor([] { return false; }, 20);
            EXPECT_EQ(bar.width(), width);
            // At every width, including 700, the bar must be able to shrink to that width.
            EXPECT_LE(bar.minimumSizeHint().width(), width);
            // The bar must be narrow below 900 and not narrow at 1920. At 950 to 1366 either
            // layout is accepted, but the menu button must still match it.
            if (width < 900 || width == 1920) EXPECT_EQ(bar.isNarrow(), width < 900);
            EXPECT_EQ(bar.menuButton()->isHidden(), !bar.isNarrow());
            // A narrow bar keeps its shortcuts in the menu, so there is nothing to measure in the
            // bar itself.
            if (bar.isNarrow()) continue;
            // Every shortcut whole inside the bar, none over the title.
            const auto* title = bar.findChild<QLabel*>("posTitle");
            // Both the title and the buttons are mapped into bar coordinates, so their rectangles
            // can be compared.
            const QRect titleRect(title->mapTo(&bar, QPoint(0, 0)), title->size());
            for (const char* name : {"posAddProduct", "posHistory"}) {
                const auto* button = bar.findChild<QPushButton*>(name);
                const QRect r(button->mapTo(&bar, QPoint(0, 0)), button->size());
                EXPECT_GE(r.left(), 0) << name;
                EXPECT_LE(r.right(), bar.width()) << name;
                EXPECT_FALSE(r.intersects(titleRect)) << name;
                // A button narrower than its size hint would have its text cut off.
                EXPECT_GE(r.width(), button->sizeHint().width()) << name;
            }
        }
    }
    AppLocalizations::setActive("en");
}
