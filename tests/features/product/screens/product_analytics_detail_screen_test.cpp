/*
 * Checks the product analytics detail screen, which takes rows of per-product totals and shows
 * summary values, a bar chart of at most ten labels and a sortable table. The first test feeds
 * twelve rows in reverse order. It follows how changeSortBy and header clicks move the sort key,
 * the direction, the chart and the table's sort indicator, while the totals stay put. The second
 * test covers the empty state in French. The last opens the screen from the product list against
 * real sales, waits for its background load and saves screenshots only when a folder is given in
 * the environment.
 */
#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/product/catalogue_test_support.h"
#include "features/product/controllers/product_controller.h"
#include "features/product/screens/product_analytics_detail_screen.h"
#include "features/product/screens/product_list_screen.h"
#include "features/product/widgets/page_stack.h"
#include "features/product/widgets/product_performance_views.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>

namespace {

// Builds one row with the keys the screen reads; margin and contribution are given as percentages.
QVariantMap row(const QString& name, double revenue, double quantity, double margin, double contribution, double gain)
{
    return {{"name", name},
            {"total_revenue", revenue},
            {"total_quantity", quantity},
            {"total_gain", gain},
            {"profit_margin", margin},
            {"contribution_percentage", contribution}};
}

// Twelve products, the revenue falling with the letter.
QList<QVariantMap> twelve()
{
    QList<QVariantMap> rows;
    for (int n = 0; n < 12; ++n) {
        // Revenue runs 1200, 1100 … 100 and quantity 12 … 1, so the totals are 7800 and 78. Gain
        // is a quarter of revenue, 1950 in all. Only D (n = 3) has a 0 margin.
        const double revenue = 1200 - 100 * n;
        rows << row(QString(QChar('A' + n)) + QStringLiteral(" produit"), revenue, 12 - n, n == 3 ? 0 : 25, 100.0 / 12,
                    revenue / 4);
    }
    // The last row, L, gets a long name so label truncation can be checked.
    rows[11]["name"] = QStringLiteral("Huile d'olive extra vierge 5L");
    return rows;
}

}  // namespace

TEST(ProductAnalyticsDetailScreenTest, TotalsChartAndTableFollowTheChosenOrder)
{
    AppLocalizations::setActive("en");
    QList<QVariantMap> rows = twelve();
    // The rows are reversed so the screen's own revenue sort has to put A first.
    std::reverse(rows.begin(), rows.end());
    ProductAnalyticsDetailScreen screen(rows);
    screen.resize(1300, 900);
    screen.show();
    QAbstractItemModelTester tester(screen.table()->model());

    // The margin shown is 1950 / 7800 = 25.0%. It is not the mean of the row margins, which would
    // be about 22.9% with D at 0.
    EXPECT_EQ(screen.summaryValues(), (QStringList{"DZD7,800.00", "78", "DZD1,950.00", "25.0%"}));
    EXPECT_EQ(screen.barLabels().size(), 10);
    EXPECT_EQ(screen.barLabels().first(), "A produit") << "sorted by revenue, descending, at creation";
    // The chart scale tops out 20% above the largest revenue: 1.2 × 1200 = 1440.
    EXPECT_DOUBLE_EQ(screen.scaleTop(), 1.2 * 1200);
    EXPECT_EQ(screen.countText(), "12 Items");

    // The name key starts descending, then flips; the chart follows.
    screen.changeSortBy(ProductAnalyticsDetailScreen::SortKey::name);
    EXPECT_FALSE(screen.ascending());
    // By name descending, K produit leads. "Huile…" sorts after "H produit" because 'u' comes
    // after a space.
    EXPECT_EQ(screen.barLabels().first(), "K produit");
    screen.changeSortBy(ProductAnalyticsDetailScreen::SortKey::name);
    EXPECT_TRUE(screen.ascending());
    EXPECT_EQ(screen.barLabels().first(), "A produit");
    // Ascending, A to H produit take places 0 to 7 and the long name place 8, cut to its first 20
    // characters plus "...".
    EXPECT_EQ(screen.barLabels().at(8), "Huile d'olive extra ...") << "the first 20 characters";
    EXPECT_EQ(screen.barLabels().last(), "I produit") << "the first ten names, not the ten best revenues";
    EXPECT_EQ(screen.summaryValues().first(), "DZD7,800.00") << "totals do not move with the order";
    QHeaderView* header = screen.table()->horizontalHeader();
    EXPECT_EQ(header->sortIndicatorSection(), int(ProductPerformanceModel::nameColumn));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // A header tap sorts by its column; another key always starts descending.
    header->sectionClicked(ProductPerformanceModel::quantityColumn);
    EXPECT_EQ(screen.sortKey(), ProductAnalyticsDetailScreen::SortKey::quantity);
    EXPECT_FALSE(screen.ascending());
    header->sectionClicked(ProductPerformanceModel::contributionColumn);
    EXPECT_EQ(screen.sortKey(), ProductAnalyticsDetailScreen::SortKey::quantity) << "contribution does not sort";
    EXPECT_EQ(header->sortIndicatorSection(), int(ProductPerformanceModel::quantityColumn));

    const QAbstractItemModel* model = screen.table()->model();
    // After the descending quantity sort, row 3 holds quantity 9, which is D, the zero-margin row.
    const QModelIndex zeroMargin = model->index(3, ProductPerformanceModel::marginColumn);
    EXPECT_EQ(zeroMargin.data().toString(), "0.0%");
    EXPECT_DOUBLE_EQ(zeroMargin.data(ProductPerformanceModel::MarginRole).toDouble(), 0);
    EXPECT_EQ(model->index(0, ProductPerformanceModel::quantityColumn).data().toString(), "12");
    EXPECT_EQ(model->headerData(ProductPerformanceModel::marginColumn, Qt::Horizontal).toString(), "Profit Margin");
}

