/*
 * Makes and restores plain-SQL dumps of the store database. Backups prefer PostgreSQL's own tools
 * and fall back to an installed script when they are absent. Two process-wide flags,
 * backupRunning_ and restoreRunning_, allow one backup and one restore at a time and keep them
 * from overlapping; FlagGuard clears each on every exit. A backup dumps to a .partial file, checks
 * its size and closing marker, then renames it into the day folder. A restore writes a safety
 * dump, loads the file into a staging database, checks it and swaps names with the live database.
 * createFullBackup adds a settings JSON beside the dump.
 */
#include "features/backup/services/system_backup_service.h"

#include "core/config/installation_settings.h"
#include "core/constants/store_details.h"
#include "core/database/database_helper.h"
#include "core/platform/platform_paths.h"
#include "core/platform/privileged_process.h"
#include "core/services/app_settings_service.h"
#include "core/services/error_logger.h"
#include "features/backup/services/usb_backup_locator.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

// Static atomics shared by every thread; they are read and set without taking limitsMutex.
std::atomic<bool> SystemBackupService::backupRunning_{false};
std::atomic<bool> SystemBackupService::restoreRunning_{false};

namespace {

// limitsMutex guards both currentLimits and toolFolderOverride.
QMutex limitsMutex;
SystemBackupService::Limits currentLimits;
QString toolFolderOverride;

// Names matching this pattern can go between double quotes without escaping, which quoted() relies
// on.
const QRegularExpression& pgIdent()
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern;
}

QString toolName(const QString& base)
{
#ifdef Q_OS_WIN
    return base + QStringLiteral(".exe");
#else
    return base;
#endif
}

// Clears a flag on every way out of the scope that set it.
class FlagGuard
{
public:
    // Each guard is made right after the exchange that set the flag, so it only ever clears a flag
    // its own call set.
    explicit FlagGuard(std::atomic<bool>& flag) : flag_(flag) {}
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    std::atomic<bool>& flag_;
};

struct Connection
{
    QString host;
    QString port;
    QString database;
    QString user;
    QString password;
};

// Empty settings fall back to fixed defaults. The password has no fallback and is empty when
// unset.
Connection connectionSettings()
{
    const QMap<QString, QString> settings = DatabaseHelper::getConnectionSettings();
    auto value = [&settings](const char* key, const char* fallback) {
        const QString v = settings.value(QLatin1String(key));
        return v.isEmpty() ? QString::fromLatin1(fallback) : v;
    };
    return {value("host", "127.0.0.1"), value("port", "5433"), value("database", "quillmark_db"),
            value("username", "quillmark_user"), settings.value(QStringLiteral("password"))};
}

bool isLoopback(const QString& host)
{
    const QString h = host.trimmed().toLower();
    return h.isEmpty() || h == QLatin1String("localhost") || h == QLatin1String("127.0.0.1") || h == QLatin1String("::1")
           || h.startsWith(QLatin1Char('/'));
}

// Builds the tools' environment from the process's own. The password goes through PGPASSWORD,
// never the command line, and PGCONNECT_TIMEOUT caps each connection attempt at 15 s.
QProcessEnvironment toolEnvironment(const Connection& c)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), c.password);
    env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("15"));
    // The password never crosses the network in clear: another PC's server
    // is reached over TLS bound to the authentication, or not at all.
    if (!isLoopback(c.host)) {
        env.insert(QStringLiteral("PGSSLMODE"), QStringLiteral("require"));
        env.insert(QStringLiteral("PGCHANNELBINDING"), QStringLiteral("require"));
    } else {
        // Inherited TLS settings are removed for loopback, so a system-wide value does not force
        // TLS on a local server.
        env.remove(QStringLiteral("PGSSLMODE"));
        env.remove(QStringLiteral("PGCHANNELBINDING"));
    }
    return env;
}

struct ToolRun
{
    int exitCode = -1;
    QString output;  // standard output, a newline, standard error
};

