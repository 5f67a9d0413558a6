#pragma once

#include <QString>
#include <functional>
#include <optional>

struct AppInitializationContext
{
    QString route;                // "/login" or "/deviceNotActivated"
    std::optional<int> posId;     // this PC's terminal row, when known
};

// The start-up work before the first real screen: connection settings, the
// local server, the schema and data steps, and the initial route with this
// PC's terminal registration.
class AppInitializer
{
public:
    // Never throws.
    AppInitializationContext initialize();

    // Runs a step; a failure is logged under the step's name.
    static void runOptionalStartupStep(const QString& name, const std::function<void()>& step);

    static QString machineName();
    // This PC's IPv4 address (not loopback), or none.
    static std::optional<QString> resolveIpAddress();

private:
    AppInitializationContext resolveDesktopInitialRoute();
};
