/*
 * Drives the onboarding wizard widget as a user would and checks what it saves. Helpers send
 * synthetic mouse clicks to tiles and probe a line edit's validator with given text. The fixture
 * resets the profile row, the logo file and the module preferences. TearDown points the program
 * back at the test database, since the failed-save test saves settings for a closed port. The
 * tests walk all six steps, skip from a stored profile, force a save error, and check navigation,
 * sidebar state, input validators and the review page's placeholders.
 */
#include "features/onboarding/screens/onboarding_screen.h"

#include "core/constants/store_details.h"
#include "core/constants/store_features.h"
#include "core/database/database_helper.h"
#include "core/services/shared_preferences_service.h"
#include "core/services/store_logo_service.h"
#include "features/onboarding/services/onboarding_service.h"
#include "features/onboarding/widgets/feature_toggle_tile.h"
#include "ui/widgets/message_bar.h"
#include "features/onboarding/widgets/onboarding_bars.h"
#include "features/onboarding/widgets/onboarding_pages.h"
#include "features/onboarding/widgets/onboarding_sidebar.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QValidator>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Modules whose preference keys SetUp clears and the first test compares one by one.
const QStringList kModules = {"pos", "hr", "delivery", "services", "facturation", "zakat"};

// Sends a left press and release at the widget's centre through QApplication::sendEvent, which
// delivers synchronously, so the effect is visible on the next line.
void click(QWidget* widget)
{
    const QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The release reports no buttons still held, as a real release does.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// Runs the edit's validator on the whole text with the cursor at its end; Intermediate counts as
// accepted, so only text the validator rejects outright fails. The edit must have a validator set.
bool accepts(QLineEdit* edit, const QString& typed)
{
    QString text = typed;
    int position = int(text.size());
    return edit->validator()->validate(text, position) != QValidator::Invalid;
}

class OnboardingScreenTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        TestDatabase::useForProgram(databaseName());
        connection()->execute(QStringLiteral("DROP TABLE IF EXISTS store_details"));
        QFile::remove(StoreLogoService::canonicalPath());
        StoreDetails::resetForTesting();
        StoreDetails::initialize();
        for (const QString& module : kModules) prefs().remove(StoreFeatures::preferenceKey(module));
        prefs().remove("onboarding_done");
        StoreFeatures::load();
    }
    // Restores this database's connection settings after a test such as the failed-save one has
    // saved settings for a closed port.
    void TearDown() override { TestDatabase::useForProgram(databaseName()); }

    static SharedPreferencesService& prefs() { return SharedPreferencesService::instance(); }
    static QVariantMap row()
    {
        return connection()->execute(QStringLiteral("SELECT * FROM store_details WHERE id = 1")).first();
    }
};

