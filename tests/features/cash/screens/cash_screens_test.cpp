// The cash register and safes screens, offscreen, against the real server.
#include "../cash_test_support.h"
#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "core/data/cash_register_controller.h"
#include "features/cash/controllers/tresor_controller.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/cash/providers/depense_provider.h"
#include "features/cash/providers/tresor_provider.h"
#include "features/cash/screens/cash_register_screen.h"
#include "features/cash/screens/tresor_management_screen.h"
#include "features/cash/services/cash_figures.h"
#include "features/cash/services/cash_reports.h"
#include "features/cash/widgets/cash_entry_list.h"
#include "features/cash/widgets/client_filter_picker.h"
#include "features/cash/widgets/report_preview_dialog.h"
#include "features/depot/providers/depot_provider.h"
#include "features/pos/controllers/pos_controller.h"
#include "ui/reports/pdf_kit.h"
#include "core/utils/worker_task.h"
#include "support/wait_for.h"

#include <QComboBox>
#include <QListView>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The app-wide safes provider; the safes test reads balances and transactions from it after each
// action reloads it.
TresorProvider& safes() { return AppProviders::instance().tresorProvider(); }

// The suite creates depot 1, the POS schema and an admin user once. Each test starts with a single
// server terminal and a logged-in session, and TearDown logs out and restores English so locale
// switches don't carry into later tests.
class CashScreensTest : public CashTest
{
protected:
    static void SetUpTestSuite()
    {
        CashTest::SetUpTestSuite();
        // ON CONFLICT keeps the insert harmless when the suite runs again against the same
        // database.
        sql("INSERT INTO depots (id, name) VALUES (1, 'Principal') ON CONFLICT (id) DO NOTHING");
        PosController().ensureSchema();
        UserController().createUser("nadia", "nadia@example.com", "nadia-pw", "admin", 1, 0);
    }
    void SetUp() override
    {
        CashTest::SetUp();
        // Clearing the terminals first leaves one for the screen to pick, which is why the first
        // test can expect selectedPosId() to equal terminal_.
        sql("DELETE FROM pos_terminals");
        // RETURNING id hands back the new key, kept in terminal_ for the direct ledger calls and
        // balance checks.
        terminal_ = sql("INSERT INTO pos_terminals (ip_address, windows_machine_name, pos_name, is_server) "
                        "VALUES ('10.0.0.5', 'CAISSE-01', 'Caisse 1', TRUE) RETURNING id").scalar().toLongLong();
        ASSERT_TRUE(AppProviders::instance().userProvider().login("nadia", "nadia-pw"));
        AppProviders::instance().depotProvider().loadDepots();
    }
    void TearDown() override
    {
        AppProviders::instance().userProvider().logout();
        // The language tests switch to fr and ar; without this reset, later tests comparing
        // English messages would fail.
        AppLocalizations::setActive("en");
    }

    // Waits up to 15 s until the screen has chosen a terminal and no load is running; operate()
    // calls it after each operation so the cards and lists reflect the new ledger.
    static bool ready(CashRegisterScreen& s) { return waitFor([&] { return s.selectedPosId() && !s.isBusy(); }, 15000); }

    // Types the texts into the dialog of `kind` and confirms it; true when the operation went through.
    static bool operate(CashRegisterScreen& s, CashOperationDialog::Kind kind, const QString& amount,
                        const QString& extra = {}, const QString& description = {})
    {
        // The connection is made before confirm is clicked so that a result emitted during click()
        // is still seen. The lambda captures these locals by reference, so the disconnect below
        // must run before they go out of scope.
        bool finished = false, succeeded = false;
        auto c = QObject::connect(&s, &CashRegisterScreen::operationFinished, [&](bool ok) {
            finished = true;
            succeeded = ok;
        });
        CashOperationDialog* d = s.openDialog(kind);
        d->amountField()->setText(amount);
        // `extra` goes into the reason or category field, whichever this kind of dialog has; the
        // null checks skip fields the kind does not show.
        if (d->reasonField()) d->reasonField()->setText(extra);
        if (d->categoryField()) d->categoryField()->setText(extra);
        if (d->descriptionField()) d->descriptionField()->setPlainText(description);
        d->confirmButton()->click();
        EXPECT_TRUE(waitFor([&] { return finished; }, 15000));
        QObject::disconnect(c);
        // False for a refused operation, and also when the screen fails to settle afterwards.
        return succeeded && ready(s);
    }

