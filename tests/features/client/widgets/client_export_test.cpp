/*
 * Checks the client export helpers end to end. filter picks and orders transactions for each Scope
 * and date range. rows and buildCsv turn them into CSV text whose cells cannot start a spreadsheet
 * formula, and html escapes the client's name. saveToTemp writes bytes under the name fileStem
 * builds, and a4Pdf and receiptPdf print the name and the totals. Every output uses one client
 * whose name mixes Arabic, double quotes, a comma and an HTML tag, so quoting and escaping are
 * exercised each time.
 */
#include "features/client/services/client_export_pdf.h"
#include "ui/reports/pdf_kit.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace clientexport;

namespace {

// Builds a Cash transaction whose total fills both amount arguments of the constructor; the status
// is completed unless one is given.
Transaction tx(qint64 id, const QDateTime& at, const QString& type, double total, double paid, double debt,
               const QString& status = "completed")
{
    Transaction t(id, at, total, total, 0, "Cash", status, type, paid, debt);
    return t;
}

Client arabicClient()
{
    Client c;
    c.id = 12;
    // Id 12 reappears in the CSV row and in the file stem; the quotes, the comma and the tag force
    // CSV quoting and HTML escaping.
    c.name = QStringLiteral("محمد \"الأمين\", <b>");
    c.createdAt = QDateTime::currentDateTime();
    return c;
}

}  // namespace

TEST(ClientExport, ScopesAndDatesPickTheirTransactions)
{
    const QDate march14(2025, 3, 14);
    // Ids 1 and 2 sit one second apart across midnight, and the types mix both sale spellings, a
    // payment, a prepaid charge, a DEBT status with zero debt and an overpaid sale with negative
    // debt.
    const QList<Transaction> all{
        tx(1, QDateTime(march14, QTime(23, 59, 59, 0)), "sale", 100, 100, 0),
        tx(2, QDateTime(march14.addDays(1), QTime(0, 0)), "vente", 50, 20, 30),
        tx(3, QDateTime(QDate(2025, 3, 1), QTime(0, 0)), "payment", 0, 40, -40),
        tx(4, QDateTime(QDate(2025, 3, 2), QTime(9, 0)), "sale", 80, 80, 0, "DEBT"),
        tx(5, QDateTime(QDate(2025, 3, 3), QTime(9, 0)), "prepaid_charge", 25, 25, 0),
        tx(6, QDateTime(QDate(2025, 3, 4), QTime(9, 0)), "sale", 10, 15, -5),
    };
    auto ids = [](const QList<Transaction>& list) {
        QList<qint64> out;
        for (const Transaction& t : list) out << t.id;
        return out;
    };
    struct Case
    {
        Scope scope;
        std::optional<QDate> start, end;
        QList<qint64> expected;
    };
    // Expected lists are newest first. Sales take sale and vente, and debt history takes any
    // nonzero debt or a DEBT status. WithDebt keeps positive debt and WithoutDebt the rest. The
    // dated case keeps id 1 at 23:59:59 on the end day and id 3 at midnight on the start day, but
    // drops id 2 at 00:00 the next day. A reversed range yields nothing.
    const QList<Case> cases{
        {Scope::SalesHistory, {}, {}, {2, 1, 6, 4}},
        {Scope::DebtHistory, {}, {}, {2, 6, 4, 3}},
        {Scope::WithDebt, {}, {}, {2}},
        {Scope::WithoutDebt, {}, {}, {1, 6, 5, 4, 3}},
        {Scope::PrepaidChargeHistory, {}, {}, {5}},
        {Scope::AllTransactions, QDate(2025, 3, 1), march14, {1, 6, 5, 4, 3}},
        {Scope::AllTransactions, march14, QDate(2025, 3, 1), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ids(filter(all, c.scope, c.start, c.end)), c.expected) << label(c.scope).toStdString();
}

TEST(ClientExport, CsvCellsCannotBecomeFormulasAndHtmlIsEscaped)
{
    Transaction t = tx(7, QDateTime(QDate(2025, 3, 14), QTime(9, 30)), "sale", 1234.5, 1000, 234.5);
    t.customerInfo = QStringLiteral("=cmd|' /C calc'!A0");
    Transaction refund = tx(8, QDateTime(QDate(2025, 3, 13), QTime(9, 30)), "payment", 0, 10, -10);
    refund.customerInfo = QStringLiteral("@SUM(A1), +1, -x");
    const Client client = arabicClient();

    const QString csv = buildCsv(rows(client, Scope::AllTransactions, {t, refund}));
    const QStringList lines = csv.split('\n');
    // There is no trailing newline, so the split yields exactly the header and two rows.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), "Client ID,Client Name,Scope,Transaction ID,Date,Type,Status,Payment Method,Total,"
                           "Amount Paid,Debt,Info");
    // Inner quotes are doubled inside the quoted name, dates read dd/MM/yyyy HH:mm and amounts
    // keep two decimals. The formula-like info gains a leading apostrophe without being quoted.
    EXPECT_EQ(lines.at(1), QStringLiteral("12,\"محمد \"\"الأمين\"\", <b>\",Toutes les transactions,7,14/03/2025 09:30,"
                                          "sale,completed,Cash,1234.50,1000.00,234.50,'=cmd|' /C calc'!A0"));
    // The refund's debt keeps its minus sign, while its info, which contains commas, is both
    // prefixed and quoted.
    EXPECT_TRUE(lines.at(2).endsWith("-10.00,\"'@SUM(A1), +1, -x\""));
    EXPECT_FALSE(csv.endsWith('\n'));
    for (const char* cell : {"=1+1", "+1", "-x", "@A1", "\tx"}) EXPECT_TRUE(neutralised(cell).startsWith('\'')) << cell;
    // A plain negative number is left as it is, so signed amounts stay numeric.
    EXPECT_EQ(neutralised("-12.50"), "-12.50");

    const QString page = html(client, Scope::AllTransactions, {t});
    EXPECT_TRUE(page.contains(QStringLiteral("<h2>Export Client: محمد &quot;الأمين&quot;, &lt;b&gt;</h2>")));
    EXPECT_FALSE(page.contains("<b>"));
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>Client Export</title>"));
    // The amounts close the row, and the table ends right after the single transaction.
    EXPECT_TRUE(page.contains("<td>1234.50</td>\n  <td>1000.00</td>\n  <td>234.50</td>\n</tr>\n  </table>"));

    // The stem reads client_<id>_<scope>_<yyyyMMdd>_<HHmm>; the bytes written are the CSV text
    // even under an .xls suffix.
    const QString path = saveToTemp(fileStem(client, Scope::WithDebt, QDateTime(QDate(2025, 3, 14), QTime(9, 30))) + ".xls",
                                    csv.toUtf8());
    EXPECT_TRUE(path.endsWith("/client_12_with_debt_20250314_0930.xls"));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), csv);
    written.close();
    QFile::remove(path);
}

