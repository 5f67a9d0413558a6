/*
 * Loads, saves and maintains the store's settings through StoreDetails, secure storage and the
 * database. load gathers the profile, the resolved logo and whether the background image exists.
 * saveStoreProfile stores the logo and background files and then writes one profile update. The
 * SMS key is kept in secure storage, and a key still held in the profile is moved there the first
 * time it is read. Purges truncate fixed groups of tables inside a transaction and record what the
 * foreign-key cascade reaches. The class also imports the phone brand and model tables from
 * bundled SQL and mails an id to the installation's support mailbox.
 */
#include "features/settings/controllers/settings_controller.h"

#include "core/config/installation_settings.h"
#include "core/database/database_helper.h"
#include "core/platform/platform_paths.h"
#include "core/services/audit_service.h"
#include "core/services/error_logger.h"
#include "core/services/mail/transactional_mail_client.h"
#include "core/services/secure_storage_service.h"
#include "core/services/store_logo_service.h"
#include "core/utils/assets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <stdexcept>

namespace {

bool isSafeIdentifier(const QString& name)
{
    // The pattern lets through only letters, digits and underscores, not starting with a digit,
    // because purge pastes table names straight into SQL text.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

QString backgroundTarget()
{
    return PlatformPaths::documentsDir() + QStringLiteral("/store_background.png");
}

bool samePath(const QString& a, const QString& b)
{
    // Paths are compared in absolute form, so a relative path and an absolute path to the same
    // file count as the same.
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

}  // namespace

StoredSettings SettingsController::load()
{
    // StoreDetails is initialised before current() is read.
    StoreDetails::initialize();
    StoredSettings stored;
    stored.profile = StoreDetails::current();
    stored.defaultArchiveRoot = defaultArchiveRootPath();
    try {
        // A failure here leaves logoFile at its default, while the rest of the settings still
        // load.
        stored.logoFile = StoreLogoService::resolveFile(stored.profile.logoPath.value_or(QString()));
    } catch (const std::exception& e) {
        // A logo that cannot be fetched is shown as none; the stored path stays.
        ErrorLogger::logError(e, QStringLiteral("SettingsScreen._loadSettings.logo"));
    }
    const QString background = stored.profile.backgroundImage;
    // An empty path or a path that is not a regular file, such as a directory, is reported as
    // having no background.
    stored.backgroundExists = !background.isEmpty() && QFileInfo(background).isFile();
    return stored;
}

QString SettingsController::defaultArchiveRootPath()
{
    const QString path = PlatformPaths::documentsDir() + QStringLiteral("/Quillmark Archive");
    // Reading the default path also creates the folder; mkpath's result is not checked.
    QDir().mkpath(path);
    return path;
}

void SettingsController::saveStoreProfile(const SettingsDraft& draft)
{
    StoreDetailsUpdate update = draft.storeUpdate();
    const StoreProfile stored = StoreDetails::current();

    if (draft.clearLogo) {
        StoreLogoService::remove(stored.logoPath.value_or(QString()));
        update.clearLogo = true;
    } else if (draft.logoPicked && !draft.logoFile.isEmpty()) {
        // Only a newly picked file is persisted, and the path that comes back is what gets stored.
        update.logoPath = StoreLogoService::persist(draft.logoFile);
    }
    // The loaded logo, untouched, keeps its stored path: nothing is copied.

    if (!draft.backgroundImageFile.isEmpty()) {
        const QString target = backgroundTarget();
        // When the draft already points at the stored background, nothing is copied, but the path
        // is still written below.
        if (!samePath(draft.backgroundImageFile, target)) {
            if (!QFileInfo(draft.backgroundImageFile).isFile())
                throw std::runtime_error(
                    QStringLiteral("Background image not found: %1").arg(draft.backgroundImageFile).toStdString());
            // The image is copied to a staging file first, so a failed copy leaves the current
            // background in place.
            const QString staging = target + QStringLiteral(".new");
            // QFile::copy does not overwrite an existing file, so any leftover staging file is
            // removed first.
            QFile::remove(staging);
            if (!QFile::copy(draft.backgroundImageFile, staging))
                throw std::runtime_error(
                    QStringLiteral("Failed to copy the background image %1").arg(draft.backgroundImageFile).toStdString());
            // QFile::rename does not replace an existing file either, so the old background is
            // removed just before the rename.
            QFile::remove(target);
            if (!QFile::rename(staging, target)) {
                QFile::remove(staging);
                throw std::runtime_error(QStringLiteral("Failed to store the background image at %1").arg(target).toStdString());
            }
        }
        update.backgroundImage = target;
    } else {
        // Without a chosen file, the text from the draft is stored as it is.
        update.backgroundImage = draft.backgroundImageText;
    }
    StoreDetails::update(update);
}

void SettingsController::updateStore(const StoreDetailsUpdate& changes)
{
    StoreDetails::update(changes);
}

QString SettingsController::smsApiKeyName()
{
    return QStringLiteral("sms_api_key");
}

QString SettingsController::smsApiKey()
{
    SecureStorageService& secure = SecureStorageService::instance();
    // The secure store takes precedence. The profile's smsApi field is read only when the secure
    // store has no entry.
    if (const std::optional<QString> key = secure.read(smsApiKeyName())) return *key;
    const QString legacy = StoreDetails::current().smsApi;
    if (legacy.isEmpty()) return {};
    // A key found in the profile is moved into secure storage and then blanked in the profile, so
    // later calls read it from secure storage. An empty profile value writes nothing.
    secure.write(smsApiKeyName(), legacy);
    StoreDetailsUpdate cleared;
    cleared.smsApi = QString();
    StoreDetails::update(cleared);
    return legacy;
}

void SettingsController::saveSms(const QString& senderNumber, const QString& apiKey)
{
    // The key is written even when it is empty, which replaces whatever was stored before.
    SecureStorageService::instance().write(smsApiKeyName(), apiKey);
    StoreDetailsUpdate changes;
    changes.fromPhone = senderNumber.trimmed();
    changes.smsApi = QString();  // never kept in the profile
    StoreDetails::update(changes);
}

void SettingsController::enableDailyReports(const QList<EmailRecipient>& recipients, const QTime& time)
{
    StoreDetailsUpdate changes;
    changes.autoSendEmailsEnabled = true;
    // Only the hour and minute of time are kept, with seconds dropped. The day is fixed, so the
    // stored value carries just the time of day.
    changes.sheduleTimeToSendEmails = QDateTime(QDate(2000, 1, 1), QTime(time.hour(), time.minute()));
    changes.recipientsEmails = EmailRecipient::toList(recipients);
    StoreDetails::update(changes);
}

void SettingsController::disableDailyReports()
{
    StoreDetailsUpdate changes;
    changes.autoSendEmailsEnabled = false;
    StoreDetails::update(changes);
}

void SettingsController::storeRecipients(const QList<EmailRecipient>& recipients)
{
    StoreDetailsUpdate changes;
    changes.recipientsEmails = EmailRecipient::toList(recipients);
    StoreDetails::update(changes);
}

QStringList SettingsController::purgeTables(PurgeGroup group)
{
    switch (group) {
    case PurgeGroup::Transactions:
        return {"transaction_items", "transactions", "cash_register_transactions"};
    case PurgeGroup::Products:
        return {"product_depot_stock", "collisage_levels", "product_variants", "product_batches",
                "price_history",       "stock_history",    "stock_transfers",  "products"};
    case PurgeGroup::Clients:
        return {"clients"};
    case PurgeGroup::Fournisseurs:
        return {"fournisseur_payment_installments", "fournisseur_payment_plans", "fournisseur_transactions",
                "fournisseurs"};
    case PurgeGroup::Services:
        return {"service_reviews", "service_history", "service_appointments", "service_templates", "services"};
    }
    // An enum value with no case above gives an empty list.
    return {};
}

QStringList SettingsController::tablesReachedBy(PurgeGroup group)
{
    // Starting from the group's ordinary and partitioned tables in the current schema, the query
    // keeps adding every table whose foreign key points at a table already reached. That is the
    // set a TRUNCATE CASCADE would also empty. UNION drops repeated tables, which stops the
    // recursion when references loop.
    const QueryResult rows = DatabaseHelper::getConnection()->execute(
        QStringLiteral("WITH RECURSIVE reached(oid) AS ("
                       "  SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                       "   WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p')"
                       "     AND c.relname = ANY (string_to_array(@names, ','))"
                       "  UNION"
                       "  SELECT con.conrelid FROM pg_constraint con JOIN reached r ON con.confrelid = r.oid"
                       "   WHERE con.contype = 'f')"
                       " SELECT c.relname FROM reached r JOIN pg_class c ON c.oid = r.oid ORDER BY c.relname"),
        {{QStringLiteral("names"), purgeTables(group).join(QLatin1Char(','))}});
    QStringList out;
    for (const QVariantMap& row : rows.rows) out << row.value(QStringLiteral("relname")).toString();
    return out;
}

void SettingsController::purge(PurgeGroup group)
{
    if (!DatabaseHelper::ping()) throw std::runtime_error("Database is not available");
    const QStringList tables = purgeTables(group);
    // The reached set is worked out before anything is truncated, so the audit entry can record
    // it.
    const QStringList reached = tablesReachedBy(group);
    auto connection = DatabaseHelper::getConnection();
    QStringList emptied;
    connection->transaction([&](PgConnection& c) {
        for (const QString& table : tables) {
            // A name that fails the identifier check is skipped rather than put into the SQL.
            if (!isSafeIdentifier(table)) continue;
            const QVariant exists =
                c.execute(QStringLiteral("SELECT to_regclass(@name) IS NOT NULL"), {{QStringLiteral("name"), table}})
                    .scalar();
            // Tables that do not exist in this database are skipped, so the TRUNCATE never fails
            // on a missing table.
            if (!exists.toBool()) continue;
            // RESTART IDENTITY resets the table's sequences, and CASCADE also empties every table
            // that references it.
            c.execute(QStringLiteral("TRUNCATE TABLE %1 RESTART IDENTITY CASCADE").arg(table));
            emptied << table;
        }
    });
    // Only tables that were actually truncated have their id sequences repaired.
    DatabaseHelper::repairSerialIdSequences(emptied);
    AuditService::instance().log(QStringLiteral("data_purge"),
                                 QStringLiteral("Deleted every row of %1").arg(tables.join(QStringLiteral(", "))),
                                 tables.last(), QStringLiteral("database"),
                                 {{QStringLiteral("tables"), emptied}, {QStringLiteral("cascade"), reached}});
}

bool SettingsController::isPhoneDataImported()
{
    try {
        // The data counts as imported only when there are more than 50 brands. Any query error,
        // such as a missing table, counts as not imported.
        return DatabaseHelper::getConnection()
                   ->execute(QStringLiteral("SELECT COUNT(*) FROM phone_brands"))
                   .scalar()
                   .toLongLong()
               > 50;
    } catch (const std::exception& e) {
        qWarning().noquote() << "Error checking phone data: " + QString::fromUtf8(e.what());
        return false;
    }
}

PhoneImportResult SettingsController::importPhoneData()
{
    PhoneImportResult result;
    try {
        const QString brands = Assets::readText(QStringLiteral("assets/phones/brands.sql"));
        const QString models = Assets::readText(QStringLiteral("assets/phones/models.sql"));
        // The files are checked before the transaction starts, so missing assets never reach the
        // DROP statements.
        if (brands.trimmed().isEmpty() || models.trimmed().isEmpty())
            throw std::runtime_error("The phone data files are missing from this installation");
        DatabaseHelper::getConnection()->transaction([&](PgConnection& c) {
            // The old tables are dropped in the same transaction callback that recreates them from
            // the two scripts, models before brands.
            c.executeScript(QStringLiteral("DROP TABLE IF EXISTS phone_models; DROP TABLE IF EXISTS phone_brands;"));
            c.executeScript(brands);
            c.executeScript(models);
        });
        result.success = true;
        result.message = QStringLiteral("Phone brands and models imported successfully!");
    } catch (const std::exception& e) {
        ErrorLogger::logError(e, QStringLiteral("PhoneModelsImportService.checkAndImportIfNeeded"));
        // Details of the failure go only to the error log; the caller gets a generic message with
        // success left false.
        result.message = QStringLiteral("Failed to import phone data. Check logs.");
    }
    return result;
}

bool SettingsController::sendAnyDeskId(const QString& id, const QString& storeName, const QString& userName,
                                       QString* error)
{
    const QString mailbox = InstallationSettings::instance().value(QStringLiteral("mail/support_email")).trimmed();
    if (mailbox.isEmpty()) {
        // error is optional, and it is only written when the caller passes a pointer.
        if (error) *error = QStringLiteral("No support mailbox is set up for this installation");
        return false;
    }
    MailMessage message;
    message.from = {TransactionalMailClient::defaultSender().email, QStringLiteral("Quillmark")};
    message.to = {{mailbox, QStringLiteral("Support Team")}};
    message.subject = QStringLiteral("AnyDesk ID Submission");
    message.textPart = QStringLiteral("AnyDesk ID: ") + id + QStringLiteral("\nStore: ") + storeName
                       + QStringLiteral("\nUser: ") + (userName.isEmpty() ? QStringLiteral("not found") : userName);
    // The id is HTML-escaped in the HTML part, while the text part uses the raw values.
    message.htmlPart = QStringLiteral("<p><strong>AnyDesk ID: ") + id.toHtmlEscaped() + QStringLiteral("</strong></p>");
    const MailSendResult result = TransactionalMailClient(10000).send(message);
    // error is filled only when the status is 0. Only status 200 or 201 counts as sent.
    if (result.status == 0 && error) *error = result.error;
    return result.status == 200 || result.status == 201;
}
