/*
 * Exercises ProductController against the database prepared by the CatalogueTest fixture. Each
 * test builds products with makeProduct, sends them through the controller and then checks the
 * tables directly with the sql, depotStock, storeTotal and history helpers. The behaviour covered
 * is opening stock and its depot fallback, reads limited by a DepotScope, updates, deletions,
 * depot stock with level conversion, literal search, barcode lookup, adjustments and two
 * concurrent edits. SetUp always creates two depots, and most tests need at least one of them to
 * be active.
 */
#include "core/database/database_helper.h"
#include "core/database/sql_error.h"
#include "features/product/controllers/product_controller.h"
#include "features/product/utils/product_notes_barcodes.h"
#include "catalogue_test_support.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// Keeps the list order so that a test can check both which products a call returned and their
// order with one QStringList comparison.
QStringList names(const QList<Product>& products)
{
    QStringList out;
    for (const Product& p : products) out << p.name;
    return out;
}

// Returns a pointer into the given list, so it is valid only while that list lives unchanged. It
// yields the first match, or nullptr when no name matches.
const Product* byName(const QList<Product>& products, const QString& name)
{
    auto it = std::find_if(products.begin(), products.end(), [&](const Product& p) { return p.name == name; });
    return it == products.end() ? nullptr : &*it;
}

}  // namespace

// Adds two named depots to the base fixture. Tests either pass their ids to the controller or
// deactivate them to trigger fallbacks.
class ProductControllerTest : public CatalogueTest
{
protected:
    // The base SetUp must run first, because insertDepot writes to the database it prepares.
    void SetUp() override
    {
        CatalogueTest::SetUp();
        mainDepot = insertDepot("Main");
        otherDepot = insertDepot("Annex");
    }

    // Takes the product by value, so the id that addProduct writes into its argument stays in this
    // copy. The caller only gets the returned id.
    qint64 add(Product p, std::optional<qint64> depot = std::nullopt)
    {
        return controller.addProduct(p, depot);
    }

    // One controller shared by a test. The concurrency test builds its own instances per thread
    // instead.
    ProductController controller;
    qint64 mainDepot = 0;
    qint64 otherDepot = 0;
};

TEST_F(ProductControllerTest, AddProductWritesTheOpeningStockAndTheGraph)
{
    Product p = makeProduct("Eau", "E1", 24, {6, 4});
    ProductVariant v;
    v.variantType = "Taille";
    v.variantValue = "1L";
    v.barcode = "E1-1L";
    v.stockQuantity = 3;
    p.variants << v;
    // Dropping purchasePrice from the second level shows that a missing price is stored as 0.0, as
    // checked below.
    p.collisage[1].remove("purchasePrice");
    // Opening stock goes only to the chosen depot. It creates no history row, and the variant's
    // own stock of 3 does not change the store total of 24.
    const qint64 id = controller.addProduct(p, otherDepot);
    EXPECT_EQ(p.id, id);
    EXPECT_EQ(depotStock(id, otherDepot), 24);
    EXPECT_FALSE(hasStockRow(id, mainDepot));
    EXPECT_EQ(storeTotal(id), 24);
    EXPECT_TRUE(history(id).isEmpty());
    const auto levels = sql("SELECT level, quantity_per_group, purchase_price FROM collisage_levels "
                            "WHERE product_id = @p ORDER BY id", {{"p", id}}).rows;
    ASSERT_EQ(levels.size(), 2);
    // The two-entry list {6, 4} is stored as levels 1 and 2, so the second row reads level 2.
    EXPECT_EQ(levels[1]["level"].toInt(), 2);
    EXPECT_EQ(levels[1]["purchase_price"].toDouble(), 0.0);

    // An inactive or unknown warehouse falls back to the main one; none active: no stock row.
    sql("UPDATE depots SET is_active = false WHERE id = @d", {{"d", otherDepot}});
    // A product with zero opening stock still gets a stock row, which is what lets the fallback
    // depot be observed.
    EXPECT_TRUE(hasStockRow(add(makeProduct("A", "A1", 0), otherDepot), mainDepot));
    EXPECT_TRUE(hasStockRow(add(makeProduct("B", "B1", 0), 999), mainDepot));
    sql("UPDATE depots SET is_active = false");
    const qint64 lonely = add(makeProduct("C", "C1", 5));
    EXPECT_TRUE(sql("SELECT 1 FROM product_depot_stock WHERE product_id = @p", {{"p", lonely}}).isEmpty());
}

