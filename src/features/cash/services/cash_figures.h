#pragma once

#include "core/models/cash_transaction.h"
#include "features/cash/models/depense.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>
#include <utility>

// What the cash screens and the day report compute from the day's cash
// movements and the expense records: the merged list, its filters, totals,
// chart values and labels. Pure functions; no database work.
namespace cashfig {

// One line of the cash screen: a cash movement or an expense record.
struct Entry
{
    bool isExpense = false;
    CashMovement movement;  // when !isExpense
    Depense depense;           // when isExpense

    QDateTime when() const { return isExpense ? depense.date : movement.transactionDate; }
    // As listed: a movement's signed amount, an expense negated.
    double shownAmount() const { return isExpense ? -depense.amount : movement.amount; }
    qint64 userId() const { return isExpense ? depense.userId : movement.userId; }
    // The movement's type, "expense" for an expense record.
    QString typeKey() const { return isExpense ? QStringLiteral("expense") : movement.transactionType; }
    // Cash in: a deposit or a sale.
    bool isIncoming() const;
};

// Movements then expense records, newest first. An expense paid from the
// till is written as a record and a movement: when both are held, only the
// record is listed, so that it counts once everywhere.
QList<Entry> merge(const QList<CashMovement>& movements, const QList<Depense>& depenses);

struct Filters
{
    QString search;
    QString paymentType = QStringLiteral("all");
    std::optional<QString> clientName;
    std::optional<qint64> userId;
    std::optional<QTime> from;
    std::optional<QTime> to;

    bool isActive() const;
};

// The payment-type keys of the transactions tab, in order.
const QStringList& paymentTypeOptions();

bool matchesPaymentType(const Entry& entry, const QString& key);
bool matchesUser(const Entry& entry, const std::optional<qint64>& userId);
bool matchesClient(const Entry& entry, const std::optional<QString>& clientName);
bool matchesTime(const Entry& entry, const std::optional<QTime>& from, const std::optional<QTime>& to);
bool matchesSearch(const Entry& entry, const QString& search);
QList<Entry> applyFilters(const QList<Entry>& merged, const Filters& filters);

// Over merged entries: "all" takes every entry; out-going types come out positive.
double calculateTotal(const QList<Entry>& entries, const QString& type);
// Sales + deposits - extractions - expenses.
double netFlow(const QList<Entry>& entries);

// The label of a movement or payment-type key in the active language; any
// other key with its first letter upper-cased and the rest lower-cased.
QString typeLabel(const QString& key);
// The key with its first letter upper-cased (the breakdown's labels).
QString capitalized(const QString& key);

// Bars "sale", "deposit", "extraction", "expense", "card_charge".
const QStringList& chartKeys();
QList<double> chartValues(const QList<CashMovement>& movements, const QList<Depense>& depenses);
// Totals per key, largest first (ties keep their first appearance).
QList<std::pair<QString, double>> breakdown(const QList<Entry>& merged);

// The figures of the day report.
struct ReportFigures
{
    double totalSales = 0;
    double totalDeposits = 0;
    double withdrawals = 0;
    double expenses = 0;
    double cardTopUps = 0;
    double netCashFlow = 0;
};
ReportFigures reportFigures(const QList<CashMovement>& movements, double totalExpenses);

// Money in the active language's format with the given currency text.
QString money(double amount, const QString& currency);
// Money in the French format ("1 234,56 DZD").
QString frenchMoney(double amount, const QString& currency);
// An amount typed by the user: a decimal point, spaces around allowed;
// only finite amounts above 0.
std::optional<double> parseAmount(const QString& text);
// A file name from a title: blanks become "_" and characters that no file
// name may hold are dropped.
QString safeFileName(const QString& text);

}  // namespace cashfig
