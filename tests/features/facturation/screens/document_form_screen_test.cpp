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
#include "features/facturation/widgets/document_dates.h"
#include "features/facturation/widgets/form/document_lines_model.h"
#include "features/facturation/widgets/form/product_image_preview.h"
#include "features/facturation/widgets/grid_filter_header.h"
#include "ui/widgets/product_image_cache.h"
#include "features/product/providers/product_list_model.h"
#include "features/pos/controllers/pos_controller.h"
#include "features/product/providers/product_provider.h"
#include "support/test_database.h"
#include "ui/theme/app_theme.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

TEST_F(DocumentFormScreenTest, ANewQuoteIsValidatedThenSavedWithItsLines)
{
    // A screen built without openDocument starts as a new quote; the checks below pin its
    // defaults: stock and cashier switches on, tax switch off, product browser shown, and the
    // "Save" label used when nothing is stored yet.
    DocumentFormScreen screen;
    bool closed = false;
    // closed reports whether the screen closed after a successful save, so the flag is kept here
    // and checked once save() has run.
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
    // The add-party dialog is looked up by its object name as a child of the screen, and rejecting
    // it must leave the party selector with no selection (index -1).
    auto* addParty = screen.findChild<QDialog*>("addPartyDialog");
    ASSERT_NE(addParty, nullptr);
    addParty->reject();
    EXPECT_EQ(screen.partySelector()->currentIndex(), -1);

    // Validation runs in a fixed order: the missing party is reported first, and only once a party
    // is chosen is the empty line list reported.
    screen.saveButton()->click();
    EXPECT_EQ(screen.lastMessage(), "Please select a client/supplier");
    screen.partySelector()->setCurrentIndex(0);
    screen.saveButton()->click();
    EXPECT_EQ(screen.lastMessage(), "Please add at least one product");

    const Product milkProduct = productNamed("Lait demi-écrémé 1 L");
    // Adding the same product twice merges into a single row of quantity 2, so the total of 200
    // means the product sells at 100 each.
    screen.addProduct(milkProduct);
    screen.addProduct(milkProduct);
    ASSERT_EQ(screen.linesModel()->rowCount(), 1);
    EXPECT_DOUBLE_EQ(screen.figures().total, 200);
    // The grid edits the quantity with its decimals.
    QTableView* grid = screen.linesView();
    const QModelIndex quantity = screen.linesModel()->index(0, screen.linesModel()->columnOf("quantity"));
    // The value goes through the view's model, the same path a grid edit takes; 2.25 is kept, not
    // rounded, so the total becomes 2.25 × 100 = 225.
    grid->model()->setData(quantity, 2.25);
    EXPECT_EQ(quantity.data().toString(), "2.25");
    EXPECT_DOUBLE_EQ(screen.figures().total, 225);

    // A quote is never offered as a transaction.
    screen.setSaveChoiceAsker([](DocumentType) -> DocumentFormScreen::SaveChoice {
        // The asker fails the test if it is called at all, which is how the test shows that no
        // choice is offered for a quote.
        ADD_FAILURE() << "asked";
        return DocumentFormScreen::SaveChoice::cancel;
    });
    ASSERT_TRUE(save(screen)) << screen.lastMessage().toStdString();
    EXPECT_TRUE(closed);
    EXPECT_EQ(screen.lastMessage(), "Document saved successfully");
    const QVariantMap doc = sql("SELECT * FROM documents").first();
    // Quotes are numbered with the DEV- prefix, and the party and the 225 total come from the
    // edits above.
    EXPECT_TRUE(doc.value("document_number").toString().startsWith("DEV-"));
    EXPECT_EQ(doc.value("party_id").toLongLong(), client);
    EXPECT_NEAR(doc.value("total_ttc").toDouble(), 225, 1e-6);
    EXPECT_DOUBLE_EQ(one("SELECT quantity FROM document_lines").toDouble(), 2.25);
    // No transactions row is written, which confirms that nothing outside the documents tables was
    // touched.
    EXPECT_EQ(one("SELECT COUNT(*) FROM transactions").toInt(), 0);
}

