/*
 * Checks the settings controller and settings provider against the test database, reading results
 * back from the store_details table. The fixture resets the cached store details, writes defaults,
 * then resets and initializes again, so each test starts from a default row that was freshly
 * loaded. The record helper subscribes to a provider signal and keeps one text per emission. The
 * storedRow helper reads row 1 through a new connection, so assertions see what was really written
 * rather than the cached StoreDetails::current(). The tests cover saving the profile and logo,
 * concurrent single-column writes, the order of queued option writes, refused and failed saves,
 * moving the SMS key into secure storage, data wipes with their cascade and audit entry, and the
 * phone-data threshold.
 */
#include "core/constants/store_details.h"
#include "core/database/database_helper.h"
#include "core/services/app_settings_service.h"
#include "core/services/audit_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/store_logo_service.h"
#include "features/settings/controllers/settings_controller.h"
#include "features/settings/providers/settings_provider.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The texts a signal carried, in order.
template <typename Signal>
std::shared_ptr<QStringList> record(SettingsProvider& provider, Signal signal)
{
    // The list sits behind a shared_ptr so the lambda's copy and the caller's copy point at the
    // same list, and it stays alive for as long as the connection does.
    auto seen = std::make_shared<QStringList>();
    // The provider is also the context object, so the connection ends when the provider is
    // destroyed. The generic variadic lambda fits a signal of any signature.
    QObject::connect(&provider, signal, &provider, [seen](auto... args) {
        QStringList parts;
        ((parts << QVariant(args).toString()), ...);
        *seen << parts.join('|');
    });
    return seen;
}

QVariantMap storedRow()
{
    // A new connection bypasses the StoreDetails cache, so each test checks the stored column
    // values themselves.
    return DatabaseHelper::getNewFreshConnection()
        ->execute("SELECT * FROM store_details WHERE id = 1")
        .first();
}

}  // namespace

class SettingsControllerTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // Reset, initialize, reset to defaults, then reset and initialize again: the second pair
        // reloads the cache from the row that was just set to defaults.
        StoreDetails::resetForTesting();
        StoreDetails::initialize();
        StoreDetails::resetToDefaults();
        StoreDetails::resetForTesting();
        StoreDetails::initialize();
    }
};

TEST_F(SettingsControllerTest, TheCommonSaveWritesTheFieldsAndKeepsTheReportAndSmsFields)
{
    // The report and SMS fields are written first through a partial update, so the later profile
    // save can be shown to leave them alone.
    StoreDetailsUpdate report;
    report.recipientsEmails = QVariantList{QVariantMap{{"email", "a@x.dz"}, {"name", "A"}}};
    report.fromPhone = "+213555";
    report.autoSendEmailsEnabled = true;
    StoreDetails::update(report);

    SettingsDraft d = SettingsDraft::fromStored(StoreDetails::current(), {}, "/a", QString(), false);
    d.storeName = "Épicerie Atlas";
    // "5,5" reads as 5.5 with a comma decimal separator. "lettres" is not a number and falls back
    // to 8. "120" parses as 120 (see the models test), yet 80 is stored, so the save path bounds
    // margins further.
    d.receiptMarginTop = "5,5";
    d.receiptMarginBottom = "lettres";
    d.receiptMarginLeft = "120";
    d.tvaFacture = "9,5";
    // Spaces around " 12 " are trimmed to give 12, and the empty country is stored as "Algerie".
    d.employeeCount = " 12 ";
    d.pays = "";
    // The duplicate numbers are kept exactly as typed, and the current profile shows both copies.
    d.phoneNumbers = {"0555", "0555"};
    SettingsController::saveStoreProfile(d);

    const QVariantMap row = storedRow();
    EXPECT_EQ(row["store_name"].toString(), "Épicerie Atlas");
    EXPECT_DOUBLE_EQ(row["receipt_margin_top"].toDouble(), 5.5);
    EXPECT_DOUBLE_EQ(row["receipt_margin_bottom"].toDouble(), 8);
    EXPECT_DOUBLE_EQ(row["receipt_margin_left"].toDouble(), 80);
    EXPECT_DOUBLE_EQ(row["tva_facture"].toDouble(), 9.5);
    EXPECT_EQ(row["employee_count"].toInt(), 12);
    EXPECT_EQ(row["pays"].toString(), "Algerie");
    EXPECT_EQ(row["from_phone"].toString(), "+213555");
    EXPECT_TRUE(row["auto_send_emails_enabled"].toBool());
    EXPECT_EQ(StoreDetails::current().recipientsEmails.size(), 1);
    EXPECT_EQ(StoreDetails::current().phoneNumbers, (QStringList{"0555", "0555"}));
}

