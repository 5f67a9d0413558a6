/*
 * Checks the preferences singleton. Reads of unknown keys return empty, typed setters persist to a
 * file that a separate QSettings in the same format reads back, and keys are case-sensitive.
 * Reading a key as a different type throws, and a later write replaces both value and type.
 */
#include "core/services/shared_preferences_service.h"

#include <gtest/gtest.h>

TEST(SharedPreferences, TypedValuesPersistAndStayDistinct)
{
    auto& prefs = SharedPreferencesService::instance();
    EXPECT_FALSE(prefs.getString("never_written").has_value());
    EXPECT_FALSE(prefs.getBool("never_written").has_value());
    EXPECT_FALSE(prefs.getInt("never_written").has_value());
    EXPECT_FALSE(prefs.getStringList("never_written").has_value());
    // Removing a key that was never written still reports success.
    EXPECT_TRUE(prefs.remove("never_written"));
    EXPECT_FALSE(prefs.getString("never_written").has_value());

    EXPECT_TRUE(prefs.setString("language", "ar"));
    EXPECT_TRUE(prefs.setString("Language", "fr"));
    EXPECT_TRUE(prefs.setBool("online_sync_enabled", false));
    // A value beyond 32 bits checks that integers keep 64-bit range.
    EXPECT_TRUE(prefs.setInt("payroll_reminder_minutes", 9000000000LL));
    // An empty list reads back as present and empty, not as absent.
    EXPECT_TRUE(prefs.setStringList("empty_list", {}));
    // 'b, c' contains a comma, so the list must survive as two items rather than one joined
    // string.
    EXPECT_TRUE(prefs.setStringList("views", {"a", "b, c"}));

    // A second store object reads the same file.
    QSettings reread(SharedPreferencesService::jsonFormat(), QSettings::UserScope, "Quillmark", "preferences");
    EXPECT_EQ(reread.value("language").toString(), "ar");
    EXPECT_EQ(reread.value("Language").toString(), "fr");
    EXPECT_EQ(reread.value("payroll_reminder_minutes").toLongLong(), 9000000000LL);
    EXPECT_EQ(reread.value("views").toStringList(), (QStringList{"a", "b, c"}));

    EXPECT_EQ(prefs.getString("language").value(), "ar");
    EXPECT_EQ(prefs.getBool("online_sync_enabled").value(), false);
    EXPECT_EQ(prefs.getInt("payroll_reminder_minutes").value(), 9000000000LL);
    ASSERT_TRUE(prefs.getStringList("empty_list").has_value());
    EXPECT_TRUE(prefs.getStringList("empty_list")->isEmpty());

    EXPECT_THROW(prefs.getString("payroll_reminder_minutes"), PreferencesError);
    EXPECT_THROW(prefs.getInt("language"), PreferencesError);
    EXPECT_THROW(prefs.getBool("views"), PreferencesError);

    EXPECT_TRUE(prefs.setInt("language", 3));  // a write replaces value and kind
    EXPECT_EQ(prefs.getInt("language").value(), 3);
    EXPECT_TRUE(prefs.remove("language"));
    EXPECT_FALSE(prefs.getInt("language").has_value());
}
