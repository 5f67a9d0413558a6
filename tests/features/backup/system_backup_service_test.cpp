/*
 * Tests the system backup service: creating plain SQL dumps, restoring them with a safety dump
 * taken first, refusing a restore before any tool runs, timeouts and the one-at-a-time guard, and
 * the helpers that verify files and parse tool output. ToolFolder builds a temporary folder of
 * links to the real PostgreSQL tools, optionally with a shell-script pg_dump. The fixture points
 * the service at that folder in SetUp and resets the tool folder, limits and drive lister in
 * TearDown. A restore is judged by comparing a fresh pg_dump of the database with the backup file
 * line by line, leaving out the per-dump key lines.
 */
#include "features/backup/services/system_backup_service.h"
#include "features/backup/services/usb_backup_locator.h"

#include "core/database/database_helper.h"
#include "support/test_database.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <future>

namespace {

const QString kPgBin = QStringLiteral("/usr/lib/postgresql/15/bin");

// A folder of database tools: the real ones, with pg_dump replaced by a
// shell script when one is given.
class ToolFolder
{
public:
    // Each tool is linked from the real bin folder; pg_dump is instead a script made of a shebang
    // line plus the given shell text, executable by the owner only.
    explicit ToolFolder(const QByteArray& fakeDump = {})
    {
        for (const char* tool : {"psql", "pg_dump", "pg_isready"}) {
            const QString name = QString::fromLatin1(tool);
            const QString target = dir_.filePath(name);
            // An empty fakeDump keeps the real pg_dump.
            if (name == QLatin1String("pg_dump") && !fakeDump.isEmpty()) {
                QFile script(target);
                script.open(QIODevice::WriteOnly);
                script.write("#!/bin/sh\n" + fakeDump + "\n");
                script.close();
                script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            } else {
                QFile::link(kPgBin + QLatin1Char('/') + name, target);
            }
        }
    }
    QString path() const { return dir_.path(); }

private:
    // When the ToolFolder is destroyed, QTemporaryDir deletes the folder along with its links and
    // script.
    QTemporaryDir dir_;
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Dumps the database as plain UTF-8 without owners or ACLs, to compare with a backup file;
// PGPASSWORD in the environment keeps pg_dump from prompting.
QByteArray dumpOf(const QString& database)
{
    QTemporaryDir dir;
    const ConnectionParams p = TestDatabase::serverParams(database);
    const QString out = dir.filePath(QStringLiteral("now.sql"));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), p.password);
    process.setProcessEnvironment(env);
    process.start(kPgBin + QStringLiteral("/pg_dump"),
                  {QStringLiteral("-h"), p.host, QStringLiteral("-p"), QString::number(p.port), QStringLiteral("-U"),
                   p.username, QStringLiteral("-d"), database, QStringLiteral("--format=plain"),
                   QStringLiteral("--no-owner"), QStringLiteral("--no-acl"), QStringLiteral("--encoding=UTF8"),
                   QStringLiteral("--file=") + out});
    // Waits up to a minute and returns whatever the output file holds, which is empty if pg_dump
    // wrote nothing.
    process.waitForFinished(60000);
    return readAll(out);
}

// The lines of a dump without the random key pg_dump guards each dump with.
QList<QByteArray> dumpLines(const QByteArray& dump)
{
    QList<QByteArray> lines;
    for (const QByteArray& line : dump.split('\n'))
        if (!line.startsWith("\\restrict ") && !line.startsWith("\\unrestrict ")) lines << line;
    return lines;
}

