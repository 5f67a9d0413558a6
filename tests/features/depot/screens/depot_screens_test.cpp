/*
 * Drives the depot management and details screens through their dialogs and sheets against a test
 * database, with an admin logged in who has no depot. DialogScript hooks any sender's dialog
 * signal, pops one queued step per opened dialog and runs it on the next event-loop turn, so steps
 * are pushed before the call that opens the dialog. The tests create and edit depots in the form
 * and set and transfer quantities through the sheets. They also check a transfer refused by the
 * worker and a weighed product's units, and capture the screens in French and in right-to-left
 * Arabic.
 */
#include "app/app_providers.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/depot/screens/depot_management_screen.h"
#include "features/depot/widgets/depot_sheets.h"
#include "features/product/catalogue_test_support.h"
#include "features/product/controllers/product_controller.h"
#include "features/product/providers/product_provider.h"
#include "core/l10n/app_localizations.h"

#include <QApplication>
#include <QFrame>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <functional>

namespace {

// Runs the queued steps, one per modal dialog, in the order the dialogs open.
class DialogScript
{
public:
    // Templated so one helper serves both dialogOpened and sheetOpened; the signal's argument must
    // convert to the QWidget* the lambda takes.
    template <typename Sender, typename Signal>
    DialogScript(Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, [this](QWidget* dialog) {
            // A dialog with no queued step fails the test and is left untouched.
            ASSERT_FALSE(steps.empty()) << "unexpected dialog " << dialog->windowTitle().toStdString();
            auto step = steps.front();
            steps.pop_front();
            // The zero-delay timer lets the emitting code return before the step runs; with the
            // dialog as context, the call is dropped if the dialog is destroyed first.
            QTimer::singleShot(0, dialog, [dialog, step] { step(dialog); });
        });
    }
    std::deque<std::function<void(QWidget*)>> steps;
};

class DepotScreensTest : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        UserController().createUser("boss", "boss@example.com", "boss-pw", "admin", std::nullopt, 0);
        ASSERT_TRUE(AppProviders::instance().userProvider().login("boss", "boss-pw"));
    }
    // Searches the provider's last loaded list and returns nullopt when the name is absent from
    // it, including before a reload lands.
    static std::optional<Depot> depotNamed(const QString& name)
    {
        for (const Depot& d : AppProviders::instance().depotProvider().depots()) {
            if (d.name == name) return d;
        }
        return std::nullopt;
    }
};

}  // namespace