    static void shot(QWidget& w, const QString& name)
    {
        // Screenshots are only taken when QUILL_SHOT_DIR is set; otherwise the helper does nothing
        // and the tests write no files.
        const QString dir = qEnvironmentVariable("QUILL_SHOT_DIR");
        if (dir.isEmpty()) return;
        // The predicate never holds, so this just runs the event loop for 150 ms.
        waitFor([] { return false; }, 150);  // lets the views lay out their rows
        w.grab().save(QDir(dir).filePath(name));
    }

    qint64 terminal_ = 0;
};

}  // namespace

TEST_F(CashScreensTest, TheFourOperationsGoThroughTheirDialogsAndTheCardsMatchTheLedger)
{
    CashRegisterScreen screen;
    screen.resize(1280, 900);
    screen.show();
    ASSERT_TRUE(ready(screen));
    EXPECT_EQ(screen.selectedPosId(), terminal_);

    // Leading and trailing spaces are accepted. The run then is 1000.50 in, 200 extracted, 50.5
    // spent and 700 closed, which leaves 1000.5 - 200 - 50.5 - 700 = 50.
    ASSERT_TRUE(operate(screen, CashOperationDialog::Kind::Deposit, " 1000.50 "));
    EXPECT_EQ(screen.messageText(), "Deposit Money: " + cashfig::money(1000.5, "DZD"));
    ASSERT_TRUE(operate(screen, CashOperationDialog::Kind::Extraction, "200", "Fournitures"));
    ASSERT_TRUE(operate(screen, CashOperationDialog::Kind::Expense, "50.5", "Transport", "Taxi"));
    // Refused before anything is written.
    EXPECT_FALSE(operate(screen, CashOperationDialog::Kind::Extraction, "12,5"));
    EXPECT_EQ(screen.messageText(), "Invalid amount entered");
    EXPECT_FALSE(operate(screen, CashOperationDialog::Kind::Expense, "10"));  // no category
    EXPECT_EQ(screen.messageText(), "Error: Category cannot be empty");
    EXPECT_FALSE(operate(screen, CashOperationDialog::Kind::Closure, "5000"));
    EXPECT_EQ(screen.messageText(), "Insufficient balance for extraction");
    // A failed dialog keeps its amount for the next opening.
    CashOperationDialog* again = screen.openDialog(CashOperationDialog::Kind::Closure);
    EXPECT_EQ(again->amountField()->text(), "5000");
    again->reject();
    // Only a closure of 700 fits the 750 balance.
    ASSERT_TRUE(operate(screen, CashOperationDialog::Kind::Closure, "700", {}, "Fin de journée"));

    CashRegisterController ledger;
    // Only the four accepted operations are in the ledger, 50 in all; the expense also writes one
    // depense row.
    EXPECT_DOUBLE_EQ(ledger.getCurrentBalance(terminal_), 50);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM cash_register_transactions").scalar().toInt(), 4);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM depense").scalar().toInt(), 1);
    EXPECT_EQ(sql("SELECT description FROM cash_register_transactions WHERE transaction_type = 'extraction'")
                  .scalar().toString(), "Fournitures");

    // The cards show 0, then the 50 balance on cards 1 and 2, then the 50.5 expense on card 3.
    EXPECT_EQ(screen.summaryText(0), cashfig::money(0, "DZD"));
    EXPECT_EQ(screen.summaryText(1), cashfig::money(50, "DZD"));
    EXPECT_EQ(screen.summaryText(2), cashfig::money(50, "DZD"));
    EXPECT_EQ(screen.summaryText(3), cashfig::money(50.5, "DZD"));
    // The expense counts once: its record stands for its movement.
    EXPECT_EQ(screen.metricText("count"), "4");
    EXPECT_EQ(screen.metricText("expense"), cashfig::money(50.5, "DZD"));
    // The net of 750 counts the deposit, the extraction and the expense, but not the 700 closure.
    EXPECT_EQ(screen.metricText("net"), cashfig::money(1000.5 - 200 - 50.5, "DZD"));
    EXPECT_EQ(screen.recentModel()->rowCount(), 4);

    screen.selectTab(1);
    EXPECT_EQ(screen.transactionsModel()->rowCount(), 4);
    // The type filter keeps only the expense row, whose amount is stored signed as -50.5.
    screen.filters().paymentType = "expense";
    screen.applyFilters();
    ASSERT_EQ(screen.transactionsModel()->rowCount(), 1);
    EXPECT_EQ(screen.transactionsModel()->index(0).data(CashEntryModel::AmountRole).toDouble(), -50.5);
    shot(screen, "cash_transactions_en.png");
    // The filters are reset before the analytics tab so its screenshot covers all four rows.
    screen.filters() = cashfig::Filters();
    screen.applyFilters();
    screen.selectTab(2);
    shot(screen, "cash_analytics_en.png");

    // The day report holds the day's figures and rows.
    ReportPreviewDialog* report = screen.exportReport();
    ASSERT_TRUE(report);
    // The file name is a localized prefix, the terminal's machine name and today's ISO date.
    EXPECT_TRUE(report->fileName().startsWith("Daily_Cash_Report_-_"));
    EXPECT_TRUE(report->fileName().endsWith("_CAISSE-01_" + QDate::currentDate().toString(Qt::ISODate) + ".pdf"));
    const QString text = pdf::pageTexts(report->pdf()).join('\n');
    for (const QString& expected : {QString("Cash Register Report"), QString("Opening Balance"), QString("Net Cash Flow"),
                                    QString("Transaction Details"), QString("Balance"), QString("POS: CAISSE-01"),
                                    QString("Taxi"), QString("Chargements")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
    // "Expense" should appear exactly twice in the report text.
    EXPECT_EQ(text.count("Expense"), 2) << "the pill and one row for the expense";
    const QString dir = qEnvironmentVariable("QUILL_SHOT_DIR");
    if (!dir.isEmpty()) {
        QFile f(QDir(dir).filePath("day_report_en.pdf"));
        f.open(QIODevice::WriteOnly);
        f.write(report->pdf());
    }
    report->reject();
}

TEST_F(CashScreensTest, FrenchAndArabicScreensAndReports)
{
    // The deposit is written straight through the controller, bypassing the screen, so each
    // language run below starts from the same one-row ledger.
    CashRegisterController().addTransaction([] {
        CashTransaction t;
        t.userId = 1;
        t.transactionType = "deposit";
        t.amount = 1250;
        t.transactionDate = QDateTime::currentDateTime();
        return t;
    }(), terminal_);
    for (const char* language : {"fr", "ar"}) {
        // A new screen is built after each language switch so that it picks up the active locale;
        // TearDown restores English afterwards.
        AppLocalizations::setActive(language);
        CashRegisterScreen screen;
        screen.resize(1280, 900);
        screen.show();
        ASSERT_TRUE(ready(screen));
        shot(screen, QString("cash_overview_%1.png").arg(language));
        ReportPreviewDialog* report = screen.exportReport();
        ASSERT_TRUE(report);
        const QString text = pdf::pageTexts(report->pdf()).join('\n');
        // Arabic and French each get their own report title and file-name prefix.
        if (QString(language) == "ar") {
            EXPECT_TRUE(text.contains(QString::fromUtf8("تقرير الصندوق")));
            EXPECT_TRUE(report->fileName().startsWith(QString::fromUtf8("تقرير_النقد_اليومي")));
        } else {
            EXPECT_TRUE(text.contains("Solde après"));
            EXPECT_TRUE(report->fileName().startsWith("Rapport_de_caisse_quotidien_-_"));
        }
        const QString dir = qEnvironmentVariable("QUILL_SHOT_DIR");
        if (!dir.isEmpty()) {
            QFile f(QDir(dir).filePath(QString("day_report_%1.pdf").arg(language)));
            f.open(QIODevice::WriteOnly);
            f.write(report->pdf());
        }
        report->reject();
    }
}

TEST_F(CashScreensTest, SafesScreenRecordsMovementsBehindThePasswordAndPrintsItsReport)
{
    Tresor t;
    t.name = "Coffre principal";
    t.location = "Bureau";
    // The safe is created with password "pw", which every action dialog below must be given.
    const qint64 id = TresorController().addTresor(t, "pw");
    TresorManagementScreen screen;
    screen.resize(1200, 800);
    screen.show();
    // The screen is only usable once the terminals list is filled and the provider has finished
    // loading.
    ASSERT_TRUE(waitFor([&] { return !screen.posTerminals().isEmpty() && !safes().isLoading(); }, 15000));

    // Fills a dialog's fields by object name and confirms it; true when actionFinished arrives.
    // pickTerminal selects index 1 of the terminal combo.
    auto confirm = [&](QDialog* d, const QString& amount, const QString& password, bool pickTerminal = false) {
        bool done = false;
        auto c = QObject::connect(&screen, &TresorManagementScreen::actionFinished, [&] { done = true; });
        d->findChild<QLineEdit*>("amountField")->setText(amount);
        d->findChild<QLineEdit*>("passwordField")->setText(password);
        if (pickTerminal) d->findChild<QComboBox*>("terminalField")->setCurrentIndex(1);
        d->findChild<QPushButton*>("confirmButton")->click();
        // Only the call at 238 (amount "100", password "pw", no terminal) is expected not to
        // finish, so it waits 1.5 s instead of 15 s.
        waitFor([&] { return done; }, pickTerminal || password != "pw" || amount != "100" ? 15000 : 1500);
        QObject::disconnect(c);
        return done;
    };
    Tresor held = *safes().tresorById(id);
    EXPECT_TRUE(confirm(screen.openActionDialog(held, "add"), "500", "pw"));
    EXPECT_EQ(safes().tresorById(id)->balance, 500);
    // A wrong password still finishes the action, so confirm returns true, but the balance stays
    // at 500 and the message explains why.
    EXPECT_TRUE(confirm(screen.openActionDialog(held, "add"), "10", "nope"));
    EXPECT_EQ(screen.messageText(), "Invalid password");
    EXPECT_EQ(safes().tresorById(id)->balance, 500);
    // held is re-read so the next dialogs see the 500 balance.
    held = *safes().tresorById(id);
    EXPECT_FALSE(confirm(screen.openActionDialog(held, "transfer_to_pos"), "100", "pw"));
    EXPECT_EQ(screen.messageText(), "Error: Please select a POS terminal");
    // Moving 100 from the safe leaves it 500 - 100 = 400, and the terminal's till balance becomes
    // 100.
    EXPECT_TRUE(confirm(screen.openActionDialog(held, "transfer_to_pos"), "100", "pw", true));
    EXPECT_EQ(safes().tresorById(id)->balance, 400);
    EXPECT_DOUBLE_EQ(CashRegisterController().getCurrentBalance(terminal_), 100);
    EXPECT_EQ(screen.figureText(0), cashfig::frenchMoney(400, "DZD"));
    shot(screen, "safes_en.png");

    QDialog* history = screen.openHistory(held);
    // Two transactions are expected, the 500 add and the 100 transfer; the refused actions wrote
    // none.
    ASSERT_TRUE(waitFor([&] { return safes().transactions().size() == 2 && !safes().isLoading(); }, 15000));
    auto* preview = qobject_cast<ReportPreviewDialog*>(screen.exportReport(held));
    ASSERT_TRUE(preview);
    // The safe's name appears in the file name with its space replaced by an underscore.
    EXPECT_EQ(preview->fileName(), "Treasury_Report_for_Coffre_principal_" + QDate::currentDate().toString(Qt::ISODate) + ".pdf");
    const QString text = pdf::pageTexts(preview->pdf()).join('\n');
    for (const QString& expected : {QString("Treasury Report for Coffre principal"), QString("Location: Bureau"),
                                    QString("Treasury Transactions"), QString("Transfer_to"), QString("Add"),
                                    QString("-100,00"), QString("Balance After")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
    const QString dir = qEnvironmentVariable("QUILL_SHOT_DIR");
    if (!dir.isEmpty()) {
        QFile f(QDir(dir).filePath("safe_report_en.pdf"));
        f.open(QIODevice::WriteOnly);
        f.write(preview->pdf());
        AppLocalizations::setActive("ar");
        QFile a(QDir(dir).filePath("safe_report_ar.pdf"));
        a.open(QIODevice::WriteOnly);
        // The Arabic copy is built directly from the report service while Arabic is active, then
        // the locale goes back to English.
        a.write(cashreport::tresorReportPdf(held, safes().transactions(), safes().selectedDate(), "DZD"));
        AppLocalizations::setActive("en");
    }
    preview->reject();
    history->reject();
}

TEST_F(CashScreensTest, AStoreCardSaleShowsItsDescriptionAsMarkdownInTheTransactionsTab)
{
    CashRegisterController().addTransaction([] {
        CashTransaction t;
        t.userId = 1;
        t.transactionType = "sale";
        // A sale of zero whose description is markdown: a bold header, two label lines and three
        // bullets.
        t.amount = 0;
        t.reason = QString("quillmark_card_sale");
        t.description = QString("**Quillmark card sale**\nClient: Amine Benali\nCard balance: 1500.00 DZD\n\n"
                                "- Huile 5L x1\n- Sucre 1kg x2\n- Café 250g x1");
        t.transactionDate = QDateTime::currentDateTime();
        return t;
    }(), terminal_);
    for (const char* language : {"fr", "ar"}) {
        AppLocalizations::setActive(language);
        CashRegisterScreen screen;
        screen.resize(1280, 900);
        screen.show();
        ASSERT_TRUE(ready(screen));
        screen.selectTab(1);
        CashEntryModel* model = screen.transactionsModel();
        ASSERT_EQ(model->rowCount(), 1);
        const QModelIndex row = model->index(0);
        EXPECT_TRUE(row.data(CashEntryModel::DescriptionRole).toString().startsWith("**Quillmark card sale**"));
        // The tile is as tall as the rendered description: header, two
        // labels and three bulleted lines.
        QListView* list = nullptr;
        // Picks the list view that shows the transactions model, to measure the row's height.
        for (QListView* v : screen.findChildren<QListView*>())
            if (v->model() == model) list = v;
        ASSERT_TRUE(list);
        // The row must be taller than 60 + 18 + 5 × 12 = 138 px.
        EXPECT_GT(list->sizeHintForIndex(row).height(), 60 + 18 + 5 * 12);
        shot(screen, QString("cash_card_sale_%1.png").arg(language));
    }
}

TEST_F(CashScreensTest, TheClientPickerOffersTheLoadedClientsAndFiltersTheMovementsByName)
{
    // RESTART IDENTITY restarts the client ids, so each run starts from the same numbering.
    sql("TRUNCATE clients RESTART IDENTITY CASCADE");
    sql("INSERT INTO clients (name, phone) VALUES ('Amine Benali', '0550 11 22 33'), ('Sara Haddad', NULL), "
        "('Karim Amine', '0661 40 50 60')");
    auto movement = [this](const char* type, double amount, const char* description) {
        CashTransaction t;
        t.userId = 1;
        t.transactionType = type;
        t.amount = amount;
        t.description = QString(description);
        t.transactionDate = QDateTime::currentDateTime();
        CashRegisterController().addTransaction(t, terminal_);
    };
    // The uppercase "AMINE BENALI" in the sale still matches the client Amine Benali; the other
    // two descriptions name no such client.
    movement("sale", 800, "Vente à AMINE BENALI");
    movement("deposit", 300, "Avance de Sara Haddad");
    movement("deposit", 100, "Fond de caisse");

    CashRegisterScreen screen;
    screen.resize(1280, 900);
    screen.show();
    ASSERT_TRUE(ready(screen));
    screen.selectTab(1);
    ASSERT_EQ(screen.transactionsModel()->rowCount(), 3);
    QPushButton* chip = nullptr;
    // The filter chip is found by its default text, "All Clients".
    for (QPushButton* b : screen.findChildren<QPushButton*>())
        if (b->text() == "All Clients") chip = b;
    ASSERT_TRUE(chip);

    QPointer<ClientFilterPicker> picker;
    // The picker comes from dialogOpened; the QPointer goes null if the dialog is deleted.
    QObject::connect(&screen, &CashRegisterScreen::dialogOpened,
                     [&](QWidget* d) { picker = qobject_cast<ClientFilterPicker*>(d); });
    chip->click();
    ASSERT_TRUE(picker);
    // Keeps only the first line of each entry's text, dropping anything after the first line
    // break.
    auto rows = [&] {
        QStringList out;
        for (int r = 0; r < picker->list()->model()->rowCount(); ++r)
            out << picker->list()->model()->index(r, 0).data().toString().section('\n', 0, 0);
        return out;
    };
    // The loaded list, in its order (by name), under "All Clients".
    EXPECT_EQ(rows(), QStringList({"All Clients", "Amine Benali", "Karim Amine", "Sara Haddad"}));
    const struct
    {
        const char* query;
        QStringList names;
    } cases[] = {{"  AMINE ", {"All Clients", "Amine Benali", "Karim Amine"}},  // trimmed, any case
                 {"40 50", {"All Clients", "Karim Amine"}},                     // the phone
                 {"zzz", {"All Clients"}}};
    for (const auto& c : cases) {
        picker->searchField()->setText(c.query);
        EXPECT_EQ(rows(), c.names) << c.query;
    }
    picker->searchField()->clear();
    // With the search cleared, row 1 is Amine Benali, and choosing it narrows the three movements
    // to the one sale.
    picker->choose(1);
    EXPECT_EQ(screen.filters().clientName, QString("Amine Benali"));
    ASSERT_EQ(screen.transactionsModel()->rowCount(), 1);
    EXPECT_EQ(chip->text(), "Amine Benali");

    // A dismissed picker clears the filter.
    chip->click();
    ASSERT_TRUE(picker);
    // Dismissing the picker resets clientName to empty and brings back all three rows.
    picker->reject();
    EXPECT_FALSE(screen.filters().clientName);
    EXPECT_EQ(screen.transactionsModel()->rowCount(), 3);

    QList<Client> many;
    for (int n = 0; n < 70; ++n) many << Client{.id = n + 1, .name = QString("Client %1").arg(n)};
    // An empty query returns kShown clients out of 70. "client 6" matches in any case Client 6 and
    // Client 60 to 69, which makes 11.
    EXPECT_EQ(ClientFilterPicker::matches(many, "").size(), ClientFilterPicker::kShown);
    EXPECT_EQ(ClientFilterPicker::matches(many, "client 6").size(), 11);
}
