/*
 * Filters and sorts a ClientListModel for the client list. A row must match the search text, if
 * there is one, and the current tab's filter. Each setter stores its value and invalidates the
 * filter so rows are re-evaluated. Sorting uses SortRole and, being dynamic, keeps up as the
 * source changes. Filters also convert to and from short names.
 */
#include "features/client/providers/client_filter_proxy.h"

#include "features/client/providers/client_list_model.h"

ClientFilterProxy::ClientFilterProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
    setSortRole(ClientListModel::SortRole);
    setDynamicSortFilter(true);
}

void ClientFilterProxy::setQuery(const QString& query)
{
    query_ = query;
    invalidateFilter();
}

void ClientFilterProxy::setFilter(Filter filter)
{
    filter_ = filter;
    invalidateFilter();
}

void ClientFilterProxy::setHighDebtThreshold(double threshold)
{
    threshold_ = threshold;
    invalidateFilter();
}

void ClientFilterProxy::setSelectedIds(const QSet<qint64>& ids)
{
    selected_ = ids;
    // A new selection re-filters only while the Selected tab is active; otherwise the set is kept
    // for later.
    if (filter_ == Filter::Selected) invalidateFilter();
}

QString ClientFilterProxy::filterName(Filter filter)
{
    switch (filter) {
    case Filter::All: return QStringLiteral("all");
    case Filter::WithDebt: return QStringLiteral("withDebt");
    case Filter::HighDebt: return QStringLiteral("highDebt");
    case Filter::Selected: return QStringLiteral("selected");
    }
    // Reached only for a value outside the enum.
    return QStringLiteral("all");
}

ClientFilterProxy::Filter ClientFilterProxy::filterFromName(const QString& name)
{
    for (Filter f : {Filter::All, Filter::WithDebt, Filter::HighDebt, Filter::Selected})
        if (filterName(f) == name) return f;
    // An unknown or empty name falls back to All.
    return Filter::All;
}

bool ClientFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // Every role read here is independent of the column, so column 0 stands for the whole row.
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    if (!query_.isEmpty()) {
        // Case-insensitive substring match. The query is not trimmed, so leading or trailing
        // spaces must match too.
        const QString q = query_.toLower();
        const bool found = index.data(ClientListModel::NameRole).toString().toLower().contains(q)
                           || index.data(ClientListModel::EmailRole).toString().toLower().contains(q)
                           || index.data(ClientListModel::PhoneRole).toString().toLower().contains(q);
        if (!found) return false;
    }
    const double debt = index.data(ClientListModel::DebtRole).toDouble();
    switch (filter_) {
    case Filter::All: return true;
    // WithDebt needs a debt above zero. HighDebt includes the threshold, e.g. with 1000 a debt of
    // exactly 1000 passes.
    case Filter::WithDebt: return debt > 0;
    case Filter::HighDebt: return debt >= threshold_;
    case Filter::Selected: return selected_.contains(index.data(ClientListModel::ClientIdRole).toLongLong());
    }
    return true;
}

bool ClientFilterProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QVariant a = left.data(sortRole());
    const QVariant b = right.data(sortRole());
    // When either side is a double, both compare as numbers, so 900 sorts before 1000 rather than
    // after it as text would.
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double) return a.toDouble() < b.toDouble();
    return a.toString() < b.toString();  // by character codes
}