// Four products are set up: one in each depot, a raw material in main, and one whose stock row is
// deleted so that it belongs to no depot.
TEST_F(ProductControllerTest, ReadsFollowTheWarehouseScope)
{
    const qint64 here = add(makeProduct("Here", "H1", 5), mainDepot);
    const qint64 there = add(makeProduct("There", "T1", 3), otherDepot);
    Product raw = makeProduct("Raw", "R1", 0);
    raw.isMatierePremiere = true;
    raw.isSallable = false;
    const qint64 rawId = add(raw, mainDepot);
    Product loose = makeProduct("Nowhere", "N1");
    loose.dailyPriceUpdate = true;
    const qint64 nowhere = add(loose);
    sql("DELETE FROM product_depot_stock WHERE product_id = @p", {{"p", nowhere}});

    auto depots = loadedDepots(mainDepot);
    // With mainDepot current, only products having a row there are listed. They come newest first,
    // so Raw (added after Here) leads.
    EXPECT_EQ(names(controller.getAllProducts(scopeOf(depots.get()), false)), QStringList({"Raw", "Here"}));
    const auto all = controller.getAllProducts(scopeOf(depots.get()), false, true);
    // The third argument also admits products without a row in the current depot. The order stays
    // newest first: Nowhere, Raw, There, Here.
    EXPECT_EQ(names(all), QStringList({"Nowhere", "Raw", "There", "Here"}));
    EXPECT_EQ(byName(all, "There")->stockQuantity, 3);
    // With the second argument set, only one product passes: Nowhere, the single product flagged
    // dailyPriceUpdate.
    EXPECT_TRUE(controller.getAllProducts(scopeOf(depots.get()), true, true).size() == 1);

    // A user bound to a warehouse only ever sees that catalogue.
    depots->applyUserScope(DepotUserScope{5, "cashier", otherDepot});
    const auto scoped = controller.getAllProducts(scopeOf(depots.get()), false, true);
    EXPECT_EQ(names(scoped), QStringList({"There"}));

    // The third argument of getProductsForDepot is checked next. Before that, note that Raw is
    // excluded here although it has a row in main.
    EXPECT_EQ(names(controller.getProductsForDepot(mainDepot, 50, false)), QStringList({"Here"}))
        << "raw materials that are not sellable stay out";
    // With Here's quantity at 0, the true flag drops it while false still returns it.
    sql("UPDATE product_depot_stock SET quantity = 0 WHERE product_id = @p", {{"p", here}});
    EXPECT_TRUE(controller.getProductsForDepot(mainDepot, 50, true).isEmpty());
    EXPECT_EQ(controller.getProductsForDepot(mainDepot, 50, false).size(), 1);

    depots->applyUserScope(std::nullopt);
    depots->setCurrentDepot(depots->depots().first());
    // Unlike getAllProducts, category results come in insertion order (Here before Raw).
    EXPECT_EQ(names(controller.getProductsByCategory(1, scopeOf(depots.get()))), QStringList({"Here", "Raw"}));

    const auto found = controller.getProductById(there, scopeOf(depots.get()));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->stockQuantity, 0) << "no row in the current warehouse";
    EXPECT_EQ(found->collisage.size(), 0);
    sql("UPDATE products SET is_active = false WHERE id = @p", {{"p", rawId}});
    // Called without a scope, the lookup still returns inactive products, flagged as such.
    const auto inactive = controller.getProductById(rawId);
    ASSERT_TRUE(inactive);
    EXPECT_FALSE(inactive->isActive);
    EXPECT_FALSE(controller.getProductById(12345).has_value());
    EXPECT_EQ(names(controller.getInactiveProducts()), QStringList({"Raw"}));
    // An empty scope is refused on reads.
    EXPECT_THROW(controller.getAllProducts(DepotScope{}, false), std::runtime_error);
}

