/*
 * Runs ProductionProvider against the catalogue database for one depot holding two raw materials
 * and one finished product. Tests create recipes and orders through the provider and then complete
 * those orders. They check depot stock rows, stock_history, provider movements and the provider's
 * totals and counts. Each provider call returns a future; settle waits for it and gives back the
 * failure text, or nothing on success. Errors are expected as exact message texts.
 */
#include "features/product/catalogue_test_support.h"
#include "features/product/controllers/product_controller.h"
#include "features/production/production_test_support.h"
#include "features/production/providers/production_provider.h"

namespace {

class ProductionTest : public CatalogueTest
{
protected:
    // Flour costs 40 and sugar 10 to buy, and bread sells at 30. These are the prices behind the
    // cost figures below. The provider is loaded only after the products exist, so its product
    // list includes them.
    void SetUp() override
    {
        CatalogueTest::SetUp();
        depot = insertDepot("Atelier");
        flour = add("Flour", "kg", true, 0, 40);
        sugar = add("Sugar", "kg", true, 0, 10);
        bread = add("Bread", "pcs", false, 30, 0);
        settle(provider.load(depot));
    }

    qint64 add(const QString& name, const QString& unit, bool raw, double price, double purchase)
    {
        Product p = makeProduct(name, name);
        p.unitType = unit;
        p.isMatierePremiere = raw;
        p.sellingPrice = price;
        p.purchasePrice = purchase;
        return ProductController().addProduct(p, depot);
    }

    // Overwrites the depot row directly in SQL, without going through the controllers.
    void setStock(qint64 product, double quantity)
    {
        sql("UPDATE product_depot_stock SET quantity = @q WHERE product_id = @p AND depot_id = @d",
            {{"q", quantity}, {"p", product}, {"d", depot}});
    }

    // Searches only the products the provider held at its last load, and throws when the id is not
    // among them.
    Product product(qint64 id)
    {
        for (const Product& p : provider.products()) {
            if (p.id == id) return p;
        }
        throw std::runtime_error("no product");
    }

    // Output 10 per batch: 2 kg flour (+5 % waste) and 1 kg sugar; labour 50, overhead 30.
    ProductionRecipe makeRecipe(double output = 10)
    {
        // A failure text becomes an exception so that a broken setup stops the test at this step;
        // on success the recipe is read back as the provider's selected recipe.
        const auto failure = settle(provider.createRecipe(
            "RC-1", "Pain", product(bread), output, "Boulangerie", 50, 30, 5, "",
            {{product(flour), 2, 5, ""}, {product(sugar), 1, 0, ""}}));
        if (failure) throw std::runtime_error(failure->toStdString());
        return *provider.selectedRecipe();
    }

    // Treats the first order the provider lists as the most recent one.
    ProductionOrder latestOrder() { return provider.orders().first(); }

    qint64 depot = 0, flour = 0, sugar = 0, bread = 0;
    ProductionProvider provider;
};

}  // namespace

// 25 units are 2.5 batches. Flour needs 2 × 2.5 × 1.05 = 5.25 against 5, so 0.25 is short; sugar
// is short by its whole 2.5, so it holds 0. The order is still created, but it is marked blocked.
TEST_F(ProductionTest, AnOrderWithoutMaterialsIsBlockedAndItsCompletionChangesNothing)
{
    const ProductionRecipe recipe = makeRecipe();
    setStock(flour, 5);  // 5.25 needed for 25
    ASSERT_FALSE(settle(provider.createOrder("", recipe, 25)));
    const ProductionOrder order = latestOrder();
    EXPECT_EQ(order.status, ProductionOrderStatus::blocked);
    EXPECT_TRUE(order.number.startsWith("PO-"));
    const auto reqs = provider.requirementsFor(recipe, 25);
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_NEAR(reqs[0].shortage(), 0.25, 1e-9);
    EXPECT_NEAR(reqs[1].shortage(), 2.5, 1e-9);

    // Both are short: only the first in recipe order is named.
    EXPECT_EQ(settle(provider.completeOrder(order, 25)), "Flour: missing 0.25 kg");
    // A refused completion must leave stock, production movements, the order status and the saving
    // flag unchanged.
    EXPECT_EQ(depotStock(flour, depot), 5);
    EXPECT_TRUE(sql("SELECT 1 FROM production_stock_movements").isEmpty());
    EXPECT_EQ(latestOrder().status, ProductionOrderStatus::blocked);
    EXPECT_FALSE(provider.isSaving());

    for (double q : {0.0, -1.0})
        EXPECT_EQ(settle(provider.completeOrder(order, q)), "Produced quantity must be greater than zero.");
    // A copy of the order that points at a recipe id the provider does not know.
    ProductionOrder foreign = order;
    foreign.recipeId = 999;
    EXPECT_EQ(settle(provider.completeOrder(foreign, 25)), "Recipe was not found.");
}

