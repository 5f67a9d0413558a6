/*
 * Checks the invoicing helpers that turn a transaction, its items, a product map and a party into
 * PDFs of four kinds, name the files, build mail parts and share the result. InvoiceData carries
 * the transaction, products keyed by id with a base unit and packaging levels, the items and the
 * client. buildPdf takes that data with a kind, a flag, a language and the store profile. The mail
 * test points InstallationSettings at a LocalHttpServer and reads back the JSON request it
 * received, checking the API path, the auth header, the escaping and the base64 PDF attachment.
 * The share test makes file writes fail on purpose and checks the message bar and how each kind
 * reports the failure to its caller.
 */
#include "core/config/installation_settings.h"
#include "core/data/transaction_controller.h"
#include "core/platform/platform_paths.h"
#include "features/facturation/pdf/invoice_utils.h"
#include "support/local_http_server.h"
#include "support/test_database.h"
#include "support/wait_for.h"
#include "ui/reports/pdf_kit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using invoicing::Kind;

// tva is the store's invoice TVA rate in percent; 0 switches the PDFs to their no-TVA wording.
StoreProfile store(double tva = 19)
{
    StoreProfile s;
    s.storeName = "Superette El Baraka";
    s.tvaFacture = tva;
    s.address = "12 rue Didouche";
    s.wilaya = "Alger";
    s.phoneNumbers = {"0550 12 34 56"};
    return s;
}

// totalPrice is quantity × price. Level 0, or any level the product does not list, prints the
// product's base unit.
TransactionItem item(qint64 product, double quantity, double price, int level = 0)
{
    TransactionItem i;
    i.productId = product;
    i.quantity = quantity;
    i.unitPrice = price;
    i.totalPrice = quantity * price;
    i.unitLevel = level;
    return i;
}

// Transaction 42 is 3 × 100 = 300 HT, and its 357 total is that plus 19 % TVA. Product 1 has the
// base unit piece and a carton at level 2; product 2 is in the map but has no item here.
invoicing::InvoiceData sale(const QString& type = "vente")
{
    invoicing::InvoiceData data;
    data.transaction.id = 42;
    data.transaction.dateTime = QDateTime(QDate(2026, 3, 14), QTime(10, 30));
    data.transaction.transactionType = type;
    data.transaction.discount = 0;
    data.transaction.totalAmount = 357;
    invoicing::ProductInfo lait{"Lait", "piece", {{2, "carton"}}};
    data.products.insert(1, lait);
    data.products.insert(2, invoicing::ProductInfo{"Huile", "litre", {}});
    data.items = {item(1, 3, 100)};
    invoicing::Party client{"مؤسسة النور", "Bab El Oued", "0661 11 22 33", "nour@example.dz", {}, {}};
    data.client = client;
    return data;
}

// Amounts in these PDFs are French-formatted with two decimals and end in " DZD".
QString money(double v) { return QLocale(QLocale::French, QLocale::France).toString(v, 'f', 2) + " DZD"; }

void savePages(const QByteArray& pdf, const QString& name)
{
    const QString dir = qEnvironmentVariable("QUILL_SHOT_DIR");
    if (dir.isEmpty()) return;
    const QList<QImage> pages = pdf::renderPages(pdf, 700);
    for (qsizetype n = 0; n < pages.size(); ++n) pages[n].save(QDir(dir).filePath(QString("%1_%2.png").arg(name).arg(n + 1)));
}

