/*
 * Tests the cart panel and its line model on top of PosCartFixture. Clicks go to the rectangles
 * the panel reports for each line control, and modal line dialogs are answered through whenDialog.
 * Assertions read the sale provider's window state, so they check both the widgets and the
 * provider. SetUp clears the shared view mode from memory and from preferences, so each test
 * starts with the list view. One test only saves pictures, and it is skipped unless a shot
 * directory is set.
 */
#include "core/services/shared_preferences_service.h"
#include "features/pos/widgets/cart/pos_cart_line_model.h"
#include "features/pos/widgets/cart/pos_cart_panel.h"
#include "features/pos/widgets/cart/pos_line_dialogs.h"
#include "features/pos/widgets/cart/pos_total_row.h"
#include "pos_cart_fixture.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class PosCartPanelTest : public PosCartFixture
{
public:
    void SetUp() override
    {
        PosCartFixture::SetUp();
        PosCartPanel::forgetSharedViewMode();
        // The shared mode in memory and the stored preference are both cleared; clearing only one
        // would let a mode left by an earlier test carry over.
        SharedPreferencesService::instance().remove(poscart::kViewModeKey);
    }

    // Presses a line's control as the cashier would.
    static void press(PosCartPanel& panel, int row, PosCartAction action)
    {
        // An invalid rectangle means the control is not drawn in the current view; the ASSERT then
        // ends press() without clicking.
        const QRect rect = panel.actionRect(row, action);
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(panel.view()->viewport(), Qt::LeftButton, {}, rect.center());
        // Lets the click's effects reach the provider and model before the caller checks them.
        QCoreApplication::processEvents();
    }
};

