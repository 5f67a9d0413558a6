/*
 * Drives the production screen end to end against the catalogue test database. Products are added
 * through ProductController, and the screen's provider is loaded and settled. Each modal dialog
 * the screen opens is filled in by the next queued step: drive() hooks
 * ProductionScreen::dialogOpened and runs the front callable of steps from a zero timer inside
 * that dialog. Tests then check the provider's recipes and orders, depot stock, the colour
 * property of the newest message bar, and card button geometry against order status and user
 * permission.
 */
#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/product/catalogue_test_support.h"
#include "features/product/controllers/product_controller.h"
#include "features/production/production_test_support.h"
#include "features/production/screens/production_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>

namespace {

// Adds a logged-in admin and a current depot on top of CatalogueTest. steps must hold one callable
// per dialog a test expects, in the order the dialogs open.
class ProductionScreenTest : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        // An admin account, so the screen shows its create buttons and card actions; the cashier
        // in OrderButtonsFollowStatusAndPermission shows the opposite case.
        UserController().createUser("boss", "boss@example.com", "boss-pw", "admin", std::nullopt, 0);
        ASSERT_TRUE(AppProviders::instance().userProvider().login("boss", "boss-pw"));
        // Depots are loaded before currentDepot() is read; every product and provider load in
        // these tests uses this id.
        AppProviders::instance().depotProvider().loadDepots();
        depot = AppProviders::instance().depotProvider().currentDepot()->id;
    }

    // Returns the new product's id in the fixture depot. raw marks a raw material, so it shows
    // among rawMaterialCandidates and on the materials tab. minAlert is the level at or below
    // which that tab flags it low.
    qint64 add(const QString& name, const QString& unit, bool raw, double stock, double minAlert = 0)
    {
        Product p = makeProduct(name, name, stock);
        p.unitType = unit;
        p.isMatierePremiere = raw;
        p.minStockAlert = minAlert;
        return ProductController().addProduct(p, depot);
    }

    // Flour (6 kg held) and a recipe "Pain" of 2 kg flour for 10 loaves.
    void breadRecipe(ProductionScreen& screen)
    {
        flour = add("Flour", "kg", true, 6);
        bread = add("Bread", "pcs", false, 0);
        // Loaded explicitly and settled so the candidate lists already include the two products
        // just added.
        screen.provider().load(depot);
        settle(screen.provider());
        // Flour is the only raw material here, so first() is it.
        Product flourProduct = screen.provider().rawMaterialCandidates().first();
        // A success gives no message, hence ASSERT_FALSE on the settled outcome. One batch yields
        // 10 and needs 2 kg of flour, so a 40-loaf order later needs 8 kg.
        ASSERT_FALSE(settle(screen.provider().createRecipe("RC-1", "Pain", screen.provider().finishedProductCandidates().first(),
                                                    10, "Four", 0, 0, 0, "", {{flourProduct, 2, 0, ""}})));
    }

    // Runs each step on the next dialog the screen opens.
    void drive(ProductionScreen& screen)
    {
        // The screen is the context, so the hook goes when the screen does. The screen's call
        // returns only after its dialog closes, so the step is posted on a zero timer and runs
        // inside the dialog's own loop. The timer is tied to the dialog, so it is dropped if the
        // dialog is deleted first.
        QObject::connect(&screen, &ProductionScreen::dialogOpened, &screen, [this](QWidget* dialog) {
            // A dialog that opens with no step queued fails the test here.
            ASSERT_FALSE(steps.empty());
            auto step = steps.front();
            steps.pop_front();
            QTimer::singleShot(0, dialog, [dialog, step] { step(dialog); });
        });
    }

    // Message bars are direct children named messageBar, kept in creation order, so the last is
    // the newest; null when none has been shown.
    static QLabel* lastBar(QWidget& screen)
    {
        const auto bars = screen.findChildren<QLabel*>("messageBar", Qt::FindDirectChildrenOnly);
        return bars.isEmpty() ? nullptr : bars.last();
    }

    // depot is set in SetUp; flour and bread are set only by breadRecipe.
    qint64 depot = 0, flour = 0, bread = 0;
    std::deque<std::function<void(QWidget*)>> steps;
};

}  // namespace

