/*
 * Tests ProductProvider against the database: stock adjustments, direct stock setting, transfers
 * between depots, adding, deleting and reactivating products, the order in which overlapping loads
 * decide the list, search, and the favourite toggle. The fixture makes a main and an annex depot
 * and a depot provider loaded for the main one. Every provider call returns a future that the test
 * awaits, while the product list is sometimes reloaded in the background and has to be polled with
 * waitFor.
 */
#include "core/database/sql_error.h"
#include "features/product/providers/product_provider.h"
#include "catalogue_test_support.h"

class ProductProviderTest : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        mainDepot = insertDepot("Main");
        otherDepot = insertDepot("Annex");
        depots = loadedDepots(mainDepot);
    }

    // Adds through the provider's controller, in the main depot unless another is given.
    qint64 add(Product p, std::optional<qint64> depot = std::nullopt)
    {
        return provider.controller().addProduct(p, depot ? depot : mainDepot);
    }

    void adjust(qint64 id, const QString& type, double quantity, int level = 0, std::optional<qint64> depot = {})
    {
        await(provider.adjustStock(depots.get(), id, type, "note", depot.value_or(mainDepot), quantity, level));
    }

    // Returns the message of the thrown error, or an empty string when the adjustment succeeds.
    QString adjustError(qint64 id, const QString& type, double quantity, int level = 0)
    {
        try {
            adjust(id, type, quantity, level);
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    }

    ProductProvider provider;
    std::unique_ptr<DepotProvider> depots;
    qint64 mainDepot = 0;
    qint64 otherDepot = 0;
};

TEST_F(ProductProviderTest, AdjustStockKeepsTheTablesConsistent)
{
    // Three pieces in stock, packed 6 to a pack and 12 packs to a carton.
    const qint64 id = add(makeProduct("Lait", "L1", 3, {6, 12}));
    adjust(id, "adjustment_remove", 3);
    EXPECT_EQ(depotStock(id, mainDepot), 0);
    EXPECT_EQ(storeTotal(id), 0);
    // The message shows the stock the removal would leave, 0 − 4 = −4.0; the provider's error
    // carries the same text with a prefix, and the stock stays at 0.
    EXPECT_EQ(adjustError(id, "adjustment_remove", 4),
              QString("Insufficient stock for product %1 in depot %2: -4.0").arg(id).arg(mainDepot));
    EXPECT_EQ(*provider.error(),
              QString("Failed to adjust stock: Insufficient stock for product %1 in depot %2: -4.0").arg(id).arg(mainDepot));
    EXPECT_EQ(depotStock(id, mainDepot), 0);

    adjust(id, "adjustment_add", 2, 2);
    // Level 2 multiplies through both levels: 2 × 12 × 6 = 144 pieces.
    EXPECT_EQ(depotStock(id, mainDepot), 144) << "2 cartons of 12 packs of 6";
    adjust(id, "adjustment_add", 1, 1, otherDepot);
    EXPECT_EQ(depotStock(id, otherDepot), 6);
    // Main's 144 plus annex's 6 (one pack).
    EXPECT_EQ(storeTotal(id), 150);
    adjust(id, "SALE", 4);
    adjust(id, "sale", 1);
    adjust(id, "Adjustment_remove", 1);
    EXPECT_EQ(depotStock(id, mainDepot), 142);

    const auto rows = history(id);
    // Each successful call writes one history row in call order, and the quantity recorded is in
    // pieces; failed calls write none.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0]["change_type"].toString(), "adjustment_remove");
    EXPECT_EQ(rows[0]["quantity"].toDouble(), -3);
    EXPECT_EQ(rows[1]["quantity"].toDouble(), 144);
    EXPECT_EQ(rows[1]["unit_level"].toInt(), 2);
    EXPECT_EQ(rows[1]["depot_id"].toLongLong(), mainDepot);
    EXPECT_EQ(rows[3]["quantity"].toDouble(), -4);
    EXPECT_EQ(rows[5]["quantity"].toDouble(), 1);

    for (double bad : {0.0, -2.0}) {
        EXPECT_EQ(adjustError(id, "adjustment_add", bad), "Quantity must be positive");
        EXPECT_EQ(*provider.error(), "Failed to adjust stock: Quantity must be positive");
    }
    // The refused quantities left the history at six rows.
    EXPECT_EQ(history(id).size(), 6);
    EXPECT_EQ(adjustError(9999, "adjustment_add", 1), "Product 9999 not found");
}

