// A shop's day with its documents, through the screens as a user drives
// them (list, editor, detail, in the application's navigator): a quote,
// its conversion into an invoice sold with a part payment, two further
// payments, and a draft cancelled.
#include "document_form_test_support.h"

#include "core/services/app_settings_service.h"
#include "features/facturation/dialogs/document_action_dialog.h"
#include "features/facturation/dialogs/document_detail_dialogs.h"
#include "features/facturation/dialogs/document_list_dialogs.h"
#include "features/facturation/pdf/document_pdf_service.h"
#include "features/facturation/providers/document_list_model.h"
#include "features/facturation/screens/document_detail_screen.h"
#include "features/facturation/screens/document_list_screen.h"
#include "features/facturation/services/facturation_feature_flag_service.h"
#include "features/facturation/widgets/form/document_lines_model.h"
#include "ui/shell/app_navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace {

// Drives the real list, form and detail screens inside an AppNavigator. The helpers poll with
// waitFor because screens, dialogs and provider loads all appear asynchronously.
class DocumentWalkTest : public DocumentFormScreenTest
{
public:
    void SetUp() override
    {
        DocumentFormScreenTest::SetUp();
        // A temporary folder that failed to be created would make every archive path below
        // meaningless, so the test stops here.
        ASSERT_TRUE(archive_.isValid());
        AppSettingsService::instance().setDocumentArchiveRoot(archive_.path());
        // Saved documents are archived through the real PDF preview. TearDown clears this default
        // again so that later tests do not inherit it.
        DocumentArchiveService::setDefaultRenderer(
            [](const DocumentBase& document) { return DocumentPdfService().generatePreview(document); });
        // The list screen waits on moduleEnabled before it can be used, so the flag must be on
        // before the list is built.
        FacturationFeatureFlagService().setEnabled();
        FacturationProvider& documents = AppProviders::instance().facturationProvider();
        // The provider is a shared singleton. Clearing a previous selection and filter keeps the
        // grid's exact row counts below true.
        documents.clearSelection();
        documents.setFilter(DocumentFilter());

        // The three routes as the application builds them.
        navigator_.setRoute("/facturation", [](const QVariant&) -> QWidget* { return new DocumentListScreen; });
        // Each push builds a new form, opened with the route's arguments. Its closed signal pops
        // back to the list or the detail. The canPop guard keeps a form that is the only route
        // from popping an empty stack.
        navigator_.setRoute("/facturation/form", [this](const QVariant& arguments) -> QWidget* {
            auto* screen = new DocumentFormScreen;
            screen->open(arguments);
            QObject::connect(screen, &DocumentFormScreen::closed, &navigator_, [this] {
                if (navigator_.canPop()) navigator_.pop();
            });
            return screen;
        });
        navigator_.setRoute("/facturation/detail",
                            [](const QVariant& arguments) -> QWidget* { return new DocumentDetailScreen(arguments); });
        // A fixed size gives the grid rows and product tiles real visual rects for the simulated
        // clicks.
        navigator_.resize(1280, 860);
        navigator_.show();
        // replaceAll makes the list the only route, so each later pop lands back on it.
        navigator_.replaceAll("/facturation");
    }

    void TearDown() override
    {
        settle();
        // Leaves the shared default renderer empty, as DocumentServiceTest expects when it
        // supplies its own renderer.
        DocumentArchiveService::setDefaultRenderer({});
        DocumentFormScreenTest::TearDown();
    }

    // Waits up to 20 s until the current route matches and its widget casts to Screen. The route
    // check stops a screen of the same type left from a previous push from being taken. Returns
    // null on timeout, and callers assert on that.
    template <typename Screen>
    Screen* screenAt(const QString& route)
    {
        Screen* screen = nullptr;
        waitFor([&] {
            if (navigator_.currentRoute() == route) screen = qobject_cast<Screen*>(navigator_.currentWidget());
            return screen != nullptr;
        }, 20000);
        return screen;
    }

