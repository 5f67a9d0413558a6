/*
 * Implements the settings singleton as thin typed accessors over the shared preferences store, one
 * fixed key per setting. Every setter throws std::runtime_error naming the key when the store
 * reports a failed write, so a lost write reaches the caller. The payroll reminder getters replace
 * stored values outside their ranges with defaults, and the setters clamp before storing.
 * loadAllAppSettings fills each absent setting with its default, and exportableMap turns such a
 * map into the backup form, with the colour as a non-negative 64-bit integer.
 */
#include "core/services/app_settings_service.h"

#include "core/services/shared_preferences_service.h"

#include <stdexcept>

namespace {

// Every accessor looks up the store's singleton on each call; no reference is kept.
SharedPreferencesService& prefs() { return SharedPreferencesService::instance(); }

// Turns a false return from the store into an exception that names the key.
void ensureStored(bool ok, const char* key)
{
    if (!ok) throw std::runtime_error(std::string("Could not store the preference ") + key);
}

}  // namespace

AppSettingsService& AppSettingsService::instance()
{
    // A function-local static, built on the first call; C++ makes that first construction
    // thread-safe.
    static AppSettingsService service;
    return service;
}

std::optional<QString> AppSettingsService::getThemeMode() { return prefs().getString("theme_mode"); }
void AppSettingsService::setThemeMode(const QString& mode) { ensureStored(prefs().setString("theme_mode", mode), "theme_mode"); }

std::optional<quint32> AppSettingsService::getPrimaryColor()
{
    const auto value = prefs().getInt("primary_color");
    if (!value) return std::nullopt;
    // The store holds 64-bit integers; the mask keeps the low 32 bits, so a value stored as -1
    // reads back as 0xFFFFFFFF.
    return quint32(*value & 0xFFFFFFFFLL);
}

// Widened to qint64 before storing, so 0xFF2196F3 is kept as the positive number 4280391411.
void AppSettingsService::setPrimaryColor(quint32 argb) { ensureStored(prefs().setInt("primary_color", qint64(argb)), "primary_color"); }
std::optional<QString> AppSettingsService::getLanguage() { return prefs().getString("language"); }
void AppSettingsService::setLanguage(const QString& code) { ensureStored(prefs().setString("language", code), "language"); }
std::optional<QString> AppSettingsService::getFontFamily() { return prefs().getString("font_family"); }
void AppSettingsService::setFontFamily(const QString& family) { ensureStored(prefs().setString("font_family", family), "font_family"); }
// Returns nullopt when unset; loadAllAppSettings supplies false in that case.
std::optional<bool> AppSettingsService::getPosTableView() { return prefs().getBool("pos_use_table_view"); }
// An absent value means the reminder is enabled.
bool AppSettingsService::getPayrollReminderEnabled() { return prefs().getBool("payroll_reminder_enabled").value_or(true); }
void AppSettingsService::setPayrollReminderEnabled(bool enabled)
{
    ensureStored(prefs().setBool("payroll_reminder_enabled", enabled), "payroll_reminder_enabled");
}

int AppSettingsService::getPayrollReminderDayOfMonth()
{
    const qint64 day = prefs().getInt("payroll_reminder_day_of_month").value_or(28);
    // An absent value gives 28, and a stored value outside 1..31, such as 0 or 40, also reads as
    // 28 rather than being clamped.
    return (day >= 1 && day <= 31) ? int(day) : 28;
}

void AppSettingsService::setPayrollReminderDayOfMonth(int day)
{
    // Clamped before storing, so 0 is stored as 1 and 45 as 31.
    ensureStored(prefs().setInt("payroll_reminder_day_of_month", qBound(1, day, 31)), "payroll_reminder_day_of_month");
}

int AppSettingsService::getPayrollReminderMinutesSinceMidnight()
{
    const qint64 minutes = prefs().getInt("payroll_reminder_minutes").value_or(540);
    // Minutes since midnight: 540 is 09:00 and 1439 is 23:59; a stored value outside 0..1439 reads
    // as 540.
    return (minutes >= 0 && minutes <= 1439) ? int(minutes) : 540;
}

void AppSettingsService::setPayrollReminderMinutesSinceMidnight(int minutes)
{
    // Clamped before storing, so 1500 is stored as 1439 and -5 as 0.
    ensureStored(prefs().setInt("payroll_reminder_minutes", qBound(0, minutes, 1439)), "payroll_reminder_minutes");
}

