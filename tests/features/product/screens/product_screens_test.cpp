/*
 * Drives the product screens against the test database. It covers the form that adds or edits
 * products, size duplication from the details screen, the stock adjustment dialog, the price
 * calculator, the barcode and picture editors, the list screen with its statistics and column
 * layout, and the table model behind the grid. Before each test the fixture signs in an admin on a
 * main depot, loads depots, adds a Boissons category and loads categories; after each test it
 * waits for the global thread pool before signing out. Saves and loads run in the background, so
 * tests await their futures or poll loading flags with waitFor. Messages shown to the user are
 * read from the MessageBar attached to a widget.
 */
#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/product/catalogue_test_support.h"
#include "features/product/controllers/category_controller.h"
#include "features/product/controllers/product_controller.h"
#include "features/product/providers/category_provider.h"
#include "features/product/providers/product_list_model.h"
#include "features/product/providers/product_provider.h"
#include "features/product/providers/product_table_model.h"
#include "features/product/screens/product_details_screen.h"
#include "features/product/screens/product_form_screen.h"
#include "features/product/screens/product_list_screen.h"
#include "features/product/utils/ean13.h"
#include "features/product/utils/product_grid_columns.h"
#include "features/product/widgets/adjust_stock_dialogue.h"
#include "features/product/widgets/extra_barcodes_editor.h"
#include "features/product/widgets/image_picker_widget.h"
#include "features/product/widgets/product_list_dialogs.h"
#include "ui/widgets/message_bar.h"
#include "core/services/shared_preferences_service.h"
#include <QHeaderView>
#include <QSet>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

namespace {

Product listed(const QString& name, double stock, double alert)
{
    // Builds an unsaved product with an upper-cased SKU; the table model test then gives it an id
    // and a price.
    Product p;
    p.name = name;
    p.sku = name.toUpper();
    p.stockQuantity = stock;
    p.minStockAlert = alert;
    return p;
}

class ProductScreensTest : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        AppLocalizations::setActive("en");
        main_ = insertDepot("Main Depot");
        UserController().createUser("boss", "boss@example.com", "boss-pw", "admin", main_, 0);
        ASSERT_TRUE(AppProviders::instance().userProvider().login("boss", "boss-pw"));
        AppProviders::instance().depotProvider().loadDepots();
        // The category id is read back from drinks after addCategory, and the form test selects
        // the category box entry by that id.
        Category drinks{0, "Boissons", "", std::nullopt, true};
        CategoryController().addCategory(drinks, std::nullopt);
        category_ = drinks.id;
        await(AppProviders::instance().categoryProvider().loadCategories());
    }
    void TearDown() override
    {
        // Background loads and saves finish while the admin is still signed in, so none runs into
        // the next test.
        QThreadPool::globalInstance()->waitForDone();
        AppProviders::instance().userProvider().logout();
    }

    static QString lastMessage(QWidget* anchor)
    {
        // Returns an empty string when no bar is shown for the widget.
        ui::MessageBar* bar = ui::MessageBar::current(anchor);
        return bar ? bar->text() : QString();
    }
    static void type(QLineEdit* field, const QString& text)
    {
        // Only setText is called, which emits no textEdited in Qt, so the form's price calculator
        // does not react. The calculator test's typed lambda is the one that also emits
        // textEdited.
        field->setText(text);
    }

    qint64 main_ = 0;
    qint64 category_ = 0;
};

}  // namespace

