#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>

// A local account that a child process can be run as.
struct ProcessAccount
{
    uid_t uid = 0;
    gid_t gid = 0;
    QString name;
};

struct ProcessOutcome
{
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

// Runs a program without a shell and waits for it. PostgreSQL's tools refuse
// to run as root: when this program runs as root, a tool that works on a
// folder of another account is run as that account.
class PrivilegedProcess
{
public:
    PrivilegedProcess() = delete;

    // The account owning path, when this program runs as root and the path
    // belongs to another account; empty otherwise (or when it cannot be read).
    static std::optional<ProcessAccount> foreignOwnerOf(const QString& path);

    // Runs program with the arguments in workingDirectory, as runAs when
    // given, and waits for its exit (timeoutMs < 0: no time-out). Throws
    // std::runtime_error when the program cannot be started or times out.
    // environment: the child's whole environment; absent, it inherits ours.
    // A child still running at the time-out is killed before the throw.
    static ProcessOutcome run(const QString& program, const QStringList& arguments,
                              const QString& workingDirectory,
                              const std::optional<ProcessAccount>& runAs = std::nullopt,
                              int timeoutMs = -1,
                              const std::optional<QProcessEnvironment>& environment = std::nullopt);

    // Gives the file or folder to the account, so that a child running as it
    // may write there. Throws std::runtime_error on failure.
    static void handOver(const QString& path, const ProcessAccount& account);
};
