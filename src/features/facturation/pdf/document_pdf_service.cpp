/*
 * Turns a commercial document and the store profile into a French A4 PDF by building Qt rich-text
 * HTML and passing it to the shared PDF kit. generatePreview is the only entry point.
 * PdfTemplateConfig::fromStore condenses the store into letterhead fields, header renders them
 * with the optional logo, and a body builder chosen by document type lays out the info panels, the
 * line table and the totals. The anonymous-namespace helpers hold no state, so each call builds
 * its HTML from scratch. Sales orders and sales invoices get a second section that reuses the
 * first section's header and logo.
 */
#include "features/facturation/pdf/document_pdf_service.h"

#include "core/utils/assets.h"
#include "features/facturation/services/french_amount_words.h"
#include "ui/reports/pdf_kit.h"

#include <QFile>
#include <QImage>
#include <QLocale>
#include <cmath>

namespace {

QString esc(const QString& text) { return pdf::escape(text); }

// Blank or whitespace-only text prints as "-" so that a letterhead field such as NIF never leaves
// an empty label behind.
QString dash(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QStringLiteral("-") : t;
}

QString dateText(const QDateTime& when) { return when.toString(QStringLiteral("dd-MM-yyyy")); }

// Covers the Arabic, Arabic Supplement and Arabic Extended-A blocks and both presentation-form
// blocks, so shaped glyphs pasted from other programs count as Arabic too.
bool isArabicLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F) || (u >= 0x08A0 && u <= 0x08FF)
           || (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF);
}

// A paragraph in its own direction.
QString para(const QString& text, qreal size, bool bold = false, const QString& align = QStringLiteral("left"),
             const QString& extraStyle = {})
{
    // Direction is chosen per paragraph, so an Arabic party name sits right to left inside an
    // otherwise left-to-right page.
    const bool rtl = DocumentPdfService::isPrimarilyArabic(text);
    return QStringLiteral("<p align=\"%1\" dir=\"%2\" style=\"margin:0; font-size:%3pt;%4%5\">%6</p>")
        .arg(align, rtl ? QStringLiteral("rtl") : QStringLiteral("ltr"), QString::number(size),
             bold ? QStringLiteral(" font-weight:bold;") : QString(), extraStyle, esc(text));
}

QString gap(qreal points)
{
    // Pixels are points on the 72 dpi writer.
    return QStringLiteral("<p style=\"margin:0; margin-top:%1px; font-size:1pt\">&nbsp;</p>").arg(points);
}

QString rule() { return QStringLiteral("<hr style=\"color:#9E9E9E\"/>"); }

// One document line reduced to the values the tables print, so the invoice and delivery-note
// bodies format them the same way.
struct LineCalc
{
    int lineNumber = 1;
    QString designation;
    double quantity = 0;
    double totalHt = 0;
    double unitPrice = 0;
    double taxAmount = 0;
    double taxRate = 0;
};

LineCalc calcLine(const DocumentLine& l)
{
    LineCalc c;
    c.lineNumber = l.lineNumber;
    c.designation = l.productName;
    // The description is appended only when it has visible text, so a blank description adds no
    // dangling dash.
    if (l.description && !l.description->trimmed().isEmpty())
        c.designation += QStringLiteral(" — ") + *l.description;
    c.quantity = l.quantity;
    c.totalHt = l.netAmount();
    // Unit price is derived from the net amount, so it already reflects the line's own discount: a
    // net of 90 for quantity 3 prints 30.00. A zero quantity would divide by zero, so it falls
    // back to the stored unit price.
    c.unitPrice = l.quantity == 0 ? l.unitPrice : c.totalHt / l.quantity;
    c.taxAmount = l.taxAmount();
    c.taxRate = l.taxRate;
    return c;
}

