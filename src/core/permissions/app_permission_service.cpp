/*
 * Answers permission questions from two session-wide tables: the role maps in force and the
 * per-user override maps. can checks the user's override for the key, then the loaded map of the
 * normalised role, then the built-in baseline of admin, manager or cashier, and refuses anything
 * else. canForUser, canAccessRoute and the generated named checks all end in can.
 * replaceRuntimePermissions swaps both tables whole, and clearRuntimePermissions empties them,
 * which leaves only the baselines to decide.
 */
#include "core/permissions/app_permission_service.h"

#include "core/permissions/permission_catalog.h"
#include "core/permissions/permission_keys.h"

// A function-local static is built on first use, so it does not depend on the order in which other
// translation units initialise.
QHash<QString, PermissionMap>& AppPermissionService::runtimeRolePermissions()
{
    static QHash<QString, PermissionMap> maps;
    return maps;
}

QHash<qint64, PermissionMap>& AppPermissionService::runtimeUserOverrides()
{
    static QHash<qint64, PermissionMap> maps;
    return maps;
}

QString AppPermissionService::normalizeRole(const QString& role)
{
    return normalizeCatalogRole(role);
}

bool AppPermissionService::can(const QString& key, const QString& role, std::optional<qint64> userId)
{
    // An override counts only when it holds the key, so it can grant or deny that key; for
    // example, a cashier whose role lacks a key but whose override maps it to true is allowed.
    if (userId) {
        const auto overrides = runtimeUserOverrides().constFind(*userId);
        if (overrides != runtimeUserOverrides().cend() && overrides->contains(key))
            return overrides->value(key, false);
    }
    const QString id = normalizeRole(role);
    const auto loaded = runtimeRolePermissions().constFind(id);
    // A loaded role map is final: a key missing from it gives false and the baseline is not
    // consulted.
    if (loaded != runtimeRolePermissions().cend()) return loaded->value(key, false);
    // The baselines never change: build them once.
    static const PermissionMap admin = buildAdminPerms();
    static const PermissionMap manager = buildManagerPerms();
    static const PermissionMap cashier = buildCashierPerms();
    if (id == QLatin1String("admin")) return admin.value(key, false);
    if (id == QLatin1String("manager")) return manager.value(key, false);
    if (id == QLatin1String("cashier")) return cashier.value(key, false);
    return false;  // the blank baseline of a custom role
}

bool AppPermissionService::canForUser(const std::optional<User>& user, const QString& key)
{
    // With no user, every key is refused.
    if (!user) return false;
    return can(key, user->role, user->id);
}

bool AppPermissionService::canAccessRoute(const QString& route, const QString& role, std::optional<qint64> userId)
{
    const std::optional<QString> key = routePermissionKey(route);
    // A route with no permission key is open to any role.
    if (!key) return true;
    return can(*key, role, userId);
}

bool AppPermissionService::isPublicRoute(const QString& route)
{
    // Exact comparison: "/login/" or "/login?x" does not match.
    return route == QLatin1String("/login") || route == QLatin1String("/mobile-login")
           || route == QLatin1String("/forgot-password") || route == QLatin1String("/change-password")
           || route == QLatin1String("/deviceNotActivated");
}

bool AppPermissionService::isAdmin(const QString& role)
{
    return normalizeRole(role) == QLatin1String("admin");
}

bool AppPermissionService::isCashier(const QString& role)
{
    return normalizeRole(role) == QLatin1String("cashier");
}

void AppPermissionService::replaceRuntimePermissions(const QMap<QString, PermissionMap>& rolePermissions,
                                                     const QMap<qint64, PermissionMap>& userOverrides)
{
    // Keys are normalised in the QMap's key order, so the later one wins; "caissier" sorts before
    // "cashier", so the map given under "cashier" is kept.
    QHash<QString, PermissionMap> roles;
    for (auto it = rolePermissions.cbegin(); it != rolePermissions.cend(); ++it)
        roles.insert(normalizeRole(it.key()), it.value());
    QHash<qint64, PermissionMap> users;
    for (auto it = userOverrides.cbegin(); it != userOverrides.cend(); ++it) users.insert(it.key(), it.value());
    // Both tables are replaced whole, so a role or user missing from the new maps falls back to
    // the next level of can.
    runtimeRolePermissions() = roles;
    runtimeUserOverrides() = users;
}

void AppPermissionService::clearRuntimePermissions()
{
    runtimeRolePermissions().clear();
    runtimeUserOverrides().clear();
}

QString AppPermissionService::deniedMessage(const QString& action)
{
    return QStringLiteral("You do not have permission to ") + action + QStringLiteral(" with this account.");
}

QString AppPermissionService::roleDisplayName(const QString& role)
{
    // Any role outside the three built-in ones is shown as "Restricted".
    const QString id = normalizeRole(role);
    if (id == QLatin1String("admin")) return QStringLiteral("Admin");
    if (id == QLatin1String("manager")) return QStringLiteral("Manager");
    if (id == QLatin1String("cashier")) return QStringLiteral("Cashier");
    return QStringLiteral("Restricted");
}

// Each use defines one static member that calls canForUser with a fixed key, so a missing user is
// refused.
#define QUILL_NAMED_CHECK(name, key) \
    bool AppPermissionService::name(const std::optional<User>& user) { return canForUser(user, PermissionKeys::key); }

QUILL_NAMED_CHECK(canViewStatisticsDashboard, anaStatsView)
QUILL_NAMED_CHECK(canAccessCashRegister, cashHistoryView)
QUILL_NAMED_CHECK(canManageCashRegister, cashOpenAdd)
QUILL_NAMED_CHECK(canViewInventory, invViewView)
QUILL_NAMED_CHECK(canAdjustInventory, invAdjustEdit)
QUILL_NAMED_CHECK(canManageDepots, invManageEdit)
QUILL_NAMED_CHECK(canCreateProducts, productsCreateAdd)
QUILL_NAMED_CHECK(canEditProducts, productsUpdateEdit)
QUILL_NAMED_CHECK(canDeleteProducts, productsRemoveDelete)
QUILL_NAMED_CHECK(canCreateClients, clientsCreateAdd)
QUILL_NAMED_CHECK(canEditClients, clientsEditEdit)
QUILL_NAMED_CHECK(canDeleteClients, clientsDeleteDelete)
QUILL_NAMED_CHECK(canCreateFournisseurs, fournCreateAdd)
QUILL_NAMED_CHECK(canEditFournisseurs, fournEditEdit)
QUILL_NAMED_CHECK(canDeleteFournisseurs, fournDeleteDelete)
QUILL_NAMED_CHECK(canApproveOrders, achatApproveEdit)
QUILL_NAMED_CHECK(canCreateDocuments, factCreateAdd)
QUILL_NAMED_CHECK(canEditDocuments, factEditEdit)
QUILL_NAMED_CHECK(canDeleteDocuments, factDeleteDelete)
QUILL_NAMED_CHECK(canCreateServices, svcCreateAdd)
QUILL_NAMED_CHECK(canEditServices, svcEditEdit)
QUILL_NAMED_CHECK(canDeleteServices, svcDeleteDelete)
QUILL_NAMED_CHECK(canUseServicePos, svcPosAdd)
QUILL_NAMED_CHECK(canEditEmployees, hrEditEdit)
QUILL_NAMED_CHECK(canManageSettings, setViewView)
QUILL_NAMED_CHECK(canEditSettings, setEditEdit)
QUILL_NAMED_CHECK(canManageIntegrations, setIntegrationsEdit)
QUILL_NAMED_CHECK(canManageBackups, setBackupEdit)

#undef QUILL_NAMED_CHECK