TEST_F(ProductControllerTest, UpdateKeepsStockAndRecordsDailyPrices)
{
    Product p = makeProduct("Pain", "P1", 10, {6});
    ProductVariant v;
    v.variantValue = "Petit";
    p.variants << v;
    const qint64 id = controller.addProduct(p, mainDepot);
    auto depots = loadedDepots();
    const qint64 variantId = sql("SELECT id FROM product_variants WHERE product_id = @p", {{"p", id}}).scalar().toLongLong();
    const QDateTime created = sql("SELECT creation_date FROM products WHERE id = @p", {{"p", id}}).scalar().toDateTime();

    // The update ignores stockQuantity: 999 is sent, yet the store total stays at the opening 10.
    p.sellingPrice = 120;
    p.stockQuantity = 999;
    controller.updateProduct(scopeOf(depots.get()), p);
    // Without dailyPriceUpdate, a price change from the stored value to 120 writes no price
    // history.
    EXPECT_TRUE(sql("SELECT 1 FROM price_history").isEmpty());
    EXPECT_EQ(storeTotal(id), 10);
    EXPECT_EQ(sql("SELECT creation_date FROM products WHERE id = @p", {{"p", id}}).scalar().toDateTime(), created);
    // Variants are deleted and reinserted on update, so the same variant comes back under a new
    // id.
    EXPECT_NE(sql("SELECT id FROM product_variants WHERE product_id = @p", {{"p", id}}).scalar().toLongLong(), variantId);

    p.dailyPriceUpdate = true;
    p.sellingPrice = 130;
    p.collisage.clear();
    controller.updateProduct(scopeOf(depots.get()), p);
    const auto prices = sql("SELECT old_price, new_price, description FROM price_history").rows;
    ASSERT_EQ(prices.size(), 1);
    // old_price is the value stored by the previous update (120), not the one from creation.
    EXPECT_EQ(prices[0]["old_price"].toDouble(), 120);
    EXPECT_EQ(prices[0]["new_price"].toDouble(), 130);
    EXPECT_EQ(prices[0]["description"].toString(), "Daily price update");
    // An empty collisage list on update removes every stored level.
    EXPECT_TRUE(sql("SELECT 1 FROM collisage_levels WHERE product_id = @p", {{"p", id}}).isEmpty());

    Product ghost = p;
    ghost.id = 4242;
    EXPECT_THROW(controller.updateProduct(scopeOf(depots.get()), ghost), std::runtime_error);
}

TEST_F(ProductControllerTest, DeleteRemovesTheGraphOrRefusesWithHistory)
{
    auto depots = loadedDepots();
    // Deleting an unknown id is silently accepted.
    EXPECT_NO_THROW(controller.deleteProduct(scopeOf(depots.get()), 999));
    const qint64 gone = add(makeProduct("Gone", "G1", 2, {6}), mainDepot);
    controller.deleteProduct(scopeOf(depots.get()), gone);
    EXPECT_TRUE(sql("SELECT 1 FROM products WHERE id = @p", {{"p", gone}}).isEmpty());
    EXPECT_TRUE(sql("SELECT 1 FROM collisage_levels WHERE product_id = @p", {{"p", gone}}).isEmpty());

    const qint64 kept = add(makeProduct("Kept", "K1", 2), mainDepot);
    // setDepotStock writes a stock history row that references the product. That row is what makes
    // the deletion below fail.
    controller.setDepotStock(scopeOf(depots.get()), kept, mainDepot, 5);
    try {
        controller.deleteProduct(scopeOf(depots.get()), kept);
        FAIL() << "a product with history is refused";
    } catch (const SqlError& error) {
        EXPECT_TRUE(error.isForeignKeyViolation());
    }
    // The stock row is still 5, so the refused deletion removed neither the product nor its stock
    // row.
    EXPECT_EQ(depotStock(kept, mainDepot), 5) << "the refused deletion changes nothing";
}

