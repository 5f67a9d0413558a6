/*
 * Queries and starts Windows services by running sc and net through cmd.exe. On other systems,
 * both calls return fixed failures without running anything.
 */
#include "core/platform/service_control.h"

#include <QProcess>

namespace {

#ifdef Q_OS_WIN
// Appends the command words after "cmd.exe /c" and waits with no time-out. If cmd.exe cannot
// start, exitCode keeps its default -1 and the start error goes to standardError.
ServiceCommandResult runThroughShell(const QStringList& command)
{
    QProcess process;
    process.start(QStringLiteral("cmd.exe"), QStringList{QStringLiteral("/c")} + command);
    ServiceCommandResult result;
    if (!process.waitForStarted(-1)) {
        result.standardError = process.errorString().toLocal8Bit();
        return result;
    }
    process.waitForFinished(-1);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}
#endif

}  // namespace

ServiceCommandResult ServiceControl::query(const QString& serviceName)
{
#ifdef Q_OS_WIN
    return runThroughShell({QStringLiteral("sc"), QStringLiteral("query"), serviceName});
#else
    // ERROR_SERVICE_DOES_NOT_EXIST, as "sc query" answers for a missing service.
    ServiceCommandResult result;
    result.exitCode = 1060;
    result.standardError = "The specified service does not exist as an installed service: "
                           + serviceName.toLocal8Bit();
    return result;
#endif
}

ServiceCommandResult ServiceControl::start(const QString& serviceName)
{
#ifdef Q_OS_WIN
    return runThroughShell({QStringLiteral("net"), QStringLiteral("start"), serviceName});
#else
    ServiceCommandResult result;
    // Any non-zero code reports failure to the caller, and the service name is kept in the
    // message.
    result.exitCode = 2;
    result.standardError = "No service manager for " + serviceName.toLocal8Bit();
    return result;
#endif
}
