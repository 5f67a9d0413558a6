/*
 * Keeps six module switches in a static array of atomics, each with its default and its preference
 * key "feature_<key>". The getters read the array by fixed index, so its order must stay pos, hr,
 * delivery, services, facturation, zakat, which is also the order of the fields that set walks.
 * load fills the array from the preferences and set writes memory first, then the preference. Both
 * emit changed on the singleton once when any switch flipped, even when a later step throws.
 */
#include "core/constants/store_features.h"

#include "core/services/shared_preferences_service.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <stdexcept>

namespace {

struct Switch
{
    const char* key;
    bool fallback;
    std::atomic<bool> value;
};

// In the order in which they are read and written.
Switch switches[] = {
    {"pos", true, true},
    {"hr", false, false},
    {"delivery", false, false},
    {"services", false, false},
    {"facturation", true, true},
    {"zakat", false, false},
};

Switch* find(const QString& key)
{
    for (Switch& s : switches)
        if (key == QLatin1String(s.key)) return &s;
    return nullptr;
}

}  // namespace

// The instance may be built on a worker thread at its first call; moving it gives it the
// application thread's affinity.
StoreFeatures::StoreFeatures()
{
    if (QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
}

StoreFeatures& StoreFeatures::instance()
{
    // Allocated once and never deleted, so the reference stays valid until the process exits.
    static StoreFeatures* features = new StoreFeatures();
    return *features;
}

bool StoreFeatures::pos() { return switches[0].value.load(); }
bool StoreFeatures::hr() { return switches[1].value.load(); }
bool StoreFeatures::delivery() { return switches[2].value.load(); }
bool StoreFeatures::services() { return switches[3].value.load(); }
bool StoreFeatures::facturation() { return switches[4].value.load(); }
bool StoreFeatures::zakat() { return switches[5].value.load(); }

bool StoreFeatures::isEnabled(const QString& key)
{
    const Switch* s = find(key);
    return s && s->value.load();
}

QString StoreFeatures::preferenceKey(const QString& key)
{
    return QStringLiteral("feature_") + key;
}

void StoreFeatures::load()
{
    bool any = false;
    auto& preferences = SharedPreferencesService::instance();
    try {
        for (Switch& s : switches) {
            const bool value = preferences.getBool(preferenceKey(QLatin1String(s.key))).value_or(s.fallback);
            // exchange returns the old value, so a load that finds the values already in memory
            // emits nothing.
            if (s.value.exchange(value) != value) any = true;
        }
    } catch (...) {
        if (any) emit instance().changed();
        throw;
    }
    if (any) emit instance().changed();
}

void StoreFeatures::set(const StoreFeaturesChange& change)
{
    const std::optional<bool> given[] = {change.pos, change.hr, change.delivery,
                                         change.services, change.facturation, change.zakat};
    bool any = false;
    auto& preferences = SharedPreferencesService::instance();
    try {
        for (int n = 0; n < 6; ++n) {
            if (!given[n]) continue;
            Switch& s = switches[n];
            // A switch changed here still counts toward the changed signal when a later write
            // throws.
            if (s.value.exchange(*given[n]) != *given[n]) any = true;
            const QString key = preferenceKey(QLatin1String(s.key));
            if (!preferences.setBool(key, *given[n]))
                throw std::runtime_error(QStringLiteral("Failed to store the preference %1").arg(key).toStdString());
        }
    } catch (...) {
        if (any) emit instance().changed();
        throw;
    }
    if (any) emit instance().changed();
}