TEST_F(PosCartPanelTest, LineDialogsChangeTheCartAndItsTotals)
{
    // Each case opens one line dialog, fills it in, and states the quantity, unit price, level and
    // subtotal the single milk line must end with.
    struct Case
    {
        const char* name;
        PosCartAction action;
        std::function<void(QDialog&)> fill;
        double quantity, unitPrice, subtotal;
        int level = 0;
        bool weighed = false;
    };
    // Builds a fill function that types a quantity and accepts the dialog.
    const auto typed = [](const QString& text) {
        return [text](QDialog& d) {
            auto& dialog = static_cast<PosQuantityDialog&>(d);
            dialog.quantityField()->setText(text);
            dialog.okButton()->click();
        };
    };
    // Milk costs 100 and its pack 1100, so each expected subtotal is just the line's quantity
    // times its price after any discount.
    const Case cases[] = {
        {"quantity typed", PosCartAction::Quantity, typed("3"), 3, 100, 300},
        {"unreadable quantity keeps the line", PosCartAction::Quantity, typed("12,5"), 1, 100, 100},
        {"packaging level chosen in the quantity dialog", PosCartAction::Quantity,
         [](QDialog& d) {
             auto& dialog = static_cast<PosQuantityDialog&>(d);
             // Index 1 is the pack level: 2 × 1100 = 2200 at level 1.
             dialog.unitChoice()->setCurrentIndex(1);
             dialog.quantityField()->setText("2");
             dialog.okButton()->click();
         },
         2, 1100, 2200, 1},
        {"price type chosen at once", PosCartAction::Price,
         [](QDialog& d) {
             auto& dialog = static_cast<PosPriceDialog&>(d);
             dialog.optionButtons().at(1)->click();  // wholesale
             // Clicking a price option applies it at once, so the line keeps the wholesale price
             // 90 even though the dialog is then rejected.
             dialog.reject();
         },
         1, 90, 90},
        {"percentage discount", PosCartAction::Price,
         [](QDialog& d) {
             auto& dialog = static_cast<PosPriceDialog&>(d);
             dialog.discountSwitch()->setChecked(true);
             dialog.percentageChoice()->click();
             dialog.percentageField()->clear();
             // A 10 % discount leaves the unit price at 100 but brings the subtotal to 90.
             QTest::keyClicks(dialog.percentageField(), "10");
             dialog.saveButton()->click();
         },
         1, 100, 90},
        {"discount above the price leaves the line free, not negative", PosCartAction::Price,
         [](QDialog& d) {
             auto& dialog = static_cast<PosPriceDialog&>(d);
             dialog.discountSwitch()->setChecked(true);
             dialog.amountChoice()->click();
             dialog.amountField()->clear();
             // A 150 discount on a 100 price would go negative; the expected subtotal is 0, and
             // the loop also checks that the discounted unit price stays at 0 or above.
             QTest::keyClicks(dialog.amountField(), "150");
             dialog.saveButton()->click();
         },
         1, 100, 0},
        {"custom price", PosCartAction::Price,
         [](QDialog& d) {
             auto& dialog = static_cast<PosPriceDialog&>(d);
             dialog.customField()->clear();
             QTest::keyClicks(dialog.customField(), "120");
             dialog.saveButton()->click();
         },
         1, 120, 120},
        {"weighed line takes its weight from a price", PosCartAction::Quantity,
         [](QDialog& d) {
             auto& dialog = static_cast<PosQuantityDialog&>(d);
             dialog.priceField()->clear();
             // At 100 a unit, a price of 150 gives a weight of 1.5, shown with three decimals as
             // "1.500".
             QTest::keyClicks(dialog.priceField(), "150");
             EXPECT_EQ(dialog.quantityField()->text(), "1.500");
             dialog.okButton()->click();
         },
         1.5, 100, 150, 0, true},
        {"total typed", PosCartAction::Total,
         [](QDialog& d) {
             auto& dialog = static_cast<PosTotalDialog&>(d);
             // Typing a total of 250 for a quantity of 1 sets the unit price to 250.
             dialog.field()->setText("250");
             dialog.okButton()->click();
         },
         1, 250, 250},
    };
    // A fresh Till and panel for every case, so no case sees another's changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Till t(depot, till, user);
        PosCartPanel panel(&t.pos, 0);
        panel.resize(400, 700);
        panel.show();
        if (c.weighed)
            t.pos.addWeighedProduct(0, record(milk), 0, 0, 1.0, 100);
        else
            ASSERT_TRUE(t.pos.addToCart(0, record(milk)));
        ASSERT_EQ(panel.model()->rowCount(), 1);
        bool seen = false;
        whenDialog<QDialog>([&](QDialog& dialog) {
            seen = true;
            c.fill(dialog);
        });
        press(panel, 0, c.action);
        ASSERT_TRUE(waitFor([&] { return seen && !QApplication::activeModalWidget(); }));
        const PosCartLine& line = t.pos.window(0).cart.at(0);
        EXPECT_DOUBLE_EQ(line.quantity, c.quantity);
        EXPECT_DOUBLE_EQ(line.unitPrice, c.unitPrice);
        EXPECT_EQ(line.level, c.level);
        EXPECT_GE(line.discountedUnitPrice(), 0);
        EXPECT_DOUBLE_EQ(t.pos.subtotal(0), c.subtotal);
        // The subtotal row must show the provider's subtotal formatted the same way
        // PosTotalRow::formatAmount does.
        EXPECT_EQ(panel.subtotalRow()->amountText(), PosTotalRow::formatAmount(c.subtotal, "DZD"));
    }
}