// 5.24995 is 0.00005 below the 5.25 needed but still within tolerance, and completion consumes the
// full 5.25, leaving −0.00005. Material is 210 + 25 = 235, labour is 2.5 × 50 = 125, overhead is
// 2.5 × 30 = 75, and revenue is 25 × 30 = 750, so profit is 750 − 435 = 315.
TEST_F(ProductionTest, CompletionConsumesProducesAndCostsExactly)
{
    const ProductionRecipe recipe = makeRecipe();
    setStock(flour, 5.24995);  // within the tolerance of the 5.25 needed
    setStock(sugar, 4);
    ASSERT_FALSE(settle(provider.createOrder("note", recipe, 25)));
    ProductionOrder order = latestOrder();
    EXPECT_EQ(order.status, ProductionOrderStatus::ready);

    ASSERT_FALSE(settle(provider.completeOrder(order, 25)));
    EXPECT_NEAR(depotStock(flour, depot), -0.00005, 1e-9);
    EXPECT_DOUBLE_EQ(depotStock(sugar, depot), 1.5);
    EXPECT_DOUBLE_EQ(depotStock(bread, depot), 25);

    order = latestOrder();
    EXPECT_EQ(order.status, ProductionOrderStatus::completed);
    EXPECT_DOUBLE_EQ(order.producedQuantity, 25);
    EXPECT_DOUBLE_EQ(order.materialCost, 5.25 * 40 + 2.5 * 10);
    EXPECT_DOUBLE_EQ(order.laborCost, 125);
    EXPECT_DOUBLE_EQ(order.overheadCost, 75);
    EXPECT_DOUBLE_EQ(order.expectedRevenue, 750);
    ASSERT_EQ(order.consumptions.size(), 2);
    EXPECT_EQ(order.consumptions[0].productName, "Flour");
    EXPECT_DOUBLE_EQ(order.consumptions[0].totalCost, 210);

    // Completion writes one production history row per product: the two consumptions as negative
    // quantities in recipe order, then the receipt of bread as a positive quantity, all in the
    // order's depot.
    const auto history = sql("SELECT product_id, quantity, description, depot_id FROM stock_history "
                             "WHERE change_type = 'production' ORDER BY id").rows;
    ASSERT_EQ(history.size(), 3);
    const qint64 expectedProducts[] = {flour, sugar, bread};
    const double expectedQuantities[] = {-5.25, -2.5, 25};
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(history[n]["product_id"].toLongLong(), expectedProducts[n]);
        EXPECT_DOUBLE_EQ(history[n]["quantity"].toDouble(), expectedQuantities[n]);
        EXPECT_EQ(history[n]["depot_id"].toLongLong(), depot);
    }
    EXPECT_EQ(history[2]["description"].toString(), "Production " + order.number + " finished goods receipt");
    const auto moves = provider.movements();
    ASSERT_EQ(moves.size(), 3);
    EXPECT_EQ(moves.first().movementType, "produced");
    EXPECT_DOUBLE_EQ(moves.first().value, 750);

    EXPECT_DOUBLE_EQ(provider.completedCost(), 235 + 200);
    EXPECT_DOUBLE_EQ(provider.completedRevenue(), 750);
    EXPECT_DOUBLE_EQ(provider.completedProfit(), 315);
    EXPECT_DOUBLE_EQ(provider.completedOutput(), 25);
    EXPECT_EQ(provider.activeOrderCount(), 0);

    // A second completion is refused, and bread stays at 25, so the output was received only once.
    EXPECT_EQ(settle(provider.completeOrder(order, 25)), "This production order is already closed.");
    EXPECT_DOUBLE_EQ(depotStock(bread, depot), 25);
}

