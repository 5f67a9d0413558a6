// The supplier list, details and form screens, offscreen, against the real server.
#include "../../client/client_test_support.h"
#include "app/app_providers.h"
#include "core/data/supplier_controller.h"
#include "core/l10n/app_localizations.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/supplier/providers/fournisseur_list_model.h"
#include "features/supplier/providers/fournisseur_provider.h"
#include "features/supplier/screens/fournisseur_screens.h"
#include "ui/widgets/message_bar.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>

namespace {

// The app-wide supplier provider held by the AppProviders singleton; the list waits poll its
// isLoading before counting rows.
FournisseurProvider& suppliers() { return AppProviders::instance().fournisseurProvider(); }

// Saves a PNG of the widget under the given name only when QUILL_SHOT_DIR is set; with it unset or
// empty nothing is grabbed, so screenshots never affect a test's result.
void shot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("QUILL_SHOT_DIR");
    if (dir.isEmpty()) return;
    // The condition never holds, so this waits the full 150 ms, giving the freshly shown widget
    // time to lay out and paint before the grab.
    waitFor([] { return false; }, 150);
    w.grab().save(QDir(dir).filePath(name));
}

// Reads the name column row by row in the model's current order, so one comparison checks both
// which rows a filter kept and how they are sorted.
QStringList names(const QAbstractItemModel& model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) out << model.index(r, FournisseurListModel::NameColumn).data().toString();
    return out;
}

// Polls for up to 5 seconds for a visible dialog among the screen's children and returns nullptr
// if none appears; dialogs not parented to the screen are never found.
QDialog* visibleDialog(QWidget& screen)
{
    QDialog* found = nullptr;
    waitFor([&] {
        // If several are visible, the last one in findChildren order is kept.
        for (QDialog* d : screen.findChildren<QDialog*>())
            if (d->isVisible()) found = d;
        return found != nullptr;
    }, 5000);
    return found;
}

class SupplierScreensTest : public ClientTest
{
protected:
    // Runs once for the suite: depot 1 is inserted only if absent, and the user every test logs in
    // as exists before any SetUp runs.
    static void SetUpTestSuite()
    {
        ClientTest::SetUpTestSuite();
        sql("INSERT INTO depots (id, name) VALUES (1, 'Principal') ON CONFLICT (id) DO NOTHING");
        UserController().createUser("walid", "walid@example.com", "walid-pw", "admin", 1, 0);
    }
    void SetUp() override
    {
        ClientTest::SetUp();
        AppLocalizations::setActive("en");
        // Each test runs logged in, which is why the ledger rows written below carry walid as
        // their author.
        ASSERT_TRUE(AppProviders::instance().userProvider().login("walid", "walid-pw"));
    }
    void TearDown() override { AppProviders::instance().userProvider().logout(); }

    // Empty e-mail and phone are stored as NULL rather than as empty strings; returns the id the
    // INSERT hands back.
    static qint64 insertSupplier(const QString& name, double debt, const QString& email = {}, const QString& phone = {})
    {
        return sql("INSERT INTO fournisseurs (name, debt, email, phone) VALUES (@n, @d, @e, @p) RETURNING id",
                   {{"n", name}, {"d", debt}, {"e", email.isEmpty() ? QVariant() : QVariant(email)},
                    {"p", phone.isEmpty() ? QVariant() : QVariant(phone)}})
            .scalar()
            .toLongLong();
    }
};

}  // namespace

TEST_F(SupplierScreensTest, TheListSearchesSortsAndKeepsTheDebtorsOnTheirTab)
{
    insertSupplier("Ali Import", 0);
    insertSupplier("Sarl Boudiaf", 60000, "contact@ali-freres.dz");
    insertSupplier("Tell Distribution", 800, {}, "0550 77 88 99");
    FournisseurListScreen screen;
    screen.resize(1280, 800);
    screen.show();
    // Waits up to 15 s until loading is over and the proxy shows all three suppliers, so no check
    // runs on a half-filled list.
    ASSERT_TRUE(waitFor([&] { return !suppliers().isLoading() && screen.proxy()->rowCount() == 3; }, 15000));

    auto* search = screen.findChild<QLineEdit*>("supplierSearch");
    // Each query is typed into the search box and the surviving names compared in order: ALI
    // matches Ali Import by its name and Sarl Boudiaf only through its e-mail, while " Ali"
    // matches nothing, since no name or e-mail has a blank before those letters.
    const struct
    {
        const char* query;
        QStringList names;
    } cases[] = {
        {"ALI", {"Ali Import", "Sarl Boudiaf"}},  // the name, or the e-mail
        {"77 88", {"Tell Distribution"}},         // the phone
        {" Import", {"Ali Import"}},              // used as typed, blank included
        {" Ali", {}},
    };
    for (const auto& c : cases) {
        // The names are read right after setText, so the filter has to apply without any wait.
        search->setText(c.query);
        EXPECT_EQ(names(*screen.proxy()), c.names) << c.query;
    }
    search->clear();

    auto* table = screen.findChild<QTableView*>("supplierTable");
    // Debts of 60000, 800 and 0 give this order descending; ascending, Ali Import's zero debt
    // comes first.
    table->sortByColumn(FournisseurListModel::DebtColumn, Qt::DescendingOrder);
    EXPECT_EQ(names(*screen.proxy()), QStringList({"Sarl Boudiaf", "Tell Distribution", "Ali Import"}));
    table->sortByColumn(FournisseurListModel::DebtColumn, Qt::AscendingOrder);
    EXPECT_EQ(names(*screen.proxy()).first(), "Ali Import");

    // The second tab keeps two of the three rows, as many as the suppliers with a non-zero debt.
    screen.findChild<QTabBar*>()->setCurrentIndex(1);
    EXPECT_EQ(screen.proxy()->rowCount(), 2);
    screen.findChild<QTabBar*>()->setCurrentIndex(2);  // from 50 000
    EXPECT_EQ(names(*screen.proxy()), QStringList({"Sarl Boudiaf"}));
}