TEST(ProductAnalyticsDetailScreenTest, NoRowsGivesZerosAndAnEmptyChart)
{
    AppLocalizations::setActive("fr");
    // With no rows the chart scale falls back to 100 and every total reads zero.
    ProductAnalyticsDetailScreen screen({});
    screen.resize(500, 800);
    screen.show();
    EXPECT_EQ(screen.summaryValues().at(1), "0");
    EXPECT_EQ(screen.summaryValues().at(3), "0.0%");
    EXPECT_TRUE(screen.barLabels().isEmpty());
    EXPECT_DOUBLE_EQ(screen.scaleTop(), 100);
    EXPECT_EQ(screen.countText(), "0 Articles");
    ASSERT_EQ(screen.actionCards().size(), 3);
    EXPECT_EQ(screen.actionCards().at(0).message, "No fast-moving pattern stands out yet.");
    // The language is set back to English for tests that run later in the same process.
    AppLocalizations::setActive("en");
}

class ProductAnalyticsEntryTest : public CatalogueTest
{
};

TEST_F(ProductAnalyticsEntryTest, TheProductListOpensTheLast30DaysAndScreenshots)
{
    const qint64 depot = insertDepot("Main Depot");
    // An admin tied to the depot is signed in and depots are loaded before the list screen is
    // built.
    UserController().createUser("boss", "boss@example.com", "boss-pw", "admin", depot, 0);
    ASSERT_TRUE(AppProviders::instance().userProvider().login("boss", "boss-pw"));
    AppProviders::instance().depotProvider().loadDepots();
    Product oil = makeProduct("Huile d'olive 1L", "6130000000055", 0);
    const qint64 oilId = ProductController().addProduct(oil, depot);
    Product milk = makeProduct("Lait demi-écrémé", "6130000000062", 0);
    milk.purchasePrice = 90;
    const qint64 milkId = ProductController().addProduct(milk, depot);
    // The sale is dated one day back so it falls inside the last 30 days that the analytics screen
    // opens on.
    const qint64 sale = sql("INSERT INTO transactions (date_time, transaction_type) VALUES (NOW() - interval '1 day', "
                            "'sale') RETURNING id")
                            .scalar()
                            .toLongLong();
    sql("INSERT INTO transaction_items (transaction_id, product_id, quantity, total_price) VALUES "
        "(@t, @oil, 12, 1440), (@t, @milk, 1, 100)",
        {{"t", sale}, {"oil", oilId}, {"milk", milkId}});

    const QString folder = qEnvironmentVariable("QUILL_SCREENSHOT_DIR");
    // The checks run in both languages; the image files are written only when QUILL_SCREENSHOT_DIR
    // is set.
    for (const char* language : {"fr", "ar"}) {
        AppLocalizations::setActive(language);
        ProductListScreen list;
        list.resize(1400, 900);
        list.show();
        auto* button = list.findChild<QToolButton*>("productAnalyticsButton");
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->isVisibleTo(&list));
        button->click();
        auto* screen = list.findChild<ProductAnalyticsDetailScreen*>();
        ASSERT_TRUE(screen);
        // The screen loads in the background; isLoading is polled for up to 10 s.
        ASSERT_TRUE(waitFor([&] { return !screen->isLoading(); }, 10000));
        ASSERT_EQ(screen->rows().size(), 2);
        // Bars follow revenue: oil at 1440 comes before milk at 100.
        EXPECT_EQ(screen->barLabels(), (QStringList{"Huile d'olive 1L", "Lait demi-écrémé"}));
        // 1540 of revenue, 1440 - 12 × 80 + 100 - 90 of gain.
        EXPECT_EQ(screen->summaryValues().at(1), "13");
        // Margin is total gain over total revenue, 490 / 1540 × 100. It is formatted through
        // productperformance::percent so the expected text matches the screen's.
        EXPECT_EQ(screen->summaryValues().at(3), productperformance::percent(490.0 / 1540 * 100));
        processEvents();
        if (!folder.isEmpty()) {
            screen->grab().save(QDir(folder).filePath(QStringLiteral("analytics_%1.png").arg(language)));
            screen->resize(560, 1000);
            processEvents();
            screen->grab().save(QDir(folder).filePath(QStringLiteral("analytics_narrow_%1.png").arg(language)));
        }
    }
    AppLocalizations::setActive("en");
    // Pending pool work is drained while the user is still signed in, before logout and before the
    // next test.
    QThreadPool::globalInstance()->waitForDone();
    AppProviders::instance().userProvider().logout();
}
