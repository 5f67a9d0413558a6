#pragma once

#include "core/models/user.h"
#include "ui/widgets/icons.h"

#include <QList>
#include <QString>
#include <optional>

// The pictures of the home screen are those of the shared icon set.
using HomeIcon = ui::Icon;

// The bottom-bar group of an entry in the narrow layout.
enum class NavigationCategory { dashboard, sales, inventory, contacts, system, tools, settings, more };

// One entry of the home navigation; `route` names the screen it shows.
struct NavigationItem
{
    HomeIcon icon = HomeIcon::dashboard;
    QString title;
    QString description;
    QString route;
    QString groupLabel;
    NavigationCategory category = NavigationCategory::more;

    bool operator==(const NavigationItem&) const = default;
};

// Consecutive entries of one group label, in the order of their first entry.
struct NavigationGroup
{
    QString label;
    QList<NavigationItem> items;
};

class HomeNavigation
{
public:
    HomeNavigation() = delete;

    // The 21 entries in the active language, in model order.
    static QList<NavigationItem> allItems();
    // The entry of a route in the active language, when the model has one.
    static std::optional<NavigationItem> itemFor(const QString& route);

    // Routes of an optional module pass only while its switch is on; every
    // other route passes.
    static bool passesModuleCheck(const QString& route);
    // The route passes its module check and the user's permissions (no user
    // counts as a cashier without an id).
    static bool isAllowed(const QString& route, const std::optional<User>& user);
    // The entries the user may see, in model order.
    static QList<NavigationItem> allowedItems(const std::optional<User>& user);

    // Entries whose lower-cased title or description contains the
    // lower-cased query (plain substring, not trimmed); an empty query keeps
    // them all.
    static QList<NavigationItem> filter(const QList<NavigationItem>& items, const QString& query);
    static QList<NavigationGroup> group(const QList<NavigationItem>& items);
};
