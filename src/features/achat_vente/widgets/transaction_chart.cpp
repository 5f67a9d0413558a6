/*
 * Bar chart frame comparing sales and purchases per day. setTransactions groups the transactions
 * into one ChartData per calendar day, then rebuild() builds a new QChart. The chart has two bar
 * sets, a category x axis of day labels, and a value axis labelled at the round values from
 * axisTicks, formatted through axisLabel. The frame stays hidden while there is no day to show.
 */
#include "features/achat_vente/widgets/transaction_chart.h"

#include "core/l10n/app_localizations.h"
#include "ui/widgets/icons.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QCategoryAxis>
#include <cmath>
#include <QVBoxLayout>

namespace {

QString tr3(const char* fr, const char* en, const char* ar)
{
    return AppLocalizations::of().text(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

// Shared by the legend squares, the bars and the header icon, so they always match.
const QColor kSales(0x43, 0xA0, 0x47);
const QColor kPurchases(0x1E, 0x88, 0xE5);

QWidget* legendItem(const QString& label, const QColor& color, QWidget* parent)
{
    auto* item = new QWidget(parent);
    auto* layout = new QHBoxLayout(item);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* square = new QLabel(item);
    square->setFixedSize(12, 12);
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(color.name()));
    auto* text = new QLabel(label, item);
    text->setStyleSheet(QStringLiteral("font-size: 11px;"));
    layout->addWidget(square);
    layout->addWidget(text);
    return item;
}

}  // namespace

// The chart view gets the fixed height passed in. The frame starts hidden until setTransactions
// brings data.
TransactionChart::TransactionChart(QWidget* parent, double height) : QFrame(parent), height_(height)
{
    setObjectName(QStringLiteral("transactionChart"));
    setStyleSheet(QStringLiteral("#transactionChart { background: white; border-radius: 12px; border: 1px solid #e0e0e0; }"));
    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(ui::pixmap(ui::Icon::lineChart, kPurchases, 20));
    header->addWidget(icon);
    auto* title = new QLabel(tr3("Aperçu des transactions", "Transaction Overview", "نظرة عامة على المعاملات"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    header->addWidget(title);
    header->addStretch();
    header->addWidget(legendItem(tr3("Ventes", "Sales", "المبيعات"), kSales, this));
    header->addWidget(legendItem(tr3("Achats", "Purchases", "المشتريات"), kPurchases, this));
    layout->addLayout(header);
    view_ = new QChartView(this);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFixedHeight(int(height_));
    layout->addWidget(view_);
    hide();
}

// Days appear in the order they are first met, not sorted by date. The key uses a fixed English
// locale and the "MMM d, yyyy" format, so grouping and labels do not depend on the user's locale.
// Only "vente" and "achat" amounts are summed; a transaction of another type still creates its
// day, with zeros.
QList<ChartData> TransactionChart::groupByDay(const QList<Transaction>& transactions)
{
    QList<ChartData> days;
    QHash<QString, int> at;
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    for (const Transaction& t : transactions) {
        const QString key = us.toString(t.dateTime.date(), QStringLiteral("MMM d, yyyy"));
        auto found = at.constFind(key);
        int index = 0;
        if (found == at.constEnd()) {
            index = int(days.size());
            at.insert(key, index);
            days << ChartData{key, 0, 0};
        } else {
            index = *found;
        }
        if (t.transactionType == QLatin1String("vente")) days[index].sales += t.totalAmount;
        else if (t.transactionType == QLatin1String("achat")) days[index].purchases += t.totalAmount;
    }
    return days;
}

// Examples: 1234 gives "1.23K" and 1500 gives "1.5K", because trailing zeros are dropped. 999950
// rounds to 1000 at tier K, moves on and reads "1M". Above the "T" tier, the number simply grows.
QString TransactionChart::compactNumber(double value)
{
    static const char* const suffixes[] = {"", "K", "M", "B", "T"};
    const double magnitude = std::abs(value);
    int tier = 0;
    double scaled = magnitude;
    while (scaled >= 1000 && tier < 4) {
        scaled /= 1000;
        ++tier;
    }
    // Three significant digits; a rounding up to 1000 moves to the next tier.
    const int decimals = scaled >= 100 ? 0 : scaled >= 10 ? 1 : 2;
    double rounded = std::round(scaled * std::pow(10, decimals)) / std::pow(10, decimals);
    if (rounded >= 1000 && tier < 4) {
        rounded /= 1000;
        ++tier;
    }
    QString text = QString::number(rounded, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    // The sign is added only when the rounded value is not zero, so -0.001 reads "0", not "-0".
    if (value < 0 && rounded > 0) text.prepend(QLatin1Char('-'));
    return text + QLatin1String(suffixes[tier]);
}

// Zero, negative or NaN tops give {0, 1}. Example: top 4300 gives raw 1075 and power 1000; 1075 ≤
// 2000, so the step is 2000 and the ticks are 0, 2000, 4000, 6000. The last tick always reaches or
// passes top.
QList<double> TransactionChart::axisTicks(double top)
{
    if (!(top > 0)) return {0, 1};
    // About four steps of 1, 2, 2.5 or 5 times a power of ten.
    const double raw = top / 4;
    const double power = std::pow(10, std::floor(std::log10(raw)));
    double step = 10 * power;
    for (double f : {1.0, 2.0, 2.5, 5.0})
        if (raw <= f * power) {
            step = f * power;
            break;
        }
    QList<double> ticks;
    for (int n = 0; ticks.isEmpty() || ticks.last() < top; ++n) ticks << n * step;
    return ticks;
}

// Replaces all previous days; nothing is merged.
void TransactionChart::setTransactions(const QList<Transaction>& transactions)
{
    data_ = groupByDay(transactions);
    rebuild();
}

// A fresh chart, series and axes are built on every call rather than updated in place.
void TransactionChart::rebuild()
{
    setVisible(!data_.isEmpty());
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundVisible(false);
    auto* sales = new QBarSet(QStringLiteral("Sales"));
    auto* purchases = new QBarSet(QStringLiteral("Purchases"));
    sales->setColor(kSales);
    sales->setBorderColor(kSales);
    purchases->setColor(kPurchases);
    purchases->setBorderColor(kPurchases);
    QStringList labels;
    double top = 0;
    for (const ChartData& d : data_) {
        *sales << d.sales;
        *purchases << d.purchases;
        labels << d.date;
        // The tallest bar of either kind sets the value axis height.
        top = std::max({top, d.sales, d.purchases});
    }
    auto* series = new QBarSeries;
    series->append(sales);
    series->append(purchases);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    x->setGridLineVisible(false);
    QFont small = x->labelsFont();
    small.setPointSize(8);
    x->setLabelsFont(small);
    // The value axis reads in short amounts (1.2K DZD): its labels are
    // placed on round values.
    auto* y = new QCategoryAxis;
    const QList<double> ticks = axisTicks(top);
    for (double tick : ticks) y->append(axisLabel(tick), tick);
    y->setStartValue(0);
    y->setRange(0, ticks.last());
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    y->setLabelsFont(small);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    // setChart hands the old chart back rather than deleting it, so it is deleted once the new one
    // is shown. This includes the empty chart the view started with.
    QChart* old = view_->chart();
    view_->setChart(chart);
    delete old;
}
