/*
 * Checks the two ways a document is output. DocumentPdfService renders a document and a store
 * profile to an A4 PDF. Its page texts, read back with pdf::pageTexts, must hold the letterhead,
 * the lines, the totals and the amount in words, and for this invoice a second delivery-note page.
 * DocumentExportService turns the same document into a report PDF and a CSV. The helpers build a
 * two-line invoice and a store with fixed values, so each printed figure can be traced back to
 * them, and PdfTemplateConfig::fromStore is checked on its fallbacks for blank profile fields.
 */
#include "features/facturation/pdf/document_export_service.h"
#include "features/facturation/pdf/document_pdf_service.h"
#include "ui/reports/pdf_kit.h"

#include <QDir>
#include <QImage>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Builds one line; discount and tax are given in percent, as the 10 and 19 used below show.
DocumentLine line(int number, const QString& name, double quantity, double price, double discount, double tax)
{
    DocumentLine l;
    l.lineNumber = number;
    l.productName = name;
    l.quantity = quantity;
    l.unitPrice = price;
    l.discountPercentage = discount;
    l.taxRate = tax;
    return l;
}

// Validated sales invoice with two lines. Lait is 2.5 × 100 less 10 %, so 225 net with 19 % tax of
// 42.75. Pain is 5 × 20 = 100 with no tax. That gives 350 gross, 325 HT and 367.75 TTC. Only the
// second line has a description.
DocumentBase invoice()
{
    DocumentBase d;
    d.id = 4;
    d.documentType = DocumentType::salesInvoice;
    d.documentNumber = "FV-2026-00012";
    d.documentDate = QDateTime(QDate(2026, 3, 14), QTime(9, 0));
    d.dueDate = QDateTime(QDate(2026, 4, 13), QTime(9, 0));
    d.partyName = "Karim";
    d.status = DocumentStatus::validated;
    d.paymentMethod = "cash";
    d.notes = "Livraison le matin";
    d.lines = {line(1, "Lait", 2.5, 100, 10, 19), line(2, "Pain", 5, 20, 0, 0)};
    d.lines[1].description = "Complet";
    return d;
}

// Store with an empty raison sociale, one listed phone number and a NIF; the letterhead joins the
// address, the wilaya and the country on one line.
StoreProfile store()
{
    StoreProfile s;
    s.storeName = "Superette El Baraka";
    s.raisonSociale = "";
    s.address = "12 rue Didouche";
    s.wilaya = "Alger";
    s.phoneNumbers = {"0550 12 34 56"};
    s.nif = "000116001234567";
    return s;
}

// Formats the way the PDF does, with a French locale and two decimals, so the expected amounts use
// a comma as the decimal mark.
QString money(double v) { return QLocale(QLocale::French, QLocale::France).toString(v, 'f', 2); }

// Writes each page as name_N.png, with N counted from 1, and only when QUILL_SHOT_DIR is set;
// otherwise nothing touches the disk.
void savePages(const QByteArray& pdf, const QString& name)
{
    const QString dir = qEnvironmentVariable("QUILL_SHOT_DIR");
    if (dir.isEmpty()) return;
    const QList<QImage> pages = pdf::renderPages(pdf, 700);
    for (qsizetype n = 0; n < pages.size(); ++n) pages[n].save(QDir(dir).filePath(QString("%1_%2.png").arg(name).arg(n + 1)));
}

