// The client list, details and form screens, offscreen, against the real server.
#include "../client_test_support.h"
#include "app/app_providers.h"
#include "core/data/client_payment_controller.h"
#include "core/l10n/app_localizations.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/client/providers/client_list_model.h"
#include "features/client/providers/client_provider.h"
#include "features/client/screens/client_details_screen.h"
#include "features/client/screens/client_form_screen.h"
#include "features/client/screens/client_list_screen.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/message_bar.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

namespace {

// Returns the application-wide provider that every screen in these tests reads.
ClientProvider& clients() { return AppProviders::instance().clientProvider(); }

// Saves the widget as a PNG when QUILL_SHOT_DIR is set.
void shot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("QUILL_SHOT_DIR");
    if (dir.isEmpty()) return;
    waitFor([] { return false; }, 150);
    w.grab().save(QDir(dir).filePath(name));
}

QStringList column(const QAbstractItemModel& model, int role)
{
    QStringList out;
    // Reads the given role from column 0 of each row, in the model's current order.
    for (int r = 0; r < model.rowCount(); ++r) out << model.index(r, 0).data(role).toString();
    return out;
}

// Presses the button of the next message box whose text is `button`.
void answerNextBox(const QString& button)
{
    // The box is modal, so this runs from the event loop it spins. Until a visible box with that
    // button exists, it schedules itself again for the next turn.
    QTimer::singleShot(0, [button] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == button) return b->click();
        answerNextBox(button);
    });
}

// Polls for up to 5000 ms and returns a visible child of the requested type, or nullptr if none
// appears.
template <typename T>
T* openDialogOf(QWidget& screen)
{
    T* found = nullptr;
    waitFor([&] {
        for (T* d : screen.findChildren<T*>())
            if (d->isVisible()) found = d;
        return found != nullptr;
    }, 5000);
    return found;
}

class ClientScreensTest : public ClientTest
{
protected:
    static void SetUpTestSuite()
    {
        ClientTest::SetUpTestSuite();
        // Creates depot 1 if it is missing and the admin account that each test logs in with.
        sql("INSERT INTO depots (id, name) VALUES (1, 'Principal') ON CONFLICT (id) DO NOTHING");
        UserController().createUser("meriem", "meriem@example.com", "meriem-pw", "admin", 1, 0);
    }
    void SetUp() override
    {
        ClientTest::SetUp();
        AppLocalizations::setActive("en");
        ASSERT_TRUE(AppProviders::instance().userProvider().login("meriem", "meriem-pw"));
        // Terminal 3 is the till that payments from the details screen are booked on, as the
        // cash-row count checks.
        AppProviders::instance().cashRegisterProvider().setPosId(3);
    }
    void TearDown() override
    {
        // Logging out and restoring English keep one test's session and language from reaching the
        // next.
        AppProviders::instance().userProvider().logout();
        AppLocalizations::setActive("en");
    }

    static bool listed(ClientListScreen& screen, int rows)
    {
        return waitFor([&] { return !clients().isLoading() && screen.proxy()->rowCount() == rows; }, 15000);
    }
};

}  // namespace

TEST_F(ClientScreensTest, TheListSearchesSortsAndKeepsTheDebtorsOnTheirTab)
{
    sql("INSERT INTO clients (name, phone, email, debt) VALUES "
        "('Amine Benali', '0550 12 34 56', NULL, 0), ('bachir Saidi', NULL, 'bachir@shop.dz', 1500), "
        "('Chahra Oukil', '0661 00 05 05', 'c.oukil@mail.dz', 300), ('Dalila Amrane', NULL, NULL, 12000)");
    ClientListScreen screen;
    screen.resize(1280, 800);
    screen.show();
    ASSERT_TRUE(listed(screen, 4));
    const QList<QLabel*> figures = screen.findChildren<QLabel*>("statValue");
    // There are five figure labels. The first counts all clients, and the second, 3, matches the
    // three clients with a non-zero debt.
    ASSERT_EQ(figures.size(), 5);
    EXPECT_EQ(figures.at(0)->text(), "4");
    EXPECT_EQ(figures.at(1)->text(), "3");

    auto* search = screen.findChild<QLineEdit*>("clientSearch");
    const struct
    {
        const char* query;
        QStringList names;
    } cases[] = {
        {"05", {"Amine Benali", "Chahra Oukil"}},  // phone numbers, not names
        {"AMI", {"Amine Benali"}},                 // any case
        {"mail.dz", {"Chahra Oukil"}},             // e-mail
        {"zzz", {}},
    };
    // Each query filters the table through the proxy, while the figures keep counting the whole
    // list.
    for (const auto& c : cases) {
        search->setText(c.query);
        EXPECT_EQ(column(*screen.proxy(), ClientListModel::NameRole), c.names) << c.query;
        EXPECT_EQ(figures.at(0)->text(), "4") << "the figures do not follow the search";
    }
    search->clear();

    screen.table()->sortByColumn(ClientListModel::DebtColumn, Qt::AscendingOrder);
    // The debts 0, 300, 1500 and 12000 come out in ascending order.
    EXPECT_EQ(column(*screen.proxy(), ClientListModel::NameRole),
              QStringList({"Amine Benali", "Chahra Oukil", "bachir Saidi", "Dalila Amrane"}));
    screen.table()->sortByColumn(ClientListModel::DebtColumn, Qt::DescendingOrder);
    EXPECT_EQ(column(*screen.proxy(), ClientListModel::NameRole).first(), "Dalila Amrane");
    // Names by character codes: upper case first.
    screen.table()->sortByColumn(ClientListModel::NameColumn, Qt::AscendingOrder);
    // The lowercase name sorts after every capitalised one.
    EXPECT_EQ(column(*screen.proxy(), ClientListModel::NameRole).last(), "bachir Saidi");

    // The second tab keeps only the three clients who owe something.
    screen.findChild<QTabBar*>()->setCurrentIndex(1);
    EXPECT_EQ(column(*screen.proxy(), ClientListModel::NameRole).size(), 3);
    screen.setFilter(ClientListScreen::Filter::HighDebt);  // from 1000 by default
    // Only the debts of 1500 and 12000 reach the default high-debt threshold.
    EXPECT_EQ(screen.proxy()->rowCount(), 2);
    shot(screen, "client_list_high_debt_en.png");
}