    // Scans top-level widgets for a visible one with that object name and type. If several match,
    // the last one wins. Returns null after 10 s.
    template <typename T>
    static T* shown(const QString& name)
    {
        T* found = nullptr;
        waitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == name && w->isVisible())
                    if (auto* t = qobject_cast<T*>(w)) found = t;
            return found != nullptr;
        }, 10000);
        return found;
    }

    // Answers the next modal question (a message box run by exec) with
    // the button of that text, once it is on screen.
    static void answerNextQuestion(const QString& button)
    {
        // The message box runs its own event loop inside exec and blocks the click that opened it,
        // so the answer must be armed before that click. Parenting the timer to qApp keeps it
        // alive after this function returns. It polls every 50 ms and keeps polling if no box ever
        // shows that button.
        auto* timer = new QTimer(qApp);
        timer->setInterval(50);
        QObject::connect(timer, &QTimer::timeout, [timer, button] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                for (QAbstractButton* b : box->buttons()) {
                    if (b->text() != button) continue;
                    // The timer is stopped before the click so that it cannot fire a second time
                    // while the box closes.
                    timer->stop();
                    timer->deleteLater();
                    b->click();
                    return;
                }
            }
        });
        timer->start();
    }

    // The list's grid once it shows `rows` documents; a double click on
    // the row of `id` opens it.
    static QTableView* gridWith(DocumentListScreen& list, int rows)
    {
        auto* grid = list.findChild<QTableView*>("documentGrid");
        // Requires the exact row count and a finished load, so a count read during a reload cannot
        // pass. On timeout the actual count is printed and the grid is still returned.
        EXPECT_TRUE(waitFor([&] {
            return grid->isVisible() && grid->model()->rowCount() == rows
                && !AppProviders::instance().facturationProvider().isLoading();
        }, 10000)) << grid->model()->rowCount();
        return grid;
    }
    static void openFromGrid(QTableView* grid, qint64 id)
    {
        // The row is found by IdRole rather than by position, so the test does not depend on the
        // grid's sort order.
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QModelIndex index = grid->model()->index(row, DocumentListModel::NumberColumn);
            if (index.data(DocumentListModel::IdRole).toLongLong() != id) continue;
            const QPoint at = grid->visualRect(index).center();
            // A click and then a double click at the cell's centre, as a user would do it.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
            return;
        }
        ADD_FAILURE() << "document " << id << " is not in the grid";
    }
    DocumentDetailScreen* detailOf(qint64 id)
    {
        auto* detail = screenAt<DocumentDetailScreen>("/facturation/detail");
        EXPECT_NE(detail, nullptr);
        const FacturationProvider& documents = AppProviders::instance().facturationProvider();
        // The detail widget can appear before its document is loaded, and after a save the same
        // route comes back while it reloads. Waiting for the provider's current document to carry
        // this id covers both cases.
        EXPECT_TRUE(waitFor([&] {
            return !documents.isLoading() && documents.currentDocument() && documents.currentDocument()->id == id;
        }, 15000));
        return detail;
    }
    // The product browser's tile of the milk, tapped.
    static void tapProduct(DocumentFormScreen& form, int times)
    {
        auto* browser = form.findChild<QListView*>("productList");
        ASSERT_TRUE(waitFor([&] { return browser->model()->rowCount() > 0; }, 10000));
        // Only the first tile is tapped, so the fixture's product order decides which product it
        // is. Three taps give one line of quantity 3, as checked after the first form.
        const QRect tile = browser->visualRect(browser->model()->index(0, 0));
        for (int n = 0; n < times; ++n)
            QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, QPoint(tile.center().x(), tile.center().y()));
    }
    // A status change from the detail screen with the total paid typed in the action dialog.
    static void changeStatus(DocumentDetailScreen& detail, DocumentStatus target, const QString& paid)
    {
        detail.findChild<QPushButton*>("changeStatusButton")->click();
        auto* choices = shown<ChoiceListDialog>("statusChangeDialog");
        ASSERT_NE(choices, nullptr);
        // Each status button is named from its value name, so the target status chooses the
        // button.
        choices->findChild<QPushButton*>("status_" + documentkind::valueName(target))->click();
        auto* action = shown<DocumentActionDialog>("documentActionDialog");
        ASSERT_NE(action, nullptr);
        // The paid field must exist for this target status. Otherwise the step below would type
        // into nothing the user could see.
        ASSERT_TRUE(action->paidField()->isVisibleTo(action));
        // The amount typed is the new total paid, not an increment: the steps type 200 and then
        // 300. selectAll makes the typing replace the old amount.
        action->paidField()->selectAll();
        QTest::keyClicks(action->paidField(), paid);
        action->findChild<QPushButton*>("confirmButton")->click();
    }
    static double clientDebt(qint64 client)
    {
        return one("SELECT debt FROM clients WHERE id = @id", {{"id", client}}).toDouble();
    }
    double stock() const
    {
        return one("SELECT quantity FROM product_depot_stock WHERE product_id = @p", {{"p", milk}}).toDouble();
    }

    QTemporaryDir archive_;
    AppNavigator navigator_;
};

}  // namespace

