#pragma once

#include "features/product/utils/product_performance.h"

#include <QDateTime>
#include <QList>
#include <QVariantMap>
#include <QWidget>

class ProductPerformanceModel;
class QBoxLayout;
class QChartView;
class QComboBox;
class QGridLayout;
class QLabel;
class QListView;
class QStackedWidget;
class QTableView;
class QToolButton;

// The product performance of a period in detail: four totals, a bar chart
// of the leading products by revenue, three recommended actions drawn from
// the rows and a sortable table of all rows. It shows the rows it was given
// (or, opened for a period, those the product holder reads once) and writes
// nothing.
class ProductAnalyticsDetailScreen : public QWidget
{
    Q_OBJECT

public:
    using SortKey = productperformance::SortKey;

    explicit ProductAnalyticsDetailScreen(QList<QVariantMap> rows, QWidget* parent = nullptr);
    // Reads the rows of the period through the product holder first.
    static ProductAnalyticsDetailScreen* forPeriod(const QDateTime& start, const QDateTime& end,
                                                   QWidget* parent = nullptr);

    const QList<QVariantMap>& rows() const { return rows_; }
    SortKey sortKey() const { return sortKey_; }
    bool ascending() const { return ascending_; }
    bool isLoading() const { return loading_; }

    // The same key flips the direction; another one sorts descending by it.
    void changeSortBy(SortKey key);
    void flipDirection();

    // What is on screen, for checks: the summary values in order, the bars'
    // labels and values, the chart's scale top, the action cards, the count.
    QStringList summaryValues() const;
    QStringList barLabels() const;
    QList<double> barValues() const;
    double scaleTop() const;
    const QList<productperformance::ActionCard>& actionCards() const { return cards_; }
    QString countText() const;
    QTableView* table() const { return table_; }

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit ProductAnalyticsDetailScreen(bool loading, QWidget* parent);
    void build();
    void setRows(QList<QVariantMap> rows);
    void sortProducts();
    void rebuildSummary();
    void rebuildChart();
    void rebuildActions();
    void rebuildTable();
    void relayout();
    QString money(double amount) const;

    QList<QVariantMap> rows_;
    SortKey sortKey_ = SortKey::revenue;
    bool ascending_ = false;
    bool loading_ = false;
    QString currency_;
    QList<productperformance::ActionCard> cards_;
    QStringList barLabels_;
    QList<double> barValues_;
    double scaleTop_ = 100;

    QStackedWidget* body_ = nullptr;
    QGridLayout* summaryGrid_ = nullptr;
    QList<QWidget*> summaryCards_;
    QList<QLabel*> summaryValues_;
    QChartView* chartView_ = nullptr;
    QBoxLayout* actionsLayout_ = nullptr;
    QList<QWidget*> actionWidgets_;
    QLabel* countLabel_ = nullptr;
    QStackedWidget* tableStack_ = nullptr;
    ProductPerformanceModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QListView* phoneList_ = nullptr;
    QComboBox* sortBox_ = nullptr;
    QToolButton* directionButton_ = nullptr;
};