TEST_F(ClientScreensTest, TheDetailsShowTheLedgerFiguresAndThePaymentDialogStoresOnce)
{
    const qint64 id = insertClient("Karim Haddad", 0, 0, "0770 10 20 30");
    Transaction debtSale(0, QDateTime::currentDateTime(), 1000, 1000, 0, "Cash", "debt", "sale", 600, 400);
    debtSale.clientId = id;
    TransactionController().addTransaction(debtSale, {}, true);
    ClientPaymentController().adjustBalance(id, -40, "Rounding agreed", std::nullopt);

    ClientDetailsScreen screen(id);
    screen.resize(1100, 800);
    screen.show();
    ASSERT_TRUE(waitFor([&] { return screen.state().clientRead() && !screen.state().isLoading(); }, 15000));
    // Sums the ledger so that each shown figure is compared with what the ledger says rather than
    // with a fixed number.
    auto figures = [&] {
        double debt = 0, balance = 0;
        for (const ClientLedgerEntry& e : ClientPaymentController().getLedger(id)) {
            debt += e.debtChange;
            balance += e.balanceChange;
        }
        return std::pair{debt, balance};
    };
    // True when any label on the screen shows the amount in the party money format.
    auto shown = [&](double amount) {
        for (QLabel* l : screen.findChildren<QLabel*>())
            if (l->text() == partyui::money(amount)) return true;
        return false;
    };
    EXPECT_TRUE(shown(figures().first)) << "debt 400";
    EXPECT_TRUE(shown(figures().second)) << "balance 560";

    // 0 is refused before anything is stored; a valid amount is stored once.
    screen.showPaymentDialog();
    auto* dialog = openDialogOf<QDialog>(screen);
    ASSERT_TRUE(dialog);
    auto* amount = dialog->findChild<QLineEdit*>("amountField");
    QPushButton* save = nullptr;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "Save") save = b;
    ASSERT_TRUE(amount && save);
    amount->setText("0");
    // The zero amount is refused inside the dialog: it stays open and no payment row is written.
    save->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(sql("SELECT COUNT(*) FROM transactions WHERE transaction_type = 'payment'").scalar().toInt(), 0);

    amount->setText("150");
    // The QPointer becomes null if the dialog is deleted after closing, so the wait below never
    // touches a freed object.
    QPointer<QDialog> open(dialog);
    save->click();
    save->click();  // a second press while the first is stored
    ASSERT_TRUE(waitFor([&] { return !open || !open->isVisible(); }, 15000));
    // 400 − 150 = 250 once the reloaded client reaches the screen state.
    ASSERT_TRUE(waitFor([&] { return !screen.state().isLoading() && screen.state().client()->debt == 250; }, 15000));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM transactions WHERE transaction_type = 'payment'").scalar().toInt(), 1);
    // Only one payment and one till row on terminal 3 exist despite the double press.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM cash_register_transactions WHERE pos_id = 3").scalar().toInt(), 1);
    EXPECT_TRUE(shown(figures().first)) << "debt 250 after the payment";
    EXPECT_DOUBLE_EQ(figures().first, 250);

    // The next opening starts empty.
    screen.showPaymentDialog();
    auto* again = openDialogOf<QDialog>(screen);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->findChild<QLineEdit*>("amountField")->text().isEmpty());
    again->reject();
    shot(screen, "client_details_en.png");
}

