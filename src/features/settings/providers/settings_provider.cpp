/*
 * Owns the settings draft for the screen. load() fills it from the app settings and the stored
 * profile, edit() and editQuietly() change it, and save() writes the profile on the store writer
 * and then applies the app-wide settings on the UI thread. Store options and the background path
 * are written one field at a time through writeStoreFields(), which reports only failures. Every
 * answer from a worker arrives through quill::whenDone on this object's thread, where the flags
 * are cleared and changed() is emitted.
 */
#include "features/settings/providers/settings_provider.h"

#include "core/l10n/app_localizations.h"
#include "core/services/app_settings_service.h"
#include "core/services/audit_service.h"
#include "core/services/error_logger.h"
#include "features/settings/controllers/settings_controller.h"
#include "features/settings/providers/settings_work.h"

#include <QDebug>

SettingsProvider::SettingsProvider(QObject* parent) : QObject(parent) {}

void SettingsProvider::edit(const std::function<void(SettingsDraft&)>& change)
{
    // The change runs before the notification, so listeners read the updated copy.
    change(draft_);
    emit changed();
}

void SettingsProvider::load()
{
    isLoading_ = true;
    emit changed();
    QVariantMap appSettings;
    try {
        // Read on the UI thread before the worker starts; if it throws, the draft is built with an
        // empty map.
        appSettings = AppSettingsService::instance().loadAllAppSettings();
    } catch (const std::exception& e) {
        qWarning().noquote() << "Error loading settings: " + QString::fromUtf8(e.what());
    }
    quill::whenDone(
        settingswork::run(nullptr, [] { return SettingsController::load(); }), this,
        [this, appSettings](const StoredSettings& stored) {
            // The whole draft is rebuilt from the stored profile and the app settings read above.
            draft_ = SettingsDraft::fromStored(stored.profile, appSettings, stored.defaultArchiveRoot, stored.logoFile,
                                               stored.backgroundExists);
            isLoading_ = false;
            emit changed();
            // An empty text means success; the screen shows the error otherwise.
            emit loadFinished(QString());
        },
        [this](const QString& error) {
            qWarning().noquote() << "Error loading settings: " + error + "\n" + ErrorLogger::currentStackTrace();
            isLoading_ = false;
            emit changed();
            emit loadFinished(error);
        });
}

void SettingsProvider::save()
{
    if (isSaving_) return;
    // Checked before anything is written: a VAT text that settingsconv::vat rejects refuses the
    // save, and isSaving_ stays false.
    if (!settingsconv::vat(draft_.tvaFacture)) {
        emit saveRefused(tr3(QStringLiteral("Le taux de TVA doit être un nombre (par exemple 19 ou 9,5)."),
                                     QStringLiteral("The VAT rate must be a number (for example 19 or 9.5)."),
                                     QStringLiteral("يجب أن تكون نسبة الضريبة رقمًا (مثلًا 19 أو 9,5).")));
        return;
    }
    isSaving_ = true;
    emit changed();
    // A copy is saved, so edits made during the write stay in draft_ for the next save.
    const SettingsDraft draft = draft_;
    quill::whenDone(
        settingswork::run(&settingswork::storeWriter(), [draft] { SettingsController::saveStoreProfile(draft); }),
        this,
        [this, draft] {
            // The profile is already stored here; a throw while applying these app settings is
            // reported as a failed save.
            try {
                AppSettingsService& settings = AppSettingsService::instance();
                settings.setLanguage(draft.language);
                settings.setThemeMode(draft.themeMode);
                settings.setPrimaryColor(draft.primaryColor);
                settings.setFontFamily(draft.fontFamily);
                settings.setDocumentArchiveRoot(draft.archiveRoot.trimmed());
                settings.setDocumentArchivePartyFirst(draft.documentArchivePartyFirst);
            } catch (const std::exception& e) {
                isSaving_ = false;
                emit changed();
                emit saveFinished(false, QString::fromUtf8(e.what()));
                return;
            }
            // Logged only once both the profile and the app settings are written.
            AuditService::instance().log(QStringLiteral("settings_update"), QStringLiteral("Updated application settings"),
                                         QStringLiteral("store"), QStringLiteral("settings"),
                                         {{QStringLiteral("storeName"), draft.storeName},
                                          {QStringLiteral("language"), draft.language},
                                          {QStringLiteral("themeMode"), draft.themeMode},
                                          {QStringLiteral("currency"), draft.currency},
                                          {QStringLiteral("documentArchiveRoot"), draft.archiveRoot.trimmed()},
                                          {QStringLiteral("documentArchivePartyFirst"), draft.documentArchivePartyFirst}});
            // A picked logo is now the stored one.
            if (draft_.logoPicked && draft_.logoFile == draft.logoFile) draft_.logoPicked = false;
            // The removal request is consumed only when the saved copy carried it too, so one made
            // during the save waits for the next save.
            if (draft_.clearLogo && draft.clearLogo) draft_.clearLogo = false;
            isSaving_ = false;
            emit changed();
            emit saveFinished(true, QString());
        },
        [this](const QString& error) {
            isSaving_ = false;
            emit changed();
            emit saveFinished(false, error);
        });
}

