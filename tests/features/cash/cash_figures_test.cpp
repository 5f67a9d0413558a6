// Designated initialisers name only the filter each case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include "core/l10n/app_localizations.h"
#include "features/cash/services/cash_figures.h"

#include <gtest/gtest.h>

using namespace cashfig;

namespace {

// Every movement and expense record is dated on this one day, so only the times set their order
// and the time filters.
const QDate kDay(2024, 3, 15);

// Movements always carry userId 1 and expense records carry userId 2. This lets the userId filter
// case separate the two kinds of entry. balanceAfter is fixed at 1000 because none of these
// figures read it.
CashMovement mv(qint64 id, const QString& type, double amount, QTime at, std::optional<QString> reason = {},
                   std::optional<QString> description = {})
{
    CashMovement t;
    t.id = id;
    t.userId = 1;
    t.transactionType = type;
    t.amount = amount;
    t.balanceAfter = 1000;
    t.transactionDate = QDateTime(kDay, at);
    t.reason = std::move(reason);
    t.description = std::move(description);
    return t;
}

// Expense records are always filed under "Loyer" with userId 2, so a filter on user 2 can only
// match them.
Depense dep(qint64 id, double amount, QTime at)
{
    Depense d;
    d.id = id;
    d.userId = 2;
    d.category = "Loyer";
    d.amount = amount;
    d.date = QDateTime(kDay, at);
    return d;
}

}  // namespace

// The till movement is linked to expense record 9 through depenseId 9. Merging four movements with
// that one record gives four entries, not five, so the pair is counted once in the totals, the
// chart and the breakdown.
TEST(CashFigures, AnExpensePaidFromTheTillCountsOnceEverywhere)
{
    CashMovement paid = mv(3, "expense", -200, QTime(12, 0), QString("Loyer"));
    paid.depenseId = 9;
    const QList<CashMovement> movements = {mv(1, "sale", 500, QTime(9, 0)), mv(2, "extraction", -1500, QTime(10, 0)),
                                              paid, mv(4, "deposit", 100, QTime(11, 0))};
    const QList<Depense> depenses = {dep(9, 200, QTime(12, 0))};
    // Movements 1, 2 and 4 plus the linked pair make up the 4 entries.
    const QList<Entry> merged = merge(movements, depenses);
    ASSERT_EQ(merged.size(), 4);
    // The paid expense at 12:00 is the latest entry. The pair is shown as its expense-record side,
    // since isExpense is set.
    EXPECT_TRUE(merged.first().isExpense);  // newest first
    // Totals are magnitudes: the -200 movement gives 200 and the -1500 extraction gives 1500.
    EXPECT_EQ(calculateTotal(merged, "expense"), 200);
    EXPECT_EQ(calculateTotal(merged, "extraction"), 1500);
    // Net flow keeps the signs: 500 + 100 - 1500 - 200 = -1100.
    EXPECT_EQ(netFlow(merged), 500 + 100 - 1500 - 200);
    // The chart takes the raw lists, not the merged ones, yet the linked pair still shows a single
    // 200. No movement here feeds the fifth slot, so it stays 0.
    EXPECT_EQ(chartValues(movements, depenses), QList<double>({500, 100, 1500, 200, 0}));
    // The four totals are 1500, 500, 200 and 100. Extraction is listed first and expense third.
    const auto rows = breakdown(merged);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], std::make_pair(QString("extraction"), 1500.0));
    EXPECT_EQ(rows[2], std::make_pair(QString("expense"), 200.0));
    // A movement whose record is not held still shows.
    EXPECT_EQ(merge({paid}, {}).size(), 1);
}

