#pragma once

#include "core/permissions/permission_map.h"
#include "core/permissions/role_model.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

struct RolePermissionState;

// One permissible feature of a module.
struct PermEntry
{
    QString id;     // unique within the catalog, e.g. "pos_access"
    QString label;  // English display text
};

// One module of the catalog with its entries in display order.
struct PermModule
{
    QString id;       // e.g. "pos"
    QString label;    // English display text
    QString icon;     // Material icon name
    quint32 color = 0;  // ARGB
    QList<PermEntry> entries;
};

// The actions every entry carries, in order: "view", "add", "edit", "delete".
QStringList permActions();

// The catalog, module by module; a new list on every call.
QList<PermModule> kModules();

// module id + "_" + entry id + "_" + action, e.g. "pos_pos_access_view".
QString permKey(const QString& moduleId, const QString& entryId, const QString& action);

// Every catalog key in catalog order (module, entry, action).
QStringList allPermissionKeys();

// The built-in maps: every catalog key with an explicit flag.
PermissionMap buildAdminPerms();
PermissionMap buildManagerPerms();
PermissionMap buildCashierPerms();
PermissionMap buildBlankPerms();

// Trimmed, lower-cased; "caissier" and the empty text become "cashier".
QString normalizeCatalogRole(const QString& role);

// The built-in map of the normalised role; the blank map for custom roles.
PermissionMap baselinePermsForRole(const QString& role);

// "admin", "manager" and "cashier" with their names, colours and maps.
QList<RoleModel> defaultBuiltinRoles();

// The stored grants of each role laid over its starting map, plus the
// built-in roles that the state lacks.
QMap<QString, PermissionMap> mergeRolePermissionsFromState(const RolePermissionState& state);

// The key that guards a named route, or none.
std::optional<QString> routePermissionKey(const QString& route);

// The key a home-screen reminder needs, or none (shown to everybody).
std::optional<QString> permissionKeyForReminderAction(const QString& actionKey);
