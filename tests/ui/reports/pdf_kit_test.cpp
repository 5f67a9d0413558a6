/*
 * Exercises pdf_kit on several outputs: French money, quantity and date texts, and a roll page
 * whose height follows its content with both Latin and Arabic faces embedded. It also covers
 * barcode and QR images, HTML flowed onto A4 pages, and PdfPreview on valid and invalid bytes.
 */
#include "ui/reports/pdf_kit.h"
#include "ui/widgets/pdf_preview.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

TEST(PdfKit, FrenchMoneyAndQuantityTexts)
{
    // Thousands are grouped with a narrow no-break space and the currency follows a no-break
    // space, so an amount never wraps inside itself.
    const QString nnbsp(QChar(0x202F));
    const QString nbsp(QChar(0x00A0));
    struct Case
    {
        double amount;
        QString text;
    } cases[] = {
        {1250, "1" + nnbsp + "250,00" + nbsp + "DZD"},
        {-100, "-100,00" + nbsp + "DZD"},
        {0.005, "0,01" + nbsp + "DZD"},
        {-0.001, "0,00" + nbsp + "DZD"},
        {1234567.891, "1" + nnbsp + "234" + nnbsp + "567,89" + nbsp + "DZD"},
    };
    for (const Case& c : cases) EXPECT_EQ(pdf::frenchMoney(c.amount, "DZD"), c.text) << c.amount;
    // Quantities keep at least one decimal: 1 prints as 1.0, while 0.75 keeps both digits.
    EXPECT_EQ(pdf::quantityText(1), "1.0");
    EXPECT_EQ(pdf::quantityText(0.75), "0.75");
    EXPECT_EQ(pdf::quantityText(-2), "-2.0");
    // Dates print as day/month/two-digit year and 24-hour time.
    EXPECT_EQ(pdf::frenchDateTime(QDateTime(QDate(2026, 3, 9), QTime(7, 5))), "09/03/26 07:05");
}

TEST(PdfKit, RollPageIsAsTallAsItsContentAndKeepsBothScripts)
{
    const pdf::Faces faces = pdf::Faces::load("Unable to load receipt font: ");
    EXPECT_NE(faces.latin, faces.arabic);

    pdf::FlowPage shortPage(227, {}, faces);
    shortPage.text("Merci", 8);
    pdf::FlowPage page(227, {}, faces);
    page.header(QImage(), 50, {{"متجر النور", 14, true, true}, {"Tél: 0550 00 00 00"}});
    page.rule(1);
    page.image(pdf::code128Image("42"), 30, pdf::Align::Center, 100);
    page.row("Total", pdf::frenchMoney(1250, "DZD"), 10, true);
    page.table({2, 1, 1.5, 1.5}, {"Article", "Quantité", "Prix unitaire", "Total"},
               {{"Café moulu", "1.0", "250,00", "250,00"}, {"حليب", "0.75", "100,00", "75,00"}});
    // Content height grows with each block added, so the full page measures taller than the
    // one-line page.
    EXPECT_GT(page.contentHeight(), shortPage.contentHeight());

    const QByteArray bytes = page.toPdf();
    const QList<QSizeF> sizes = pdf::pageSizes(bytes);
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_NEAR(sizes.first().width(), 227, 0.5);
    // The page is 16 points taller than its content, rounded up to a whole point.
    EXPECT_NEAR(sizes.first().height(), std::ceil(page.contentHeight() + 16), 1.0);
    const QString text = pdf::pageTexts(bytes).join('\n');
    EXPECT_TRUE(text.contains("Café moulu")) << text.toStdString();
    EXPECT_TRUE(text.contains("1 250,00")) << text.toStdString();
    EXPECT_TRUE(text.contains("حليب")) << text.toStdString();
    // The faces travel inside the file.
    EXPECT_TRUE(bytes.contains("/FontFile2"));
}

TEST(PdfKit, BarcodesAndRichTextPages)
{
    EXPECT_FALSE(pdf::code128Image("12345").isNull());
    EXPECT_FALSE(pdf::qrImage("https://example.test/pay").isNull());
    // An empty code gives a null image.
    EXPECT_TRUE(pdf::code128Image("").isNull());

    const pdf::Faces faces = pdf::Faces::load("x: ", true);
    QString html = "<h1>Rapport</h1>";
    for (int i = 0; i < 120; ++i) html += "<p>Ligne " + QString::number(i) + " — سطر</p>";
    const QByteArray bytes = pdf::htmlToA4Pdf(html, faces);
    const QList<QSizeF> sizes = pdf::pageSizes(bytes);
    ASSERT_GE(sizes.size(), 2);
    // 595 points is the A4 width, since 210 / 25.4 × 72 ≈ 595.3.
    EXPECT_NEAR(sizes.first().width(), 595, 1.0);
    // The last paragraph lands on the last page, so nothing was dropped at the page breaks.
    EXPECT_TRUE(pdf::pageTexts(bytes).last().contains("Ligne 119"));

    ui::PdfPreview preview;
    EXPECT_TRUE(preview.setPdf(bytes));
    EXPECT_EQ(preview.pageCount(), sizes.size());
    // Invalid bytes are refused and clear the pages shown before.
    EXPECT_FALSE(preview.setPdf("not a pdf"));
    EXPECT_EQ(preview.pageCount(), 0);
}

}  // namespace
