/*
 * Tests the product performance helpers and the query that feeds them. totalsOf sums the rows and
 * derives margin and averages, sortRows orders them by a key, recommendations turns rows and
 * totals into three advice cards, and barLabel and money format text. The fixture at the end
 * writes transactions directly and checks ProductProvider::loadProductPerformance, whose rows go
 * through totalsOf.
 */
#include "core/l10n/app_localizations.h"
#include "features/product/catalogue_test_support.h"
#include "features/product/controllers/product_controller.h"
#include "features/product/providers/product_provider.h"
#include "features/product/utils/product_performance.h"

#include <gtest/gtest.h>

namespace pp = productperformance;

namespace {

// Builds a row with the keys these helpers read; fields left at 0 act as absent for the tests.
QVariantMap row(const QString& name, double revenue, double quantity, double margin = 0, double contribution = 0,
                double gain = 0)
{
    return {{"name", name},
            {"total_revenue", revenue},
            {"total_quantity", quantity},
            {"total_gain", gain},
            {"profit_margin", margin},
            {"contribution_percentage", contribution}};
}

QStringList names(const QList<QVariantMap>& rows)
{
    QStringList out;
    for (const QVariantMap& r : rows) out << pp::nameOf(r);
    return out;
}

// A money formatter with two decimals and no currency, so card items can be compared as plain
// text.
QString plainMoney(double v)
{
    return QString::number(v, 'f', 2);
}

}  // namespace

TEST(ProductPerformanceTest, TotalsAndAveragesCountAbsentValuesAsZero)
{
    const pp::Totals empty = pp::totalsOf({});
    EXPECT_EQ(empty.revenue, 0);
    EXPECT_EQ(empty.averageRevenue, 0);
    EXPECT_EQ(empty.averageQuantity, 0);
    EXPECT_EQ(pp::percent(empty.margin), "0.0%");

    // Row "b" carries only revenue, so it adds nothing to quantity or gain. Revenue 300 + 100 =
    // 400, margin 60 / 400 = 15 %, and both averages divide by the two rows: 200 and 2.
    const pp::Totals t = pp::totalsOf({row("a", 300, 4, 0, 0, 60), QVariantMap{{"name", "b"}, {"total_revenue", 100}}});
    EXPECT_DOUBLE_EQ(t.revenue, 400);
    EXPECT_DOUBLE_EQ(t.quantity, 4);
    EXPECT_DOUBLE_EQ(t.gain, 60);
    EXPECT_DOUBLE_EQ(t.margin, 15);
    EXPECT_DOUBLE_EQ(t.averageRevenue, 200);
    EXPECT_DOUBLE_EQ(t.averageQuantity, 2);

    // A gain without revenue gives no margin.
    EXPECT_EQ(pp::percent(pp::totalsOf({row("c", 0, 3, 0, 0, 50)}).margin), "0.0%");
}

TEST(ProductPerformanceTest, SortsByEachKeyNamesByCharacterCodes)
{
    // The same list is sorted in place by each case in turn, so every case starts from the
    // previous case's order.
    QList<QVariantMap> rows{row("beta", 10, 5, 30), row("Alpha", 30, 1, -2), row("alpha", 20, 9, 12)};
    const struct
    {
        pp::SortKey key;
        bool ascending;
        QStringList expected;
    } cases[] = {
        {pp::SortKey::revenue, false, {"Alpha", "alpha", "beta"}},
        {pp::SortKey::quantity, false, {"alpha", "beta", "Alpha"}},
        {pp::SortKey::margin, true, {"Alpha", "alpha", "beta"}},
        {pp::SortKey::name, false, {"beta", "alpha", "Alpha"}},
        {pp::SortKey::name, true, {"Alpha", "alpha", "beta"}},
    };
    for (const auto& c : cases) {
        pp::sortRows(rows, c.key, c.ascending);
        EXPECT_EQ(names(rows), c.expected) << pp::keyName(c.key).toStdString() << " " << c.ascending;
    }
    // An unknown key name falls back to revenue.
    EXPECT_EQ(pp::keyFromName("nonsense"), pp::SortKey::revenue);
}