TEST_F(ProductScreensTest, TheFormCreatesAProductWithLevelsAVariantAndAlternativeCodes)
{
    ProductFormScreen form;
    form.resize(1000, 900);
    form.show();
    EXPECT_EQ(form.title(), "Add Product");
    type(form.field("name"), "Eau minérale 1.5L");
    type(form.field("barcode"), "6130000000017");
    type(form.field("purchasePrice"), "80");
    type(form.field("sellingPrice"), "100");
    type(form.field("stockQuantity"), "48");
    form.categoryBox()->setCurrentIndex(form.categoryBox()->findData(category_));
    // The second code has spaces around it; the stored notes show it trimmed.
    form.extraBarcodes()->setCodes({"6130000000024", " 6130000000031 "});
    form.notesField()->setPlainText("fragile");
    // addLevel returns the new level's fields. Fardeau becomes level 1 with 6 pieces, and Carton
    // level 2 with 4 Fardeau.
    auto& fardeau = form.addLevel();
    fardeau.groupName->setText("Fardeau");
    fardeau.unitType->setText("pack");
    fardeau.quantity->setText("6");
    fardeau.barcode->setText("FARDEAU-6");
    fardeau.price->setText("570");
    auto& carton = form.addLevel();
    carton.groupName->setText("Carton");
    carton.unitType->setText("carton");
    carton.quantity->setText("4");
    carton.extra->setCodes({"CARTON-ALT"});
    auto& variant = form.addVariant();
    variant.type->setText("Taste");
    variant.value->setText("Citron");
    variant.barcode->setText("EAU-CITRON");
    variant.price->setText("110");
    form.setExpiryDate(QDate(2030, 1, 1));
    // A date is set and then cleared, to check that clearing stores no date at all.
    form.clearExpiryDate();

    bool isInsert = false;
    std::optional<Product> saved;
    QObject::connect(&form, &ProductFormScreen::saved, [&](bool insert, const Product& p) {
        isInsert = insert;
        saved = p;
    });
    // save returns a future that yields true on success; on failure the message bar's text is
    // printed with the assertion.
    ASSERT_TRUE(await(form.save(), 20000)) << lastMessage(&form).toStdString();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(isInsert);

    const auto stored = ProductController().getProductById(saved->id, scopeOf(&AppProviders::instance().depotProvider()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "Eau minérale 1.5L");
    EXPECT_FALSE(stored->expiryDate) << "a cleared expiry date is stored as none";
    EXPECT_DOUBLE_EQ(stored->stockQuantity, 48);
    ASSERT_EQ(stored->collisage.size(), 2);
    EXPECT_EQ(stored->collisage.at(1).value("groupName").toString(), "Carton");
    EXPECT_TRUE(stored->collisage.at(1).value("barcode").isNull()) << "an empty level code is no code";
    // One carton at level 2 is 4 × 6 = 24 pieces.
    EXPECT_DOUBLE_EQ(stored->convertToPieces(2, 1), 24);
    ASSERT_EQ(stored->variants.size(), 1);
    EXPECT_EQ(stored->variants.first().barcode, "EAU-CITRON");
    // The notes keep the typed text first, then the alternative codes joined by |, then level 2's
    // extra code under its level number.
    EXPECT_EQ(stored->notes, "fragile\n[ALT_BARCODES]:6130000000024|6130000000031\n[COLLISAGE_ALT_BARCODES]:2:CARTON-ALT");
    // The level's extra code, kept only in notes, is found by barcode lookup.
    const auto match = ProductController::getProductByBarcode("CARTON-ALT", scopeOf(&AppProviders::instance().depotProvider()));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->product.id, saved->id);
}

TEST_F(ProductScreensTest, ADuplicateBarcodeIsRefusedWhateverKindOfCodeHoldsIt)
{
    // The existing product holds one code of each kind: main barcode, a notes code, a variant
    // code, and the level code LAIT-1-L1 that comes with its one level.
    Product other = makeProduct("Lait", "LAIT-1", 0, {12});
    other.notes = "[ALT_BARCODES]:LAIT-ALT";
    other.variants << ProductVariant{};
    other.variants.last().variantType = "Size";
    other.variants.last().variantValue = "1L";
    other.variants.last().barcode = "LAIT-VAR";
    const qint64 otherId = ProductController().addProduct(other, main_);
    // Each taken code is offered as an extra code on a new product whose own barcode is free.
    for (const char* taken : {"LAIT-1", "LAIT-1-L1", "LAIT-VAR", "LAIT-ALT"}) {
        ProductFormScreen form;
        type(form.field("name"), "Nouveau");
        type(form.field("barcode"), "NEW-1");
        type(form.field("purchasePrice"), "1");
        type(form.field("sellingPrice"), "2");
        form.categoryBox()->setCurrentIndex(0);
        form.extraBarcodes()->setCodes({taken});
        // The refusal message names the exact code that clashed.
        EXPECT_FALSE(await(form.save(), 20000)) << taken;
        EXPECT_EQ(lastMessage(&form), QStringLiteral("Barcode %1 already exists").arg(taken));
    }
    // No refused save left a product behind.
    EXPECT_EQ(sql("SELECT count(*) FROM products").scalar().toInt(), 1);

    // The edited product's own codes are its own.
    const auto stored = ProductController().getProductById(otherId, scopeOf(&AppProviders::instance().depotProvider()));
    // The edit form is built over the stored product, whose own codes must not count as
    // duplicates.
    ProductFormScreen edit(*stored);
    edit.categoryBox()->setCurrentIndex(0);
    type(edit.field("sellingPrice"), "120");
    EXPECT_TRUE(await(edit.save(), 20000)) << lastMessage(&edit).toStdString();
    EXPECT_DOUBLE_EQ(sql("SELECT selling_price FROM products WHERE id = @id", {{"id", otherId}}).scalar().toDouble(), 120);
}