TEST_F(OnboardingScreenTest, FinishingTheWizardSavesTheProfileTheSwitchesAndTheLogo)
{
    QTemporaryDir dir;
    const QString logo = dir.filePath("logo.png");
    // A real 32 by 32 image, so the saved copy can later be loaded back as an image.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(logo));

    OnboardingScreen screen;
    screen.resize(1200, 800);
    screen.show();
    int finishedCount = 0;
    // Counting the signal lets the test check that finished fires exactly once.
    QObject::connect(&screen, &OnboardingScreen::finished, [&] { ++finishedCount; });

    // Welcome: toggle modules.
    WelcomePage* welcome = screen.welcomePage();
    // The defaults have two features on; clicking pos turns it off and leaves one, and delivery
    // and zakat are then turned on.
    EXPECT_TRUE(welcome->countLabel()->text().startsWith("2 features enabled."));
    click(welcome->tile("pos"));
    EXPECT_TRUE(welcome->countLabel()->text().startsWith("1 feature enabled."));
    click(welcome->tile("delivery"));
    click(welcome->tile("zakat"));
    screen.next();

    // Store information.
    StoreInfoPage* info = screen.storeInfoPage();
    info->name->setText("  Épicerie Al Baraka ");
    info->raisonSociale->setText("SARL Al Baraka");
    info->email->setText("contact@albaraka.dz");
    // Phones go in through the add button: the untrimmed second number is trimmed, the repeated
    // first number and the empty entry are dropped, and two numbers remain.
    for (const char* phone : {"0550 00 00 00", " 0661 11 11 11 ", "0550 00 00 00", ""}) {
        info->phone->setText(QString::fromUtf8(phone));
        info->addPhoneButton->click();
    }
    EXPECT_EQ(info->phone->text(), "");
    info->phone->setText("0770 22 22 22");  // typed, never added
    // The logo is set directly, without the file dialog, and the button then offers to change it.
    screen.setLogoFile(logo);
    EXPECT_EQ(info->logoButton->text(), "⇪  Change logo");
    screen.next();

    // Location: a commune fills the postal code.
    LocationPage* location = screen.locationPage();
    // The wilaya list fills in asynchronously, so the test waits up to ten seconds for 58 entries.
    ASSERT_TRUE(waitFor([&] { return location->wilayaCombo->count() == 58; }, 10000));
    // The commune row stays hidden until a wilaya is chosen.
    EXPECT_FALSE(location->communeCombo->parentWidget()->isVisibleTo(&screen));
    // Emitting activated mimics a user choice, which setCurrentIndex would not signal; later
    // checks expect index 15 to be Alger.
    emit location->wilayaCombo->activated(15);
    ASSERT_TRUE(location->communeCombo->parentWidget()->isVisibleTo(&screen));
    ASSERT_GT(location->communeCombo->count(), 0);
    // Picking the first commune fills the postal code from that commune, hence the 16 prefix and
    // the address built from its name.
    emit location->communeCombo->activated(0);
    const QString commune = location->communeCombo->currentText();
    const QString postCode = location->postalCode->text();
    EXPECT_TRUE(postCode.startsWith("16")) << postCode.toStdString();
    location->street->setText(" 12 rue Didouche ");
    screen.next();

    screen.facturationPage()->nif->setText("000123456789012");
    screen.facturationPage()->employees->setText("12");
    screen.next();
    screen.invoiceSettingsPage()->tva->setText("9");
    screen.invoiceSettingsPage()->thanksReceipt->setPlainText(" Merci et à bientôt ! ");
    screen.next();

    // Review.
    ConfirmPage* review = screen.confirmPage();
    // The review shows the name exactly as typed, while the saved name below is trimmed.
    EXPECT_EQ(review->shownName(), "  Épicerie Al Baraka ");
    EXPECT_EQ(review->rowValue("Phones"), "0550 00 00 00, 0661 11 11 11");
    EXPECT_EQ(review->rowValue("TVA"), "9 %");
    EXPECT_EQ(review->rowValue("Wilaya"), "Alger");
    EXPECT_EQ(review->rowValue("Address"), commune + ", 12 rue Didouche");
    // Highlighted features come in a fixed order, not the order the tiles were clicked.
    EXPECT_EQ(review->highlightedFeatures(), QStringList({"Invoicing & Quotes", "Delivery & Online Orders", "Zakat Calculator"}));
    EXPECT_EQ(screen.bottomBar()->nextButton()->text(), "Finish Setup");

    // Finishing saves in the background: next shows Saving… and locks along with the top skip
    // button, while back stays enabled until finished fires.
    screen.next();
    EXPECT_TRUE(screen.isSaving());
    EXPECT_EQ(screen.bottomBar()->nextButton()->text(), "Saving…");
    EXPECT_FALSE(screen.bottomBar()->nextButton()->isEnabled());
    EXPECT_FALSE(screen.topBar()->skipButton()->isEnabled());
    EXPECT_TRUE(screen.bottomBar()->backButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return finishedCount == 1; }, 10000));

    const QVariantMap r = row();
    EXPECT_EQ(r.value("store_name").toString(), "Épicerie Al Baraka");
    EXPECT_EQ(r.value("raison_sociale").toString(), "SARL Al Baraka");
    EXPECT_EQ(r.value("phone_numbers").toList(), QVariantList({"0550 00 00 00", "0661 11 11 11"}));
    EXPECT_EQ(r.value("wilaya").toString(), "Alger");
    EXPECT_EQ(r.value("code_postal").toString(), postCode);
    EXPECT_EQ(r.value("address").toString(), commune + ", 12 rue Didouche");
    EXPECT_EQ(r.value("nif").toString(), "000123456789012");
    EXPECT_EQ(r.value("employee_count").toInt(), 12);
    EXPECT_DOUBLE_EQ(r.value("tva_facture").toDouble(), 9);
    // The receipt thanks text is stored trimmed.
    EXPECT_EQ(r.value("thanks_receipt").toString(), "Merci et à bientôt !");
    EXPECT_EQ(r.value("pays").toString(), "Algerie");
    EXPECT_EQ(r.value("logo_path").toString(), StoreLogoService::canonicalPath());
    EXPECT_FALSE(QImage(StoreLogoService::canonicalPath()).isNull());

    const QMap<QString, bool> expected = {{"pos", false},     {"hr", false},          {"delivery", true},
                                          {"services", false}, {"facturation", true}, {"zakat", true}};
    for (const QString& module : kModules)
        EXPECT_EQ(prefs().getBool(StoreFeatures::preferenceKey(module)), expected.value(module)) << module.toStdString();
    // A completed wizard is not shown again.
    EXPECT_FALSE(OnboardingScreen::shouldShow());
}