TEST_F(DocumentWalkTest, AQuoteBecomesAnInvoiceSoldPaidInStepsAndADraftIsCancelled)
{
    FacturationProvider& documents = AppProviders::instance().facturationProvider();
    auto* list = screenAt<DocumentListScreen>("/facturation");
    ASSERT_NE(list, nullptr);
    // Clicking before the module check and the first load finish could act on a list that is not
    // yet usable.
    ASSERT_TRUE(waitFor([&] { return list->moduleEnabled().value_or(false) && !documents.isLoading(); }, 10000));

    // A quote for Karim: three taps on the milk, saved as a document alone.
    list->findChild<QToolButton*>("newDocumentButton")->click();
    auto* sheet = shown<DocumentTypeChoiceDialog>("newDocumentSheet");
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QPushButton*>("type_quote")->click();
    DocumentFormScreen* form = screenAt<DocumentFormScreen>("/facturation/form");
    ASSERT_NE(form, nullptr);
    ready(*form);
    EXPECT_EQ(form->documentType(), DocumentType::quote);
    // The party is chosen by the fixture's client id, stored as the item data.
    form->partySelector()->setCurrentIndex(form->partySelector()->findData(client));
    tapProduct(*form, 3);
    ASSERT_EQ(form->linesModel()->rowCount(), 1);
    EXPECT_DOUBLE_EQ(form->linesModel()->lines().at(0).quantity, 3);
    // No question is answered here. The quote is saved as a document alone, so no transaction is
    // made and the stock stays at the fixture's 50.
    form->saveButton()->click();
    list = screenAt<DocumentListScreen>("/facturation");
    ASSERT_NE(list, nullptr);
    // Only one document exists at this point, so a single-value query yields its id.
    const qint64 quote = one("SELECT id FROM documents").toLongLong();
    EXPECT_EQ(one("SELECT COUNT(*) FROM transactions").toInt(), 0);
    EXPECT_DOUBLE_EQ(stock(), 50);

    // Opened from the list and converted into an invoice, edited first.
    openFromGrid(gridWith(*list, 1), quote);
    DocumentDetailScreen* detail = detailOf(quote);
    ASSERT_NE(detail, nullptr);
    detail->findChild<QPushButton*>("convertButton")->click();
    auto* kinds = shown<ChoiceListDialog>("conversionDialog");
    ASSERT_NE(kinds, nullptr);
    kinds->findChild<QPushButton*>("type_salesInvoice")->click();
    auto* how = shown<ConversionChoiceDialog>("conversionChoiceDialog");
    ASSERT_NE(how, nullptr);
    // Edit opens the form prefilled from the quote rather than converting it directly. The party
    // is filled asynchronously, which is why the next lines wait for it.
    how->findChild<QPushButton*>("editButton")->click();
    form = screenAt<DocumentFormScreen>("/facturation/form");
    ASSERT_NE(form, nullptr);
    ready(*form);
    EXPECT_EQ(form->documentType(), DocumentType::salesInvoice);
    ASSERT_TRUE(waitFor([&] { return form->partySelector()->currentData().toLongLong() == client; }, 10000));
    ASSERT_EQ(form->linesModel()->rowCount(), 1);

    // Saved with its sale: 100 of the 300 received in cash.
    QTest::keyClicks(form->amountField(), "100");
    // The save asks whether to create a transaction, so the answer is armed before the click.
    answerNextQuestion("Document + transaction");
    form->saveButton()->click();
    detail = detailOf(quote);  // back on the quote, reloaded
    ASSERT_NE(detail, nullptr);
    // The invoice is found through its source_document_id link to the quote.
    const QVariantMap invoice = sql("SELECT * FROM documents WHERE source_document_id = @q", {{"q", quote}}).first();
    const qint64 invoiceId = invoice.value("id").toLongLong();
    EXPECT_TRUE(invoice.value("document_number").toString().startsWith("FV-")) << invoice.value("document_number").toString().toStdString();
    // Uppercasing makes the status check independent of its stored case.
    EXPECT_EQ(invoice.value("status").toString().toUpper(), "PARTIALLYPAID");
    EXPECT_DOUBLE_EQ(invoice.value("total_paid").toDouble(), 100);
    EXPECT_EQ(one("SELECT COUNT(*) FROM documents").toInt(), 2);
    // One sale of 300 with 100 paid leaves a debt of 200, so it stays pending. The stock falls 50
    // − 3 = 47 in one history row, whose sign is not checked. The client owes 200, and the till
    // holds one entry of 100.
    const QVariantMap sale = sql("SELECT * FROM transactions").first();
    EXPECT_EQ(invoice.value("legacy_transaction_id").toLongLong(), sale.value("id").toLongLong());
    EXPECT_EQ(sale.value("transaction_type").toString(), "vente");
    EXPECT_EQ(sale.value("client_id").toLongLong(), client);
    EXPECT_DOUBLE_EQ(sale.value("total_amount").toDouble(), 300);
    EXPECT_DOUBLE_EQ(sale.value("amount_paid").toDouble(), 100);
    EXPECT_DOUBLE_EQ(sale.value("debt").toDouble(), 200);
    EXPECT_EQ(sale.value("status").toString(), "pending");
    EXPECT_DOUBLE_EQ(stock(), 47);
    EXPECT_EQ(one("SELECT COUNT(*) FROM stock_history").toInt(), 1);
    EXPECT_DOUBLE_EQ(std::abs(one("SELECT quantity FROM stock_history").toDouble()), 3);
    EXPECT_DOUBLE_EQ(clientDebt(client), 200);
    EXPECT_EQ(one("SELECT COUNT(*) FROM cash_register_transactions").toInt(), 1);
    EXPECT_DOUBLE_EQ(one("SELECT amount FROM cash_register_transactions").toDouble(), 100);
    EXPECT_EQ(one("SELECT transaction_type FROM cash_register_transactions").toString(), "sale");
    EXPECT_EQ(one("SELECT description FROM cash_register_transactions").toString(),
              "Document Sales Invoice No:" + invoice.value("document_number").toString() + ", Client: Karim Benali");

    // The invoice, from the list, paid in two more steps: the sale and the
    // client's debt follow each payment; the till was paid at the sale only.
    navigator_.pop();
    list = screenAt<DocumentListScreen>("/facturation");
    ASSERT_NE(list, nullptr);
    openFromGrid(gridWith(*list, 2), invoiceId);
    detail = detailOf(invoiceId);
    ASSERT_NE(detail, nullptr);
    // operationFinished's second argument must be false. Its first argument is printed if it is
    // not.
    QSignalSpy outcomes(detail, &DocumentDetailScreen::operationFinished);
    struct Step
    {
        DocumentStatus status;
        const char* paid;
        double debt;
        const char* saleStatus;
    } steps[] = {{DocumentStatus::overdue, "200", 100, "pending"}, {DocumentStatus::paid, "300", 0, "completed"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.paid);
        // The count before each step makes every step wait for its own signal, not the previous
        // one.
        const qsizetype before = outcomes.count();
        changeStatus(*detail, step.status, step.paid);
        ASSERT_TRUE(waitFor([&] { return outcomes.count() > before && !documents.isLoading(); }, 10000));
        EXPECT_FALSE(outcomes.last().at(1).toBool()) << outcomes.last().at(0).toString().toStdString();
        EXPECT_DOUBLE_EQ(one("SELECT total_paid FROM documents WHERE id = @id", {{"id", invoiceId}}).toDouble(),
                         QString(step.paid).toDouble());
        EXPECT_DOUBLE_EQ(one("SELECT debt FROM transactions").toDouble(), step.debt);
        EXPECT_EQ(one("SELECT status FROM transactions").toString(), step.saleStatus);
        EXPECT_DOUBLE_EQ(clientDebt(client), step.debt);
    }
    EXPECT_EQ(documents.currentDocument()->status, DocumentStatus::paid);
    // The later payments add no till entry, and the stock is unchanged at 47.
    EXPECT_EQ(one("SELECT COUNT(*) FROM cash_register_transactions").toInt(), 1);
    EXPECT_DOUBLE_EQ(stock(), 47);

    // A sales order kept as a draft document, then cancelled from its detail.
    navigator_.pop();
    list = screenAt<DocumentListScreen>("/facturation");
    ASSERT_NE(list, nullptr);
    list->findChild<QToolButton*>("newDocumentButton")->click();
    sheet = shown<DocumentTypeChoiceDialog>("newDocumentSheet");
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QPushButton*>("type_salesOrder")->click();
    form = screenAt<DocumentFormScreen>("/facturation/form");
    ASSERT_NE(form, nullptr);
    ready(*form);
    form->partySelector()->setCurrentIndex(form->partySelector()->findData(client));
    tapProduct(*form, 1);
    // "Document only" saves the order with no transaction, so it stays a draft.
    answerNextQuestion("Document only");
    form->saveButton()->click();
    list = screenAt<DocumentListScreen>("/facturation");
    ASSERT_NE(list, nullptr);
    // Ids grow with each insert, so the largest id is the order just saved.
    const qint64 order = one("SELECT MAX(id) FROM documents").toLongLong();
    EXPECT_EQ(one("SELECT UPPER(status) FROM documents WHERE id = @id", {{"id", order}}).toString(), "DRAFT");
    openFromGrid(gridWith(*list, 3), order);
    detail = detailOf(order);
    ASSERT_NE(detail, nullptr);
    QSignalSpy cancelled(detail, &DocumentDetailScreen::operationFinished);
    detail->findChild<QPushButton*>("cancelDocumentButton")->click();
    auto* confirm = shown<QMessageBox>("cancelConfirmation");
    ASSERT_NE(confirm, nullptr);
    confirm->findChild<QPushButton*>("confirmCancel")->click();
    ASSERT_TRUE(waitFor([&] { return cancelled.count() > 0 && !documents.isLoading(); }, 10000));
    EXPECT_FALSE(cancelled.last().at(1).toBool()) << cancelled.last().at(0).toString().toStdString();
    EXPECT_EQ(one("SELECT UPPER(status) FROM documents WHERE id = @id", {{"id", order}}).toString(), "CANCELLED");
    // Nothing else moved.
    EXPECT_EQ(one("SELECT COUNT(*) FROM transactions").toInt(), 1);
    EXPECT_DOUBLE_EQ(stock(), 47);
    EXPECT_DOUBLE_EQ(clientDebt(client), 0);
    EXPECT_EQ(documents.listModel().rowCount(), 3);
}