// Pure helpers, no screen needed. The recipe code is built from the last six digits of the number
// and bumped by one when that code is taken. A comma decimal with surrounding spaces parses. 900
// px is the width at which the overview goes from two to four columns.
TEST(ProductionScreenRules, DefaultRecipeCodeIsFreeAndNumbersParse)
{
    ProductionRecipe taken;
    taken.code = "BOM-234567";
    EXPECT_EQ(ProductionScreen::defaultRecipeCode({}, 1234567234567), "BOM-234567");
    EXPECT_EQ(ProductionScreen::defaultRecipeCode({taken}, 1234567234567), "BOM-234568");
    EXPECT_EQ(ProductionScreen::parseDouble(" 2,5 "), 2.5);
    // Empty text, a space or dot used as a thousands separator, and letters all give no value.
    for (const char* bad : {"", "1 250", "1.250,5", "abc"}) EXPECT_FALSE(ProductionScreen::parseDouble(bad)) << bad;
    EXPECT_EQ(ProductionScreen::overviewColumnsForWidth(899), 2);
    EXPECT_EQ(ProductionScreen::overviewColumnsForWidth(900), 4);
}

TEST_F(ProductionScreenTest, ARecipeAnOrderAndItsCompletionThroughTheDialogs)
{
    const qint64 depot = AppProviders::instance().depotProvider().currentDepot()->id;
    Product flour = makeProduct("Flour", "F1", 6);
    flour.unitType = "kg";
    flour.isMatierePremiere = true;
    // Purchase price 40 and selling price 30 drive the material cost and expected revenue checked
    // at the end.
    flour.purchasePrice = 40;
    const qint64 flourId = ProductController().addProduct(flour, depot);
    Product bread = makeProduct("Bread", "B1", 0);
    bread.sellingPrice = 30;
    const qint64 breadId = ProductController().addProduct(bread, depot);

    ProductionScreen screen;
    screen.resize(1200, 800);
    // No explicit load here: the screen starts its own load on a zero timer, which settle() lets
    // run.
    settle(screen.provider());
    ASSERT_EQ(screen.provider().products().size(), 2);

    std::deque<std::function<void(QWidget*)>> steps;
    // The same hook as drive(), written inline; with no context object the connection lasts as
    // long as the screen.
    QObject::connect(&screen, &ProductionScreen::dialogOpened, [&](QWidget* dialog) {
        ASSERT_FALSE(steps.empty());
        auto step = steps.front();
        steps.pop_front();
        QTimer::singleShot(0, dialog, [dialog, step] { step(dialog); });
    });
    // Save stays disabled until the recipe has a material. Clicking addMaterial opens the material
    // dialog, so the next step runs nested inside this one before click() returns.
    steps.push_back([](QWidget* w) {  // the recipe
        EXPECT_FALSE(w->findChild<QPushButton*>("save")->isEnabled()) << "no material yet";
        w->findChild<QLineEdit*>("name")->setText("Pain");
        w->findChild<QLineEdit*>("output")->setText("10");
        w->findChild<QLineEdit*>("labor")->setText("50");
        w->findChild<QPushButton*>("addMaterial")->click();
        EXPECT_TRUE(w->findChild<QPushButton*>("save")->isEnabled());
        w->findChild<QPushButton*>("save")->click();
    });
    steps.push_back([](QWidget* w) {  // the material
        w->findChild<QLineEdit*>("perBatch")->setText("2");
        w->findChild<QLineEdit*>("waste")->setText("5");
        // Accepting adds the line: 2 kg per batch with 5 percent waste.
        static_cast<QDialog*>(w)->accept();
    });
    // Returns once both dialogs have closed, so the recipe is already in the provider. No code was
    // typed, so a BOM- code was generated.
    screen.showRecipeDialog();
    ASSERT_EQ(screen.provider().recipes().size(), 1);
    EXPECT_TRUE(screen.provider().recipes().first().code.startsWith("BOM-"));

    // The planned quantity starts at the recipe output, 10. For 25 loaves: 2.5 batches × 2 kg = 5
    // kg, plus 5 % waste = 5.25 kg. That is under the 6 kg held, so the pill stays ready.
    steps.push_back([](QWidget* w) {  // the order: 5.25 kg needed, 6 held
        EXPECT_EQ(w->findChild<QLineEdit*>("planned")->text(), "10.00");
        w->findChild<QLineEdit*>("planned")->setText("25");
        EXPECT_EQ(w->findChild<QLabel*>("pill")->text(), "Ready to produce");
        w->grab().save("/tmp/quill-production-order.png");
        w->findChild<QPushButton*>("create")->click();
    });
    screen.showOrderDialog();
    ASSERT_EQ(screen.provider().orders().size(), 1);
    const ProductionOrder order = screen.provider().orders().first();
    // Enough stock, so the order is stored as ready rather than blocked.
    EXPECT_EQ(order.status, ProductionOrderStatus::ready);

    steps.push_back([](QWidget* w) {
        w->findChild<QLineEdit*>("produced")->setText("25");
        w->findChild<QPushButton*>("confirm")->click();
    });
    // Producing 25 uses 5.25 kg of flour, leaving 6 − 5.25 = 0.75, and adds 25 loaves. Material
    // cost is 5.25 × 40 = 210, labour is 50 per batch × 2.5 = 125, and revenue is 25 × 30 = 750.
    screen.completeOrder(order);
    EXPECT_NEAR(depotStock(flourId, depot), 0.75, 1e-9);
    EXPECT_DOUBLE_EQ(depotStock(breadId, depot), 25);
    const ProductionOrder done = screen.provider().orders().first();
    EXPECT_EQ(done.status, ProductionOrderStatus::completed);
    EXPECT_DOUBLE_EQ(done.materialCost, 210);
    EXPECT_DOUBLE_EQ(done.laborCost, 125);
    EXPECT_DOUBLE_EQ(done.expectedRevenue, 750);
    // Each tab is rendered to an image file; nothing is asserted on the images.
    for (int tab = 0; tab < 4; ++tab) {
        screen.tabs()->setCurrentIndex(tab);
        screen.grab().save(QString("/tmp/quill-production-%1.png").arg(tab));
    }
    // The same four tabs in Arabic, right to left.
    AppLocalizations::setActive("ar");
    QApplication::setLayoutDirection(Qt::RightToLeft);
    {
        // A new screen is built so its texts come from the now active language. It is destroyed at
        // the end of the block, before English is restored.
        ProductionScreen arabic;
        arabic.resize(1200, 800);
        settle(arabic.provider());
        for (int tab = 0; tab < 4; ++tab) {
            arabic.tabs()->setCurrentIndex(tab);
            processEvents();
            arabic.grab().save(QString("/tmp/quill-production-ar-%1.png").arg(tab));
        }
    }
    // Restored so later tests run in English, left to right.
    AppLocalizations::setActive("en");
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(ProductionScreenTest, OrderButtonsFollowStatusAndPermission)
{
    ProductionScreen screen;
    breadRecipe(screen);
    const ProductionRecipe recipe = screen.provider().recipes().first();
    // Each status paired with whether the card's Complete button should open the completion
    // dialog.
    const struct { const char* status; bool enabled; } cases[] = {
        {"draft", true}, {"ready", true}, {"blocked", true}, {"in_progress", true}, {"completed", false}, {"cancelled", false},
    };
    for (const auto& c : cases) {
        // Each order is created through the provider, then its status is forced in the table;
        // max(id) is the order just created.
        ASSERT_FALSE(settle(screen.provider().createOrder("", recipe, 10)));
        sql("UPDATE production_orders SET status = @s WHERE id = (SELECT max(id) FROM production_orders)", {{"s", c.status}});
    }
    // Reloaded so the provider sees the statuses written straight into the database.
    screen.provider().load(depot);
        settle(screen.provider());
    // Shown at a fixed size on tab 1 so the order cards have real geometry for cardButtonRect.
    screen.resize(1200, 900);
    screen.show();
    screen.tabs()->setCurrentIndex(1);
    processEvents();
    // Each card's Complete button: a click opens the completion dialog only
    // for an order that is still open.
    QListView* orders = screen.list(1);
    ASSERT_EQ(orders->model()->rowCount(), 6);
    int opened = 0;
    // Every dialog is rejected at once; only the count of opened dialogs matters.
    QObject::connect(&screen, &ProductionScreen::dialogOpened, &screen, [&](QWidget* dialog) {
        ++opened;
        QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->reject(); });
    });
    for (int row = 0; row < orders->model()->rowCount(); ++row) {
        // Scrolled into view first, so the button rectangle lies inside the viewport that receives
        // the click.
        orders->scrollTo(orders->model()->index(row, 0));
        processEvents();
        // The row's stored status picks the matching case below. Closed orders still have a button
        // rectangle, so the click itself must open nothing for them.
        const QString status = orders->model()->index(row, 0).data(ProductionListModel::StateRole).toString();
        const QRect button = screen.cardButtonRect(1, row);
        ASSERT_FALSE(button.isEmpty()) << status.toStdString();
        const int before = opened;
        QTest::mouseClick(orders->viewport(), Qt::LeftButton, {}, button.center());
        processEvents();
        for (const auto& c : cases) {
            if (status == c.status) {
                EXPECT_EQ(opened - before, c.enabled ? 1 : 0) << c.status;
            }
        }
    }
    // The first card on tab 0 also has a button for an admin.
    EXPECT_FALSE(screen.cardButtonRect(0, 0).isEmpty()) << "Produce";
    for (const char* name : {"newRecipe", "newOrder", "floatingOrder"})
        EXPECT_FALSE(screen.findChild<QPushButton*>(name)->isHidden()) << name;

    // A cashier cannot adjust inventory. That hides every create button and every card button,
    // while all four tabs remain.
    UserController().createUser("till", "till@example.com", "till-pw", "cashier", std::nullopt, 0);
    ASSERT_TRUE(AppProviders::instance().userProvider().login("till", "till-pw"));
    ASSERT_FALSE(AppPermissionService::canAdjustInventory(AppProviders::instance().userProvider().currentUser()));
    ProductionScreen restricted;
    restricted.provider().load(depot);
        settle(restricted.provider());
    settle(restricted.provider());
    ASSERT_EQ(restricted.provider().orders().size(), 6);
    for (const char* name : {"newRecipe", "newOrder", "floatingOrder"})
        EXPECT_TRUE(restricted.findChild<QPushButton*>(name)->isHidden()) << name;
    // Empty rectangles even for the statuses an admin may complete.
    for (int row = 0; row < 6; ++row) EXPECT_TRUE(restricted.cardButtonRect(1, row).isEmpty());
    EXPECT_TRUE(restricted.cardButtonRect(0, 0).isEmpty());
    EXPECT_EQ(restricted.tabs()->count(), 4);
}