TEST_F(SettingsControllerTest, TheLogoIsCopiedOnlyWhenANewOneWasPicked)
{
    QTemporaryDir dir;
    const QString picked = dir.filePath("logo.png");
    {
        QFile out(picked);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The bytes are not a valid PNG; only the copied bytes are compared, never decoded.
        out.write("\x89PNG not really an image, the bytes are what counts");
    }

    SettingsDraft d = SettingsDraft::fromStored(StoreDetails::current(), {}, "/a", QString(), false);
    d.logoFile = picked;
    d.logoPicked = true;
    SettingsController::saveStoreProfile(d);
    // A picked logo is copied to this canonical location, and logo_path stores that path, not the
    // picked file.
    const QString canonical = StoreLogoService::canonicalPath();
    ASSERT_TRUE(QFileInfo::exists(canonical));
    EXPECT_EQ(storedRow()["logo_path"].toString(), canonical);
    QFile file(canonical);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // Saved again without touching the logo: the file and the path stay.
    d = SettingsDraft::fromStored(StoreDetails::current(), {}, "/a", canonical, false);
    // The bytes before and after this save are compared, to show that saving with the canonical
    // path and no new pick leaves the copy untouched.
    SettingsController::saveStoreProfile(d);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();
    EXPECT_EQ(storedRow()["logo_path"].toString(), canonical);

    // Removed: the file goes and the stored path is cleared.
    d.logoFile.clear();
    // With no file and clearLogo set, the save deletes the canonical file and sets the column to
    // NULL.
    d.clearLogo = true;
    SettingsController::saveStoreProfile(d);
    EXPECT_FALSE(QFileInfo::exists(canonical));
    EXPECT_TRUE(storedRow()["logo_path"].isNull());
}

TEST_F(SettingsControllerTest, SingleFieldWritesFromTwoConnectionsKeepEachOthersColumn)
{
    // Two terminals flip different store options at the same time; each
    // write changes only its own column.
    std::atomic<int> failures = 0;
    // Each thread sets only one field of the update, leaving the other unset, so a write that
    // touched unset columns would overwrite the other thread's value. Failures are counted
    // atomically because both threads may increment at once.
    auto flip = [&](bool cosmetique) {
        try {
            for (int i = 0; i < 25; ++i) {
                StoreDetailsUpdate u;
                if (cosmetique) u.isCosmetiqueStore = (i % 2 == 0);
                else u.posSharedCashier = (i % 2 == 0);
                SettingsController::updateStore(u);
            }
        } catch (...) {
            ++failures;
        }
    };
    // Both threads run at the same time, each making 25 updateStore calls.
    std::thread a(flip, true), b(flip, false);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    // Both columns end up true. Had a write carried a stale copy of the other column, one of them
    // could have ended false.
    const QVariantMap row = storedRow();
    EXPECT_TRUE(row["is_cosmetique_store"].toBool());  // the last of 25 writes (i = 24) is "on"
    EXPECT_TRUE(row["pos_shared_cashier"].toBool());
}

