/*
 * Checks the on/off switches of six modules: each one is read from a preference key of its own and
 * falls back to a built-in default when the key is absent. SetUp removes every key and reloads, so
 * each test starts from the defaults. set() must write only the switches it is given and emit
 * changed once.
 */
#include "core/constants/store_features.h"

#include "core/services/shared_preferences_service.h"

#include <gtest/gtest.h>

namespace {

// The six modules whose switches are checked; preferenceKey() turns "pos" into "feature_pos", the
// key the tests also write directly.
const QStringList kModules = {"pos", "hr", "delivery", "services", "facturation", "zakat"};

class StoreFeaturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const QString& module : kModules) prefs().remove(StoreFeatures::preferenceKey(module));
        StoreFeatures::load();
    }
    static SharedPreferencesService& prefs() { return SharedPreferencesService::instance(); }
    static QMap<QString, bool> switches()
    {
        QMap<QString, bool> map;
        for (const QString& module : kModules) map.insert(module, StoreFeatures::isEnabled(module));
        return map;
    }
};

TEST_F(StoreFeaturesTest, MissingKeysGiveTheDefaultsAndStoredFlagsOverrideThem)
{
    const QMap<QString, bool> defaults = {{"pos", true},       {"hr", false},         {"delivery", false},
                                          {"services", false}, {"facturation", true}, {"zakat", false}};
    EXPECT_EQ(switches(), defaults);

    // The keys are written straight into the preferences, so load() is called again before the
    // switches reflect them.
    prefs().setBool("feature_pos", false);
    prefs().setBool("feature_zakat", true);
    StoreFeatures::load();
    EXPECT_FALSE(StoreFeatures::pos());
    EXPECT_TRUE(StoreFeatures::zakat());
    EXPECT_TRUE(StoreFeatures::facturation());
}

TEST_F(StoreFeaturesTest, SetWritesOnlyTheGivenSwitchesAndAnnouncesTheChange)
{
    int changes = 0;
    // The handle is kept so the lambda, which captures a local, can be disconnected from the
    // long-lived instance at the end.
    const auto connection = QObject::connect(&StoreFeatures::instance(), &StoreFeatures::changed, [&] { ++changes; });

    // Only delivery is given, so the other five keys must stay absent instead of being written
    // with their defaults.
    StoreFeatures::set({.delivery = true});

    EXPECT_TRUE(StoreFeatures::delivery());
    EXPECT_EQ(prefs().getBool("feature_delivery"), std::optional<bool>(true));
    for (const QString& module : kModules) {
        if (module == "delivery") continue;
        EXPECT_FALSE(prefs().getBool(StoreFeatures::preferenceKey(module)).has_value()) << module.toStdString();
    }
    EXPECT_EQ(changes, 1);

    StoreFeatures::load();  // a later start reads the same switches
    EXPECT_TRUE(StoreFeatures::delivery());
    // pos is still on because its key was never written and its default is on.
    EXPECT_TRUE(StoreFeatures::pos());
    QObject::disconnect(connection);
}

}  // namespace
