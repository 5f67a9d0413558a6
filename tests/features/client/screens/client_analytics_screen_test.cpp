// The client analytics screen, offscreen: figures, order, layouts and export.
#include "core/l10n/app_localizations.h"
#include "features/client/providers/client_analytics_model.h"
#include "features/client/screens/client_analytics_detail_screen.h"
#include "support/wait_for.h"
#include "ui/widgets/message_bar.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QListView>
#include <QTableView>
#include <gtest/gtest.h>

namespace ca = clientanalytics;

namespace {

QVariantMap client(const QString& name, double spent, int count)
{
    // Every row shares client_id 1. The average is spent / count, or 0 when there are no
    // transactions, and contribution starts at 0.
    return {{"client_id", 1}, {"name", name}, {"total_spent", spent}, {"transaction_count", count},
            {"average_order_value", count ? spent / count : 0.0}, {"contribution_percentage", 0.0}};
}

QStringList order(const ClientAnalyticsDetailScreen& s)
{
    QStringList out;
    // Returns the names in the order the screen currently holds its rows.
    for (const QVariantMap& r : s.rows()) out << r.value("name").toString();
    return out;
}

void shot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("QUILL_SHOT_DIR");
    // Saves nothing unless the directory variable is set; otherwise it lets events run for 150 ms
    // before grabbing the widget.
    if (dir.isEmpty()) return;
    waitFor([] { return false; }, 150);
    w.grab().save(QDir(dir).filePath(name));
}

}  // namespace

TEST(ClientAnalyticsScreen, AnEmptyListShowsZerosAndTheNoneTexts)
{
    AppLocalizations::setActive("en");
    ClientAnalyticsDetailScreen screen({});
    screen.resize(1100, 900);
    screen.show();
    const QStringList values = screen.summaryValues();
    ASSERT_EQ(values.size(), 4);
    EXPECT_EQ(values.at(1), "0");
    // Index 0 is the total spent and index 1 the client count, both zero here.
    EXPECT_EQ(values.at(0), ca::money(0, "DZD"));
    EXPECT_EQ(screen.segmentTexts(), QStringList({"0  ·  0.0%", "0  ·  0.0%", "0  ·  0.0%"}));
    // With no totals, the bar scale still has a top of 100 and no bars.
    EXPECT_EQ(screen.scaleTop(), 100);
    EXPECT_TRUE(screen.barLabels().isEmpty());
    EXPECT_EQ(screen.countText(), "0 clients");
    for (const ca::ActionCard& c : screen.actionCards()) EXPECT_TRUE(c.examples.isEmpty());
    EXPECT_EQ(screen.table()->model()->rowCount(), 0);
}

