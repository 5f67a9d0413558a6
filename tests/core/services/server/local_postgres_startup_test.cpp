/*
 * Tests the local database startup helper against fake and real installations. FakeRoot builds an
 * installation folder whose pg_ctl is a shell script that logs each call, and QUILLMARK_ROOT, set
 * through ScopedEnv, lists roots separated by colons. LogCapture installs a Qt message handler
 * that collects developer log lines, and SettingsGuard restores the stored connection settings
 * together with the helper's run state and wait timing. The unit tests check root choice, failure
 * logging, stale pid removal, port reading and the single attempt per run; the last test drives a
 * real version 15 cluster and skips when the tools are missing.
 */
#include "core/database/database_helper.h"
#include "core/platform/platform_paths.h"
#include "core/services/secure_storage_service.h"
#include "core/services/server/local_postgres_startup.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Where the real-cluster test expects the version 15 tools; it skips when pg_ctl is not found
// here.
const QString kPgBin = QStringLiteral("/usr/lib/postgresql/15/bin");

// The list capture appends to; it is null outside a LogCapture, and then messages are dropped.
QStringList* captured = nullptr;

void capture(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // Keeps only messages whose logging category starts with 'quillMark.'; a missing category is
    // treated as empty text.
    if (captured && QByteArray(context.category ? context.category : "").startsWith("quillMark."))
        captured->append(message);
}

// The entries written to the developer log while it lives.
class LogCapture
{
public:
    // Captures do not nest: the single global pointer holds one list, and the destructor clears
    // it.
    LogCapture() { captured = &entries; previous = qInstallMessageHandler(capture); }
    ~LogCapture() { qInstallMessageHandler(previous); captured = nullptr; }
    QStringList infos() const
    {
        QStringList texts;
        // For an entry starting with this prefix, only the text up to the first ', timestamp: ' is
        // kept, so '…message: pg_ctl at /r exited 3: x, timestamp: t' gives 'pg_ctl at /r exited
        // 3: x'.
        const QString prefix = "{level: info, context: LocalPostgresStartup, message: ";
        for (const QString& entry : entries) {
            if (!entry.startsWith(prefix)) continue;
            texts << entry.mid(prefix.size()).section(", timestamp: ", 0, 0);
        }
        return texts;
    }
    QStringList entries;

private:
    QtMessageHandler previous;
};

