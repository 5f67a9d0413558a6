#pragma once

#include "core/models/client.h"
#include "core/models/transaction.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What a client's transaction export holds and how it is written. The rows
// come from the client page's list; nothing is read from the database.
namespace clientexport {

enum class Scope { SalesHistory, DebtHistory, AllTransactions, WithDebt, WithoutDebt, PrepaidChargeHistory };
enum class Format { Pdf, Excel, Csv, Html };

QList<Scope> scopes();
QString label(Scope scope);    // "Historique des ventes", ...
QString fileKey(Scope scope);  // "sales", "debt_history", ...

// A sale, as every client figure counts it: "sale" (point of sale) or
// "vente" (invoice entry).
bool isSale(const Transaction& transaction);

// The transactions of the scope between the two days (both included, to
// 23:59:59.000 of the last), newest first.
QList<Transaction> filter(const QList<Transaction>& transactions, Scope scope, const std::optional<QDate>& start,
                          const std::optional<QDate>& end);

struct Totals
{
    double total = 0, paid = 0, debt = 0;
};
Totals totals(const QList<Transaction>& transactions);
// Two decimals, a point, no grouping: 1234.5 -> "1234.50".
QString amountText(double amount);

// A cell that a spreadsheet would read as a formula ("=", "+", "-", "@",
// and the tab and carriage return that hide one) starts with a quote.
QString neutralised(const QString& cell);
// The header and one row per transaction; every cell neutralised.
QList<QStringList> rows(const Client& client, Scope scope, const QList<Transaction>& transactions);
// Cells joined by ",", rows by "\n"; a cell with a comma, a double quote or
// a line break is quoted with its quotes doubled.
QString buildCsv(const QList<QStringList>& rows);
// Every value escaped.
QString html(const Client& client, Scope scope, const QList<Transaction>& transactions);

// "client_12_with_debt_20250314_0930" for the stem of CSV, Excel and HTML.
QString fileStem(const Client& client, Scope scope, const QDateTime& now);
// Writes UTF-8 text into the temporary folder; the full path. Throws on failure.
QString saveToTemp(const QString& fileName, const QByteArray& content);

}  // namespace clientexport
