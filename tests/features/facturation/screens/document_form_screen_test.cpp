// The document editor, offscreen, against the real server.
#include "document_form_test_support.h"

#include "app/app_providers.h"
#include "core/data/transaction_controller.h"
#include "core/l10n/app_localizations.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/client/providers/client_provider.h"
#include "features/depot/providers/depot_provider.h"
#include "features/facturation/dialogs/form/average_cost_dialog.h"
#include "features/facturation/providers/facturation_provider.h"
#include "features/facturation/screens/document_form_screen.h"
#include "features/facturation/widgets/form/document_lines_model.h"
#include "features/pos/controllers/pos_controller.h"
#include "features/product/providers/product_provider.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

TEST_F(DocumentFormScreenTest, ANewQuoteIsValidatedThenSavedWithItsLines)
{
    DocumentFormScreen screen;
    bool closed = false;
    QObject::connect(&screen, &DocumentFormScreen::closed, [&](bool saved) { closed = saved; });
    ready(screen);
    EXPECT_EQ(screen.documentType(), DocumentType::quote);
    EXPECT_TRUE(screen.updateStockSwitch()->isChecked());
    EXPECT_TRUE(screen.updateCashierSwitch()->isChecked());
    EXPECT_FALSE(screen.applyTaxSwitch()->isChecked());
    EXPECT_TRUE(screen.productBrowser()->isVisible());
    EXPECT_EQ(screen.saveButton()->text(), "Save");

    // A new client is added from the header; the selection stays empty.
    screen.addNewParty();
    auto* addParty = screen.findChild<QDialog*>("addPartyDialog");
    ASSERT_NE(addParty, nullptr);
    addParty->reject();
    EXPECT_EQ(screen.partySelector()->currentIndex(), -1);

    screen.saveButton()->click();
    EXPECT_EQ(screen.lastMessage(), "Please select a client/supplier");
    screen.partySelector()->setCurrentIndex(0);
    screen.saveButton()->click();
    EXPECT_EQ(screen.lastMessage(), "Please add at least one product");

    const Product milkProduct = productNamed("Lait demi-écrémé 1 L");
    screen.addProduct(milkProduct);
    screen.addProduct(milkProduct);
    ASSERT_EQ(screen.linesModel()->rowCount(), 1);
    EXPECT_DOUBLE_EQ(screen.figures().total, 200);
    // The grid edits the quantity with its decimals.
    QTableView* grid = screen.linesView();
    const QModelIndex quantity = screen.linesModel()->index(0, screen.linesModel()->columnOf("quantity"));
    grid->model()->setData(quantity, 2.25);
    EXPECT_EQ(quantity.data().toString(), "2.25");
    EXPECT_DOUBLE_EQ(screen.figures().total, 225);

    // A quote is never offered as a transaction.
    screen.setSaveChoiceAsker([](DocumentType) -> DocumentFormScreen::SaveChoice {
        ADD_FAILURE() << "asked";
        return DocumentFormScreen::SaveChoice::cancel;
    });
    ASSERT_TRUE(save(screen)) << screen.lastMessage().toStdString();
    EXPECT_TRUE(closed);
    EXPECT_EQ(screen.lastMessage(), "Document saved successfully");
    const QVariantMap doc = sql("SELECT * FROM documents").first();
    EXPECT_TRUE(doc.value("document_number").toString().startsWith("DEV-"));
    EXPECT_EQ(doc.value("party_id").toLongLong(), client);
    EXPECT_NEAR(doc.value("total_ttc").toDouble(), 225, 1e-6);
    EXPECT_DOUBLE_EQ(one("SELECT quantity FROM document_lines").toDouble(), 2.25);
    EXPECT_EQ(one("SELECT COUNT(*) FROM transactions").toInt(), 0);
}