// Lists every file below root, recursively; used to look for leftover .partial files.
QStringList filesUnder(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

class SystemBackupTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // With an empty drive list no USB drive is found, so backups go wherever
        // resolveBackupsRoot points.
        UsbBackupLocator::setDriveListerForTesting([] { return QStringList(); });
        SystemBackupService::setToolFolderForTesting(real_.path());
        // Default limits undo any timeout that an earlier test set.
        SystemBackupService::setLimits({});
        auto c = connection();
        c->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS probe_notes (id SERIAL PRIMARY KEY, note TEXT NOT NULL)"));
        // Truncating with RESTART IDENTITY gives every test the same three rows, with ids 1 to 3.
        c->execute(QStringLiteral("TRUNCATE probe_notes RESTART IDENTITY"));
        c->execute(QStringLiteral("INSERT INTO probe_notes (note) VALUES ('first'), ('second'), ('third')"));
    }
    void TearDown() override
    {
        SystemBackupService::setToolFolderForTesting(QString());
        SystemBackupService::setLimits({});
        UsbBackupLocator::setDriveListerForTesting({});
    }

    // Lists databases named after the test database plus an underscore and any suffix; the
    // backslash makes the underscore literal in LIKE, so for a database t1 the pattern matches
    // t1_x but not t1x.
    QStringList stagingDatabases()
    {
        QStringList names;
        auto admin = PgConnection::open(TestDatabase::serverParams());
        for (const QVariantMap& row :
             admin->execute(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE @p"),
                            {{QStringLiteral("p"), databaseName() + QStringLiteral("\\_%")}})
                 .rows)
            names << row.value(QStringLiteral("datname")).toString();
        return names;
    }

    ToolFolder real_;
};

TEST_F(SystemBackupTest, BackupThenChangeThenRestoreGivesBackTheBackedUpTables)
{
    // A manual backup carries the file prefix, no _AUTO suffix, and sits in a folder named after
    // today's date.
    const std::optional<QString> path = SystemBackupService::createBackup();
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(QFileInfo(*path).fileName().startsWith(QLatin1String("quillmark_")));
    EXPECT_FALSE(path->endsWith(QLatin1String("_AUTO.sql")));
    EXPECT_EQ(QFileInfo(*path).dir().dirName(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    const QByteArray backedUp = readAll(*path);
    const QString before = TestDatabase::schemaSnapshot(*connection());

    auto c = connection();
    // An insert, a delete and a new table change both data and schema, and the ASSERT_NE proves
    // the snapshot notices.
    c->execute(QStringLiteral("INSERT INTO probe_notes (note) VALUES ('later')"));
    c->execute(QStringLiteral("DELETE FROM probe_notes WHERE note = 'first'"));
    c->execute(QStringLiteral("CREATE TABLE added_later (x INT)"));
    ASSERT_NE(TestDatabase::schemaSnapshot(*c), before);

    // restoreBackup returns the path it restored from.
    EXPECT_EQ(SystemBackupService::restoreBackup(*path), *path);
    EXPECT_FALSE(SystemBackupService::isRestoreRunning());

    // Once the per-dump key lines are dropped, a fresh dump must match the backup file line for
    // line, so data and schema both came back exactly.
    const QList<QByteArray> restored = dumpLines(dumpOf(databaseName()));
    const QList<QByteArray> expected = dumpLines(backedUp);
    EXPECT_EQ(restored.size(), expected.size());
    for (qsizetype i = 0; i < qMin(restored.size(), expected.size()); ++i)
        ASSERT_EQ(restored.at(i), expected.at(i)) << "line " << i + 1;
    EXPECT_EQ(TestDatabase::schemaSnapshot(*connection()), before);
    // No leftover databases may remain after a successful restore.
    EXPECT_TRUE(stagingDatabases().isEmpty());
    // The safety dump of the replaced data lies in the backups root.
    bool safety = false;
    // Only the top level of the backups root is searched, not the dated subfolders.
    for (const QString& file : QDir(UsbBackupLocator::resolveBackupsRoot()).entryList(QDir::Files))
        safety = safety || file.endsWith(QLatin1String("_PRE_RESTORE.sql"));
    EXPECT_TRUE(safety);
}

TEST_F(SystemBackupTest, RestoreWhoseSafetyDumpFailsChangesNothing)
{
    const std::optional<QString> path = SystemBackupService::createBackup();
    ASSERT_TRUE(path.has_value());
    connection()->execute(QStringLiteral("INSERT INTO probe_notes (note) VALUES ('kept')"));
    const QString before = TestDatabase::schemaSnapshot(*connection());

    // The fake pg_dump prints an error and exits with 1, so the safety dump taken before the
    // restore fails.
    ToolFolder failing("echo 'pg_dump: error: disk full' >&2\nexit 1");
    SystemBackupService::setToolFolderForTesting(failing.path());
    try {
        SystemBackupService::restoreBackup(*path);
        FAIL() << "the restore went on without a safety dump";
    } catch (const BackupScriptException& error) {
        // The message must say the database was left alone and pass on the tool's own stderr text.
        EXPECT_TRUE(error.message().contains(QLatin1String("nothing was changed"))) << error.what();
        EXPECT_TRUE(error.message().contains(QLatin1String("disk full"))) << error.what();
    }
    EXPECT_FALSE(SystemBackupService::isRestoreRunning());
    // The same snapshot, including the row added after the backup, shows that nothing of the
    // restore ran.
    EXPECT_EQ(TestDatabase::schemaSnapshot(*connection()), before);
    EXPECT_TRUE(stagingDatabases().isEmpty());
}

TEST_F(SystemBackupTest, FileThatFailsToLoadLeavesTheDatabaseAsItWas)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("BROKEN.SQL"));
    QFile file(broken);
    file.open(QIODevice::WriteOnly);
    // The first statement is valid and the second is not, so loading fails partway through.
    file.write("CREATE TABLE products (id INT);\nTHIS IS NOT SQL;\n");
    file.close();
    const QString before = TestDatabase::schemaSnapshot(*connection());
    try {
        SystemBackupService::restoreBackup(broken);
        FAIL();
    } catch (const BackupScriptException& error) {
        // Even a failed load reports where the safety backup was written.
        EXPECT_TRUE(error.message().startsWith(QLatin1String("Restore failed. Safety backup: "))) << error.what();
    }
    // An unchanged snapshot shows that the valid first statement did not stay applied.
    EXPECT_EQ(TestDatabase::schemaSnapshot(*connection()), before);
    EXPECT_TRUE(stagingDatabases().isEmpty());
}

