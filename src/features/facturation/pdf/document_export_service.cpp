/*
 * Renders one document for export, either as an A4 PDF or as CSV text. exportToPdf assembles an
 * HTML page from the small table helpers below (header, information block, line grid, financial
 * summary, optional tax and notes boxes, footer) and passes it to the shared PDF kit. exportToCsv
 * builds a list of rows and quotes each cell with csvCell. PDF amounts go through money and CSV
 * figures through number, and both exports read the totals from the document's own methods.
 */
#include "features/facturation/pdf/document_export_service.h"

#include "ui/reports/pdf_kit.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace {

// Every value taken from the document passes through this before entering the HTML, so characters
// with HTML meaning in names print as text.
QString esc(const QString& text) { return pdf::escape(text); }

// Day first, four-digit year; the time of day is dropped.
QString dateText(const QDateTime& when) { return when.toString(QStringLiteral("dd/MM/yyyy")); }

QString oneDecimal(double value) { return QString::number(value, 'f', 1); }

const char* kAccent = "#14B8A6";

// One label and value row of the information block; the colon is added here and both parts are
// escaped.
QString infoRow(const QString& label, const QString& value)
{
    return QStringLiteral("<tr><td width=\"115\" style=\"font-size:10pt; color:#6B7280\">%1:</td>"
                          "<td style=\"font-size:10pt; font-weight:bold\">%2</td></tr>")
        .arg(esc(label), esc(value));
}

// An empty colour gives grey labels and near-black amounts; a colour given applies to both cells,
// as for the Remaining row. The size goes into both cells as points.
QString summaryRow(const QString& label, const QString& amount, qreal size = 10, bool bold = false,
                   const QString& colour = {})
{
    const QString labelColour = colour.isEmpty() ? QStringLiteral("#6B7280") : colour;
    const QString amountColour = colour.isEmpty() ? QStringLiteral("#111827") : colour;
    const QString weight = bold ? QStringLiteral(" font-weight:bold;") : QString();
    return QStringLiteral("<tr><td style=\"font-size:%1pt; color:%2;%3\">%4</td>"
                          "<td align=\"right\" style=\"font-size:%1pt; color:%5;%3\">%6</td></tr>")
        .arg(QString::number(size), labelColour, weight, esc(label), amountColour, esc(amount));
}

// Wraps markup in a one-cell table with a thin grey border, 16 padding and the given fill; the
// inner text is inserted unescaped, so callers pass markup already built.
QString box(const QString& inner, const QString& fill = QStringLiteral("#FFFFFF"))
{
    return QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"16\" border=\"0.5\" "
                          "bgcolor=\"%1\" style=\"border-color:#E5E7EB; border-style:solid\"><tr><td>%2</td></tr>"
                          "</table>")
        .arg(fill, inner);
}

// An empty paragraph whose top margin adds the vertical space; the 1pt font keeps the line itself
// from adding much height.
QString gap(qreal points)
{
    // Pixels are points on the 72 dpi writer.
    return QStringLiteral("<p style=\"margin:0; margin-top:%1px; font-size:1pt\">&nbsp;</p>").arg(points);
}

}  // namespace

QString DocumentExportService::money(double amount, const QString& currency)
{
    // A fixed US English locale, so grouping and decimal marks do not follow the user's language.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString digits = english.toString(std::abs(amount), 'f', 2);
    // The sign goes before the currency: -1234.5 with "$" gives "-$1,234.50".
    return (amount < 0 ? QStringLiteral("-") : QString()) + currency + digits;
}