TEST_F(ProductScreensTest, DuplicatingInSizesMakesEmptyCopiesAndRetiresTheSource)
{
    Product shirt = makeProduct("Chemise", "SHIRT", 10);
    shirt.reference = "REF";
    shirt.variants << ProductVariant{};
    shirt.variants.last().variantType = "Color";
    shirt.variants.last().variantValue = "Red";
    shirt.variants.last().barcode = "SHIRT-RED";
    const qint64 id = ProductController().addProduct(shirt, main_);

    ProductDetailsScreen details(id);
    details.show();
    ASSERT_TRUE(waitFor([&] { return !details.isLoading(); }, 10000));
    ASSERT_TRUE(details.product());
    // Two text sizes and one numeric size give three copies, in that order.
    const auto outcome = await(details.duplicateWithSizes({"S", "M"}, {40}), 30000);
    EXPECT_TRUE(outcome.errors.isEmpty()) << outcome.errors.join("; ").toStdString();
    ASSERT_EQ(outcome.created.size(), 3);
    EXPECT_TRUE(outcome.sourceDeactivated);
    const QStringList names{"Chemise S", "Chemise M", "Chemise 40"};
    QStringList codes;
    for (int n = 0; n < 3; ++n) {
        const Product& copy = outcome.created.at(n);
        EXPECT_EQ(copy.name, names.at(n));
        // Each copy gets a valid EAN-13 starting with 2, and the three must all differ.
        EXPECT_TRUE(ean13::isValid(copy.barcode) && copy.barcode.startsWith('2')) << copy.barcode.toStdString();
        codes << copy.barcode;
        EXPECT_DOUBLE_EQ(depotStock(copy.id, main_), 0) << "a size copy starts without stock";
    }
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), 3);
    const auto m = ProductController().getProductById(outcome.created.at(1).id);
    ASSERT_TRUE(m);
    // The size is appended to the SKU, reference, variant value and variant code, and added to the
    // tags; for M, SHIRT gives SKU-SHIRT-M.
    EXPECT_EQ(m->sku, "SKU-SHIRT-M");
    EXPECT_EQ(m->reference, "REF-M");
    EXPECT_TRUE(m->tags.contains("M"));
    ASSERT_EQ(m->variants.size(), 1);
    EXPECT_EQ(m->variants.first().variantValue, "Red M");
    EXPECT_EQ(m->variants.first().barcode, "SHIRT-RED-M");
    EXPECT_FALSE(sql("SELECT is_active FROM products WHERE id = @id", {{"id", id}}).scalar().toBool())
        << "the source is deactivated, not deleted";
    // The source keeps its 10 in stock, while each copy starts at 0.
    EXPECT_DOUBLE_EQ(depotStock(id, main_), 10);
}

