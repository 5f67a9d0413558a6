/*
 * Builds sale and debt-payment receipts and a repair ticket as PDF bytes. It reads each one back
 * through pdf::pageSizes and pdf::pageTexts to check the page width and the printed text. The
 * preview dialog is checked on valid and invalid bytes. A database-backed fixture then drives
 * TransactionProvider::generateReceipt and checks the print count in three cases: without a
 * preview it prints at once, on cancel it does not print, and with the preview shown it prints
 * only after the print button.
 */
#include "core/data/transaction_controller.h"
#include "features/transaction/dialogs/receipt_preview_dialog.h"
#include "features/transaction/providers/transaction_provider.h"
#include "features/transaction/services/transaction_receipts.h"
#include "support/test_database.h"
#include "support/wait_for.h"
#include "ui/reports/pdf_kit.h"
#include "ui/widgets/pdf_preview.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Builds a completed cash sale with the given id on a fixed date and time, so receipts show a
// predictable ticket number and date line; customerInfo feeds the client line.
Transaction sampleSale(qint64 id)
{
    Transaction t(id, QDateTime(QDate(2026, 3, 10), QTime(14, 5)), 1250, 1350, 100, "cash", "completed", "sale", 1250, 0);
    t.customerInfo = "Karim";
    return t;
}

QList<TransactionItem> sampleLines()
{
    // Product 7 has a name in the tests' lookup and product 8 has none, so the receipt must fall
    // back to its id; the 0.75 quantity checks that fractional quantities print as given.
    TransactionItem known(1, 12, 1, 1000, 1000, 0), unknown(2, 12, 0.75, 466.67, 350, 0);
    known.productId = 7;
    unknown.productId = 8;
    return {known, unknown};
}

// Set QUILL_RECEIPT_OUT to a folder to keep the tickets for a look.
void keep(const QString& name, const QByteArray& pdf)
{
    const QString folder = qEnvironmentVariable("QUILL_RECEIPT_OUT");
    if (folder.isEmpty()) return;
    QFile file(folder + "/" + name + ".pdf");
    if (file.open(QIODevice::WriteOnly)) file.write(pdf);
}

// Joins every page's extracted text with newlines, so one contains() check finds a string whatever
// page or line it landed on.
QString allText(const QByteArray& pdf)
{
    return pdf::pageTexts(pdf).join("\n");
}

}  // namespace