QString DocumentExportService::number(double value)
{
    // Zero is spelled out, since the range test below would otherwise send it to exponent form.
    if (value == 0) return QStringLiteral("0.0");
    const double magnitude = std::abs(value);
    // Very large or very small magnitudes use exponent notation with the shortest digits that read
    // back exactly.
    if (magnitude >= 1e21 || magnitude < 1e-6)
        return QString::number(value, 'e', QLocale::FloatingPointShortest);
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // Whole numbers gain ".0": 3 gives "3.0", while 2.5 stays "2.5".
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

QString DocumentExportService::csvCell(const QString& text)
{
    // Only a comma, a double quote or a line feed forces quoting; any other text is written as is.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before wrapping: a"b,c becomes "a""b,c".
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray DocumentExportService::exportToPdf(const DocumentBase& d, const StoreProfile& store,
                                              const QDateTime& exportedAt) const
{
    const QString currency = store.currency;
    // Shorthand for amounts in the store's currency.
    auto m = [&](double v) { return money(v, currency); };
    QString html;
    // Header.
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"16\" border=\"2\" "
                           "style=\"border-color:%1; border-style:solid\"><tr><td><table width=\"100%\"><tr><td>"
                           "<p style=\"margin:0; font-size:24pt; font-weight:bold\">%2</p>"
                           "<p style=\"margin:0; font-size:10pt; color:#6B7280\">Business Management System</p></td>"
                           "<td align=\"right\"><p align=\"right\" style=\"margin:0; font-size:20pt; font-weight:bold; "
                           "color:%1\">%3</p><p align=\"right\" style=\"margin:0; font-size:16pt; font-weight:bold\">%4"
                           "</p></td></tr></table></td></tr></table>")
                .arg(QLatin1String(kAccent), esc(store.storeName),
                     esc(documentkind::nameInLanguage(d.documentType, QStringLiteral("fr")).toUpper()),
                     esc(d.documentNumber));
    html += gap(20);
    // Information block.
    const QString left = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"4\">") + infoRow(QStringLiteral("Party"), d.partyName)
                         + infoRow(QStringLiteral("Party Type"),
                                   d.partyType == PartyType::client ? QStringLiteral("Client") : QStringLiteral("Supplier"))
                         + infoRow(QStringLiteral("Status"), documentkind::nameInLanguage(d.status, QStringLiteral("fr")))
                         + QStringLiteral("</table>");
    const QString right = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"4\">")
                          + infoRow(QStringLiteral("Document Date"), dateText(d.documentDate))
                          + infoRow(QStringLiteral("Due Date"), d.dueDate ? dateText(*d.dueDate) : QStringLiteral("N/A"))
                          + infoRow(QStringLiteral("Workflow Stage"), QStringLiteral("Stage %1").arg(d.workflowStage))
                          + QStringLiteral("</table>");
    html += box(QStringLiteral("<table width=\"100%\"><tr><td width=\"50%\" valign=\"top\">%1</td>"
                               "<td width=\"50%\" valign=\"top\">%2</td></tr></table>")
                    .arg(left, right));
    html += gap(20);
    // Lines.
    html += QStringLiteral("<table width=\"100%\" border=\"0.5\" cellspacing=\"0\" cellpadding=\"8\" "
                           "style=\"border-collapse:collapse; border-color:#E5E7EB; border-style:solid\"><tr>");
    // The same accent colour fills each header cell.
    for (const char* h : {"#", "Product", "Qty", "Unit Price", "Disc %", "Tax %", "Total"})
        html += QStringLiteral("<td bgcolor=\"%1\" align=\"center\" style=\"font-size:10pt; font-weight:bold; "
                               "color:#111827\">%2</td>")
                    .arg(QLatin1String(kAccent), QLatin1String(h));
    html += QStringLiteral("</tr>");
    for (const DocumentLine& l : d.lines) {
        // Each row's total is net plus tax; quantity prints with two decimals and the discount and
        // tax rates with one.
        html += QStringLiteral("<tr><td align=\"center\" style=\"font-size:9pt\">%1</td>"
                               "<td align=\"left\" style=\"font-size:9pt\">%2</td>"
                               "<td align=\"center\" style=\"font-size:9pt\">%3</td>"
                               "<td align=\"center\" style=\"font-size:9pt\">%4</td>"
                               "<td align=\"center\" style=\"font-size:9pt\">%5</td>"
                               "<td align=\"center\" style=\"font-size:9pt\">%6</td>"
                               "<td align=\"center\" style=\"font-size:9pt; font-weight:bold\">%7</td></tr>")
                    .arg(QString::number(l.lineNumber), esc(l.productName), QString::number(l.quantity, 'f', 2),
                         esc(m(l.unitPrice)), oneDecimal(l.discountPercentage), oneDecimal(l.taxRate),
                         esc(m(l.netAmount() + l.taxAmount())));
    }
    html += QStringLiteral("</table>") + gap(20);
    // Financial summary.
    QString summary = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">");
    summary += summaryRow(QStringLiteral("Subtotal HT"), m(d.subtotalHt()));
    // The lines' own discounts, so that the rows add up to the total.
    const double lineDiscounts = d.subtotalHt() - d.netLinesHt();
    // The tiny threshold hides the row when rounding leaves a near-zero difference.
    if (lineDiscounts > 0.000001)
        summary += summaryRow(QStringLiteral("Line Discounts"), QStringLiteral("- ") + m(lineDiscounts));
    // The document-level discount row appears only when a percentage is set, and its label carries
    // that percentage.
    if (d.discountPercentage > 0)
        summary += summaryRow(QStringLiteral("Discount (%1%)").arg(oneDecimal(d.discountPercentage)),
                              QStringLiteral("- ") + m(d.discountAmount()));
    summary += summaryRow(QStringLiteral("Tax Amount"), m(d.taxAmount()));
    summary += QStringLiteral("</table><hr style=\"color:#E5E7EB\"/><table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">");
    // Remaining is the total less what was paid; it prints red while positive and green at zero or
    // below.
    const double remaining = d.totalTtc() - d.totalPaid;
    summary += summaryRow(QStringLiteral("Total TTC"), m(d.totalTtc()), 14, true);
    summary += summaryRow(QStringLiteral("Total Paid"), m(d.totalPaid));
    summary += summaryRow(QStringLiteral("Remaining"), m(remaining), 10, true,
                          remaining > 0 ? QStringLiteral("#DC2626") : QStringLiteral("#059669"));
    summary += QStringLiteral("</table>");
    html += box(summary, QStringLiteral("#F9FAFB")) + gap(20);
    // Shown when the document carries tax or the store has a rate set. The amount is the sum of
    // the lines' own tax, while the label shows the store's rate.
    if (d.taxAmount() > 0 || store.tvaFacture > 0) {
        double lineTax = 0;
        for (const DocumentLine& l : d.lines) lineTax += l.taxAmount();
        html += box(QStringLiteral("<p style=\"margin:0; font-size:12pt; font-weight:bold\">Tax Breakdown</p>")
                    + gap(12)
                    + QStringLiteral("<table width=\"100%\"><tr><td style=\"font-size:10pt; color:#6B7280\">TVA (%1%)</td>"
                                     "<td align=\"right\" style=\"font-size:10pt; font-weight:bold\">%2</td></tr></table>")
                          .arg(oneDecimal(store.tvaFacture), esc(m(lineTax))));
        html += gap(20);
    }
    // Notes print only when present and not empty.
    if (d.notes && !d.notes->isEmpty()) {
        html += box(QStringLiteral("<p style=\"margin:0; font-size:12pt; font-weight:bold\">Notes</p>") + gap(8)
                    + QStringLiteral("<p style=\"margin:0; font-size:10pt; color:#6B7280\">%1</p>").arg(esc(*d.notes)));
        html += gap(16);
    }
    html += gap(30);
    // The footer stamps the export moment with date, hours and minutes.
    html += QStringLiteral("<hr style=\"color:#E5E7EB\"/><table width=\"100%\" cellpadding=\"12\"><tr>"
                           "<td style=\"font-size:8pt; color:#9CA3AF\">Generated by Quillmark v2.8.0</td>"
                           "<td align=\"right\" style=\"font-size:8pt; color:#9CA3AF\">Exported on %1</td></tr></table>")
                .arg(exportedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    const pdf::Faces faces = pdf::Faces::load(QStringLiteral("No PDF font found: "), true);
    return pdf::htmlToA4Pdf(html, faces, false, 40, 10, d.documentNumber);
}

QString DocumentExportService::exportToCsv(const DocumentBase& d) const
{
    QList<QStringList> rows;
    // A title row and an empty row open the text.
    rows << QStringList{QStringLiteral("Document Export")} << QStringList{};
    rows << QStringList{QStringLiteral("Document Number"), d.documentNumber};
    // Kind and status are named in French here too.
    rows << QStringList{QStringLiteral("Document Type"), documentkind::nameInLanguage(d.documentType, QStringLiteral("fr"))};
    rows << QStringList{QStringLiteral("Date"), dateText(d.documentDate)};
    rows << QStringList{QStringLiteral("Due Date"), d.dueDate ? dateText(*d.dueDate) : QStringLiteral("N/A")};
    rows << QStringList{QStringLiteral("Party"), d.partyName};
    rows << QStringList{QStringLiteral("Status"), documentkind::nameInLanguage(d.status, QStringLiteral("fr"))};
    rows << QStringList{};
    rows << QStringList{QStringLiteral("Line #"), QStringLiteral("Product Name"), QStringLiteral("Description"),
                        QStringLiteral("Quantity"), QStringLiteral("Unit Price"), QStringLiteral("Discount %"),
                        QStringLiteral("Tax %"), QStringLiteral("Subtotal HT"), QStringLiteral("Tax Amount"),
                        QStringLiteral("Total TTC")};
    for (const DocumentLine& l : d.lines) {
        const double net = l.netAmount();
        // A missing description becomes an empty cell. The subtotal column is the line's gross
        // amount, the tax column is the rate applied to the net amount, and the total is net plus
        // the line's tax.
        rows << QStringList{QString::number(l.lineNumber), l.productName, l.description.value_or(QString()),
                            number(l.quantity), number(l.unitPrice), number(l.discountPercentage), number(l.taxRate),
                            number(l.grossAmount()), number(l.taxRate / 100.0 * net), number(net + l.taxAmount())};
    }
    rows << QStringList{};
    rows << QStringList{QStringLiteral("Financial Summary")};
    rows << QStringList{QStringLiteral("Subtotal HT"), number(d.subtotalHt())};
    rows << QStringList{QStringLiteral("Discount Amount"), number(d.discountAmount())};
    rows << QStringList{QStringLiteral("Tax Amount"), number(d.taxAmount())};
    rows << QStringList{QStringLiteral("Total TTC"), number(d.totalTtc())};
    rows << QStringList{QStringLiteral("Total Paid"), number(d.totalPaid)};
    // Remaining is negative when more was paid than the total.
    rows << QStringList{QStringLiteral("Remaining"), number(d.totalTtc() - d.totalPaid)};
    QString text;
    for (const QStringList& row : rows) {
        QStringList cells;
        // Each cell is quoted as needed and every row ends with a line feed, so the empty
        // separator rows become blank lines.
        for (const QString& cell : row) cells << csvCell(cell);
        text += cells.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text;
}