TEST_F(SystemBackupTest, HungDumpIsKilledAndTheNextBackupRuns)
{
    // exec replaces the shell with sleep, so the process the service kills is the one that blocks.
    ToolFolder hung("exec sleep 60");
    SystemBackupService::setToolFolderForTesting(hung.path());
    SystemBackupService::Limits limits;
    // A one-second dump limit against a 60-second sleep forces the timeout path.
    limits.dumpMs = 1000;
    SystemBackupService::setLimits(limits);
    QElapsedTimer timer;
    timer.start();
    try {
        SystemBackupService::createBackup();
        FAIL();
    } catch (const BackupScriptException& error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("was stopped"))) << error.what();
    }
    // Ten seconds leaves room for the kill and cleanup while staying far below the sleep.
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_FALSE(SystemBackupService::isBackupRunning());
    // An interrupted dump must not leave a .partial file anywhere under the backups root.
    for (const QString& file : filesUnder(UsbBackupLocator::resolveBackupsRoot()))
        EXPECT_FALSE(file.endsWith(QLatin1String(".partial"))) << file.toStdString();

    SystemBackupService::setToolFolderForTesting(real_.path());
    SystemBackupService::setLimits({});
    // With the running flag cleared, a normal backup with the real tools and default limits must
    // succeed.
    EXPECT_TRUE(SystemBackupService::createBackup().has_value());
}

TEST_F(SystemBackupTest, SecondBackupStartedMeanwhileIsRefused)
{
    // The wrapper sleeps one second and then runs the real pg_dump with the same arguments, which
    // keeps the first backup running long enough to overlap.
    ToolFolder slow("sleep 1\nexec " + kPgBin.toUtf8() + "/pg_dump \"$@\"");
    SystemBackupService::setToolFolderForTesting(slow.path());
    auto first = std::async(std::launch::async, [] {
        const auto path = SystemBackupService::createBackup();
        // The worker closes its own database connection before its thread ends.
        DatabaseHelper::closeConnection();
        return path;
    });
    // Polls for up to two seconds (200 times 10 ms) until the first backup reports that it is
    // running.
    for (int i = 0; i < 200 && !SystemBackupService::isBackupRunning(); ++i) QThread::msleep(10);
    try {
        SystemBackupService::createBackup();
        FAIL();
    } catch (const BackupScriptException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("A backup is already running."));
    }
    // The first backup still finishes with a path, despite the refused second one.
    EXPECT_TRUE(first.get().has_value());
}