TEST_F(SettingsControllerTest, QuickFlipsOfAnOptionAreStoredInTheOrderMade)
{
    SettingsProvider provider;
    auto failed = record(provider, &SettingsProvider::storeWriteFailed);
    // i = 0 turns the option on, i = 1 turns it off, and so on up to i = 9, which turns it off.
    for (int i = 0; i < 10; ++i)
        provider.setStoreOption(SettingsProvider::StoreOption::SystemNegative, i % 2 == 0);
    // The payment method write is made last. Waiting for it and then seeing system_negative off
    // shows that the ten flips were applied before it, in the order made.
    provider.setStoreOption(SettingsProvider::StoreOption::DefaultPaymentMethod, QString("cash"));
    ASSERT_TRUE(waitFor([] { return storedRow()["system_negative_default_payment_method"].toString() == "cash"; }, 5000));
    EXPECT_FALSE(storedRow()["system_negative"].toBool()) << "the tenth flip (off) is the one kept";
    EXPECT_EQ(failed->size(), 0);
}

TEST_F(SettingsControllerTest, AFailedSingleFieldWriteIsReported)
{
    SettingsProvider provider;
    auto failed = record(provider, &SettingsProvider::storeWriteFailed);
    // With the row deleted, the single-field write finds nothing to update, and the provider emits
    // storeWriteFailed carrying the error text.
    DatabaseHelper::getNewFreshConnection()->execute("DELETE FROM store_details");
    provider.setStoreOption(SettingsProvider::StoreOption::CosmetiqueStore, true);
    ASSERT_TRUE(waitFor([&] { return failed->size() == 1; }, 5000));
    EXPECT_TRUE(failed->first().contains("No store details found"));
    StoreDetails::ensureTableExists();
}

TEST_F(SettingsControllerTest, AVatRateThatIsNotANumberIsRefusedBeforeAnythingIsWritten)
{
    SettingsProvider provider;
    provider.load();
    // load() finishes asynchronously, so the edits must wait until the provider has stopped
    // loading.
    ASSERT_TRUE(waitFor([&] { return !provider.isLoading(); }, 5000));
    auto refused = record(provider, &SettingsProvider::saveRefused);
    auto finished = record(provider, &SettingsProvider::saveFinished);
    provider.edit([](SettingsDraft& d) {
        d.storeName = "Jamais";
        d.tvaFacture = "19 %x";
    });
    // The refusal is synchronous. Right after save() returns, saveRefused has fired once,
    // saveFinished has not fired, isSaving is false, and the name is still the default "VELMORA".
    provider.save();
    EXPECT_EQ(refused->size(), 1);
    EXPECT_EQ(finished->size(), 0);
    EXPECT_FALSE(provider.isSaving());
    EXPECT_EQ(storedRow()["store_name"].toString(), "VELMORA");
}

TEST_F(SettingsControllerTest, TheSmsKeyLivesInSecureStorage)
{
    // Any key left by an earlier run is removed, so the move from the profile is exercised from
    // the start.
    SecureStorageService::instance().remove(SettingsController::smsApiKeyName());
    // A key left in the profile by an older version moves over once.
    StoreDetailsUpdate legacy;
    legacy.smsApi = "old-key";
    StoreDetails::update(legacy);
    // Reading the key returns the value from the profile, empties the sms_api column and puts the
    // value in secure storage.
    EXPECT_EQ(SettingsController::smsApiKey(), "old-key");
    EXPECT_EQ(storedRow()["sms_api"].toString(), "");
    EXPECT_EQ(SecureStorageService::instance().read(SettingsController::smsApiKeyName()), QString("old-key"));

    // The phone number is trimmed before it is stored, while the key keeps its spaces exactly as
    // typed.
    SettingsController::saveSms("  +213 555 ", " key with spaces ");
    const QVariantMap row = storedRow();
    EXPECT_EQ(row["from_phone"].toString(), "+213 555");
    EXPECT_EQ(row["sms_api"].toString(), "");
    EXPECT_EQ(SettingsController::smsApiKey(), " key with spaces ");
}

