/*
 * Runs external programs synchronously, optionally as another local account, and changes file
 * ownership so that such a child can write. When this process is root, foreignOwnerOf finds the
 * non-root owner of a path. run then switches the child to that account before the program starts,
 * and handOver gives files to it.
 */
#include "core/platform/privileged_process.h"

#include <QFile>
#include <QProcess>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::optional<ProcessAccount> PrivilegedProcess::foreignOwnerOf(const QString& path)
{
    // Only a root process can switch accounts, so other callers get no account. Root-owned paths
    // and failed stat calls also give none.
    if (::geteuid() != 0) return std::nullopt;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    if (info.st_uid == 0) return std::nullopt;
    const struct passwd* entry = ::getpwuid(info.st_uid);
    ProcessAccount account;
    account.uid = info.st_uid;
    // Without a passwd entry, the file's group and an empty name are used, and run then sets that
    // group alone.
    account.gid = entry ? entry->pw_gid : info.st_gid;
    if (entry) account.name = QString::fromLocal8Bit(entry->pw_name);
    return account;
}

ProcessOutcome PrivilegedProcess::run(const QString& program, const QStringList& arguments,
                                      const QString& workingDirectory,
                                      const std::optional<ProcessAccount>& runAs, int timeoutMs,
                                      const std::optional<QProcessEnvironment>& environment)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    if (environment) process.setProcessEnvironment(*environment);
    if (runAs) {
        // The group list is read here: the child only makes system calls.
        std::vector<gid_t> groups(64);
        int count = int(groups.size());
        const QByteArray name = runAs->name.toLocal8Bit();
        if (!name.isEmpty()) {
            // When 64 slots are too few, getgrouplist fails and sets count to the size needed, so
            // the vector is grown and the call repeated.
            if (::getgrouplist(name.constData(), runAs->gid, groups.data(), &count) < 0) {
                groups.resize(count);
                ::getgrouplist(name.constData(), runAs->gid, groups.data(), &count);
            }
            groups.resize(count);
        } else {
            groups.assign(1, runAs->gid);
        }
        const uid_t uid = runAs->uid;
        const gid_t gid = runAs->gid;
        process.setChildProcessModifier([groups, uid, gid] {
            // Groups and gid must change before setuid, because once the uid is dropped the child
            // can no longer change them. Any failure ends the child with code 126 instead of
            // running the program under the wrong account.
            if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(126);
        });
    }
    process.start();
    if (!process.waitForStarted(-1))
        throw std::runtime_error(("Cannot run " + program + ": " + process.errorString()).toStdString());
    // waitForFinished can return false for a child that is no longer running, so only a child
    // still running is killed and reported as timed out.
    if (!process.waitForFinished(timeoutMs) && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
        throw std::runtime_error(("Timed out waiting for " + program).toStdString());
    }
    ProcessOutcome outcome;
    // A crashed child reports -1 rather than an exit code.
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.standardOutput = process.readAllStandardOutput();
    outcome.standardError = process.readAllStandardError();
    return outcome;
}

void PrivilegedProcess::handOver(const QString& path, const ProcessAccount& account)
{
    // Changes only this path, not the contents of a folder.
    if (::chown(QFile::encodeName(path).constData(), account.uid, account.gid) != 0)
        throw std::runtime_error(("Cannot give " + path + " to " + account.name).toStdString());
}
