// The lines grid model, the form's figures and the average-cost update.
#include "app/app_providers.h"
#include "core/data/transaction_controller.h"
#include "features/depot/providers/depot_provider.h"
#include "features/facturation/dialogs/form/average_cost_dialog.h"
#include "features/facturation/providers/document_form_figures.h"
#include "features/facturation/widgets/form/document_lines_model.h"
#include "features/product/providers/product_provider.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(DocumentFormLines, TheModelMergesProductsEditsCellsAndKeepsItsShape)
{
    DocumentLinesModel model;
    // In fatal mode, QAbstractItemModelTester aborts as soon as an add, edit or removal below
    // breaks Qt's model rules for rows, columns or signals.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int changes = 0;
    // Counts every linesChanged emission. The final check only needs more than six of them across
    // all the calls below, not an exact number.
    QObject::connect(&model, &DocumentLinesModel::linesChanged, [&] { ++changes; });

    EXPECT_EQ(model.columnKeys(), QStringList({"lineNumber", "productName", "quantity", "unitPrice", "total",
                                               "productId", "isFake"}));
    model.addProduct(7, "Lait", "1 L", QString("613"), 100, 0);
    // The same product id added again is merged into the first row rather than added as a new one:
    // the second add reports merged with quantity 2.
    const DocumentLinesModel::Added again = model.addProduct(7, "Lait", "1 L", QString("613"), 100, 0);
    EXPECT_TRUE(again.merged);
    EXPECT_DOUBLE_EQ(again.quantity, 2);
    // A third add, with the third and fourth arguments left empty, still goes into the same row
    // and brings the quantity to 3.
    EXPECT_EQ(model.addProduct(7, "Lait", {}, std::nullopt, 100, 0).quantity, 3);
    // A custom line always gets its own row, which gives two rows: the merged product and "Pose".
    model.addCustom("Pose", "", 1.5, 40, 19);
    ASSERT_EQ(model.rowCount(), 2);

    // A quantity with decimals shows them; money shows two decimals.
    const int quantity = model.columnOf("quantity");
    // The quantity becomes 2.5 and is shown without trailing zeros, while the total 100 × 2.5 =
    // 250 is shown with two decimals and the currency.
    ASSERT_TRUE(model.setData(model.index(0, quantity), 2.5));
    EXPECT_EQ(model.index(0, quantity).data().toString(), "2.5");
    EXPECT_EQ(model.index(0, model.columnOf("total")).data().toString().remove(QChar(0x200E)), "250.00 DZD");
    // The total is derived from the other cells, so it cannot be edited.
    EXPECT_FALSE(model.flags(model.index(0, model.columnOf("total"))) & Qt::ItemIsEditable);
    // The custom line is marked as fake and has no product id, not even a zero.
    EXPECT_EQ(model.index(1, model.columnOf("isFake")).data().toString(), "true");
    EXPECT_FALSE(model.index(1, model.columnOf("productId")).data().isValid());

    // A discount and a tax edited on the line, then a merge: price × qty × 0.9 × 1.19.
    model.setVisibleKeys({"productName", "discountPercentage", "taxRate", "quantity"});
    EXPECT_EQ(model.columnKeys().first(), "productName");
    // The discount is given as a number and the tax as text; the total below shows that both were
    // taken into account.
    model.setData(model.index(0, model.columnOf("discountPercentage")), 10);
    model.setData(model.index(0, model.columnOf("taxRate")), "19");
    // The merge adds 1 to the edited 2.5 and keeps the line's discount and tax: 100 × 3.5 = 350,
    // then 350 × 0.9 = 315, then 315 × 1.19 = 374.85.
    model.addProduct(7, "Lait", {}, std::nullopt, 100, 0);
    EXPECT_NEAR(model.lines().at(0).total, 100 * 3.5 * 0.9 * 1.19, 1e-9);

    const QList<DocumentLine> lines = model.documentLines();
    // Lines are numbered from 1, so the second row is number 2.
    EXPECT_EQ(lines.at(1).lineNumber, 2);
    EXPECT_FALSE(lines.at(1).productId);
    // Removing row 0 leaves only the custom line.
    model.removeLine(0);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_GT(changes, 6);
}

