#pragma once

#include "core/permissions/permission_map.h"

#include <QString>

// A role as the catalog and the permission screens see it.
struct RoleModel
{
    QString id;            // normalised role id, e.g. "cashier"
    QString name;          // display name
    quint32 color = 0;     // ARGB
    bool isBuiltin = false;
    PermissionMap permissions;

    bool operator==(const RoleModel&) const = default;
};