TEST_F(SystemBackupTest, RestoreRefusesBeforeRunningAnyTool)
{
    QTemporaryDir dir;
    // A file that exists but ends in .partial must be refused by its extension.
    const QString partial = dir.filePath(QStringLiteral("x.sql.partial"));
    QFile(partial).open(QIODevice::WriteOnly);
    struct Case
    {
        QString path;
        QString host;
        QString database;
        QString message;
    };
    // Each case breaks one precondition: a missing file, a wrong extension, a database name with a
    // hyphen, and a host that is not this computer; the last two use real backups, so only the
    // connection settings fail.
    const QList<Case> cases = {
        {dir.filePath(QStringLiteral("missing.sql")), {}, {}, QStringLiteral("Backup file not found: ")},
        {partial, {}, {}, QStringLiteral("Restore expects a .sql database backup.")},
        {*SystemBackupService::createBackup(), {}, QStringLiteral("bad-name"),
         QStringLiteral("Database name or user contains unsupported characters.")},
        {*SystemBackupService::createBackup(), QStringLiteral("192.168.1.10"), {},
         QStringLiteral("Restore is only possible on the server computer")},
    };
    const ConnectionParams p = TestDatabase::serverParams(databaseName());
    for (const Case& c : cases) {
        // An empty host or database in a case keeps the test database's value, so each case
        // changes one setting only.
        DatabaseHelper::saveFullConnectionSettings(c.database.isEmpty() ? p.database : c.database,
                                                   c.host.isEmpty() ? p.host : c.host, p.password, p.port, p.username);
        try {
            SystemBackupService::restoreBackup(c.path);
            // ADD_FAILURE keeps going to the next case and names the message that was expected.
            ADD_FAILURE() << c.message.toStdString();
        } catch (const BackupScriptException& error) {
            EXPECT_TRUE(error.message().startsWith(c.message)) << error.what();
        }
        EXPECT_FALSE(SystemBackupService::isRestoreRunning());
    }
    // Points the program back at the test database once the saved settings have been altered.
    TestDatabase::useForProgram(databaseName());
}

TEST_F(SystemBackupTest, FullBackupWritesTheConfigurationBesideTheDumpWithoutThePassword)
{
    const std::optional<FullSystemBackupResult> full = SystemBackupService::createFullBackup();
    ASSERT_TRUE(full.has_value());
    // The configuration file sits beside the dump, and its path is derived from the dump's path.
    EXPECT_EQ(full->configurationPath, SystemBackupService::configurationPathFor(full->databasePath));
    const QJsonObject config = QJsonDocument::fromJson(readAll(full->configurationPath)).object();
    EXPECT_EQ(config.value(QStringLiteral("meta")).toObject().value(QStringLiteral("app")).toString(), QStringLiteral("quillMark"));
    const QJsonObject connection = config.value(QStringLiteral("connectionSettings")).toObject();
    EXPECT_EQ(connection.value(QStringLiteral("database")).toString(), databaseName());
    EXPECT_FALSE(connection.contains(QStringLiteral("password")));
    // Checking the raw bytes as well as the parsed key makes sure the password appears nowhere in
    // the file.
    EXPECT_FALSE(readAll(full->configurationPath).contains(DatabaseHelper::password().toUtf8()));
    for (const char* key : {"appSettings", "storeDetails", "savedViews"}) EXPECT_TRUE(config.contains(QLatin1String(key))) << key;
}

