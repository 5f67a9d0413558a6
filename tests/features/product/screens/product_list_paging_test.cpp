/*
 * Checks that the product provider shows the first rows of a large catalogue before the whole
 * list. Once the rest arrives, the list and the filtered, sorted grid over it must equal a fresh
 * full read. The fixture fills one depot with 6000 products in bulk SQL. The paging test runs both
 * the product list load and the warehouse list load, checking the partial snapshot, the final ids,
 * the kept selection, and that a second load never shows partial rows. ProductListModel::extend is
 * also tested on its own: it appends when the shown rows open the new list and resets otherwise.
 */
#include "features/product/catalogue_test_support.h"
#include "features/depot/controllers/depot_products_reader.h"
#include "features/product/controllers/product_controller.h"
#include "features/product/providers/product_provider.h"
#include "features/product/providers/product_table_model.h"
#include "features/product/utils/product_grid_columns.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>

namespace {

QList<qint64> idsOf(const QList<Product>& products)
{
    QList<qint64> ids;
    for (const Product& p : products) ids << p.id;
    return ids;
}

QList<qint64> shownIds(const ProductTableModel& model)
{
    QList<qint64> ids;
    // Ids in the order the grid shows them, after its filter and sort.
    for (int r = 0; r < model.rowCount(); ++r) ids << model.productAt(r).id;
    return ids;
}

Product numbered(qint64 id, const QString& name, double price)
{
    Product p;
    p.id = id;
    p.name = name;
    p.sellingPrice = price;
    // Stock is id mod 4, so rows differ in stock as well as price.
    p.stockQuantity = double(id % 4);
    return p;
}

// A catalogue large enough that its whole read takes clearly longer than
// its first rows.
class ProductListPagingTest : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        depot = insertDepot("Main");
        // Names end in " lait", " jus" or " riz" by g mod 3, with " lait" when g is a multiple of
        // 3, so the "lait" filter keeps 2000 of 6000. Barcodes are g padded to 13 digits, and
        // prices are g mod 97.
        sql("INSERT INTO products (name, sku, barcode, category_id, selling_price, purchase_price, stock_quantity, "
            "last_update) "
            "SELECT 'Produit ' || g || (ARRAY[' lait', ' jus', ' riz'])[1 + g % 3], 'S' || g, lpad(g::text, 13, '0'), 1, "
            "g % 97, 1, 2, NOW() - (g % 50) * interval '1 minute' FROM generate_series(1, @n) g",
            {{"n", kCount}});
        // Depot stock is id mod 5, and every fourth product gets a carton level, so the reads also
        // join stock and level rows.
        sql("INSERT INTO product_depot_stock (product_id, depot_id, quantity) SELECT id, @d, id % 5 FROM products",
            {{"d", depot}});
        sql("INSERT INTO collisage_levels (product_id, level, group_name, unit_type, quantity_per_group, barcode, price) "
            "SELECT id, 1, 'Carton', 'carton', 12, 'CL' || id, 150 FROM products WHERE id % 4 = 0");
        depots = loadedDepots(depot);
    }

    static constexpr int kCount = 6000;
    qint64 depot = 0;
    std::unique_ptr<DepotProvider> depots;
};

}  // namespace

