/*
 * Builds the two printable versions of a client's transaction export, both returned as PDF bytes.
 * a4Pdf writes an HTML document: a heading, the scope label, an optional period line, an
 * eight-column table with one row per transaction, and right-aligned totals. pdf::htmlToA4Pdf then
 * renders it. receiptPdf places lines one by one on a narrow pdf::FlowPage instead. Both load
 * their faces the same way, total every transaction passed in, and title the document "Export
 * Client - " plus the client name.
 */
#include "features/client/services/client_export_pdf.h"

#include "ui/reports/pdf_kit.h"

namespace clientexport {

namespace {

QString dayText(const std::optional<QDate>& day)
{
    // A missing bound prints as "-". A period with only a start therefore reads "Periode:
    // dd/MM/yyyy -> -".
    return day ? day->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("-");
}

QString periodLine(const Period& period)
{
    return QStringLiteral("Periode: ") + dayText(period.start) + QStringLiteral(" -> ") + dayText(period.end);
}

bool hasPeriod(const Period& period)
{
    // One set bound is enough to print the period line. With neither set, both formats leave the
    // line out.
    return period.start || period.end;
}

}  // namespace

QByteArray a4Pdf(const Client& client, Scope scope, const QList<Transaction>& transactions, const Period& period,
                 const QString& currency)
{
    const pdf::Faces faces = pdf::Faces::load(QStringLiteral("Export PDF: "), true);
    // The totals cover every transaction in the list, in the same order the table rows are
    // written.
    const Totals sum = totals(transactions);
    // Each text fragment goes through pdf::escape, so a client name containing "<" or "&" prints
    // as text rather than becoming markup.
    QString html = QStringLiteral("<h1 style=\"font-size:18pt\">") + pdf::escape(QStringLiteral("Export Client - ") + client.name)
                   + QStringLiteral("</h1><p>") + pdf::escape(QStringLiteral("Type: ") + label(scope)) + QStringLiteral("</p>");
    if (hasPeriod(period)) html += QStringLiteral("<p>") + pdf::escape(periodLine(period)) + QStringLiteral("</p>");
    html += QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>");
    // This header order must match the cell order in the row loop below, or the columns will be
    // mislabelled.
    for (const char* head : {"ID", "Date", "Type", "Status", "Paiement", "Total", "Paye", "Dette"})
        html += QStringLiteral("<th>") + QLatin1String(head) + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (const Transaction& t : transactions) {
        html += QStringLiteral("<tr>");
        // The cells follow the header order. The three amounts go through amountText, and every
        // cell is escaped like the heading.
        for (const QString& cell : {QString::number(t.id), t.dateTime.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                    t.transactionType, t.status, t.paymentMethod, amountText(t.totalAmount),
                                    amountText(t.amountPaid), amountText(t.debt)})
            html += QStringLiteral("<td>") + pdf::escape(cell) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table><p align=\"right\">");
    html += pdf::escape(QStringLiteral("Total: ") + amountText(sum.total) + QLatin1Char(' ') + currency)
            + QStringLiteral("<br>")
            + pdf::escape(QStringLiteral("Paye: ") + amountText(sum.paid) + QLatin1Char(' ') + currency)
            + QStringLiteral("<br>")
            + pdf::escape(QStringLiteral("Dette: ") + amountText(sum.debt) + QLatin1Char(' ') + currency)
            + QStringLiteral("</p>");
    // 2 cm margins.
    return pdf::htmlToA4Pdf(html, faces, false, 56.69, 9, QStringLiteral("Export Client - ") + client.name);
}

QByteArray receiptPdf(const Client& client, Scope scope, const QList<Transaction>& transactions,
                      const Period& period, const QString& storeName, const QString& currency)
{
    const pdf::Faces faces = pdf::Faces::load(QStringLiteral("Export PDF: "), true);
    // A width of 227 points is about 80 mm (80 / 25.4 × 72 ≈ 226.8), with no margins at all.
    pdf::FlowPage page(227, pdf::FlowPage::Margins{0, 0, 0, 0}, faces);
    page.text(storeName, 12, true);
    page.gap(4);
    page.text(QStringLiteral("Client: ") + client.name, 9, false, pdf::Align::Start, true);
    page.text(label(scope), 9);
    if (hasPeriod(period)) page.text(periodLine(period), 8);
    page.rule();
    // At most 30 rows are listed. For example, 45 transactions give 30 rows and then "... 15
    // lignes en plus".
    const int shown = std::min<int>(30, int(transactions.size()));
    for (int n = 0; n < shown; ++n) {
        const Transaction& t = transactions.at(n);
        page.gap(2);
        page.row(QStringLiteral("#%1 %2").arg(t.id).arg(t.dateTime.toString(QStringLiteral("dd/MM/yy HH:mm"))),
                 amountText(t.totalAmount), 7);
        page.gap(2);
    }
    if (transactions.size() > 30)
        page.text(QStringLiteral("... %1 lignes en plus").arg(transactions.size() - 30), 7);
    page.rule();
    // The totals still cover every transaction, including any rows cut off above 30.
    const Totals sum = totals(transactions);
    page.text(QStringLiteral("Total: ") + amountText(sum.total) + QLatin1Char(' ') + currency, 9, true);
    page.text(QStringLiteral("Paye: ") + amountText(sum.paid) + QLatin1Char(' ') + currency, 8);
    page.text(QStringLiteral("Dette: ") + amountText(sum.debt) + QLatin1Char(' ') + currency, 8);
    return page.toPdf(QStringLiteral("Export Client - ") + client.name);
}

}  // namespace clientexport
