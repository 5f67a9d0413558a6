/*
 * Drives the depot details screen end to end against a test database. A fixture seeds two depots,
 * logs in an admin tied to the main one and loads the depot list, and helpers add products and raw
 * sale rows. Each test then opens a DepotDetailsScreen and checks its figures, filters, period,
 * layout and staff handling. Modal dialogs are answered through DialogSteps, which pops one queued
 * step each time the screen reports a sheet and runs it on the next event-loop turn. Steps must
 * therefore be pushed before the call that opens the dialog, and in the order the dialogs appear.
 */
#include "app/app_providers.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/depot/screens/depot_details_screen.h"
#include "features/depot/widgets/depot_dialogs.h"
#include "features/depot/widgets/depot_parts.h"
#include "features/product/catalogue_test_support.h"
#include "features/product/controllers/product_controller.h"
#include "features/product/providers/product_provider.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <functional>

namespace {

class DepotDetailsTest : public CatalogueTest
{
protected:
    // Order matters: the admin is created with main_ as its depot only once both depots exist, and
    // the depot list is loaded after login so depot() can find both by id.
    void SetUp() override
    {
        CatalogueTest::SetUp();
        main_ = insertDepot("Main Depot");
        annexe_ = insertDepot("Annexe");
        UserController().createUser("boss", "boss@example.com", "boss-pw", "admin", main_, 0);
        ASSERT_TRUE(AppProviders::instance().userProvider().login("boss", "boss-pw"));
        AppProviders::instance().depotProvider().loadDepots();
    }
    // Logging out after each test keeps the login held by the shared provider instance from
    // carrying into the next test.
    void TearDown() override { AppProviders::instance().userProvider().logout(); }

    // Looks the id up in the provider's loaded list, so it only sees depots present at the last
    // load; an unknown id throws rather than returning an empty depot.
    Depot depot(qint64 id) const
    {
        for (const Depot& d : AppProviders::instance().depotProvider().depots()) {
            if (d.id == id) return d;
        }
        throw std::runtime_error("no such depot");
    }
    // Stock is placed in main_, and the purchase price defaults to 80, which the stock-value
    // figure multiplies by each positive stock.
    qint64 product(const QString& name, const QString& barcode, double stock, double minAlert, double purchase = 80)
    {
        Product p = makeProduct(name, barcode, stock);
        p.minStockAlert = minAlert;
        p.purchasePrice = purchase;
        return ProductController().addProduct(p, main_);
    }
    // Writes a sale straight into the tables as one transaction with a single item line that
    // carries no price of its own; the date text is cast to a timestamp by the query.
    static void sale(qint64 depot, const QString& at, double total, qint64 productId, double quantity)
    {
        const qint64 id = sql("INSERT INTO transactions (date_time, total_amount, transaction_type, depot_id) "
                              "VALUES (@at::timestamp, @t, 'vente', @d) RETURNING id",
                              {{"at", at}, {"t", total}, {"d", depot}}).scalar().toLongLong();
        sql("INSERT INTO transaction_items (transaction_id, product_id, quantity) VALUES (@t, @p, @q)",
            {{"t", id}, {"p", productId}, {"q", quantity}});
    }

    // Ids of the two seeded depots, zero until SetUp inserts them.
    qint64 main_ = 0, annexe_ = 0;
};

// Runs the queued steps, one per modal dialog, in the order the dialogs open.
struct DialogSteps
{
    explicit DialogSteps(DepotDetailsScreen* screen)
    {
        QObject::connect(screen, &DepotDetailsScreen::sheetOpened, [this](QWidget* dialog) {
            // With no step queued, the failure is recorded and the lambda returns before popping,
            // leaving the dialog untouched.
            ASSERT_FALSE(steps.empty()) << "unexpected dialog " << dialog->windowTitle().toStdString();
            auto step = steps.front();
            steps.pop_front();
            // The step runs on a zero-delay timer, after the emitter has returned; with the dialog
            // as context, the call is dropped if the dialog is destroyed first.
            QTimer::singleShot(0, dialog, [dialog, step] { step(dialog); });
        });
    }
    // Filled by each test before the call that opens the dialog, and consumed front first.
    std::deque<std::function<void(QWidget*)>> steps;
};

}  // namespace