TEST(BackupFileCheck, VerificationLooksAtTheTrailerOfTheFile)
{
    QTemporaryDir dir;
    // The line pg_dump writes at the end of a completed plain dump, 38 bytes long with its two
    // newlines.
    const QByteArray trailer = "\n-- PostgreSQL database dump complete\n";
    struct Case
    {
        const char* name;
        QByteArray content;
        const char* failure;  // nullptr: accepted
    };
    // A 999-byte file is rejected and a 1000-byte one accepted; a 3000-byte file with the trailer
    // at its start passes, but the same trailer at the start of a file over 10 MiB is reported as
    // incomplete.
    const QList<Case> cases = {
        {"small", QByteArray(999 - trailer.size(), 'x') + trailer, "Backup file is suspiciously small: 999 bytes."},
        {"exact", QByteArray(1000 - trailer.size(), 'x') + trailer, nullptr},
        {"whole", trailer + QByteArray(3000 - trailer.size(), 'x'), nullptr},
        {"early", trailer + QByteArray(10 * 1024 * 1024, 'x'), "Backup file is incomplete (the dump did not finish): "},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QLatin1String(c.name));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(c.content);
        file.close();
        try {
            // Returning without an exception means the file was accepted, so that case must expect
            // no failure.
            SystemBackupService::verifyDatabaseBackupFile(path);
            EXPECT_EQ(c.failure, nullptr) << c.name;
        } catch (const BackupScriptException& error) {
            ASSERT_NE(c.failure, nullptr) << c.name << ": " << error.what();
            EXPECT_TRUE(error.message().startsWith(QLatin1String(c.failure))) << error.what();
        }
    }
    try {
        // A missing file gets its own message, separate from the size and trailer failures.
        SystemBackupService::verifyDatabaseBackupFile(dir.filePath(QStringLiteral("none.sql")));
        FAIL();
    } catch (const BackupScriptException& error) {
        EXPECT_TRUE(error.message().startsWith(QLatin1String("Backup file was not created: ")));
    }
}

TEST(BackupFileCheck, ToolOutputAndScriptPaths)
{
    // Whitespace-only tool output leaves the bare title; otherwise each line is trimmed, blank
    // lines are dropped, and the rest is joined under the title after a colon, so " a \n\n b\n"
    // gives "Restore failed:\na\nb".
    EXPECT_EQ(SystemBackupService::scriptFailureMessage(QStringLiteral("Database backup failed"), QStringLiteral("\n  \n\n")),
              QStringLiteral("Database backup failed"));
    EXPECT_EQ(SystemBackupService::scriptFailureMessage(QStringLiteral("Restore failed"), QStringLiteral(" a \n\n b\n")),
              QStringLiteral("Restore failed:\na\nb"));
    // The path is taken from a line like "File : ", "backup_path=" or "output: ", for Windows or
    // Unix paths and with CRLF endings; output with none of these gives nullopt.
    const QList<std::pair<QString, std::optional<QString>>> cases = {
        {QStringLiteral("starting\r\nFile : D:\\x\\db.sql\r\ndone\r\n"), QStringLiteral("D:\\x\\db.sql")},
        {QStringLiteral("backup_path=E:\\b\\a.sql\n"), QStringLiteral("E:\\b\\a.sql")},
        {QStringLiteral("output: /media/k/b.sql\n"), QStringLiteral("/media/k/b.sql")},
        {QStringLiteral("nothing here\n"), std::nullopt},
    };
    for (const auto& [output, expected] : cases) EXPECT_EQ(SystemBackupService::extractBackupPath(output), expected);
    // The configuration path replaces the .sql extension with _config.json in the same folder.
    EXPECT_EQ(SystemBackupService::configurationPathFor(QStringLiteral("/b/2025-03-07/quillmark_2025-03-07_14-05-09.sql")),
              QStringLiteral("/b/2025-03-07/quillmark_2025-03-07_14-05-09_config.json"));
}

TEST(BackupFileCheck, LocalHostTest)
{
    // An empty host, localhost in either case with a trailing space, and the IPv4 and IPv6
    // loopback addresses all count as local, while a LAN address does not.
    for (const char* host : {"", "localhost", "LOCALHOST ", "127.0.0.1", "::1"})
        EXPECT_TRUE(SystemBackupService::databaseIsLocal(QString::fromLatin1(host))) << host;
    EXPECT_FALSE(SystemBackupService::databaseIsLocal(QStringLiteral("192.168.1.10")));
}

}  // namespace