// A table whose columns share the width by weight.
QString table(const QList<qreal>& shares, const QStringList& headers, const QList<QStringList>& rows,
              const QList<bool>& leftAligned)
{
    // Shares are weights, not percentages. The invoice weights sum to 8.7, so the first column
    // gets 0.6 × 100 / 8.7 ≈ 6.9%.
    qreal sum = 0;
    for (qreal s : shares) sum += s;
    QString html = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"4\" "
                                  "style=\"border-collapse:collapse; border-color:#9E9E9E; border-style:solid\">");
    html += QStringLiteral("<tr>");
    // Widths are set only on the header row; body cells follow the column widths fixed there.
    for (qsizetype n = 0; n < headers.size(); ++n)
        html += QStringLiteral("<td width=\"%1%\" bgcolor=\"#E6E6E6\" align=\"center\" style=\"font-size:9pt; "
                               "font-weight:bold\">%2</td>")
                    .arg(QString::number(shares.at(n) * 100 / sum, 'f', 1), esc(headers.at(n)));
    html += QStringLiteral("</tr>");
    for (const QStringList& row : rows) {
        html += QStringLiteral("<tr>");
        for (qsizetype n = 0; n < row.size(); ++n)
            html += QStringLiteral("<td align=\"%1\" style=\"font-size:9pt\">%2</td>")
                        .arg(leftAligned.value(n) ? QStringLiteral("left") : QStringLiteral("center"),
                             esc(row.at(n)));
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

// Each pair becomes a row with a grey label cell at 61% of the width and the amount formatted by
// DocumentPdfService::money.
QString totalsTable(const QList<std::pair<QString, double>>& rows)
{
    QString html = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"5\" "
                                  "style=\"border-collapse:collapse; border-color:#9E9E9E; border-style:solid\">");
    for (const auto& [label, amount] : rows)
        html += QStringLiteral("<tr><td width=\"61%\" bgcolor=\"#E6E6E6\" style=\"font-size:9pt; font-weight:bold\">%1"
                               "</td><td style=\"font-size:9pt\">%2</td></tr>")
                    .arg(esc(label), esc(DocumentPdfService::money(amount)));
    return html + QStringLiteral("</table>");
}

// Two framed panels side by side.
QString panels(const QString& left, const QString& right, int spacing = 10, int minHeight = 110)
{
    return QStringLiteral("<table width=\"100%\" cellspacing=\"%1\" cellpadding=\"10\" border=\"0.8\" "
                          "style=\"border-color:#BDBDBD; border-style:solid\"><tr>"
                          "<td width=\"50%\" height=\"%2\" valign=\"top\">%3</td>"
                          "<td width=\"50%\" height=\"%2\" valign=\"top\">%4</td></tr></table>")
        .arg(spacing)
        .arg(minHeight)
        .arg(left, right);
}

// A single framed cell holding the bold, centred party name, followed by a small gap so it does
// not touch the panel's lower edge.
QString partyBlock(const DocumentBase& d)
{
    return QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" border=\"1.2\" "
                          "style=\"border-color:#9E9E9E; border-style:solid\"><tr><td align=\"center\">%1</td></tr>"
                          "</table>")
               .arg(para(QStringLiteral("Client : ") + d.partyName, 10, true, QStringLiteral("center")))
           + gap(6);
}

// Delivery-style pages carry a fixed "Bon de livraison" title with a rule under it and a
// left-aligned number. Other documents take the title of their kind, with number and date centred.
QString infoPanels(const DocumentBase& d, bool deliveryTitle)
{
    QString title;
    if (deliveryTitle) {
        title = para(QStringLiteral("Bon de livraison"), 14, true, QStringLiteral("center")) + rule()
                + para(QStringLiteral("BL N°: ") + d.documentNumber, 12, true) + gap(4)
                + para(QStringLiteral("Date: ") + dateText(d.documentDate), 11);
    } else {
        title = para(DocumentPdfService::titleFor(d.documentType), 14, true, QStringLiteral("center")) + gap(6)
                + para(QStringLiteral("N° : ") + d.documentNumber, 12, true, QStringLiteral("center")) + gap(4)
                + para(QStringLiteral("Date: ") + dateText(d.documentDate), 11, false, QStringLiteral("center"));
    }
    return gap(6) + panels(title, partyBlock(d)) + gap(10) + rule() + gap(8);
}

QString paymentText(const DocumentBase& d)
{
    // An absent payment method and a blank one both print "-".
    return d.paymentMethod && !d.paymentMethod->trimmed().isEmpty() ? *d.paymentMethod : QStringLiteral("-");
}

QString signature()
{
    return gap(36) + para(QStringLiteral("Cachet et signature"), 12, true, QStringLiteral("right"));
}