TEST(CashFigures, FiltersByTypeTimeClientAndSearch)
{
    // Movement 2 is a zero-amount sale at 10:00:59.999. Its reason marks it as a card sale, and
    // only its description names the client.
    const QList<Entry> merged = merge(
        {mv(1, "sale", 300, QTime(10, 0, 0)), mv(2, "sale", 0, QTime(10, 0, 59, 999), QString("quillmark_card_sale"),
                                                 QString("**Quillmark card sale**\n\n**Client:** Amine Kaci")),
         mv(3, "extraction", -1500, QTime(11, 0)), mv(4, "expense", -50, QTime(11, 30), QString("Eau"))},
        {dep(8, 70, QTime(9, 0))});
    // Each case sets one filter and lists the ids expected, newest first.
    const struct {
        Filters f;
        QList<qint64> ids;  // expense records listed as -id
    } cases[] = {
        {{.paymentType = "sale_cash"}, {1}},
        {{.paymentType = "sale_card"}, {2}},
        {{.paymentType = "expense"}, {-8}},
        {{.paymentType = "deposit"}, {}},
        {{.clientName = QString("AMINE")}, {2}},
        {{.userId = 2}, {-8}},
        {{.from = QTime(10, 0), .to = QTime(10, 0)}, {2, 1}},
        {{.from = QTime(11, 0), .to = QTime(10, 0)}, {}},
        {{.search = " 1500 "}, {3}},
        {{.search = "-1500"}, {3}},
        {{.search = "1500,00"}, {}},
    };
    for (const auto& c : cases) {
        QList<qint64> ids;
        // Expense records are negated so their ids cannot clash with movement ids.
        for (const Entry& e : applyFilters(merged, c.f)) ids << (e.isExpense ? -*e.depense.id : e.movement.id);
        EXPECT_EQ(ids, c.ids) << c.f.paymentType.toStdString() << " " << c.f.search.toStdString();
        // Every case sets some filter, so each must count as active; a default Filters must not.
        EXPECT_TRUE(c.f.isActive());
    }
    EXPECT_FALSE(Filters().isActive());
}

TEST(CashFigures, LabelsAmountsAndFileNames)
{
    // Under French, "DEPOSIT" still finds its label, so type lookup ignores case. Types with no
    // label come back with only the first letter capitalised, and an empty type stays empty.
    AppLocalizations::setActive("fr");
    EXPECT_EQ(typeLabel("DEPOSIT"), "Déposer");
    EXPECT_EQ(typeLabel("card_charge"), "Chargement Carte");
    EXPECT_EQ(typeLabel("card_refund"), "Card_refund");
    EXPECT_EQ(typeLabel("transfer_to_pos"), "Transfer_to_pos");
    EXPECT_EQ(typeLabel(""), "");
    // "sale_card" is not a stored type; the label lookup still knows it.
    AppLocalizations::setActive("en");
    EXPECT_EQ(typeLabel("sale_card"), "Quillmark card");

    // Only dot decimals are accepted, surrounding spaces are trimmed, and the value must be finite
    // and above zero. This is why "12,5", "0" and "-5" all fail.
    for (const char* good : {"12.5", " 12.5 ", "0.01"}) EXPECT_TRUE(parseAmount(good)) << good;
    for (const char* bad : {"12,5", "0", "-5", "NaN", "Infinity", "", "abc"}) EXPECT_FALSE(parseAmount(bad)) << bad;
    EXPECT_EQ(*parseAmount(" 12.5 "), 12.5);

    // Spaces become underscores, reserved characters are dropped, and "../" is stripped, leaving a
    // bare name.
    EXPECT_EQ(safeFileName("Daily Cash Report - My Shop"), "Daily_Cash_Report_-_My_Shop");
    EXPECT_EQ(safeFileName("A/B:C*D?\"E<F>G|H\\I"), "ABCDEFGHI");
    EXPECT_EQ(safeFileName("../x"), "x");

    // The second argument is subtracted only from the net flow. The -20 sale does not lower
    // totalSales, and the closure counts neither as a withdrawal nor in the net. So net = 100 -
    // 300 - 25 = -225.
    const ReportFigures f = reportFigures({mv(1, "sale", 100, QTime(9, 0)), mv(2, "sale", -20, QTime(9, 5)),
                                           mv(3, "extraction", -300, QTime(10, 0)), mv(4, "closure", -50, QTime(11, 0)),
                                           mv(5, "card_charge", 40, QTime(12, 0))},
                                          25);
    EXPECT_EQ(f.totalSales, 100);
    EXPECT_EQ(f.withdrawals, 300);
    EXPECT_EQ(f.cardTopUps, 40);
    EXPECT_EQ(f.netCashFlow, 100 - 300 - 25);
}
