#pragma once

#include <QByteArray>
#include <QString>

struct ServiceCommandResult
{
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

// The operating system's service manager as far as the program uses it: ask
// whether a service is installed ("sc query") and start it ("net start").
// Systems without Windows services report every service as not installed.
class ServiceControl
{
public:
    ServiceControl() = delete;

    // Exit code 0 when the service is installed.
    static ServiceCommandResult query(const QString& serviceName);
    // Exit code 0 when the service was started.
    static ServiceCommandResult start(const QString& serviceName);
};