TEST(ProductPerformanceTest, RecommendationsKeepTheFirstThreeThatQualifyInTheShownOrder)
{
    // Averages: revenue 100, quantity 10; overall margin from the gains 20 %.
    QList<QVariantMap> rows{
        row("f1", 150, 12, 25, 20, 30), row("f2", 150, 11, 20, 20, 30), row("f3", 140, 10, 30, 8, 20),
        row("f4", 130, 15, 10, 7, 20),  row("f5", 130, 20, 40, 7.99, 20), row("w1", 90, 1, 50, 2, 15),
        row("w2", 34, 2, 0, 1, 5),    row("w3", 35, 2, 10, 3, 20),      row("n0", 200, 9, 10, 30, 20),
        row("n1", 0, 0, 0, 0, 20)};
    // The rows alone would average 105.9 revenue and 8.2 quantity; overwriting the totals fixes
    // the thresholds used below at round numbers.
    pp::Totals totals = pp::totalsOf(rows);
    totals.margin = 20;
    totals.averageRevenue = 100;
    totals.averageQuantity = 10;
    const auto cards = pp::recommendations(rows, totals, plainMoney);
    ASSERT_EQ(cards.size(), 3);

    EXPECT_EQ(cards[0].title, "Protect fast movers");
    // All five f rows qualify, selling 10 or more; the card keeps the rows' order, shows the first
    // three, and its message counts the three it shows.
    EXPECT_EQ(cards[0].items, (QStringList{"f1 • 12 sold", "f2 • 11 sold", "f3 • 10 sold"})) << "five qualify";
    EXPECT_TRUE(cards[0].message.startsWith("3 products are carrying the sales volume."));

    // f3's contribution is exactly 8: not a hidden winner; f5's is just under.
    EXPECT_EQ(cards[1].items, (QStringList{"f5 • 40.0% margin", "w1 • 50.0% margin"}));
    EXPECT_TRUE(cards[1].message.startsWith("2 products have strong margin"));

    // w1 sells exactly 1, w2 is under 0.35 × the average revenue; w3 is at it.
    EXPECT_EQ(cards[2].items, (QStringList{"w1 • 90.00", "w2 • 34.00", "n1 • 0.00"}));

    // With no rows, the three cards still exist, each with its fallback message.
    const auto none = pp::recommendations({}, pp::totalsOf({}), plainMoney);
    EXPECT_EQ(none[0].message, "No fast-moving pattern stands out yet.");
    EXPECT_EQ(none[1].message, "Margin contribution looks concentrated in your top revenue products.");
    EXPECT_EQ(none[2].message, "No major underperformers stand out in this range.");
    EXPECT_TRUE(none[2].items.isEmpty());
}

TEST(ProductPerformanceTest, LabelsAndAmounts)
{
    // Twenty characters are kept as they are; a longer name is cut to twenty and "..." is added.
    EXPECT_EQ(pp::barLabel("12345678901234567890"), "12345678901234567890");
    EXPECT_EQ(pp::barLabel("123456789012345678901"), "12345678901234567890...");
    AppLocalizations::setActive("fr");
    // In French the amount uses a narrow no-break space for grouping, a decimal comma, and a
    // no-break space before the currency.
    EXPECT_EQ(pp::money(1234.5, "DA"), QString("1\u202f234,50\u00a0DA"));
    AppLocalizations::setActive("en");
    EXPECT_EQ(pp::money(1234.5, "DZD"), "DZD1,234.50");
    // An empty currency is shown as DZD, with the minus sign before it.
    EXPECT_EQ(pp::money(-3, ""), "-DZD3.00");
}