TEST(DocumentPdfTest, InvoiceHoldsLetterheadLinesTotalsWordsAndItsDeliveryNote)
{
    const DocumentBase d = invoice();
    const QByteArray pdf = DocumentPdfService().generatePreview(d, store());
    savePages(pdf, "a4_invoice");
    const QStringList pages = pdf::pageTexts(pdf);
    // This invoice yields exactly two pages: the invoice itself and its delivery note.
    ASSERT_EQ(pages.size(), 2);
    const QString first = pages[0];
    // Each fragment is checked on its own and the whole page text is printed on failure. 90 is
    // Lait's 100 unit price less its 10 % discount, and "1 / 2" is the page counter, which the
    // delivery-note page leaves out.
    for (const QString& text : {QString("Superette El Baraka"), QString("12 rue Didouche - Alger - Algerie"),
                                QString("Tél: 0550 12 34 56"), QString("N.I.F: 000116001234567"), QString("FACTURE N°"),
                                QString("N° : FV-2026-00012"), QString("Date: 14-03-2026"), QString("Client : Karim"),
                                QString("Lait"), QString("Pain — Complet"), QString("2.50"), QString(money(90)),
                                QString(money(225)), QString("19%"), QString("Montant Total H.T"), QString("TIMBRE"),
                                QString("Mode payment : cash"), QString("Date d'échéance: 13-04-2026"),
                                QString("Notes: Livraison le matin"), QString("Cachet et signature"), QString("1 / 2")})
        EXPECT_TRUE(first.contains(text)) << text.toStdString() << "\n" << first.toStdString();
    // 225 + 100 net, 42.75 tax: 367.75, the model's one total.
    EXPECT_DOUBLE_EQ(d.totalTtc(), 367.75);
    // 325 is the HT sum of 225 and 100; 42.75 is only the first line's tax, since the second line
    // is at 0 %.
    EXPECT_TRUE(first.contains(money(325))) << first.toStdString();
    EXPECT_TRUE(first.contains(money(42.75)));
    EXPECT_TRUE(first.contains(money(367.75)));
    // simplified() collapses line breaks and runs of spaces, so a sentence wrapped over several
    // lines still matches.
    EXPECT_TRUE(first.simplified().contains("Trois cent soixante-sept DA et soixante-quinze centime(s)"))
        << first.toStdString();
    // A validated document carries no DRAFT watermark, unlike the draft quote in the next test.
    EXPECT_FALSE(first.contains("DRAFT"));
    EXPECT_TRUE(pages[1].contains("Bon de livraison"));
    EXPECT_TRUE(pages[1].contains("VISA MAGASINIER"));
    EXPECT_TRUE(pages[1].contains("Superette El Baraka"));
    EXPECT_FALSE(pages[1].contains("/ 2"));
}

TEST(DocumentPdfTest, WatermarksDeliveryNotesAndArabicNames)
{
    DocumentBase quote = invoice();
    quote.documentType = DocumentType::quote;
    quote.status = DocumentStatus::draft;
    // An Arabic party name must not stop the title, the watermark or the counter from rendering.
    quote.partyName = "مؤسسة النور للتجارة";
    const QByteArray pdf = DocumentPdfService().generatePreview(quote, store());
    savePages(pdf, "a4_quote_arabic");
    const QStringList pages = pdf::pageTexts(pdf);
    // A draft quote is a single page, with no delivery note.
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("DEVIS N°"));
    EXPECT_TRUE(pages[0].contains("DRAFT"));
    EXPECT_TRUE(pages[0].contains("1 / 1"));

    DocumentBase note = invoice();
    note.documentType = DocumentType::deliveryNote;
    note.discountPercentage = 10;  // 10 % of the gross 350
    const QStringList notePages = pdf::pageTexts(DocumentPdfService().generatePreview(note, store()));
    ASSERT_EQ(notePages.size(), 1);
    // The delivery note uses its own number label, shows the gross total, a remise of 35 and the
    // net to pay taken from totalTtc(), and does not print the amount in words.
    for (const QString& text : {QString("BL N°: FV-2026-00012"), QString("Montant Total"), QString("Remise"),
                                QString(money(35)), QString("Net à payer"), QString(money(note.totalTtc()))})
        EXPECT_TRUE(notePages[0].contains(text)) << text.toStdString();
    EXPECT_FALSE(notePages[0].contains("toutes lettres"));

    // 10 Arabic letters against 3 Latin counts as Arabic, 3 against 15 does not, and a string of
    // only digits and punctuation does not.
    EXPECT_TRUE(DocumentPdfService::isPrimarilyArabic("Ali مؤسسة النور"));
    EXPECT_FALSE(DocumentPdfService::isPrimarilyArabic("Superette Baraka نور"));
    EXPECT_FALSE(DocumentPdfService::isPrimarilyArabic("12-34 / 56"));
}

