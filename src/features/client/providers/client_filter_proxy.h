#pragma once

#include <QSet>
#include <QSortFilterProxyModel>

// The client list as the list screen shows it: the search (name, e-mail,
// phone) and the tab's filter over a ClientListModel, sorted by the
// column's SortRole.
class ClientFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    enum class Filter { All, WithDebt, HighDebt, Selected };

    explicit ClientFilterProxy(QObject* parent = nullptr);

    void setQuery(const QString& query);
    void setFilter(Filter filter);
    void setHighDebtThreshold(double threshold);
    void setSelectedIds(const QSet<qint64>& ids);

    QString query() const { return query_; }
    Filter filter() const { return filter_; }
    double highDebtThreshold() const { return threshold_; }

    static QString filterName(Filter filter);
    static Filter filterFromName(const QString& name);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QString query_;
    Filter filter_ = Filter::All;
    double threshold_ = 1000;
    QSet<qint64> selected_;
};