TEST_F(ProductProviderTest, AFailedRemovalLeavesNoStockRowAndWeighedProductsKeepTheirQuantity)
{
    const qint64 id = add(makeProduct("Huile", "H1", 0));
    EXPECT_FALSE(adjustError(id, "adjustment_remove", 1).isEmpty());
    try {
        await(provider.adjustStock(depots.get(), id, "adjustment_remove", "", otherDepot, 1));
    } catch (const std::exception&) {
    }
    // The failed removal in the annex must not leave behind an empty stock row for the product.
    EXPECT_FALSE(hasStockRow(id, otherDepot));
    await(provider.adjustStock(depots.get(), id, "adjustment_add", "", otherDepot, 2));
    EXPECT_EQ(depotStock(id, otherDepot), 2);

    Product cheese = makeProduct("Fromage", "F1", 0, {10});
    cheese.isWeighted = true;
    const qint64 w = add(cheese);
    adjust(w, "adjustment_add", 1.5, 1);
    // A weighted product is not multiplied by its level factor: 1.5 stays 1.5, though the history
    // row still records level 1.
    EXPECT_EQ(depotStock(w, mainDepot), 1.5);
    EXPECT_EQ(history(w).first()["unit_level"].toInt(), 1);

    // The warehouse list reloads after the adjustment, in the background.
    ASSERT_TRUE(waitFor([&] { return provider.products().size() == 2; }));
}

TEST_F(ProductProviderTest, GetStockCountsInTheLevelAndTransfersMoveCumulativePieces)
{
    const qint64 id = add(makeProduct("Jus", "J1", 0, {6, 4}));
    await(provider.loadDZDProducts(mainDepot, 1000));
    ASSERT_EQ(provider.products().size(), 1);
    // Holding the products table keeps the write waiting, so the loading state can be seen while
    // it runs.
    TableHold hold(*connection(), "products");
    QFuture<void> set = provider.setDepotStock(depots.get(), id, mainDepot, 3, 2);
    EXPECT_TRUE(provider.isLoading()) << "held while the write runs";
    hold.release();
    await(set);
    EXPECT_FALSE(provider.isLoading());
    // 3 cartons × 4 packs × 6 pieces = 72.
    EXPECT_EQ(depotStock(id, mainDepot), 72);
    EXPECT_EQ(provider.products().first().stockQuantity, 72) << "the row shows the change before the reload";
    EXPECT_EQ(*await(provider.getStock(id, mainDepot, 0)), 72);
    // The stock is divided by the pieces in the asked level: 72 / 6 = 12 packs, 72 / 24 = 3
    // cartons; a depot with no stock row gives no value.
    EXPECT_EQ(*await(provider.getStock(id, mainDepot, 1)), 12);
    EXPECT_EQ(*await(provider.getStock(id, mainDepot, 2)), 3);
    EXPECT_FALSE(await(provider.getStock(id, otherDepot, 0)).has_value());

    // Moves 48 pieces, two 24-piece cartons, from main to annex; the store total stays 72.
    await(provider.transferStock(depots.get(), mainDepot, 2, id, 2, otherDepot, 1));
    EXPECT_EQ(depotStock(id, mainDepot), 24);
    EXPECT_EQ(depotStock(id, otherDepot), 48);
    EXPECT_EQ(storeTotal(id), 72);
    EXPECT_FALSE(provider.isLoading());
    EXPECT_EQ(provider.products().first().stockQuantity, 24);
    ASSERT_TRUE(waitFor([&] { return provider.products().size() == 1; })) << "the source warehouse's list is reloaded";

    // Three cartons are 72 pieces, more than the 48 the annex holds; the stock there is left
    // unchanged.
    EXPECT_THROW(await(provider.transferStock(depots.get(), otherDepot, 2, id, 3, mainDepot, 1)), std::runtime_error);
    EXPECT_EQ(*provider.error(), "Insufficient stock in source depot");
    EXPECT_EQ(depotStock(id, otherDepot), 48);
}