TEST(InvoicePdfTest, FourKindsHoldTheirTextsAndTotals)
{
    const invoicing::InvoiceData data = sale();
    const QByteArray invoicePdf = invoicing::buildPdf(data, Kind::invoice, true, "fr", store());
    savePages(invoicePdf, "invoice_fr");
    const QString invoice = pdf::pageTexts(invoicePdf).join('\n');
    // The amount in words is the 357 TTC; the Remise row is printed even though the discount is 0.
    for (const QString& t : {QString("FACTURE"), QString("Facture n° #42"), QString("Superette El Baraka"),
                             QString("Client"), QString("3.0 piece"), QString(money(100)), QString("19.0%"),
                             QString(money(300)), QString("Total net HT:"), QString("TVA (19.0%):"), QString(money(57)),
                             QString("Remise:"), QString("Total TTC:"), QString(money(357)),
                             QString("trois cent cinquante-sept DZD"), QString("Conditions de Paiement"),
                             QString("Merci pour votre achat !")})
        EXPECT_TRUE(invoice.contains(t)) << t.toStdString() << "\n" << invoice.toStdString();

    // The delivery note prints no totals and no TVA at all.
    const QString delivery = pdf::pageTexts(invoicing::buildPdf(data, Kind::delivery, false, "fr", store())).join('\n');
    for (const QString& t : {QString("BON DE LIVRAISON"), QString("Date de livraison: "), QString("Signatures"),
                             QString("Signature du Client"), QString("Remarques")})
        EXPECT_TRUE(delivery.contains(t)) << t.toStdString();
    EXPECT_FALSE(delivery.contains("Total TTC:"));
    EXPECT_FALSE(delivery.contains("TVA"));

    // A purchase ("achat") printed as an order has a supplier-name field and order references.
    const QString order = pdf::pageTexts(invoicing::buildPdf(sale("achat"), Kind::order, true, "fr", store())).join('\n');
    EXPECT_TRUE(order.contains("BON DE COMMANDE"));
    EXPECT_TRUE(order.contains("Référence Bon de Commande: #42"));
    EXPECT_TRUE(order.contains("Conditions de Livraison"));
    EXPECT_TRUE(order.contains("Nom du fournisseur"));

    // With TVA at 0, the proforma drops the TVA row and prints no exemption line. The invoice
    // right after it, also at 0, says TVA non applicable.
    const QString proforma = pdf::pageTexts(invoicing::buildPdf(data, Kind::proforma, true, "en", store(0))).join('\n');
    EXPECT_TRUE(proforma.contains("FACTURE PROFORMA"));
    EXPECT_TRUE(proforma.contains("Document with no accounting value"));
    EXPECT_FALSE(proforma.contains("TVA ("));
    EXPECT_FALSE(proforma.contains("VAT not applicable"));

    const QString noTva = pdf::pageTexts(invoicing::buildPdf(data, Kind::invoice, true, "fr", store(0))).join('\n');
    EXPECT_TRUE(noTva.contains("TVA non applicable"));
}

TEST(InvoicePdfTest, PackagingLevelsDiscountsAndArabic)
{
    invoicing::InvoiceData data = sale();
    // The discount is taken as an amount off the TTC: 1400 HT plus 266 TVA is 1666, less 10 gives
    // 1656.
    data.transaction.discount = 10;
    // Level 2 is a carton; level 3 was removed from the product since.
    data.items = {item(1, 2, 500, 2), item(1, 4, 100, 3), item(2, 1, 0)};
    // This item's productId is left unset, so it is absent from the product map and its row is
    // left out; 999 never prints.
    TransactionItem service;
    service.quantity = 1;
    service.unitPrice = 999;
    data.items << service;
    // With "ar" the amount in words and the Total TTC label still come out as checked below.
    const QByteArray pdf = invoicing::buildPdf(data, Kind::invoice, true, "ar", store());
    savePages(pdf, "invoice_ar");
    const QString text = pdf::pageTexts(pdf).join('\n');
    // Level 2 prints the product's carton label; the missing level 3 falls back to the base unit
    // piece.
    EXPECT_TRUE(text.contains("2.0 carton")) << text.toStdString();
    EXPECT_TRUE(text.contains("4.0 piece"));
    // 1000 + 400 HT, 266 TVA, less 10.
    EXPECT_TRUE(text.contains("mille six cent cinquante-six DZD"));
    EXPECT_FALSE(text.contains("999"));
    EXPECT_TRUE(text.contains("Total TTC:"));

    // The name follows the kind, the transaction type and the language: vente or achat pick a
    // French or English invoice title, and Arabic gets a fixed ASCII name.
    EXPECT_EQ(invoicing::fileName(Kind::invoice, data.transaction, "fr"), "Facture de vente_42.pdf");
    EXPECT_EQ(invoicing::fileName(Kind::invoice, sale("achat").transaction, "en"), "Purchase Invoice_42.pdf");
    EXPECT_EQ(invoicing::fileName(Kind::invoice, sale("achat").transaction, "fr"), "Facture d'achat_42.pdf");
    EXPECT_EQ(invoicing::fileName(Kind::delivery, data.transaction, "ar"), "BonDeLivraison_42.pdf");
}