// The first rows show while the whole list loads; the rest join them so that
// what the grid shows (filter, order, selection) ends as a fresh full read
// would show it.
TEST_F(ProductListPagingTest, TheFirstRowsComeFirstAndTheWholeListJoinsThem)
{
    struct Load
    {
        const char* what;
        std::function<QFuture<void>(ProductProvider&)> start;
        std::function<QList<Product>()> whole;
    };
    // Each entry pairs the provider call with a reader that returns the whole list directly; that
    // reader's result is the reference.
    const Load loads[] = {
        {"product list", [&](ProductProvider& p) { return p.loadProducts(depots.get(), false); },
         [&] { return ProductController().getAllProducts(scopeOf(depots.get()), false, false); }},
        {"warehouse list", [&](ProductProvider& p) { return p.loadDZDProducts(depot, 100000); },
         [&] { return DepotProductsReader::read(depot, 100000, false); }},
    };
    // Every worker that takes part opens its connection first: a first-rows
    // read that opened one of its own could lose to the whole list on a
    // loaded machine.
    for (const Load& load : loads) {
        ProductProvider warm;
        await(load.start(warm), 30000);
    }
    for (const Load& load : loads) {
        SCOPED_TRACE(load.what);
        ProductProvider provider;
        ProductTableModel grid(provider.model());
        QAbstractItemModelTester listTester(provider.model());
        QAbstractItemModelTester gridTester(&grid);
        // The grid's columns, descending name sort and "lait" filter are all set before any rows
        // arrive.
        grid.setColumns(productgrid::builtKeys(false));
        grid.sort(grid.columnOf("name"), Qt::DescendingOrder);
        ProductListFilter filter;
        filter.search = "lait";
        grid.setFilter(filter);

        QList<QList<qint64>> partials;
        QPersistentModelIndex selected;
        qint64 selectedId = 0;
        // Records only the first partial snapshot. At that moment it takes grid row 5 as a
        // persistent index, with its product id, to check that the selection follows its product
        // once the rest joins.
        QObject::connect(&provider, &ProductProvider::changed, [&] {
            if (!provider.isPartial() || !partials.isEmpty()) return;
            partials << idsOf(provider.products());
            EXPECT_TRUE(provider.showsRequestedList());
            EXPECT_TRUE(provider.isLoading());
            if (grid.rowCount() > 5) {
                selected = grid.index(5, 0);
                selectedId = grid.productAt(5).id;
            }
        });
        await(load.start(provider), 30000);

        ASSERT_EQ(partials.size(), 1) << "the first rows were shown before the whole list";
        const QList<qint64> whole = idsOf(load.whole());
        ASSERT_EQ(whole.size(), kCount);
        // The first rows are the first 200 of the whole list, in the same order.
        EXPECT_EQ(partials.first(), whole.mid(0, 200));
        EXPECT_EQ(idsOf(provider.products()), whole);
        EXPECT_FALSE(provider.isPartial());

        ProductListModel fresh;
        fresh.reset(provider.products());
        ProductTableModel expected(&fresh);
        expected.setColumns(productgrid::builtKeys(false));
        expected.sort(expected.columnOf("name"), Qt::DescendingOrder);
        expected.setFilter(filter);
        EXPECT_EQ(shownIds(grid), shownIds(expected));
        // The filter keeps 6000 / 3 = 2000 rows.
        EXPECT_EQ(grid.rowCount(), kCount / 3);
        // The selection check applies to the product list load only.
        if (std::string(load.what) == "product list") {
            ASSERT_TRUE(selected.isValid()) << "the selection follows its product";
            EXPECT_EQ(grid.productAt(selected.row()).id, selectedId);
        }

        // Asked again, the list on screen stays until the fresh one is in.
        QList<qsizetype> sizes;
        // Every change during the reload must still show all 6000 rows; a partial first batch
        // would show fewer.
        QObject::connect(&provider, &ProductProvider::changed, [&] { sizes << provider.products().size(); });
        await(load.start(provider), 30000);
        for (qsizetype size : sizes) EXPECT_EQ(size, kCount);
    }
}

TEST(ProductListModelExtendTest, AppendsAfterTheSameFirstRowsElseResets)
{
    QList<Product> all;
    // Ids run from 10 down to 1. Names repeat p0, p1, p2 and prices repeat 0 to 3, so sorting by
    // price has ties.
    for (qint64 id = 10; id >= 1; --id) all << numbered(id, QString("p%1").arg(id % 3), double(id % 4));
    const struct
    {
        const char* what;
        QList<Product> first;
        bool resets;
    } cases[] = {
        {"the same first rows", all.mid(0, 4), false},
        {"other first rows", all.mid(1, 4), true},
        {"more rows than the whole list", all + all.mid(0, 1), true},
        {"nothing yet", {}, true},
    };
    // Appending needs the shown rows to be the opening of the new list. Four matching first rows
    // append; a shifted window, a list one row longer than the new one, and an empty model all
    // reset.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProductListModel model;
        QAbstractItemModelTester tester(&model);
        model.reset(c.first);
        ProductTableModel grid(&model);
        QAbstractItemModelTester gridTester(&grid);
        grid.setColumns(productgrid::builtKeys(false));
        grid.sort(grid.columnOf("sellingPrice"), Qt::AscendingOrder);
        int resets = 0, inserts = 0;
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
        // The first product is renamed but keeps its id. The "same first rows" case still appends,
        // and the new name still shows at row 0.
        QList<Product> changed = all;
        changed[0].name = "renamed";
        model.extend(changed);
        // Each case gives either one reset and no insert, or one insert and no reset.
        EXPECT_EQ(resets, c.resets ? 1 : 0);
        EXPECT_EQ(inserts, c.resets ? 0 : 1);
        EXPECT_EQ(idsOf(model.products()), idsOf(changed));
        EXPECT_EQ(model.at(0).name, "renamed");

        ProductListModel fresh;
        fresh.reset(changed);
        ProductTableModel expected(&fresh);
        expected.setColumns(productgrid::builtKeys(false));
        expected.sort(expected.columnOf("sellingPrice"), Qt::AscendingOrder);
        // After extend, the price-sorted grid must match one built fresh over the same list, ties
        // included.
        EXPECT_EQ(shownIds(grid), shownIds(expected)) << "equal prices keep the list's order";
    }
}
