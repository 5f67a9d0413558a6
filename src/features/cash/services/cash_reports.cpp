/*
 * Builds the two cash PDFs as HTML strings and hands each to pdf::htmlToA4Pdf with the loaded
 * faces and the page direction. The day report takes its summary from cashfig::reportFigures over
 * the terminal's movements and the given expense total. It then lists the movements followed by
 * the expense records, skipping any movement whose depenseId matches a listed record. The safe
 * report lists its movements in the order given, with amounts in the French money format. Labels
 * come from AppLocalizations, whose text direction also decides which side of the header is start
 * and which is end.
 */
#include "features/cash/services/cash_reports.h"

#include "core/l10n/app_localizations.h"
#include "features/cash/services/cash_figures.h"
#include "ui/reports/pdf_kit.h"

#include <QSet>

namespace cashreport {

namespace {

// CSS hex colours, wrapped in QLatin1String where they go into inline styles; kChip is the
// background shared by type chips, metric cards and pills.
const char* kPrimary = "#1976D2";
const char* kPositive = "#388E3C";
const char* kNegative = "#D32F2F";
const char* kMuted = "#757575";
const char* kPanel = "#FAFAFA";
const char* kLines = "#E0E0E0";
const char* kDeposits = "#00796B";
const char* kWithdrawals = "#FB8C00";
const char* kChip = "#E3F2FD";
// Fills a cell that has no value: a movement without a reason, and the balance-after column of an
// expense record, which carries no balance.
const QString kDash = QStringLiteral("\u2014");

// Every amount of the day report is formatted with the fixed "DZD" text in the active language's
// format; the safe report takes its currency as a parameter instead.
QString dzd(double amount)
{
    return cashfig::money(amount, QStringLiteral("DZD"));
}

// The text is escaped, but extra goes unescaped into the style attribute, so only style text
// written in this file belongs there.
QString cell(const QString& text, const QString& extra = {})
{
    return QStringLiteral("<td style=\"padding: 8px 10px; %1\">%2</td>").arg(extra, pdf::escape(text));
}

// Colour follows the sign and zero counts as positive. Expense records are passed as -amount, so a
// record of 500 shows red as -500.
QString amountCell(double amount)
{
    return QStringLiteral("<td style=\"padding: 8px 10px;\"><b><span style=\"color: %1;\">%2</span></b></td>")
        .arg(QLatin1String(amount >= 0 ? kPositive : kNegative), pdf::escape(dzd(amount)));
}

// The caller picks the colour: movements by the sign of their amount, expense records always
// kNegative. The label comes from typeLabel, so an unknown key still prints with its first letter
// upper-cased.
QString typeCell(const QString& key, const char* colour)
{
    return QStringLiteral("<td style=\"padding: 4px 8px;\"><span style=\"background-color: %1; color: %2;\">&nbsp;%3&nbsp;</span></td>")
        .arg(QLatin1String(kChip), QLatin1String(colour), pdf::escape(cashfig::typeLabel(key)));
}

// At 33 % width, three cards fill one row of the summary panel; the same colour is used for both
// label and value.
QString metricCard(const QString& label, const QString& value, const char* colour)
{
    return QStringLiteral("<td width=\"33%\" style=\"background-color: %1; padding: 12px;\">"
                          "<span style=\"color: %2;\">%3</span><br/>"
                          "<span style=\"font-size: 16pt; font-weight: bold; color: %2;\">%4</span></td>")
        .arg(QLatin1String(kChip), QLatin1String(colour), pdf::escape(label), pdf::escape(value));
}

// Renders "label: value" on the chip background; five of these share one row under the metric
// cards.
QString pill(const QString& label, const QString& value, const char* colour)
{
    return QStringLiteral("<td style=\"background-color: %1; padding: 6px 12px;\"><span style=\"color: %2;\">%3: <b>%4</b></span></td>")
        .arg(QLatin1String(kChip), QLatin1String(colour), pdf::escape(label), pdf::escape(value));
}

bool rightToLeft()
{
    return AppLocalizations::of().isRightToLeft();
}

}  // namespace

QString reportDate(const QDateTime& when)
{
    // Isolated left to right, so that a right-to-left page keeps its order.
    return QStringLiteral("\u2066") + when.toString(QStringLiteral("yyyy/MM/dd \u2013 HH:mm")) + QStringLiteral("\u2069");
}

// The localized prefix and the store name are sanitized together, so the blanks of both become
// "_"; the machine name is sanitized on its own and the day is appended as yyyy-MM-dd.
QString dayReportFileName(const QString& storeName, const QString& machineName, const QDate& day)
{
    const QString title = AppLocalizations::of().text(QStringLiteral("Rapport de caisse quotidien - "),
                                                      QStringLiteral("Daily Cash Report - "),
                                                      QStringLiteral("تقرير النقد اليومي - "));
    return cashfig::safeFileName(title + storeName) + QLatin1Char('_') + cashfig::safeFileName(machineName)
        + QLatin1Char('_') + day.toString(Qt::ISODate) + QStringLiteral(".pdf");
}

QByteArray dayReportPdf(const DayReportInput& in)
{
    // Loaded before any HTML is built, so a face that fails to load ends the call before any other
    // work.
    const pdf::Faces faces = pdf::Faces::load(QStringLiteral("Failed to generate PDF report: "), true);
    const AppLocalizations& l = AppLocalizations::of();
    const bool rtl = rightToLeft();
    // The summary comes from the movements and in.totalExpenses, not from in.depenses, so the
    // expense pill follows the total passed in even though the detail table lists the records.
    const cashfig::ReportFigures f = cashfig::reportFigures(in.transactions, in.totalExpenses);
    // In a right-to-left page the start side is the right. These feed the header's align
    // attributes, so the store name stays at the reading start.
    const QString start = QLatin1String(rtl ? "right" : "left");
    const QString end = QLatin1String(rtl ? "left" : "right");

    QString html;
    // The dir attribute sets the direction of everything inside the div; the same flag is passed
    // to htmlToA4Pdf at the end.
    html += QStringLiteral("<div dir=\"%1\" style=\"color: #212121;\">").arg(QLatin1String(rtl ? "rtl" : "ltr"));
    // Header: the store at the start side, the day and terminal at the end side.
    html += QStringLiteral("<table width=\"100%\"><tr><td width=\"60%\" align=\"%1\"><span style=\"font-size: 18pt; font-weight: bold; color: %2;\">%3</span><br/>%4</td>"
                           "<td width=\"40%\" align=\"%5\"><span style=\"color: %6;\">%7<br/>POS: %8</span></td></tr></table><p></p>")
                .arg(start, QLatin1String(kPrimary), pdf::escape(in.storeName),
                     pdf::escape(rtl ? QStringLiteral("تقرير الصندوق") : QStringLiteral("Cash Register Report")), end,
                     QLatin1String(kMuted), pdf::escape(reportDate(in.selectedDate)), pdf::escape(in.machineName));
    // Summary panel.
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" style=\"background-color: %1; border: 1px solid %2;\" cellpadding=\"16\"><tr><td>")
                .arg(QLatin1String(kPanel), QLatin1String(kLines));
    // Only the net flow card changes colour: green at 0 or above, red below. These labels stay in
    // English in every language.
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"8\"><tr>%1%2%3</tr></table>")
                .arg(metricCard(QStringLiteral("Opening Balance"), dzd(in.morningBalance), kPrimary),
                     metricCard(QStringLiteral("Closing Balance"), dzd(in.endOfDayBalance), kPositive),
                     metricCard(QStringLiteral("Net Cash Flow"), dzd(f.netCashFlow),
                                f.netCashFlow >= 0 ? kPositive : kNegative));
    html += QStringLiteral("<hr style=\"color: %1;\"/>").arg(QLatin1String(kLines));
    // "Chargements" shows cardTopUps and uses the same red as the expenses.
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"6\"><tr>%1%2%3%4%5</tr></table>")
                .arg(pill(QStringLiteral("Total Sales"), dzd(f.totalSales), kPositive),
                     pill(QStringLiteral("Total Deposits"), dzd(f.totalDeposits), kDeposits),
                     pill(QStringLiteral("Withdrawals"), dzd(f.withdrawals), kWithdrawals),
                     pill(QStringLiteral("Expenses"), dzd(f.expenses), kNegative),
                     pill(QStringLiteral("Chargements"), dzd(f.cardTopUps), kNegative));
    // Closes the cell and table of the summary panel opened above.
    html += QStringLiteral("</td></tr></table><p></p>");

    // Details.
    html += QStringLiteral("<p style=\"font-size: 16pt; font-weight: bold;\">Transaction Details</p>");
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" border=\"1\" style=\"border-color: %1; border-style: solid;\">")
                .arg(QLatin1String(kLines));
    // Headers and widths pair by index, and the loop assumes both lists have six items; the widths
    // add up to 100 %.
    const QStringList headers = {l.text("Type", "Type", "النوع"), l.text("Montant", "Amount", "المبلغ"),
                                 l.text("Solde après", "Balance After", "الرصيد بعد"),
                                 l.text("ID de l'utilisateur", "User ID", "معرف المستخدم"),
                                 l.text("Raison", "Reason", "السبب"), l.text("Date", "Date", "التاريخ")};
    const QStringList widths = {"14%", "15%", "15%", "12%", "24%", "20%"};
    html += QStringLiteral("<tr style=\"background-color: %1;\">").arg(QLatin1String(kPrimary));
    for (int i = 0; i < headers.size(); ++i)
        html += QStringLiteral("<td width=\"%1\" style=\"padding: 8px 10px;\"><b><span style=\"color: white;\">%2</span></b></td>")
                    .arg(widths[i], pdf::escape(headers[i]));
    html += QStringLiteral("</tr>");
    // An expense paid from the till is listed once, as its record.
    QSet<qint64> held;
    for (const Depense& d : in.depenses)
        if (d.id) held.insert(*d.id);
    for (const CashMovement& m : in.transactions) {
        // Example: with record 7 held, a movement carrying depenseId 7 is skipped and the record
        // is listed below. A movement carrying depenseId 9 with no record 9 stays in the table.
        if (m.depenseId && held.contains(*m.depenseId)) continue;
        html += QStringLiteral("<tr>") + typeCell(m.transactionType, m.amount >= 0 ? kPositive : kNegative)
            + amountCell(m.amount) + cell(dzd(m.balanceAfter)) + cell(QString::number(m.userId))
            + cell(m.reason && !m.reason->isEmpty() ? *m.reason : kDash) + cell(reportDate(m.transactionDate))
            + QStringLiteral("</tr>");
    }
    // Expense rows come after all movements, so the table is not one time-ordered list. The reason
    // is the description when non-empty, otherwise the category.
    for (const Depense& d : in.depenses) {
        const QString reason = d.description && !d.description->isEmpty() ? *d.description : d.category;
        html += QStringLiteral("<tr>") + typeCell(QStringLiteral("expense"), kNegative) + amountCell(-d.amount)
            + cell(kDash) + cell(QString::number(d.userId)) + cell(reason) + cell(reportDate(d.date))
            + QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></div>");
    return pdf::htmlToA4Pdf(html, faces, rtl, 32, 11, QStringLiteral("Cash Register Report"));
}