TEST_F(DocumentFormScreenTest, AnInvoiceSavedWithItsSaleMovesStockDebtAndCashOnce)
{
    // Each case gives the paid amount as typed text, the stock switch, and the expected stock,
    // client debt, till total and document status after the save.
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
        // The fixture is set up again for each case; the second case still expects exactly one
        // document and one transaction, so it must not see the first case's rows.
        settle();
        SetUp();
        DocumentBase draft;
        draft.documentType = DocumentType::salesInvoice;
        draft.documentDate = QDateTime::currentDateTime();
        DocumentFormScreen screen;
        screen.openDocument(draft);
        ready(screen);
        int asked = 0;
        // asked counts how often the screen asks how to save, and it always answers with a
        // transaction.
        screen.setSaveChoiceAsker([&](DocumentType) {
            ++asked;
            return DocumentFormScreen::SaveChoice::withTransaction;
        });
        screen.partySelector()->setCurrentIndex(screen.partySelector()->findData(client));
        const Product milkProduct = productNamed("Lait demi-écrémé 1 L");
        // Three units at 100 make 300. With 150 paid the client owes 150, the till gets 150 and
        // stock falls from 50 to 47. With the amount empty and the stock switch off, the till gets
        // all 300, there is no debt and stock stays at 50.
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
        // The document keeps the id of the transaction it created in legacy_transaction_id.
        EXPECT_EQ(one("SELECT legacy_transaction_id FROM documents").toLongLong(),
                  one("SELECT id FROM transactions").toLongLong());
        // The stored document drives its sale: a further save offers none.
        ASSERT_TRUE(screen.storedDocument() && screen.storedDocument()->legacyTransactionId);
        // A second save of the same screen must not ask again or add a document or transaction,
        // because the stored document already carries its transaction id.
        ASSERT_TRUE(save(screen));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(one("SELECT COUNT(*) FROM transactions").toInt(), 1);
        EXPECT_EQ(one("SELECT COUNT(*) FROM documents").toInt(), 1);
    }
}

TEST_F(DocumentFormScreenTest, APurchaseInvoiceOffersTheAverageCostThenStoresThePurchase)
{
    // The supplier is inserted straight into the database with no debt, so the debt checked at the
    // end comes only from this purchase.
    const qint64 supplier = one("INSERT INTO fournisseurs (name, debt, balance) VALUES ('Grossiste Amine', 0, 0) "
                                "RETURNING id").toLongLong();
    DocumentBase draft;
    draft.documentType = DocumentType::purchaseInvoice;
    // Setting partyType to fournisseur makes the selector list suppliers and makes new lines take
    // the purchase price.
    draft.partyType = PartyType::fournisseur;
    draft.documentDate = QDateTime::currentDateTime();
    DocumentFormScreen screen;
    screen.openDocument(draft);
    ready(screen);
    screen.setSaveChoiceAsker([](DocumentType) { return DocumentFormScreen::SaveChoice::withTransaction; });
    // The supplier row was added after the fixture, so the test waits until the selector's list
    // contains it before selecting it.
    ASSERT_TRUE(waitFor([&] { return screen.partySelector()->findData(supplier) >= 0; }, 10000));
    screen.partySelector()->setCurrentIndex(screen.partySelector()->findData(supplier));
    const Product milkProduct = productNamed("Lait demi-écrémé 1 L");
    for (int n = 0; n < 10; ++n) screen.addProduct(milkProduct);
    DocumentLinesModel* lines = screen.linesModel();
    EXPECT_DOUBLE_EQ(lines->lines().at(0).unitPrice, 80);  // a supplier line takes the purchase price
    // Raising the unit price to 100 makes 10 × 100 = 1000; with 400 paid, the supplier is owed
    // 600.
    lines->setData(lines->index(0, lines->columnOf("unitPrice")), 100);
    screen.amountField()->setText("400");

    bool finished = false;
    // This save is started by a click and finished through a dialog rather than through save(), so
    // completion is seen through the saveFinished signal.
    QObject::connect(&screen, &DocumentFormScreen::saveFinished, [&] { finished = true; });
    // The click is only made once the screen reports it is not busy, so the press is not dropped
    // while earlier loads are still running.
    ASSERT_TRUE(waitFor([&] { return !screen.isBusy(); }, 10000));
    screen.saveButton()->click();
    AverageCostDialog* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = screen.findChild<AverageCostDialog*>()) != nullptr; }, 10000));
    // The save button stays disabled while the average-cost dialog waits for an answer.
    EXPECT_FALSE(screen.saveButton()->isEnabled());
    // 50 in stock at 80, 10 bought at 100.
    EXPECT_NEAR(dialog->newPurchasePrice(), (50 * 80 + 10 * 100) / 60.0, 1e-9);
    // Accepting the dialog writes that average as the product's new purchase price and lets the
    // save go on.
    dialog->updateButton()->click();
    ASSERT_TRUE(waitFor([&] { return finished; }, 20000)) << screen.lastMessage().toStdString();
    EXPECT_NEAR(one("SELECT purchase_price FROM products WHERE id = @p", {{"p", milk}}).toDouble(), 5000 / 60.0, 1e-6);
    // Stock rises from 50 to 60 because a purchase adds the ten bought units.
    EXPECT_DOUBLE_EQ(one("SELECT quantity FROM product_depot_stock WHERE product_id = @p", {{"p", milk}}).toDouble(), 60);
    EXPECT_DOUBLE_EQ(one("SELECT debt FROM fournisseurs WHERE id = @id", {{"id", supplier}}).toDouble(), 600);
    EXPECT_EQ(one("SELECT transaction_type FROM transactions").toString(), "achat");
    // Purchases take no money from the till unless the store says so.
    EXPECT_EQ(one("SELECT COUNT(*) FROM cash_register_transactions").toInt(), 0);
    // 400 paid out of 1000 leaves the purchase partially paid.
    EXPECT_EQ(one("SELECT UPPER(status) FROM documents").toString(), "PARTIALLYPAID");
}