// Runs the program from its own folder with no account switch. Exceptions become
// BackupScriptException; one whose text starts with "Timed out" is reworded with the limit in
// seconds, e.g. 600000 ms gives "600 s". A non-zero exit code is returned, not thrown.
ToolRun runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& env, int timeoutMs,
                const QString& what)
{
    ProcessOutcome outcome;
    try {
        outcome = PrivilegedProcess::run(program, arguments, QFileInfo(program).absolutePath(), std::nullopt,
                                         timeoutMs, env);
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        if (text.startsWith(QLatin1String("Timed out")))
            throw BackupScriptException(what + QStringLiteral(" did not finish within ")
                                        + QString::number(timeoutMs / 1000) + QStringLiteral(" s and was stopped."));
        throw BackupScriptException(text);
    }
    return {outcome.exitCode,
            QString::fromUtf8(outcome.standardOutput) + QLatin1Char('\n') + QString::fromUtf8(outcome.standardError)};
}

// Used on cleanup paths, so that a failure here never replaces the error being thrown.
void deleteQuietly(const QString& path)
{
    try {
        if (QFile::exists(path)) QFile::remove(path);
    } catch (...) {
    }
}

// No escaping: callers pass only names checked against pgIdent, or built from such a name plus
// "_new_"/"_old_" and digits.
QString quoted(const QString& identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// Doubles single quotes, e.g. O'Brien becomes 'O''Brien'.
QString literal(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// Plain SQL without owner or ACL statements, so the file loads under whatever user restores it.
// --no-password makes a missing password fail instead of waiting for a prompt.
QStringList dumpArguments(const Connection& c, const QString& file)
{
    return {QStringLiteral("-h"), c.host, QStringLiteral("-p"), c.port, QStringLiteral("-U"), c.user,
            QStringLiteral("-d"), c.database, QStringLiteral("--no-password"), QStringLiteral("--format=plain"),
            QStringLiteral("--no-owner"), QStringLiteral("--no-acl"), QStringLiteral("--encoding=UTF8"),
            QStringLiteral("--file=") + file};
}

// One run of the tools against one server, for the restore.
class Psql
{
public:
    // env_ is built from c_, which works because c_ is declared before env_ and so is already
    // moved in.
    Psql(QString bin, Connection c, SystemBackupService::Limits limits)
        : bin_(std::move(bin)), c_(std::move(c)), env_(toolEnvironment(c_)), limits_(limits) {}

    // ON_ERROR_STOP makes the first failing statement end psql with a non-zero exit code. -t -A
    // print bare values without headers or alignment.
    ToolRun command(const QString& database, const QString& sql, bool tuplesOnly = false) const
    {
        QStringList args{QStringLiteral("-h"), c_.host, QStringLiteral("-p"), c_.port, QStringLiteral("-U"), c_.user,
                         QStringLiteral("-d"), database, QStringLiteral("--no-password"), QStringLiteral("-v"),
                         QStringLiteral("ON_ERROR_STOP=1")};
        if (tuplesOnly) args << QStringLiteral("-t") << QStringLiteral("-A");
        args << QStringLiteral("-c") << sql;
        return runTool(tool(QStringLiteral("psql")), args, env_, limits_.commandMs, QStringLiteral("psql"));
    }

    // A file load gets its own, usually longer, time limit (loadMs).
    ToolRun loadFile(const QString& database, const QString& file) const
    {
        const QStringList args{QStringLiteral("-h"), c_.host, QStringLiteral("-p"), c_.port, QStringLiteral("-U"),
                               c_.user, QStringLiteral("-d"), database, QStringLiteral("--no-password"),
                               QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                               QStringLiteral("-f"), file};
        return runTool(tool(QStringLiteral("psql")), args, env_, limits_.loadMs, QStringLiteral("Loading the backup"));
    }

    // pg_isready exits with 0 only when the server accepts connections.
    ToolRun isReady() const
    {
        return runTool(tool(QStringLiteral("pg_isready")),
                       {QStringLiteral("-h"), c_.host, QStringLiteral("-p"), c_.port, QStringLiteral("-U"), c_.user},
                       env_, limits_.commandMs, QStringLiteral("pg_isready"));
    }

    ToolRun dump(const QString& file) const
    {
        return runTool(tool(QStringLiteral("pg_dump")), dumpArguments(c_, file), env_, limits_.dumpMs,
                       QStringLiteral("pg_dump"));
    }

private:
    QString tool(const QString& name) const { return QDir(bin_).filePath(toolName(name)); }

    QString bin_;
    Connection c_;
    QProcessEnvironment env_;
    SystemBackupService::Limits limits_;
};

// Appended to every restore error raised after the safety dump exists, so the message names the
// file to recover from.
QString safetySuffix(const std::optional<QString>& safety)
{
    return safety ? QStringLiteral(". Safety backup: ") + *safety : QString();
}

QString downloadLocation()
{
    // The configured download URL, or the update-check URL when none is set.
    const QString configured = InstallationSettings::instance().value(QStringLiteral("downloads/backup_script_url"));
    return configured.isEmpty() ? InstallationSettings::instance().updateCheckUrl() : configured;
}

}  // namespace

BackupScriptMissingException::BackupScriptMissingException(QString op, QString script, QString url,
                                                           const QString& scriptsDir)
    : std::runtime_error((op + QStringLiteral(" script not found at ") + script
                          + QStringLiteral(". Download it from ") + url + QStringLiteral(" and place it in ")
                          + scriptsDir + QStringLiteral("."))
                             .toStdString()),
      operation(std::move(op)), scriptPath(std::move(script)), downloadUrl(std::move(url))
{
}

SystemBackupService::Limits SystemBackupService::limits()
{
    QMutexLocker lock(&limitsMutex);
    return currentLimits;
}

void SystemBackupService::setLimits(const Limits& limits)
{
    QMutexLocker lock(&limitsMutex);
    currentLimits = limits;
}

// A non-empty override replaces the default candidate folders entirely, so tests never pick up an
// installed copy.
void SystemBackupService::setToolFolderForTesting(const QString& folder)
{
    QMutexLocker lock(&limitsMutex);
    toolFolderOverride = folder;
}

QString SystemBackupService::scriptsDir()
{
    return PlatformPaths::mapWindowsPath(QStringLiteral("C:\\Program Files\\Quillmark\\scripts"));
}

QString SystemBackupService::backupScriptPath()
{
#ifdef Q_OS_WIN
    return scriptsDir() + QStringLiteral("\\backup_db.bat");
#else
    return scriptsDir() + QStringLiteral("/backup_db.sh");
#endif
}

// Returns the first candidate folder that holds psql, pg_dump and pg_isready. nullopt sends
// createDatabaseBackup to the script and makes restoreBackup fail.
std::optional<QString> SystemBackupService::resolvePgBin()
{
    QStringList candidates;
    {
        QMutexLocker lock(&limitsMutex);
        if (!toolFolderOverride.isEmpty()) candidates << toolFolderOverride;
    }
    if (candidates.isEmpty()) {
        for (const char* root : {"C:\\Program Files\\Quillmark", "C:\\Program Files (x86)\\Quillmark"}) {
            const QString bin = PlatformPaths::mapWindowsPath(QString::fromLatin1(root)) + QStringLiteral("/pgsql/bin");
            // Both roots may map to the same folder, so the check keeps it from being listed
            // twice.
            if (!candidates.contains(bin)) candidates << bin;
        }
#ifndef Q_OS_WIN
        candidates << QStringLiteral("/usr/lib/postgresql/15/bin");
#endif
    }
    for (const QString& bin : candidates) {
        bool all = true;
        for (const char* tool : {"psql", "pg_dump", "pg_isready"})
            all = all && QFileInfo(QDir(bin).filePath(toolName(QString::fromLatin1(tool)))).isFile();
        if (all) return bin;
    }
    return std::nullopt;
}

QString SystemBackupService::timestamp()
{
    // Sorts in time order and has no colons, so it is usable in file names on Windows.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

// Also matches the local host name, ignoring case. Any exception counts as local.
bool SystemBackupService::databaseIsLocal(const QString& host)
{
    try {
        const QString h = host.trimmed().toLower();
        return isLoopback(h) || h == QHostInfo::localHostName().toLower();
    } catch (...) {
        return true;
    }
}

// A dump counts as complete when the file exists, has at least 1000 bytes, and its last 4096 bytes
// hold pg_dump's closing comment. For a 2000-byte file, tail is 2000 and the whole file is
// searched.
void SystemBackupService::verifyDatabaseBackupFile(const QString& path)
{
    QFile file(path);
    if (!file.exists()) throw BackupScriptException(QStringLiteral("Backup file was not created: ") + path);
    const qint64 length = file.size();
    if (length < 1000)
        throw BackupScriptException(QStringLiteral("Backup file is suspiciously small: ") + QString::number(length)
                                    + QStringLiteral(" bytes."));
    if (!file.open(QIODevice::ReadOnly))
        throw BackupScriptException(QStringLiteral("Backup file cannot be read: ") + path);
    const qint64 tail = qMin<qint64>(length, 4096);
    file.seek(length - tail);
    const QString text = QString::fromUtf8(file.read(tail));
    file.close();
    if (!text.contains(QLatin1String("PostgreSQL database dump complete")))
        throw BackupScriptException(QStringLiteral("Backup file is incomplete (the dump did not finish): ") + path);
}

// Joins the non-empty trimmed lines under prefix; no output at all gives just prefix.
QString SystemBackupService::scriptFailureMessage(const QString& prefix, const QString& output)
{
    QStringList lines;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) lines << trimmed;
    }
    if (lines.isEmpty()) return prefix;
    return prefix + QStringLiteral(":\n") + lines.join(QLatin1Char('\n'));
}