TEST(DocumentFormLines, TheFiguresFollowTheDocumentModelAndThePayment)
{
    // A single line of 10 × 100, so the total before any discount is 1000.
    DocumentLine line;
    line.quantity = 10;
    line.unitPrice = 100;
    const QList<DocumentLine> lines{line};
    struct Case
    {
        const char* discount;
        bool percent;
        const char* amount;
        double total, applied, remaining, change;
    } cases[] = {
        {"", false, "", 1000, 1000, 0, 0},
        {"", false, "0", 1000, 0, 1000, 0},
        {"", false, "1200", 1000, 1000, 0, 200},
        {"", false, "400", 1000, 400, 600, 0},
        {"10", true, "", 900, 900, 0, 0},
        {"10", false, "", 990, 990, 0, 0},
        {"12,5", false, "abc", 1000, 1000, 0, 0},
    };
    // With an empty amount, the whole total counts as paid. "0" pays nothing, so 1000 remains.
    // "1200" is capped at 1000 and gives 200 in change. A discount of 10 gives 900 when it is a
    // percent and 990 when it is an amount. The "12,5" discount leaves the total at 1000, and the
    // unreadable amount "abc" counts as fully paid, just like an empty one.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.discount) + (c.percent ? "%" : " DA") + " / " + c.amount);
        const documentform::Figures f = documentform::compute(lines, c.discount, c.percent, c.amount);
        EXPECT_DOUBLE_EQ(f.total, c.total);
        EXPECT_DOUBLE_EQ(f.applied, c.applied);
        EXPECT_DOUBLE_EQ(f.remaining, c.remaining);
        EXPECT_DOUBLE_EQ(f.change, c.change);
        // The stored document reads the same total.
        DocumentBase d;
        d.lines = lines;
        // The entered discount is turned into a percentage, so the stored document reaches the
        // same total: an amount of 10 on 1000 becomes 1%, and 1000 × 0.99 = 990.
        d.discountPercentage = documentform::discountPercentage(lines, c.discount, c.percent);
        EXPECT_DOUBLE_EQ(d.totalTtc(), c.total);
    }
    // The second argument decides the result for invoices: 1 gives partially paid and 0 gives
    // paid. A delivery note gives delivered even with 5, and a sales order gives approved.
    EXPECT_EQ(documentform::statusAfterTransaction(DocumentType::salesInvoice, 1), DocumentStatus::partiallyPaid);
    EXPECT_EQ(documentform::statusAfterTransaction(DocumentType::purchaseInvoice, 0), DocumentStatus::paid);
    EXPECT_EQ(documentform::statusAfterTransaction(DocumentType::deliveryNote, 5), DocumentStatus::delivered);
    EXPECT_EQ(documentform::statusAfterTransaction(DocumentType::salesOrder, 0), DocumentStatus::approved);
}

TEST(DocumentFormLines, TheAverageCost)
{
    struct Case
    {
        double price, stock, unitPrice, quantity, expected;
    } cases[] = {
        {100, 10, 120, 10, 110},  // (1000 + 1200) / 20
        {100, 0, 120, 5, 120},    // nothing in stock: the purchase's price
        {100, -4, 120, 4, 120},   // a negative stock weighs nothing either
        {100, -3, 130, 10, 130},
    };
    // In the last case the stock is again negative, so it counts as nothing and the purchase price
    // of 130 comes back unchanged.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(documentform::averageCost(c.price, c.stock, c.unitPrice, c.quantity), c.expected)
            << c.stock;

    Product p;
    p.purchasePrice = 100;
    p.sellingPrice = 150;
    // Level 1 holds 12 units per group, so it gets 110 × 12 = 1320. Level 2 has no
    // quantityPerGroup and gets the unit price 110.
    p.collisage = {QVariantMap{{"level", 1}, {"quantityPerGroup", 12}}, QVariantMap{{"level", 2}}};
    const Product changed = AverageCostDialog::withPrices(p, 110, "");
    EXPECT_DOUBLE_EQ(changed.purchasePrice, 110);
    EXPECT_DOUBLE_EQ(changed.sellingPrice, 150);  // emptied field: unchanged
    EXPECT_DOUBLE_EQ(changed.collisage.at(0).value("purchasePrice").toDouble(), 1320);
    EXPECT_DOUBLE_EQ(changed.collisage.at(1).value("purchasePrice").toDouble(), 110);
    // A selling price typed as text is parsed and replaces the old one.
    EXPECT_DOUBLE_EQ(AverageCostDialog::withPrices(p, 110, "175.5").sellingPrice, 175.5);
}

