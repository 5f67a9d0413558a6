#include "core/bootstrap/app_providers.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/product/catalogue_test_support.h"
#include "features/product/controllers/product_controller.h"
#include "features/production/screens/production_screen.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <deque>
#include <functional>

namespace {

class ProductionScreenTest : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        UserController().createUser("boss", "boss@example.com", "boss-pw", "admin", std::nullopt, 0);
        ASSERT_TRUE(AppProviders::instance().userProvider().login("boss", "boss-pw"));
        AppProviders::instance().depotProvider().loadDepots();
    }
};

}  // namespace

TEST(ProductionScreenRules, DefaultRecipeCodeIsFreeAndNumbersParse)
{
    ProductionRecipe taken;
    taken.code = "BOM-234567";
    EXPECT_EQ(ProductionScreen::defaultRecipeCode({}, 1234567234567), "BOM-234567");
    EXPECT_EQ(ProductionScreen::defaultRecipeCode({taken}, 1234567234567), "BOM-234568");
    EXPECT_EQ(ProductionScreen::parseDouble(" 2,5 "), 2.5);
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
    flour.purchasePrice = 40;
    const qint64 flourId = ProductController().addProduct(flour, depot);
    Product bread = makeProduct("Bread", "B1", 0);
    bread.sellingPrice = 30;
    const qint64 breadId = ProductController().addProduct(bread, depot);

    ProductionScreen screen;
    screen.resize(1200, 800);
    processEvents();
    ASSERT_EQ(screen.provider().products().size(), 2);

    std::deque<std::function<void(QWidget*)>> steps;
    QObject::connect(&screen, &ProductionScreen::dialogOpened, [&](QWidget* dialog) {
        ASSERT_FALSE(steps.empty());
        auto step = steps.front();
        steps.pop_front();
        QTimer::singleShot(0, dialog, [dialog, step] { step(dialog); });
    });
    steps.push_back([](QWidget* w) {  // the recipe
        EXPECT_FALSE(w->findChild<QPushButton*>("save")->isEnabled()) << "no material yet";
        w->findChild<QLineEdit*>("name")->setText("Pain");
        w->findChild<QLineEdit*>("output")->setText("10");
        w->findChild<QLineEdit*>("labor")->setText("50");
        w->findChild<QPushButton*>("addMaterial")->click();
        EXPECT_TRUE(w->findChild<QPushButton*>("save")->isEnabled());
        static_cast<QDialog*>(w)->accept();
    });
    steps.push_back([](QWidget* w) {  // the material
        w->findChild<QLineEdit*>("perBatch")->setText("2");
        w->findChild<QLineEdit*>("waste")->setText("5");
        static_cast<QDialog*>(w)->accept();
    });
    screen.showRecipeDialog();
    ASSERT_EQ(screen.provider().recipes().size(), 1);
    EXPECT_TRUE(screen.provider().recipes().first().code.startsWith("BOM-"));

    steps.push_back([](QWidget* w) {  // the order: 5.25 kg needed, 6 held
        EXPECT_EQ(w->findChild<QLineEdit*>("planned")->text(), "10.00");
        w->findChild<QLineEdit*>("planned")->setText("25");
        EXPECT_EQ(w->findChild<QLabel*>("pill")->text(), "Ready to produce");
        w->grab().save("/tmp/quill-production-order.png");
        static_cast<QDialog*>(w)->accept();
    });
    screen.showOrderDialog();
    ASSERT_EQ(screen.provider().orders().size(), 1);
    const ProductionOrder order = screen.provider().orders().first();
    EXPECT_EQ(order.status, ProductionOrderStatus::ready);

    steps.push_back([](QWidget* w) {
        w->findChild<QLineEdit*>("produced")->setText("25");
        static_cast<QDialog*>(w)->accept();
    });
    screen.completeOrder(order);
    EXPECT_NEAR(depotStock(flourId, depot), 0.75, 1e-9);
    EXPECT_DOUBLE_EQ(depotStock(breadId, depot), 25);
    const ProductionOrder done = screen.provider().orders().first();
    EXPECT_EQ(done.status, ProductionOrderStatus::completed);
    EXPECT_DOUBLE_EQ(done.materialCost, 210);
    EXPECT_DOUBLE_EQ(done.laborCost, 125);
    EXPECT_DOUBLE_EQ(done.expectedRevenue, 750);
    for (int tab = 0; tab < 4; ++tab) {
        screen.tabs()->setCurrentIndex(tab);
        screen.grab().save(QString("/tmp/quill-production-%1.png").arg(tab));
    }
}
