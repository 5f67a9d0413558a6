/*
 * Resolves this PC's machine name, preferring the COMPUTERNAME environment variable and falling
 * back to the host name Qt reports, each trimmed of surrounding white space.
 */
#include "core/platform/windows_machine_identity.h"

#include <QSysInfo>

QString trimWindowsMachineName(const std::optional<QString>& value)
{
    if (!value) return QString();
    return value->trimmed();
}

QString environmentMachineName()
{
    if (!qEnvironmentVariableIsSet("COMPUTERNAME")) return QString();
    return trimWindowsMachineName(qEnvironmentVariable("COMPUTERNAME"));
}

QString hardwareMachineName()
{
    return trimWindowsMachineName(QSysInfo::machineHostName());
}

QString localMachineName()
{
    const QString name = environmentMachineName();
    // A COMPUTERNAME that is set but blank also falls back to the host name.
    return name.isEmpty() ? hardwareMachineName() : name;
}
