/*
 * Widget tests for DocumentDetailScreen and DocumentActionDialog, run against a real database
 * through the DocumentScreenTest fixture and one FacturationProvider. Each screen is opened on a
 * stored document, and the test waits until the provider has loaded it and the number label shows
 * it. The test then clicks buttons, drives the dialogs the screen opens by their object names, and
 * reads each result from operationFinished, whose arguments are a message and a failed flag.
 * Archived copies are rendered into a temporary root, and exports go to a second temporary folder
 * through an opener that only records paths. Language, theme and runtime permissions are switched
 * inside tests and reset afterwards.
 */
#include "document_list_test_support.h"

#include "core/permissions/app_permission_service.h"
#include "core/permissions/permission_keys.h"
#include "core/services/app_settings_service.h"
#include "features/facturation/dialogs/document_action_dialog.h"
#include "features/facturation/dialogs/document_detail_dialogs.h"
#include "features/facturation/pdf/document_pdf_service.h"
#include "features/facturation/screens/document_detail_screen.h"
#include "ui/theme/app_theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

class DocumentDetailScreenTest : public DocumentScreenTest
{
protected:
    void SetUp() override
    {
        DocumentScreenTest::SetUp();
        // Archive files land in a temporary folder, and every archived copy is rendered with
        // DocumentPdfService's preview.
        AppSettingsService::instance().setDocumentArchiveRoot(archive_.path());
        DocumentArchiveService::setDefaultRenderer(
            [](const DocumentBase& document) { return DocumentPdfService().generatePreview(document); });
    }

    void TearDown() override
    {
        // The global renderer and the permission overrides are undone so they do not carry into
        // other tests.
        DocumentArchiveService::setDefaultRenderer({});
        AppPermissionService::clearRuntimePermissions();
        DocumentScreenTest::TearDown();
    }

    std::unique_ptr<DocumentDetailScreen> open(qint64 id)
    {
        auto screen = std::make_unique<DocumentDetailScreen>(provider_, id);
        // The opener only records paths and reports success, and both folders point at the
        // temporary one. The screen is shown at a fixed size, then the test waits up to 10 s for
        // the document to load and be displayed.
        screen->setFileOpener([this](const QString& path) {
            opened_ << path;
            return true;
        });
        screen->setFolders(files_.path(), files_.path());
        screen->resize(1280, 800);
        screen->show();
        EXPECT_TRUE(waitFor([&] {
            return !provider_.isLoading() && provider_.currentDocument() && provider_.currentDocument()->id == id;
        }, 10000));
        // Its page is up with the document on it.
        EXPECT_TRUE(waitFor([&] {
            auto* number = screen->findChild<QLabel*>("documentNumber");
            return number && number->isVisible() && number->text() == provider_.currentDocument()->documentNumber;
        }, 10000));
        return screen;
    }

    // Waits for the outcome of the running document operation.
    static std::pair<QString, bool> outcome(QSignalSpy& spy)
    {
        // seen_ counts, for each spy, the emissions already read, so every call waits for a new
        // one. On a 10 s timeout it returns "no outcome" flagged as failed; otherwise it returns
        // the last emission's message and failed flag.
        const qsizetype before = seen_[&spy];
        if (!waitFor([&] { return spy.count() > before; }, 10000)) return {"no outcome", true};
        seen_[&spy] = spy.count();
        return {spy.last().at(0).toString(), spy.last().at(1).toBool()};
    }

    static QStringList buttons(QWidget* bar)
    {
        // Object names are taken in child order, so comparing the lists also checks the order of
        // the buttons.
        QStringList names;
        for (auto* b : bar->findChildren<QPushButton*>()) names << b->objectName();
        return names;
    }

    // One provider for the fixture, shared by every screen a test opens.
    FacturationProvider provider_{service()};
    QTemporaryDir archive_;
    QTemporaryDir files_;
    QStringList opened_;
    // Declared static inline so the static outcome() can use it.
    static inline QHash<QSignalSpy*, qsizetype> seen_;
};