TEST_F(ProductControllerTest, SetDepotStockConvertsCumulativelyAndRecordsTheChange)
{
    auto depots = loadedDepots();
    const qint64 id = add(makeProduct("Yaourt", "Y1", 10, {6, 12}), mainDepot);
    // Level 2 is converted cumulatively through both levels: 3 × 12 × 6 = 216 base units.
    controller.setDepotStock(scopeOf(depots.get()), id, mainDepot, 3, 2);
    EXPECT_EQ(depotStock(id, mainDepot), 216) << "3 cartons of 12 packs of 6";
    // Level 1 uses only the first factor: 2 × 6 = 12.
    controller.setDepotStock(scopeOf(depots.get()), id, otherDepot, 2, 1);
    EXPECT_EQ(depotStock(id, otherDepot), 12);
    // The store total is the sum of the depot rows, 216 + 12 = 228, and the opening 10 is replaced
    // rather than added.
    EXPECT_EQ(storeTotal(id), 228);
    controller.setDepotStock(scopeOf(depots.get()), id, otherDepot, 12);

    const auto rows = history(id);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]["change_type"].toString(), "adjustment");
    // Rows come oldest first from the history helper. Each records new minus old stock: 216 − 10 =
    // 206, then 12 − 0 for the depot without a row, then 12 − 12 = 0.
    EXPECT_EQ(rows[0]["quantity"].toDouble(), 206) << "the change from 10, not the new stock";
    EXPECT_EQ(rows[0]["unit_level"].toInt(), 2);
    EXPECT_EQ(rows[0]["description"].toString(), QString("Stock updated for depot %1 at level 2").arg(mainDepot));
    EXPECT_EQ(rows[1]["quantity"].toDouble(), 12);
    EXPECT_EQ(rows[2]["quantity"].toDouble(), 0) << "an unchanged stock still leaves a row";

    Product weighed = makeProduct("Fromage", "F1", 0, {10});
    weighed.isWeighted = true;
    const qint64 w = add(weighed, mainDepot);
    // For a weighted product the level factor is not applied: 1.25 at level 1 stays 1.25 instead
    // of 12.5.
    controller.setDepotStock(scopeOf(depots.get()), w, mainDepot, 1.25, 1);
    EXPECT_EQ(depotStock(w, mainDepot), 1.25);
    EXPECT_THROW(controller.setDepotStock(scopeOf(depots.get()), 777, mainDepot, 1), std::runtime_error);
}

TEST_F(ProductControllerTest, SearchMatchesTextsLiterally)
{
    auto depots = loadedDepots(mainDepot);
    // The names contain the LIKE wildcards % and _ beside look-alikes, so a literal match can be
    // told apart from a pattern match.
    add(makeProduct("Savon 100%", "S1", 1), mainDepot);
    add(makeProduct("Savon 1000", "S2", 1), mainDepot);
    add(makeProduct("Gel_douche", "S3", 1), mainDepot);
    add(makeProduct("Gel-douche", "S4", 1), mainDepot);
    Product carton = makeProduct("Biscuit", "B1", 0, {6});
    carton.collisage[0]["groupName"] = "Carton rouge";
    const qint64 biscuit = add(carton, mainDepot);
    // These two products should not appear in the default results: one is stocked in the other
    // depot, the other is inactive.
    add(makeProduct("Ailleurs Savon", "S9", 1), otherDepot);
    Product off = makeProduct("Savon retiré", "S0", 1);
    off.isActive = false;
    const qint64 offId = add(off, mainDepot);
    sql("UPDATE products SET is_active = false WHERE id = @p", {{"p", offId}});

    // A query of only blanks returns nothing rather than everything.
    EXPECT_TRUE(controller.searchProducts("   ", scopeOf(depots.get()), 100).isEmpty());
    // "100%" does not match "Savon 1000", which shows the percent sign is matched literally.
    EXPECT_EQ(names(controller.searchProducts("100%", scopeOf(depots.get()), 100)), QStringList({"Savon 100%"}));
    // "l_d" does not match "Gel-douche", so the underscore is not a single-character wildcard.
    EXPECT_EQ(names(controller.searchProducts("l_d", scopeOf(depots.get()), 100)), QStringList({"Gel_douche"}));
    // Matching ignores case, and results keep insertion order. The limit of 1 keeps only the
    // first.
    EXPECT_EQ(names(controller.searchProducts("savon", scopeOf(depots.get()), 100)), QStringList({"Savon 100%", "Savon 1000"}));
    EXPECT_EQ(names(controller.searchProducts("savon", scopeOf(depots.get()), 1)), QStringList({"Savon 100%"}));
    // The false fourth argument lets one of the two excluded Savon products through, giving three.
    EXPECT_EQ(controller.searchProducts("savon", scopeOf(depots.get()), 100, false).size(), 3);
    // Collisage group names are searched too, case-insensitively, and the product returns with its
    // single level loaded.
    const auto byLevel = controller.searchProducts("ROUGE", scopeOf(depots.get()), 100);
    ASSERT_EQ(byLevel.size(), 1);
    EXPECT_EQ(byLevel.first().id, biscuit);
    EXPECT_EQ(byLevel.first().collisage.size(), 1);
}