TEST_F(DocumentFormScreenTest, ADiscountTypedAsAnAmountOpensAgainAsThatAmount)
{
    // The first screen lives in its own block, so it is destroyed before the stored document is
    // reopened by id.
    qint64 id = 0;
    {
        DocumentFormScreen screen;
        ready(screen);
        screen.partySelector()->setCurrentIndex(0);
        const Product milkProduct = productNamed("Lait demi-écrémé 1 L");
        for (int n = 0; n < 3; ++n) screen.addProduct(milkProduct);
        // A new document treats its discount as an amount, not a percentage.
        EXPECT_FALSE(screen.discountIsPercentage());
        // Three units at 100 minus an amount of 7 give a stored total of 293.
        screen.discountField()->setText("7");
        EXPECT_DOUBLE_EQ(screen.figures().discount, 7);
        ASSERT_TRUE(save(screen));
        id = *screen.storedDocument()->id;
    }
    EXPECT_NEAR(one("SELECT total_ttc FROM documents").toDouble(), 293, 1e-6);

    DocumentFormScreen again;
    // Opening by id loads the document later, so the test waits for its single line before
    // checking anything.
    again.openDocumentId(id);
    ready(again);
    ASSERT_TRUE(waitFor([&] { return again.linesModel()->rowCount() == 1; }, 10000));
    EXPECT_FALSE(again.discountIsPercentage());
    // The reopened amount is shown with two decimals but is still read as 7, not as a percentage.
    EXPECT_EQ(again.discountField()->text(), "7.00");
    EXPECT_DOUBLE_EQ(again.figures().discount, 7);
    // A screen showing a stored document labels its button "Save changes" instead of "Save".
    EXPECT_EQ(again.saveButton()->text(), "Save changes");
    // Saved unchanged, it keeps the same amount.
    ASSERT_TRUE(save(again));
    // Saving unchanged must keep the total at 293 and update the same row rather than insert a
    // second document.
    EXPECT_NEAR(one("SELECT total_ttc FROM documents").toDouble(), 293, 1e-6);
    EXPECT_EQ(one("SELECT COUNT(*) FROM documents").toInt(), 1);
}