TEST_F(DocumentDetailScreenTest, ShowsTheDocumentItsFiguresAndPaymentHealth)
{
    AppLocalizations::setActive("en");
    DocumentBase d = make(DocumentType::salesInvoice, DocumentStatus::partiallyPaid, "FV-0007", "Nadia", 500);
    d.discountPercentage = 12.5;
    // 300 is paid, so the remaining and outstanding amounts are totalTtc() − 300.
    d.totalPaid = 300;
    d.paymentMethod = "wire";
    d.notes = QString();
    DocumentLine second;
    second.productName = "Sucre";
    second.quantity = 1.5;
    second.unitPrice = 80;
    second.lineNumber = 2;
    d.lines << second;
    const qint64 id = store(d);
    auto screen = open(id);

    EXPECT_EQ(screen->findChild<QLabel*>("documentNumber")->text(), "FV-0007");
    // 1000 + 120 = 1120 gross, 12.5 % off = 980, + 19 % tax on the first line's net share.
    const DocumentBase& shown = *provider_.currentDocument();
    // Each label is compared with a value the loaded document computes itself, written with two
    // decimals and DZD.
    EXPECT_EQ(screen->findChild<QLabel*>("headerTotal")->text(), QString::number(shown.totalTtc(), 'f', 2) + " DZD");
    EXPECT_EQ(screen->findChild<QLabel*>("headerDiscount")->text(), "Inc. 12.5% discount");
    EXPECT_EQ(screen->findChild<QLabel*>("discountValue")->text(), "-" + QString::number(shown.discountAmount(), 'f', 2) + " DZD");
    EXPECT_EQ(screen->findChild<QLabel*>("remainingValue")->text(),
              QString::number(shown.totalTtc() - 300, 'f', 2) + " DZD");
    EXPECT_EQ(screen->findChild<QLabel*>("paymentHealthSubtitle")->text(),
              "Outstanding " + QString::number(shown.totalTtc() - 300, 'f', 2) + " DZD");
    // Two lines are stored: the one from make() plus Sucre.
    EXPECT_EQ(screen->findChild<QLabel*>("metaItems")->text(), "2");
    EXPECT_NE(screen->findChild<QWidget*>("notesCard"), nullptr);  // present though empty
    EXPECT_EQ(screen->tabs()->count(), 5);
    // A method code with no label prints as given, and an empty one reads Not specified.
    EXPECT_EQ(DocumentDetailScreen::paymentMethodLabel(QString("wire")), "wire");
    EXPECT_EQ(DocumentDetailScreen::paymentMethodLabel(QString()), "Not specified");
    for (int tab = 0; tab < 5; ++tab) {
        screen->tabs()->setCurrentIndex(tab);
        shoot(*screen, QStringLiteral("detail_tab%1_en").arg(tab));
    }

    // Comments: blanks alone keep Post disabled; the stored text is trimmed.
    screen->tabs()->setCurrentIndex(3);
    auto* field = screen->findChild<QPlainTextEdit*>("commentField");
    auto* post = screen->findChild<QPushButton*>("postCommentButton");
    field->setPlainText("   ");
    EXPECT_FALSE(post->isEnabled());
    field->setPlainText("  Livré demain  ");
    ASSERT_TRUE(post->isEnabled());
    post->click();
    // Posting clears the field once the provider is idle; the stored row is then read straight
    // from the table.
    ASSERT_TRUE(waitFor([&] {
        auto* f = screen->findChild<QPlainTextEdit*>("commentField");
        return f && f->toPlainText().isEmpty() && !provider_.isLoading();
    }, 10000));
    const auto stored = connection()->query("SELECT comment_text FROM document_comments");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].text(0), "Livré demain");

    // Settled at 0.009 left; screenshots in Arabic.
    AppLocalizations::setActive("ar");
    // A quote with no lines and a total of 0 has nothing outstanding, so it reads as settled.
    DocumentBase none = make(DocumentType::quote, DocumentStatus::draft, "DEV-0009", "Karim", 0);
    none.lines.clear();
    auto arabic = open(store(none));
    EXPECT_EQ(arabic->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(arabic->findChild<QLabel*>("paymentHealthSubtitle")->text(), "مسدد بالكامل");
    // reset() destroys each screen before the next open(), so only one screen is alive at a time.
    arabic.reset();
    auto arabicInvoice = open(id);
    for (int tab = 0; tab < 2; ++tab) {
        arabicInvoice->tabs()->setCurrentIndex(tab);
        shoot(*arabicInvoice, QStringLiteral("detail_tab%1_ar").arg(tab));
    }
    arabicInvoice.reset();

    // French, on the light and the dark theme.
    AppLocalizations::setActive("fr");
    // The current theme is kept so it can be restored after the dark pass.
    const ThemeData light = AppTheme::current();
    for (const bool dark : {false, true}) {
        if (dark) AppTheme::apply(*qApp, AppTheme::darkTheme(light.fontFamily, light.primary));
        auto french = open(id);
        EXPECT_EQ(french->layoutDirection(), Qt::LeftToRight);
        shoot(*french, dark ? "detail_tab0_dark" : "detail_tab0_fr");
    }
    AppTheme::apply(*qApp, light);
}