QString invoiceBody(const DocumentBase& d)
{
    QList<QStringList> rows;
    // The running sum is kept apart from the totals box, which reads its amounts from the document
    // model.
    double linesHt = 0;
    for (const DocumentLine& l : d.lines) {
        const LineCalc c = calcLine(l);
        linesHt += c.totalHt;
        rows << QStringList{QString::number(c.lineNumber),
                            c.designation,
                            QStringLiteral("U"),
                            DocumentPdfService::quantity(c.quantity),
                            DocumentPdfService::money(c.unitPrice),
                            DocumentPdfService::money(c.totalHt),
                            DocumentPdfService::quantity(c.taxRate) + QLatin1Char('%')};
    }
    QString html = infoPanels(d, false);
    html += table({0.6, 3.2, 0.8, 0.9, 1.1, 1.3, 0.8},
                  {QStringLiteral("N°"), QStringLiteral("Désignation"), QStringLiteral("Unit"), QStringLiteral("Qte"),
                   QStringLiteral("Prix U"), QStringLiteral("Montant H.T"), QStringLiteral("TVA")},
                  rows, {false, true});
    html += gap(12);
    // The model's one total: the lines after their own discounts, less the
    // document's discount, plus the tax.
    const double ttc = d.totalTtc();
    QString left = para(QStringLiteral("Cette facture est arrêtée en toutes lettres en TTC à la somme de ")
                            + frenchwords::documentAmount(ttc),
                        10)
                   + gap(6) + para(QStringLiteral("Mode payment : ") + paymentText(d), 10);
    if (d.dueDate) left += gap(4) + para(QStringLiteral("Date d'échéance: ") + dateText(*d.dueDate), 10);
    if (d.notes && !d.notes->trimmed().isEmpty()) left += gap(6) + para(QStringLiteral("Notes: ") + *d.notes, 9);
    const QString totals = totalsTable({{QStringLiteral("Montant Total H.T"), d.netHt()},
                                        {QStringLiteral("Montant Total T.V.A"), d.taxAmount()},
                                        {QStringLiteral("TIMBRE"), 0},
                                        {QStringLiteral("Montant Total T.T.C"), ttc}});
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
                           "<td width=\"53%\" valign=\"top\">%1</td><td width=\"3%\"></td>"
                           "<td width=\"44%\" valign=\"top\">%2</td></tr></table>")
                .arg(left, totals);
    html += signature();
    QString watermark;
    // Status decides the watermark: drafts show "DRAFT", cancelled documents show "CANCELLED", and
    // any other status shows none.
    if (d.status == DocumentStatus::draft) watermark = QStringLiteral("DRAFT");
    if (d.status == DocumentStatus::cancelled) watermark = QStringLiteral("CANCELLED");
    if (!watermark.isEmpty())
        html += gap(20) + para(watermark, 48, true, QStringLiteral("center"), QStringLiteral(" color:rgba(255,0,0,31);"));
    return html;
}

QString deliveryNoteBody(const DocumentBase& d)
{
    QList<QStringList> rows;
    double sum = 0;
    for (const DocumentLine& l : d.lines) {
        const LineCalc c = calcLine(l);
        // Delivery notes show each line tax-included, so the "Montant Total" row sums HT plus tax
        // per line. The document's discount is shown separately, and "Net à payer" takes the
        // model's total.
        sum += c.totalHt + c.taxAmount;
        rows << QStringList{QString::number(c.lineNumber),
                            c.designation,
                            QStringLiteral("U"),
                            DocumentPdfService::quantity(c.quantity),
                            DocumentPdfService::money(c.unitPrice),
                            DocumentPdfService::money(c.totalHt + c.taxAmount)};
    }
    QString html = infoPanels(d, true);
    html += table({0.6, 3.2, 0.8, 0.9, 1.1, 1.3},
                  {QStringLiteral("N°"), QStringLiteral("Désignation"), QStringLiteral("Unit"), QStringLiteral("Qte"),
                   QStringLiteral("Prix U"), QStringLiteral("Total")},
                  rows, {false, true});
    html += gap(12);
    const QString payment =
        QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"10\" border=\"0.8\" "
                       "style=\"border-color:#BDBDBD; border-style:solid\"><tr><td>%1</td></tr></table>")
            .arg(para(QStringLiteral("Mode payment"), 10, true, QStringLiteral("center")) + gap(6)
                 + para(paymentText(d), 10, false, QStringLiteral("center")));
    // The discount row sits between the gross sum and the net amount, so the reader sees how the
    // net is reached.
    const QString totals = totalsTable({{QStringLiteral("Montant Total"), sum},
                                        {QStringLiteral("TIMBRE"), 0},
                                        {QStringLiteral("Remise"), d.discountAmount()},
                                        {QStringLiteral("Net à payer"), d.totalTtc()}});
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
                           "<td width=\"31%\" valign=\"top\">%1</td><td width=\"3%\"></td>"
                           "<td width=\"66%\" valign=\"top\">%2</td></tr></table>")
                .arg(payment, totals);
    return html + signature();
}