class AverageCostDialogTest : public DatabaseTest
{
public:
    // Sets up the service schema through TransactionController once for the whole suite, after the
    // base database set-up.
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        TransactionController().initServiceSchema();
    }
};

TEST_F(AverageCostDialogTest, TheProductChangesOnlyWhenItsStoreSucceeded)
{
    // Emptying these tables and restarting their identities gives a single depot, 'Main', and a
    // fresh id for the inserted product. CASCADE also empties the tables that refer to them.
    connection()->execute("TRUNCATE products, product_depot_stock, depots RESTART IDENTITY CASCADE");
    connection()->execute("INSERT INTO depots (name) VALUES ('Main')");
    const qint64 id = connection()
                          ->execute("INSERT INTO products (name, category_id, purchase_price, selling_price, "
                                    "reference) VALUES ('Lait', 1, 100, 150, 'REF-1') RETURNING id")
                          .scalar()
                          .toLongLong();
    AppProviders& providers = AppProviders::instance();
    // The depots are loaded before the dialogs are given the depot provider.
    providers.depotProvider().loadDepots();
    ProductProvider& products = providers.productProvider();

    Product product;
    product.id = id;
    product.name = "Lait";
    product.reference = "REF-1";
    product.purchasePrice = 100;
    product.sellingPrice = 150;
    product.stockQuantity = 10;

    // A product that cannot be stored (it is gone): the dialog stays open
    // and its record keeps the old prices.
    Product gone = product;
    // No row has this id, so storing this product fails.
    gone.id = id + 1000;
    AverageCostDialog failing(gone, 120, 10, products, &providers.depotProvider(), "DZD");
    // 10 in stock at 100 plus 10 bought at 120 gives (1000 + 1200) / 20 = 110.
    EXPECT_DOUBLE_EQ(failing.newPurchasePrice(), 110);
    failing.show();
    failing.updateButton()->click();
    // Storing runs asynchronously, so the test waits up to 10 s for it to end. After a failure the
    // dialog stays open and its product keeps the price of 100.
    ASSERT_TRUE(waitFor([&] { return !failing.isStoring(); }, 10000));
    EXPECT_TRUE(failing.isVisible());
    EXPECT_DOUBLE_EQ(failing.product().purchasePrice, 100);

    AverageCostDialog dialog(product, 120, 10, products, &providers.depotProvider(), "DZD");
    bool updated = false;
    QObject::connect(&dialog, &AverageCostDialog::productUpdated, [&] { updated = true; });
    dialog.show();
    // The selling price typed here must reach the database together with the new purchase price of
    // 110, once productUpdated has fired and the dialog has closed.
    dialog.sellingPriceField()->setText("170");
    dialog.updateButton()->click();
    ASSERT_TRUE(waitFor([&] { return updated; }, 10000));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_DOUBLE_EQ(
        connection()->execute("SELECT purchase_price FROM products WHERE id = @id", {{"id", id}}).scalar().toDouble(),
        110);
    EXPECT_DOUBLE_EQ(
        connection()->execute("SELECT selling_price FROM products WHERE id = @id", {{"id", id}}).scalar().toDouble(),
        170);
}