TEST(ClientExport, PdfsPrintTheArabicNameAndTheTotals)
{
    const Client client = arabicClient();
    QList<Transaction> many;
    // Forty-five sales of 10 with 4 paid, each a minute older than the one before, so id 100 is
    // newest; the totals are 450 and the debt is 270.
    for (int n = 0; n < 45; ++n)
        many << tx(100 + n, QDateTime(QDate(2025, 3, 1), QTime(8, 0)).addSecs(-60 * n), "sale", 10, 4, 6);

    const QByteArray a4 = a4Pdf(client, Scope::SalesHistory, many, {QDate(2025, 1, 1), std::nullopt}, "DZD");
    // Text extraction splits narrow runs; the words are compared without blanks.
    const QString a4Text = pdf::pageTexts(a4).join("").remove(QRegularExpression("\\s"));
    EXPECT_TRUE(a4Text.contains(QStringLiteral("محمد"))) << a4Text.toStdString();
    // An open end date prints as a dash.
    EXPECT_TRUE(a4Text.contains("Periode:01/01/2025->-"));
    EXPECT_TRUE(a4Text.contains("Total:450.00DZD"));
    EXPECT_TRUE(a4Text.contains("Dette:270.00DZD"));
    // The width of an A4 page in points.
    EXPECT_NEAR(pdf::pageSizes(a4).first().width(), 595.28, 1);

    const QByteArray roll = receiptPdf(client, Scope::SalesHistory, many, {}, "VELMORA", "DZD");
    const QString rollText = pdf::pageTexts(roll).join("").remove(QRegularExpression("\\s"));
    EXPECT_EQ(pdf::pageSizes(roll).size(), 1);
    EXPECT_NEAR(pdf::pageSizes(roll).first().width(), 227, 1);
    // The roll keeps thirty lines, ids 100 to 129, and counts the fifteen left out, yet its total
    // still covers all forty-five.
    EXPECT_TRUE(rollText.contains("...15lignesenplus")) << rollText.toStdString();
    EXPECT_TRUE(rollText.contains("#12901/03/25"));
    EXPECT_FALSE(rollText.contains("#13001/03/25"));
    EXPECT_TRUE(rollText.contains("Total:450.00DZD"));
    EXPECT_TRUE(rollText.contains(QStringLiteral("محمد")));
}
