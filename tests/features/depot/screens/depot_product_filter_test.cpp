#include "features/depot/models/depot_product_filter.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

namespace {

Product product(qint64 id, const QString& name, const QString& sku, const QString& barcode, double stock, double alert)
{
    Product p;
    p.id = id;
    p.name = name;
    p.sku = sku;
    p.barcode = barcode;
    p.stockQuantity = stock;
    p.minStockAlert = alert;
    return p;
}

QStringList names(const DepotProductFilter& filter)
{
    QStringList out;
    for (int row = 0; row < filter.rowCount(); ++row) out << filter.productAt(row).name;
    return out;
}

// The list as loaded: levels ok, low (equal to its alert), out (0 and
// negative); "abc" in a name, a SKU and a barcode, in different cases.
QList<Product> catalogue()
{
    return {product(1, "Eau ABC", "E1", "111", 10, 2), product(2, "Lait", "abc-7", "222", 5, 5),
            product(3, "Sucre", "S3", "90aBc", 0, 0),  product(4, "Huile", "H4", "444", -3, 0),
            product(5, "Riz", "R5", "555", 1, 4),      product(6, "Sel", "S6", "666", 8, 0)};
}

struct Case
{
    const char* query;
    DepotProductFilter::StockFilter filter;
    QStringList expected;
};

}  // namespace

TEST(DepotProductFilterTest, KeepsTheListOrderOfTheProductsThatPassQueryAndStockFilter)
{
    ProductListModel source;
    source.reset(catalogue());
    DepotProductFilter filter(&source);
    QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::Fatal);

    const Case cases[] = {
        {"", DepotProductFilter::all, {"Eau ABC", "Lait", "Sucre", "Huile", "Riz", "Sel"}},
        {"  abc ", DepotProductFilter::all, {"Eau ABC", "Lait", "Sucre"}},
        {"ABC", DepotProductFilter::low, {"Lait"}},
        {"abc", DepotProductFilter::out, {"Sucre"}},
        {"", DepotProductFilter::out, {"Sucre", "Huile"}},
        {"", DepotProductFilter::low, {"Lait", "Riz"}},
        {"zzz", DepotProductFilter::all, {}},
        // Narrowing a query keeps the rows a fresh pick would.
        {"s", DepotProductFilter::all, {"Sucre", "Sel"}},
        {"s6", DepotProductFilter::all, {"Sel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        filter.setQuery(QString::fromUtf8(c.query));
        filter.setStockFilter(c.filter);
        EXPECT_EQ(names(filter), c.expected);
    }
}

TEST(DepotProductFilterTest, OneChangedProductEntersOrLeavesWithoutAReset)
{
    ProductListModel source;
    source.reset(catalogue());
    DepotProductFilter filter(&source);
    QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::Fatal);
    filter.setStockFilter(DepotProductFilter::low);
    ASSERT_EQ(names(filter), QStringList({"Lait", "Riz"}));
    int resets = 0, inserted = 0, removed = 0, changed = 0;
    QObject::connect(&filter, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&filter, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&filter, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
    QObject::connect(&filter, &QAbstractItemModel::dataChanged, [&] { ++changed; });

    source.setStock(2, 0);  // Lait runs out: leaves the low filter
    EXPECT_EQ(names(filter), QStringList({"Riz"}));
    source.setStock(6, 0);  // Sel runs out: low neither before nor after
    source.setStock(1, 2);  // Eau at its alert: enters, first as in the list
    EXPECT_EQ(names(filter), QStringList({"Eau ABC", "Riz"}));
    source.setStock(5, 3);  // Riz stays low, its row changes in place
    EXPECT_EQ(changed, 1);

    // Rows added to and taken from the list.
    source.prepend(product(7, "Thé", "T7", "777", 1, 1));
    EXPECT_EQ(names(filter), QStringList({"Thé", "Eau ABC", "Riz"}));
    source.remove(1);
    EXPECT_EQ(names(filter), QStringList({"Thé", "Riz"}));
    EXPECT_EQ(filter.productAt(1).id, 5) << "the rows after a removal still point at their products";
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(inserted, 2);
    EXPECT_EQ(removed, 2);

    // A reload of the list picks the rows once.
    source.reset(catalogue());
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(names(filter), QStringList({"Lait", "Riz"}));
}
