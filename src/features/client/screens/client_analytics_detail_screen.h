#pragma once

#include "features/client/services/client_analytics.h"

#include <QDateTime>
#include <QList>
#include <QVariantMap>
#include <QWidget>

class ClientAnalyticsModel;
class QBoxLayout;
class QChart;
class QChartView;
class QComboBox;
class QGridLayout;
class QLabel;
class QListView;
class QStackedWidget;
class QTableView;
class QToolButton;

// The spending of the clients of a period in detail: four totals, the
// three spending tiers, three recommended follow-ups, a bar chart of the
// top spenders and every client in a sortable table (a list of cards in
// narrow windows), with a CSV export. It shows the figures it was given
// (or, opened for a period, those read once from the database) and writes
// nothing.
class ClientAnalyticsDetailScreen : public QWidget
{
    Q_OBJECT

public:
    using SortKey = clientanalytics::SortKey;

    explicit ClientAnalyticsDetailScreen(QList<QVariantMap> clients, QWidget* parent = nullptr);
    // Reads the clients' spending of the period on a worker first.
    static ClientAnalyticsDetailScreen* forPeriod(const QDateTime& start, const QDateTime& end,
                                                  QWidget* parent = nullptr);

    const QList<QVariantMap>& rows() const { return rows_; }
    SortKey sortKey() const { return sortKey_; }
    bool ascending() const { return ascending_; }
    bool isLoading() const { return loading_; }

    // The same key flips the direction; another one sorts descending by it.
    void changeSortBy(SortKey key);
    void flipDirection();
    // Writes the CSV into the temporary folder and says where; the path,
    // or empty after a failure (told in a message bar).
    QString exportAnalytics();

    // What is on screen, for checks.
    QStringList summaryValues() const;
    QStringList segmentTexts() const;
    QStringList barLabels() const { return barLabels_; }
    QList<double> barValues() const { return barValues_; }
    double scaleTop() const { return scaleTop_; }
    const QList<clientanalytics::ActionCard>& actionCards() const { return cards_; }
    QString countText() const;
    QTableView* table() const { return table_; }
    QListView* cardList() const { return cardList_; }

signals:
    void loaded();
    void closed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit ClientAnalyticsDetailScreen(bool loading, QWidget* parent);
    void build();
    void setRows(QList<QVariantMap> rows);
    void sortClients();
    void rebuildFigures();
    void rebuildChart();
    void rebuildActions();
    void rebuildTable();
    void relayout();
    QString money(double amount) const;

    QList<QVariantMap> rows_;
    SortKey sortKey_ = SortKey::spent;
    bool ascending_ = false;
    bool loading_ = false;
    QString currency_;
    QStackedWidget* body_ = nullptr;
    QGridLayout* summaryGrid_ = nullptr;
    QList<QWidget*> summaryCards_;
    QList<QLabel*> summaryValues_;
    QBoxLayout* segmentLayout_ = nullptr;
    QList<QLabel*> segmentValues_;
    QChartView* chartView_ = nullptr;
    QStringList barLabels_;
    QList<double> barValues_;
    double scaleTop_ = 100;
    QBoxLayout* actionsLayout_ = nullptr;
    QList<QWidget*> actionWidgets_;
    QList<clientanalytics::ActionCard> cards_;
    QLabel* countLabel_ = nullptr;
    ClientAnalyticsModel* model_ = nullptr;
    QStackedWidget* tableStack_ = nullptr;
    QTableView* table_ = nullptr;
    QComboBox* sortBox_ = nullptr;
    QToolButton* directionButton_ = nullptr;
    QListView* cardList_ = nullptr;
};
