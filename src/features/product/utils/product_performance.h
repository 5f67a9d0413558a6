#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

// The product performance of a period as the analytics detail shows it: rows
// of one product each ("product_id", "name", "total_revenue",
// "total_quantity", "total_gain", "contribution_percentage",
// "profit_margin"), their totals, their order and the recommended actions
// drawn from them. An absent value counts as 0 (an empty name).
namespace productperformance {

enum class SortKey { revenue, quantity, margin, name };

QString keyName(SortKey key);
// "revenue" for anything unknown.
SortKey keyFromName(const QString& name);

double revenueOf(const QVariantMap& row);
double quantityOf(const QVariantMap& row);
double gainOf(const QVariantMap& row);
double marginOf(const QVariantMap& row);
double contributionOf(const QVariantMap& row);
QString nameOf(const QVariantMap& row);

struct Totals
{
    double revenue = 0;
    double quantity = 0;
    double gain = 0;
    // Gain over revenue × 100; 0 unless the revenue is above 0.
    double margin = 0;
    double averageRevenue = 0;
    double averageQuantity = 0;
};
Totals totalsOf(const QList<QVariantMap>& rows);

// Sorted by the key, descending unless `ascending`; names compare by their
// character codes.
void sortRows(QList<QVariantMap>& rows, SortKey key, bool ascending);

// The rows as the analytics subsystem lists them, given their revenue,
// quantity and gain: each row's share of the revenue of all rows and its
// margin are added.
QList<QVariantMap> withShares(QList<QVariantMap> rows);

struct ActionCard
{
    enum class Kind { fastMovers, hiddenWinners, weakPerformers };
    Kind kind;
    QString title;
    QString message;
    // Up to three, of the rows in their current order.
    QStringList items;
};
// The three cards, in order. `money` formats an amount.
QList<ActionCard> recommendations(const QList<QVariantMap>& rows, const Totals& totals,
                                  const std::function<QString(double)>& money);

// A bar's label: the name cut to its first 20 characters and "..." when longer.
QString barLabel(const QString& name);

// An amount as currency with the store's currency text as the symbol, in
// the number pattern of the active language, 2 decimals.
QString money(double amount, const QString& currency);
// A percentage with 1 decimal followed by "%".
QString percent(double value);

}  // namespace productperformance
