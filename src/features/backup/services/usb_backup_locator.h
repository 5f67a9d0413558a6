#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Where backups go: a backups folder bound once on a removable drive while
// that drive is present and writable, otherwise the installation's own
// backups folder (or, when that cannot be written, one in this user's data
// folder). Blocking; call it off the UI thread.
class UsbBackupLocator
{
public:
    UsbBackupLocator() = delete;

    static inline const QString kBoundRootKey = QStringLiteral("usb_backup_bound_root");

    // Runs the binding once per process; later calls wait for that run.
    static void bindOnFirstLaunch();
    static QString resolveBackupsRoot();
    // Today's folder under the backups root, created when missing.
    static QString resolveDayFolder();

    // The installation's backups folder when it can be written, else the
    // one in the application's data folder.
    static QString fallbackBackupsRoot();
    // The mount points of the removable drives, sorted.
    static QStringList removableDriveRoots();
    // Mount points of removable drives in `lsblk -J -o NAME,RM,MOUNTPOINT`.
    static QStringList parseLsblk(const QByteArray& json);
    // Mount points under /media and /run/media in a /proc/mounts text.
    static QStringList parseProcMounts(const QByteArray& text);

    static bool canWriteProbe(const QString& folder);
    static bool ensureDirectory(const QString& path);
    static bool directoryHasSqlBackups(const QString& path);
    // The backups folder to use on the removable drives, or none. Creates
    // that one folder only.
    static std::optional<QString> findWritableUsbBackupsRoot();

    // Tests: list the removable drives with this function instead, and run
    // the binding again.
    static void setDriveListerForTesting(std::function<QStringList()> lister);
    static void resetBindingForTesting();
};