TEST_F(ProductionScreenTest, AShortOrderIsCreatedBlockedAndItsCompletionFailsOnARedBar)
{
    ProductionScreen screen;
    breadRecipe(screen);
    drive(screen);
    steps.push_back([](QWidget* w) {  // 40 loaves need 8 kg of flour, 6 held
        // At the default 10 loaves (2 kg needed) the pill reads ready. Typing 40 switches it to
        // blocked and shows a short-material label. Create stays enabled, so a blocked order can
        // still be saved.
        EXPECT_EQ(w->findChild<QLabel*>("pill")->text(), "Ready to produce");
        w->findChild<QLineEdit*>("planned")->setText("40");
        EXPECT_EQ(w->findChild<QLabel*>("pill")->text(), "Blocked by material shortage");
        EXPECT_TRUE(w->findChild<QLabel*>("short"));
        EXPECT_TRUE(w->findChild<QPushButton*>("create")->isEnabled());
        w->findChild<QPushButton*>("create")->click();
    });
    screen.showOrderDialog();
    ASSERT_EQ(screen.provider().orders().size(), 1);
    const ProductionOrder order = screen.provider().orders().first();
    EXPECT_EQ(order.status, ProductionOrderStatus::blocked);
    ASSERT_TRUE(lastBar(screen));
    // Creation shows a bar in a colour other than the #dc2626 that failures use below.
    EXPECT_EQ(lastBar(screen)->property("barColour").toString(), "#2563eb");

    // Confirmed with the produced field as the dialog fills it; completion needs 8 kg of flour but
    // only 6 are held.
    steps.push_back([](QWidget* w) { w->findChild<QPushButton*>("confirm")->click(); });
    screen.completeOrder(order);
    // The failure bar names the short material, and no flour is consumed.
    EXPECT_EQ(lastBar(screen)->property("barColour").toString(), "#dc2626");
    EXPECT_TRUE(lastBar(screen)->text().contains("Flour")) << lastBar(screen)->text().toStdString();
    EXPECT_DOUBLE_EQ(depotStock(flour, depot), 6);
}