// Presses each line control once and checks the change in the provider's window state. A newly
// added product goes on top, so milk is row 0 and water is row 1.
TEST_F(PosCartPanelTest, ButtonsOnTheLineAskTheStateHolder)
{
    Till t(depot, till, user);
    PosCartPanel panel(&t.pos, 0);
    panel.setDepots({depotNamed(depot, "Main"), depotNamed(annex, "Annex")});
    panel.resize(400, 700);
    panel.show();
    ASSERT_TRUE(t.pos.addToCart(0, record(water)));
    ASSERT_TRUE(t.pos.addToCart(0, record(milk)));  // on top
    // Plus on water's row raises it to 2 and also selects that row.
    press(panel, 1, PosCartAction::Plus);
    EXPECT_DOUBLE_EQ(t.pos.window(0).cart.at(1).quantity, 2);
    EXPECT_EQ(t.pos.window(0).selectedIndex, 1);
    press(panel, 0, PosCartAction::Ttc);
    EXPECT_EQ(t.pos.window(0).cart.at(0).priceType, "ttc");
    EXPECT_DOUBLE_EQ(t.pos.window(0).cart.at(0).unitPrice, 100);  // no TTC price stored: the base stands
    // A second press on the TTC control switches the price type back to "selling".
    press(panel, 0, PosCartAction::Ttc);
    EXPECT_EQ(t.pos.window(0).cart.at(0).priceType, "selling");
    press(panel, 0, PosCartAction::Minus);  // 1 - 1 removes the line
    ASSERT_EQ(t.pos.window(0).cart.size(), 1);
    EXPECT_EQ(t.pos.window(0).cart.at(0).product.id, water);
    press(panel, 0, PosCartAction::Remove);
    EXPECT_TRUE(t.pos.window(0).cart.isEmpty());
    EXPECT_EQ(panel.countText(), "0 Item");
}

// Checks that the model signals the smallest change possible: one dataChanged for an edited row, a
// single removal for a removed line, and never a reset. QAbstractItemModelTester stops the test at
// the first inconsistency.
TEST_F(PosCartPanelTest, AChangeToOneLineRepaintsThatRowOnly)
{
    Till t(depot, till, user);
    PosCartLineModel model(&t.pos, 0);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(t.pos.addToCart(0, record(water)));
    ASSERT_TRUE(t.pos.addToCart(0, record(milk)));
    ASSERT_EQ(model.rowCount(), 2);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    t.pos.selectLine(0, 1);
    // Selecting a line may itself emit dataChanged, so the spy is cleared before the quantity
    // change is measured.
    changed.clear();
    // Row 1 is water, now at quantity 4; both corners of the one dataChanged must be that row.
    ASSERT_TRUE(t.pos.updateQuantity(0, 1, 4));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>().row(), 1);

    ASSERT_TRUE(t.pos.addToCart(0, record(water)));  // joins its line: one repaint
    EXPECT_EQ(inserted.size(), 0);
    t.pos.removeFromCart(0, 0);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 0);
    // Water had 4 plus the 1 added again, and moves to row 0 once milk, at row 0, is removed.
    EXPECT_DOUBLE_EQ(model.lineAt(0).quantity, 5);
    EXPECT_EQ(reset.size(), 0);

    // A second window: the model keeps showing its own.
    t.pos.addWindow();
    ASSERT_TRUE(t.pos.addToCart(1, record(milk)));
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.lineAt(0).product.id, water);
}

// The cart is in window 2 of three. Closing window 1 shifts it to index 1, and the panel must
// follow that shift rather than stay bound to the old index.
TEST_F(PosCartPanelTest, APanelFollowsItsWindowAndTheLineWarehouseIsChosenOnTheLine)
{
    Till t(depot, till, user);
    t.pos.addWindow();
    t.pos.addWindow();
    ASSERT_TRUE(t.pos.addToCart(2, record(water)));
    PosCartPanel third(&t.pos, 2);
    third.setDepots({depotNamed(depot, "Main"), depotNamed(annex, "Annex")});
    third.setViewMode(PosCartViewMode::table);
    third.resize(400, 600);
    third.show();
    // The middle window closes: the panel keeps showing its own cart.
    t.pos.setCurrentWindow(1);
    t.pos.closeWindow();
    EXPECT_EQ(third.window(), 1);
    ASSERT_EQ(third.model()->rowCount(), 1);

    auto* timer = new QTimer(&third);
    // The warehouse choice is a popup menu, so this timer finds it and picks the second action,
    // Annex, from its modal loop.
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        timer->stop();
        menu->setActiveAction(menu->actions().at(1));  // Annex
        QTest::keyClick(menu, Qt::Key_Return);
    });
    timer->start(10);
    press(third, 0, PosCartAction::Depot);
    ASSERT_TRUE(waitFor([&] { return t.pos.window(1).cart.at(0).depotId == annex; }));
}

