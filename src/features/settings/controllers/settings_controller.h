#pragma once

#include "core/constants/store_details.h"
#include "features/settings/models/email_recipient.h"
#include "features/settings/models/settings_draft.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariantMap>

// What the settings screen reads when it opens, besides the application
// settings (those are read on the UI thread, where the preferences live).
struct StoredSettings
{
    StoreProfile profile;
    QString defaultArchiveRoot;
    QString logoFile;  // the local logo file, or empty
    bool backgroundExists = false;
};

// The groups of business tables that the danger zone empties.
enum class PurgeGroup { Transactions, Products, Clients, Fournisseurs, Services };

struct PhoneImportResult
{
    bool success = false;
    bool alreadyImported = false;
    QString message;
};

// The work of the settings pages on the store profile, files and database.
// Every operation blocks: call them on a worker.
class SettingsController
{
public:
    SettingsController() = delete;

    static StoredSettings load();
    // The folder "Quillmark Archive" in the documents folder, created when
    // missing.
    static QString defaultArchiveRootPath();
    // The store part of the common save: the logo file, the background copy
    // and one update of every store field of the draft. Throws on failure.
    static void saveStoreProfile(const SettingsDraft& draft);
    // One update with only the given fields.
    static void updateStore(const StoreDetailsUpdate& changes);

    // The secure-storage key of the SMS gateway key.
    static QString smsApiKeyName();
    // The SMS gateway key; one left in the store profile by an older
    // version moves to secure storage first.
    static QString smsApiKey();
    static void saveSms(const QString& senderNumber, const QString& apiKey);

    static void enableDailyReports(const QList<EmailRecipient>& recipients, const QTime& time);
    static void disableDailyReports();
    static void storeRecipients(const QList<EmailRecipient>& recipients);

    // The tables a group empties, in order.
    static QStringList purgeTables(PurgeGroup group);
    // Every existing table that emptying the group empties: its own tables
    // and all those that reference them through foreign keys, sorted.
    static QStringList tablesReachedBy(PurgeGroup group);
    // Empties the group in one transaction (TRUNCATE ... RESTART IDENTITY
    // CASCADE, missing tables skipped), realigns the id sequences and
    // writes an audit entry. Throws "Database is not available" when the
    // database does not answer.
    static void purge(PurgeGroup group);

    static bool isPhoneDataImported();
    static PhoneImportResult importPhoneData();

    // Mails the AnyDesk ID to the support mailbox of the installation's mail
    // settings; true when the mail service accepted it. `error` gets the
    // reason of a failure without an answer.
    static bool sendAnyDeskId(const QString& id, const QString& storeName, const QString& userName,
                              QString* error = nullptr);
};
