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
#include <QValueAxis>
#include <QVBoxLayout>

namespace {

QString tr3(const char* fr, const char* en, const char* ar)
{
    return AppLocalizations::of().text(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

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

void TransactionChart::setTransactions(const QList<Transaction>& transactions)
{
    data_ = groupByDay(transactions);
    rebuild();
}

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
    auto* y = new QValueAxis;
    y->setRange(0, top > 0 ? top * 1.1 : 1);
    y->setLabelFormat(QStringLiteral("%.0f DZD"));
    y->setLabelsFont(small);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    QChart* old = view_->chart();
    view_->setChart(chart);
    delete old;
}
