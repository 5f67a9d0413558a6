/*
 * Checks the production model types without a database. Recipes, orders and consumptions are built
 * with fromMap. The tests cover batch, waste and cost arithmetic, the text form of order statuses,
 * the defaults and type checks an order reader applies, and how material shortage and availability
 * are judged.
 */
#include "features/production/models/production_models.h"

#include <gtest/gtest.h>

namespace {

// One component uses 2 per batch with 5 % waste at unit cost 100, and labour 50 and overhead 30
// are charged per batch; overhead_cost is given as the text "30", so this reader accepts a number
// written as text.
ProductionRecipe recipe(double output)
{
    ProductionRecipe r = ProductionRecipe::fromMap({{"id", 1}, {"finished_product_id", 2}, {"output_quantity", output},
                                                    {"labor_cost", 50}, {"overhead_cost", "30"}});
    r.components << RecipeComponent::fromMap({{"id", 1}, {"recipe_id", 1}, {"raw_product_id", 3},
                                              {"quantity_per_batch", 2}, {"waste_percent", 5}, {"unit_cost", 100}});
    return r;
}

}  // namespace

TEST(ProductionModel, BatchesWasteAndCosts)
{
    // Worked row: output 10 and quantity 25 give 2.5 batches, 2 × 2.5 × 1.05 = 5.25 required, 5.25
    // × 100 = 525 material, and 525 + 2.5 × (50 + 30) = 725 total. Rows with output 0 or −4 expect
    // 0 batches and therefore zero for every cost.
    const struct { double output, q, batches, requirement, material, total; } cases[] = {
        {10, 25, 2.5, 5.25, 525, 725},
        {10, 10, 1, 2.1, 210, 290},
        {0, 25, 0, 0, 0, 0},
        {-4, 25, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const ProductionRecipe r = recipe(c.output);
        EXPECT_DOUBLE_EQ(r.batchesFor(c.q), c.batches);
        EXPECT_DOUBLE_EQ(r.components.first().requirementFor(r.batchesFor(c.q)), c.requirement);
        EXPECT_DOUBLE_EQ(r.materialCostFor(c.q), c.material);
        EXPECT_DOUBLE_EQ(r.totalCostFor(c.q), c.total);
    }
}

TEST(ProductionModel, ReadersStatusesShortagesAndProfit)
{
    // Each of these texts must fall back to draft, including the capitalised one and the empty
    // one; only the exact stored spelling maps to a status, as in_progress shows.
    for (const char* text : {"Completed", "done", ""})
        EXPECT_EQ(ProductionOrderStatusX::fromDb(text), ProductionOrderStatus::draft) << text;
    EXPECT_EQ(ProductionOrderStatusX::fromDb("in_progress"), ProductionOrderStatus::inProgress);
    EXPECT_EQ(ProductionOrderStatusX::dbValue(ProductionOrderStatus::inProgress), "in_progress");

    const QDateTime before = QDateTime::currentDateTime();
    const ProductionOrder o = ProductionOrder::fromMap({{"id", 7}, {"recipe_id", 1}, {"finished_product_id", 2},
                                                        {"depot_id", QVariant()}, {"status", "blocked"},
                                                        {"expected_revenue", 1000}, {"material_cost", 300},
                                                        {"labor_cost", 200}, {"overhead_cost", 100}});
    // A null depot_id reads as 1, a missing creation time as no earlier than the moment before the
    // read, and a missing unit as pcs.
    EXPECT_EQ(o.depotId, 1);
    EXPECT_EQ(o.status, ProductionOrderStatus::blocked);
    EXPECT_GE(o.createdAt, before);
    EXPECT_EQ(o.finishedProductUnit, "pcs");
    // Profit is revenue minus the three costs: 1000 − (300 + 200 + 100) = 400; with no amounts
    // given it is 0.
    EXPECT_DOUBLE_EQ(o.profit(), 400);
    EXPECT_DOUBLE_EQ(ProductionOrder::fromMap({{"id", 8}, {"recipe_id", 1}, {"finished_product_id", 2}}).profit(), 0);
    // An id given as the text "7" must throw, so this reader is strict about the id type even
    // though recipe() passes overhead as text; a consumption lacking its other fields throws as
    // well.
    EXPECT_THROW(ProductionOrder::fromMap({{"id", "7"}, {"recipe_id", 1}, {"finished_product_id", 2}}),
                 std::invalid_argument);
    EXPECT_THROW(MaterialConsumption::fromMap({{"id", 1}, {"order_id", 1}}), std::invalid_argument);

    // Shortage is the required amount minus the available amount, and never below 0. isAvailable
    // accepts a gap of 0.0001 but refuses 0.001, which places the tolerance between those two
    // values.
    const struct { double required, available, shortage; bool ok; } reqs[] = {
        {10, 9.9999, 0.0001, true}, {10, 9.999, 0.001, false}, {10, 20, 0, true}, {5.25, 0, 5.25, false}};
    for (const auto& r : reqs) {
        const MaterialRequirement m{{}, r.required, r.available};
        EXPECT_NEAR(m.shortage(), r.shortage, 1e-9);
        EXPECT_EQ(m.isAvailable(), r.ok) << r.available;
    }
}