// Tries three forms in order: BACKUP_PATH=..., then a "File:" line, then an "Output:" line ending
// in .sql. The first non-empty capture wins. Carriage returns are removed first, so Windows line
// endings neither defeat the $ anchors nor end up in the path.
std::optional<QString> SystemBackupService::extractBackupPath(const QString& output)
{
    static const QRegularExpression assignment(QStringLiteral("BACKUP_PATH=(.+)"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fileLine(QStringLiteral("^\\s*File\\s*:\\s*(.+\\.sql)\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption
                                                 | QRegularExpression::MultilineOption);
    static const QRegularExpression outputLine(QStringLiteral("^\\s*Output\\s*:\\s*(.+\\.sql)\\s*$"),
                                               QRegularExpression::CaseInsensitiveOption
                                                   | QRegularExpression::MultilineOption);
    QString normalized = output;
    normalized.remove(QLatin1Char('\r'));
    for (const QRegularExpression* pattern : {&assignment, &fileLine, &outputLine}) {
        const QRegularExpressionMatch match = pattern->match(normalized);
        if (match.hasMatch()) {
            const QString path = match.captured(1).trimmed();
            if (!path.isEmpty()) return path;
        }
    }
    return std::nullopt;
}

// Moves the script's dump into the day folder. A file already there stays put. When rename fails,
// copy and delete are tried. When both fail, the target is returned if it exists, otherwise the
// original path.
QString SystemBackupService::relocateToDatedFolder(const QString& path)
{
    const QString day = UsbBackupLocator::resolveDayFolder();
    const QFileInfo source(path);
    const QString target = QDir(day).filePath(source.fileName());
    if (QDir::cleanPath(source.absolutePath()) == QDir::cleanPath(QFileInfo(day).absoluteFilePath())) return path;
    if (QFile::rename(path, target)) return target;
    if (QFile::copy(path, target)) {
        QFile::remove(path);
        return target;
    }
    return QFile::exists(target) ? target : path;
}

QString SystemBackupService::configurationPathFor(const QString& dumpPath)
{
    const QFileInfo info(dumpPath);
    // completeBaseName drops only the last suffix, so quillmark_X.sql becomes
    // quillmark_X_config.json.
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("_config.json"));
}

std::optional<QString> SystemBackupService::createBackup()
{
    return createDatabaseBackup(false);
}

// The automatic flag only changes the file name on the tools path; the script fallback ignores it.
std::optional<QString> SystemBackupService::createDatabaseBackup(bool automatic)
{
    UsbBackupLocator::bindOnFirstLaunch();
    const std::optional<QString> bin = resolvePgBin();
    if (!bin) return createDatabaseBackupWithScript();

    if (restoreRunning_) throw BackupScriptException(QStringLiteral("A restore is running; backup skipped."));
    // exchange sets the flag and returns its old value. True means another backup holds it, and
    // this call throws before making a guard, leaving the flag set for its holder.
    if (backupRunning_.exchange(true)) throw BackupScriptException(QStringLiteral("A backup is already running."));
    FlagGuard running(backupRunning_);
    // A restore that started between the two checks wins.
    if (restoreRunning_) throw BackupScriptException(QStringLiteral("A restore is running; backup skipped."));

    const Connection c = connectionSettings();
    const QString day = UsbBackupLocator::resolveDayFolder();
    const QString stamp = timestamp();
    const QString suffix = (automatic ? QStringLiteral("_AUTO") : QString()) + QStringLiteral(".sql");
    QString finalPath = QDir(day).filePath(QStringLiteral("quillmark_") + stamp + suffix);
    // Two dumps within one second keep both files.
    for (int n = 2; QFileInfo::exists(finalPath); ++n)
        finalPath = QDir(day).filePath(QStringLiteral("quillmark_") + stamp + QLatin1Char('-') + QString::number(n) + suffix);
    // The dump is written under .partial, so a half-written file never carries the final .sql
    // name.
    const QString partial = finalPath + QStringLiteral(".partial");

    const Psql tools(*bin, c, limits());
    ToolRun run;
    try {
        // Any exception from the dump, including a time-out, deletes the partial file before it
        // propagates.
        run = tools.dump(partial);
    } catch (...) {
        deleteQuietly(partial);
        throw;
    }
    if (run.exitCode != 0) {
        deleteQuietly(partial);
        throw BackupScriptException(scriptFailureMessage(QStringLiteral("Database backup failed"), run.output));
    }
    try {
        verifyDatabaseBackupFile(partial);
    } catch (...) {
        deleteQuietly(partial);
        throw;
    }
    // The rename comes only after verification, so a .sql in the day folder is always a complete
    // dump.
    if (!QFile::rename(partial, finalPath)) {
        deleteQuietly(partial);
        throw BackupScriptException(QStringLiteral("Could not name the backup file ") + finalPath);
    }
    return finalPath;
}

std::optional<QString> SystemBackupService::createDatabaseBackupWithScript()
{
    const QString script = SystemBackupService::backupScriptPath();
    if (!QFileInfo(script).isFile())
        throw BackupScriptMissingException(QStringLiteral("Backup"), script, downloadLocation(),
                                           SystemBackupService::scriptsDir());
    // The script stands in for the tools, and keeps to the same rules: one
    // dump at a time, none during a restore, and a time limit.
    if (SystemBackupService::isRestoreRunning())
        throw BackupScriptException(QStringLiteral("A restore is running; backup skipped."));
    // Shares backupRunning_ with the tools path, so a script run and a tools run can't overlap
    // either.
    if (backupRunning_.exchange(true)) throw BackupScriptException(QStringLiteral("A backup is already running."));
    FlagGuard running(backupRunning_);
#ifdef Q_OS_WIN
    const QString shell = QStringLiteral("cmd");
    const QStringList args{QStringLiteral("/c"), script};
#else
    const QString shell = QStringLiteral("/bin/sh");
    const QStringList args{script};
#endif
    ProcessOutcome outcome;
    const int timeoutMs = SystemBackupService::limits().dumpMs;
    try {
        outcome = PrivilegedProcess::run(shell, args, SystemBackupService::scriptsDir(), std::nullopt, timeoutMs);
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        if (text.startsWith(QLatin1String("Timed out")))
            throw BackupScriptException(QStringLiteral("The backup script did not finish within ")
                                        + QString::number(timeoutMs / 1000) + QStringLiteral(" s and was stopped."));
        throw BackupScriptException(text);
    }
    const QString output =
        QString::fromUtf8(outcome.standardOutput) + QLatin1Char('\n') + QString::fromUtf8(outcome.standardError);
    if (outcome.exitCode != 0)
        throw BackupScriptException(
            SystemBackupService::scriptFailureMessage(QStringLiteral("Database backup failed"), output));
    const std::optional<QString> path = SystemBackupService::extractBackupPath(output);
    if (!path)
        throw BackupScriptException(
            QStringLiteral("Database backup completed, but the backup file path could not be detected."));
    // The script's file is checked by the same rules before it is moved.
    SystemBackupService::verifyDatabaseBackupFile(*path);
    return SystemBackupService::relocateToDatedFolder(*path);
}

// Restores only on the server computer, from a .sql file, using the tools. It validates everything
// first, waits out a running backup, writes a safety dump, loads into a staging database, then
// swaps names. Every failure before the swap leaves the live database as it was.
QString SystemBackupService::restoreBackup(const QString& path)
{
    if (!QFileInfo(path).isFile()) throw BackupScriptException(QStringLiteral("Backup file not found: ") + path);
    if (!path.toLower().endsWith(QLatin1String(".sql")))
        throw BackupScriptException(QStringLiteral("Restore expects a .sql database backup."));
    const std::optional<QString> bin = resolvePgBin();
    if (!bin)
        throw BackupScriptException(QStringLiteral("PostgreSQL tools were not found. Expected psql under ")
                                    + PlatformPaths::mapWindowsPath(QStringLiteral("C:\\Program Files\\Quillmark"))
                                    + QStringLiteral("/pgsql/bin."));
    const Connection c = connectionSettings();
    bool portOk = false;
    c.port.toInt(&portOk);
    if (!portOk) throw BackupScriptException(QStringLiteral("Database port is not a number: ") + c.port);
    // Both names go between double quotes unescaped in the SQL below, so only plain identifiers
    // pass.
    if (!pgIdent().match(c.database).hasMatch() || !pgIdent().match(c.user).hasMatch())
        throw BackupScriptException(QStringLiteral("Database name or user contains unsupported characters."));
    // Replacing the database from a till would cut every other terminal off
    // a server that nobody is watching.
    if (!databaseIsLocal(c.host))
        throw BackupScriptException(
            QStringLiteral("Restore is only possible on the server computer; this computer uses the database on ")
            + c.host + QStringLiteral("."));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    const QString staging = c.database + QStringLiteral("_new_") + stamp;
    const QString replaced = c.database + QStringLiteral("_old_") + stamp;
    // 63 is PostgreSQL's identifier length limit. The suffix adds 5 plus 14 digits, so a
    // 44-character name gives 63 and passes, while 45 is refused. "_new_" has the same length, so
    // checking one name covers both.
    if (replaced.size() > 63)
        throw BackupScriptException(QStringLiteral("Database name is too long to restore safely."));

    const Limits limit = limits();
    int checks = 0;
    // Waits at most restoreWaitChecks × restoreWaitPauseMs for a running backup to end.
    while (backupRunning_ && checks < limit.restoreWaitChecks) {
        QThread::msleep(ulong(limit.restoreWaitPauseMs));
        ++checks;
    }
    if (backupRunning_)
        throw BackupScriptException(QStringLiteral("A backup is still running. Try the restore again in a moment."));
    if (restoreRunning_.exchange(true)) throw BackupScriptException(QStringLiteral("A restore is already running."));
    FlagGuard running(restoreRunning_);
    // Rechecked after claiming the restore flag, because a backup may have started between the
    // wait and the exchange.
    if (backupRunning_)
        throw BackupScriptException(QStringLiteral("A backup is still running. Try the restore again in a moment."));

    const Psql tools(*bin, c, limit);
    const ToolRun ready = tools.isReady();
    if (ready.exitCode != 0)
        throw BackupScriptException(
            scriptFailureMessage(QStringLiteral("PostgreSQL is not running on port ") + c.port, ready.output));

    // The app's own connection is closed so it doesn't hold the live database open during the
    // rename.
    DatabaseHelper::closeConnection();

    // Nothing is touched before the current data is safely on disk.
    const QString root = UsbBackupLocator::resolveBackupsRoot();
    QDir().mkpath(root);
    // The safety dump goes to the backups root, not the day folder, with a _PRE_RESTORE name.
    const QString safetyPath =
        QDir(root).filePath(QStringLiteral("quillmark_") + timestamp() + QStringLiteral("_PRE_RESTORE.sql"));
    try {
        const ToolRun dump = tools.dump(safetyPath);
        if (dump.exitCode != 0)
            throw BackupScriptException(scriptFailureMessage(QStringLiteral("pg_dump failed"), dump.output));
        verifyDatabaseBackupFile(safetyPath);
    } catch (const std::exception& error) {
        deleteQuietly(safetyPath);
        throw BackupScriptException(QStringLiteral("Could not write a safety backup of the current database, so "
                                                   "nothing was changed: ")
                                    + QString::fromUtf8(error.what()));
    }
    const std::optional<QString> safety = safetyPath;
    const QString suffix = safetySuffix(safety);
    const QString postgres = QStringLiteral("postgres");
    // DROP DATABASE can't run inside the database being dropped, so every admin command goes to
    // the postgres database.
    auto dropStaging = [&] { tools.command(postgres, QStringLiteral("DROP DATABASE IF EXISTS ") + quoted(staging) + ';'); };

    // The file goes into a database of its own first; the store database is
    // swapped for it only once it loaded completely.
    ToolRun created = tools.command(postgres, QStringLiteral("CREATE DATABASE ") + quoted(staging) + QStringLiteral(" OWNER ")
                                                  + quoted(c.user) + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0;"));
    if (created.exitCode != 0)
        throw BackupScriptException(scriptFailureMessage(QStringLiteral("Could not create database") + suffix, created.output));
    try {
        const ToolRun loaded = tools.loadFile(staging, path);
        if (loaded.exitCode != 0)
            throw BackupScriptException(scriptFailureMessage(QStringLiteral("Restore failed") + suffix, loaded.output));
        // Only the exit code is checked; a products table with zero rows passes.
        const ToolRun verified = tools.command(staging, QStringLiteral("SELECT COUNT(*) FROM products;"), true);
        if (verified.exitCode != 0)
            throw BackupScriptException(scriptFailureMessage(
                QStringLiteral("Verification failed. products table is missing") + suffix, verified.output));
    } catch (...) {
        try { dropStaging(); } catch (...) {}
        throw;
    }

    // blocked records whether connections were actually refused, so allowAgain only undoes a
    // change this run made.
    const bool blocked =
        tools.command(postgres, QStringLiteral("ALTER DATABASE ") + quoted(c.database) + QStringLiteral(" WITH ALLOW_CONNECTIONS false;"))
            .exitCode == 0;
    auto allowAgain = [&] {
        if (blocked)
            tools.command(postgres, QStringLiteral("ALTER DATABASE ") + quoted(c.database)
                                        + QStringLiteral(" WITH ALLOW_CONNECTIONS true;"));
    };
    ToolRun moved;
    // Each of up to five attempts ends the live database's other sessions, pauses 300, 500, 700,
    // 900 then 1100 ms, and tries the rename. A session that reconnects in between only costs an
    // attempt.
    for (int attempt = 0; attempt < 5; ++attempt) {
        tools.command(postgres, QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ")
                                    + literal(c.database) + QStringLiteral(" AND pid <> pg_backend_pid();"));
        QThread::msleep(ulong(300 + 200 * attempt));
        moved = tools.command(postgres, QStringLiteral("ALTER DATABASE ") + quoted(c.database) + QStringLiteral(" RENAME TO ")
                                            + quoted(replaced) + ';');
        if (moved.exitCode == 0) break;
    }
    // The live database was never renamed, so rollback only reopens it and drops the staging copy.
    if (moved.exitCode != 0) {
        try { allowAgain(); } catch (...) {}
        try { dropStaging(); } catch (...) {}
        throw BackupScriptException(scriptFailureMessage(QStringLiteral("Could not take the database offline") + suffix,
                                                         moved.output));
    }
    const ToolRun swapped = tools.command(postgres, QStringLiteral("ALTER DATABASE ") + quoted(staging)
                                                        + QStringLiteral(" RENAME TO ") + quoted(c.database) + ';');
    // Rollback gives the old name back, reopens connections and drops staging. Errors during
    // rollback are ignored, so the swap's own error reaches the caller.
    if (swapped.exitCode != 0) {
        try {
            tools.command(postgres, QStringLiteral("ALTER DATABASE ") + quoted(replaced) + QStringLiteral(" RENAME TO ")
                                        + quoted(c.database) + ';');
            allowAgain();
            dropStaging();
        } catch (...) {
        }
        throw BackupScriptException(
            scriptFailureMessage(QStringLiteral("Could not put the restored database in place") + suffix, swapped.output));
    }
    const ToolRun dropped = tools.command(postgres, QStringLiteral("DROP DATABASE IF EXISTS ") + quoted(replaced) + ';');
    // A failed drop only logs; the replaced data stays under its _old_ name, and the restore still
    // counts as done.
    if (dropped.exitCode != 0)
        ErrorLogger::logInfo(QStringLiteral("The replaced database ") + replaced + QStringLiteral(" was kept: ")
                                 + dropped.output.trimmed(),
                             QStringLiteral("SystemBackupService.restore"));
    // Closed again so the next use opens a fresh connection to the renamed-in database.
    DatabaseHelper::closeConnection();
    return path;
}

// Builds the JSON that accompanies a full backup. Connection settings exclude the password, and
// savedViews is written as three empty lists.
QVariantMap SystemBackupService::exportPayload()
{
    StoreDetails::initialize();
    const QVariantMap settings = AppSettingsService::instance().loadAllAppSettings();
    const QMap<QString, QString> connection = DatabaseHelper::getConnectionSettings();
    QVariantMap meta{{QStringLiteral("app"), QStringLiteral("quillMark")},
                     {QStringLiteral("version"), 1},
                     {QStringLiteral("exportedAt"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs)}};
    QVariantMap connectionSettings;
    for (const char* key : {"host", "port", "database", "username"})
        connectionSettings.insert(QLatin1String(key), connection.value(QLatin1String(key)));
    const QVariantMap savedViews{{QStringLiteral("products"), QVariantList()},
                                 {QStringLiteral("clients"), QVariantList()},
                                 {QStringLiteral("services"), QVariantList()}};
    return {{QStringLiteral("meta"), meta},
            {QStringLiteral("connectionSettings"), connectionSettings},
            {QStringLiteral("appSettings"), AppSettingsService::exportableMap(settings)},
            {QStringLiteral("storeDetails"), StoreDetails::snapshot()},
            {QStringLiteral("savedViews"), savedViews}};
}

std::optional<FullSystemBackupResult> SystemBackupService::createFullBackup()
{
    // The JSON file is written only after a dump succeeded, and is named after it.
    const std::optional<QString> dump = createDatabaseBackup(false);
    if (!dump) return std::nullopt;
    const QString configuration = configurationPathFor(*dump);
    QSaveFile file(configuration);
    if (!file.open(QIODevice::WriteOnly))
        throw BackupScriptException(QStringLiteral("Could not write ") + configuration + QStringLiteral(": ")
                                    + file.errorString());
    // QSaveFile only replaces the file on commit, so a failed write leaves no partial JSON.
    file.write(QJsonDocument(QJsonObject::fromVariantMap(exportPayload())).toJson(QJsonDocument::Indented));
    if (!file.commit())
        throw BackupScriptException(QStringLiteral("Could not write ") + configuration + QStringLiteral(": ")
                                    + file.errorString());
    return FullSystemBackupResult{*dump, configuration};
}