TEST_F(DepotScreensTest, CreateSetQuantityAndTransferThroughTheScreens)
{
    DepotManagementScreen screen;
    DialogScript script(&screen, &DepotManagementScreen::dialogOpened);
    screen.resize(1200, 800);
    // The holder lives across tests: its list is this test's once reloaded.
    await(AppProviders::instance().depotProvider().loadDepotsAsync());
    ASSERT_TRUE(depotNamed("Main Depot").has_value());

    script.steps.push_back([](QWidget* w) {
        auto* form = static_cast<DepotFormDialog*>(w);
        // A name of spaces is refused and the form stays open; the padded name that follows is
        // trimmed, which is why depotNamed finds plain "Annexe".
        form->nameField()->setText("   ");
        form->save();
        EXPECT_TRUE(form->isVisible()) << "a blank name is refused";
        form->nameField()->setText("  Annexe ");
        form->locationField()->setText("Oran");
        form->descriptionField()->setText("Stock de réserve");
        // The second save goes through the button itself rather than save().
        form->findChild<QPushButton*>("saveButton")->click();
    });
    screen.openForm();
    const auto annexe = depotNamed("Annexe");
    ASSERT_TRUE(annexe);
    EXPECT_EQ(annexe->location, "Oran");
    // Columns are 1 below 900, 2 from 900, and 3 at 1400.
    EXPECT_EQ(DepotManagementScreen::columnsForWidth(899), 1);
    EXPECT_EQ(DepotManagementScreen::columnsForWidth(900), 2);
    EXPECT_EQ(DepotManagementScreen::columnsForWidth(1400), 3);
    // The search is trimmed, ignores case, and matches the location Oran.
    screen.setSearch("  ORAN ");
    EXPECT_EQ(screen.listedDepots().size(), 1);
    screen.setSearch("");

    // Clearing the location and the description stores no value.
    script.steps.push_back([](QWidget* w) {
        auto* form = static_cast<DepotFormDialog*>(w);
        form->locationField()->clear();
        form->descriptionField()->setText("  ");
        form->save();
    });
    // Passing the existing depot opens the form for editing rather than creation.
    screen.openForm(*annexe);
    EXPECT_TRUE(sql("SELECT location IS NULL AND description IS NULL FROM depots WHERE id = @id",
                    {{"id", annexe->id}}).scalar().toBool());

    // The form's save reloads the list on a worker: wait for it to land.
    ASSERT_TRUE(waitFor([] { return depotNamed("Main Depot").has_value(); }, 10000));
    const qint64 main = depotNamed("Main Depot")->id;
    // Starts at stock 0 with a level list holding 12.
    Product p = makeProduct("Jus", "J1", 0, {12});
    const qint64 id = ProductController().addProduct(p, main);
    screen.openDetails(*depotNamed("Main Depot"));
    DepotDetailsScreen* details = screen.details();
    ASSERT_TRUE(details);
    // Waits for the depot's single product to load into the provider.
    ASSERT_TRUE(waitFor([] { return AppProviders::instance().productProvider().products().size() == 1; }));
    DialogScript sheets(details, &DepotDetailsScreen::sheetOpened);
    // Re-reads the product from the provider on each call, so the checks see the list after each
    // sheet saves; it throws if the product is gone.
    auto listed = [&] {
        for (const Product& x : AppProviders::instance().productProvider().products()) {
            if (x.id == id) return x;
        }
        throw std::runtime_error("product not listed");
    };

    sheets.steps.push_back([](QWidget* w) {
        auto* sheet = static_cast<SetQuantitySheet*>(w);
        // "." parses as no number and is refused with a field error.
        sheet->quantityField()->setText(".");
        sheet->save();
        EXPECT_EQ(sheet->fieldError()->text(), "Please enter a valid quantity");
        // At level 1 each unit counts 12, so entering 2 stores 2 × 12 = 24 base units.
        sheet->levelPicker()->setLevel(1);
        sheet->quantityField()->setText("2");
        sheet->save();
    });
    details->openSetQuantitySheet(listed());
    EXPECT_EQ(depotStock(id, main), 24);
    EXPECT_EQ(listed().stockQuantity, 24);

    sheets.steps.push_back([&](QWidget* w) {
        auto* sheet = static_cast<StockTransferSheet*>(w);
        // Next without a target stays on the first step.
        sheet->next();
        EXPECT_EQ(sheet->step(), 0) << "no target chosen";
        // Target 0 is the only other depot, Annexe.
        sheet->chooseTarget(0);
        sheet->next();
        ASSERT_EQ(sheet->step(), 1);
        sheet->levelPicker()->setLevel(1);
        // Empty, zero and unparsable quantities each give the same error.
        for (const char* bad : {"", "0", "."}) {
            sheet->quantityField()->setText(bad);
            sheet->next();
            EXPECT_EQ(sheet->fieldError(), "Enter a valid quantity") << bad;
        }
        // 3 at level 1 is 36, more than the 24 held.
        sheet->quantityField()->setText("3");
        sheet->next();
        EXPECT_EQ(sheet->fieldError(), "Exceeds available stock (24.0 piece)");
        // 1 at level 1 is 12, within stock, so the sheet reaches the review step.
        sheet->quantityField()->setText("1");
        sheet->next();
        ASSERT_EQ(sheet->step(), 2);
        EXPECT_TRUE(sheet->reviewText().contains("To: Annexe"));
        EXPECT_TRUE(sheet->reviewText().contains("Base units: 12 piece"));
        details->grab().save("/tmp/quill-depot-details.png");
        w->grab().save("/tmp/quill-transfer-sheet.png");
        // This last next submits the transfer.
        sheet->next();
    });
    details->openTransferSheet(listed());
    // 24 − 12 leaves 12 in main, 12 arrives in the annexe, and the transfer row records 12.
    EXPECT_EQ(depotStock(id, main), 12);
    EXPECT_EQ(depotStock(id, annexe->id), 12);
    EXPECT_EQ(sql("SELECT quantity FROM stock_transfers").scalar().toDouble(), 12);
    EXPECT_EQ(listed().stockQuantity, 12);

    // Emitting closed directly returns the screen to the card list.
    screen.details()->closed();
    processEvents();
    screen.grab().save("/tmp/quill-depots.png");
}

