/*
 * Checks how typed onboarding answers become a store profile update and how the onboarding service
 * saves them. The table-driven test fills a fresh OnboardingAnswers per case and inspects the
 * StoreDetailsUpdate that profileUpdate builds, covering defaults, trimming and fallback values.
 * The fixture tests run finish and skipAll against a recreated store_details table with no feature
 * preferences and no onboarding_done flag. They compare the stored row, the canonical logo file
 * and each module's preference switch. The last test reads answers back from a stored profile and
 * checks that writing them again leaves the row as it was, apart from updated_at.
 */
#include "features/onboarding/services/onboarding_service.h"

#include "core/constants/store_details.h"
#include "core/constants/store_features.h"
#include "core/services/shared_preferences_service.h"
#include "core/services/store_logo_service.h"
#include "support/test_database.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Modules whose feature switches the fixture clears before each test and some tests compare one by
// one, each mapped to its preference key through StoreFeatures::preferenceKey.
const QStringList kModules = {"pos", "hr", "delivery", "services", "facturation", "zakat"};

TEST(OnboardingAnswers, TypedTextsBecomeTheProfileFields)
{
    // Wilaya and commune values are built in place so the address cases need no loaded wilaya
    // data; noCode has an empty postal code, which shows that a chosen commune's code replaces the
    // typed one even when empty.
    const Wilaya algiers{"16", "16", "Alger"};
    const Commune centre{"554", "16001", "Alger Centre", "16"};
    const Commune noCode{"555", "", "Sidi M'Hamed", "16"};

    // Each case is labelled for SCOPED_TRACE, fills a fresh OnboardingAnswers through typed, and
    // asserts on the resulting update through check.
    struct Case
    {
        const char* what;
        std::function<void(OnboardingAnswers&)> typed;
        std::function<void(const StoreDetailsUpdate&)> check;
    };
    // Taken together the cases show the rules: an empty or blank name falls back to "My Store", a
    // rate with a point is trimmed and parsed but a comma, text or nothing falls back to 19, and
    // employees default to 0.
    const Case cases[] = {
        {"empty name", [](OnboardingAnswers&) {}, [](const StoreDetailsUpdate& u) { EXPECT_EQ(u.storeName, "My Store"); }},
        {"blank name", [](OnboardingAnswers& a) { a.name = "   "; },
         [](const StoreDetailsUpdate& u) { EXPECT_EQ(u.storeName, "My Store"); }},
        {"name trimmed", [](OnboardingAnswers& a) { a.name = " Atlas "; },
         [](const StoreDetailsUpdate& u) { EXPECT_EQ(u.storeName, "Atlas"); }},
        {"rate 9", [](OnboardingAnswers& a) { a.tva = "9"; }, [](const StoreDetailsUpdate& u) { EXPECT_EQ(u.tvaFacture, 9.0); }},
        {"rate 9.5", [](OnboardingAnswers& a) { a.tva = " 9.5 "; },
         [](const StoreDetailsUpdate& u) { EXPECT_EQ(u.tvaFacture, 9.5); }},
        {"rate with a comma", [](OnboardingAnswers& a) { a.tva = "9,5"; },
         [](const StoreDetailsUpdate& u) { EXPECT_EQ(u.tvaFacture, 19.0); }},
        {"rate not a number", [](OnboardingAnswers& a) { a.tva = "abc"; },
         [](const StoreDetailsUpdate& u) { EXPECT_EQ(u.tvaFacture, 19.0); }},
        {"rate empty", [](OnboardingAnswers& a) { a.tva = ""; }, [](const StoreDetailsUpdate& u) { EXPECT_EQ(u.tvaFacture, 19.0); }},
        {"12 employees", [](OnboardingAnswers& a) { a.employees = "12"; },
         [](const StoreDetailsUpdate& u) { EXPECT_EQ(u.employeeCount, 12); }},
        {"no employees", [](OnboardingAnswers&) {}, [](const StoreDetailsUpdate& u) { EXPECT_EQ(u.employeeCount, 0); }},
        {"commune and street", [&](OnboardingAnswers& a) { a.wilaya = algiers; a.commune = centre; a.street = " 12 rue Didouche "; a.postalCode = "16999"; },
         [](const StoreDetailsUpdate& u) {
             // The commune name comes first and the trimmed street follows after a comma; the
             // postal code is the commune's 16001, not the typed 16999, and the wilaya is stored
             // by its name.
             EXPECT_EQ(u.address, "Alger Centre, 12 rue Didouche");
             EXPECT_EQ(u.codePostal, "16001");
             EXPECT_EQ(u.wilaya, "Alger");
         }},
        {"commune without a postal code", [&](OnboardingAnswers& a) { a.wilaya = algiers; a.commune = noCode; a.postalCode = "16000"; },
         [](const StoreDetailsUpdate& u) {
             // With no street the address is the commune name alone, and the commune's empty code
             // still replaces the typed 16000.
             EXPECT_EQ(u.address, "Sidi M'Hamed");
             EXPECT_EQ(u.codePostal, "");
         }},
        {"street alone", [](OnboardingAnswers& a) { a.street = "Cité 5 Juillet"; a.postalCode = " 19000 "; },
         [](const StoreDetailsUpdate& u) {
             // Without a commune the typed postal code is kept after trimming " 19000 ", and the
             // wilaya stays empty.
             EXPECT_EQ(u.address, "Cité 5 Juillet");
             EXPECT_EQ(u.codePostal, "19000");
             EXPECT_EQ(u.wilaya, "");
         }},
        {"nothing", [](OnboardingAnswers&) {},
         [](const StoreDetailsUpdate& u) {
             // Defaults for untouched answers: empty address, country "Algerie", no phones and no
             // logo path.
             EXPECT_EQ(u.address, "");
             EXPECT_EQ(u.pays, "Algerie");
             EXPECT_EQ(u.phoneNumbers, QStringList());
             EXPECT_FALSE(u.logoPath);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnboardingAnswers answers;
        c.typed(answers);
        // Every case passes std::nullopt to profileUpdate, and with it the "nothing" case expects
        // logoPath to be unset.
        c.check(answers.profileUpdate(std::nullopt));
    }
}

// Gives each test a recreated profile row, no canonical logo file, no module switches and no
// onboarding_done flag, so onboarding starts out due.
class OnboardingServiceTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        TestDatabase::useForProgram(databaseName());
        // The table is dropped before StoreDetails is reset and initialized, and row() later
        // expects the row with id 1 to exist after that.
        connection()->execute(QStringLiteral("DROP TABLE IF EXISTS store_details"));
        QFile::remove(StoreLogoService::canonicalPath());
        StoreDetails::resetForTesting();
        StoreDetails::initialize();
        // With every module key removed, StoreFeatures::load falls back to its defaults, which is
        // what currentFeatures then reports.
        for (const QString& module : kModules) prefs().remove(StoreFeatures::preferenceKey(module));
        prefs().remove("onboarding_done");
        StoreFeatures::load();
    }
    static SharedPreferencesService& prefs() { return SharedPreferencesService::instance(); }
    static QVariantMap row()
    {
        // first() relies on the query returning the profile row with id 1.
        return connection()->execute(QStringLiteral("SELECT * FROM store_details WHERE id = 1")).first();
    }
};