TEST_F(ProductControllerTest, BarcodeLookupFindsEveryKindOfCode)
{
    auto depots = loadedDepots(mainDepot);
    Product a = makeProduct("Alpha", "1111", 7, {6, 4});
    // The notes carry an alternate barcode, a level 2 barcode and free text. Only the first two
    // are meant to be found.
    a.notes = ProductNotesBarcodes::compose({"ALT-555"}, {{2, {"CART-99"}}}, "Fragile");
    ProductVariant v;
    v.variantValue = "Rouge";
    v.barcode = "VAR-1";
    v.stockQuantity = 4;
    a.variants << v;
    const qint64 alpha = add(a, mainDepot);
    Product b = makeProduct("Beta", "2222", 1);
    // Beta lists Alpha's main barcode as an alternate. The table below expects "1111" to resolve
    // to Alpha, so a main barcode wins over an alternate.
    b.notes = ProductNotesBarcodes::compose({"1111"}, {}, "");
    add(b, mainDepot);
    Product off = makeProduct("Off", "3333", 1);
    const qint64 offId = add(off, mainDepot);
    sql("UPDATE products SET is_active = false WHERE id = @p", {{"p", offId}});

    // Each hit gives the level and variant the code should resolve to, and the stock to report.
    // Only the variant code reports the variant's own 4 instead of the product's 7.
    const struct { const char* code; int level; bool variant; double stock; } hits[] = {
        {"1111", 0, false, 7}, {"1111-L2", 2, false, 7}, {"VAR-1", 0, true, 4},
        {"ALT-555", 0, false, 7}, {"CART-99", 2, false, 7},
    };
    for (const auto& hit : hits) {
        // getProductByBarcode is static, so it needs no controller state.
        const auto match = ProductController::getProductByBarcode(hit.code, scopeOf(depots.get()));
        ASSERT_TRUE(match) << hit.code;
        EXPECT_EQ(match->product.id, alpha) << hit.code;
        EXPECT_EQ(match->level, hit.level) << hit.code;
        EXPECT_EQ(match->variantId.has_value(), hit.variant) << hit.code;
        EXPECT_EQ(match->product.stockQuantity, hit.stock) << hit.code;
        // Whatever code matched, the product comes back with both collisage levels and its variant
        // loaded.
        EXPECT_EQ(match->product.collisage.size(), 2) << hit.code;
        EXPECT_EQ(match->product.variants.size(), 1) << hit.code;
    }
    // The misses show that matching is exact and case-sensitive, with no prefix or substring
    // matches. They also show that the free text of the notes is not a code and that an inactive
    // product's barcode is not found.
    for (const char* miss : {"", "555", "ALT-55", "CART", "Fragile", "3333", "alt-555", "111"})
        EXPECT_FALSE(ProductController::getProductByBarcode(miss, scopeOf(depots.get()))) << miss;
}

TEST_F(ProductControllerTest, StockHistoryAndInventoryValues)
{
    auto depots = loadedDepots();
    const qint64 id = add(makeProduct("Riz", "R1", 0, {12}), mainDepot);
    controller.setDepotStock(scopeOf(depots.get()), id, mainDepot, 5);
    controller.setDepotStock(scopeOf(depots.get()), id, mainDepot, 8);
    const auto rows = controller.getStockHistory(id, mainDepot);
    ASSERT_EQ(rows.size(), 2);
    // getStockHistory is newest first, so the latest change 8 − 5 = 3 comes before the opening 5.
    EXPECT_EQ(rows[0]["quantity"].toDouble(), 3) << "newest first";
    // Level 0 is the base unit with a factor of 1. Level 1 carries the stored factor 12.
    EXPECT_EQ(ProductController::getCollisageLevel(id, 0)["quantity_per_group"].toDouble(), 1.0);
    EXPECT_EQ(ProductController::getCollisageLevel(id, 1)["quantity_per_group"].toDouble(), 12.0);
    EXPECT_TRUE(ProductController::getStockByProductAndDepot(id, otherDepot).isEmpty());

    const qint64 minus = add(makeProduct("Sucre", "SU", 0), otherDepot);
    // Negative stock is forced in directly, since adjustStock refuses to go below zero.
    sql("UPDATE product_depot_stock SET quantity = -2 WHERE product_id = @p", {{"p", minus}});
    const qint64 empty = insertDepot("Vide", false);
    QHash<qint64, double> values;
    for (const QVariantMap& row : controller.getDepotInventoryValues())
        values.insert(row["id"].toLongLong(), row["inventory_value"].toDouble());
    // Values are stock times a unit value: 8 units give 800, so −2 units give −200 rather than
    // being clamped to 0.
    EXPECT_EQ(values.value(mainDepot), 800);
    EXPECT_EQ(values.value(otherDepot), -200);
    // An inactive depot with no stock is still listed.
    EXPECT_TRUE(values.contains(empty));
    const auto details = controller.getProductInventoryDetails();
    // Only Riz appears in the per-product details. Sucre, with negative stock, does not.
    ASSERT_EQ(details.size(), 1);
    EXPECT_EQ(details[0]["total_value"].toDouble(), 800);
}