TEST(SaleReceipt, PrintsTheFrenchReceiptOnOne80mmPage)
{
    StoreProfile store;
    store.storeName = "Épicerie Lumière";
    store.phoneNumbers = {"0555 12 34 56"};
    // One margin is negative; the assertions below still expect exactly one roll-width page.
    store.receiptMarginLeft = -5;
    store.receiptMarginRight = 8;
    // This lookup knows only product 7; returning nullopt for any other id makes the receipt print
    // the "Produit #" fallback.
    const receipts::ProductName names = [](qint64 id) -> std::optional<QString> {
        if (id == 7) return QString("Café moulu");
        return std::nullopt;
    };
    // 400.5 comes out as the "Ancien crédit" amount, and the empty braces give no debt context.
    const QByteArray pdf = receipts::buildReceiptPdf(store, sampleSale(12), sampleLines(), 400.5, {}, names);
    keep("receipt_fr", pdf);
    const QList<QSizeF> sizes = pdf::pageSizes(pdf);
    ASSERT_EQ(sizes.size(), 1);
    // 227 points is an 80 mm roll, since 80 / 25.4 × 72 ≈ 226.8, hence the half-point tolerance.
    EXPECT_NEAR(sizes[0].width(), 227, 0.5);
    const QString text = allText(pdf);
    // Amounts use French formatting: 1350 prints as "1 350,00 DZD" and the discount of 100 prints
    // negative.
    for (const char* expected : {"Épicerie Lumière", "Tél: 0555 12 34 56", "BON #12", "Date: 10/03/26 14:05",
                                 "Client: Karim", "Article", "Quantité", "Prix unitaire", "Café moulu", "1.0", "0.75",
                                 "Produit #8", "Sous-total", "1 350,00 DZD", "Remise", "-100,00 DZD", "Montant payé",
                                 "1 250,00 DZD", "Ancien crédit", "400,50 DZD", "Merci pour votre achat !"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // With no debt context, no debt block may appear.
    EXPECT_FALSE(text.contains("Dette"));
}

TEST(SaleReceipt, ArabicStoreAndDebtPaymentBlock)
{
    StoreProfile store;
    store.storeName = "متجر النور";
    store.thanksReceipt = "شكرا لزيارتكم";
    Transaction original = sampleSale(20);
    original.debt = 300;
    // Two payments point back to sale 20 through originalTransactionId, one and two days after it.
    Transaction earlier(21, original.dateTime.addDays(1), 0, 0, 0, "cash", "completed", "payment", 200, -200);
    earlier.originalTransactionId = 20;
    Transaction payment(22, original.dateTime.addDays(2), 0, 0, 0, "cash", "completed", "payment", 100, -100);
    payment.originalTransactionId = 20;
    const receipts::DebtContext context =
        receipts::resolveDebtContext(payment, {original, earlier}, [](qint64) { return std::nullopt; });
    ASSERT_TRUE(context.isDebtPayment());
    // With the sale still owing 300 and an earlier payment of 200 in the list, the expected
    // original debt is 500 and the debt left after this payment is 300.
    EXPECT_DOUBLE_EQ(*context.originalDebt, 500);
    EXPECT_DOUBLE_EQ(*context.remainingDebt, 300);
    // The sale printed again lists the payment made on it.
    EXPECT_EQ(receipts::resolveDebtContext(original, {original, earlier}, {}).relatedPayments.size(), 1);

    TransactionItem arabic(1, 22, 2, 50, 100, 0);
    arabic.productId = 3;
    const QByteArray pdf = receipts::buildReceiptPdf(store, payment, {arabic}, 300, context,
                                                     [](qint64) { return QString("حليب كامل الدسم"); });
    keep("receipt_ar", pdf);
    EXPECT_NEAR(pdf::pageSizes(pdf).value(0).width(), 227, 0.5);
    const QString text = allText(pdf);
    // The debt-payment block names the original sale and shows the original debt; the payment
    // itself prints as a negative amount.
    for (const char* expected : {"Paiement pour la transaction #20", "Dette d'origine", "500,00 DZD",
                                 "Reste sur cette dette", "Dette totale du client", "Dette", "-100,00 DZD"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST(RepairTicket, DeviceRowsLabelsAndPayload)
{
    // Not JSON: the whole text is the device name.
    auto info = receipts::parseDeviceInfo(QString("Galaxy A12"), std::nullopt);
    // The second entry is present even for plain text, with an empty value.
    ASSERT_GE(info.size(), 2);
    EXPECT_EQ(info[0], (QPair<QString, QString>("device_name", "Galaxy A12")));
    EXPECT_EQ(info[1].second, "");
    // An object with an empty problem takes the notes; other keys follow.
    info = receipts::parseDeviceInfo(QString(R"({"brand":"Samsung","model":"A12","device_name":"Galaxy","problem":""})"),
                                     QString(" Écran cassé "));
    // device_name and problem come first whatever their place in the JSON, then the remaining
    // keys, four entries in all; the notes are trimmed before use.
    ASSERT_EQ(info.size(), 4);
    EXPECT_EQ(info[0].second, "Galaxy");
    EXPECT_EQ(info[1], (QPair<QString, QString>("problem", "Écran cassé")));
    EXPECT_EQ(info[2].first, "brand");
    // An unknown snake_case key gets a title-cased label, device_name has a fixed Arabic label,
    // and a key with no letters stays as it is.
    EXPECT_EQ(receipts::deviceInfoFieldLabel("serial_number"), "Serial Number");
    EXPECT_EQ(receipts::deviceInfoFieldLabel("device_name"), "موديل الجهاز");
    EXPECT_EQ(receipts::deviceInfoFieldLabel("--"), "--");
    // A blank value is passed over for the next candidate, which is trimmed; with nothing usable
    // the result is "-".
    EXPECT_EQ(receipts::fallbackValue(QString("  "), QString(" Karim ")), "Karim");
    EXPECT_EQ(receipts::fallbackValue(std::nullopt), "-");

    Transaction t(12, QDateTime(QDate(2026, 3, 10), QTime(9, 30)), 2500, 2500, 0, "cash", "pending", "service", 1000, 1500.5);
    t.containsServices = true;
    t.customerInfo = "Client comptoir";
    TransactionItem line(1, 12, 1, 2500, 2500, 0);
    line.serviceId = 4;
    line.deviceInfo = R"({"brand":"Samsung","device_name":"Galaxy A12"})";
    line.serviceNotes = "Écran cassé";
    // Only the transaction and its lines are given and the optional fields stay empty, so the
    // phone line of the payload reads "-".
    const receipts::RepairTicket ticket{t, {line}, std::nullopt, std::nullopt, {}, std::nullopt};
    const QStringList payload = receipts::repairQrPayload(ticket).split('\n');
    // The QR payload is six newline-separated key:value lines; the fifth is not checked here.
    ASSERT_EQ(payload.size(), 6);
    EXPECT_EQ(payload[0], "ticket:12");
    // The payload date is year-first with minutes, unlike the dd-MM-yyyy date printed on the
    // ticket.
    EXPECT_EQ(payload[1], "date:2026-03-10 09:30");
    EXPECT_EQ(payload[2], "client:Client comptoir");
    EXPECT_EQ(payload[3], "phone:-");
    EXPECT_EQ(payload[5], "service:Service de reparation");

    StoreProfile store;
    store.storeName = "Réparation Nour - تصليح النور";
    store.address = "12 rue Didouche, Alger";
    const QByteArray pdf = receipts::buildRepairServiceReceiptPdf(store, ticket);
    keep("repair_ticket", pdf);
    EXPECT_NEAR(pdf::pageSizes(pdf).value(0).width(), 227, 0.5);
    const QString text = allText(pdf);
    // Amounts on the ticket are plain numbers, with 1500.5 printing as "1500.50", not the French
    // money format of the sale receipt.
    for (const char* expected : {"10-03-2026", "comptoir", "Réparation", "Service de reparation", "Galaxy", "A12",
                                 "Samsung", "Brand", "2500", "1000", "1500.50", "Didouche"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST(ReceiptPreview, ShowsThePagesOfTheBytes)
{
    // A receipt with no lines, no credit, no debt context and no name lookup still yields a
    // one-page PDF.
    const QByteArray pdf = receipts::buildReceiptPdf(StoreProfile(), sampleSale(3), {}, std::nullopt, {}, {});
    ReceiptPreviewDialog dialog(pdf);
    EXPECT_EQ(dialog.preview()->pageCount(), 1);
    EXPECT_EQ(dialog.preview()->pdf(), pdf);
    ReceiptPreviewDialog broken("not a pdf");
    // Bytes that are not a PDF leave the preview widget hidden inside the dialog.
    EXPECT_FALSE(broken.preview()->isVisibleTo(&broken));
}

namespace {

class ReceiptPrintingTest : public DatabaseTest
{
public:
    // The service schema is added once per suite, after the base class has created the database
    // and pointed the program at it.
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        TransactionController().initServiceSchema();
    }
};

// Answers the preview that opens next with `button` ("print" or "cancel").
void answerPreview(const QString& button)
{
    // The timer fires from the event loop, which runs while the test waits inside waitFor; if no
    // preview is visible yet, the call schedules itself again 50 ms later.
    QTimer::singleShot(50, [button] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<ReceiptPreviewDialog*>(w);
            if (!dialog || !dialog->isVisible()) continue;
            (button == "print" ? dialog->printButton() : dialog->cancelButton())->click();
            return;
        }
        answerPreview(button);  // not shown yet
    });
}

}  // namespace

TEST_F(ReceiptPrintingTest, PrintsAtOnceOrOnlyOnPrintFromThePreview)
{
    TransactionProvider provider;
    QList<QByteArray> printed;
    // Collects each PDF handed to the print handler, so the test can count prints and read them.
    provider.setPrintHandler([&](const QByteArray& pdf) { printed << pdf; });
    const auto run = [&](bool show) {
        QFuture<void> f = provider.generateReceipt(nullptr, sampleSale(5), sampleLines(), show);
        // waitFor keeps the event loop running, which lets the preview open and the answerPreview
        // timer click it; a plain blocking wait would stall both.
        EXPECT_TRUE(waitFor([&] { return f.isFinished(); }, 15000));
        f.waitForFinished();
    };

    run(false);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(allText(printed[0]).contains("BON #5"));

    // The answer is scheduled before run(), so its timer is already pending when the preview
    // opens.
    answerPreview("cancel");
    run(true);
    // Cancelling the preview must not print, so the count stays at one.
    EXPECT_EQ(printed.size(), 1);

    answerPreview("print");
    run(true);
    ASSERT_EQ(printed.size(), 2);
    EXPECT_TRUE(allText(printed[1]).contains("BON #5"));
    // Lets any global-pool work from receipt generation finish before the test returns.
    QThreadPool::globalInstance()->waitForDone();
}