TEST_F(ProductScreensTest, AdjustingOneCartonAddsItsPiecesAndRefusesAnOverdraw)
{
    // With levels of 6 and 4, one box at level 2 holds 6 × 4 = 24 pieces.
    Product water = makeProduct("Eau", "EAU", 5, {6, 4});
    const qint64 id = ProductController().addProduct(water, main_);
    const auto product = ProductController().getProductById(id, scopeOf(&AppProviders::instance().depotProvider()));
    ASSERT_TRUE(product);
    {
        AdjustStockDialog dialog(*product);
        EXPECT_FALSE(dialog.submitButton()->isEnabled()) << "no quantity yet";
        // Zero, negative, non-numeric and comma-decimal quantities each show the error and keep
        // submit disabled.
        for (const char* wrong : {"0", "-2", "abc", "1,5"}) {
            dialog.quantityField()->setText(wrong);
            EXPECT_EQ(dialog.errorText(), "Please enter a valid quantity") << wrong;
            EXPECT_FALSE(dialog.submitButton()->isEnabled()) << wrong;
        }
        dialog.quantityField()->setText("1");
        dialog.levelBox()->setCurrentIndex(2);
        EXPECT_EQ(dialog.levelBox()->currentText(), "Group 2 (box)");
        dialog.show();
        dialog.submit();
        ASSERT_TRUE(waitFor([&] { return !dialog.isBusy(); }, 10000));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // 5 pieces plus one box of 24 gives 29.
    EXPECT_DOUBLE_EQ(depotStock(id, main_), 5 + 24);
    const auto rows = history(id);
    ASSERT_FALSE(rows.isEmpty());
    // History records the pieces, 24, together with the level and a description naming 1.0 box.
    EXPECT_DOUBLE_EQ(rows.last().value("quantity").toDouble(), 24);
    EXPECT_EQ(rows.last().value("unit_level").toInt(), 2);
    EXPECT_EQ(rows.last().value("description").toString(), "Add Stock (1.0 box)");

    AdjustStockDialog overdraw(*product);
    overdraw.show();
    overdraw.quantityField()->setText("2");
    overdraw.levelBox()->setCurrentIndex(2);
    overdraw.setAdjustmentType("adjustment_remove");
    // Removing 2 boxes, 48 pieces, from 29 is refused, so the stock stays 29.
    overdraw.submit();
    ASSERT_TRUE(waitFor([&] { return !overdraw.isBusy(); }, 10000));
    EXPECT_TRUE(overdraw.isVisible()) << "the dialog stays open after a refusal";
    EXPECT_TRUE(lastMessage(&overdraw).startsWith("Error: ")) << lastMessage(&overdraw).toStdString();
    EXPECT_DOUBLE_EQ(depotStock(id, main_), 29);
}

TEST_F(ProductScreensTest, ThePriceCalculatorFollowsTypingOnly)
{
    ProductFormScreen form;
    QLineEdit* purchase = form.field("purchasePrice");
    // setText alone does not emit textEdited, and the calculator reacts to edits, so the signal is
    // emitted by hand.
    auto typed = [](QLineEdit* field, const QString& text) {
        field->setText(text);
        emit field->textEdited(text);
    };
    // With no tax or margin yet, a purchase price of 80 fills both selling and wholesale with
    // 80.00.
    typed(purchase, "80");
    EXPECT_EQ(form.field("sellingPrice")->text(), "80.00");
    EXPECT_EQ(form.field("wholesalePrice")->text(), "80.00");
    typed(form.field("taxRate"), "19");
    // A 25% margin on 80 gives selling 100.00, and 19% tax on that gives ttc 119.00; the margin
    // amount field stays blank.
    typed(form.field("marginPercentage"), "25");
    EXPECT_EQ(form.field("marginAmount")->text(), "");
    EXPECT_EQ(form.field("sellingPrice")->text(), "100.00");
    EXPECT_EQ(form.field("ttcPrice")->text(), "119.00");
    EXPECT_EQ(form.field("wholesalePrice")->text(), "80.00") << "a wholesale price already set stays";
    typed(form.field("sellingPrice"), "110");
    // Typing a selling price of 110 gives back the margin 110 − 80 = 30.00, which is 37.50% of 80.
    EXPECT_EQ(form.field("marginAmount")->text(), "30.00");
    EXPECT_EQ(form.field("marginPercentage")->text(), "37.50");
    form.field("marginPercentage")->setCursorPosition(0);
    // The typed selling price stays as typed, 110 without decimals; only the derived fields are
    // formatted.
    EXPECT_EQ(form.field("sellingPrice")->text(), "110") << "moving the cursor recalculates nothing";
    // 10.125 rounds up to 10.13.
    EXPECT_EQ(PriceCalculator::format(10.125), "10.13");
}

TEST_F(ProductScreensTest, AlternativeCodesAndPicturesEditors)
{
    ExtraBarcodesEditor editor;
    QStringList duplicates;
    QObject::connect(&editor, &ExtraBarcodesEditor::duplicateEntered, [&](const QString& c) { duplicates << c; });
    editor.addField();
    editor.fields().at(0)->setText("111");
    // enterField stands for pressing enter in the field at that index.
    editor.enterField(0);
    ASSERT_EQ(editor.fields().size(), 2) << "enter in the last field adds one";
    editor.fields().at(1)->setText(" 111 ");
    // The second value, once trimmed, repeats the first: duplicateEntered fires with the trimmed
    // code and no field is added.
    editor.enterField(1);
    EXPECT_EQ(duplicates, QStringList{"111"});
    EXPECT_EQ(editor.fields().size(), 2);

    // Blank and repeated paths are dropped, leaving three.
    ImagePickerWidget picker({"a.png", " ", "a.png", "b.png", "c.png"});
    EXPECT_EQ(picker.images(), (QStringList{"a.png", "b.png", "c.png"}));
    // Four more would make seven, but only two fit under the cap of 5.
    picker.addFiles({"d.png", "e.png", "f.png", "g.png"});
    EXPECT_EQ(picker.images().size(), 5);
    EXPECT_EQ(picker.countText(), "Maximum 5 images (5/5)");
    picker.removeImage("b.png");
    EXPECT_EQ(picker.images(), (QStringList{"a.png", "c.png", "d.png", "e.png"})) << "removed by its path";
}

TEST_F(ProductScreensTest, TheListShowsFiltersSortsAndRemembersItsColumns)
{
    // Both layout preferences are cleared so the default layout applies and the saved order can be
    // checked at the end.
    SharedPreferencesService::instance().remove(productgrid::kOrderPreference);
    SharedPreferencesService::instance().remove(productgrid::kHiddenPreference);
    Product zeste = makeProduct("Zeste", "Z1", 3);
    ProductController().addProduct(zeste, main_);
    Product used = makeProduct("Abricot", "A1", 0);
    // Abricot has no stock and an alert of 0.
    used.minStockAlert = 0;
    ProductController().addProduct(used, main_);
    ProductListScreen screen;
    screen.resize(1400, 800);
    screen.show();
    // The list loads in the background, so the test polls until both rows are in.
    ASSERT_TRUE(waitFor([&] { return screen.isLoaded() && screen.model()->rowCount() == 2; }, 10000));
    const auto stats = screen.statistics();
    ASSERT_EQ(stats.size(), 6);
    EXPECT_EQ(stats.at(0).second, "2");
    // Of the 6 statistics, the first counts both products and the third only one.
    EXPECT_EQ(stats.at(2).second, "1");
    QTableView* grid = screen.grid();
    const int name = screen.model()->columnOf("name");
    grid->sortByColumn(name, Qt::AscendingOrder);
    EXPECT_EQ(screen.model()->productAt(0).name, "Abricot");
    EXPECT_TRUE(grid->isColumnHidden(screen.model()->columnOf("sku")));
    // Clicking the third statistic filters the grid down to Abricot, the zero-stock product;
    // clicking the first shows both again.
    screen.clickStatistic(2);
    ASSERT_EQ(screen.model()->rowCount(), 1);
    EXPECT_EQ(screen.model()->productAt(0).name, "Abricot");
    screen.clickStatistic(0);
    EXPECT_EQ(screen.model()->rowCount(), 2);

    productgrid::Layout layout = screen.layoutPrefs();
    layout.hidden.removeAll("sku");
    // sku is shown and moved to the front. After applyLayout, actions is still last and the new
    // order is saved to preferences.
    layout.order.move(layout.order.indexOf("sku"), 0);
    screen.applyLayout(layout);
    EXPECT_FALSE(grid->isColumnHidden(screen.model()->columnOf("sku")));
    EXPECT_EQ(grid->horizontalHeader()->logicalIndex(0), screen.model()->columnOf("sku"));
    EXPECT_EQ(grid->horizontalHeader()->logicalIndex(grid->horizontalHeader()->count() - 1), screen.model()->columnOf("actions"));
    EXPECT_EQ(SharedPreferencesService::instance().getStringList(productgrid::kOrderPreference)->first(), "sku");
}

TEST_F(ProductScreensTest, ScreenshotsInFrenchAndArabic)
{
    Product p = makeProduct("Huile d'olive 1L", "6130000000055", 7, {6});
    // Stock 7 sits under an alert of 10, and the expiry is three days ahead.
    p.minStockAlert = 10;
    p.expiryDate = QDateTime::currentDateTime().addDays(3);
    const qint64 id = ProductController().addProduct(p, main_);
    SharedPreferencesService::instance().remove(productgrid::kOrderPreference);
    SharedPreferencesService::instance().remove(productgrid::kHiddenPreference);
    const QString folder = qEnvironmentVariable("QUILL_SCREENSHOT_DIR");
    // Each language builds the list, details, form and dialog. Images are saved only when
    // QUILL_SCREENSHOT_DIR is set, while the grab check always runs.
    for (const char* language : {"fr", "ar"}) {
        AppLocalizations::setActive(language);
        ProductListScreen list;
        list.resize(1400, 820);
        list.show();
        ASSERT_TRUE(waitFor([&] { return list.isLoaded() && list.model()->rowCount() == 1; }, 10000));
        ProductDetailsScreen details(id);
        details.resize(900, 900);
        details.show();
        ASSERT_TRUE(waitFor([&] { return !details.isLoading(); }, 10000));
        const auto stored = ProductController().getProductById(id, scopeOf(&AppProviders::instance().depotProvider()));
        ProductFormScreen form(*stored);
        form.resize(1000, 1400);
        form.show();
        AdjustStockDialog dialog(*stored);
        dialog.show();
        // Pending events run so the widgets are laid out and painted before they are grabbed.
        processEvents();
        if (!folder.isEmpty()) {
            list.grab().save(QDir(folder).filePath(QStringLiteral("list_%1.png").arg(language)));
            details.grab().save(QDir(folder).filePath(QStringLiteral("details_%1.png").arg(language)));
            form.grab().save(QDir(folder).filePath(QStringLiteral("form_%1.png").arg(language)));
            dialog.grab().save(QDir(folder).filePath(QStringLiteral("adjust_%1.png").arg(language)));
        }
        EXPECT_FALSE(list.grab().isNull());
    }
    AppLocalizations::setActive("en");
}

TEST(ProductTableModelTest, FiltersAndSortsOnRowsHeldOnce)
{
    ProductListModel source;
    QList<Product> products;
    for (const auto& [name, stock, price] : QList<std::tuple<QString, double, double>>{
             {"beta", 0, 30}, {"Alpha", 3, 10}, {"gamma", 9, 20}}) {
        Product p = listed(name, stock, 5);
        // Ids 1 to 3 follow list order.
        p.id = products.size() + 1;
        p.sellingPrice = price;
        products << p;
    }
    source.reset(products);
    ProductTableModel model(&source);
    QAbstractItemModelTester tester(&model);
    model.setColumns(productgrid::builtKeys(false));
    const int name = model.columnOf("name"), price = model.columnOf("sellingPrice"), stock = model.columnOf("stockQuantity");
    model.sort(name, Qt::AscendingOrder);
    EXPECT_EQ(model.productAt(0).name, "Alpha");
    EXPECT_EQ(model.productAt(2).name, "gamma");
    // Price descending puts beta, at 30, first; it shows as "DZD 30.00" with stock tone 0 for its
    // zero stock.
    model.sort(price, Qt::DescendingOrder);
    EXPECT_EQ(model.productAt(0).name, "beta");
    EXPECT_EQ(model.index(0, price).data().toString(), "DZD 30.00");
    EXPECT_EQ(model.index(0, stock).data(ProductTableModel::ToneRole).toInt(), 0);
    // A product without a category reads as "Uncategorized".
    EXPECT_EQ(model.index(0, model.columnOf("category")).data().toString(), "Uncategorized");
    ProductListFilter low;
    low.lowStock = true;
    // Low stock keeps only Alpha, whose 3 is under its alert of 5; beta at 0 and gamma at 9 are
    // left out.
    model.setFilter(low);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.productAt(0).name, "Alpha");
    EXPECT_FALSE(model.flags(model.index(0, stock)) & Qt::ItemIsEditable) << "stock cannot be saved from the grid";
    QList<Product> asked;
    QObject::connect(&model, &ProductTableModel::editRequested, [&](const Product& p) { asked << p; });
    // setData accepts 12.5 and passes the product, with that price, out through editRequested.
    // "12,5" is refused and raises nothing, so there is one request in all.
    EXPECT_TRUE(model.setData(model.index(0, price), "12.5"));
    EXPECT_FALSE(model.setData(model.index(0, price), "12,5")) << "a point is the decimal separator";
    ASSERT_EQ(asked.size(), 1);
    EXPECT_DOUBLE_EQ(asked.first().sellingPrice, 12.5);
}
