/*
 * Brings up the local PostgreSQL server when the database does not answer, at most once per run.
 * ensureRunning pings first. The first caller after a failed ping sets the shared flag, picks the
 * port and runs pg_ctl from the first usable installation root that succeeds, then polls the
 * database until a deadline. If that fails, it asks the Windows service to start and polls again.
 * Helpers find the roots, their control tool and data folder, clear a stale pid file, and run
 * pg_ctl as the data folder's owner when that is another account. Failures are logged, never
 * thrown, so the result is only the final ping answer.
 */
#include "core/services/server/local_postgres_startup.h"

#include "core/database/database_helper.h"
#include "core/platform/platform_paths.h"
#include "core/platform/privileged_process.h"
#include "core/platform/service_control.h"
#include "core/services/error_logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>
#include <stdexcept>

// Defaults: the attempt flag is clear, and each wait lasts 25 seconds with 500 ms between pings.
// They are atomics because callers on different threads share them.
std::atomic<bool> LocalPostgresStartup::startAttempted_{false};
std::atomic<int> LocalPostgresStartup::waitDeadlineMs_{25000};
std::atomic<int> LocalPostgresStartup::waitPauseMs_{500};

namespace {

const QString kContext = QStringLiteral("LocalPostgresStartup");

QString text(const QByteArray& bytes)
{
    return QString::fromLocal8Bit(bytes).trimmed();
}

}  // namespace

bool LocalPostgresStartup::ensureRunning(std::optional<int> pgPort)
{
    if (DatabaseHelper::ping()) return true;
    // One attempt per run, whoever calls; the flag is taken before any wait.
    if (startAttempted_.exchange(true)) return DatabaseHelper::lastPingSucceeded();

    const int port = pgPort ? *pgPort : readConfiguredPort();
    ErrorLogger::logInfo(QStringLiteral("Local PostgreSQL unreachable; attempting Windows service / pg_ctl start on port ")
                             + QString::number(port) + QStringLiteral("."),
                         kContext);
    // pg_ctl is tried before the service. In the worst case the call blocks for pg_ctl's own
    // 30-second wait plus two full waits, about 80 seconds with default timing.
    tryPgCtlStart(port);
    if (waitForDatabase()) return true;
    tryStartWindowsService();
    return waitForDatabase();
}

// Any failure while loading or parsing the stored settings falls back to kDefaultPort, 5433.
int LocalPostgresStartup::readConfiguredPort()
{
    try {
        DatabaseHelper::bootstrapFromConfigFile();
        const QString stored = DatabaseHelper::getConnectionSettings().value(QStringLiteral("port"));
        return DatabaseHelper::parsePort(stored);
    } catch (...) {
        return kDefaultPort;
    }
}

// Program Files is tried before Program Files (x86), each mapped to this platform's layout.
QStringList LocalPostgresStartup::installationRoots()
{
    QStringList roots;
    for (const QString& windowsRoot : {QStringLiteral("C:\\Program Files\\Quillmark"),
                                       QStringLiteral("C:\\Program Files (x86)\\Quillmark")}) {
        const QString root = PlatformPaths::mapWindowsPath(windowsRoot);
        // With a single installation root both folders map onto it.
        if (!roots.contains(root)) roots << root;
    }
    return roots;
}

QString LocalPostgresStartup::controlTool(const QString& root)
{
#ifdef Q_OS_WIN
    return root + QStringLiteral("/pgsql/bin/pg_ctl.exe");
#else
    return root + QStringLiteral("/pgsql/bin/pg_ctl");
#endif
}

QString LocalPostgresStartup::dataDirectory(const QString& root)
{
    return root + QStringLiteral("/pgdata");
}

// A root counts only when the control tool exists and the data folder holds postgresql.conf and
// PG_VERSION. A folder without an initialised cluster is therefore skipped before any process
// runs.
bool LocalPostgresStartup::isUsableRoot(const QString& root)
{
    const QString data = dataDirectory(root);
    return QFileInfo(controlTool(root)).isFile() && QFileInfo(data).isDir()
           && QFileInfo(data + QStringLiteral("/postgresql.conf")).isFile()
           && QFileInfo(data + QStringLiteral("/PG_VERSION")).isFile();
}

QString LocalPostgresStartup::logFolderFor(const QString& root, bool runsAsOtherAccount)
{
    // The server's account cannot reach this user's own folders: it then
    // logs into the installation root.
    if (runsAsOtherAccount) return root + QStringLiteral("/logs");
    return PlatformPaths::logDir();
}

bool LocalPostgresStartup::isPortListening(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port));
    // Waits at most one second. abort drops a pending attempt at once; close ends an established
    // connection.
    const bool connected = socket.waitForConnected(1000);
    if (connected) socket.close();
    else socket.abort();
    return connected;
}

