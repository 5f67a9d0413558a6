/*
 * Checks the defaults, range checks and clamping of the app settings kept in the shared
 * preferences store. Each test first removes the ten stored keys so that reads start from an empty
 * store. The service stores snake_case keys, while its bulk map uses camelCase names.
 */
#include "core/services/app_settings_service.h"
#include "core/services/shared_preferences_service.h"

#include <gtest/gtest.h>

namespace {

void clearAppSettings()
{
    auto& prefs = SharedPreferencesService::instance();
    for (const char* key : {"theme_mode", "primary_color", "language", "font_family", "pos_use_table_view",
                            "payroll_reminder_enabled", "payroll_reminder_day_of_month", "payroll_reminder_minutes",
                            "document_archive_root", "document_archive_party_first"})
        prefs.remove(key);
}

}  // namespace

TEST(AppSettings, DefaultsOfAnEmptyStore)
{
    clearAppSettings();
    const QVariantMap m = AppSettingsService::instance().loadAllAppSettings();
    EXPECT_EQ(m["themeMode"].toString(), "system");
    // With no stored keys, every value here comes from the service's defaults; 540 minutes since
    // midnight is 09:00.
    EXPECT_EQ(m["primaryColor"].toUInt(), 0xFF2196F3u);
    EXPECT_EQ(m["language"].toString(), "en");
    EXPECT_EQ(m["fontFamily"].toString(), "Roboto");
    EXPECT_FALSE(m["posTableView"].toBool());
    EXPECT_TRUE(m["payrollReminderEnabled"].toBool());
    EXPECT_EQ(m["payrollReminderDayOfMonth"].toInt(), 28);
    EXPECT_EQ(m["payrollReminderMinutesSinceMidnight"].toInt(), 540);
    EXPECT_TRUE(m["documentArchiveRoot"].isNull());
    EXPECT_FALSE(m["documentArchivePartyFirst"].toBool());
    EXPECT_EQ(AppSettingsService::settingsKeys().size(), 10);

    // Exporting an empty map still yields the defaults, and the color comes out as a plain
    // integer: 4280391411 is 0xFF2196F3 in decimal.
    const QVariantMap exported = AppSettingsService::exportableMap({});
    EXPECT_EQ(exported["primaryColor"].toLongLong(), 4280391411LL);
    EXPECT_EQ(exported["themeMode"].toString(), "system");
}

TEST(AppSettings, PayrollValuesAreClampedAndDefaulted)
{
    clearAppSettings();
    auto& settings = AppSettingsService::instance();
    auto& prefs = SharedPreferencesService::instance();
    // Stored days outside 1..31 (0 and 32) read back as the default 28, while 31 is kept even
    // though some months are shorter.
    const struct { qint64 stored; int read; } days[] = {{0, 28}, {32, 28}, {15, 15}, {31, 31}};
    for (const auto& c : days) {
        prefs.setInt("payroll_reminder_day_of_month", c.stored);
        EXPECT_EQ(settings.getPayrollReminderDayOfMonth(), c.read) << c.stored;
    }
    // Out-of-range writes are clamped rather than rejected: 40 is stored as 31 and 0 as 1.
    settings.setPayrollReminderDayOfMonth(40);
    EXPECT_EQ(prefs.getInt("payroll_reminder_day_of_month").value(), 31);
    settings.setPayrollReminderDayOfMonth(0);
    EXPECT_EQ(prefs.getInt("payroll_reminder_day_of_month").value(), 1);
    // 1440 is one past the last minute of a day, so the read falls back to 540. A negative write
    // is clamped to 0.
    prefs.setInt("payroll_reminder_minutes", 1440);
    EXPECT_EQ(settings.getPayrollReminderMinutesSinceMidnight(), 540);
    settings.setPayrollReminderMinutesSinceMidnight(-5);
    EXPECT_EQ(prefs.getInt("payroll_reminder_minutes").value(), 0);

    settings.setPayrollReminderDayOfMonth(31);
    settings.setPayrollReminderMinutesSinceMidnight(1439);
    // Day 31 is capped at the month's last day, giving February 28 in 2025 and April 30. Minute
    // 1439 gives 23:59.
    EXPECT_EQ(settings.payrollReminderInstantFor(QDate(2025, 2, 10)), QDateTime(QDate(2025, 2, 28), QTime(23, 59, 0)));
    EXPECT_EQ(settings.payrollReminderInstantFor(QDate(2024, 4, 1)), QDateTime(QDate(2024, 4, 30), QTime(23, 59, 0)));

    // A color with its top bit set must round-trip unchanged through the integer store.
    settings.setPrimaryColor(0x80112233u);
    EXPECT_EQ(settings.getPrimaryColor().value(), 0x80112233u);
}