TEST(DocumentPdfTest, LetterheadFallbacks)
{
    // Every field is empty or whitespace and no phoneNumbers are listed, so each fallback is
    // reached.
    StoreProfile s;
    s.storeName = "  ";
    s.fromPhone = "0661 00 00 00";
    s.articleNumber = "";
    s.artisanCardNumber = "   ";
    const PdfTemplateConfig c = PdfTemplateConfig::fromStore(s);
    // A blank store name falls back to a fixed default name, the phone comes from fromPhone when
    // no numbers are listed, and a blank or whitespace ART or NIF prints "-".
    EXPECT_EQ(c.companyName, "Quillmark");
    EXPECT_EQ(c.phone, "0661 00 00 00");
    EXPECT_EQ(c.art, "-");
    EXPECT_EQ(c.nif, "-");
    // With the store name still blank, a non-empty raison sociale becomes the company name.
    s.raisonSociale = "SARL Baraka";
    EXPECT_EQ(PdfTemplateConfig::fromStore(s).companyName, "SARL Baraka");
}

TEST(DocumentExportTest, ReportAndCsvCarryTheTotalsWithLineDiscounts)
{
    DocumentBase d = invoice();
    // 100 is paid, so the remaining amount is 367.75 − 100 = 267.75.
    d.totalPaid = 100;
    const QByteArray pdf = DocumentExportService().exportToPdf(d, store(), QDateTime(QDate(2026, 3, 15), QTime(8, 5)));
    savePages(pdf, "export_report");
    const QString text = pdf::pageTexts(pdf).join('\n');
    // The report writes money as the currency code followed by the amount with '.' decimals, and
    // the export time as dd/MM/yyyy HH:mm. Its subtotal is the gross 350 before line discounts,
    // while Total TTC includes them.
    for (const QString& t : {QString("FACTURE DE VENTE"), QString("FV-2026-00012"), QString("Party Type"),
                             QString("Validé"), QString("Stage 1"),
                             QString("Subtotal HT"), QString("DZD350.00"), QString("Total TTC"), QString("DZD367.75"),
                             QString("Remaining"), QString("DZD267.75"), QString("TVA (19.0%)"),
                             QString("Exported on 15/03/2026 08:05")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    // invoice() sets no document-level discount, so no discount row is printed.
    EXPECT_FALSE(text.contains("Discount ("));

    DocumentBase csvDoc = d;
    // A name with a comma and a description with quotes exercise CSV quoting: such fields are
    // wrapped in quotes and any inner quote is doubled.
    csvDoc.lines = {line(1, "Lait, entier", 2, 100, 10, 19)};
    csvDoc.lines[0].description = "dit \"frais\"";
    csvDoc.totalPaid = 0;
    // A missing due date prints N/A in the header block.
    csvDoc.dueDate.reset();
    const QString csv = DocumentExportService().exportToCsv(csvDoc);
    EXPECT_TRUE(csv.startsWith("Document Export\n\nDocument Number,FV-2026-00012\nDocument Type,Facture de Vente\n"
                               "Date,14/03/2026\nDue Date,N/A\nParty,Karim\nStatus,Validé\n\n"))
        << csv.toStdString();
    // The line columns are 2 × 100 = 200 gross, then tax of 19 % on the 180 left after 10 % off,
    // which is 34.2, then 180 + 34.2 = 214.2. Numbers always keep at least one decimal.
    EXPECT_TRUE(csv.contains("1,\"Lait, entier\",\"dit \"\"frais\"\"\",2.0,100.0,10.0,19.0,200.0,34.2,214.2\n"))
        << csv.toStdString();
    EXPECT_TRUE(csv.endsWith("Total TTC,214.2\nTotal Paid,0.0\nRemaining,214.2\n")) << csv.toStdString();
    // money() puts the sign before the currency code. number() prints every round-trip digit of a
    // double and switches to exponent form at 1e21.
    EXPECT_EQ(DocumentExportService::money(-25, "DZD"), "-DZD25.00");
    EXPECT_EQ(DocumentExportService::number(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(DocumentExportService::number(1e21), "1e+21");
}

}  // namespace
