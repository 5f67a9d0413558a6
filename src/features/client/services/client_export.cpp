/*
 * Builds a client's transaction export from a list already in memory. filter selects one scope
 * between optional days and orders the result newest first. rows turns that result into a header
 * plus neutralised cells, and buildCsv or html renders it; fileStem names the file and saveToTemp
 * writes it. label and fileKey give each scope's display text and file-name part, and scopes lists
 * all six in a fixed order. totals sums the amounts without rounding, while amountText only
 * formats them.
 */
#include "features/client/services/client_export.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <stdexcept>

namespace clientexport {

namespace {

QString escapeHtml(const QString& text)
{
    return text.toHtmlEscaped();
}

QString dateText(const QDateTime& when)
{
    return when.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

}  // namespace

QList<Scope> scopes()
{
    return {Scope::SalesHistory, Scope::DebtHistory, Scope::AllTransactions,
            Scope::WithDebt,     Scope::WithoutDebt, Scope::PrepaidChargeHistory};
}

QString label(Scope scope)
{
    switch (scope) {
    case Scope::SalesHistory: return QStringLiteral("Historique des ventes");
    case Scope::DebtHistory: return QStringLiteral("Historique de dette");
    case Scope::AllTransactions: return QStringLiteral("Toutes les transactions");
    case Scope::WithDebt: return QStringLiteral("Transactions avec dette");
    case Scope::WithoutDebt: return QStringLiteral("Transactions sans dette");
    case Scope::PrepaidChargeHistory: return QStringLiteral("Historique rechargement carte");
    }
    // Returns empty text only for a value outside the enum.
    return {};
}

QString fileKey(Scope scope)
{
    switch (scope) {
    case Scope::SalesHistory: return QStringLiteral("sales");
    case Scope::DebtHistory: return QStringLiteral("debt_history");
    case Scope::AllTransactions: return QStringLiteral("all");
    case Scope::WithDebt: return QStringLiteral("with_debt");
    case Scope::WithoutDebt: return QStringLiteral("without_debt");
    case Scope::PrepaidChargeHistory: return QStringLiteral("prepaid");
    }
    return {};
}

bool isSale(const Transaction& transaction)
{
    return saletypes::isSale(transaction.transactionType);
}

QList<Transaction> filter(const QList<Transaction>& transactions, Scope scope, const std::optional<QDate>& start,
                          const std::optional<QDate>& end)
{
    QList<Transaction> out;
    for (const Transaction& t : transactions) {
        // The day bounds are checked before the scope, so a transaction outside them is skipped
        // whatever its type. The start is compared against midnight, so anything on the start day
        // passes.
        if (start && t.dateTime < QDateTime(*start, QTime(0, 0))) continue;
        if (end && t.dateTime > QDateTime(*end, QTime(23, 59, 59, 0))) continue;
        bool pass = true;
        switch (scope) {
        case Scope::SalesHistory: pass = isSale(t); break;
        case Scope::DebtHistory:
            // Debt history keeps any non-zero debt, negative debt included, a status of "debt" in
            // any letter case, and every "payment" row even when it carries no debt.
            pass = t.debt != 0 || t.status.compare(QLatin1String("debt"), Qt::CaseInsensitive) == 0
                   || t.transactionType == QLatin1String("payment");
            break;
        case Scope::AllTransactions: pass = true; break;
        case Scope::WithDebt: pass = t.debt > 0; break;
        // WithDebt and WithoutDebt split on the sign of debt, so every transaction in the date
        // range lands in exactly one of the two.
        case Scope::WithoutDebt: pass = t.debt <= 0; break;
        case Scope::PrepaidChargeHistory: pass = t.transactionType == QLatin1String("prepaid_charge"); break;
        }
        if (pass) out << t;
    }
    // Sorting stably after filtering keeps transactions with the same date and time in their input
    // order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Transaction& a, const Transaction& b) { return a.dateTime > b.dateTime; });
    return out;
}

Totals totals(const QList<Transaction>& transactions)
{
    Totals sum;
    for (const Transaction& t : transactions) {
        sum.total += t.totalAmount;
        sum.paid += t.amountPaid;
        sum.debt += t.debt;
    }
    return sum;
}

QString amountText(double amount)
{
    return QString::number(amount, 'f', 2);
}

QString neutralised(const QString& cell)
{
    // An empty cell has no first character to test, so it goes out unchanged.
    if (cell.isEmpty()) return cell;
    const QChar first = cell.at(0);
    static const QString risky = QStringLiteral("=+-@\t\r");
    // A negative amount is a number, not a formula: it stays readable.
    if (first == QLatin1Char('-')) {
        bool number = false;
        cell.toDouble(&number);
        // Example: "-12.50" parses and stays as it is, while "-abc" fails the parse and becomes
        // "'-abc".
        if (number) return cell;
    }
    return risky.contains(first) ? QLatin1Char('\'') + cell : cell;
}

QList<QStringList> rows(const Client& client, Scope scope, const QList<Transaction>& transactions)
{
    QList<QStringList> out{{QStringLiteral("Client ID"), QStringLiteral("Client Name"), QStringLiteral("Scope"),
                            QStringLiteral("Transaction ID"), QStringLiteral("Date"), QStringLiteral("Type"),
                            QStringLiteral("Status"), QStringLiteral("Payment Method"), QStringLiteral("Total"),
                            QStringLiteral("Amount Paid"), QStringLiteral("Debt"), QStringLiteral("Info")}};
    for (const Transaction& t : transactions) {
        QStringList row{QString::number(client.id), client.name, label(scope), QString::number(t.id),
                        dateText(t.dateTime), t.transactionType, t.status, t.paymentMethod,
                        amountText(t.totalAmount), amountText(t.amountPaid), amountText(t.debt),
                        t.customerInfo.value_or(QString())};
        // Neutralising after formatting covers the number cells too, but a negative amount such as
        // "-5.00" parses as a number and keeps its sign readable.
        for (QString& cell : row) cell = neutralised(cell);
        out << row;
    }
    return out;
}

QString buildCsv(const QList<QStringList>& rows)
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const QStringList& row : rows) {
        QStringList cells;
        for (const QString& cell : row) {
            // Example: the cell a,b is written as "a,b", and each double quote inside a quoted
            // cell is doubled. Rows are joined with no trailing newline.
            if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\n'))
                || cell.contains(QLatin1Char('\r'))) {
                QString quoted = cell;
                quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                cells << QLatin1Char('"') + quoted + QLatin1Char('"');
            } else {
                cells << cell;
            }
        }
        lines << cells.join(QLatin1Char(','));
    }
    return lines.join(QLatin1Char('\n'));
}