TEST(ClientAnalyticsScreen, HeadingsSortTheListAndTheNarrowLayoutShowsCards)
{
    AppLocalizations::setActive("en");
    ClientAnalyticsDetailScreen screen({client("Karim", 200, 4), client("Amine", 600, 1), client("Sara", 100, 2),
                                        client("Abdelkader Benmoussa", 300, 3)});
    screen.resize(1100, 900);
    screen.show();
    // Opened by total spent, highest first.
    EXPECT_EQ(order(screen), QStringList({"Amine", "Abdelkader Benmoussa", "Karim", "Sara"}));
    // Long names are cut to 15 characters plus "...".
    EXPECT_EQ(screen.barLabels().at(1), "Abdelkader Benm...");
    // 720 is 1.2 times the largest total, 600.
    EXPECT_DOUBLE_EQ(screen.scaleTop(), 720);
    EXPECT_EQ(screen.summaryValues().at(1), "4");
    // A = 300: Amine is VIP (600), Abdelkader Premium, the others Regular.
    EXPECT_EQ(screen.segmentTexts(), QStringList({"1  ·  25.0%", "1  ·  25.0%", "2  ·  50.0%"}));
    QAbstractItemModel* model = screen.table()->model();
    EXPECT_EQ(model->index(0, ClientAnalyticsModel::tierColumn).data().toString(), "VIP");
    EXPECT_EQ(model->index(1, ClientAnalyticsModel::tierColumn).data().toString(), "Premium");

    QHeaderView* header = screen.table()->horizontalHeader();
    // Lists each heading click with the order, sort key and direction it must produce, applied in
    // sequence. The spent click reverses the opening order, the tier heading leaves the previous
    // sort in place, and the name click sorts descending.
    const struct
    {
        int column;
        QStringList names;
        ca::SortKey key;
        bool ascending;
    } taps[] = {
        {ClientAnalyticsModel::spentColumn, {"Sara", "Karim", "Abdelkader Benmoussa", "Amine"}, ca::SortKey::spent, true},
        {ClientAnalyticsModel::transactionsColumn, {"Karim", "Abdelkader Benmoussa", "Sara", "Amine"}, ca::SortKey::transactions, false},
        {ClientAnalyticsModel::tierColumn, {"Karim", "Abdelkader Benmoussa", "Sara", "Amine"}, ca::SortKey::transactions, false},
        {ClientAnalyticsModel::nameColumn, {"Sara", "Karim", "Amine", "Abdelkader Benmoussa"}, ca::SortKey::name, false},
    };
    for (const auto& tap : taps) {
        emit header->sectionClicked(tap.column);
        EXPECT_EQ(order(screen), tap.names) << tap.column;
        EXPECT_EQ(screen.sortKey(), tap.key);
        EXPECT_EQ(screen.ascending(), tap.ascending);
        // The indicator sits on column 0 for name, 2 for spent and 3 otherwise, so it stays on
        // transactions after the tier click.
        EXPECT_EQ(header->sortIndicatorSection(), tap.key == ca::SortKey::name ? 0 : tap.key == ca::SortKey::spent ? 2 : 3);
    }
    EXPECT_EQ(screen.barLabels().first(), "Sara");  // the chart follows the order

    // At 560 wide the card list replaces the table.
    screen.resize(560, 900);
    waitFor([] { return false; }, 50);
    EXPECT_TRUE(screen.cardList()->isVisible());
    EXPECT_FALSE(screen.table()->isVisible());
}

TEST(ClientAnalyticsScreen, TheExportWritesTheListInItsOrderAndSaysWhere)
{
    AppLocalizations::setActive("en");
    ClientAnalyticsDetailScreen screen({client("Sara", 100, 2), client("Amine, fils", 600, 1)});
    screen.show();
    const QString path = screen.exportAnalytics();
    ASSERT_FALSE(path.isEmpty());
    // Returns the full path, whose file name comes from exportFileName for today.
    EXPECT_TRUE(path.endsWith(ca::exportFileName(QDate::currentDate())));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    EXPECT_EQ(lines.at(0), "Client Name,Total Spent,Transactions,Average Order Value,Contribution");
    // Rows follow the screen's order, highest spent first. A name with a comma is quoted, and
    // amounts have one decimal.
    EXPECT_TRUE(lines.at(1).startsWith("\"Amine, fils\",600.0,1,600.0,"));
    EXPECT_TRUE(lines.at(2).startsWith("Sara,100.0,2,50.0,"));
    ui::MessageBar* bar = ui::MessageBar::current(&screen);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->kind(), ui::MessageBar::Kind::Success);
    file.remove();
}

TEST(ClientAnalyticsScreen, FrenchAndArabicScreens)
{
    for (const char* language : {"fr", "ar"}) {
        AppLocalizations::setActive(language);
        ClientAnalyticsDetailScreen screen({client("أمين بن علي", 600, 1), client("Karim Haddad", 250, 3),
                                            client("Sara Oukil", 90, 2), client("Nadia Ferhat", 300, 1)});
        // The screen takes its direction from the active language: right to left for Arabic.
        EXPECT_EQ(screen.layoutDirection(), QString(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        screen.resize(1280, 1400);
        screen.show();
        shot(screen, QString("client_analytics_%1.png").arg(language));
        screen.resize(560, 1400);
        shot(screen, QString("client_analytics_narrow_%1.png").arg(language));
    }
    // Resets the language so that later tests see English texts.
    AppLocalizations::setActive("en");
}