TEST_F(OnboardingServiceTest, FinishWritesTheSwitchesTheLogoAndTheProfile)
{
    // The picked logo is a plain file with known bytes, so the copy at the canonical path can be
    // compared byte for byte.
    QTemporaryDir dir;
    const QString picked = dir.filePath("shop.png");
    {
        QFile file(picked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png-bytes");
    }
    OnboardingAnswers answers;
    // Starting from currentFeatures keeps every module's current switch before two of them are
    // flipped.
    answers.features = OnboardingAnswers::currentFeatures();
    answers.features["delivery"] = true;
    answers.features["pos"] = false;
    answers.name = "Atlas";
    answers.phones = {"0550 00 00 00", "0661 11 11 11"};
    answers.logoFile = picked;
    answers.nif = "000123456789012";
    answers.tva = "9";
    // The onboarding flag was removed in SetUp, so onboarding is due before finish.
    EXPECT_TRUE(shouldShowOnboarding());

    OnboardingService::finish(answers);

    const QVariantMap r = row();
    EXPECT_EQ(r.value("store_name").toString(), "Atlas");
    EXPECT_EQ(r.value("phone_numbers").toList(), QVariantList({"0550 00 00 00", "0661 11 11 11"}));
    EXPECT_EQ(r.value("nif").toString(), "000123456789012");
    EXPECT_DOUBLE_EQ(r.value("tva_facture").toDouble(), 9);
    // The row stores the canonical location, not the path of the picked file.
    EXPECT_EQ(r.value("logo_path").toString(), StoreLogoService::canonicalPath());
    QFile logo(StoreLogoService::canonicalPath());
    ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
    EXPECT_EQ(logo.readAll(), "png-bytes");

    EXPECT_EQ(prefs().getBool("feature_delivery"), std::optional<bool>(true));
    EXPECT_EQ(prefs().getBool("feature_pos"), std::optional<bool>(false));
    // facturation was not changed here, yet its key is written as true, taken from
    // currentFeatures.
    EXPECT_EQ(prefs().getBool("feature_facturation"), std::optional<bool>(true));
    EXPECT_FALSE(shouldShowOnboarding());
    // finish also refreshes the profile held in memory, not only the row.
    EXPECT_EQ(StoreDetails::current().storeName, "Atlas");
}

TEST_F(OnboardingServiceTest, SkipAllOnANewStoreSavesWhatWasShown)
{
    OnboardingAnswers answers;
    answers.features = OnboardingAnswers::currentFeatures();
    // The freshly created row does not count as a profile, so skipAll stores the defaults.
    EXPECT_FALSE(OnboardingService::storeHasProfile());

    OnboardingService::skipAll(answers);

    const QVariantMap r = row();
    EXPECT_EQ(r.value("store_name").toString(), "My Store");
    EXPECT_DOUBLE_EQ(r.value("tva_facture").toDouble(), 19);
    EXPECT_EQ(r.value("pays").toString(), "Algerie");
    EXPECT_EQ(r.value("employee_count").toInt(), 0);
    // An absent logo is stored as SQL NULL rather than an empty string.
    EXPECT_TRUE(r.value("logo_path").isNull());
    // Each module's saved switch equals what currentFeatures showed.
    for (const QString& module : kModules)
        EXPECT_EQ(prefs().getBool(StoreFeatures::preferenceKey(module)), answers.features.value(module));
    EXPECT_FALSE(shouldShowOnboarding());
}

TEST_F(OnboardingServiceTest, SkipAllOnAStoreThatHasAProfileKeepsItAndSavesTheSwitches)
{
    // A name, a NIF and a fixed old updated_at make the row a stored profile, and the fixed
    // timestamp lets the row comparison catch any rewrite.
    connection()->execute(QStringLiteral(
        "UPDATE store_details SET store_name = 'Atlas', nif = '42', updated_at = '2020-01-01 00:00:00' WHERE id = 1"));
    const QVariantMap before = row();
    StoreDetails::resetForTesting();  // this terminal starts without the profile loaded

    OnboardingAnswers answers;
    answers.features = OnboardingAnswers::currentFeatures();
    answers.features["zakat"] = true;
    OnboardingService::skipAll(answers);

    // The whole row, updated_at included, is unchanged, so skipAll wrote nothing to the profile.
    EXPECT_EQ(row(), before);
    // The switches are this PC's: the one changed on the welcome page holds.
    EXPECT_EQ(prefs().getBool("feature_zakat"), std::optional<bool>(true));
    for (const QString& module : kModules)
        EXPECT_EQ(prefs().getBool(StoreFeatures::preferenceKey(module)), answers.features.value(module)) << module.toStdString();
    EXPECT_FALSE(shouldShowOnboarding());
}

TEST_F(OnboardingServiceTest, AnswersTakenFromTheStoredProfileWriteItBackUnchanged)
{
    // Nearly every profile column gets a value, so any field lost or altered on its way through
    // OnboardingAnswers shows up in the row comparison.
    connection()->execute(QStringLiteral(
        "UPDATE store_details SET store_name = 'Atlas', raison_sociale = 'SARL Atlas', email_entreprise = 'a@b.dz', "
        "activity_nature = 'Commerce', phone_numbers = '[\"0550\"]'::jsonb, address = 'Alger Centre, 12 rue X', "
        "wilaya = 'Alger', code_postal = '16001', nif = '1', nis = '2', article_number = '3', "
        "trade_register_number = '4', artisan_card_number = '5', employee_count = 7, tva_facture = 9.5, "
        "ccp_ccb = '6', thanks_facture = 'Merci', thanks_receipt = 'A bientot' WHERE id = 1"));
    // Reloading makes StoreDetails::current reflect the updated row.
    StoreDetails::resetForTesting();
    StoreDetails::initialize();
    QVariantMap before = row();
    // fromProfile matches the stored wilaya name against the wilaya list, so the list must be
    // loaded first.
    WilayaService::instance().loadData();

    const OnboardingAnswers answers =
        OnboardingAnswers::fromProfile(StoreDetails::current(), WilayaService::instance().getAllWilayas());
    // The rest of the round trip depends on "Alger" resolving to a loaded wilaya.
    ASSERT_TRUE(answers.wilaya);
    StoreDetails::update(answers.profileUpdate(std::nullopt));

    QVariantMap after = row();
    // updated_at changes on every update, so it is left out of the comparison.
    after.remove("updated_at");
    before.remove("updated_at");
    EXPECT_EQ(after, before);
}

}  // namespace