class ScopedEnv
{
public:
    // Records whether the variable existed, so the destructor can tell unset apart from empty and
    // restore it exactly. name must outlive the object; callers pass string literals.
    ScopedEnv(const char* name, const QString& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnv()
    {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

// The stored connection settings, put back when it goes.
class SettingsGuard
{
public:
    // Reads the settings before the test changes them; the destructor writes them back.
    SettingsGuard() : saved_(DatabaseHelper::getConnectionSettings()) {}
    ~SettingsGuard()
    {
        DatabaseHelper::saveFullConnectionSettings(saved_["database"], saved_["host"], saved_["password"],
                                                   DatabaseHelper::parsePort(saved_["port"]), saved_["username"]);
        // Clears the helper's once-per-run record so later tests may attempt a start again.
        LocalPostgresStartup::resetRunState();
        // Sets the timing back to 25000 and 500 after tests that shortened it.
        LocalPostgresStartup::setWaitTiming(25000, 500);
    }

private:
    QMap<QString, QString> saved_;
};

// Binding port 0 lets the system pick a free port. The server closes on return, so the port is
// only likely free: another process could take it before it is used.
int freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Parent folders are created first. A failed open ends only this helper through ASSERT, not the
// calling test.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// An installation root whose control tool is a script that records each
// call (working folder, arguments, whether postmaster.pid was there) and
// answers with the given exit code and output.
class FakeRoot
{
public:
    explicit FakeRoot(int exitCode = 0, const QByteArray& err = {}, const QByteArray& out = {}, bool complete = true)
        : root(dir.path())
    {
        // The script appends one block to root/calls: the working folder, each argument on its own
        // line, pid:yes or pid:no for postmaster.pid in data(), then '---'. It then prints err to
        // stderr and out to stdout and exits with exitCode. err and out are pasted inside single
        // quotes, so they must not contain one.
        const QString tool = root + "/pgsql/bin/pg_ctl";
        writeFile(tool, "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
                        "  if [ -f '" + QFile::encodeName(data()) + "/postmaster.pid' ]; then echo pid:yes; "
                        "else echo pid:no; fi; echo ---; } >> '" + QFile::encodeName(root) + "/calls'\n"
                        "printf '%s' '" + err + "' >&2\nprintf '%s' '" + out + "'\nexit "
                        + QByteArray::number(exitCode) + "\n");
        QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner);
        // A config file always, and PG_VERSION only when complete; a root without PG_VERSION is
        // passed over in the first test.
        writeFile(data() + "/postgresql.conf", "port = 5433\n");
        if (complete) writeFile(data() + "/PG_VERSION", "15\n");
    }
    QString data() const { return root + "/pgdata"; }
    // One list per call: working folder, arguments, pid marker.
    QList<QStringList> calls() const
    {
        QFile file(root + "/calls");
        QList<QStringList> result;
        if (!file.open(QIODevice::ReadOnly)) return result;
        // Blocks split on '---' and lines on newlines, with empty pieces dropped; a missing calls
        // file means the tool never ran.
        for (const QString& block : QString::fromUtf8(file.readAll()).split("---\n", Qt::SkipEmptyParts))
            result << block.split('\n', Qt::SkipEmptyParts);
        return result;
    }

    QTemporaryDir dir;
    QString root;
};

}  // namespace

TEST(LocalPostgresStartup, StartsTheFirstUsableRootWithTheControlToolArguments)
{
    FakeRoot incomplete(0, {}, {}, false);
    FakeRoot complete;
    // Roots are tried in order; the incomplete one comes first to show it is skipped without any
    // call.
    ScopedEnv roots("QUILLMARK_ROOT", incomplete.root + ":" + complete.root);
    LogCapture log;
    const int port = freePort();

    LocalPostgresStartup::tryPgCtlStart(port);

    EXPECT_TRUE(incomplete.calls().isEmpty());
    ASSERT_EQ(complete.calls().size(), 1);
    // The first entry is the working folder, which is the data folder; the last is the pid marker
    // written by the script.
    EXPECT_EQ(complete.calls().first(),
              QStringList({complete.data(), "start", "-D", complete.data(), "-o",
                           "-p" + QString::number(port), "-w", "-t", "30", "-l",
                           PlatformPaths::logDir() + "/postgres.log", "pid:no"}));
    EXPECT_EQ(log.infos(), QStringList{"Started PostgreSQL via pg_ctl at " + complete.root});
}

TEST(LocalPostgresStartup, FailedStartLogsTheTrimmedOutputsAndTriesTheNextRoot)
{
    struct Case { QByteArray err, out; QString detail; };
    // The detail is stderr, then stdout, each trimmed, joined by ' | ' when both are non-empty; an
    // empty one is left out, and both empty give an empty detail.
    const Case cases[] = {
        {"  pg_ctl: could not start server \n", "", "pg_ctl: could not start server"},
        {"", " waiting for server \n", "waiting for server"},
        {"bad data", "stopped", "bad data | stopped"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        FakeRoot failing(3, c.err, c.out);
        FakeRoot working;
        ScopedEnv roots("QUILLMARK_ROOT", failing.root + ":" + working.root);
        LogCapture log;

        LocalPostgresStartup::tryPgCtlStart(freePort());

        EXPECT_EQ(log.infos(), QStringList({"pg_ctl at " + failing.root + " exited 3: " + c.detail,
                                            "Started PostgreSQL via pg_ctl at " + working.root}));
        EXPECT_EQ(working.calls().size(), 1);
    }
}

TEST(LocalPostgresStartup, StalePidFileGoesOnlyWhenThePortIsFree)
{
    // The script notes whether postmaster.pid existed when pg_ctl ran, which shows the file was
    // removed before the start only when nothing listened on the port.
    for (const bool portInUse : {false, true}) {
        SCOPED_TRACE(portInUse ? "port in use" : "port free");
        FakeRoot installation;
        writeFile(installation.data() + "/postmaster.pid", "12345\n");
        ScopedEnv roots("QUILLMARK_ROOT", installation.root);
        QTcpServer listener;
        // When the port is in use, the listener's own port replaces the free one, and the listener
        // stays open for the whole iteration.
        int port = freePort();
        if (portInUse) {
            ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
            port = listener.serverPort();
        }
        EXPECT_EQ(LocalPostgresStartup::isPortListening(port), portInUse);
        LogCapture log;

        LocalPostgresStartup::tryPgCtlStart(port);

        EXPECT_EQ(QFile::exists(installation.data() + "/postmaster.pid"), portInUse);
        ASSERT_EQ(installation.calls().size(), 1);
        EXPECT_EQ(installation.calls().first().last(), portInUse ? "pid:yes" : "pid:no");
        EXPECT_EQ(log.infos().contains("Removed stale postmaster.pid at " + installation.data()), !portInUse);
    }
}

TEST(LocalPostgresStartup, ConfiguredPortIsTheStoredOneOr5433)
{
    SettingsGuard guard;
    struct Case { std::optional<QString> stored; int port; };
    // 'abc' and '' are stored values that do not parse, and nullopt removes the key; all three
    // fall back to 5433.
    const Case cases[] = {{"5439", 5439}, {"abc", 5433}, {"", 5433}, {std::nullopt, 5433}};
    for (const Case& c : cases) {
        if (c.stored) SecureStorageService::instance().write("db_port", *c.stored);
        else SecureStorageService::instance().remove("db_port");
        EXPECT_EQ(LocalPostgresStartup::readConfiguredPort(), c.port) << c.stored.value_or("<none>").toStdString();
    }
}

TEST(LocalPostgresStartup, UnreachableDatabaseGetsOneStartAttemptPerRun)
{
    SettingsGuard guard;
    const int deadPort = freePort();
    // The settings point at a port nothing listens on, so the reachability check fails and a start
    // is attempted.
    DatabaseHelper::saveFullConnectionSettings("quillmark_db", "127.0.0.1", "secret", deadPort, "quillmark_user");
    FakeRoot installation(1, "no server here");
    ScopedEnv roots("QUILLMARK_ROOT", installation.root);
    LocalPostgresStartup::resetRunState();
    LocalPostgresStartup::setWaitTiming(300, 50);
    const int startPort = freePort();

    {
        LogCapture log;
        EXPECT_FALSE(LocalPostgresStartup::ensureRunning(startPort));
        EXPECT_EQ(log.infos(),
                  QStringList({"Local PostgreSQL unreachable; attempting Windows service / pg_ctl start on port "
                                   + QString::number(startPort) + ".",
                               "pg_ctl at " + installation.root + " exited 1: no server here",
                               "Windows service QuillmarkPostgres is not installed; trying bundled pg_ctl."}));
        ASSERT_EQ(installation.calls().size(), 1);
        // The start port passed in, not the stored dead port, reaches pg_ctl: after the working
        // folder, 'start', '-D', the data folder and '-o' comes '-p<port>' at index 5.
        EXPECT_EQ(installation.calls().first().at(5), "-p" + QString::number(startPort));
    }
    LogCapture log;
    // A second call in the same run logs nothing, makes no new pg_ctl call and still returns
    // false.
    EXPECT_FALSE(LocalPostgresStartup::ensureRunning());
    EXPECT_TRUE(log.infos().isEmpty());
    EXPECT_EQ(installation.calls().size(), 1);
}

// DatabaseTest supplies a live test database, so the stored settings first point at a server that
// answers.
class LocalPostgresStartupAnswering : public DatabaseTest {};

TEST_F(LocalPostgresStartupAnswering, AnsweringDatabaseIsLeftAloneAndALaterOutageStillHandled)
{
    SettingsGuard guard;
    FakeRoot installation;
    ScopedEnv roots("QUILLMARK_ROOT", installation.root);
    LocalPostgresStartup::resetRunState();
    LocalPostgresStartup::setWaitTiming(200, 50);
    {
        LogCapture log;
        EXPECT_TRUE(LocalPostgresStartup::ensureRunning());
        EXPECT_TRUE(log.infos().isEmpty());
        EXPECT_TRUE(installation.calls().isEmpty());
    }
    // Points the settings at a dead port afterwards; the earlier success did not use up the run's
    // attempt, so one start is tried.
    DatabaseHelper::saveFullConnectionSettings("quillmark_db", "127.0.0.1", "secret", freePort(), "quillmark_user");
    EXPECT_FALSE(LocalPostgresStartup::ensureRunning());
    EXPECT_EQ(installation.calls().size(), 1);
    // Points the program back at this test's database, which the dead-port settings had replaced.
    TestDatabase::useForProgram(databaseName());
}

namespace {

// Runs a PostgreSQL tool as the account that owns the clusters (postgres
// when the tests run as root).
int runAsClusterOwner(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    // As root, runuser switches to the postgres account, because initdb and pg_ctl refuse to run
    // as root.
    if (::geteuid() == 0) process.start("runuser", QStringList{"-u", "postgres", "--", program} + arguments);
    else process.start(program, arguments);
    process.waitForFinished(120000);
    if (output) *output = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
    // Gives -1 when the process did not exit normally, otherwise its exit code.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void giveToClusterOwner(const QString& path)
{
    // Without root, the current user already owns the folders.
    if (::geteuid() != 0) return;
    const passwd* account = ::getpwnam("postgres");
    ASSERT_NE(account, nullptr);
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid), 0);
}

QString postmasterPid(const QString& data)
{
    QFile file(data + "/postmaster.pid");
    if (!file.open(QIODevice::ReadOnly)) return QString();
    // The first line of postmaster.pid holds the server's process id; with no file the result is
    // empty.
    return QString::fromLatin1(file.readLine()).trimmed();
}

}  // namespace

TEST(LocalPostgresStartupServer, RealControlToolStartsAStoppedClusterAndLeavesARunningOne)
{
    if (!QFile::exists(kPgBin + "/pg_ctl")) GTEST_SKIP() << "PostgreSQL 15 tools not installed";
    SettingsGuard guard;
    QTemporaryDir tmp;
    // Opens the temporary folder to group and others so the postgres account can reach the folders
    // inside when the tests run as root.
    QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther);
    const QString root = tmp.path() + "/Quillmark";
    const QString data = root + "/pgdata";
    ASSERT_TRUE(QDir().mkpath(root + "/pgsql/bin"));
    ASSERT_TRUE(QDir().mkpath(root + "/run"));
    ASSERT_TRUE(QDir().mkpath(data));
    // The root's pg_ctl is a link to the real tool, so the startup code finds it under pgsql/bin.
    ASSERT_TRUE(QFile::link(kPgBin + "/pg_ctl", root + "/pgsql/bin/pg_ctl"));
    giveToClusterOwner(data);
    giveToClusterOwner(root + "/run");
    QString output;
    ASSERT_EQ(runAsClusterOwner(kPgBin + "/initdb", {"-D", data, "-U", "quill_probe", "--auth=trust", "-E", "UTF8",
                                                      "--locale=C.UTF-8"}, &output), 0) << output.toStdString();
    const int port = freePort();
    {
        QFile conf(data + "/postgresql.conf");
        ASSERT_TRUE(conf.open(QIODevice::Append));
        conf.write(QStringLiteral("\nport = %1\nlisten_addresses = '127.0.0.1'\nunix_socket_directories = '%2/run'\n"
                                  "fsync = off\n").arg(port).arg(root).toUtf8());
    }
    // quill_probe is the superuser made by initdb with trust authentication, so the stored
    // password is never checked.
    DatabaseHelper::saveFullConnectionSettings("postgres", "127.0.0.1", "unused", port, "quill_probe");
    ScopedEnv roots("QUILLMARK_ROOT", root);
    LocalPostgresStartup::resetRunState();

    {
        LogCapture log;
        EXPECT_TRUE(LocalPostgresStartup::ensureRunning());
        EXPECT_TRUE(log.infos().contains("Started PostgreSQL via pg_ctl at " + root)) << log.entries.join('\n').toStdString();
    }
    const QString pid = postmasterPid(data);
    EXPECT_FALSE(pid.isEmpty());
    const QString logFolder = ::geteuid() == 0 ? root + "/logs" : PlatformPaths::logDir();
    EXPECT_TRUE(QFile::exists(logFolder + "/postgres.log"));

    {
        // With the run state reset a new attempt is allowed, but the server already answers, so
        // nothing is started and the pid stays the same.
        LocalPostgresStartup::resetRunState();
        LogCapture log;
        EXPECT_TRUE(LocalPostgresStartup::ensureRunning());
        EXPECT_TRUE(log.infos().isEmpty());
        EXPECT_EQ(postmasterPid(data), pid);
    }
    // Stops the cluster at once so the temporary folder can be removed.
    runAsClusterOwner(kPgBin + "/pg_ctl", {"stop", "-D", data, "-m", "immediate", "-w"});
}
