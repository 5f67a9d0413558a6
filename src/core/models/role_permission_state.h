#pragma once

#include "core/permissions/permission_map.h"
#include "core/models/role_record.h"

#include <QList>
#include <QMap>

// The stored roles, their grants and the per-user overrides, as loaded
// together and saved together.
struct RolePermissionState
{
    QList<RoleRecord> roles;
    QMap<QString, PermissionMap> rolePermissions;  // role id -> stored grants
    QMap<qint64, PermissionMap> userOverrides;     // user id -> overridden keys

    bool operator==(const RolePermissionState&) const = default;
};
