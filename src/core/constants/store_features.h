#pragma once

#include <QObject>
#include <QString>
#include <optional>

// Switches given to StoreFeatures::set; an unset switch stays as it is.
struct StoreFeaturesChange
{
    std::optional<bool> pos{};
    std::optional<bool> hr{};
    std::optional<bool> delivery{};
    std::optional<bool> services{};
    std::optional<bool> facturation{};
    std::optional<bool> zakat{};
};

// The switches of the optional modules, kept in the preferences of this PC.
// A module that is off is left out of the home screens' navigation; its data
// and screens stay as they are.
class StoreFeatures : public QObject
{
    Q_OBJECT
public:
    // The object that announces changes of the switches.
    static StoreFeatures& instance();

    static bool pos();
    static bool hr();
    static bool delivery();
    static bool services();
    static bool facturation();
    static bool zakat();
    // The switch of a module key ("pos", "hr", "delivery", "services",
    // "facturation", "zakat"); false for any other key.
    static bool isEnabled(const QString& key);

    // Reads the six switches; a missing key gives its default (point of sale
    // and documents on, the others off). A failed read stops the load and
    // propagates.
    static void load();
    // Stores each given switch, in the order pos, hr, delivery, services,
    // facturation, zakat. A failed write stops there and throws.
    static void set(const StoreFeaturesChange& change);

    static QString preferenceKey(const QString& key);

signals:
    void changed();

private:
    StoreFeatures();
};