// Switches the view through each mode button and checks that the choice is stored, that lines are
// laid out without overlapping, and that later panels start in the chosen view.
TEST_F(PosCartPanelTest, ThreeViewsAreRememberedAndSharedByLaterPanels)
{
    Till t(depot, till, user);
    ASSERT_TRUE(t.pos.addToCart(0, record(milk)));
    ASSERT_TRUE(t.pos.addToCart(0, record(water)));
    {
        PosCartPanel first(&t.pos, 0);
        EXPECT_EQ(first.viewMode(), PosCartViewMode::list);  // nothing stored
        first.resize(400, 700);
        first.show();
        for (const PosCartViewMode mode : {PosCartViewMode::table, PosCartViewMode::grid}) {
            first.modeButton(mode)->click();
            EXPECT_EQ(first.viewMode(), mode);
            EXPECT_TRUE(first.modeButton(mode)->isChecked());
            EXPECT_EQ(SharedPreferencesService::instance().getString(poscart::kViewModeKey).value_or(""),
                      poscart::viewModeName(mode));
            // Each view draws both lines, one under or beside the other.
            const QRect a = first.view()->visualRect(first.model()->index(0));
            const QRect b = first.view()->visualRect(first.model()->index(1));
            EXPECT_FALSE(a.isEmpty());
            EXPECT_FALSE(a.intersects(b));
        }
        EXPECT_EQ(first.view()->viewMode(), QListView::IconMode);
    }
    // Built after `first` is destroyed, yet it starts in grid because the mode is shared by all
    // panels in memory.
    PosCartPanel later(&t.pos, 0);
    EXPECT_EQ(later.viewMode(), PosCartViewMode::grid);

    // A new run reads the stored view; an unknown value is the list.
    const std::pair<const char*, PosCartViewMode> stored[] = {
        {"table", PosCartViewMode::table}, {"grid", PosCartViewMode::grid}, {"cards", PosCartViewMode::list}};
    for (const auto& [text, mode] : stored) {
        PosCartPanel::forgetSharedViewMode();
        SharedPreferencesService::instance().setString(poscart::kViewModeKey, text);
        PosCartPanel panel(&t.pos, 0);
        EXPECT_EQ(panel.viewMode(), mode) << text;
    }
}

TEST_F(PosCartPanelTest, GridColumnsFollowTheWidth)
{
    Till t(depot, till, user);
    ASSERT_TRUE(t.pos.addToCart(0, record(milk)));
    PosCartPanel panel(&t.pos, 0);
    panel.setViewMode(PosCartViewMode::grid);
    panel.show();
    // Offered width -> tile width: 4 columns from 760 usable, 3 from 520.
    const std::pair<int, int> cases[] = {{780, 182}, {700, 220}, {539, 254}, {150, 75}};
    for (const auto& [offered, tile] : cases) {
        // Adds the view's frame and margins, the difference between view and viewport width, so
        // the viewport ends up exactly `offered` wide.
        panel.view()->setFixedWidth(offered + panel.view()->width() - panel.view()->viewport()->width());
        QCoreApplication::processEvents();
        ASSERT_EQ(panel.view()->viewport()->width(), offered);
        EXPECT_EQ(panel.delegate()->tileWidth(), tile) << offered;
    }
}