TEST_F(DocumentFormScreenTest, AnInvoiceSavedWithItsSaleMovesStockDebtAndCashOnce)
{
    struct Case
    {
        const char* name;
        const char* amount;
        bool updateStock;
        double stock, debt, cash;
        const char* status;
    } cases[] = {
        {"part paid", "150", true, 47, 150, 150, "PARTIALLYPAID"},
        {"stock switch off", "", false, 50, 0, 300, "PAID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settle();
        SetUp();
        DocumentBase draft;
        draft.documentType = DocumentType::salesInvoice;
        draft.documentDate = QDateTime::currentDateTime();
        DocumentFormScreen screen;
        screen.openDocument(draft);
        ready(screen);
        int asked = 0;
        screen.setSaveChoiceAsker([&](DocumentType) {
            ++asked;
            return DocumentFormScreen::SaveChoice::withTransaction;
        });
        screen.partySelector()->setCurrentIndex(screen.partySelector()->findData(client));
        const Product milkProduct = productNamed("Lait demi-écrémé 1 L");
        for (int n = 0; n < 3; ++n) screen.addProduct(milkProduct);
        screen.amountField()->setText(c.amount);
        screen.updateStockSwitch()->setChecked(c.updateStock);
        ASSERT_TRUE(save(screen)) << screen.lastMessage().toStdString();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(one("SELECT COUNT(*) FROM documents").toInt(), 1);
        EXPECT_EQ(one("SELECT COUNT(*) FROM transactions").toInt(), 1);
        EXPECT_DOUBLE_EQ(one("SELECT quantity FROM product_depot_stock WHERE product_id = @p", {{"p", milk}}).toDouble(),
                         c.stock);
        EXPECT_DOUBLE_EQ(one("SELECT debt FROM clients WHERE id = @id", {{"id", client}}).toDouble(), c.debt);
        EXPECT_DOUBLE_EQ(one("SELECT COALESCE(SUM(amount), 0) FROM cash_register_transactions").toDouble(), c.cash);
        EXPECT_EQ(one("SELECT UPPER(status) FROM documents").toString(), c.status);
        EXPECT_EQ(one("SELECT legacy_transaction_id FROM documents").toLongLong(),
                  one("SELECT id FROM transactions").toLongLong());
        // The stored document drives its sale: a further save offers none.
        ASSERT_TRUE(screen.storedDocument() && screen.storedDocument()->legacyTransactionId);
        ASSERT_TRUE(save(screen));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(one("SELECT COUNT(*) FROM transactions").toInt(), 1);
        EXPECT_EQ(one("SELECT COUNT(*) FROM documents").toInt(), 1);
    }
}

TEST_F(DocumentFormScreenTest, APurchaseInvoiceOffersTheAverageCostThenStoresThePurchase)
{
    const qint64 supplier = one("INSERT INTO fournisseurs (name, debt, balance) VALUES ('Grossiste Amine', 0, 0) "
                                "RETURNING id").toLongLong();
    DocumentBase draft;
    draft.documentType = DocumentType::purchaseInvoice;
    draft.partyType = PartyType::fournisseur;
    draft.documentDate = QDateTime::currentDateTime();
    DocumentFormScreen screen;
    screen.openDocument(draft);
    ready(screen);
    screen.setSaveChoiceAsker([](DocumentType) { return DocumentFormScreen::SaveChoice::withTransaction; });
    ASSERT_TRUE(waitFor([&] { return screen.partySelector()->findData(supplier) >= 0; }, 10000));
    screen.partySelector()->setCurrentIndex(screen.partySelector()->findData(supplier));
    const Product milkProduct = productNamed("Lait demi-écrémé 1 L");
    for (int n = 0; n < 10; ++n) screen.addProduct(milkProduct);
    DocumentLinesModel* lines = screen.linesModel();
    EXPECT_DOUBLE_EQ(lines->lines().at(0).unitPrice, 80);  // a supplier line takes the purchase price
    lines->setData(lines->index(0, lines->columnOf("unitPrice")), 100);
    screen.amountField()->setText("400");

    bool finished = false;
    QObject::connect(&screen, &DocumentFormScreen::saveFinished, [&] { finished = true; });
    ASSERT_TRUE(waitFor([&] { return !screen.isBusy(); }, 10000));
    screen.saveButton()->click();
    AverageCostDialog* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = screen.findChild<AverageCostDialog*>()) != nullptr; }, 10000));
    EXPECT_FALSE(screen.saveButton()->isEnabled());
    // 50 in stock at 80, 10 bought at 100.
    EXPECT_NEAR(dialog->newPurchasePrice(), (50 * 80 + 10 * 100) / 60.0, 1e-9);
    dialog->updateButton()->click();
    ASSERT_TRUE(waitFor([&] { return finished; }, 20000)) << screen.lastMessage().toStdString();
    EXPECT_NEAR(one("SELECT purchase_price FROM products WHERE id = @p", {{"p", milk}}).toDouble(), 5000 / 60.0, 1e-6);
    EXPECT_DOUBLE_EQ(one("SELECT quantity FROM product_depot_stock WHERE product_id = @p", {{"p", milk}}).toDouble(), 60);
    EXPECT_DOUBLE_EQ(one("SELECT debt FROM fournisseurs WHERE id = @id", {{"id", supplier}}).toDouble(), 600);
    EXPECT_EQ(one("SELECT transaction_type FROM transactions").toString(), "achat");
    // Purchases take no money from the till unless the store says so.
    EXPECT_EQ(one("SELECT COUNT(*) FROM cash_register_transactions").toInt(), 0);
    EXPECT_EQ(one("SELECT UPPER(status) FROM documents").toString(), "PARTIALLYPAID");
}