void LocalPostgresStartup::clearStalePidFile(const QString& dataDirectory)
{
    // Any failure during cleanup is ignored, so the start is still tried.
    try {
        const QString pidFile = dataDirectory + QStringLiteral("/postmaster.pid");
        if (QFile::exists(pidFile) && QFile::remove(pidFile))
            ErrorLogger::logInfo(QStringLiteral("Removed stale postmaster.pid at ") + dataDirectory, kContext);
    } catch (...) {
    }
}

void LocalPostgresStartup::tryPgCtlStart(int port)
{
    for (const QString& root : installationRoots()) {
        if (!isUsableRoot(root)) continue;
        try {
            const QString data = dataDirectory(root);
            // When the data folder belongs to another account, pg_ctl runs as that account. The
            // log folder then moves to the installation root and is handed over, so the server can
            // write its log there.
            const std::optional<ProcessAccount> account = PrivilegedProcess::foreignOwnerOf(data);
            const QString logFolder = logFolderFor(root, account.has_value());
            if (!QDir().mkpath(logFolder))
                throw std::runtime_error(("Cannot create the log folder " + logFolder).toStdString());
            if (account) PrivilegedProcess::handOver(logFolder, *account);
            const QString logFile = logFolder + QStringLiteral("/postgres.log");

            // postmaster.pid is removed only when nothing answers on the target port.
            if (!isPortListening(port)) clearStalePidFile(data);

            // For port 5433 this runs "start -D <data> -o -p5433 -w -t 30 -l <log>". -o passes
            // -p5433 to the server, -w with -t 30 makes pg_ctl wait up to 30 seconds for startup,
            // and -l names the log file.
            const QStringList arguments{QStringLiteral("start"), QStringLiteral("-D"), data,
                                        QStringLiteral("-o"), QStringLiteral("-p") + QString::number(port),
                                        QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("30"),
                                        QStringLiteral("-l"), logFile};
            // The data folder is the one place its owner can always enter.
            const ProcessOutcome outcome = PrivilegedProcess::run(controlTool(root), arguments, data, account);
            // The first root whose pg_ctl exits 0 ends the loop; the remaining roots are not
            // tried.
            if (outcome.exitCode == 0) {
                ErrorLogger::logInfo(QStringLiteral("Started PostgreSQL via pg_ctl at ") + root, kContext);
                return;
            }
            QStringList detail;
            // The log line joins the trimmed, non-empty stderr and stdout with " | ", stderr
            // first.
            for (const QByteArray& stream : {outcome.standardError, outcome.standardOutput}) {
                const QString part = text(stream);
                if (!part.isEmpty()) detail << part;
            }
            ErrorLogger::logInfo(QStringLiteral("pg_ctl at ") + root + QStringLiteral(" exited ")
                                     + QString::number(outcome.exitCode) + QStringLiteral(": ")
                                     + detail.join(QStringLiteral(" | ")),
                                 kContext);
        } catch (const std::exception& error) {
            // An exception for one root is logged, and the loop moves on to the next root.
            ErrorLogger::logError(error, QStringLiteral("LocalPostgresStartup._tryPgCtlStart"));
        }
    }
}

bool LocalPostgresStartup::waitForDatabase()
{
    // With defaults this pings up to about 50 times over 25 seconds. After the deadline, the
    // answer comes from the last recorded ping, not a new one.
    const QDateTime deadline = QDateTime::currentDateTime().addMSecs(waitDeadlineMs_.load());
    while (QDateTime::currentDateTime() < deadline) {
        if (DatabaseHelper::ping()) return true;
        QThread::msleep(ulong(waitPauseMs_.load()));
    }
    return DatabaseHelper::lastPingSucceeded();
}

void LocalPostgresStartup::tryStartWindowsService()
{
    try {
        const ServiceCommandResult query = ServiceControl::query(kServiceName);
        // A non-zero query exit is taken to mean the service is not installed, so no start is
        // attempted.
        if (query.exitCode != 0) {
            ErrorLogger::logInfo(QStringLiteral("Windows service ") + kServiceName
                                     + QStringLiteral(" is not installed; trying bundled pg_ctl."),
                                 kContext);
            return;
        }
        const ServiceCommandResult start = ServiceControl::start(kServiceName);
        if (start.exitCode != 0)
            ErrorLogger::logInfo(QStringLiteral("net start ") + kServiceName + QStringLiteral(" exited ")
                                     + QString::number(start.exitCode) + QStringLiteral(": ")
                                     + QString::fromLocal8Bit(start.standardError),
                                 kContext);
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("LocalPostgresStartup._tryStartWindowsService"));
    }
}

void LocalPostgresStartup::resetRunState()
{
    // Clears only the flag; wait timing stays as last set.
    startAttempted_ = false;
}

void LocalPostgresStartup::setWaitTiming(int deadlineMs, int pauseMs)
{
    waitDeadlineMs_ = deadlineMs;
    waitPauseMs_ = pauseMs;
}
