/*
 * Drives the settings pages as widgets: each page receives a SettingsDraft or loads its own
 * provider, then the test checks what it shows and which signals it emits. Static hooks such as
 * imagePicker, folderChooser, dialogs, fileSaver and fileOpener are replaced with lambdas, so no
 * real dialog or file viewer opens and cancelling can be simulated. Tests that touch store
 * details, preferences, audit logs or table rows use the database fixture, which resets the store
 * details to defaults before each test.
 */
#include "core/constants/store_details.h"
#include "core/services/audit_service.h"
#include "features/settings/widgets/advanced_settings.h"
#include "features/settings/widgets/appearance_settings.h"
#include "features/settings/widgets/audit_trail_settings.h"
#include "features/settings/widgets/facture_settings.h"
#include "features/settings/widgets/payroll_reminder_settings.h"
#include "features/settings/widgets/settings_shared_widgets.h"
#include "features/settings/widgets/store_settings.h"
#include "features/settings/widgets/user_settings.h"
#include "support/test_database.h"
#include "support/wait_for.h"
#include "core/services/app_settings_service.h"
#include "core/services/shared_preferences_service.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

template <typename T>
T* child(QWidget* in, const char* name)
{
    // findChild searches all descendants by objectName and returns nullptr when nothing matches.
    return in->findChild<T*>(QString::fromLatin1(name));
}

}  // namespace

TEST(StoreSettingsPage, ShowsWhatItIsGivenAndReportsEveryAction)
{
    StoreSettings page;
    page.resize(900, 1200);
    page.show();
    SettingsDraft d;
    d.systemNegative = false;
    d.posSharedCashier = true;
    d.systemNegativeDefaultPaymentMethod = "";
    // With system negative off, the payment selector is hidden; with the shared cashier on, the
    // note is hidden; with no logo, the remove button is hidden and the caption reads "No image
    // selected". isVisibleTo checks each widget relative to the page.
    page.setDraft(d);
    EXPECT_FALSE(page.paymentSelector()->isVisibleTo(&page));
    EXPECT_FALSE(page.sharedCashierNote()->isVisibleTo(&page));
    EXPECT_FALSE(page.removeLogoButton()->isVisibleTo(&page));
    EXPECT_EQ(page.logoCaption()->text(), "No image selected");

    d.systemNegative = true;
    d.posSharedCashier = false;
    // The duplicate "0555" still gets its own chip, so there are three chips.
    d.phoneNumbers = {"0555", "0661", "0555"};
    page.setDraft(d);
    EXPECT_TRUE(page.paymentSelector()->isVisibleTo(&page));
    EXPECT_TRUE(page.sharedCashierNote()->isVisibleTo(&page));
    EXPECT_TRUE(child<QAbstractButton>(&page, "paymentSegment_quillmark_card")->isChecked())
        << "a key other than cash shows the card";
    ASSERT_EQ(page.phoneChips().size(), 3);

    QSignalSpy options(&page, &StoreSettings::optionChanged);
    QSignalSpy removed(&page, &StoreSettings::phoneRemoved);
    child<QAbstractButton>(&page, "paymentSegment_cash")->click();
    ASSERT_EQ(options.count(), 1);
    // The second argument of optionChanged carries the chosen value.
    EXPECT_EQ(options.first().at(1).toString(), "cash");
    // Clicking the third chip reports its number, the second "0555".
    page.phoneChips().at(2)->click();
    EXPECT_EQ(removed.first().first().toString(), "0555");

    // Cancelling the picker does nothing.
    QSignalSpy picked(&page, &StoreSettings::logoPicked);
    // An empty path from the picker stands for a cancelled dialog, and no logoPicked signal
    // follows.
    StoreSettings::imagePicker() = [](QWidget*) { return QString(); };
    child<QAbstractButton>(&page, "uploadLogoButton")->click();
    EXPECT_EQ(picked.count(), 0);
}