QString html(const Client& client, Scope scope, const QList<Transaction>& transactions)
{
    QString out = QStringLiteral("<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>Client Export</title>"
                                 "</head>\n<body>\n  <h2>Export Client: ");
    // Text fields are escaped, while ids and amounts come from QString::number. The table has
    // eight columns and leaves out the CSV's client id, scope and info columns.
    out += escapeHtml(client.name);
    out += QStringLiteral("</h2>\n  <p>Type: ") + escapeHtml(label(scope));
    out += QStringLiteral(
        "</p>\n  <table border=\"1\" cellpadding=\"6\" cellspacing=\"0\">\n    <tr>\n      <th>ID</th><th>Date</th>"
        "<th>Type</th><th>Status</th><th>Paiement</th><th>Total</th><th>Paye</th><th>Dette</th>\n    </tr>\n    ");
    for (const Transaction& t : transactions) {
        out += QStringLiteral("<tr>\n  <td>") + QString::number(t.id) + QStringLiteral("</td>\n  <td>")
               + escapeHtml(dateText(t.dateTime)) + QStringLiteral("</td>\n  <td>") + escapeHtml(t.transactionType)
               + QStringLiteral("</td>\n  <td>") + escapeHtml(t.status) + QStringLiteral("</td>\n  <td>")
               + escapeHtml(t.paymentMethod) + QStringLiteral("</td>\n  <td>") + amountText(t.totalAmount)
               + QStringLiteral("</td>\n  <td>") + amountText(t.amountPaid) + QStringLiteral("</td>\n  <td>")
               + amountText(t.debt) + QStringLiteral("</td>\n</tr>");
    }
    out += QStringLiteral("\n  </table>\n</body>\n</html>\n");
    return out;
}

QString fileStem(const Client& client, Scope scope, const QDateTime& now)
{
    // Both strings go to a single arg call, which fills %2 and %3 in one pass, so text already
    // inserted is never scanned again for markers.
    return QStringLiteral("client_%1_%2_%3").arg(client.id).arg(fileKey(scope), now.toString(QStringLiteral("yyyyMMdd_HHmm")));
}

QString saveToTemp(const QString& fileName, const QByteArray& content)
{
    const QString path = QDir::tempPath() + QLatin1Char('/') + fileName;
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed write
    // therefore leaves any earlier file at that path untouched, while a successful one replaces a
    // file of the same name.
    QSaveFile file(path);
    // A short write counts as failure, as does a failed open or commit; the thrown message carries
    // the path and the file's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw std::runtime_error(("Cannot write " + path + ": " + file.errorString()).toStdString());
    return path;
}

}  // namespace clientexport