TEST_F(DepotScreensTest, ARefusedTransferStaysOnTheReview)
{
    DepotManagementScreen screen;
    // The holder lives across tests: its list is this test's once reloaded.
    await(AppProviders::instance().depotProvider().loadDepotsAsync());
    ASSERT_TRUE(depotNamed("Main Depot").has_value());
    // A second depot gives the transfer sheet a target.
    await(AppProviders::instance().depotProvider().createDepot("Annexe", std::nullopt, std::nullopt));
    const Depot main = *depotNamed("Main Depot");
    Product p = makeProduct("Sel", "S1", 5);
    const qint64 id = ProductController().addProduct(p, main.id);
    // Reloaded, then given the 5 the depot holds as the stock the sheet offers.
    p = *ProductController().getProductById(id);
    p.stockQuantity = 5;
    DepotDetailsScreen details(main);
    DialogScript sheets(&details, &DepotDetailsScreen::sheetOpened);
    sheets.steps.push_back([&](QWidget* w) {
        auto* sheet = static_cast<StockTransferSheet*>(w);
        sheet->chooseTarget(0);
        sheet->next();
        // 4 at the default level is within the 5 the sheet was given, so the review is reached.
        sheet->quantityField()->setText("4");
        sheet->next();
        // Lowering the stored stock to 1 behind the sheet makes the confirmed transfer fail on the
        // worker.
        sql("UPDATE product_depot_stock SET quantity = 1 WHERE product_id = @p", {{"p", id}});
        sheet->next();
        EXPECT_FALSE(sheet->findChild<QPushButton*>("mainButton")->isEnabled()) << "no second press while it runs";
        // The refusal comes from a worker, behind the screen's own loads on a
        // busy machine: the wait is for the answer, not a timing.
        ASSERT_TRUE(waitFor([&] { return !sheet->errorText().isEmpty(); }, 20000));
        EXPECT_EQ(sheet->step(), 2);
        EXPECT_EQ(sheet->errorText(), "Insufficient stock in source depot");
        EXPECT_TRUE(sheet->findChild<QPushButton*>("mainButton")->isEnabled());
        w->close();
    });
    details.openTransferSheet(p);
    // The refused transfer moves nothing, and the 1 set above remains.
    EXPECT_EQ(depotStock(id, main.id), 1);
}

