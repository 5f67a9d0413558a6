#pragma once

#include "core/permissions/permission_map.h"
#include "core/models/user.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <optional>

// Decides whether a user may do a thing. Holds the permission maps in force
// for the session (one per role, one override map per user); a decision is
// the user's override of the key, else the role's map in force, else the
// role's built-in baseline. Administrators get no special case: they pass
// because their map grants every key.
class AppPermissionService
{
public:
    AppPermissionService() = delete;

    // A null or empty role is "cashier"; "caissier" becomes "cashier".
    static QString normalizeRole(const QString& role);

    static bool can(const QString& key, const QString& role, std::optional<qint64> userId = std::nullopt);
    static bool canForUser(const std::optional<User>& user, const QString& key);
    static bool canAccessRoute(const QString& route, const QString& role,
                               std::optional<qint64> userId = std::nullopt);
    static bool isPublicRoute(const QString& route);
    static bool isAdmin(const QString& role);
    static bool isCashier(const QString& role);

    // Puts copies of the maps in force (role ids normalised; a later entry
    // for the same normalised id wins).
    static void replaceRuntimePermissions(const QMap<QString, PermissionMap>& rolePermissions,
                                          const QMap<qint64, PermissionMap>& userOverrides);
    static void clearRuntimePermissions();

    static QString deniedMessage(const QString& action);
    static QString roleDisplayName(const QString& role);

    // One check per guarded action.
    static bool canViewStatisticsDashboard(const std::optional<User>& user);
    static bool canAccessCashRegister(const std::optional<User>& user);
    static bool canManageCashRegister(const std::optional<User>& user);
    static bool canViewInventory(const std::optional<User>& user);
    static bool canAdjustInventory(const std::optional<User>& user);
    static bool canManageDepots(const std::optional<User>& user);
    static bool canCreateProducts(const std::optional<User>& user);
    static bool canEditProducts(const std::optional<User>& user);
    static bool canDeleteProducts(const std::optional<User>& user);
    static bool canCreateClients(const std::optional<User>& user);
    static bool canEditClients(const std::optional<User>& user);
    static bool canDeleteClients(const std::optional<User>& user);
    static bool canCreateFournisseurs(const std::optional<User>& user);
    static bool canEditFournisseurs(const std::optional<User>& user);
    static bool canDeleteFournisseurs(const std::optional<User>& user);
    static bool canApproveOrders(const std::optional<User>& user);
    static bool canCreateDocuments(const std::optional<User>& user);
    static bool canEditDocuments(const std::optional<User>& user);
    static bool canDeleteDocuments(const std::optional<User>& user);
    static bool canCreateServices(const std::optional<User>& user);
    static bool canEditServices(const std::optional<User>& user);
    static bool canDeleteServices(const std::optional<User>& user);
    static bool canUseServicePos(const std::optional<User>& user);
    static bool canEditEmployees(const std::optional<User>& user);
    static bool canManageSettings(const std::optional<User>& user);  // the settings view key
    static bool canEditSettings(const std::optional<User>& user);
    static bool canManageIntegrations(const std::optional<User>& user);
    static bool canManageBackups(const std::optional<User>& user);

private:
    static QHash<QString, PermissionMap>& runtimeRolePermissions();
    static QHash<qint64, PermissionMap>& runtimeUserOverrides();
};