TEST_F(ClientScreensTest, DeletingAClientWhoOwesIsRefusedWithTheReason)
{
    const qint64 id = insertClient("Nadia Ferhat", 250);
    ClientListScreen screen;
    screen.show();
    ASSERT_TRUE(listed(screen, 1));
    screen.table()->selectRow(0);
    // The answer is armed before the click because the confirmation box blocks inside click().
    answerNextBox("Delete");
    QPushButton* remove = nullptr;
    for (QPushButton* b : screen.findChildren<QPushButton*>())
        if (b->text() == "Delete" && b->isVisible()) remove = b;
    ASSERT_TRUE(remove);
    remove->click();
    ASSERT_TRUE(waitFor([&] { return ui::MessageBar::current(&screen) != nullptr && clients().error(); }, 15000));
    // The reason names the debt with two decimals and the DA unit.
    EXPECT_TRUE(clients().error()->contains("debt (250.00 DA)")) << clients().error()->toStdString();
    EXPECT_EQ(sql("SELECT COUNT(*) FROM clients WHERE id = @id", {{"id", id}}).scalar().toInt(), 1);
}

TEST_F(ClientScreensTest, TheFormSavesAndAFailedSaveStaysOpenWithTheError)
{
    ClientFormScreen form;
    form.show();
    bool closed = false;
    // The closed signal is what the wait below uses to know the save went through.
    QObject::connect(&form, &ClientFormScreen::closed, [&] { closed = true; });
    form.findChild<QLineEdit*>("nameField")->setText("Yacine Mansouri");
    form.save();
    ASSERT_TRUE(waitFor([&] { return closed; }, 15000));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM clients WHERE name = 'Yacine Mansouri'").scalar().toInt(), 1);

    // The server refuses the second one.
    sql("ALTER TABLE clients ADD CONSTRAINT no_test_refusal CHECK (name <> 'Refused Name')");
    ClientFormScreen refused;
    refused.show();
    bool refusedClosed = false;
    QObject::connect(&refused, &ClientFormScreen::closed, [&] { refusedClosed = true; });
    refused.findChild<QLineEdit*>("nameField")->setText("Refused Name");
    refused.save();
    ASSERT_TRUE(waitFor([&] { return clients().error().has_value() && !clients().isLoading(); }, 15000));
    // Gives a late closed signal time to show up before refusedClosed is checked.
    waitFor([] { return false; }, 100);
    // Dropped before the checks below, so none of them can return early with the constraint still
    // in place.
    sql("ALTER TABLE clients DROP CONSTRAINT no_test_refusal");
    EXPECT_FALSE(refusedClosed);
    EXPECT_TRUE(refused.isVisible());
    ui::MessageBar* bar = ui::MessageBar::current(&refused);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->kind(), ui::MessageBar::Kind::Error);
    // The typed name is kept in the open form after the refusal.
    EXPECT_EQ(refused.findChild<QLineEdit*>("nameField")->text(), "Refused Name");
}

TEST_F(ClientScreensTest, FrenchArabicAndDarkPages)
{
    // This client gets a debt of 2500 directly, and its debt sale adds 4000 − 1500 = 2500 more.
    const qint64 id = insertClient(QString::fromUtf8("أمين بن علي"), 2500, 300, "0550 12 34 56");
    insertClient("Karim Haddad", 0, 0, "0661 22 33 44");
    insertClient("Sara Oukil", 15000);
    Transaction debtSale(0, QDateTime::currentDateTime(), 4000, 4000, 0, "Cash", "debt", "sale", 1500, 2500);
    debtSale.clientId = id;
    TransactionController().addTransaction(debtSale, {}, true);
    const ThemeData light = AppTheme::current();
    // The "dark" pass uses French texts with the dark theme and shows only the list.
    for (const char* language : {"fr", "ar", "dark"}) {
        const bool dark = QString(language) == "dark";
        AppLocalizations::setActive(dark ? "fr" : language);
        // As the application does for the active language.
        qApp->setLayoutDirection(QString(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        if (dark) AppTheme::apply(*qApp, AppTheme::darkTheme(light.fontFamily, light.primary));
        {
            // The braces end the list screen before the details screen of the same pass is built.
            ClientListScreen list;
            list.resize(1280, 760);
            list.show();
            ASSERT_TRUE(listed(list, 3));
            shot(list, QString("client_list_%1.png").arg(language));
        }
        if (dark) break;
        ClientDetailsScreen details(id);
        details.resize(1280, 800);
        details.show();
        ASSERT_TRUE(waitFor([&] { return details.state().clientRead() && !details.state().isLoading(); }, 15000));
        shot(details, QString("client_details_%1.png").arg(language));
        details.tabs()->setCurrentIndex(1);
        shot(details, QString("client_details_transactions_%1.png").arg(language));
        // The form opens on the loaded client, so it shows that record for editing.
        ClientFormScreen form(details.state().client());
        form.resize(900, 800);
        form.show();
        shot(form, QString("client_form_%1.png").arg(language));
    }
    // Restores the light theme and left-to-right direction for the tests that follow.
    AppTheme::apply(*qApp, light);
    qApp->setLayoutDirection(Qt::LeftToRight);
}