TEST_F(DocumentFormScreenTest, ADiscountTypedAsAnAmountOpensAgainAsThatAmount)
{
    qint64 id = 0;
    {
        DocumentFormScreen screen;
        ready(screen);
        screen.partySelector()->setCurrentIndex(0);
        const Product milkProduct = productNamed("Lait demi-écrémé 1 L");
        for (int n = 0; n < 3; ++n) screen.addProduct(milkProduct);
        EXPECT_FALSE(screen.discountIsPercentage());
        screen.discountField()->setText("7");
        EXPECT_DOUBLE_EQ(screen.figures().discount, 7);
        ASSERT_TRUE(save(screen));
        id = *screen.storedDocument()->id;
    }
    EXPECT_NEAR(one("SELECT total_ttc FROM documents").toDouble(), 293, 1e-6);

    DocumentFormScreen again;
    again.openDocumentId(id);
    ready(again);
    ASSERT_TRUE(waitFor([&] { return again.linesModel()->rowCount() == 1; }, 10000));
    EXPECT_FALSE(again.discountIsPercentage());
    EXPECT_EQ(again.discountField()->text(), "7.00");
    EXPECT_DOUBLE_EQ(again.figures().discount, 7);
    EXPECT_EQ(again.saveButton()->text(), "Save changes");
    // Saved unchanged, it keeps the same amount.
    ASSERT_TRUE(save(again));
    EXPECT_NEAR(one("SELECT total_ttc FROM documents").toDouble(), 293, 1e-6);
    EXPECT_EQ(one("SELECT COUNT(*) FROM documents").toInt(), 1);
}

TEST_F(DocumentFormScreenTest, ScreenshotsInFrenchAndArabic)
{
    for (const char* language : {"fr", "ar"}) {
        AppLocalizations::setActive(language);
        qApp->setLayoutDirection(QString(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        DocumentBase draft;
        draft.documentType = DocumentType::salesInvoice;
        draft.documentDate = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
        draft.dueDate = QDateTime(QDate(2027, 1, 15), QTime(10, 0));
        DocumentFormScreen screen;
        screen.openDocument(draft);
        ready(screen);
        shot(screen, QStringLiteral("form_empty_%1.png").arg(language));
        screen.setSaveChoiceAsker([](DocumentType) { return DocumentFormScreen::SaveChoice::documentOnly; });
        screen.handlePrimarySave();  // no party: the validation message
        shot(screen, QStringLiteral("form_validation_%1.png").arg(language));
        screen.partySelector()->setCurrentIndex(0);
        const Product milkProduct = productNamed("Lait demi-écrémé 1 L");
        screen.addProduct(milkProduct);
        screen.addProduct(milkProduct);
        screen.linesModel()->addCustom("Pose et réglage", "", 1.5, 1200, 19);
        screen.amountField()->setText("5000");
        screen.discountField()->setText("10");
        shot(screen, QStringLiteral("form_lines_%1.png").arg(language));
        QByteArray pdf;
        QObject::connect(&screen, &DocumentFormScreen::previewShown, [&](const QByteArray& bytes) { pdf = bytes; });
        screen.previewDocument();
        EXPECT_TRUE(pdf.startsWith("%PDF")) << screen.lastMessage().toStdString();
        if (auto* preview = screen.findChild<QDialog*>("previewDialog")) {
            shot(*preview, QStringLiteral("form_preview_%1.png").arg(language));
            preview->close();
        }
    }
    qApp->setLayoutDirection(Qt::LeftToRight);
}