class InvoiceMailTest : public DatabaseTest
{
public:
    // The service schema is created once for the suite, after the base database setup.
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        TransactionController().initServiceSchema();
    }
};

TEST_F(InvoiceMailTest, SendsTheInvoiceWithEscapedNamesAndReportsRefusals)
{
    // Each test has its own local server; the settings send the mail API to it with a fixed key
    // pair and sender.
    LocalHttpServer server;
    InstallationSettings& settings = InstallationSettings::instance();
    settings.setValue("mail/api_base_url", server.baseUrl());
    settings.setValue("mail/api_key", "0123456789abcdef0123456789abcdef");
    settings.setValue("mail/api_secret", "fedcba9876543210fedcba9876543210");
    settings.setValue("mail/sender_email", "shop@example.com");

    auto c = connection();
    // A product row for the item, and a client whose name contains <, > and &.
    const qint64 product = c->execute("INSERT INTO products (name, category_id, unit_type) VALUES ('Lait', 1, 'piece') RETURNING id")
                               .scalar()
                               .toLongLong();
    const qint64 client = c->execute("INSERT INTO clients (name) VALUES ('Ali <b>&</b> Fils') RETURNING id").scalar().toLongLong();
    Transaction t;
    t.id = 7;
    t.dateTime = QDateTime(QDate(2026, 3, 14), QTime(10, 30));
    t.transactionType = "vente";
    t.totalAmount = 357;
    t.clientId = client;
    const QList<TransactionItem> items{item(product, 3, 100)};

    // A 201 answer counts as success.
    server.setHandler([](const LocalHttpServer::Request&) { return LocalHttpServer::Response{201, "{}"}; });
    QFuture<void> mailed = invoicing::shareWithEmailAsync(t, items, "ali@example.dz", "Ali <b>&</b> Fils", "fr");
    // The send runs outside the calling thread; wait up to 10 s for its future to finish.
    ASSERT_TRUE(waitFor([&] { return mailed.isFinished(); }, 10000));
    ASSERT_EQ(server.requests().size(), 1);
    const LocalHttpServer::Request request = server.requests().first();
    EXPECT_EQ(request.path, "/v3.1/send");
    // Authentication is HTTP Basic over key:secret in base64.
    EXPECT_EQ(request.headers.value("authorization"),
              "Basic " + QByteArray("0123456789abcdef0123456789abcdef:fedcba9876543210fedcba9876543210").toBase64());
    const QJsonObject message = QJsonDocument::fromJson(request.body).object()["Messages"].toArray().first().toObject();
    EXPECT_EQ(message["From"].toObject()["Email"].toString(), "shop@example.com");
    // The raw name goes into the recipient and the text part; only the HTML part escapes <, > and
    // &, and the PDF prints it raw.
    EXPECT_EQ(message["To"].toArray().first().toObject()["Name"].toString(), "Ali <b>&</b> Fils");
    EXPECT_TRUE(message["HTMLPart"].toString().contains("<p>Dear Ali &lt;b&gt;&amp;&lt;/b&gt; Fils,</p>"))
        << message["HTMLPart"].toString().toStdString();
    EXPECT_TRUE(message["TextPart"].toString().startsWith("Dear Ali <b>&</b> Fils,\n\nPlease find attached the invoice "
                                                           "for your recent sale transaction."));
    const QJsonObject attachment = message["Attachments"].toArray().first().toObject();
    // The attachment is named as fileName() names a French sale, and a copy is also written to the
    // temporary directory.
    EXPECT_EQ(attachment["Filename"].toString(), "Facture de vente_7.pdf");
    const QByteArray pdfBytes = QByteArray::fromBase64(attachment["Base64Content"].toString().toLatin1());
    EXPECT_TRUE(pdf::pageTexts(pdfBytes).join('\n').contains("Ali <b>&</b> Fils"));
    EXPECT_TRUE(QFileInfo::exists(QDir(PlatformPaths::temporaryDir()).filePath("Facture de vente_7.pdf")));

    StoreProfile s;
    s.storeName = "Chez <Nour> & Co";
    // mailParts escapes the store name in the HTML body but leaves it raw in the subject.
    const invoicing::MailParts parts = invoicing::mailParts(t, "Nour", s);
    EXPECT_TRUE(parts.htmlPart.startsWith("<h3>Chez &lt;Nour&gt; &amp; Co</h3>\n<p>Dear Nour,</p>"));
    EXPECT_TRUE(parts.htmlPart.contains("<br>Chez &lt;Nour&gt; &amp; Co Team</p>\n            "));
    EXPECT_EQ(parts.subject, "Facture de Chez <Nour> & Co, via Quillmark");

    // A 400 answer must come back as an exception carrying the status and the response body.
    server.setHandler([](const LocalHttpServer::Request&) { return LocalHttpServer::Response{400, "bad sender"}; });
    try {
        QFuture<void> refused = invoicing::shareWithEmailAsync(t, items, "ali@example.dz", "Ali", "fr");
        EXPECT_TRUE(waitFor([&] { return refused.isFinished(); }, 10000));
        // waitForFinished rethrows the exception stored in the future; reaching ADD_FAILURE means
        // nothing was thrown.
        refused.waitForFinished();
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Mailjet API error: 400 - bad sender");
    }
}

