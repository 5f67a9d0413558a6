/*
 * Picks a folder on a removable drive for backups and remembers it in the backup preferences as
 * the bound root. Drives come from lsblk's JSON or, when lsblk throws or exits non-zero, from
 * /proc/mounts entries under /media or /run/media. resolveBackupsRoot runs the one-time binding
 * and then keeps the bound folder while it lies on a present removable drive and passes a write
 * probe. Otherwise it searches again and stores the new choice, falling back to an installation or
 * application-support folder. resolveDayFolder adds a yyyy-MM-dd subfolder beneath that root.
 */
#include "features/backup/services/usb_backup_locator.h"

#include "core/platform/platform_paths.h"
#include "core/platform/privileged_process.h"
#include "core/services/error_logger.h"
#include "core/services/shared_preferences_service.h"
#include "features/backup/services/backup_preferences.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <algorithm>
#include <exception>

namespace {

// Guarded by bindMutex; once set, bindOnFirstLaunch does nothing until resetBindingForTesting
// clears it.
QMutex bindMutex;
bool bindDone = false;

QMutex listerMutex;
// When set, it replaces the whole drive listing; guarded by listerMutex.
std::function<QStringList()> driveLister;

// The removable flag is passed down the tree, so a partition under a removable disk counts even
// when its own rm is false. Example: disk rm=true with a child rm=false mounted at /media/x adds
// /media/x.
void collectRemovable(const QJsonArray& devices, bool parentRemovable, QStringList& roots)
{
    for (const QJsonValue& value : devices) {
        const QJsonObject device = value.toObject();
        const QJsonValue rm = device.value(QStringLiteral("rm"));
        // lsblk writes the flag as a boolean or, in older versions, as "1"/"0".
        const bool removable = parentRemovable || rm.toBool(false) || rm.toString() == QLatin1String("1")
                               || rm.toInt(0) == 1;
        const QString mount = device.value(QStringLiteral("mountpoint")).toString();
        // Skips the root mount and bracketed entries, which are not folders.
        if (removable && !mount.isEmpty() && mount != QLatin1String("/") && !mount.startsWith(QLatin1String("[")))
            roots << mount;
        collectRemovable(device.value(QStringLiteral("children")).toArray(), removable, roots);
    }
}

// The sort gives a stable drive order, and that order decides which drive counts as the first
// writable one.
QStringList sortedUnique(QStringList roots)
{
    roots.removeDuplicates();
    std::sort(roots.begin(), roots.end());
    return roots;
}

QString backupsFolderOn(const QString& driveRoot)
{
    return QDir(driveRoot).filePath(QStringLiteral("Quillmark/backups"));
}

// The bound folder is kept only while it still lies on a removable drive
// that is present: a folder left behind on a fixed disk is never used.
bool liesOnRemovableDrive(const QString& folder, const QStringList& drives)
{
    const QString clean = QDir::cleanPath(folder);
    for (const QString& drive : drives) {
        const QString root = QDir::cleanPath(drive);
        // The added '/' keeps /media/usb2 from counting as lying under /media/usb.
        if (clean == root || clean.startsWith(root + QLatin1Char('/'))) return true;
    }
    return false;
}

std::optional<QString> boundRoot()
{
    const std::optional<QString> stored = BackupPreferences::getString(UsbBackupLocator::kBoundRootKey);
    // A blank stored value counts as no binding.
    if (!stored || stored->trimmed().isEmpty()) return std::nullopt;
    return stored->trimmed();
}

}  // namespace

QStringList UsbBackupLocator::parseLsblk(const QByteArray& json)
{
    QStringList roots;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    collectRemovable(document.object().value(QStringLiteral("blockdevices")).toArray(), false, roots);
    return sortedUnique(roots);
}

QStringList UsbBackupLocator::parseProcMounts(const QByteArray& text)
{
    QStringList roots;
    for (const QByteArray& line : text.split('\n')) {
        // simplified() collapses runs of blanks, so field 1 is the mount point.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2) continue;
        // /proc/mounts writes a blank inside a path as \040.
        QString mount = QString::fromUtf8(fields.at(1));
        mount.replace(QStringLiteral("\\040"), QStringLiteral(" "));
        if (mount.startsWith(QLatin1String("/media/")) || mount.startsWith(QLatin1String("/run/media/")))
            roots << mount;
    }
    return sortedUnique(roots);
}

QStringList UsbBackupLocator::removableDriveRoots()
{
    {
        QMutexLocker lock(&listerMutex);
        // The test lister runs while the lock is held.
        if (driveLister) return driveLister();
    }
    try {
        const ProcessOutcome outcome = PrivilegedProcess::run(
            QStringLiteral("lsblk"),
            {QStringLiteral("-J"), QStringLiteral("-o"), QStringLiteral("NAME,RM,MOUNTPOINT")}, QDir::rootPath(),
            std::nullopt, 10000);
        if (outcome.exitCode == 0) return parseLsblk(outcome.standardOutput);
    } catch (const std::exception&) {
        // No lsblk on this system: fall back to the desktop's mount folders.
    }
    QFile mounts(QStringLiteral("/proc/mounts"));
    // An unreadable file yields no drives, so callers end up at the fallback folder.
    if (!mounts.open(QIODevice::ReadOnly)) return {};
    return parseProcMounts(mounts.readAll());
}