TEST_F(DepotScreensTest, AWeighedProductMovesTheQuantityAsEnteredInTheSheetAndTheTransfer)
{
    DepotManagementScreen screen;
    // The holder lives across tests: its list is this test's once reloaded.
    await(AppProviders::instance().depotProvider().loadDepotsAsync());
    ASSERT_TRUE(depotNamed("Main Depot").has_value());
    await(AppProviders::instance().depotProvider().createDepot("Annexe", std::nullopt, std::nullopt));
    const Depot main = *depotNamed("Main Depot");
    const qint64 annexe = depotNamed("Annexe")->id;
    // Weighed, in kg, with a level list holding 10.
    Product cheese = makeProduct("Fromage", "F1", 5, {10});
    cheese.isWeighted = true;
    cheese.unitType = "kg";
    const qint64 id = ProductController().addProduct(cheese, main.id);
    // Stock in main is forced to 5 kg directly in the table.
    sql("UPDATE product_depot_stock SET quantity = 5 WHERE product_id = @p AND depot_id = @d", {{"p", id}, {"d", main.id}});
    ASSERT_EQ(depotStock(id, main.id), 5);
    cheese = *ProductController().getProductById(id);
    cheese.stockQuantity = 5;  // as the warehouse's list shows it

    DepotDetailsScreen details(main);
    DialogScript sheets(&details, &DepotDetailsScreen::sheetOpened);
    sheets.steps.push_back([&](QWidget* w) {
        auto* sheet = static_cast<StockTransferSheet*>(w);
        sheet->chooseTarget(0);
        sheet->next();
        sheet->levelPicker()->setLevel(1);
        sheet->quantityField()->setText("1.5");
        sheet->next();
        ASSERT_EQ(sheet->step(), 2) << "1.5 at the group level is 1.5 kg, within the 5 held";
        EXPECT_TRUE(sheet->reviewText().contains("Base units: 1.50 kg")) << sheet->reviewText().toStdString();
        sheet->next();
    });
    details.openTransferSheet(cheese);
    // 5 − 1.5 leaves 3.5 kg in main, and 1.5 kg arrives in the annexe.
    EXPECT_EQ(depotStock(id, main.id), 3.5);
    EXPECT_EQ(depotStock(id, annexe), 1.5);
}

TEST_F(DepotScreensTest, TheScreensSpeakFrenchAndArabic)
{
    // The name holds a literal %2, which must reach the cards and the lookups unchanged.
    const qint64 main = insertDepot("Dépôt %2");
    for (int n = 0; n < 30; ++n) {
        // Stocks cycle from 0 to 6 under a low alert of 2, and each n divisible by 3 gets a level
        // of 12, so the list mixes ok, low and out rows.
        Product p = makeProduct(QString("Produit %1").arg(n), QString("B%1").arg(n), n % 7, n % 3 ? QList<double>{} : QList<double>{12});
        p.minStockAlert = 2;
        ProductController().addProduct(p, main);
    }
    for (const char* language : {"fr", "ar"}) {
        AppLocalizations::setActive(QString::fromLatin1(language));
        // Arabic lays the screens out right to left.
        QApplication::setLayoutDirection(QString(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        DepotManagementScreen screen;
        screen.resize(1280, 820);
        screen.show();
        await(AppProviders::instance().depotProvider().loadDepotsAsync());
        // The newest load is the one shown; an older answer may still be in.
        ASSERT_TRUE(waitFor([&] {
            return !screen.findChildren<QFrame*>("depotCard").isEmpty() && depotNamed("Dépôt %2")
                   && !AppProviders::instance().depotProvider().isLoading();
        }));
        // A predicate that never holds turns waitFor into a 300 ms pause before the capture.
        waitFor([] { return false; }, 300);
        screen.grab().save(QString("/tmp/quill-depots-%1.png").arg(language));
        screen.openDetails(*depotNamed("Dépôt %2"));
        ASSERT_TRUE(waitFor([] { return AppProviders::instance().productProvider().products().size() == 30; }));
        waitFor([] { return false; }, 300);
        screen.details()->grab().save(QString("/tmp/quill-depot-details-%1.png").arg(language));
        // The count line shows 30 of 30 in the active language.
        EXPECT_EQ(screen.details()->countLine(), QString(language) == "ar" ? "30 من 30 منتج" : "30 sur 30 produits");
    }
    // Restores English and left-to-right so later tests start from the default.
    AppLocalizations::setActive("en");
    QApplication::setLayoutDirection(Qt::LeftToRight);
}
