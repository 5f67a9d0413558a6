#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

// Makes sure, once per run, that the local database answers: when it does
// not, starts the server of the installation folder with its control tool,
// waits for the database and, as a last resort, starts the Windows service.
// Blocking; every outcome is logged and only the final answer is returned.
class LocalPostgresStartup
{
public:
    LocalPostgresStartup() = delete;

    static inline const QString kServiceName = QStringLiteral("QuillmarkPostgres");
    static constexpr int kDefaultPort = 5433;

    // True when the database answers. pgPort: the port to start the server
    // on, the port of the stored connection settings when absent.
    static bool ensureRunning(std::optional<int> pgPort = std::nullopt);

    // The steps of ensureRunning.
    static int readConfiguredPort();
    static void tryPgCtlStart(int port);
    static bool isPortListening(int port);
    static void clearStalePidFile(const QString& dataDirectory);
    static bool waitForDatabase();
    static void tryStartWindowsService();

    // The installation roots, in the order they are tried.
    static QStringList installationRoots();
    static bool isUsableRoot(const QString& root);
    static QString controlTool(const QString& root);
    static QString dataDirectory(const QString& root);

    // Tests: forget the start attempt of this run; shorten the waits.
    static void resetRunState();
    static void setWaitTiming(int deadlineMs, int pauseMs);

private:
    static QString logFolderFor(const QString& root, bool runsAsOtherAccount);

    static std::atomic<bool> startAttempted_;
    static std::atomic<int> waitDeadlineMs_;
    static std::atomic<int> waitPauseMs_;
};