TEST_F(SupplierScreensTest, PaymentAndAdjustmentDialogsStoreOnceAndTheLedgerShowsWhoAndWhichWay)
{
    const qint64 id = insertSupplier("Sarl Boudiaf", 0);
    // A purchase linked to the supplier through fournisseurId gives the ledger its first row
    // before the screen opens.
    Transaction purchase(0, QDateTime::currentDateTime().addSecs(-60), 5000, 5000, 0, "Cash", "debt", "achat", 1000, 4000);
    purchase.fournisseurId = id;
    TransactionController().addTransaction(purchase, {}, true);

    FournisseurDetailsScreen screen(id);
    screen.resize(1200, 800);
    screen.show();
    // The ledger is read straight from its item model, so each stored step shows up as one more
    // row there.
    auto* ledger = qobject_cast<QStandardItemModel*>(screen.findChild<QTableView*>("supplierLedger")->model());
    ASSERT_TRUE(waitFor([&] { return ledger->rowCount() == 1; }, 15000));

    struct Step
    {
        bool payment;
        const char* amount;
        const char* text;
        bool stored;
    };
    // Two steps are refused and leave the dialog open, two are stored; the -500 adjustment is
    // stored only once a reason is given.
    const Step steps[] = {
        {true, "0", "", false},                 // refused
        {true, "1500", "Virement mars", true},
        {false, "-500", "", false},             // a reason is required
        {false, "-500", "Remise accordée", true},
    };
    for (const Step& step : steps) {
        const int before = ledger->rowCount();
        if (step.payment) screen.showPaymentDialog();
        else screen.showBalanceAdjustment();
        QDialog* dialog = visibleDialog(screen);
        ASSERT_TRUE(dialog);
        dialog->findChild<QLineEdit*>("amountField")->setText(step.amount);
        dialog->findChild<QPlainTextEdit*>("noteField")->setPlainText(step.text);
        // The QPointer turns null once the dialog object is destroyed, which is how the wait below
        // tells that a stored dialog went away.
        QPointer<QDialog> open(dialog);
        auto* save = dialog->findChild<QPushButton*>("saveButton");
        save->click();
        // A refused save must leave the dialog visible after 200 ms and add no ledger row; the
        // test then rejects the dialog itself before the next step.
        if (!step.stored) {
            waitFor([] { return false; }, 200);
            EXPECT_TRUE(open && open->isVisible()) << step.amount;
            open->reject();
            EXPECT_EQ(ledger->rowCount(), before);
            continue;
        }
        // The wait requires exactly one new row, and the count of 2 below requires that this
        // second press stored nothing more.
        save->click();  // pressed again while stored
        ASSERT_TRUE(waitFor([&] { return !open && ledger->rowCount() == before + 1; }, 15000)) << step.amount;
    }
    // Gives any late duplicate write 300 ms to land before the rows are counted.
    waitFor([] { return false; }, 300);
    // Only the two accepted steps, the 1500 payment and the -500 adjustment, are counted here; the
    // purchase shows in the ledger without a row in this table.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM fournisseur_transactions WHERE fournisseur_id = @id", {{"id", id}}).scalar().toInt(), 2);

    // Newest first: the adjustment with its sign, reason and author.
    const int amountColumn = 2, noteColumn = 5, userColumn = 6;
    // Row 0 is the adjustment: its amount keeps the minus sign and is drawn in red.
    EXPECT_EQ(ledger->item(0, amountColumn)->text(), partyui::money(-500));
    EXPECT_EQ(ledger->item(0, amountColumn)->foreground().color(), QColor(0xC6, 0x28, 0x28));
    EXPECT_EQ(ledger->item(0, noteColumn)->text(), "Remise accordée");
    EXPECT_EQ(ledger->item(0, userColumn)->text(), "walid");
    // Row 1, the payment, also carries the logged-in user.
    EXPECT_EQ(ledger->item(1, userColumn)->text(), "walid");

    // The figures on the page are the ledger's sums.
    double debt = 0, balance = 0;
    // The supplier's stored debt and balance must equal the sums of the ledger's changes, and the
    // header must show both as partyui::money formats them.
    for (const SupplierLedgerEntry& e : FournisseurController().getLedger(id)) {
        debt += e.debtChange;
        balance += e.balanceChange;
    }
    const QueryResult row = sql("SELECT debt, balance FROM fournisseurs WHERE id = @id", {{"id", id}});
    EXPECT_DOUBLE_EQ(row.first().value("debt").toDouble(), debt);
    EXPECT_DOUBLE_EQ(row.first().value("balance").toDouble(), balance);
    QStringList shown;
    // Gathers the text of every label in the header; the joined list is printed when a figure is
    // missing.
    for (QLabel* l : screen.findChild<QWidget*>("supplierHeader")->findChildren<QLabel*>()) shown << l->text();
    EXPECT_TRUE(shown.contains(partyui::money(balance))) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains(partyui::money(debt))) << shown.join(" | ").toStdString();
    shot(screen, "supplier_details_en.png");
}