TEST(AppearanceSettingsPage, FontSearchColoursAndColumns)
{
    struct Case { const char* query; QStringList groups; };
    // The font search ignores case, but it does not trim, so " cairo" matches nothing. An empty
    // query shows all three groups.
    const Case cases[] = {{"arab", {"Arabic"}}, {"roboto", {"Sans-Serif", "Condensed"}}, {"ROBOTO", {"Sans-Serif", "Condensed"}},
                          {"xyz", {}}, {" cairo", {}}, {"", {"Sans-Serif", "Arabic", "Condensed"}}};
    AppearanceSettings page;
    page.resize(1100, 1400);
    page.show();
    SettingsDraft d;
    d.primaryColor = 0xFF1976D2;
    d.fontFamily = "Cairo";
    page.setDraft(d);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        page.setFontQuery(QString::fromLatin1(c.query));
        EXPECT_EQ(page.shownFontGroups(), c.groups);
        // The "no match" label is visible exactly when no group is shown.
        EXPECT_EQ(page.noFontMatch()->isVisibleTo(&page), c.groups.isEmpty());
    }
    page.setFontQuery("xyz");
    EXPECT_EQ(page.noFontMatch()->text(), "No fonts match \"xyz\"");
    EXPECT_EQ(appearance::palette().size(), 45);
    // The palette has 45 colours. Entry 18 is written as #RRGGBB in capitals, without its alpha
    // byte.
    EXPECT_EQ(appearance::colorCode(appearance::palette().at(18)), "#1976D2");

    // A hover colour or hover font overrides the preview and its caption. Clearing it with nullopt
    // goes back to the draft's values.
    page.setHoverColor(0xFFE91E63);
    EXPECT_EQ(page.colorCaption(), "Hover preview");
    EXPECT_EQ(page.previewColor(), 0xFFE91E63u);
    page.setHoverColor(std::nullopt);
    EXPECT_EQ(page.colorCaption(), "Current Primary Color");
    page.setHoverFont(QString("Amiri"));
    EXPECT_EQ(page.previewFont(), "Amiri");
    page.setHoverFont(std::nullopt);
    EXPECT_EQ(page.previewFont(), "Cairo");

    // At 1100 pixels wide the cards sit in two columns. At 868 pixels they drop to one, and the
    // assertion message says 868 leaves exactly 820 for the cards.
    EXPECT_TRUE(page.isTwoColumns());
    page.resize(820 + 48, 1400);
    EXPECT_FALSE(page.isTwoColumns()) << "exactly 820 for the cards is one column";

    QSignalSpy theme(&page, &AppearanceSettings::themeModeChanged);
    d.themeMode = "dark";
    page.setDraft(d);
    // Clicking the tile that is already selected still emits themeModeChanged.
    child<QAbstractButton>(&page, "themeTile_dark")->click();
    EXPECT_EQ(theme.count(), 1) << "the selected tile reports again";
    // The draft has no background image, so the remove button stays hidden.
    EXPECT_FALSE(child<QAbstractButton>(&page, "removeBackgroundButton")->isVisibleTo(&page));
}

TEST(FactureSettingsPage, ThePreviewSummaryComesFromItsSampleLines)
{
    SettingsDraft empty;
    // An empty draft gets placeholders. The sample lines total 8000, 19% of that is 1520, and the
    // total is 9520.
    InvoicePreview p = InvoicePreview::from(empty);
    EXPECT_EQ(p.companyName, "—");
    EXPECT_EQ(p.nif, "00000000000");
    EXPECT_EQ(p.townLine, ", Algeria");
    EXPECT_EQ(p.vatRate, "19");
    EXPECT_EQ(p.subtotal, "Subtotal: 8000 DZD");
    EXPECT_EQ(p.vat, "VAT (19%): 1520 DZD");
    EXPECT_EQ(p.total, "Total: 9520 DZD");
    EXPECT_EQ(p.thanks, "Thank you for your business!");
    SettingsDraft d;
    d.raisonSociale = "   ";
    d.tvaFacture = "9";
    d.wilaya = "Oran";
    // A company name made of spaces is kept, since only an empty one becomes "—". At 9%, VAT on
    // 8000 is 720.
    p = InvoicePreview::from(d);
    EXPECT_EQ(p.companyName, "   ");
    EXPECT_EQ(p.vat, "VAT (9%): 720 DZD");
    EXPECT_EQ(p.townLine, "Oran, Algeria");
    // There are 58 wilaya names, and index 15, the sixteenth, is "Alger".
    EXPECT_EQ(wilayaNames().size(), 58);
    EXPECT_EQ(wilayaNames().at(15), "Alger");

    FactureSettings page;
    page.setDraft(d);
    // The combo shows each wilaya as its number and its name.
    EXPECT_EQ(page.wilayaField()->comboBox()->currentText(), "31 - Oran");
    EXPECT_TRUE(page.field("archiveRoot")->isReadOnly());
    EXPECT_EQ(page.partyFirstSubtitle(), "Entree/Sortie > Document type > Client/Fournisseur");
    page.setPreviewOpen(true);
    // The open preview shows 8000 + 720 = 8720.
    EXPECT_TRUE(page.previewTexts().contains("Total: 8720 DZD"));
    // An empty folder from the chooser counts as a cancel, and archiveRootPicked is not emitted.
    FactureSettings::folderChooser() = [](QWidget*, const QString&, const QString&) { return QString(); };
    QSignalSpy picked(&page, &FactureSettings::archiveRootPicked);
    child<QAbstractButton>(&page, "chooseArchiveButton")->click();
    EXPECT_EQ(picked.count(), 0);
}

