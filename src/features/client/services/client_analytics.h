#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

// The spending of the clients of a period as the client analytics screen
// reads it: rows of one client each ("name", "total_spent",
// "transaction_count", "average_order_value", "contribution_percentage";
// other keys are ignored), their totals, tiers, order, the recommended
// follow-ups and the CSV export. An absent figure counts as 0.
namespace clientanalytics {

enum class SortKey { spent, transactions, aov, name };
QString keyName(SortKey key);

QString nameOf(const QVariantMap& row);
double spentOf(const QVariantMap& row);
// Read from its text form; absent or not a whole number is 0.
qint64 transactionsOf(const QVariantMap& row);
double averageOrderOf(const QVariantMap& row);
double contributionOf(const QVariantMap& row);
// The number of sales as the row holds it ("" when absent).
QString transactionsText(const QVariantMap& row);

struct Totals
{
    double spent = 0;          // T
    int clients = 0;           // N
    qint64 transactions = 0;   // C
    double averageSpent = 0;   // A = T / N
    double averageOrder = 0;   // V = T / C
};
Totals totalsOf(const QList<QVariantMap>& rows);

enum class Tier { vip, premium, regular };
// VIP from twice the average spend, Premium from the average; a total that
// is not a number is Regular.
Tier tierOf(double spent, double averageSpent);
QString tierWord(Tier tier);

struct Segments
{
    int vip = 0;
    int premium = 0;
    int regular = 0;
};
Segments segmentsOf(const QList<QVariantMap>& rows, const Totals& totals);
// The count's share of `total` with one decimal and "%"; "0.0%" when total is 0.
QString shareText(int count, int total);

// Descending unless `ascending`; names compare by their character codes.
void sortRows(QList<QVariantMap>& rows, SortKey key, bool ascending);

struct ActionCard
{
    enum class Kind { protectVip, followUpHighTicket, pushNearPremium };
    Kind kind;
    QString title;
    QString message;
    QStringList examples;  // at most three, in the rows' order
};
QList<ActionCard> recommendations(const QList<QVariantMap>& rows, const Totals& totals,
                                  const std::function<QString(double)>& money);

// The name cut to its first 15 characters and "..." when longer.
QString barLabel(const QString& name);

// The header of the active language and one row per client, in order;
// numbers unformatted, a name that a spreadsheet would take for a formula
// neutralised.
QList<QStringList> exportRows(const QList<QVariantMap>& rows);
// "quillmark_client_analytics_2025-03-14.csv"
QString exportFileName(const QDate& day);

// An amount as currency with the store's currency text as the symbol, in
// the active language's locale, two decimals.
QString money(double amount, const QString& currency);

}  // namespace clientanalytics