TEST_F(SupplierScreensTest, TheFormSavesAndAFailedSaveStaysOpenWithTheError)
{
    const struct
    {
        const char* name;
        bool refused;
    } cases[] = {{"Ets Hamadi", false}, {"Refused Name", true}};
    // A CHECK constraint makes the database itself refuse one name, so the second save fails on
    // the server; it is dropped again at the end.
    sql("ALTER TABLE fournisseurs ADD CONSTRAINT no_test_refusal CHECK (name <> 'Refused Name')");
    for (const auto& c : cases) {
        FournisseurFormScreen form;
        form.show();
        bool closed = false;
        // The closed signal is what tells a successful save apart from a failed one.
        QObject::connect(&form, &FournisseurFormScreen::closed, [&] { closed = true; });
        form.findChild<QLineEdit*>("nameField")->setText(c.name);
        // The outcome arrives later, so each branch waits up to 15 s for it.
        form.save();
        if (!c.refused) {
            ASSERT_TRUE(waitFor([&] { return closed; }, 15000));
            continue;
        }
        // A refused save shows an error MessageBar on the form, keeps the form open and leaves the
        // typed name in place.
        ASSERT_TRUE(waitFor([&] { return ui::MessageBar::current(&form) != nullptr; }, 15000));
        EXPECT_FALSE(closed);
        EXPECT_EQ(ui::MessageBar::current(&form)->kind(), ui::MessageBar::Kind::Error);
        EXPECT_EQ(form.findChild<QLineEdit*>("nameField")->text(), c.name);
    }
    sql("ALTER TABLE fournisseurs DROP CONSTRAINT no_test_refusal");
    // One row, Ets Hamadi: the refused name was never stored.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM fournisseurs").scalar().toInt(), 1);
}

TEST_F(SupplierScreensTest, FrenchAndArabicPages)
{
    // An Arabic name with e-mail and phone puts right-to-left text on the list, details and form.
    const qint64 id = insertSupplier(QString::fromUtf8("شركة الأمل للتوزيع"), 0, "contact@amal.dz", "0550 77 88 99");
    insertSupplier("Sarl Boudiaf", 60000);
    Transaction purchase(0, QDateTime::currentDateTime().addSecs(-60), 5000, 5000, 0, "Cash", "debt", "achat", 1000, 4000);
    purchase.fournisseurId = id;
    TransactionController().addTransaction(purchase, {}, true);
    // With the purchase, this adjustment gives the details ledger the two rows waited for below.
    FournisseurController().adjustBalance(id, "Remise accordée", -250, std::nullopt);
    for (const char* language : {"fr", "ar"}) {
        AppLocalizations::setActive(language);
        // As the application does for the active language.
        qApp->setLayoutDirection(QString(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        FournisseurListScreen list;
        list.resize(1280, 700);
        list.show();
        // The list shows both suppliers once loading ends.
        ASSERT_TRUE(waitFor([&] { return !suppliers().isLoading() && list.proxy()->rowCount() == 2; }, 15000));
        shot(list, QString("supplier_list_%1.png").arg(language));
        FournisseurDetailsScreen details(id);
        details.resize(1280, 800);
        details.show();
        auto* ledger = details.findChild<QTableView*>("supplierLedger");
        ASSERT_TRUE(waitFor([&] { return ledger->model()->rowCount() == 2; }, 15000));
        shot(details, QString("supplier_details_%1.png").arg(language));
        FournisseurFormScreen form;
        form.resize(700, 800);
        form.show();
        shot(form, QString("supplier_form_%1.png").arg(language));
    }
    // Back to left-to-right and English, so later tests do not inherit the last language.
    qApp->setLayoutDirection(Qt::LeftToRight);
    AppLocalizations::setActive("en");
}
