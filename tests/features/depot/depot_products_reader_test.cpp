/*
 * Checks DepotProductsReader::read against two references: an SQL query giving the warehouse
 * list's ids in order, and ProductController::getProductsForDepot giving each product's full map.
 * The fixture's size makes long limits split into several parts. A second test moves stock between
 * listed products on another connection during the reads, and the listed quantities must still add
 * up to the starting total.
 */
#include "core/database/database_helper.h"
#include "features/depot/controllers/depot_products_reader.h"
#include "features/product/catalogue_test_support.h"
#include "features/product/controllers/product_controller.h"

#include <QHash>
#include <atomic>
#include <random>
#include <thread>

namespace {

// 6,000 products, enough for a list read in parts: change times shared by
// six products each (and some a microsecond apart), inactive products, raw
// materials sellable or not, empty stock, levels, variants, and a second
// warehouse that holds every third product.
class DepotProductsReaderTest : public CatalogueTest
{
protected:
    static constexpr int kProducts = 6000;

    void SetUp() override
    {
        CatalogueTest::SetUp();
        main = insertDepot("Main");
        annexe = insertDepot("Annexe");
        // Every fiftieth row is inactive; multiples of 70 are raw and unsellable, and other
        // multiples of 90 are raw but sellable. Change times step back one minute per g % 1000 and
        // forward g % 3 microseconds. Products with equal g % 1000 therefore share a minute, and
        // pairs among them share the exact time, which the id tie-breaker then orders.
        sql("INSERT INTO products (sku, name, barcode, category_id, purchase_price, selling_price, min_stock_alert, "
            "is_active, is_matiere_premiere, is_sallable, creation_date, last_update) "
            "SELECT 'SKU' || g, 'Produit ' || g, lpad(g::text, 13, '0'), 1, 10, 15, 1, g % 50 <> 0, "
            "g % 70 = 0 OR g % 90 = 0, g % 70 <> 0, TIMESTAMP '2026-01-01', "
            "TIMESTAMP '2026-06-01' - (g % 1000) * interval '1 minute' + (g % 3) * interval '1 microsecond' "
            "FROM generate_series(1, @n) g",
            {{"n", kProducts}});
        // The main stock is (id + 1) % 4, so each id with id % 4 == 3 has a zero row there.
        sql("INSERT INTO product_depot_stock (product_id, depot_id, quantity) SELECT id, @d, (id + 1) % 4 FROM products",
            {{"d", main}});
        sql("INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
            "SELECT id, @d, 2 FROM products WHERE id % 3 = 0",
            {{"d", annexe}});
        // Every fourth product gets a carton level, and every eighth also gets a palette whose
        // barcode and price are null.
        sql("INSERT INTO collisage_levels (product_id, level, group_name, unit_type, quantity_per_group, barcode, price) "
            "SELECT id, 1, 'Carton', 'carton', 12, 'C' || id, 150 FROM products WHERE id % 4 = 0 "
            "UNION ALL SELECT id, 2, 'Palette', 'palette', 240, NULL, NULL FROM products WHERE id % 8 = 0");
        sql("INSERT INTO product_variants (product_id, variant_type, variant_value, barcode, stock_quantity, price) "
            "SELECT id, 'Taille', v, 'V' || id || v, 1, 20 FROM products, unnest(ARRAY['M', 'XL']) v "
            "WHERE id % 20 = 0");
    }

    // The list the warehouse screen shows, most recent change first.
    static QList<qint64> expectedIds(qint64 depot, int limit, bool skipOutOfStock)
    {
        // Active products with a stock row in the depot, raw materials only when sellable, and
        // zero stock dropped only when asked. Ordering by last_update then id, both descending, is
        // total, so the cut at the limit is exact.
        QList<qint64> ids;
        for (const QVariantMap& row :
             sql("SELECT p.id FROM products p JOIN product_depot_stock s ON s.product_id = p.id AND s.depot_id = @d "
                 "WHERE p.is_active AND (s.quantity > 0 OR NOT @skip) AND (NOT p.is_matiere_premiere OR p.is_sallable) "
                 "ORDER BY p.last_update DESC, p.id DESC LIMIT @limit",
                 {{"d", depot}, {"skip", skipOutOfStock}, {"limit", limit}}).rows)
            ids << row.value("id").toLongLong();
        return ids;
    }