TEST_F(SettingsControllerTest, AWipeNamesAndEmptiesEveryTableItReachesAndIsAudited)
{
    auto c = connection();
    // Two clients and one service, then one service_history row linking the lowest client id to
    // the lowest service id.
    c->executeScript("INSERT INTO clients (name) VALUES ('Amine'), ('Sara');"
                     "INSERT INTO services (name, base_price) VALUES ('Réparation', 1000);");
    const qint64 client = c->execute("SELECT MIN(id) FROM clients").scalar().toLongLong();
    const qint64 service = c->execute("SELECT MIN(id) FROM services").scalar().toLongLong();
    c->execute("INSERT INTO service_history (service_id, client_id, service_date, price_charged) VALUES (@s, @c, now(), 500)",
               {{"s", service}, {"c", client}});

    // service_history belongs to neither group by name, but tablesReachedBy(Clients) lists it
    // because it refers to clients.
    const QStringList reached = SettingsController::tablesReachedBy(PurgeGroup::Clients);
    EXPECT_TRUE(reached.contains("clients"));
    EXPECT_TRUE(reached.contains("service_history")) << reached.join(',').toStdString();

    // The audit entry is written asynchronously, so the count is taken first and the wait below
    // looks for growth.
    const qsizetype auditBefore = AuditService::instance().loadEntries().result().size();
    SettingsController::purge(PurgeGroup::Clients);
    EXPECT_EQ(c->execute("SELECT COUNT(*) FROM clients").scalar().toInt(), 0);
    EXPECT_EQ(c->execute("SELECT COUNT(*) FROM service_history").scalar().toInt(), 0);
    EXPECT_GT(c->execute("SELECT COUNT(*) FROM services").scalar().toInt(), 0) << "tables out of reach stay";
    c->execute("INSERT INTO clients (name) VALUES ('Nouveau')");
    // After the wipe, the next insert gets id 1, so the identity sequence was restarted as well.
    EXPECT_EQ(c->execute("SELECT MAX(id) FROM clients").scalar().toInt(), 1) << "ids start again";

    ASSERT_TRUE(waitFor([&] { return AuditService::instance().loadEntries().result().size() > auditBefore; }, 5000));
    // The test reads the newest entry as the first one in the loaded list.
    const AuditLogEntry last = AuditService::instance().loadEntries().result().first();
    EXPECT_EQ(last.action, "data_purge");
    // The cascade detail lists the tables emptied beyond the group's own.
    EXPECT_TRUE(last.details["cascade"].toStringList().contains("service_history"));

    // A group whose tables are partly missing still empties the others.
    EXPECT_NO_THROW(SettingsController::purge(PurgeGroup::Services));
    EXPECT_EQ(c->execute("SELECT COUNT(*) FROM services").scalar().toInt(), 0);
}

TEST_F(SettingsControllerTest, PhoneDataCountsAsImportedAboveFiftyBrands)
{
    auto c = connection();
    // generate_series creates exactly 50 brands, B1 to B50, which is not above the threshold; the
    // 51st brand crosses it.
    c->executeScript("DROP TABLE IF EXISTS phone_brands; CREATE TABLE phone_brands (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
                     "INSERT INTO phone_brands SELECT g, 'B' || g FROM generate_series(1, 50) g;");
    EXPECT_FALSE(SettingsController::isPhoneDataImported());
    c->execute("INSERT INTO phone_brands VALUES (51, 'B51')");
    EXPECT_TRUE(SettingsController::isPhoneDataImported());
    c->executeScript("DROP TABLE phone_brands;");
    // A missing phone_brands table counts as not imported instead of raising an error.
    EXPECT_FALSE(SettingsController::isPhoneDataImported());
    // Without the data files the import reports failure with this fixed message rather than
    // throwing.
    const PhoneImportResult result = SettingsController::importPhoneData();
    EXPECT_FALSE(result.success) << "this installation carries no phone data files";
    EXPECT_EQ(result.message, "Failed to import phone data. Check logs.");
}
