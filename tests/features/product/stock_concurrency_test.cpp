// Stock writes from two connections at once: each thread calls the
// controllers on a connection of its own.
#include "features/depot/controllers/stock_transfer_controller.h"
#include "features/product/controllers/product_controller.h"
#include "catalogue_test_support.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Each test gets two new depots and one product, and then runs two threads against that product's
// stock.
class StockConcurrencyTest : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        first = insertDepot("Main");
        second = insertDepot("Annexe");
    }

    // The opening quantity in the first depot goes through makeProduct and addProduct; the second
    // depot gets an adjustment only when inSecond is positive, so stocked(100, 0) makes no call
    // for it.
    qint64 stocked(double inFirst, double inSecond)
    {
        Product p = makeProduct("Lait", "L1", inFirst);
        const qint64 id = ProductController().addProduct(p, first);
        if (inSecond > 0) ProductController().adjustStock(id, "adjustment_add", "opening", second, inSecond);
        return id;
    }

    // Runs both sides at once, `rounds` calls each; counts the accepted calls
    // and keeps the texts of the refused ones.
    struct Outcome { int accepted[2] = {0, 0}; QStringList failures[2]; };
    static Outcome race(int rounds, const std::function<void(int side)>& call)
    {
        Outcome out;
        // Each thread increments ready and yields until both have done so, so the two loops
        // overlap and one side cannot finish before the other thread starts.
        std::atomic<int> ready{0};
        auto side = [&](int s) {
            ++ready;
            while (ready < 2) std::this_thread::yield();
            for (int n = 0; n < rounds; ++n) {
                try {
                    call(s);
                    // Thread s writes only accepted[s] and failures[s], so the two threads never
                    // share a slot; out is read only after both joins.
                    ++out.accepted[s];
                } catch (const std::exception& e) {
                    // Only exceptions derived from std::exception are recorded; the tests compare
                    // these texts to tell an expected refusal from any other error.
                    out.failures[s] << QString::fromUtf8(e.what());
                }
            }
        };
        std::thread a(side, 0), b(side, 1);
        a.join();
        b.join();
        return out;
    }

    double sumOfRows(qint64 id)
    {
        // COALESCE turns the sum over no rows into 0 rather than NULL, so it can be compared with
        // storeTotal.
        return sql("SELECT COALESCE(SUM(quantity), 0) FROM product_depot_stock WHERE product_id = @p", {{"p", id}})
            .scalar().toDouble();
    }

    qint64 first = 0, second = 0;
};

}  // namespace

// The source holds 100 and 160 one-unit transfers are attempted. Exactly 100 must be accepted,
// with one stock_transfers row each, and every other call must be refused for stock. More than 100
// acceptances would mean two transfers both drew on the same unit.
TEST_F(StockConcurrencyTest, TwoTerminalsNeverMoveMoreThanTheSourceHolds)
{
    const qint64 id = stocked(100, 0);
    const Outcome o = race(80, [&](int) {
        StockTransferController().transferStock({}, id, first, second, std::nullopt, 1, 0);
    });
    EXPECT_EQ(o.accepted[0] + o.accepted[1], 100);
    for (const QStringList& failures : o.failures) {
        for (const QString& text : failures) EXPECT_EQ(text, "Insufficient stock in source depot");
    }
    EXPECT_EQ(depotStock(id, first), 0);
    EXPECT_EQ(depotStock(id, second), 100);
    EXPECT_EQ(storeTotal(id), 100);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM stock_transfers").scalar().toInt(), 100);
}

TEST_F(StockConcurrencyTest, OppositeTransfersQueueInsteadOfDeadlocking)
{
    // The sides move units in opposite directions from 60 each. Any error other than the stock
    // refusal, such as a lock error, fails the test. The first depot must end at 60 minus side 0's
    // acceptances plus side 1's; for example, 90 and 70 give 40, and the total stays 120.
    const qint64 id = stocked(60, 60);
    const Outcome o = race(120, [&](int side) {
        if (side == 0) StockTransferController().transferStock({}, id, first, second, std::nullopt, 1, 0);
        else StockTransferController().transferStock({}, id, second, first, std::nullopt, 1, 0);
    });
    for (const QStringList& failures : o.failures) {
        for (const QString& text : failures) EXPECT_EQ(text, "Insufficient stock in source depot");
    }
    EXPECT_GT(o.accepted[0] + o.accepted[1], 0);
    EXPECT_EQ(depotStock(id, first), 60 - o.accepted[0] + o.accepted[1]);
    EXPECT_EQ(depotStock(id, first) + depotStock(id, second), 120);
    EXPECT_EQ(storeTotal(id), 120);
}

TEST_F(StockConcurrencyTest, TheStoreTotalFollowsTwoWarehousesChangedAtOnce)
{
    // Each round adds 2, removes 1, then sets the depot outright to 1000 + side. The last call on
    // each depot therefore decides its value, 1000 and 1001, whatever the interleaving, while
    // storeTotal must still match the rows.
    const qint64 id = stocked(1000, 1000);
    const Outcome o = race(100, [&](int side) {
        const qint64 depot = side == 0 ? first : second;
        ProductController controller;
        controller.adjustStock(id, "adjustment_add", "count", depot, 2);
        controller.adjustStock(id, "adjustment_remove", "count", depot, 1);
        controller.setDepotStock({}, id, depot, 1000 + side);
    });
    EXPECT_TRUE(o.failures[0].isEmpty() && o.failures[1].isEmpty()) << o.failures[0].join("; ").toStdString();
    EXPECT_EQ(depotStock(id, first), 1000);
    EXPECT_EQ(depotStock(id, second), 1001);
    EXPECT_EQ(storeTotal(id), sumOfRows(id));

    // Transfers in both directions while a warehouse is adjusted: still the sum, never below 0.
    race(60, [&](int side) {
        if (side == 0) StockTransferController().transferStock({}, id, first, second, std::nullopt, 3, 0);
        else ProductController().adjustStock(id, "adjustment_remove", "count", first, 1);
    });
    EXPECT_GE(depotStock(id, first), 0);
    EXPECT_EQ(storeTotal(id), sumOfRows(id));
}