TEST_F(OnboardingScreenTest, ALaterTerminalStartsFromTheStoredProfileAndSkipsKeepingOnlyItsSwitches)
{
    // Storing a profile with an old updated_at and reloading it reproduces the state another
    // terminal would leave after setting up the store.
    connection()->execute(QStringLiteral(
        "UPDATE store_details SET store_name = 'Atlas', nif = '42', wilaya = 'Oran', tva_facture = 9.5, "
        "phone_numbers = '[\"0550\"]'::jsonb, updated_at = '2020-01-01 00:00:00' WHERE id = 1"));
    StoreDetails::resetForTesting();
    StoreDetails::initialize();
    const QVariantMap before = row();

    OnboardingScreen screen;
    // The pages are filled from the stored profile when the screen is built.
    EXPECT_EQ(screen.storeInfoPage()->name->text(), "Atlas");
    EXPECT_EQ(screen.facturationPage()->nif->text(), "42");
    EXPECT_EQ(screen.invoiceSettingsPage()->tva->text(), "9.5");
    // The wilaya is matched only once the wilaya list has loaded, so it may arrive after
    // construction.
    ASSERT_TRUE(waitFor([&] { return screen.answers().wilaya.has_value(); }, 10000));
    EXPECT_EQ(screen.answers().wilaya->name, "Oran");

    click(screen.welcomePage()->tile("delivery"));  // this PC also delivers
    bool finished = false;
    QObject::connect(&screen, &OnboardingScreen::finished, [&] { finished = true; });
    // Skipping leaves the stored row alone but saves this screen's switches: the defaults with pos
    // on and zakat off, plus delivery.
    screen.topBar()->skipButton()->click();
    ASSERT_TRUE(waitFor([&] { return finished; }, 10000));

    // The full row, including updated_at, is unchanged.
    EXPECT_EQ(row(), before);
    EXPECT_EQ(prefs().getBool("feature_delivery"), std::optional<bool>(true));
    EXPECT_EQ(prefs().getBool("feature_pos"), std::optional<bool>(true));
    EXPECT_EQ(prefs().getBool("feature_zakat"), std::optional<bool>(false));
    EXPECT_FALSE(OnboardingScreen::shouldShow());
}

TEST_F(OnboardingScreenTest, AFailedSaveShowsTheErrorAndKeepsTheWizardOpen)
{
    // Listening and then closing yields a local port with nothing behind it, so any connection to
    // it fails.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    const ConnectionParams params = TestDatabase::serverParams(databaseName());
    // The saved connection settings now point at that port, so the screen's save cannot reach the
    // database.
    DatabaseHelper::saveFullConnectionSettings(params.database, params.host, params.password, port, params.username);
    StoreDetails::resetForTesting();

    OnboardingScreen screen;
    screen.resize(1000, 700);
    screen.show();
    bool finished = false;
    QObject::connect(&screen, &OnboardingScreen::finished, [&] { finished = true; });
    // From step 1 the bottom bar's skip button also starts a save, and the test waits for it to
    // end.
    screen.next();
    screen.storeInfoPage()->name->setText("Atlas");
    screen.bottomBar()->skipButton()->click();

    ASSERT_TRUE(waitFor([&] { return !screen.isSaving(); }, 10000));
    // The error is shown in the screen's message bar as an Error kind, prefixed "Error saving: ".
    ui::MessageBar* bar = ui::MessageBar::current(&screen);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->text().startsWith("Error saving: ")) << bar->text().toStdString();
    EXPECT_EQ(bar->kind(), ui::MessageBar::Kind::Error);
    EXPECT_FALSE(finished);
    // The wizard stays on step 1 with the typed name kept, both buttons usable again, and
    // onboarding still due.
    EXPECT_EQ(screen.currentStep(), 1);
    EXPECT_EQ(screen.storeInfoPage()->name->text(), "Atlas");
    EXPECT_TRUE(screen.bottomBar()->skipButton()->isEnabled());
    EXPECT_TRUE(screen.bottomBar()->nextButton()->isEnabled());
    EXPECT_TRUE(OnboardingScreen::shouldShow());
}