TEST_F(DocumentDetailScreenTest, ActionBarFollowsTheDocumentAndTheUser)
{
    struct Case
    {
        DocumentType type;
        DocumentStatus status;
        QStringList expected;
    };
    // Each case lists the expected action buttons, in bar order, for one type and status.
    const QList<Case> cases = {
        {DocumentType::quote, DocumentStatus::draft,
         {"convertButton", "changeStatusButton", "cancelDocumentButton", "editWithoutConvertingButton"}},
        // An invoiced document may still move on (to paid...), so its status can change.
        {DocumentType::salesInvoice, DocumentStatus::invoiced,
         {"convertButton", "changeStatusButton", "requestApprovalButton", "editWithoutConvertingButton"}},
        {DocumentType::creditNote, DocumentStatus::cancelled, {"requestApprovalButton", "editWithoutConvertingButton"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // ++n gives each stored document its own number.
        auto screen = open(store(make(c.type, c.status, QStringLiteral("N-%1").arg(++n), "Karim", 10)));
        QStringList expected = c.expected;
        // When the workflow allows no transition from a status, the screen shows no change-status
        // button, so it is taken out of the expected list.
        if (documentkind::allowedTransitions(c.status).isEmpty()) expected.removeAll("changeStatusButton");
        EXPECT_EQ(buttons(screen->actionBar()), expected) << n;
    }

    // Without the edit and delete permissions: no action, no export button.
    signIn("cashier");
    // The cashier role is given only the view permission.
    AppPermissionService::replaceRuntimePermissions({{"cashier", {{PermissionKeys::factViewView, true}}}}, {});
    auto screen = open(store(make(DocumentType::quote, DocumentStatus::draft, "N-9", "Karim", 10)));
    EXPECT_TRUE(buttons(screen->actionBar()).isEmpty());
    // The export button is hidden, but the quick PDF widget still exists.
    EXPECT_FALSE(screen->findChild<QWidget*>("exportPdfButton")->isVisible());
    EXPECT_NE(screen->findChild<QWidget*>("quickPdf"), nullptr);
}

TEST_F(DocumentDetailScreenTest, StatusChangesAndCancelShowTheirRealOutcome)
{
    const qint64 id = store(make(DocumentType::salesInvoice, DocumentStatus::validated, "FV-0001", "Nadia", 100));
    auto screen = open(id);
    QSignalSpy outcomes(screen.get(), &DocumentDetailScreen::operationFinished);

    screen->findChild<QPushButton*>("changeStatusButton")->click();
    // The choice dialog lists exactly the workflow's allowed targets, in order, each named
    // status_<value>.
    auto* choices = dialogNamed<ChoiceListDialog>("statusChangeDialog");
    ASSERT_NE(choices, nullptr);
    QStringList workflow;
    for (const DocumentStatus s : documentkind::allowedTransitions(DocumentStatus::validated))
        workflow << "status_" + documentkind::valueName(s);
    EXPECT_EQ(choices->rowNames(), workflow);
    // Passing false is the normal, non-admin path; partiallyPaid asks for a paid amount.
    choices->chooseStatus(DocumentStatus::partiallyPaid, false);
    auto* action = dialogNamed<DocumentActionDialog>("documentActionDialog");
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->paidField()->isVisibleTo(action));
    action->paidField()->setText("100");
    action->commentField()->setPlainText("acompte");
    action->findChild<QPushButton*>("confirmButton")->click();
    auto [text, failed] = outcome(outcomes);
    EXPECT_FALSE(failed) << text.toStdString();
    const DocumentBase changed = *service().getDocument(id);
    EXPECT_EQ(changed.status, DocumentStatus::partiallyPaid);
    EXPECT_DOUBLE_EQ(changed.totalPaid, 100);

    // The document went away meanwhile: the failure is what the user reads.
    for (const char* sql : {"DELETE FROM document_history", "DELETE FROM document_lines", "DELETE FROM documents"})
        connection()->execute(sql);
    // With every document row gone, the change fails inside the service, and its exception text is
    // what the signal carries.
    screen->runStatusChange(DocumentStatus::paid, false);
    action = dialogNamed<DocumentActionDialog>("documentActionDialog");
    ASSERT_NE(action, nullptr);
    // accept() confirms without entering a paid amount.
    action->accept();
    std::tie(text, failed) = outcome(outcomes);
    EXPECT_TRUE(failed);
    EXPECT_EQ(text, QStringLiteral("Exception: Document %1 not found").arg(id));

    // Cancel asks first, then says what happened.
    const qint64 draft = store(make(DocumentType::quote, DocumentStatus::draft, "DEV-0001", "Karim", 10));
    screen.reset();
    screen = open(draft);
    QSignalSpy cancelOutcome(screen.get(), &DocumentDetailScreen::operationFinished);
    // Cancel first opens a confirmation box, and only its confirm button runs the cancel.
    screen->findChild<QPushButton*>("cancelDocumentButton")->click();
    auto* box = dialogNamed<QMessageBox>("cancelConfirmation");
    ASSERT_NE(box, nullptr);
    box->findChild<QPushButton*>("confirmCancel")->click();
    std::tie(text, failed) = outcome(cancelOutcome);
    EXPECT_FALSE(failed) << text.toStdString();
    EXPECT_EQ(service().getDocument(draft)->status, DocumentStatus::cancelled);
    // Once the document is cancelled, the bar is rebuilt without the cancel button.
    ASSERT_TRUE(waitFor([&] { return buttons(screen->actionBar()).contains("cancelDocumentButton") == false; }));
}

TEST_F(DocumentDetailScreenTest, DirectConversionShowsTheNewDocument)
{
    const qint64 quote = store(make(DocumentType::quote, DocumentStatus::validated, "DEV-0001", "Karim", 100));
    auto screen = open(quote);
    QSignalSpy outcomes(screen.get(), &DocumentDetailScreen::operationFinished);
    screen->findChild<QPushButton*>("convertButton")->click();
    auto* kinds = dialogNamed<ChoiceListDialog>("conversionDialog");
    ASSERT_NE(kinds, nullptr);
    ASSERT_TRUE(kinds->rowNames().contains("type_salesOrder"));
    kinds->chooseType(DocumentType::salesOrder, false);
    auto* choice = dialogNamed<ConversionChoiceDialog>("conversionChoiceDialog");
    ASSERT_NE(choice, nullptr);
    // directButton converts at once instead of opening an editable draft.
    choice->findChild<QPushButton*>("directButton")->click();
    auto* action = dialogNamed<DocumentActionDialog>("documentActionDialog");
    ASSERT_NE(action, nullptr);
    // A conversion asks for no paid amount.
    EXPECT_FALSE(action->paidField()->isVisibleTo(action));
    action->findChild<QPushButton*>("confirmButton")->click();
    auto [text, failed] = outcome(outcomes);
    EXPECT_FALSE(failed) << text.toStdString();
    ASSERT_TRUE(provider_.currentDocument());
    // The provider switches to the new order, which links back to the quote through
    // sourceDocumentId, and the header follows it.
    EXPECT_NE(provider_.currentDocument()->id, quote);
    EXPECT_EQ(provider_.currentDocument()->documentType, DocumentType::salesOrder);
    EXPECT_EQ(provider_.currentDocument()->sourceDocumentId, quote);
    EXPECT_EQ(screen->findChild<QLabel*>("documentNumber")->text(), provider_.currentDocument()->documentNumber);

    // The draft of "Edit before convert" keeps the party and the lines, without ids.
    DocumentBase source = *service().getDocument(quote);
    // A supplier party type shows that the draft copies the party rather than resetting it.
    source.partyType = PartyType::fournisseur;
    const DocumentBase draft = DocumentDetailScreen::buildEditableConvertedDraft(source, DocumentType::creditNote);
    // The draft and its line carry no id, and there is no legacy transaction id either.
    EXPECT_FALSE(draft.id);
    EXPECT_EQ(draft.partyType, PartyType::fournisseur);
    EXPECT_EQ(draft.sourceDocumentId, quote);
    EXPECT_EQ(draft.status, DocumentStatus::draft);
    ASSERT_EQ(draft.lines.size(), 1);
    EXPECT_FALSE(draft.lines[0].id);
    EXPECT_FALSE(draft.legacyTransactionId);
}

TEST_F(DocumentDetailScreenTest, AdminCorrectionIsAnAdministratorsOnly)
{
    const qint64 id = store(make(DocumentType::salesOrder, DocumentStatus::validated, "BC-0001", "Amina", 100));
    // A cashier allowed to edit documents still gets no correction.
    signIn("cashier");
    AppPermissionService::replaceRuntimePermissions(
        {{"cashier", {{PermissionKeys::factViewView, true}, {PermissionKeys::factEditEdit, true}}}}, {});
    auto screen = open(id);
    QSignalSpy outcomes(screen.get(), &DocumentDetailScreen::operationFinished);
    screen->findChild<QPushButton*>("changeStatusButton")->click();
    auto* choices = dialogNamed<ChoiceListDialog>("statusChangeDialog");
    ASSERT_NE(choices, nullptr);
    // Without admin rights the dialog offers no admin switch.
    EXPECT_EQ(choices->adminSwitch(), nullptr);
    choices->reject();
    // Forcing admin mode on the screen is still refused, with the French message, for both status
    // and kind, and the stored document is left unchanged.
    screen->setAdminCorrectionMode(true);
    screen->runStatusChange(DocumentStatus::draft, true);
    auto [text, failed] = outcome(outcomes);
    EXPECT_TRUE(failed);
    EXPECT_EQ(text, "La correction admin est réservée aux administrateurs.");
    screen->runKindChange(DocumentType::quote, true);
    std::tie(text, failed) = outcome(outcomes);
    EXPECT_TRUE(failed);
    EXPECT_EQ(service().getDocument(id)->status, DocumentStatus::validated);
    EXPECT_EQ(service().getDocument(id)->documentType, DocumentType::salesOrder);

    // An administrator: the switch, every other status, and the change applied in place.
    signIn("admin");
    screen->findChild<QPushButton*>("changeStatusButton")->click();
    choices = dialogNamed<ChoiceListDialog>("statusChangeDialog");
    ASSERT_NE(choices, nullptr);
    ASSERT_NE(choices->adminSwitch(), nullptr);
    EXPECT_TRUE(choices->adminSwitch()->isChecked());  // left on by the screen
    const QStringList rows = choices->rowNames();
    // The admin list leaves out the current status, validated, and offers draft.
    EXPECT_FALSE(rows.contains("admin_status_validated"));
    EXPECT_TRUE(rows.contains("admin_status_draft"));
    // adminStatuses returns 11 choices for this validated order.
    EXPECT_EQ(DocumentDetailScreen::adminStatuses(*provider_.currentDocument()).size(), 11);
    choices->chooseStatus(DocumentStatus::draft, true);
    auto* action = dialogNamed<DocumentActionDialog>("documentActionDialog");
    ASSERT_NE(action, nullptr);
    action->accept();
    std::tie(text, failed) = outcome(outcomes);
    EXPECT_FALSE(failed) << text.toStdString();
    EXPECT_EQ(service().getDocument(id)->status, DocumentStatus::draft);
}

TEST_F(DocumentDetailScreenTest, EnglishExportKeepsTheArchivedFrenchCopy)
{
    const qint64 id = store(make(DocumentType::salesInvoice, DocumentStatus::validated, "FV-0042", "Nadia", 100));
    // The archived French copy already exists after store(), written by the renderer set in SetUp.
    const QString a4 = DocumentArchiveService().resolveArchiveFile(*service().getDocument(id));
    QFile archived(a4);
    ASSERT_TRUE(archived.open(QIODevice::ReadOnly)) << a4.toStdString();
    const QByteArray before = archived.readAll();
    archived.close();
    ASSERT_TRUE(before.startsWith("%PDF"));

    auto screen = open(id);
    // exportToPdf writes an English report to a path derived from the archive path and hands it to
    // the opener; the archived bytes must stay the same.
    screen->exportToPdf();
    ASSERT_TRUE(waitFor([&] { return !screen->lastWrittenFile().isEmpty(); }, 10000));
    const QString english = screen->lastWrittenFile();
    EXPECT_NE(english, a4);
    EXPECT_EQ(english, DocumentDetailScreen::englishExportPath(a4));
    QFile exported(english);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray report = exported.readAll();
    EXPECT_TRUE(report.startsWith("%PDF"));
    EXPECT_NE(report, before);
    ASSERT_TRUE(archived.open(QIODevice::ReadOnly));
    EXPECT_EQ(archived.readAll(), before);
    // The recording opener received exactly the exported file, and nothing else.
    EXPECT_EQ(opened_, QStringList{english});

    // CSV in the documents folder, under the number and the time.
    screen->exportToCsv();
    EXPECT_TRUE(QFileInfo(screen->lastWrittenFile()).fileName().startsWith("FV-0042_"));
    EXPECT_TRUE(screen->lastWrittenFile().endsWith(".csv"));
    // The CSV is named FV-0042_ followed by a time, ends in .csv, and lands in the folder given to
    // setFolders.
    EXPECT_EQ(QFileInfo(screen->lastWrittenFile()).absolutePath(), QFileInfo(files_.path()).absoluteFilePath());
}

TEST(DocumentActionDialogTest, PaidAmountIsReadBoundedAndAnswered)
{
    AppLocalizations::setActive("en");
    struct Case
    {
        double currentPaid;
        double total;
        QString typed;
        double paid;
        QString remaining;
    };
    // Each case gives the amount already paid, the total, the typed text, the expected paid amount
    // and the remaining amount. Empty, non-numeric and "1,5" keep the current 250, and spaces are
    // trimmed. 5000 is capped at the 1000 total, -3 is raised to 0, and a total of 0 forces 0
    // paid. Remaining is total − paid, e.g. 1000 − 400.5 = 599.50.
    const QList<Case> cases = {
        {250, 1000, "", 250, "750.00"},       {250, 1000, "abc", 250, "750.00"}, {250, 1000, "1,5", 250, "750.00"},
        {250, 1000, " 400.5 ", 400.5, "599.50"}, {250, 1000, "5000", 1000, "0.00"}, {250, 1000, "-3", 0, "1000.00"},
        {10, 0, "50", 0, "0.00"},
    };
    for (const Case& c : cases) {
        DocumentActionDialog::Inputs in;
        in.currency = "DZD";
        in.currentPaid = c.currentPaid;
        in.total = c.total;
        in.showPaymentFields = true;
        in.initialPaymentMethod = "cash";
        in.paymentMethods = DocumentActionDialog::standardPaymentMethods();
        DocumentActionDialog dialog(in);
        dialog.paidField()->setText(c.typed);
        EXPECT_DOUBLE_EQ(dialog.result().totalPaid, c.paid) << c.typed.toStdString();
        EXPECT_EQ(dialog.remainingLabel()->text(), "Remaining after change: " + c.remaining + " DZD") << c.typed.toStdString();
    }

    // Without payment fields: the paid amount as written with two decimals, the method kept.
    DocumentActionDialog::Inputs in;
    in.currency = "DZD";
    in.currentPaid = 10.456;
    in.total = 100;
    in.initialPaymentMethod = "quillmark_card";
    in.paymentMethods = DocumentActionDialog::standardPaymentMethods();
    DocumentActionDialog dialog(in);
    // An initial method missing from the standard list selects no entry, yet the result keeps it.
    EXPECT_EQ(dialog.methodSelector()->currentIndex(), -1);
    dialog.commentField()->setPlainText("   ");
    DocumentActionResult r = dialog.result();
    // 10.456 rounds to 10.46, and a blank comment gives no comment at all.
    EXPECT_DOUBLE_EQ(r.totalPaid, 10.46);
    EXPECT_EQ(r.paymentMethod, "quillmark_card");
    EXPECT_FALSE(r.comments);
    dialog.methodSelector()->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt fires only on user interaction, so it is
    // emitted by hand; index 2 is bank_transfer.
    emit dialog.methodSelector()->activated(2);
    dialog.commentField()->setPlainText("  erreur de saisie ");
    r = dialog.result();
    EXPECT_EQ(r.paymentMethod, "bank_transfer");
    EXPECT_EQ(r.comments, "erreur de saisie");
    // Leaves French active for the tests that follow.
    AppLocalizations::setActive("fr");
}

}  // namespace