TEST(UserSettingsPage, TheAvatarLetterFallsBack)
{
    // The letter comes from the username, then from the email, then falls back to "?", and it is
    // uppercased.
    EXPECT_EQ(UserSettings::avatarLetter(std::nullopt), "?");
    User u;
    u.username = "nadia";
    EXPECT_EQ(UserSettings::avatarLetter(u), "N");
    u.username.clear();
    u.email = "lina@x.dz";
    EXPECT_EQ(UserSettings::avatarLetter(u), "L");
    u.email.clear();
    EXPECT_EQ(UserSettings::avatarLetter(u), "?");
}

TEST(SettingsBuildingBlocks, TheSaveButtonRunsOnReleaseOnlyWhenIdle)
{
    SettingsSaveButton button("Save", QColor(0xFF3B82F6));
    button.resize(200, 48);
    button.show();
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    // The button emits clicked on release, not on press, and emits nothing while busy.
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    button.setBusy(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

class SettingsPagesDbTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        StoreDetails::resetForTesting();
        StoreDetails::initialize();
        StoreDetails::resetToDefaults();
    }
};

TEST_F(SettingsPagesDbTest, PayrollReminderDefaultsAndSave)
{
    // These preferences are removed so the page shows its defaults: enabled, day 28, 09:00.
    for (const char* key : {"payroll_reminder_enabled", "payroll_reminder_day_of_month", "payroll_reminder_minutes"})
        SharedPreferencesService::instance().remove(QString::fromLatin1(key));
    PayrollReminderSettings page;
    page.show();
    // The preview text is empty until the page's asynchronous load has finished.
    ASSERT_TRUE(waitFor([&] { return !page.previewText().isEmpty(); }));
    EXPECT_TRUE(page.isEnabled());
    EXPECT_EQ(page.dayOfMonth(), 28);
    EXPECT_EQ(page.reminderTime(), QTime(9, 0));
    page.setTime(QTime(17, 45));
    page.save();
    // 17:45 is stored as 17 × 60 + 45 = 1065 minutes since midnight.
    EXPECT_EQ(AppSettingsService::instance().getPayrollReminderMinutesSinceMidnight(), 1065);
    // Turning the reminder off changes the preview text and disables the day box.
    page.enabledToggle()->click();
    EXPECT_EQ(page.previewText(), "Payroll reminders are currently disabled.");
    EXPECT_FALSE(page.dayBox()->isEnabled());
    page.save();
    EXPECT_FALSE(AppSettingsService::instance().getPayrollReminderEnabled());
}

TEST_F(SettingsPagesDbTest, PayrollDayAndTimeCardsStackInANarrowPage)
{
    PayrollReminderSettings page;
    page.show();
    ASSERT_TRUE(waitFor([&] { return !page.previewText().isEmpty(); }));
    struct Case { int width; bool sideBySide; };
    // The switch happens between 750 and 751 pixels. The final 900 checks that the cards go back
    // side by side after being stacked.
    for (const Case c : {Case{1000, true}, Case{751, true}, Case{750, false}, Case{480, false}, Case{900, true}}) {
        page.resize(c.width, 800);
        // processEvents lets the layout apply the resize before positions are read.
        QApplication::processEvents();
        EXPECT_EQ(page.cardsSideBySide(), c.sideBySide) << c.width;
        const QWidget* day = page.dayBox()->parentWidget();
        const QWidget* time = page.timeBox()->parentWidget();
        const QPoint dayAt = day->mapTo(&page, QPoint(0, 0));
        const QPoint timeAt = time->mapTo(&page, QPoint(0, 0));
        // Side by side, both cards start at the same y. Stacked, the time card starts below the
        // bottom edge of the day card.
        if (c.sideBySide) EXPECT_EQ(dayAt.y(), timeAt.y()) << c.width;
        else EXPECT_GT(timeAt.y(), dayAt.y() + day->height() - 1) << c.width;
    }
}