TEST_F(OnboardingScreenTest, ViewsFollowTheStepAndFilterTheirFields)
{
    OnboardingScreen screen;
    screen.resize(1000, 700);
    screen.show();
    OnboardingBottomBar* bar = screen.bottomBar();
    // On the first step back is hidden, and prev leaves the step at 0.
    EXPECT_FALSE(bar->backButton()->isVisibleTo(&screen));
    EXPECT_EQ(bar->nextButton()->text(), "Continue");
    EXPECT_EQ(bar->stepLabel()->text(), "Step 1 of 6 · all fields optional");
    screen.prev();
    EXPECT_EQ(screen.currentStep(), 0);

    screen.next();
    screen.next();
    screen.next();
    EXPECT_EQ(bar->stepLabel()->text(), "Step 4 of 6 · all fields optional");
    EXPECT_TRUE(bar->backButton()->isVisibleTo(&screen));
    OnboardingSidebar* sidebar = screen.sidebar();
    // Sidebar tiles before the current step are done, the current one is active, and later ones
    // are neither.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sidebar->tile(i)->isDone(), i < 3) << i;
        EXPECT_EQ(sidebar->tile(i)->isActive(), i == 3) << i;
    }
    click(sidebar->tile(4));  // a later step does not react
    // Jumping to the current step keeps it there.
    screen.jumpTo(3);
    EXPECT_EQ(screen.currentStep(), 3);
    // Clicking an earlier, done tile jumps back to that step.
    click(sidebar->tile(1));
    EXPECT_EQ(screen.currentStep(), 1);

    struct FieldCase { QLineEdit* edit; const char* typed; bool accepted; };
    // Five postal digits pass and a sixth is rejected, fifteen NIF digits pass and sixteen fail,
    // twenty NIS digits pass, and any non-digit is rejected, including a decimal employee count.
    const FieldCase fields[] = {
        {screen.locationPage()->postalCode, "16001", true},
        {screen.locationPage()->postalCode, "160011", false},
        {screen.locationPage()->postalCode, "16a", false},
        {screen.facturationPage()->nif, "000000000000000", true},
        {screen.facturationPage()->nif, "0000000000000000", false},
        {screen.facturationPage()->nis, "00000000000000000000", true},
        {screen.facturationPage()->nis, "12-3", false},
        {screen.facturationPage()->employees, "12", true},
        {screen.facturationPage()->employees, "1.5", false},
    };
    for (const FieldCase& f : fields) EXPECT_EQ(accepts(f.edit, f.typed), f.accepted) << f.typed;

    screen.invoiceSettingsPage()->tva->clear();
    // From step 1 this calls next four times, which lands on the review step.
    for (int i = screen.currentStep(); i < 5; ++i) screen.next();
    ConfirmPage* review = screen.confirmPage();
    // Empty answers show a dash on the review.
    EXPECT_EQ(review->shownName(), "—");
    EXPECT_EQ(review->rowValue("Phones"), "—");
    EXPECT_EQ(review->rowValue("Address"), "—");
    // An empty rate still gets its percent suffix rather than the dash.
    EXPECT_EQ(review->rowValue("TVA"), " %");
    // The untouched default switches highlight POS and invoicing.
    EXPECT_EQ(review->highlightedFeatures(), QStringList({"Point of Sale (POS)", "Invoicing & Quotes"}));
}

}  // namespace