TEST_F(ProductProviderTest, WritesReloadAndAuditDeletionFallsBackOnlyOnReferences)
{
    Product p = makeProduct("Café", "C1", 4);
    const qint64 id = await(provider.addProduct(depots.get(), p));
    ASSERT_TRUE(waitFor([&] { return provider.products().size() == 1; }));
    EXPECT_FALSE(provider.isLoading());
    EXPECT_EQ(provider.getCachedProductName(id), "Café");
    EXPECT_FALSE(provider.getCachedProductName(-1).has_value());
    // Unknown ids, -1 included, give no cached name.
    EXPECT_FALSE(provider.getCachedProductName(77).has_value());

    // Stock history refers to the product: it is deactivated, not deleted.
    adjust(id, "adjustment_add", 1);
    // The history row written above refers to the product, so the product is deactivated rather
    // than deleted and drops out of the list.
    await(provider.deleteProduct(depots.get(), id));
    EXPECT_FALSE(sql("SELECT is_active FROM products WHERE id = @p", {{"p", id}}).scalar().toBool());
    EXPECT_TRUE(provider.products().isEmpty());
    EXPECT_FALSE(provider.isLoading());

    auto inactive = await(provider.fetchInactiveProducts());
    ASSERT_EQ(inactive.size(), 1);
    await(provider.reactivateProduct(depots.get(), inactive.first()));
    ASSERT_TRUE(waitFor([&] { return provider.products().size() == 1; }));

    // Any other refusal reaches the caller and changes nothing.
    sql("CREATE OR REPLACE FUNCTION refuse_delete() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN RAISE EXCEPTION 'deletion refused'; END; $$");
    sql("CREATE TRIGGER trg_refuse BEFORE DELETE ON products FOR EACH ROW EXECUTE FUNCTION refuse_delete()");
    // This product has no stock history, so its deletion reaches the trigger, which refuses it.
    const qint64 other = await(provider.addProduct(depots.get(), p = makeProduct("Thé", "T1", 0)));
    try {
        await(provider.deleteProduct(depots.get(), other));
        ADD_FAILURE() << "the refusal must reach the caller";
    } catch (const SqlError& error) {
        // The trigger's error is not a foreign-key violation, so it is passed on instead of
        // leading to deactivation.
        EXPECT_FALSE(error.isForeignKeyViolation());
    }
    sql("DROP TRIGGER trg_refuse ON products");
    EXPECT_TRUE(sql("SELECT is_active FROM products WHERE id = @p", {{"p", other}}).scalar().toBool());
    EXPECT_TRUE(provider.error()->contains("deletion refused"));
    EXPECT_FALSE(provider.isLoading());

    await(provider.deleteProduct(depots.get(), other));
    // Once the trigger is gone, a product with no references is removed outright.
    EXPECT_TRUE(sql("SELECT 1 FROM products WHERE id = @p", {{"p", other}}).isEmpty());
}

TEST_F(ProductProviderTest, TheLoadAskedForLastWinsAndFavouritesRollBack)
{
    add(makeProduct("Un", "U1", 1));
    add(makeProduct("Deux", "D1", 1), otherDepot);
    // The first load is still running when the second is asked for: the
    // second decides the list, whichever finishes first.
    TableHold hold(*connection(), "products");
    // The first load asks for all depots and the second for one; the second is the one asked for
    // last, so its one-depot list must stand even if the first finishes after it.
    QFuture<void> first = provider.loadProducts(depots.get(), true);
    QFuture<void> second = provider.loadProducts(depots.get(), false);
    EXPECT_TRUE(provider.isLoading());
    hold.release();
    await(second);
    await(first);
    EXPECT_FALSE(provider.allDepots());
    EXPECT_EQ(provider.products().size(), 1);
    EXPECT_FALSE(provider.isLoading());

    await(provider.loadProducts(depots.get(), true));
    EXPECT_EQ(provider.products().size(), 2);
    await(provider.searchProducts(depots.get(), "deux"));
    EXPECT_EQ(provider.products().size(), 1) << "the all-warehouses choice widens the search";
    // A blank search gives an empty list.
    await(provider.searchProducts(depots.get(), "   "));
    EXPECT_TRUE(provider.products().isEmpty());

    Product ghost = makeProduct("Ghost", "G0");
    ghost.id = 5555;
    ghost.tags = {"favorable"};
    // The product does not exist, so the toggle fails and the product keeps its tags.
    EXPECT_THROW(await(provider.toggleFavorable(depots.get(), ghost)), std::runtime_error);
    EXPECT_EQ(ghost.tags, QStringList({"favorable"}));

    Product un = *await(provider.getProductById(depots.get(), 1));
    // The toggle returns true as the tag is added, and the stored product shows it.
    EXPECT_TRUE(await(provider.toggleFavorable(depots.get(), un)));
    EXPECT_TRUE(provider.controller().getProductById(1)->isFavorable());
}