TEST_F(ProductControllerTest, AdjustStockAddsRemovesAndRefusesBelowZero)
{
    Product p = makeProduct("Huile", "H2", 3, {6});
    const qint64 id = add(p, mainDepot);
    // Each step gives the expected stock afterwards, starting from 3. Only "adjustment_remove" and
    // "SALE" subtract. "sale" and "Adjustment_Remove" add, so the type is compared
    // case-sensitively. The add at level 1 becomes 2 × 6 = 12.
    const struct { const char* type; double quantity; int level; double stock; } steps[] = {
        {"adjustment_remove", 3, 0, 0}, {"adjustment_add", 2, 1, 12}, {"SALE", 1, 0, 11},
        {"sale", 1, 0, 12}, {"Adjustment_Remove", 1, 0, 13}};
    for (const auto& step : steps) {
        controller.adjustStock(id, step.type, "note", mainDepot, step.quantity, step.level);
        EXPECT_EQ(depotStock(id, mainDepot), step.stock) << step.type;
    }
    // The second history row is the level 1 add, stored already converted as 12 with its level
    // kept. The opening stock wrote no row.
    EXPECT_EQ(history(id)[1]["quantity"].toDouble(), 12);
    EXPECT_EQ(history(id)[1]["unit_level"].toInt(), 1);
    EXPECT_EQ(storeTotal(id), 13);
    try {
        controller.adjustStock(id, "adjustment_remove", "note", mainDepot, 14);
        FAIL() << "removing more than held is refused";
    } catch (const std::runtime_error& e) {
        // The message reports the stock the removal would have left: 13 − 14 = −1.0.
        EXPECT_EQ(QString(e.what()), QString("Insufficient stock for product %1 in depot %2: -1.0").arg(id).arg(mainDepot));
    }
    EXPECT_THROW(controller.adjustStock(id, "adjustment_remove", "note", otherDepot, 1), std::runtime_error);
    EXPECT_FALSE(hasStockRow(id, otherDepot)) << "the refused removal leaves no row behind";
    controller.adjustStock(id, "adjustment_add", "note", otherDepot, 4);
    EXPECT_EQ(storeTotal(id), 17);
    // Five steps plus the add in otherDepot. The refused calls leave no history.
    EXPECT_EQ(history(id).size(), 6);
    EXPECT_THROW(controller.adjustStock(999, "adjustment_add", "note", mainDepot, 1), std::runtime_error);
}

TEST_F(ProductControllerTest, TwoEditsOfOneProductAtOnceLeaveOneSetOfLevelsAndVariants)
{
    Product p = makeProduct("Jus", "J1", 10, {6});
    ProductVariant v;
    v.variantValue = "Orange";
    p.variants << v;
    p.id = controller.addProduct(p, mainDepot);
    // An empty scope is accepted by updateProduct, unlike the reads.
    const DepotScope scope{};
    std::atomic<int> ready = 0;
    std::thread sides[2];
    for (int k = 0; k < 2; ++k) {
        sides[k] = std::thread([&, k] {
            // Each thread edits through a connection of its own, opened
            // before both start together.
            DatabaseHelper::getConnection()->execute("SELECT 1");
            ready.fetch_add(1);
            while (ready.load() < 2) std::this_thread::yield();
            for (int round = 0; round < 60; ++round) {
                Product edit = p;
                edit.name = QString("Jus %1-%2").arg(k).arg(round);
                try {
                    // Each update replaces the levels and variants. Interleaved replacements would
                    // leave duplicates, which the counts below would reveal.
                    ProductController().updateProduct(scope, edit);
                } catch (const std::exception& error) {
                    // ADD_FAILURE records the error and keeps the loop going, where a fatal
                    // assertion would only leave the lambda.
                    ADD_FAILURE() << error.what();
                }
            }
        });
    }
    for (std::thread& side : sides) side.join();
    // Exactly one level and one variant survive 120 concurrent updates, so each replacement runs
    // whole before the next.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM collisage_levels WHERE product_id = @p", {{"p", p.id}}).scalar().toInt(), 1);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM product_variants WHERE product_id = @p", {{"p", p.id}}).scalar().toInt(), 1);
}