TEST_F(SettingsPagesDbTest, TheWipeRunsOnlyAfterTheTypedWord)
{
    connection()->executeScript("INSERT INTO clients (name) VALUES ('Amine');");
    AdvancedSettings page;
    int asked = 0;
    QString shownMessage;
    // The stubbed first question counts each call, keeps the message and returns 1, which lets the
    // flow go on to the typed word.
    AdvancedSettings::dialogs().purgeQuestion = [&](QWidget*, const QString&, const QString& message, bool) {
        ++asked;
        shownMessage = message;
        return 1;
    };
    struct Case { std::optional<QString> typed; bool wipes; };
    // "DELETEE" and "" are refused and nullopt stands for a cancel, while "  delete " is accepted,
    // so the word is trimmed and compared without regard to case.
    const Case cases[] = {{QString("DELETEE"), false}, {QString(""), false}, {std::nullopt, false}, {QString("  delete "), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.value_or("<cancel>").toStdString());
        AdvancedSettings::dialogs().typeDelete = [&](QWidget*, const QString&) { return c.typed; };
        const int before = asked;
        page.runPurge(PurgeGroup::Clients, "Deletes every client record from the local database.", "Delete all clients");
        // The first question is asked for every case, whatever is typed afterwards, and the wipe
        // runs only after it.
        ASSERT_TRUE(waitFor([&] { return asked == before + 1; }, 5000));
        if (c.wipes) ASSERT_TRUE(waitFor([&] { return !page.provider().purgeRunning() &&
                                                     connection()->execute("SELECT COUNT(*) FROM clients").scalar().toInt() == 0; }, 5000));
        else EXPECT_EQ(connection()->execute("SELECT COUNT(*) FROM clients").scalar().toInt(), 1);
    }
    // The confirmation message names the tables the wipe reaches through the cascade.
    EXPECT_TRUE(shownMessage.contains("service_history")) << shownMessage.toStdString();

    // Cancelling the first question never asks for the word.
    bool typedAsked = false;
    // Returning 0 from the first question ends the flow before the word is asked for.
    AdvancedSettings::dialogs().purgeQuestion = [&](QWidget*, const QString&, const QString&, bool) { ++asked; return 0; };
    AdvancedSettings::dialogs().typeDelete = [&](QWidget*, const QString&) { typedAsked = true; return QString("DELETE"); };
    const int before = asked;
    page.runPurge(PurgeGroup::Clients, "x", "Delete all clients");
    ASSERT_TRUE(waitFor([&] { return asked == before + 1; }, 5000));
    EXPECT_FALSE(typedAsked);
}