class ProductPerformanceReadTest : public CatalogueTest
{
protected:
    // Adds a product in the fixture's depot with the given purchase price and packaging factors,
    // and returns its id.
    qint64 product(const QString& name, double purchase, const QList<double>& factors = {})
    {
        Product p = makeProduct(name, name + "-code", 0, factors);
        p.purchasePrice = purchase;
        return ProductController().addProduct(p, depot_);
    }
    // Inserts a bare transaction of the given type at the given time and returns its id.
    qint64 sale(const QDateTime& when, const QString& type = "sale")
    {
        return sql("INSERT INTO transactions (date_time, transaction_type, depot_id) VALUES (@d, @t, @depot) RETURNING id",
                   {{"d", when}, {"t", type}, {"depot", depot_}})
            .scalar()
            .toLongLong();
    }
    // Inserts one transaction line; level is the packaging level of the quantity.
    void line(qint64 transaction, qint64 productId, double quantity, double total, int level = 0)
    {
        sql("INSERT INTO transaction_items (transaction_id, product_id, quantity, total_price, unit_level) "
            "VALUES (@t, @p, @q, @total, @l)",
            {{"t", transaction}, {"p", productId}, {"q", quantity}, {"total", total}, {"l", level}});
    }
    void SetUp() override
    {
        CatalogueTest::SetUp();
        depot_ = insertDepot("Main");
    }
    qint64 depot_ = 0;
};

TEST_F(ProductPerformanceReadTest, ThePeriodsLeadingProductsWithTheirSharesAndMargins)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Oil is bought at 80 a piece and sold in cartons of 6.
    const qint64 oil = product("Huile", 80, {6});
    const qint64 milk = product("Lait", 40);
    const qint64 salt = product("Sel", 10);
    const qint64 first = sale(now.addDays(-2));
    line(first, oil, 2, 1200, 1);   // two cartons of 6
    line(first, milk, 5, 250);
    const qint64 second = sale(now.addDays(-1), "purchase");  // every kind counts
    line(second, milk, 1, 50);
    line(sale(now.addDays(-40)), salt, 100, 5000);  // out of the period

    const auto rows = await(ProductProvider::loadProductPerformance(now.addDays(-30), now));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["name"], "Huile");
    EXPECT_EQ(rows[0]["product_id"].toLongLong(), oil);
    EXPECT_DOUBLE_EQ(rows[0]["total_revenue"].toDouble(), 1200);
    EXPECT_DOUBLE_EQ(rows[0]["total_quantity"].toDouble(), 2);
    // The two cartons are 12 pieces, so the cost is 12 × 80 = 960 and the gain is 240, a margin of
    // 240 / 1200 = 20 %. total_quantity still shows the 2 cartons as written.
    EXPECT_DOUBLE_EQ(rows[0]["total_gain"].toDouble(), 1200 - 12 * 80);
    // Shares of the 1500 total: 1200 / 1500 = 80 % for oil and 300 / 1500 = 20 % for milk; rows
    // come with the highest revenue first.
    EXPECT_DOUBLE_EQ(rows[0]["contribution_percentage"].toDouble(), 80);
    EXPECT_DOUBLE_EQ(rows[0]["profit_margin"].toDouble(), 20);
    EXPECT_EQ(rows[1]["name"], "Lait");
    EXPECT_DOUBLE_EQ(rows[1]["total_revenue"].toDouble(), 300);
    // Milk's two lines add up to 6 pieces and 300, so the gain is 300 − 240 = 60.
    EXPECT_DOUBLE_EQ(rows[1]["total_gain"].toDouble(), 300 - 6 * 40);
    EXPECT_DOUBLE_EQ(rows[1]["contribution_percentage"].toDouble(), 20);

    const pp::Totals t = pp::totalsOf(rows);
    EXPECT_DOUBLE_EQ(t.revenue, 1500);
    EXPECT_DOUBLE_EQ(t.gain, 300);
    EXPECT_DOUBLE_EQ(t.margin, 20);

    // A range with no transactions gives no rows.
    EXPECT_TRUE(await(ProductProvider::loadProductPerformance(now.addDays(-100), now.addDays(-90))).isEmpty());
}
