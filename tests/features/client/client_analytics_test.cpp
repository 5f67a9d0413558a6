// The clients' spending as the analytics screen reads it: the SQL figures and
// the tiers, follow-ups and export drawn from them.
#include "client_test_support.h"
#include "core/data/client_controller.h"
#include "core/l10n/app_localizations.h"
#include "features/client/services/client_analytics.h"
#include "features/client/services/client_export.h"

namespace ca = clientanalytics;

namespace {

// Builds a spending row with one visit and a zero average order by default; it has no client id or
// contribution, which the tier and follow-up functions don't read.
QVariantMap row(const QString& name, double spent, QVariant count = 1, double aov = 0)
{
    return {{"name", name}, {"total_spent", spent}, {"transaction_count", count}, {"average_order_value", aov}};
}

}  // namespace

TEST_F(ClientTest, SpendingCountsTheSalesOfThePeriodOnly)
{
    const QDateTime now = QDateTime::currentDateTime();
    // A client of 0 is bound as NULL, giving a sale with no client.
    auto addTransaction = [](qint64 client, const QString& type, double total, const QDateTime& at) {
        sql("INSERT INTO transactions (date_time, total_amount, subtotal, discount, payment_method, status, "
            "transaction_type, amount_paid, debt, client_id) "
            "VALUES (@at::timestamp, @t, @t, 0, 'Cash', 'completed', @type, @t, 0, @c)",
            {{"at", at.toString("yyyy-MM-ddTHH:mm:ss")}, {"t", total}, {"type", type},
             {"c", client ? QVariant(client) : QVariant()}});
    };
    const qint64 amine = insertClient("Amine");
    const qint64 sara = insertClient("Sara");
    // Nobody has no transactions, so only two rows come back.
    insertClient("Nobody");
    // Both "sale" and "vente" count: Amine has 300 + 900 = 1200 over 2 sales, an average of 600;
    // Sara has 400. The total of 1600 splits into 75% and 25%.
    addTransaction(amine, "sale", 300, now.addDays(-1));
    addTransaction(amine, "vente", 900, now.addDays(-2));
    addTransaction(sara, "sale", 400, now.addDays(-3));
    // None of these is a sale of the period.
    addTransaction(sara, "payment", 5000, now.addDays(-1));
    addTransaction(sara, "prepaid_charge", 5000, now.addDays(-1));
    addTransaction(sara, "achat", 5000, now.addDays(-1));
    addTransaction(sara, "sale", 5000, now.addDays(-40));
    addTransaction(0, "sale", 5000, now.addDays(-1));

    const QList<QVariantMap> rows = ClientController().getClientSpending(now.addDays(-30), now);
    ASSERT_EQ(rows.size(), 2);
    // Rows come back with the biggest spender first.
    EXPECT_EQ(rows.at(0).value("name").toString(), "Amine");
    EXPECT_EQ(rows.at(0).value("client_id").toLongLong(), amine);
    EXPECT_DOUBLE_EQ(rows.at(0).value("total_spent").toDouble(), 1200);
    EXPECT_EQ(rows.at(0).value("transaction_count").toLongLong(), 2);
    EXPECT_DOUBLE_EQ(rows.at(0).value("average_order_value").toDouble(), 600);
    EXPECT_DOUBLE_EQ(rows.at(0).value("contribution_percentage").toDouble(), 75);
    EXPECT_DOUBLE_EQ(rows.at(1).value("contribution_percentage").toDouble(), 25);
    EXPECT_TRUE(ClientController().getClientSpending(now.addDays(-60), now.addDays(-50)).isEmpty());
}

TEST(ClientAnalytics, TiersFollowTheAverageSpend)
{
    const struct
    {
        QList<double> totals;
        QList<ca::Tier> tiers;
    } cases[] = {
        {{100, 200, 600}, {ca::Tier::regular, ca::Tier::regular, ca::Tier::vip}},  // A = 300
        {{300, 300}, {ca::Tier::premium, ca::Tier::premium}},
        {{0, 0}, {ca::Tier::vip, ca::Tier::vip}},  // 0 is at least 2 × 0
        {{std::nan(""), 10}, {ca::Tier::regular, ca::Tier::regular}},
    };
    for (const auto& c : cases) {
        QList<QVariantMap> rows;
        for (double t : c.totals) rows << row("x", t);
        const ca::Totals totals = ca::totalsOf(rows);
        for (int n = 0; n < rows.size(); ++n)
            EXPECT_EQ(ca::tierOf(c.totals.at(n), totals.averageSpent), c.tiers.at(n)) << n;
    }
    // With no rows both averages are 0 rather than the result of a division by zero.
    const ca::Totals none = ca::totalsOf({});
    EXPECT_EQ(none.averageSpent, 0);
    EXPECT_EQ(none.averageOrder, 0);
    const ca::Segments s = ca::segmentsOf({}, none);
    EXPECT_EQ(s.vip + s.premium + s.regular, 0);
    EXPECT_EQ(ca::shareText(0, 0), "0.0%");
    // 1 of 3 rounds to one decimal, 33.3%; a zero total gives 0.0%.
    EXPECT_EQ(ca::shareText(1, 3), "33.3%");
}