TEST_F(DepotDetailsTest, FiguresFiltersAndThePeriodOfTheSales)
{
    product("Eau minérale", "ABC-1", 10, 2);  // ok
    product("Lait", "MLK", 5, 5);             // low: equal to the threshold
    product("Sucre", "SGR", 0, 0);            // out
    const qint64 oil = product("Huile", "OIL", -3, 0, 50);  // out, adds no value
    // Profit traces as 200 minus 3.5 × 50 purchase = 25, the figure the period check below
    // expects.
    sale(main_, "2026-03-01 09:00:00", 200, oil, 3.5);      // profit 25
    // A zero sale at 22:45 on the 31st still counts as a transaction, so the period must cover the
    // whole last day; the annexe sale next is another depot's.
    sale(main_, "2026-03-31 22:45:00", 0, oil, 0);          // last day, late
    sale(annexe_, "2026-03-05 10:00:00", 500, oil, 1);

    DepotDetailsScreen screen(depot(main_));
    screen.resize(1280, 820);
    screen.show();
    // Waits for the product-count tile and for the product provider to finish, since the tiles
    // fill in asynchronously.
    ASSERT_TRUE(waitFor([&] { return screen.kpis()[0]->value() == "4" && !AppProviders::instance().productProvider().isLoading(); }));
    const QList<DepotKpiTile*> kpis = screen.kpis();
    EXPECT_EQ(kpis[0]->value(), "4");
    // 10 × 80 + 5 × 80 = 1200; Sucre adds 0, and Huile's −3 is left out rather than subtracted.
    EXPECT_EQ(kpis[1]->value(), QLocale().toString(10 * 80 + 5 * 80) + " DZD") << "negative stock adds nothing";
    // Lait's 5 equals its alert of 5 and counts as low; Sucre at 0 and Huile at −3 make the two
    // out of stock.
    EXPECT_EQ(kpis[2]->value(), "1");
    EXPECT_EQ(kpis[2]->tone(), depotui::Tone::warning);
    EXPECT_EQ(kpis[3]->value(), "2");
    EXPECT_EQ(kpis[3]->tone(), depotui::Tone::danger);

    // Padding is trimmed and case is ignored, so "abc" finds the barcode ABC-1.
    screen.searchField()->setText("  abc ");
    EXPECT_EQ(screen.filtered().size(), 4) << "the list follows the field 250 ms later";
    // Allows up to 2000 ms for the debounced field to reach the filter.
    ASSERT_TRUE(waitFor([&] { return screen.filtered().size() == 1; }, 2000));
    ASSERT_EQ(screen.filtered().size(), 1);
    EXPECT_EQ(screen.filtered().first().name, "Eau minérale");
    EXPECT_EQ(screen.countLine(), "1 of 4 products");
    // The stock filter combines with the query: no out-of-stock product matches "abc", so the
    // no-match text shows.
    screen.setStockFilter(DepotDetailsScreen::outOfStock);
    EXPECT_TRUE(screen.filtered().isEmpty());
    EXPECT_EQ(screen.emptyText(), "No products match your filters");
    // setQuery applies at once, unlike typing in the field, leaving only the out-of-stock filter,
    // which keeps Sucre and Huile.
    screen.setQuery("");
    EXPECT_EQ(screen.filtered().size(), 2);
    screen.setStockFilter(DepotDetailsScreen::lowStock);
    ASSERT_EQ(screen.filtered().size(), 1);
    EXPECT_EQ(screen.filtered().first().name, "Lait");
    screen.setStockFilter(DepotDetailsScreen::allStock);
    // The list view's model follows the filter back to all 4 rows.
    EXPECT_EQ(screen.productList()->model()->rowCount(), 4);

    // The picked period runs to the end of its last day.
    DialogSteps dialogs(&screen);
    dialogs.steps.push_back([](QWidget* w) {
        auto* range = static_cast<DepotRangeDialog*>(w);
        range->setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
        range->accept();
    });
    // Opens the range dialog, which the queued step fills with March and accepts.
    screen.pickDateRange();
    EXPECT_EQ(screen.rangeLabel(), "01/03/2026 – 31/03/2026");
    // The figures load on a worker: while they do, the card holds no stale sum.
    if (screen.figuresLoading()) EXPECT_EQ(kpis[5]->value(), "…");
    ASSERT_TRUE(waitFor([&] { return !screen.figuresLoading(); }));
    // Two main-depot sales fall in March, the zero one included; the annexe sale is excluded.
    EXPECT_EQ(screen.figures().value("transaction_count").toInt(), 2);
    EXPECT_DOUBLE_EQ(screen.figures().value("total_sales").toDouble(), 200);
    EXPECT_DOUBLE_EQ(screen.figures().value("total_profit").toDouble(), 25);
    // 25 / 200 = 12.5 %.
    EXPECT_EQ(screen.marginText(), "12.5 %");
    EXPECT_EQ(kpis[5]->value(), "200 DZD");
    processEvents();
    screen.grab().save("/tmp/quill-depot-details-wide.png");

    // Rejecting the range dialog must leave the March period in place.
    dialogs.steps.push_back([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    screen.pickDateRange();
    EXPECT_EQ(screen.rangeLabel(), "01/03/2026 – 31/03/2026") << "cancelling keeps the period";

    // Layout by width: side by side from 1100, tabs below.
    EXPECT_TRUE(screen.isWide());
    // One pixel under the 1100 threshold switches the screen to tabs.
    screen.resize(1099, 820);
    // Events are processed twice before isWide is read, letting the resize and any layout work it
    // queues run.
    processEvents();
    processEvents();
    EXPECT_FALSE(screen.isWide());
    screen.grab().save("/tmp/quill-depot-details-narrow.png");
    // KPI columns step down with width: 6 from 1100, 3 just below it, and 2 at 639.
    EXPECT_EQ(DepotDetailsScreen::kpiColumnsForWidth(1100), 6);
    EXPECT_EQ(DepotDetailsScreen::kpiColumnsForWidth(1099), 3);
    EXPECT_EQ(DepotDetailsScreen::kpiColumnsForWidth(639), 2);
}

TEST_F(DepotDetailsTest, AssigningAndRemovingStaff)
{
    UserController users;
    // Zora belongs to the annexe and amine to no depot; Gone is deleted below so the dialog has an
    // inactive user to leave out.
    users.createUser("Zora", "zora@example.com", "pw-zora", "cashier", annexe_, 0);
    users.createUser("amine", "amine@example.com", "pw-amine", "cashier", std::nullopt, 0);
    users.createUser("Gone", "gone@example.com", "pw-gone", "cashier", std::nullopt, 0);
    for (const User& u : users.getAllUsers()) {
        if (u.username == "Gone") users.deleteUser(u.id);
    }

    DepotDetailsScreen screen(depot(main_));
    screen.resize(1280, 820);
    screen.show();
    // At first only the admin is assigned to main_.
    ASSERT_TRUE(waitFor([&] { return screen.staff().size() == 1; }));
    EXPECT_EQ(screen.staff().first().username, "boss");

    DialogSteps dialogs(&screen);
    dialogs.steps.push_back([](QWidget* w) {
        auto* assign = static_cast<DepotAssignUserDialog*>(w);
        ASSERT_EQ(assign->candidateCount(), 2) << "inactive users are not offered";
        // By character codes: "Zora" before "amine".
        EXPECT_TRUE(assign->findChild<QWidget*>("candidate0")->findChild<QLabel*>()->text().contains("cashier · Annexe"));
        // amine has no depot, shown as a dash after the role.
        EXPECT_TRUE(assign->findChild<QWidget*>("candidate1")->findChild<QLabel*>()->text().contains("cashier · —"));
        // Choosing the first candidate assigns Zora to this depot.
        assign->choose(0);
    });
    screen.assignUser();
    ASSERT_TRUE(waitFor([&] { return screen.staff().size() == 2; }));
    // 'Z' is 90 and 'b' is 98, so Zora sorts ahead of boss.
    EXPECT_EQ(screen.staff()[0].username, "Zora") << "upper case sorts first";
    EXPECT_EQ(screen.staff()[0].depotId, main_) << "moved from the annex";

    // Copied before removal so the same user can be passed to removeUser twice.
    const User zora = screen.staff()[0];
    dialogs.steps.push_back([](QWidget* w) {
        auto* box = static_cast<QMessageBox*>(w);
        // The Cancel button is found by its text.
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == "Cancel") b->click();
        }
    });
    screen.removeUser(zora);
    // After cancelling, the staff list must stay at two.
    processEvents();
    EXPECT_EQ(screen.staff().size(), 2) << "cancelled";
    // The confirming button is found by its object name.
    dialogs.steps.push_back([](QWidget* w) { w->findChild<QPushButton*>("confirmRemove")->click(); });
    screen.removeUser(zora);
    ASSERT_TRUE(waitFor([&] { return screen.staff().size() == 1; }));
    // Removal only clears the user's depot; the account row remains.
    EXPECT_TRUE(sql("SELECT depot_id IS NULL FROM utilisateurs WHERE username = 'Zora'").scalar().toBool());

    // A cashier may neither manage staff nor adjust stock.
    AppProviders::instance().userProvider().logout();
    // amine is a cashier with no depot.
    ASSERT_TRUE(AppProviders::instance().userProvider().login("amine", "pw-amine"));
    DepotDetailsScreen limited(depot(main_));
    limited.resize(1280, 820);
    limited.show();
    // Waits for products, then takes one more event pass before checking visibility; the wait's
    // result is not asserted.
    waitFor([&] { return !AppProviders::instance().productProvider().isLoading(); });
    processEvents();
    EXPECT_FALSE(limited.findChild<QPushButton*>("assignUserButton")->isVisible());
    EXPECT_TRUE(limited.findChildren<QWidget*>("removeUser").isEmpty());
}