// The localized prefix plus the safe's name serve as the heading, the PDF title and the basis of
// the file name.
QString tresorReportTitle(const Tresor& tresor)
{
    return AppLocalizations::of().text(QStringLiteral("Rapport du Trésor pour "), QStringLiteral("Treasury Report for "),
                                       QStringLiteral("تقرير الخزينة لـ "))
        + tresor.name;
}

// In English, a safe named "Main Safe" gives "Treasury_Report_for_Main_Safe_" followed by the day
// in yyyy-MM-dd and ".pdf".
QString tresorReportFileName(const Tresor& tresor, const QDate& day)
{
    return cashfig::safeFileName(tresorReportTitle(tresor)) + QLatin1Char('_') + day.toString(Qt::ISODate)
        + QStringLiteral(".pdf");
}

QByteArray tresorReportPdf(const Tresor& tresor, const QList<TresorTransaction>& movements,
                           const QDateTime& selectedDate, const QString& currency)
{
    const pdf::Faces faces = pdf::Faces::load(QStringLiteral("Failed to generate PDF report: "), true);
    const AppLocalizations& l = AppLocalizations::of();
    const bool rtl = rightToLeft();
    QString html = QStringLiteral("<div dir=\"%1\">").arg(QLatin1String(rtl ? "rtl" : "ltr"));
    html += QStringLiteral("<h1 style=\"font-size: 24pt; font-weight: bold;\">%1</h1>").arg(pdf::escape(tresorReportTitle(tresor)));
    // Only the date part of selectedDate is shown, as dd/MM/yyyy. The "Date" label stays English
    // while the location and balance labels are localized.
    html += QStringLiteral("<p style=\"font-size: 16pt;\">Date: %1<br/>%2: %3<br/>%4: %5</p>")
                .arg(selectedDate.date().toString(QStringLiteral("dd/MM/yyyy")),
                     pdf::escape(l.text("Emplacement", "Location", "الموقع")), pdf::escape(tresor.location),
                     pdf::escape(l.text("Solde", "Balance", "الرصيد")),
                     pdf::escape(cashfig::frenchMoney(tresor.balance, currency)));
    html += QStringLiteral("<p style=\"font-size: 18pt; font-weight: bold;\">%1</p>")
                .arg(pdf::escape(l.text("Transactions du Trésor", "Treasury Transactions", "معاملات الخزينة")));
    html += QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"8\" style=\"border-style: solid;\"><tr>");
    const QStringList headers = {l.text("Type", "Type", "النوع"), l.text("Montant", "Amount", "المبلغ"),
                                 l.text("Solde après", "Balance After", "الرصيد بعد"),
                                 l.text("ID de l'utilisateur", "User ID", "معرف المستخدم"),
                                 l.text("Description", "Description", "الوصف"), l.text("Date", "Date", "التاريخ")};
    const QStringList widths = {"19%", "15%", "16%", "10%", "22%", "18%"};
    for (int i = 0; i < headers.size(); ++i)
        html += QStringLiteral("<td width=\"%1\"><b>%2</b></td>").arg(widths[i], pdf::escape(headers[i]));
    html += QStringLiteral("</tr>");
    // Rows follow the order of movements as given. A missing or empty description prints "-"
    // rather than the day report's dash. The date is formatted directly, without reportDate's
    // left-to-right isolation, and the user id is digits only, so it goes in unescaped.
    for (const TresorTransaction& m : movements) {
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td></tr>")
                    .arg(pdf::escape(cashfig::typeLabel(m.transactionType)),
                         pdf::escape(cashfig::frenchMoney(m.amount, currency)),
                         pdf::escape(cashfig::frenchMoney(m.balanceAfter, currency)), QString::number(m.userId),
                         pdf::escape(m.description && !m.description->isEmpty() ? *m.description : QStringLiteral("-")),
                         m.transactionDate.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    }
    html += QStringLiteral("</table></div>");
    return pdf::htmlToA4Pdf(html, faces, rtl, 32, 11, tresorReportTitle(tresor));
}

}  // namespace cashreport