TEST_F(SettingsPagesDbTest, DailyReportRecipientsAndTheSwitch)
{
    struct Case { const char* email; const char* name; bool all; QList<qint64> ids; const char* problem; };
    // An empty email gives the fill-in message, and an email without "@" gives the invalid-address
    // message. Not all depots and no ids asks for a depot. "  @ " with a name of " " passes, and
    // so does a single depot id.
    const Case cases[] = {{"", "A", true, {}, "Please fill in all fields"},
                          {"a.x.dz", "A", true, {}, "Please enter a valid email address"},
                          {"a@x.dz", "A", false, {}, "Please choose at least one depot"},
                          {"  @ ", " ", true, {}, ""},
                          {"a@x.dz", "A", false, {2}, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(AdvancedSettings::recipientProblem(c.email, c.name, c.all, c.ids), QString::fromLatin1(c.problem)) << c.email;

    AdvancedSettings page;
    AdvancedSettingsProvider& p = page.provider();
    QSignalSpy messages(&p, &AdvancedSettingsProvider::message);
    // Turning the report on without any recipient only emits a message, and auto-sending stays
    // off.
    page.toggleEmail(true);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.first().at(1).toString(), "Please add at least one recipient first");
    EXPECT_FALSE(p.autoSending());

    p.addRecipient({"a@x.dz", "Amine", true, {}});
    page.toggleEmail(true);
    // With one recipient the switch saves asynchronously, and the subtitle then shows the default
    // time, 23:00.
    ASSERT_TRUE(waitFor([&] { return p.autoSending() && !p.emailLoading(); }, 5000));
    EXPECT_TRUE(StoreDetails::current().autoSendEmailsEnabled);
    EXPECT_EQ(page.emailSubtitle()->text(), "Active — sends at 23:00 every day");
    p.changeScheduledTime(QTime(7, 5));
    // Only the time of day matters; it is stored on the fixed date 2000-01-01.
    ASSERT_TRUE(waitFor([&] { return StoreDetails::current().sheduleTimeToSendEmails.time() == QTime(7, 5); }, 5000));
    EXPECT_EQ(StoreDetails::current().sheduleTimeToSendEmails.date(), QDate(2000, 1, 1));

    // Removing the last recipient switches the report off.
    p.removeRecipient(0);
    ASSERT_TRUE(waitFor([&] { return !p.autoSending() && !p.emailLoading() && !StoreDetails::current().autoSendEmailsEnabled; }, 5000));
    EXPECT_EQ(page.emailSubtitle()->text(), "Disabled");
    EXPECT_TRUE(StoreDetails::current().recipientsEmails.isEmpty());
}

TEST_F(SettingsPagesDbTest, TheAuditPageFiltersAndExports)
{
    // Removing the audit file leaves the page with just the three entries logged below.
    QFile::remove(AuditService::filePath());
    AuditService& audit = AuditService::instance();
    // waitForFinished makes sure each entry is written before the page loads.
    audit.log("create", "Produit créé", "7", "product").waitForFinished();
    audit.log("settings_update", "Updated application settings", "store", "settings", {{"language", "ar"}}).waitForFinished();
    audit.log("delete", "Client supprimé", "3", "client").waitForFinished();

    AuditTrailSettings page;
    page.resize(900, 700);
    page.show();
    ASSERT_TRUE(waitFor([&] { return !page.provider().isLoading(); }, 5000));
    EXPECT_EQ(page.countBadge()->text(), "3 entries");
    EXPECT_EQ(page.list()->model()->rowCount(), 3);
    // Three distinct actions give three filter chips.
    EXPECT_EQ(page.filterChips().size(), 3);

    // "SETTINGS" matches only the entry whose entity type is settings, since the search ignores
    // case.
    QTest::keyClicks(page.searchField(), "SETTINGS");
    EXPECT_EQ(page.list()->model()->rowCount(), 1);
    page.searchField()->clear();
    // Tapping the same action a second time removes the filter, bringing back all three rows.
    page.provider().tapAction("delete");
    EXPECT_EQ(page.list()->model()->rowCount(), 1);
    EXPECT_NE(child<QToolButton>(&page, "auditClearChip"), nullptr);
    page.provider().tapAction("delete");
    EXPECT_EQ(page.list()->model()->rowCount(), 3);
    // When nothing matches, the empty view and the clear button appear, and export is disabled.
    QTest::keyClicks(page.searchField(), "rien de tel");
    EXPECT_TRUE(page.showsEmptyView());
    EXPECT_TRUE(page.clearFiltersButton()->isVisibleTo(&page));
    EXPECT_FALSE(page.exportButton()->isEnabled());
    page.clearFiltersButton()->click();
    EXPECT_EQ(page.list()->model()->rowCount(), 3);

    QTemporaryDir dir;
    QStringList saved;
    // The saver writes into the temporary folder and returns the path; the opener only records
    // what it was asked to open.
    AuditTrailSettings::fileSaver() = [&](const QByteArray& bytes, const QString& base, const QString& ext, const QString&) {
        const QString path = dir.filePath(base + "." + ext);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        saved << path;
        return path;
    };
    QStringList opened;
    AuditTrailSettings::fileOpener() = [&](const QString& path) { opened << path; };
    QSignalSpy exported(&page.provider(), &AuditTrailProvider::exported);
    // The export covers only the filtered rows: "client" matches just the deleted client, so one
    // entry is exported.
    QTest::keyClicks(page.searchField(), "client");
    page.exportAs("md");
    ASSERT_EQ(exported.count(), 1);
    EXPECT_EQ(exported.first().first().toString(), "Exported 1 entries as MD");
    QFile md(saved.first());
    ASSERT_TRUE(md.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(md.readAll());
    EXPECT_TRUE(text.contains("Client supprimé"));
    EXPECT_FALSE(text.contains("Produit créé"));
    // A Markdown export is not opened afterwards. The PDF export below is.
    EXPECT_TRUE(opened.isEmpty());

    page.exportAs("pdf");
    // The PDF export finishes asynchronously, so the test waits up to 15 seconds for its signal.
    ASSERT_TRUE(waitFor([&] { return exported.count() == 2; }, 15000));
    EXPECT_EQ(exported.last().first().toString(), "Exported 1 entries as PDF");
    QFile pdf(saved.last());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The file begins with the %PDF signature, and the opener received that same path.
    EXPECT_TRUE(pdf.read(4) == "%PDF");
    EXPECT_EQ(opened, QStringList{saved.last()});
}