void SettingsProvider::setStoreOption(StoreOption option, const QVariant& value)
{
    // Only the chosen field is set in the update; the draft and the store change together, without
    // waiting for the save button.
    StoreDetailsUpdate changes;
    switch (option) {
    case StoreOption::CosmetiqueStore:
        draft_.isCosmetiqueStore = value.toBool();
        changes.isCosmetiqueStore = draft_.isCosmetiqueStore;
        break;
    case StoreOption::SystemNegative:
        draft_.systemNegative = value.toBool();
        changes.systemNegative = draft_.systemNegative;
        break;
    case StoreOption::DefaultPaymentMethod:
        draft_.systemNegativeDefaultPaymentMethod = value.toString();
        changes.systemNegativeDefaultPaymentMethod = draft_.systemNegativeDefaultPaymentMethod;
        break;
    case StoreOption::PosSharedCashier:
        draft_.posSharedCashier = value.toBool();
        changes.posSharedCashier = draft_.posSharedCashier;
        break;
    case StoreOption::AutoRemoveMoney:
        draft_.autoRemoveMoneyWhenPurchase = value.toBool();
        changes.autoRemoveMoneyWhenPurchase = draft_.autoRemoveMoneyWhenPurchase;
        break;
    }
    emit changed();
    // Written at once through the store writer, so quick flips are stored in order and the last
    // one wins.
    writeStoreFields(changes);
}

void SettingsProvider::storeBackgroundPath(const QString& path)
{
    StoreDetailsUpdate changes;
    // Writes the path alone; the draft's background fields are not touched.
    changes.backgroundImage = path;
    writeStoreFields(changes);
}

void SettingsProvider::writeStoreFields(const StoreDetailsUpdate& changes)
{
    quill::whenDone(
        settingswork::run(&settingswork::storeWriter(), [changes] { SettingsController::updateStore(changes); }), this,
        [] {},
        [this](const QString& error) {
            // Success is silent; the failure text is in the app's current language, followed by
            // the error.
            emit storeWriteFailed(tr3(QStringLiteral("Échec de l'enregistrement : "),
                                      QStringLiteral("Could not save: "), QStringLiteral("تعذّر الحفظ: "))
                                  + error);
        });
}

bool SettingsProvider::addTypedPhone()
{
    // An empty field adds nothing; the typed text is added as it is and then cleared.
    if (draft_.phoneInput.isEmpty()) return false;
    draft_.phoneNumbers << draft_.phoneInput;
    draft_.phoneInput.clear();
    emit changed();
    return true;
}

void SettingsProvider::removePhone(const QString& number)
{
    // Removes the first matching entry only.
    draft_.phoneNumbers.removeOne(number);
    emit changed();
}