std::optional<QString> AppSettingsService::getDocumentArchiveRoot() { return prefs().getString("document_archive_root"); }
void AppSettingsService::setDocumentArchiveRoot(const QString& path)
{
    ensureStored(prefs().setString("document_archive_root", path), "document_archive_root");
}
// An absent value means false.
bool AppSettingsService::getDocumentArchivePartyFirst() { return prefs().getBool("document_archive_party_first").value_or(false); }
void AppSettingsService::setDocumentArchivePartyFirst(bool partyFirst)
{
    ensureStored(prefs().setBool("document_archive_party_first", partyFirst), "document_archive_party_first");
}

QDateTime AppSettingsService::payrollReminderInstantFor(const QDate& date)
{
    // Limits the reminder day to the month's length, so a day of 31 falls on the 28th in February
    // 2025 and on the 30th in April.
    const int day = qBound(1, getPayrollReminderDayOfMonth(), date.daysInMonth());
    const int minutes = getPayrollReminderMinutesSinceMidnight();
    // Splits the minutes into hours and minutes, so 540 gives 09:00:00 and 1439 gives 23:59:00, in
    // local time.
    return QDateTime(QDate(date.year(), date.month(), day), QTime(minutes / 60, minutes % 60, 0));
}

QStringList AppSettingsService::settingsKeys()
{
    // The same ten keys that loadAllAppSettings and exportableMap produce.
    return {"themeMode", "primaryColor", "language", "fontFamily", "posTableView", "payrollReminderEnabled",
            "payrollReminderDayOfMonth", "payrollReminderMinutesSinceMidnight", "documentArchiveRoot",
            "documentArchivePartyFirst"};
}

QVariantMap AppSettingsService::loadAllAppSettings()
{
    // The archive root has no default; when absent it becomes an invalid QVariant, not an empty
    // string.
    const auto root = getDocumentArchiveRoot();
    return {
        {"themeMode", getThemeMode().value_or("system")},
        {"primaryColor", QVariant::fromValue<quint32>(getPrimaryColor().value_or(kDefaultPrimaryColor))},
        {"language", getLanguage().value_or("en")},
        {"fontFamily", getFontFamily().value_or("Roboto")},
        {"posTableView", getPosTableView().value_or(false)},
        {"payrollReminderEnabled", getPayrollReminderEnabled()},
        {"payrollReminderDayOfMonth", getPayrollReminderDayOfMonth()},
        {"payrollReminderMinutesSinceMidnight", getPayrollReminderMinutesSinceMidnight()},
        {"documentArchiveRoot", root ? QVariant(*root) : QVariant()},
        {"documentArchivePartyFirst", getDocumentArchivePartyFirst()},
    };
}

QVariantMap AppSettingsService::exportableMap(const QVariantMap& settings)
{
    // A key that is missing or holds a null QVariant takes the fallback; any other value passes
    // through unchanged, whatever its type.
    auto orDefault = [&](const char* key, const QVariant& fallback) {
        const QVariant v = settings.value(key);
        return (v.isValid() && !v.isNull()) ? v : fallback;
    };
    // The colour is converted through toUInt and widened to qint64, so the backup holds it as a
    // non-negative integer.
    const QVariant color = settings.value("primaryColor");
    // documentArchiveRoot is the only entry without a fallback: it is copied as given, and stays
    // invalid when absent.
    return {
        {"themeMode", orDefault("themeMode", "system")},
        {"primaryColor", QVariant::fromValue<qint64>((color.isValid() && !color.isNull()) ? qint64(color.toUInt())
                                                                                         : qint64(kDefaultPrimaryColor))},
        {"language", orDefault("language", "en")},
        {"fontFamily", orDefault("fontFamily", "Roboto")},
        {"posTableView", orDefault("posTableView", false)},
        {"payrollReminderEnabled", orDefault("payrollReminderEnabled", true)},
        {"payrollReminderDayOfMonth", orDefault("payrollReminderDayOfMonth", 28)},
        {"payrollReminderMinutesSinceMidnight", orDefault("payrollReminderMinutesSinceMidnight", 540)},
        {"documentArchiveRoot", settings.value("documentArchiveRoot")},
        {"documentArchivePartyFirst", orDefault("documentArchivePartyFirst", false)},
    };
}