TEST_F(InvoiceMailTest, ShareFailuresShowTheBarAndOnlyTheInvoiceReachesTheCaller)
{
    Transaction t;
    t.id = 913;
    t.dateTime = QDateTime::currentDateTime();
    t.transactionType = "vente";
    // A folder where the files should go makes every write fail.
    const QDir temp(PlatformPaths::temporaryDir());
    // Any leftover file is removed first so mkpath can put a directory at the exact PDF path. The
    // order file is named BonDeCommande even in French, and the English invoice is named Sale
    // Invoice.
    for (const QString& name : {QString("BonDeCommande_913.pdf"), QString("Sale Invoice_913.pdf")}) {
        QFile::remove(temp.filePath(name));
        ASSERT_TRUE(temp.mkpath(name));
    }
    // The view is shown because the failure bar is a child QLabel named messageBar that is created
    // on it.
    QWidget view;
    view.resize(400, 300);
    view.show();

    // An order that fails is reported on the bar and resolves to an empty path instead of
    // throwing.
    QFuture<QString> order = invoicing::shareFromView(&view, Kind::order, t, {}, "fr");
    ASSERT_TRUE(waitFor([&] { return order.isFinished(); }, 10000));
    EXPECT_EQ(order.result(), QString());
    QLabel* bar = view.findChild<QLabel*>("messageBar");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), "Échec de la génération du rapport PDF");

    // An invoice that fails shows the bar in the request's language and also rethrows
    // std::runtime_error to the caller.
    QFuture<QString> invoice = invoicing::shareFromView(&view, Kind::invoice, t, {}, "en");
    ASSERT_TRUE(waitFor([&] { return invoice.isFinished(); }, 10000));
    EXPECT_THROW(invoice.waitForFinished(), std::runtime_error);
    EXPECT_EQ(view.findChild<QLabel*>("messageBar")->text(), "Failed to generate PDF report");
    // The directories are removed so later runs can write those files again.
    for (const QString& name : {QString("BonDeCommande_913.pdf"), QString("Sale Invoice_913.pdf")})
        QDir(temp.filePath(name)).removeRecursively();
}

}  // namespace
