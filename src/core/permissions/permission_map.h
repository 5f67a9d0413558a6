#pragma once

#include <QMap>
#include <QString>

// Permission key -> granted. A key absent from a map counts as denied.
using PermissionMap = QMap<QString, bool>;