bool UsbBackupLocator::canWriteProbe(const QString& folder)
{
    // A timestamped name keeps the probe from clashing with an existing file.
    const QString probe = QDir(folder).filePath(QStringLiteral(".quillmark_write_")
                                                + QString::number(QDateTime::currentMSecsSinceEpoch()));
    QFile file(probe);
    bool ok = file.open(QIODevice::WriteOnly) && file.write("ok") == 2 && file.flush();
    file.close();
    // The probe passes only if opening, writing, flushing and removing all succeed; a leftover
    // file is still removed on failure.
    ok = ok && QFile::remove(probe);
    if (!ok && QFile::exists(probe)) QFile::remove(probe);
    return ok;
}

bool UsbBackupLocator::ensureDirectory(const QString& path)
{
    if (path.isEmpty()) return false;
    // An existing or newly created folder must still pass the write probe.
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path)) return false;
    return canWriteProbe(path);
}

bool UsbBackupLocator::directoryHasSqlBackups(const QString& path)
{
    if (!QFileInfo(path).isDir()) return false;
    // Searches subfolders too; the .sql match ignores case.
    QDirIterator it(path, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (it.next().toLower().endsWith(QLatin1String(".sql"))) return true;
    }
    return false;
}

std::optional<QString> UsbBackupLocator::findWritableUsbBackupsRoot()
{
    // Look before creating anything: the folder is created on the chosen
    // drive only, never on every drive that happens to be plugged in.
    std::optional<QString> firstWritable;
    // A folder that already holds .sql backups wins at once. Otherwise the first writable existing
    // folder or writable drive root, in sorted order, is kept.
    for (const QString& drive : removableDriveRoots()) {
        const QString folder = backupsFolderOn(drive);
        if (QFileInfo(folder).isDir()) {
            if (!canWriteProbe(folder)) continue;
            if (directoryHasSqlBackups(folder)) return folder;
            if (!firstWritable) firstWritable = folder;
        } else if (!firstWritable && canWriteProbe(drive)) {
            firstWritable = folder;
        }
    }
    // Returns nothing if the chosen folder cannot be created or written.
    if (firstWritable && ensureDirectory(*firstWritable)) return firstWritable;
    return std::nullopt;
}

void UsbBackupLocator::bindOnFirstLaunch()
{
    QMutexLocker lock(&bindMutex);
    if (bindDone) return;
    // Set before the work, so a failing or throwing first attempt is not retried.
    bindDone = true;
    try {
        const std::optional<QString> bound = boundRoot();
        // A still-valid binding is kept and nothing is written.
        if (bound && QFileInfo(*bound).isDir() && liesOnRemovableDrive(*bound, removableDriveRoots())
            && canWriteProbe(*bound))
            return;
        const std::optional<QString> found = findWritableUsbBackupsRoot();
        if (!found) return;
        // Without a found folder, the old binding stays stored.
        BackupPreferences::setString(kBoundRootKey, *found);
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("UsbBackupLocator.bindOnFirstLaunch"));
    }
}

QString UsbBackupLocator::fallbackBackupsRoot()
{
    const QString installed = PlatformPaths::mapWindowsPath(QStringLiteral("C:\\Program Files\\Quillmark\\backups"));
    if (ensureDirectory(installed)) return installed;
    const QString own = QDir(PlatformPaths::applicationSupportDir()).filePath(QStringLiteral("backups"));
    // This folder is returned even when it could not be created or written.
    ensureDirectory(own);
    return own;
}

QString UsbBackupLocator::resolveBackupsRoot()
{
    bindOnFirstLaunch();
    try {
        const QStringList drives = removableDriveRoots();
        // Checked on every call because the drive may have been unplugged since binding.
        if (const std::optional<QString> bound = boundRoot();
            bound && liesOnRemovableDrive(*bound, drives) && QFileInfo(*bound).isDir() && canWriteProbe(*bound))
            return *bound;
        if (const std::optional<QString> found = findWritableUsbBackupsRoot()) {
            // A new find replaces the stored binding.
            BackupPreferences::setString(kBoundRootKey, *found);
            return *found;
        }
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("UsbBackupLocator.resolveBackupsRoot"));
    }
    // Reached when no usable drive exists or the lookup threw.
    return fallbackBackupsRoot();
}

QString UsbBackupLocator::resolveDayFolder()
{
    const QString day = QDir(resolveBackupsRoot()).filePath(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // The day folder is returned even if it could not be created.
    ensureDirectory(day);
    return day;
}

void UsbBackupLocator::setDriveListerForTesting(std::function<QStringList()> lister)
{
    QMutexLocker lock(&listerMutex);
    driveLister = std::move(lister);
}

void UsbBackupLocator::resetBindingForTesting()
{
    QMutexLocker lock(&bindMutex);
    // Only the flag is cleared; the stored binding stays.
    bindDone = false;
}