// Prints only the product name, not its description, along with quantities. The Observations
// column stays blank for handwritten notes.
QString quantityOnlyBody(const DocumentBase& d)
{
    QList<QStringList> rows;
    for (const DocumentLine& l : d.lines)
        rows << QStringList{QString::number(l.lineNumber), l.productName, QStringLiteral("U"),
                            DocumentPdfService::quantity(l.quantity), QString()};
    QString html = infoPanels(d, true);
    html += table({0.6, 3.5, 0.8, 0.9, 2.0},
                  {QStringLiteral("N°"), QStringLiteral("Désignation"), QStringLiteral("Unit"), QStringLiteral("Qte"),
                   QStringLiteral("Observations")},
                  rows, {false, true});
    html += gap(28);
    // The rest of each panel is left for the stamp and signature.
    html += panels(para(QStringLiteral("VISA MAGASINIER"), 11, true, QStringLiteral("center")) + gap(48),
                   para(QStringLiteral("VISA CLIENT"), 11, true, QStringLiteral("center")) + gap(48), 16, 70);
    return html;
}

QImage loadLogo(const std::optional<QString>& path)
{
    // An absent or blank path yields a null image, and the header then leaves the logo cell empty.
    if (!path || path->trimmed().isEmpty()) return {};
    QImage image;
    // A path that exists on disk is tried first. Otherwise, or if decoding fails, the same text is
    // looked up as a bundled asset. If both fail the image stays null.
    if (QFile::exists(*path) && image.load(*path)) return image;
    const QByteArray asset = Assets::read(*path);
    if (!asset.isEmpty()) image.loadFromData(asset);
    return image;
}

QString header(const PdfTemplateConfig& c, bool hasLogo)
{
    // The middle column stacks name, activity, address and contact details. Optional parts are
    // skipped when blank, but the RC/NIF/NIS/ART line is always printed because fromStore turns
    // blanks into "-".
    QString middle = para(c.companyName, 13, true, QStringLiteral("center"));
    if (!c.activity.trimmed().isEmpty()) middle += para(c.activity, 9, false, QStringLiteral("center"));
    if (!c.addressLine.isEmpty()) middle += para(c.addressLine, 8, false, QStringLiteral("center"));
    QStringList contact;
    if (!c.phone.trimmed().isEmpty()) contact << QStringLiteral("Tél: ") + c.phone;
    if (!c.fax.trimmed().isEmpty()) contact << QStringLiteral("Fax:") + c.fax;
    if (!c.email.trimmed().isEmpty()) contact << QStringLiteral("Email:") + c.email;
    if (!contact.isEmpty()) middle += para(contact.join(QLatin1Char(' ')), 8, false, QStringLiteral("center"));
    middle += para(QStringLiteral("RC: ") + c.rc + QStringLiteral("   N.I.F: ") + c.nif + QStringLiteral("  N.I.S: ")
                       + c.nis + QStringLiteral("  ART: ") + c.art,
                   8, false, QStringLiteral("center"));
    // The image name "logo" must match the key generatePreview puts into the section's image map.
    const QString logo = hasLogo ? QStringLiteral("<img src=\"logo\" height=\"52\"/>") : QStringLiteral("&nbsp;");
    // An empty 70-wide cell on the right mirrors the logo cell, so the company block stays centred
    // on the page.
    return QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
                          "<td width=\"70\" align=\"center\" valign=\"middle\" height=\"52\">%1</td>"
                          "<td align=\"center\" valign=\"middle\">%2</td><td width=\"70\"></td></tr></table>")
               .arg(logo, middle)
           + gap(6) + rule();
}

}  // namespace

PdfTemplateConfig PdfTemplateConfig::fromStore(const StoreProfile& s)
{
    PdfTemplateConfig c;
    // The legal name is preferred over the store name. If both are blank the fixed product name
    // stands in.
    const QString name = (!s.raisonSociale.trimmed().isEmpty() ? s.raisonSociale : s.storeName).trimmed();
    c.companyName = name.isEmpty() ? QStringLiteral("Quillmark") : name;
    c.logoPath = s.logoPath;
    c.activity = s.activityNature.trimmed();
    QStringList address;
    // Only non-blank parts are joined with " - ", so a missing postal code leaves no empty
    // segment.
    for (const QString& part : {s.address, s.codePostal, s.wilaya, s.pays})
        if (!part.trimmed().isEmpty()) address << part.trimmed();
    c.addressLine = address.join(QStringLiteral(" - "));
    // The first listed phone is used, falling back to fromPhone when the list is empty. A second
    // listed number is printed as the fax.
    c.phone = s.phoneNumbers.isEmpty() ? s.fromPhone : s.phoneNumbers.first();
    c.fax = s.phoneNumbers.size() >= 2 ? s.phoneNumbers.at(1) : QString();
    c.email = s.emailEntreprise.trimmed();
    c.nif = dash(s.nif);
    c.nis = dash(s.nis);
    c.rc = dash(s.tradeRegisterNumber);
    // The article number is preferred, and the artisan card number is used only when the article
    // number is empty.
    c.art = dash(s.articleNumber.isEmpty() ? s.artisanCardNumber : s.articleNumber);
    return c;
}

