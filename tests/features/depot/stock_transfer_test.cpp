/*
 * Exercises moving a product's stock between two depots through the transfer controller. The
 * fixture creates a source and a target depot. add() creates a product at the source and then
 * overwrites its source row with a chosen piece count. One test runs a table of packaging cases
 * and checks both depot rows, the store total, the transfer record and the paired history rows.
 * The other checks that oversized or impossible transfers throw and leave every table untouched,
 * and that an exact transfer goes through.
 */
#include "features/depot/controllers/stock_transfer_controller.h"
#include "features/product/catalogue_test_support.h"
#include "features/product/controllers/product_controller.h"

namespace {

class StockTransferTest : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        source = insertDepot("Main");
        target = insertDepot("Annexe");
        depots = loadedDepots();
    }

    qint64 add(Product p, double sourcePieces)
    {
        // addProduct creates the source stock row; the UPDATE then sets its quantity, so each test
        // starts from a known count.
        const qint64 id = ProductController().addProduct(p, source);
        sql("UPDATE product_depot_stock SET quantity = @q WHERE product_id = @p AND depot_id = @d",
            {{"q", sourcePieces}, {"p", id}, {"d", source}});
        return id;
    }

    void transfer(qint64 id, double quantity, int level, qint64 from, qint64 to)
    {
        // level selects the packaging level that quantity is counted in; in the cases below, level
        // 0 counts plain pieces.
        StockTransferController().transferStock(scopeOf(depots.get()), id, from, to, std::nullopt, quantity, level);
    }

    qint64 source = 0, target = 0;
    std::unique_ptr<DepotProvider> depots;
};

// pieces is the expected piece count, quantity times the factors up to level: cartons give 2 × 6 ×
// 4 = 48, boxes give 3 × 6 = 18, and pieces give 5. For the weighed product, 1.5 at level 1 stays
// 1.5, so its quantity is not multiplied. With no factors, all 100 pieces move.
struct Case { const char* name; QList<double> factors; bool weighed; double quantity; int level; double pieces; };

}  // namespace

TEST_F(StockTransferTest, MovesPiecesAndRecordsPiecesAtBothWarehouses)
{
    const Case cases[] = {
        {"cartons", {6, 4}, false, 2, 2, 48},
        {"boxes", {6, 4}, false, 3, 1, 18},
        {"pieces", {6, 4}, false, 5, 0, 5},
        {"weighed", {6}, true, 1.5, 1, 1.5},
        {"whole stock", {}, false, 100, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from empty tables with restarted identities, so the single
        // stock_transfers row and the two history rows read below belong to this case alone.
        sql("TRUNCATE stock_history, stock_transfers, product_depot_stock, collisage_levels, products "
            "RESTART IDENTITY CASCADE");
        // The barcode is the first three letters of the case name.
        Product p = makeProduct(c.name, QString::fromLatin1(c.name).left(3), 0, c.factors);
        p.isWeighted = c.weighed;
        const qint64 id = add(p, 100);
        // The target has no stock row beforehand, so the checks below show that the transfer
        // creates it.
        ASSERT_FALSE(hasStockRow(id, target));

        transfer(id, c.quantity, c.level, source, target);

        EXPECT_DOUBLE_EQ(depotStock(id, source), 100 - c.pieces);
        EXPECT_DOUBLE_EQ(depotStock(id, target), c.pieces);
        // A transfer only moves stock between depots, so the store total stays at 100.
        EXPECT_DOUBLE_EQ(storeTotal(id), 100);
        const QVariantMap moved = sql("SELECT * FROM stock_transfers").first();
        EXPECT_EQ(moved["from_depot_id"].toLongLong(), source);
        EXPECT_EQ(moved["to_depot_id"].toLongLong(), target);
        EXPECT_DOUBLE_EQ(moved["quantity"].toDouble(), c.pieces);
        // Ordered by id, the source decrement comes first and the target increment second.
        const auto rows = sql("SELECT * FROM stock_history WHERE change_type = 'transfer' ORDER BY id").rows;
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0]["depot_id"].toLongLong(), source);
        EXPECT_DOUBLE_EQ(rows[0]["quantity"].toDouble(), -c.pieces);
        EXPECT_EQ(rows[1]["depot_id"].toLongLong(), target);
        EXPECT_DOUBLE_EQ(rows[1]["quantity"].toDouble(), c.pieces);
        EXPECT_EQ(rows[1]["description"].toString(),
                  QString("Transferred from depot %1 to depot %2 at level %3").arg(source).arg(target).arg(c.level));
    }
}

TEST_F(StockTransferTest, RefusesMoreThanTheSourceHoldsAndChangesNothing)
{
    const qint64 id = add(makeProduct("Jus", "J1", 0, {6}), 10);
    // The store total is set to 999, apart from the 10 held at the source, to show that a refusal
    // leaves even this figure untouched.
    sql("UPDATE products SET stock_quantity = 999 WHERE id = @p", {{"p", id}});
    // No row at the source at all: even a tiny quantity is refused.
    const struct { double quantity; int level; qint64 from, to; } refused[] = {
        {2, 1, source, target}, {10.5, 0, source, target}, {0.001, 0, target, source}};
    // 2 boxes of 6 is 12 pieces, over the 10 held; 10.5 pieces is just over; the third case moves
    // from the target, which has no row.
    for (const auto& r : refused) {
        try {
            transfer(id, r.quantity, r.level, r.from, r.to);
            ADD_FAILURE() << "transfer of " << r.quantity << " accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Insufficient stock in source depot");
        }
    }
    EXPECT_EQ(depotStock(id, source), 10);
    EXPECT_FALSE(hasStockRow(id, target));
    EXPECT_TRUE(sql("SELECT 1 FROM stock_transfers").isEmpty());
    EXPECT_TRUE(history(id).isEmpty());
    EXPECT_EQ(storeTotal(id), 999);

    // A product id that does not exist is refused as well.
    EXPECT_THROW(transfer(id + 1, 1, 0, source, target), std::runtime_error);

    // The exact quantity is enough; the source row stays at 0 and the drifted total is realigned.
    transfer(id, 10, 0, source, target);
    EXPECT_TRUE(hasStockRow(id, source));
    EXPECT_EQ(depotStock(id, source), 0);
    EXPECT_EQ(depotStock(id, target), 10);
    // The total goes from 999 down to 10, the sum of the two depot rows.
    EXPECT_EQ(storeTotal(id), 10);
}