    qint64 main = 0, annexe = 0;
};

struct Case
{
    const char* name;
    bool annexe;
    int limit;
    bool skipOutOfStock;
};

}  // namespace

TEST_F(DepotProductsReaderTest, ReadsTheWarehouseListInOrderWithItsLevelsAndVariants)
{
    const Case cases[] = {
        {"whole list, in parts", false, 100000, false},
        {"in stock only", false, 100000, true},
        {"cut below the list's length", false, 5500, false},
        {"short list, one part", false, 40, false},
        {"the other warehouse", true, 100000, false},
    };
    // If one part covered the long limits, the cases would no longer exercise the split.
    ASSERT_GT(DepotProductsReader::partsFor(100000), 1) << "the long cases must be read in parts";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 depot = c.annexe ? annexe : main;
        const QList<Product> read = DepotProductsReader::read(depot, c.limit, c.skipOutOfStock);
        QList<qint64> ids;
        for (const Product& p : read) ids << p.id;
        // Ids are compared in order, so a part read out of place or twice fails here.
        ASSERT_EQ(ids, expectedIds(depot, c.limit, c.skipOutOfStock));

        // Each product as the catalogue's own reading has it: fields, the
        // warehouse's quantity, levels and variants.
        QHash<qint64, Product> reference;
        for (const Product& p : ProductController().getProductsForDepot(depot, c.limit, c.skipOutOfStock))
            reference.insert(p.id, p);
        int levels = 0, variants = 0;
        for (const Product& p : read) {
            ASSERT_TRUE(reference.contains(p.id)) << p.id;
            // toMap covers the warehouse quantity, the levels and the variants, not just the id.
            EXPECT_EQ(p.toMap(), reference.value(p.id).toMap()) << p.id;
            levels += p.collisage.size();
            variants += p.variants.size();
        }
        if (c.limit > 1000) {
            EXPECT_GT(levels, 0);
            EXPECT_GT(variants, 0);
        }
    }
    // A zero limit and a warehouse with no stock rows both give an empty list.
    EXPECT_TRUE(DepotProductsReader::read(main, 0, false).isEmpty());
    EXPECT_TRUE(DepotProductsReader::read(insertDepot("Empty"), 100000, false).isEmpty());
}

// Stock moves between products of the warehouse while its list is read: the
// parts, read by several connections, must all see the same moment, so the
// listed quantities always add up to the warehouse's constant total.
TEST_F(DepotProductsReaderTest, EveryPartSeesTheSameMomentWhileStockMoves)
{
    const QList<Product> before = DepotProductsReader::read(main, 100000, false);
    ASSERT_FALSE(before.isEmpty());
    double total = 0;
    QList<qint64> ids;
    for (const Product& p : before) {
        total += p.stockQuantity;
        ids << p.id;
    }

    std::atomic<bool> stop = false;
    std::atomic<int> moves = 0;
    // Each move takes one unit from a listed product and gives it to another, possibly the same
    // one, in one transaction. The warehouse total is then unchanged at every commit, though
    // single quantities may go negative.
    std::thread mover([&] {
        auto c = DatabaseHelper::getConnection();
        std::mt19937 random(12);
        while (!stop) {
            const qint64 from = ids.at(random() % ids.size()), to = ids.at(random() % ids.size());
            c->transaction([&](PgConnection& t) {
                for (const auto& [id, delta] : {std::pair{from, -1}, std::pair{to, 1}})
                    t.execute("UPDATE product_depot_stock SET quantity = quantity + @delta "
                              "WHERE product_id = @p AND depot_id = @d",
                              {{"delta", delta}, {"p", id}, {"d", main}});
            });
            ++moves;
        }
    });
    for (int round = 0; round < 6; ++round) {
        double listed = 0;
        // skipOutOfStock is false so products that reach zero stay in the sum; a part read at
        // another moment would show a total off by the moves in between.
        for (const Product& p : DepotProductsReader::read(main, 100000, false)) listed += p.stockQuantity;
        EXPECT_DOUBLE_EQ(listed, total) << "round " << round;
    }
    stop = true;
    mover.join();
    // Without moves, equal totals would prove nothing about concurrent reads.
    EXPECT_GT(moves.load(), 10) << "the stock moved during the reads";
}