TEST_F(ProductionScreenTest, DialogNumberFieldsTakeTheirDefaultsOrAreRefused)
{
    ProductionScreen screen;
    breadRecipe(screen);
    drive(screen);
    // Output quantity typed in the recipe dialog: the stored value, or no recipe and a red bar.
    const struct { const char* typed; std::optional<double> stored; } outputs[] = {
        {"2,5", 2.5}, {"abc", 1.0}, {"", 1.0}, {"0", std::nullopt}, {"-3", std::nullopt},
    };
    // Each case queues two steps: the recipe dialog types the output and adds one material line,
    // and the material dialog accepts it. c refers into outputs, which outlives both dialogs.
    for (const auto& c : outputs) {
        // Counted first so the refused cases can show that no recipe was added.
        const int before = screen.provider().recipes().size();
        steps.push_back([&c](QWidget* w) {
            w->findChild<QLineEdit*>("name")->setText(QString("Out ") + c.typed);
            w->findChild<QLineEdit*>("output")->setText(c.typed);
            w->findChild<QPushButton*>("addMaterial")->click();
            w->findChild<QPushButton*>("save")->click();
        });
        steps.push_back([](QWidget* w) {
            w->findChild<QLineEdit*>("perBatch")->setText("x");  // a line of quantity 0 is accepted
            static_cast<QDialog*>(w)->accept();
        });
        screen.showRecipeDialog();
        if (c.stored) {
            ASSERT_EQ(screen.provider().recipes().size(), before + 1) << c.typed;
            // The provider selects the recipe it has just created. So "abc" and empty text fall
            // back to 1.0, while 0 and negative values are refused.
            const ProductionRecipe created = *screen.provider().selectedRecipe();
            EXPECT_DOUBLE_EQ(created.outputQuantity, *c.stored) << c.typed;
            EXPECT_DOUBLE_EQ(created.components.first().quantityPerBatch, 0);
        } else {
            EXPECT_EQ(screen.provider().recipes().size(), before) << c.typed;
            EXPECT_EQ(lastBar(screen)->property("barColour").toString(), "#dc2626") << c.typed;
        }
    }

    // Completion: letters cancel silently, 0 is refused by the holder.
    ProductionRecipe pain;
    // Several recipes exist by now; RC-1 is the one made by breadRecipe.
    for (const ProductionRecipe& r : screen.provider().recipes()) {
        if (r.code == "RC-1") pain = r;
    }
    // One loaf is a tenth of a batch, 0.2 kg of flour, so the order is created ready.
    ASSERT_FALSE(settle(screen.provider().createOrder("", pain, 1)));
    const ProductionOrder order = screen.provider().orders().first();
    // The newest bar so far; the same pointer later means no bar was added.
    QLabel* before = lastBar(screen);
    steps.push_back([](QWidget* w) {
        w->findChild<QLineEdit*>("produced")->setText("lots");
        w->findChild<QPushButton*>("confirm")->click();
    });
    // Letters in the produced field close the dialog with no bar and no change to the order.
    screen.completeOrder(order);
    EXPECT_EQ(lastBar(screen), before);
    EXPECT_EQ(screen.provider().orders().first().status, ProductionOrderStatus::ready);
    steps.push_back([](QWidget* w) {
        w->findChild<QLineEdit*>("produced")->setText("0");
        w->findChild<QPushButton*>("confirm")->click();
    });
    // Zero is passed on and refused by the provider, giving a new failure bar with the status
    // unchanged.
    screen.completeOrder(order);
    EXPECT_NE(lastBar(screen), before);
    EXPECT_EQ(lastBar(screen)->property("barColour").toString(), "#dc2626");
    EXPECT_EQ(screen.provider().orders().first().status, ProductionOrderStatus::ready);
}

TEST_F(ProductionScreenTest, MaterialAtItsAlertLevelShowsTheWarningBadge)
{
    // Sugar sits exactly at its alert level of 2 and Salt is one above it, so the flag means at or
    // below.
    add("Sugar", "kg", true, 2, 2);
    add("Salt", "kg", true, 3, 2);
    ProductionScreen screen;
    screen.provider().load(depot);
        settle(screen.provider());
    std::map<QString, QString> badges;
    // Tab 2 lists the raw materials. The display text is the product name and StateRole carries
    // the low-stock flag.
    const QAbstractItemModel* materials = screen.list(2)->model();
    for (int row = 0; row < materials->rowCount(); ++row) {
        const QModelIndex i = materials->index(row, 0);
        badges[i.data().toString()] = i.data(ProductionListModel::StateRole).toBool() ? "low" : "ok";
    }
    EXPECT_EQ(badges, (std::map<QString, QString>{{"Salt", "ok"}, {"Sugar", "low"}}));
}
