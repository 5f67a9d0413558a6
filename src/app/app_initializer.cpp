/*
 * Runs the desktop start-up sequence and picks the first route. initialize calls the configuration
 * bootstrap and the local server start directly. It then runs each schema and data step through
 * runOptionalStartupStep, so a failing step is logged and the next one still runs. After that it
 * queues the two schedulers onto the UI thread and resolves the route. resolveDesktopInitialRoute
 * looks up this PC's terminal by machine name and first IPv4 address, but only after a successful
 * ping. Its fallbacks return /login with no terminal id.
 */
#include "app/app_initializer.h"

#include "core/constants/store_details.h"
#include "core/constants/store_features.h"
#include "core/data/transaction_controller.h"
#include "core/database/database_helper.h"
#include "core/database/schema_installer.h"
#include "core/platform/windows_machine_identity.h"
#include "core/services/error_logger.h"
#include "core/services/server/local_postgres_startup.h"
#include "core/utils/worker_task.h"
#include "features/backup/services/auto_backup_service.h"
#include "features/backup/services/usb_backup_locator.h"
#include "features/pos/controllers/pos_controller.h"
#include "features/settings/services/daily_report_scheduler.h"

#include <QHostAddress>
#include <QNetworkInterface>

void AppInitializer::runOptionalStartupStep(const QString& name, const std::function<void()>& step)
{
    // The catch-all also absorbs exceptions that are not std::exception, so no optional step can
    // stop start-up.
    try {
        step();
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, name);
    } catch (...) {
        ErrorLogger::logError(QStringLiteral("unknown error"), name);
    }
}

AppInitializationContext AppInitializer::initialize()
{
    try {
        // The backups follow a USB drive that is plugged in at the first start.
        runOptionalStartupStep(QStringLiteral("UsbBackupLocator.bindOnFirstLaunch"),
                               [] { UsbBackupLocator::bindOnFirstLaunch(); });
        // These two calls sit outside runOptionalStartupStep. An exception from either skips every
        // later step and reaches the outer catch, which leads to /login.
        DatabaseHelper::bootstrapFromConfigFile();
        LocalPostgresStartup::ensureRunning();

        // A store database that exists but is still empty gets the
        // installed schema before anything reads it.
        runOptionalStartupStep(QStringLiteral("SchemaInstaller.ensureBaseSchema"), [] {
            // When the last ping failed there is no reachable database, so schema installation is
            // skipped without an error.
            if (DatabaseHelper::lastPingSucceeded())
                SchemaInstaller::ensureBaseSchema(*DatabaseHelper::getConnection());
        });
        // The schema step runs before this one and before the store and service steps; a step that
        // fails is logged and does not stop the next.
        runOptionalStartupStep(QStringLiteral("DatabaseHelper.repairSerialIdSequences"),
                               [] { DatabaseHelper::repairSerialIdSequences(); });
        runOptionalStartupStep(QStringLiteral("StoreDetails.initialize"), [] { StoreDetails::initialize(); });
        runOptionalStartupStep(QStringLiteral("StoreFeatures.load"), [] { StoreFeatures::load(); });
        runOptionalStartupStep(QStringLiteral("TransactionController.initServiceSchema"),
                               [] { TransactionController().initServiceSchema(); });
        // The automatic backups live on the UI thread's event loop; their
        // dumps run on the worker pool.
        QMetaObject::invokeMethod(quill::uiThread(), [] { DailyReportScheduler::instance().start(); }, Qt::QueuedConnection);
        // With a queued connection, start() runs when the UI thread's event loop handles the call,
        // not inside initialize.
        QMetaObject::invokeMethod(quill::uiThread(), [] { AutoBackupService::instance().start(); }, Qt::QueuedConnection);
        // This is reached only if nothing threw from the bootstrap or the local server start.
        return resolveDesktopInitialRoute();
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("AppInitializer.initialize"));
    }
    return {QStringLiteral("/login"), std::nullopt};
}

QString AppInitializer::machineName()
{
    return localMachineName();
}

std::optional<QString> AppInitializer::resolveIpAddress()
{
    try {
        // The first interface that is up and not loopback, holding an IPv4 address that is neither
        // loopback nor link-local, wins; the order is the one allInterfaces returns. IPv6
        // addresses are ignored.
        for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
            if (!(iface.flags() & QNetworkInterface::IsUp) || (iface.flags() & QNetworkInterface::IsLoopBack))
                continue;
            for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
                const QHostAddress address = entry.ip();
                if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()
                    && !address.isLinkLocal())
                    return address.toString();
            }
        }
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("AppInitializer._resolveIpAddress"));
    }
    return std::nullopt;
}

AppInitializationContext AppInitializer::resolveDesktopInitialRoute()
{
    // The address and name are computed before the ping check, even when the check then returns
    // early.
    const std::optional<QString> address = resolveIpAddress();
    const QString name = machineName();
    // Without a successful ping no terminal lookup is attempted, and the route falls back to
    // /login.
    if (!DatabaseHelper::lastPingSucceeded()) return {QStringLiteral("/login"), std::nullopt};
    try {
        PosController pos;
        const PosTerminal terminal = pos.resolveLocalTerminal(name, address);
        // The controller's connection is closed as soon as the terminal is resolved.
        pos.closeConnection();
        std::optional<int> posId;
        // A terminal id below 1 is treated as no registration, which leaves posId empty.
        if (terminal.id >= 1) posId = int(terminal.id);
        // An inactive terminal routes to /deviceNotActivated, otherwise to /login. A known
        // terminal id is passed along with either route.
        return {terminal.isActive ? QStringLiteral("/login") : QStringLiteral("/deviceNotActivated"), posId};
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("AppInitializer._resolveDesktopInitialRoute.pos"));
    }
    return {QStringLiteral("/login"), std::nullopt};
}