TEST(ClientAnalytics, FollowUpsTakeTheFirstThreeClientsThatPass)
{
    auto money = [](double v) { return QString::number(v, 'f', 0); };
    QList<QVariantMap> rows;
    for (int n = 0; n < 5; ++n) rows << row(QString("VIP %1").arg(n), 1000);
    // Total spend is 5 × 1000 + 10 × 10 = 5100 over 15 clients, an average of 340. Each 1000 is at
    // least 680, so all five are VIP, but the card names and counts only the first three.
    for (int n = 0; n < 10; ++n) rows << row(QString("Small %1").arg(n), 10, 5, 2);
    QList<ca::ActionCard> cards = ca::recommendations(rows, ca::totalsOf(rows), money);
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards.at(0).examples, QStringList({"VIP 0 • 1000", "VIP 1 • 1000", "VIP 2 • 1000"}));
    EXPECT_TRUE(cards.at(0).message.startsWith("3 clients are carrying"));

    // A big single visit; a client close under the average.
    // A = 537.5, V = 2150 / 26.
    rows = {row("Once", 500, 1, 500), row("Steady", 600, 10, 60), row("Often", 600, 10, 60), row("Near", 450, 5, 90)};
    cards = ca::recommendations(rows, ca::totalsOf(rows), money);
    EXPECT_TRUE(cards.at(0).examples.isEmpty());
    EXPECT_EQ(cards.at(0).message, "No VIP cluster stands out yet. Keep tracking high-value buyers as they emerge.");
    EXPECT_EQ(cards.at(1).examples, QStringList({"Once • 1 visits"}));
    EXPECT_TRUE(cards.at(1).message.startsWith("1 clients spend a lot per visit"));
    EXPECT_EQ(cards.at(2).examples, QStringList({"Once • 500", "Near • 450"}));

    // With no rows each card falls back to its message and lists no examples.
    const QList<ca::ActionCard> empty = ca::recommendations({}, ca::totalsOf({}), money);
    EXPECT_EQ(empty.at(1).message, "The current mix is balanced, with no obvious one-off high-ticket clients to recover.");
    EXPECT_EQ(empty.at(2).message, "There are no obvious near-premium clients in this range yet.");
    // Long names are cut to their first 15 characters plus "..."; "Karim" stays as it is.
    EXPECT_EQ(ca::barLabel("Abdelkader Benmoussa"), "Abdelkader Benm...");
    EXPECT_EQ(ca::barLabel("Karim"), "Karim");
}

TEST(ClientAnalytics, TheExportWritesRawNumbersAndQuotesOrNeutralisesNames)
{
    // The headers follow the locale active when the CSV is built; English is restored right away,
    // before the assertions, so a failure cannot leave French active.
    AppLocalizations::setActive("fr");
    const QList<QVariantMap> rows{
        {{"name", "Benali, Amine"}, {"total_spent", 1000.0}, {"transaction_count", 3}, {"average_order_value", 333.5},
         {"contribution_percentage", 62.5}},
        {{"name", "=cmd|' /C calc'!A0"}},
    };
    const QString csv = clientexport::buildCsv(ca::exportRows(rows));
    AppLocalizations::setActive("en");
    EXPECT_EQ(csv.split('\n').at(0), "Nom du client,Total dépensé,Transactions,Valeur moyenne des commandes,Contribution");
    // The name containing a comma is quoted; the spent amount keeps one decimal while the count
    // stays an integer.
    EXPECT_EQ(csv.split('\n').at(1), "\"Benali, Amine\",1000.0,3,333.5,62.5");
    // The name starting with "=" gets a leading apostrophe, and its missing fields are written as
    // 0.
    EXPECT_EQ(csv.split('\n').at(2), "'=cmd|' /C calc'!A0,0,0,0,0");
    // With no rows the export still has its header row.
    EXPECT_EQ(ca::exportRows({}).size(), 1);
    EXPECT_EQ(ca::exportFileName(QDate(2025, 3, 14)), "quillmark_client_analytics_2025-03-14.csv");
}