// Total rows show amounts without their sign. French groups thousands with a space and uses a
// comma for decimals.
TEST_F(PosCartPanelTest, TotalRowsShowMagnitudesInTheLanguage)
{
    const struct
    {
        const char* language;
        double amount;
        const char* shown;
    } cases[] = {{"en", -20, "DZD20.00"}, {"en", -0.0, "DZD0.00"}, {"fr", 1250.5, "1 250,50 DZD"}};
    for (const auto& c : cases) {
        AppLocalizations::setActive(c.language);
        PosTotalRow row("Total", c.amount, true, false);
        // Narrow and ordinary no-break spaces are replaced by plain spaces, so the comparison does
        // not depend on which space the locale inserts.
        EXPECT_EQ(row.amountText().replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' '), c.shown) << c.language;
    }
    AppLocalizations::setActive("en");
    Till t(depot, till, user);
    ASSERT_TRUE(t.pos.addToCart(0, record(milk)));
    t.pos.setDiscountText(0, "150");
    PosCartPanel panel(&t.pos, 0);
    EXPECT_EQ(panel.discountRow()->amountText(), "DZD150.00");
    // A discount of 150 on a 100 cart makes the total −50, which the row shows as 50.
    EXPECT_EQ(panel.totalRow()->amountText(), "DZD50.00");  // -50 shown as its magnitude
}

// The panel in its three views, each dialog, in French and Arabic, light and
// dark (kept as pictures when QUILL_SHOT_DIR is set).
TEST_F(PosCartPanelTest, Pictures)
{
    // Only saves pictures, so it is skipped unless a directory for them is set.
    if (qEnvironmentVariableIsEmpty("QUILL_SHOT_DIR")) GTEST_SKIP() << "pictures only on request";
    sql("INSERT INTO product_variants (product_id, variant_type, variant_value, price, stock_quantity) "
        "VALUES (@p, 'Taille', '1 L', 120, 10)", {{"p", water}});
    for (const char* language : {"fr", "ar"}) {
        for (const bool dark : {false, true}) {
            AppLocalizations::setActive(language);
            useTheme(dark);
            PosCartPanel::forgetSharedViewMode();
            Till t(depot, till, user);
            ASSERT_TRUE(t.pos.addToCart(0, record(water)));
            // Adding milk once at level 1 and once at the base level gives two separate milk
            // lines, plus water, for the pictures.
            ASSERT_TRUE(t.pos.addToCart(0, record(milk), 1));
            ASSERT_TRUE(t.pos.addToCart(0, record(milk)));
            t.pos.updateCartItemPriceType(0, 0, {{"priceType", "selling"}, {"isDiscountApplied", true},
                                                 {"customDiscountPercentage", 10.0}});
            t.pos.setDiscountText(0, "50");
            const QString suffix = QString("_%1_%2").arg(language, dark ? "dark" : "light");
            PosCartPanel panel(&t.pos, 0);
            panel.setDepots({depotNamed(depot, "Main"), depotNamed(annex, "Annex")});
            panel.resize(400, 760);
            panel.show();
            for (const PosCartViewMode mode : {PosCartViewMode::list, PosCartViewMode::table, PosCartViewMode::grid}) {
                panel.setViewMode(mode);
                shot(panel, "cart_" + poscart::viewModeName(mode) + suffix);
            }
            const PosCartLine line = t.pos.window(0).cart.at(0);
            PosQuantityDialog quantity(line, "DZD", &panel);
            quantity.show();
            shot(quantity, "dialog_quantity" + suffix);
            PosPriceDialog price(line, "DZD", false, &panel);
            price.discountSwitch()->setChecked(true);
            price.show();
            shot(price, "dialog_price" + suffix);
            PosTotalDialog total(line.lineTotal(), "DZD", &panel);
            total.show();
            shot(total, "dialog_total" + suffix);
            // A changed copy of the line, weighed with its unit in kg, so the quantity dialog
            // shows its weight layout.
            PosCartLine weighed = line;
            weighed.weighed = true;
            weighed.quantity = 1.25;
            weighed.unitName = "kg";
            PosQuantityDialog weight(weighed, "DZD", &panel);
            weight.show();
            shot(weight, "dialog_weight" + suffix);
        }
    }
    useTheme(false);
}

}  // namespace
