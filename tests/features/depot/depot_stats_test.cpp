/*
 * Checks TransactionProvider::getDepotStats over one month. The fixture's helper writes a
 * transaction and its item lines straight into the tables. The test places rows just inside and
 * just outside the depot, type and date bounds.
 */
#include "features/product/catalogue_test_support.h"
#include "features/product/controllers/product_controller.h"
#include "features/transaction/providers/transaction_provider.h"

namespace {

class DepotStatsTest : public CatalogueTest
{
protected:
    static void sale(qint64 depot, const QString& type, const QString& at, double total,
                     const QList<std::pair<qint64, double>>& lines = {})
    {
        // The new id is returned so that the item lines can point at it.
        const qint64 id = sql(QStringLiteral("INSERT INTO transactions (date_time, total_amount, transaction_type, depot_id) "
                                             "VALUES (@at::timestamp, @total, @type, @depot) RETURNING id"),
                              {{"at", at}, {"total", total}, {"type", type}, {"depot", depot}})
                              .scalar().toLongLong();
        for (const auto& [product, quantity] : lines)
            sql(QStringLiteral("INSERT INTO transaction_items (transaction_id, product_id, quantity) VALUES (@t, @p, @q)"),
                {{"t", id}, {"p", product}, {"q", quantity}});
    }
};

}  // namespace

TEST_F(DepotStatsTest, CountsBothSaleSpellingsInsideTheWholeRange)
{
    const qint64 depot = insertDepot("Main"), other = insertDepot("Annexe");
    Product p = makeProduct("Café", "C1", 0);
    p.purchasePrice = 30;
    const qint64 coffee = ProductController().addProduct(p, depot);

    // The numbers match total minus purchase price times quantity: 200 - 5 × 30 = 50 and 100 - 30
    // = 70. The sale of 40 without lines adds to sales but not to profit.
    sale(depot, "vente", "2026-03-01 08:00:00", 200, {{coffee, 5}});  // profit 50
    sale(depot, "sale", "2026-03-31 23:30:00", 100, {{coffee, 1}});   // last day, late: profit 70
    sale(depot, "vente", "2026-03-10 12:00:00", 40);                  // no lines: sales only
    // These four fall outside: a purchase, another depot, midnight after the end, and one second
    // before the start.
    sale(depot, "achat", "2026-03-10 12:00:00", 999, {{coffee, 1}});
    sale(other, "vente", "2026-03-10 12:00:00", 999, {{coffee, 1}});
    sale(depot, "vente", "2026-04-01 00:00:00", 999, {{coffee, 1}});
    sale(depot, "vente", "2026-02-28 23:59:59", 999, {{coffee, 1}});

    const QVariantMap stats = TransactionProvider().getDepotStats(
        depot, QDate(2026, 3, 1).startOfDay(), QDate(2026, 3, 31).endOfDay());
    // Both spellings count: three sales, 200 + 100 + 40 = 340.
    EXPECT_EQ(stats.value("transaction_count").toInt(), 3);
    EXPECT_DOUBLE_EQ(stats.value("total_sales").toDouble(), 340);
    EXPECT_DOUBLE_EQ(stats.value("total_profit").toDouble(), 120);

    const QVariantMap none = TransactionProvider().getDepotStats(
        depot, QDate(2025, 1, 1).startOfDay(), QDate(2025, 1, 2).endOfDay());
    // An empty range gives zeros rather than missing values.
    EXPECT_EQ(none.value("transaction_count").toInt(), 0);
    EXPECT_DOUBLE_EQ(none.value("total_sales").toDouble(), 0);
    EXPECT_DOUBLE_EQ(none.value("total_profit").toDouble(), 0);
}
