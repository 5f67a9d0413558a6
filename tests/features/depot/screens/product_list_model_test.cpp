/*
 * Checks that the provider's product list behaves as a well-formed Qt item model, both while one
 * depot's products load and when a single stock edit arrives. The fixture creates one depot and a
 * depot provider for it. The test adds five products, loads them, and counts resets and changed
 * rows through signal connections. It then sets one product's stock and waits for the reload that
 * follows in the background.
 */
#include "features/product/catalogue_test_support.h"
#include "features/product/providers/product_provider.h"

#include <QAbstractItemModelTester>

// The holder's product list as a Qt item model: one reset per load, one
// changed row per single edit, checked by the model tester throughout.
class ProductListModelTest : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        mainDepot = insertDepot("Main");
        depots = loadedDepots(mainDepot);
    }
    // Adds through the provider's own controller into the main depot and returns the new product
    // id.
    qint64 add(Product p) { return provider.controller().addProduct(p, mainDepot); }

    ProductProvider provider;
    std::unique_ptr<DepotProvider> depots;
    qint64 mainDepot = 0;
};

TEST_F(ProductListModelTest, TheListIsAnItemModelThatChangesOneRowPerEdit)
{
    // The third argument runs from 0 to 4; P0, made with 0, is the product later expected at the
    // out stock level.
    for (int n = 0; n < 5; ++n) add(makeProduct(QString("P%1").arg(n), QString("B%1").arg(n), n));
    ProductListModel* model = provider.model();
    // Fatal mode stops the test at the first model-consistency violation seen during any of the
    // signals below.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int resets = 0, changedRows = 0;
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) { changedRows += to.row() - from.row() + 1; });
    await(provider.loadDZDProducts(mainDepot, 100));
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(model->rowCount(), 5);
    // The row is found with rowOf from the id, so the check does not rely on the order the rows
    // were loaded in.
    const QModelIndex zero = model->index(model->rowOf(sql("SELECT id FROM products WHERE barcode = 'B0'")
                                                           .scalar().toLongLong()));
    EXPECT_EQ(zero.data(ProductListModel::StockLevelRole).toInt(), int(ProductListModel::out));
    EXPECT_EQ(zero.data(ProductListModel::NameRole).toString(), "P0");

    const qint64 id = zero.data(ProductListModel::IdRole).toLongLong();
    await(provider.setDepotStock(depots.get(), id, mainDepot, 9));
    EXPECT_EQ(changedRows, 1) << "one row, no reset, before the reload";
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model->index(model->rowOf(id)).data(ProductListModel::StockRole).toDouble(), 9);
    // waitFor polls until a second reset is seen, and the stock must still read 9 after that
    // reload.
    ASSERT_TRUE(waitFor([&] { return resets == 2; })) << "then one reload, in the background";
    EXPECT_EQ(model->index(model->rowOf(id)).data(ProductListModel::StockRole).toDouble(), 9);
    EXPECT_FALSE(provider.isLoading());
}