TEST_F(DocumentFormScreenTest, ScreenshotsInFrenchAndArabic)
{
    // The light theme is kept so that it can be applied again once the loop ends.
    const ThemeData light = AppTheme::current();
    // There are three passes: French, Arabic with right-to-left layout, and the dark theme with
    // French text.
    for (const char* language : {"fr", "ar", "dark"}) {
        const bool dark = QString(language) == "dark";
        AppLocalizations::setActive(dark ? "fr" : language);
        qApp->setLayoutDirection(QString(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        if (dark) AppTheme::apply(*qApp, AppTheme::darkTheme(light.fontFamily, light.primary));
        DocumentBase draft;
        draft.documentType = DocumentType::salesInvoice;
        // Fixed dates keep the screenshots the same from one run to the next.
        draft.documentDate = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
        draft.dueDate = QDateTime(QDate(2027, 1, 15), QTime(10, 0));
        DocumentFormScreen screen;
        screen.openDocument(draft);
        ready(screen);
        shot(screen, QStringLiteral("form_empty_%1.png").arg(language));
        // Answering documentOnly keeps the save from stopping to ask.
        screen.setSaveChoiceAsker([](DocumentType) { return DocumentFormScreen::SaveChoice::documentOnly; });
        // With no party selected, this press only shows the validation message, and that message
        // is captured in the next shot.
        screen.handlePrimarySave();  // no party: the validation message
        shot(screen, QStringLiteral("form_validation_%1.png").arg(language));
        screen.partySelector()->setCurrentIndex(0);
        const Product milkProduct = productNamed("Lait demi-écrémé 1 L");
        screen.addProduct(milkProduct);
        screen.addProduct(milkProduct);
        screen.linesModel()->addCustom("Pose et réglage", "", 1.5, 1200, 19);
        screen.amountField()->setText("5000");
        screen.discountField()->setText("10");
        // The active line reads on its shading: mint, or a dark tint in the dark theme.
        settle();  // the loads of the screen are in
        // Selecting the first row makes it paint with the active-row shading that is sampled next.
        screen.linesView()->selectionModel()->select(screen.linesModel()->index(0, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const QRect name = screen.linesView()->visualRect(
            screen.linesModel()->index(0, screen.linesModel()->columnOf("productName")));
        // The pixel is taken inside the name cell at the end opposite to where the name begins
        // (the left end in Arabic), so the shading is read rather than the text.
        const QColor active = screen.linesView()->viewport()->grab().toImage().pixelColor(
            dark || QString(language) != "ar" ? name.right() - 4 : name.left() + 4, name.center().y());
        // The dark theme is only checked for being dark enough, while the light theme must match
        // the mint colour exactly.
        if (dark) EXPECT_LT(active.lightness(), 110) << active.name().toStdString();
        else EXPECT_EQ(active.name(), QColor(0xD1FAE5).name()) << language;
        shot(screen, QStringLiteral("form_lines_%1.png").arg(language));
        QByteArray pdf;
        // previewShown hands over the rendered bytes, and a PDF begins with the "%PDF" signature.
        QObject::connect(&screen, &DocumentFormScreen::previewShown, [&](const QByteArray& bytes) { pdf = bytes; });
        screen.previewDocument();
        EXPECT_TRUE(pdf.startsWith("%PDF")) << screen.lastMessage().toStdString();
        // A shot is taken only if a preview dialog is found, and it is closed before the next
        // pass.
        if (auto* preview = screen.findChild<QDialog*>("previewDialog")) {
            shot(*preview, QStringLiteral("form_preview_%1.png").arg(language));
            preview->close();
        }
    }
    // The layout direction and the theme are set back so that later tests run in left-to-right
    // with the light theme.
    qApp->setLayoutDirection(Qt::LeftToRight);
    AppTheme::apply(*qApp, light);
}

TEST_F(DocumentFormScreenTest, TheBrowserShowsThumbnailsAndTheirZoomablePreview)
{
    QTemporaryDir pictures;
    // A 400 × 200 picture has a 2:1 shape, which the fit and cover scales below rely on.
    QImage red(400, 200, QImage::Format_RGB32);
    red.fill(QColor(0xD32F2F));
    const QString picture = pictures.filePath("yaourt.png");
    ASSERT_TRUE(red.save(picture));
    // Beurre points at a file that does not exist, to exercise the unreadable-picture path.
    sql("INSERT INTO products (name, category_id, purchase_price, selling_price, image_paths) "
        "VALUES ('Yaourt nature', 1, 20, 30, @paths), ('Beurre', 1, 90, 120, @missing)",
        {{"paths", picture}, {"missing", pictures.filePath("absent.png")}});
    sql("INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
        "SELECT id, 1, 5 FROM products WHERE name IN ('Yaourt nature', 'Beurre')");
    // The image cache is cleared so that the thumbnail has to load in this test instead of coming
    // from an earlier one.
    ProductImageCache::instance().clear();
    DocumentFormScreen screen;
    ready(screen);
    auto* browser = screen.findChild<QListView*>("productList");
    // Three products are listed: the milk from the fixture plus the two inserted here.
    ASSERT_TRUE(waitFor([&] { return browser->model()->rowCount() == 3; }, 10000));
    // rowOf finds a product's row by its name role and returns -1 when there is no match.
    auto rowOf = [&](const QString& name) {
        for (int row = 0; row < browser->model()->rowCount(); ++row)
            if (browser->model()->index(row, 0).data(ProductListModel::NameRole).toString() == name) return row;
        return -1;
    };
    const QRect yaourt = browser->visualRect(browser->model()->index(rowOf("Yaourt nature"), 0));
    const QRect beurre = browser->visualRect(browser->model()->index(rowOf("Beurre"), 0));
    // The thumbnails arrive in the background at 200 pixels, then paint.
    ASSERT_TRUE(waitFor([&] {
        browser->viewport()->repaint();
        return ProductImageCache::instance().request(picture, 200) == ProductImageCache::State::ready;
    }, 10000));
    const QImage painted = browser->viewport()->grab().toImage();
    // This point falls on the painted thumbnail, so the test expects the picture's red there.
    const QPoint thumb(yaourt.left() + 8 + 25, yaourt.center().y());
    EXPECT_EQ(painted.pixelColor(thumb).name(), QColor(0xD32F2F).name());
    // An unreadable file shows the red broken-picture sign, not the picture.
    EXPECT_NE(painted.pixelColor(beurre.left() + 8 + 25, beurre.center().y()).name(), QColor(0xD32F2F).name());
    shot(screen, "form_browser_thumbnails.png");

    // A tap on the picture opens the preview and adds nothing.
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, thumb);
    ProductImagePreview* preview = nullptr;
    ASSERT_TRUE(waitFor([&] { return (preview = screen.findChild<ProductImagePreview*>()) && preview->isVisible(); }));
    EXPECT_EQ(screen.linesModel()->rowCount(), 0);
    ASSERT_TRUE(waitFor([&] { return preview->shown() == ProductImagePreview::Shown::picture; }, 10000));
    ZoomableImage* image = preview->image();
    ASSERT_TRUE(waitFor([&] { return image->width() > 0 && image->height() > 0; }));
    // fit shows the whole picture and cover fills the view. For a 1000 × 300 view, fit = min(2.5,
    // 1.5) = 1.5 and cover = max(2.5, 1.5) = 2.5.
    const qreal fit = std::min(image->width() / 400.0, image->height() / 200.0);
    const qreal cover = std::max(image->width() / 400.0, image->height() / 200.0);
    EXPECT_NEAR(image->scale(), fit, 1e-9);
    // A zoom far past the limit is clamped to 2.5 times the cover scale.
    image->zoomBy(100, QPointF(image->width() / 2.0, image->height() / 2.0));
    EXPECT_NEAR(image->scale(), 2.5 * cover, 1e-9);
    // A tiny zoom factor is clamped back to the fit scale and does not shrink the picture further.
    image->zoomBy(0.001, QPointF(10, 10));
    EXPECT_NEAR(image->scale(), fit, 1e-9);
    shot(*preview, "form_image_preview.png");
    preview->findChild<QToolButton*>("imagePreviewBack")->click();
    // Going back removes the preview from the screen entirely, so findChild no longer finds it.
    ASSERT_TRUE(waitFor([&] { return screen.findChild<ProductImagePreview*>() == nullptr; }));

    // The rest of the tile adds the product.
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, QPoint(yaourt.center().x(), yaourt.center().y()));
    EXPECT_EQ(screen.linesModel()->rowCount(), 1);
}

TEST_F(DocumentFormScreenTest, TheLinesFilterRowHidesOtherLinesAndFollowsTheColumns)
{
    DocumentFormScreen screen;
    ready(screen);
    screen.addProduct(productNamed("Lait demi-écrémé 1 L"));
    // The lines now cost 1 × 100 for the milk, 1.5 × 1200 = 1800 for the setup and 300 for
    // transport.
    screen.linesModel()->addCustom("Pose et réglage", "", 1.5, 1200, 0);
    screen.linesModel()->addCustom("Transport", "", 1, 300, 0);
    GridFilterHeader* header = screen.linesHeader();
    ASSERT_TRUE(header->filterRowVisible());
    const int name = screen.linesModel()->columnOf("productName");
    const int price = screen.linesModel()->columnOf("unitPrice");
    // The productId column gets no filter field.
    EXPECT_EQ(header->filterField(screen.linesModel()->columnOf("productId")), nullptr);
    // shownRows lists the product names of the rows that the view has not hidden, in model order.
    auto shownRows = [&] {
        QStringList names;
        for (int row = 0; row < screen.linesModel()->rowCount(); ++row)
            if (!screen.linesView()->isRowHidden(row)) names << screen.linesModel()->lines().at(row).productName;
        return names;
    };
    // A price below 500 keeps the milk (100) and transport (300) and hides the 1800 line.
    header->setFilter(price, ColumnFilters::Kind::lessThan, "500");
    EXPECT_EQ(shownRows(), (QStringList{"Lait demi-écrémé 1 L", "Transport"}));
    QTest::keyClicks(header->filterField(name), "lait");
    // The name filter is added on top of the price filter; the test waits because it takes effect
    // after the typing, which leaves only the milk line.
    ASSERT_TRUE(waitFor([&] { return shownRows() == QStringList{"Lait demi-écrémé 1 L"}; }, 5000));
    // The totals still count every line.
    EXPECT_DOUBLE_EQ(screen.figures().total, 100 + 1800 + 300);
    // A new choice of columns starts the filters afresh.
    screen.linesModel()->setVisibleKeys({"lineNumber", "productName", "quantity", "total", "barcode"});
    // Changing the visible columns clears every filter, resets the filter kind to "Contains" and
    // shows all three rows again.
    EXPECT_TRUE(header->filters().isEmpty());
    EXPECT_EQ(header->kindButton(price)->toolTip(), "Contains");
    EXPECT_EQ(shownRows().size(), 3);
}

TEST_F(DocumentFormScreenTest, ArabicDateFieldsReadRightToLeftWithTheMonthName)
{
    // Arabic is activated before the screen is built, so its date fields are created in that
    // locale.
    AppLocalizations::setActive("ar");
    DocumentBase draft;
    draft.documentType = DocumentType::salesInvoice;
    draft.documentDate = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
    draft.dueDate = QDateTime(QDate(2027, 1, 5), QTime(10, 0));
    DocumentFormScreen screen;
    screen.openDocument(draft);
    ready(screen);
    const QList<QDateEdit*> dates = screen.findChildren<QDateEdit*>();
    // There are exactly two date editors: the document date and the due date.
    ASSERT_EQ(dates.size(), 2);
    EXPECT_EQ(dates[0]->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(dates[0]->text(), QString::fromUtf8("15 ديسمبر 2026"));
    // The docdates strings begin with a right-to-left mark (U+200F), while the editor's own text
    // does not.
    EXPECT_EQ(docdates::longDate(draft.documentDate), QChar(0x200F) + QString::fromUtf8("15 ديسمبر 2026"));
    EXPECT_EQ(docdates::shortDate(draft.documentDate), QChar(0x200F) + QString::fromUtf8("15 ديسمبر"));
    AppLocalizations::setActive("en");
    // In English, longDate follows the locale format "MMM dd, yyyy" and carries no direction mark.
    EXPECT_EQ(docdates::longDate(draft.documentDate), QLocale().toString(draft.documentDate, "MMM dd, yyyy"));
}

TEST_F(DocumentFormScreenTest, ASaveThatFailedAfterTheStoreIsFinishedByTheNextPress)
{
    // The till refuses its entry once, after the document is stored.
    sql("CREATE TABLE IF NOT EXISTS test_fail_cash (x int)");
    sql("INSERT INTO test_fail_cash VALUES (1)");
    sql("CREATE OR REPLACE FUNCTION test_fail_cash() RETURNS trigger AS $$ BEGIN "
        "IF EXISTS (SELECT 1 FROM test_fail_cash) THEN RAISE EXCEPTION 'till offline'; END IF; RETURN NEW; END $$ "
        "LANGUAGE plpgsql");
    sql("CREATE TRIGGER fail_cash BEFORE INSERT ON cash_register_transactions FOR EACH ROW "
        "EXECUTE FUNCTION test_fail_cash()");
    // The destructor drops the trigger when the test leaves its scope, including when a failed
    // ASSERT returns early.
    struct DropTrigger
    {
        ~DropTrigger() { sql("DROP TRIGGER IF EXISTS fail_cash ON cash_register_transactions"); }
    } dropAfter;

    DocumentBase draft;
    draft.documentType = DocumentType::salesInvoice;
    draft.documentDate = QDateTime::currentDateTime();
    DocumentFormScreen screen;
    bool closed = false;
    QObject::connect(&screen, &DocumentFormScreen::closed, [&](bool saved) { closed = saved; });
    screen.openDocument(draft);
    ready(screen);
    int asked = 0;
    screen.setSaveChoiceAsker([&](DocumentType) {
        ++asked;
        return DocumentFormScreen::SaveChoice::withTransaction;
    });
    screen.partySelector()->setCurrentIndex(screen.partySelector()->findData(client));
    for (int n = 0; n < 3; ++n) screen.addProduct(productNamed("Lait demi-écrémé 1 L"));

    // The first save fails after the document row has been written but before any till entry
    // exists, and the screen stays open.
    ASSERT_FALSE(save(screen));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(screen.lastMessage().startsWith("Save failed: ")) << screen.lastMessage().toStdString();
    EXPECT_TRUE(screen.lastMessage().contains("till offline")) << screen.lastMessage().toStdString();
    EXPECT_EQ(one("SELECT COUNT(*) FROM documents").toInt(), 1);
    EXPECT_EQ(one("SELECT COUNT(*) FROM cash_register_transactions").toInt(), 0);

    // The till is back: the same press finishes the save without asking again.
    sql("DELETE FROM test_fail_cash");
    // The next save finishes the stored document without asking again and without adding a second
    // document or transaction.
    ASSERT_TRUE(save(screen)) << screen.lastMessage().toStdString();
    EXPECT_TRUE(closed);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(one("SELECT COUNT(*) FROM documents").toInt(), 1);
    EXPECT_EQ(one("SELECT COUNT(*) FROM transactions").toInt(), 1);
    EXPECT_EQ(one("SELECT COUNT(*) FROM cash_register_transactions").toInt(), 1);
    // The amount field was left empty, so the full 300 is paid: the till gets 300, the client owes
    // nothing and the status is PAID.
    EXPECT_DOUBLE_EQ(one("SELECT amount FROM cash_register_transactions").toDouble(), 300);
    // Stock falls from 50 to 47 only once, even though the save was run twice.
    EXPECT_DOUBLE_EQ(one("SELECT quantity FROM product_depot_stock WHERE product_id = @p", {{"p", milk}}).toDouble(), 47);
    EXPECT_DOUBLE_EQ(one("SELECT debt FROM clients WHERE id = @id", {{"id", client}}).toDouble(), 0);
    EXPECT_EQ(one("SELECT UPPER(status) FROM documents").toString(), "PAID");
    EXPECT_EQ(one("SELECT legacy_transaction_id FROM documents").toLongLong(), one("SELECT id FROM transactions").toLongLong());
}
