#pragma once

#include "core/models/transaction.h"

#include <QFrame>
#include <QList>
#include <QString>

class QChartView;

// One plotted day: what the entry screen sold and bought on it.
struct ChartData
{
    QString date;
    double sales = 0;
    double purchases = 0;
};

// The sales ("vente") and purchases ("achat") of a list of transactions,
// summed per day and drawn as paired columns, days in the list's order.
class TransactionChart : public QFrame
{
    Q_OBJECT
public:
    explicit TransactionChart(QWidget* parent = nullptr, double height = 200);

    void setTransactions(const QList<Transaction>& transactions);
    const QList<ChartData>& data() const { return data_; }

    // Every day met, in the order first met; other types count nothing but
    // still show their day.
    static QList<ChartData> groupByDay(const QList<Transaction>& transactions);
    // A value axis label: the amount in the short form (at most three
    // significant digits and K, M, B or T: 950, 1.2K, 3.45M), then " DZD".
    static QString compactNumber(double value);
    static QString axisLabel(double value) { return compactNumber(value) + QStringLiteral(" DZD"); }
    // Round steps from 0 that cover `top`: the tick values of the value axis.
    static QList<double> axisTicks(double top);

private:
    void rebuild();

    double height_;
    QList<ChartData> data_;
    QChartView* view_ = nullptr;
};