QString DocumentPdfService::titleFor(DocumentType type)
{
    using T = DocumentType;
    switch (type) {
    case T::quote: return QStringLiteral("DEVIS N°");
    case T::salesOrder: return QStringLiteral("BON DE COMMANDE N°");
    case T::purchaseOrder: return QStringLiteral("BON DE COMMANDE FOURNISSEUR N°");
    case T::deliveryNote: return QStringLiteral("BON DE LIVRAISON N°");
    case T::goodsReceipt: return QStringLiteral("BON DE RÉCEPTION N°");
    case T::salesInvoice: return QStringLiteral("FACTURE N°");
    case T::purchaseInvoice: return QStringLiteral("FACTURE D'ACHAT N°");
    case T::creditNote: return QStringLiteral("AVOIR N°");
    case T::customerReturn: return QStringLiteral("RETOUR CLIENT N°");
    case T::supplierReturn: return QStringLiteral("RETOUR FOURNISSEUR N°");
    case T::correctiveInvoice: return QStringLiteral("FACTURE RECTIFICATIVE N°");
    }
    // Reached only for a value outside the enumerators, which gives an empty title.
    return {};
}

QString DocumentPdfService::money(double amount)
{
    // Built once and reused. With 'f' and 2 decimals, 1234.5 becomes "1 234,50" using the French
    // group and decimal separators.
    static const QLocale french(QLocale::French, QLocale::France);
    return french.toString(amount, 'f', 2);
}

QString DocumentPdfService::quantity(double value)
{
    // Whole values print without decimals ("3"); anything else is rounded to two places, so 2.5
    // prints "2.50".
    if (value == std::round(value)) return QString::number(qint64(std::llround(value)));
    return QString::number(value, 'f', 2);
}

bool DocumentPdfService::isPrimarilyArabic(const QString& text)
{
    int letters = 0, arabic = 0;
    for (QChar c : text) {
        if (!c.isLetter()) continue;
        ++letters;
        if (isArabicLetter(c)) ++arabic;
    }
    // At least half the letters must be Arabic: 3 Arabic letters out of 6 passes (6 ≥ 6), 2 out of
    // 5 does not (4 < 5). Text with no letters at all is never treated as Arabic.
    return arabic > 0 && arabic * 2 >= letters;
}

QByteArray DocumentPdfService::generatePreview(const DocumentBase& document, const StoreProfile& store) const
{
    // The second argument and the message prefix are passed to the font loader. The prefix lists
    // the Latin font assets it looks for.
    const pdf::Faces faces = pdf::Faces::load(QStringLiteral("No PDF font found. Tried: ")
                                                  + pdf::latinFaceAssets().join(QStringLiteral(", ")) + QStringLiteral(": "),
                                              true);
    const PdfTemplateConfig config = PdfTemplateConfig::fromStore(store);
    const QImage logo = loadLogo(config.logoPath);
    pdf::A4Section first;
    first.headerHtml = header(config, !logo.isNull());
    if (!logo.isNull()) first.images.insert(QStringLiteral("logo"), logo);
    // Only delivery notes get the delivery layout. Every other kind, quotes and returns included,
    // uses the invoice layout with its own title.
    first.bodyHtml = document.documentType == DocumentType::deliveryNote ? deliveryNoteBody(document)
                                                                         : invoiceBody(document);
    first.pageNumbers = true;
    QList<pdf::A4Section> sections{first};
    if (document.documentType == DocumentType::salesOrder || document.documentType == DocumentType::salesInvoice) {
        // Copying the first section keeps the same header and logo image. Only the body changes,
        // and page numbers are turned off for the added note.
        pdf::A4Section note = first;
        note.bodyHtml = quantityOnlyBody(document);
        note.pageNumbers = false;
        sections << note;
    }
    // The title of the kind and the document number are joined and passed as the last argument,
    // beside the margins of 28 points (36 at the bottom) and the value 9.
    return pdf::htmlSectionsToA4Pdf(sections, faces, QMarginsF(28, 28, 28, 36), 9,
                                    titleFor(document.documentType) + QLatin1Char(' ') + document.documentNumber);
}