TEST_F(ProductionTest, RecipesNeedMaterialsAndAPositiveOutput)
{
    // Both checks run before saving, so no recipe exists afterwards.
    EXPECT_EQ(settle(provider.createRecipe("RC-1", "Pain", product(bread), 10, "", 0, 0, 0, "", {})),
              "At least one raw material is required.");
    for (double output : {0.0, -2.0}) {
        EXPECT_EQ(settle(provider.createRecipe("RC-1", "Pain", product(bread), output, "", 0, 0, 0, "",
                                        {{product(flour), 2, 0, ""}})),
                  "Output quantity must be greater than zero.");
    }
    EXPECT_TRUE(provider.recipes().isEmpty());

    // A recipe stored with no yield (by an older version) cannot be completed either.
    const ProductionRecipe recipe = makeRecipe();
    // With the yield zeroed in the table, an order can still be created after reload, but
    // completing it is refused and its unit cost reads 0.
    sql("UPDATE production_recipes SET output_quantity = 0");
    settle(provider.load(depot));
    ASSERT_FALSE(settle(provider.createOrder("", *provider.selectedRecipe(), 5)));
    EXPECT_EQ(settle(provider.completeOrder(latestOrder(), 5)), "Output quantity must be greater than zero.");
    EXPECT_DOUBLE_EQ(depotStock(bread, depot), 0);
    EXPECT_DOUBLE_EQ(provider.recipeUnitCost(*provider.selectedRecipe()), 0);
    // Per batch: flour 2 × 1.05 × 40 = 84, sugar 10, labour 50 and overhead 30 make 174, and over
    // an output of 10 that gives 17.4.
    EXPECT_DOUBLE_EQ(provider.recipeUnitCost(recipe), (2.1 * 40 + 10 + 50 + 30) / 10.0);
}

TEST_F(ProductionTest, SearchAndCandidates)
{
    makeRecipe();
    // 1000 units need 105 kg of flour, far above stock, so the order is blocked.
    ASSERT_FALSE(settle(provider.createOrder("", *provider.selectedRecipe(), 1000)));  // blocked
    ASSERT_EQ(provider.rawMaterialCandidates().size(), 2);
    EXPECT_EQ(provider.finishedProductCandidates().size(), 1);
    // The query is trimmed and matched without regard to case. A blank query shows everything,
    // "block" finds only the blocked order, and the accented spelling finds nothing.
    const struct { const char* query; int recipes, orders; } cases[] = {
        {"  RC-  ", 1, 0}, {"", 1, 1}, {"   ", 1, 1}, {"block", 0, 1}, {"bloqué", 0, 0}, {"pain", 1, 1}};
    for (const auto& c : cases) {
        provider.updateSearch(c.query);
        EXPECT_EQ(provider.filteredRecipes().size(), c.recipes) << c.query;
        EXPECT_EQ(provider.filteredOrders().size(), c.orders) << c.query;
    }
    // The blocked order still counts among the active orders.
    EXPECT_EQ(provider.blockedOrderCount(), 1);
    EXPECT_EQ(provider.activeOrderCount(), 1);
}

TEST_F(ProductionTest, AShortMaterialIsNamedAsTyped)
{
    makeRecipe();
    // The %1 and %2 in the name must come out literally in the message and must not be replaced as
    // argument markers. One batch needs 2.10 kg of flour, which is missing in full.
    sql("UPDATE products SET name = 'Farine %2 %1' WHERE id = @id", {{"id", flour}});
    settle(provider.load(depot));
    ASSERT_FALSE(settle(provider.createOrder("", *provider.selectedRecipe(), 10)));
    EXPECT_EQ(settle(provider.completeOrder(latestOrder(), 10)), "Farine %2 %1: missing 2.10 kg");
}

TEST_F(ProductionTest, OverlappingLoadsApplyTheLastOneAskedFor)
{
    const qint64 other = insertDepot("Annexe");
    setStock(flour, 7);
    // The hold on products keeps both loads pending at once. The load asked for later must be the
    // one applied, giving the main depot and its flour stock of 7.
    TableHold hold(*connection(), "products");
    const QFuture<void> first = provider.load(other);
    const QFuture<void> second = provider.load(depot);
    EXPECT_TRUE(provider.isLoading());
    hold.release();
    settle(first);
    settle(second);
    EXPECT_FALSE(provider.isLoading());
    EXPECT_EQ(provider.depotId(), depot);
    EXPECT_DOUBLE_EQ(provider.availableStock(flour), 7);
}
