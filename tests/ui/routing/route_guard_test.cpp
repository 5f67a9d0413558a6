/*
 * Checks RouteGuard::decide against a table of route, login state, module switches and runtime
 * grant, each row expecting Open, Login or Denied. Each row rebuilds the switches from one
 * baseline, applies its own tweak, publishes them through StoreFeatures::set, builds a user with
 * id 42 when a role is given, and clears the runtime permissions before optionally granting one
 * key. Switches and permissions are process-wide, so both are restored after the loop and later
 * tests start from the baseline.
 */
#include "core/constants/store_features.h"
#include "core/permissions/app_permission_service.h"
#include "core/permissions/permission_keys.h"
#include "ui/routing/route_guard.h"

#include <gtest/gtest.h>

namespace {

// Baseline with only pos and facturation on; rows that expect zakat, services or orders to be
// denied rely on those being off unless the row's tweak turns them on.
StoreFeaturesChange defaultSwitches()
{
    StoreFeaturesChange change;
    change.pos = true;
    change.hr = false;
    change.delivery = false;
    change.services = false;
    change.facturation = true;
    change.zakat = false;
    return change;
}

// Gives the failure message a readable word; the trailing "?" covers values outside the three
// enumerators.
const char* nameOf(RouteAccess access)
{
    switch (access) {
    case RouteAccess::Open: return "open";
    case RouteAccess::Login: return "login";
    case RouteAccess::Denied: return "denied";
    }
    return "?";
}

}  // namespace

TEST(RouteGuard, DecisionsByRouteRoleAndSwitches)
{
    using A = RouteAccess;
    // A row holds the route, the role of the logged-in user (none for nobody), a tweak applied on
    // top of defaultSwitches, an optional permission key granted at runtime to user 42, and the
    // expected decision.
    struct Case
    {
        const char* route;
        std::optional<QString> role;  // none: nobody logged in
        std::function<void(StoreFeaturesChange&)> switches;
        std::optional<QString> grantedOverride;
        RouteAccess expected;
    };
    const auto none = std::nullopt;
    // Leaves the baseline switches as they are.
    const auto defaults = [](StoreFeaturesChange&) {};
    const Case cases[] = {
        // Public routes, whoever asks.
        {"/login", none, defaults, none, A::Open},
        {"/forgot-password", none, defaults, none, A::Open},
        {"/change-password", none, defaults, none, A::Open},
        {"/deviceNotActivated", none, defaults, none, A::Open},
        {"/mobile-login", none, defaults, none, A::Open},
        // Nobody logged in: the login, not the cashier's rights.
        {"/home", none, defaults, none, A::Login},
        {"/pos", none, defaults, none, A::Login},
        {"/settings", none, defaults, none, A::Login},
        // Keys of the role.
        {"/home", QString("cashier"), defaults, none, A::Open},
        {"/pos", QString("cashier"), defaults, none, A::Open},
        {"/settings", QString("cashier"), defaults, none, A::Denied},
        {"/settings", QString("admin"), defaults, none, A::Open},
        {"/posManagement", QString("cashier"), defaults, none, A::Denied},
        {"/users", QString(" Caissier "), defaults, none, A::Denied},
        {"/categories", QString("stock_keeper"), defaults, none, A::Denied},
        {"/home", QString("stock_keeper"), defaults, none, A::Open},
        {"/settings", QString("cashier"), defaults, QString(PermissionKeys::setViewView), A::Open},
        // Module switches.
        {"/pos", QString("admin"), [](StoreFeaturesChange& c) { c.pos = false; }, none, A::Denied},
        {"/transaction-history", QString("cashier"), [](StoreFeaturesChange& c) { c.pos = false; }, none, A::Denied},
        {"/zakat", QString("admin"), defaults, none, A::Denied},
        {"/zakat", QString("admin"), [](StoreFeaturesChange& c) { c.zakat = true; }, none, A::Open},
        {"/services", QString("cashier"), defaults, none, A::Denied},
        {"/services", QString("cashier"), [](StoreFeaturesChange& c) { c.services = true; }, none, A::Open},
        {"/service-pos", QString("cashier"), [](StoreFeaturesChange& c) { c.services = true; }, none, A::Denied},
        {"/orders", QString("admin"), defaults, none, A::Denied},
        {"/facturation", QString("cashier"), [](StoreFeaturesChange& c) { c.facturation = false; }, none, A::Denied},
        // A switch is no excuse to skip the login.
        {"/zakat", none, [](StoreFeaturesChange& c) { c.zakat = true; }, none, A::Login},
    };
    for (const Case& c : cases) {
        // Starting from the baseline on every pass keeps one row's tweak from leaking into the
        // next.
        StoreFeaturesChange switches = defaultSwitches();
        c.switches(switches);
        StoreFeatures::set(switches);
        std::optional<User> user;
        if (c.role) {
            user = User();
            // The id has to match the 42 that the runtime grant below is keyed by.
            user->id = 42;
            user->role = *c.role;
        }
        // Cleared on every pass so a grant from an earlier row never carries over.
        AppPermissionService::clearRuntimePermissions();
        // Grants the single key to user 42 only; with setViewView a cashier opens /settings, which
        // is otherwise Denied.
        if (c.grantedOverride) AppPermissionService::replaceRuntimePermissions({}, {{42, {{*c.grantedOverride, true}}}});
        const RouteAccess access = RouteGuard::decide(c.route, user);
        EXPECT_EQ(access, c.expected) << c.route << " as " << (c.role ? c.role->toStdString() : "nobody") << ": "
                                      << nameOf(access);
    }
    AppPermissionService::clearRuntimePermissions();
    StoreFeatures::set(defaultSwitches());
}
