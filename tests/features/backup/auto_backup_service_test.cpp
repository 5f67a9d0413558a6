/*
 * Tests the automatic backup service, the backup retention rule and the choice of backup target
 * among removable drives. The fixture replaces the drive lister, pins the PostgreSQL tool folder,
 * clears every auto-backup preference and deletes earlier automatic dumps, so each test starts
 * from the first-launch state with an empty backup folder. The service is a singleton driven
 * through configure, backupNow and status; its asynchronous results arrive as QFutures and are
 * awaited by polling. Retention and drive parsing are pure functions tested with fixed inputs.
 */
#include "features/backup/services/auto_backup_service.h"
#include "features/backup/services/backup_preferences.h"
#include "features/backup/services/system_backup_service.h"
#include "features/backup/services/usb_backup_locator.h"

#include "core/database/database_helper.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <future>
#include <gtest/gtest.h>

namespace {

// Lists every automatic dump under the current backups root, day folders included, so the tests
// can count the files written.
QStringList autoDumps()
{
    QStringList files;
    QDirIterator it(UsbBackupLocator::resolveBackupsRoot(), {QStringLiteral("*_AUTO.sql")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

template <typename T>
T waitResult(QFuture<T> future)
{
    // Polls for up to 60 s before asking for the result, so a slow backup does not block the event
    // loop that the service may rely on.
    EXPECT_TRUE(waitFor([&future] { return future.isFinished(); }, 60000));
    return future.result();
}

class AutoBackupTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // With no removable drives listed, backups go to the fallback root.
        UsbBackupLocator::setDriveListerForTesting([] { return QStringList(); });
        SystemBackupService::setToolFolderForTesting(QStringLiteral("/usr/lib/postgresql/15/bin"));
        // Removing these keys resets the enabled flag, interval, last backup time and path, data
        // fingerprint and prompt flag, which makes shouldPrompt start out true.
        for (const QString& key : {AutoBackupService::kEnabledKey, AutoBackupService::kIntervalKey,
                                   AutoBackupService::kLastAtKey, AutoBackupService::kLastPathKey,
                                   AutoBackupService::kFingerprintKey, AutoBackupService::kPromptedKey})
            BackupPreferences::remove(key);
        AutoBackupService::instance().resetForTesting();
        // Earlier dumps are deleted so the counts below start from zero.
        for (const QString& file : autoDumps()) QFile::remove(file);
        // The test database needs this table before the service is asked to back it up.
        connection()->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS probe_rows (id SERIAL PRIMARY KEY)"));
    }
    void TearDown() override
    {
        SystemBackupService::setToolFolderForTesting(QString());
        // An empty function hands drive listing back to the normal lister.
        UsbBackupLocator::setDriveListerForTesting({});
    }
};

TEST_F(AutoBackupTest, UnchangedDataWritesNoFileButBackUpNowAlwaysDoes)
{
    AutoBackupService& service = AutoBackupService::instance();
    // A fresh service asks to be configured; any configure call, even one that turns it off, ends
    // the prompting.
    EXPECT_TRUE(service.shouldPrompt());
    // Turning it off keeps the default interval of 30 minutes in the preferences.
    service.configure(false);  // as "Not now": off, the interval stays 30 minutes
    EXPECT_FALSE(service.shouldPrompt());
    EXPECT_EQ(BackupPreferences::getInt(AutoBackupService::kIntervalKey), 30);

    const BackupNowResult first = waitResult(service.backupNow());
    ASSERT_TRUE(first.path.has_value()) << first.error.toStdString();
    EXPECT_TRUE(first.path->endsWith(QLatin1String("_AUTO.sql")));
    // Exactly one automatic dump exists after the first manual run.
    EXPECT_EQ(autoDumps().size(), 1);

    // A tick while the last backup is younger than the interval does nothing.
    service.configure(true, 5);
    // Turning it on with a 5-minute interval starts a tick; the last backup is only seconds old,
    // so no file is written.
    waitFor([&service] { return !service.status().running; }, 30000);
    EXPECT_EQ(autoDumps().size(), 1);

    // Unchanged data: the tick only moves the time of the last backup.
    BackupPreferences::setString(AutoBackupService::kLastAtKey,
                                 QDateTime::currentDateTime().addSecs(-600).toString(Qt::ISODateWithMs));
    // The reset makes the next configure start a new tick.
    service.resetForTesting();
    service.configure(true, 5);
    waitFor([&service] { return !service.status().running; }, 30000);
    EXPECT_EQ(autoDumps().size(), 1);
    ASSERT_TRUE(service.status().lastBackupAt.has_value());
    EXPECT_LT(service.status().lastBackupAt->secsTo(QDateTime::currentDateTime()), 60);
    // The last path still points at the first dump, because no new file was written.
    EXPECT_EQ(service.status().lastBackupPath, first.path);

    const BackupNowResult forced = waitResult(service.backupNow());
    ASSERT_TRUE(forced.path.has_value());
    // backupNow ignores the unchanged data and writes a second, differently named file.
    EXPECT_NE(forced.path, first.path);
    // Turning it off leaves no tick running after the test.
    service.configure(false);
}

TEST_F(AutoBackupTest, BackUpNowDuringAManualBackupSaysSoAndAFailureIsShown)
{
    // A manual backup that takes a while.
    QTemporaryDir tools;
    // The temporary tool folder links to the real psql and pg_isready, and pg_dump is replaced by
    // the script below.
    for (const char* name : {"psql", "pg_isready"})
        QFile::link(QStringLiteral("/usr/lib/postgresql/15/bin/") + QLatin1String(name), tools.filePath(QLatin1String(name)));
    QFile slow(tools.filePath(QStringLiteral("pg_dump")));
    slow.open(QIODevice::WriteOnly);
    // The script sleeps one second and then hands its arguments to the real pg_dump, which keeps
    // the manual backup running long enough to overlap.
    slow.write("#!/bin/sh\nsleep 1\nexec /usr/lib/postgresql/15/bin/pg_dump \"$@\"\n");
    slow.close();
    // The owner must be able to execute the script or the backup cannot launch it.
    slow.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SystemBackupService::setToolFolderForTesting(tools.path());
    // The manual backup runs on its own thread and closes that thread's database connection when
    // done.
    auto manual = std::async(std::launch::async, [] {
        const auto path = SystemBackupService::createBackup();
        DatabaseHelper::closeConnection();
        return path;
    });
    // Waits for up to 2 s (200 polls of 10 ms) until the manual backup reports itself running, so
    // backupNow is sure to overlap it.
    for (int i = 0; i < 200 && !SystemBackupService::isBackupRunning(); ++i) QThread::msleep(10);
    const BackupNowResult refused = waitResult(AutoBackupService::instance().backupNow());
    EXPECT_FALSE(refused.path.has_value());
    EXPECT_EQ(refused.error, QStringLiteral("A backup is already running."));
    // The refusal does not disturb the manual backup, which still returns a path.
    EXPECT_TRUE(manual.get().has_value());

    // Neither tools nor a script: the failure becomes the last error.
    SystemBackupService::setToolFolderForTesting(QStringLiteral("/nonexistent"));
    const BackupNowResult failed = waitResult(AutoBackupService::instance().backupNow());
    EXPECT_FALSE(failed.path.has_value());
    EXPECT_TRUE(failed.error.contains(QLatin1String("script not found at"))) << failed.error.toStdString();
    // After a failure the status keeps the error text and no longer reports a run in progress.
    EXPECT_EQ(AutoBackupService::instance().status().lastError, failed.error);
    EXPECT_FALSE(AutoBackupService::instance().status().running);
}

TEST(AutoBackupRetention, KeepsRecentCopiesThenOnePerDay)
{
    const QDateTime now(QDate(2025, 3, 10), QTime(12, 0));
    QList<QDateTime> recent;
    // Sixty copies, one every 20 minutes, the oldest 19 h 40 min before now.
    for (int i = 0; i < 60; ++i) recent << now.addSecs(-i * 20 * 60);  // 60 copies within 20 hours
    const QSet<int> removed = AutoBackupService::backupsToDelete(recent, now);
    EXPECT_EQ(removed.size(), 12);
    // Index 48 is 16 hours old, so the twelve copies removed are exactly the oldest ones, indices
    // 48 to 59.
    for (int i = 48; i < 60; ++i) EXPECT_TRUE(removed.contains(i)) << i;

    const QList<QDateTime> older = {
        now.addDays(-2).addSecs(-3600),  // same day pair, newer
        now.addDays(-2).addSecs(-7200),  // same day pair, older
        now.addDays(-3),
        now.addDays(-40),
    };
    // Of the two copies from the same day two days ago only the newer stays (index 1 goes), the
    // copy from three days ago stays, and the copy from 40 days ago goes (index 3).
    EXPECT_EQ(AutoBackupService::backupsToDelete(older, now), (QSet<int>{1, 3}));
}

TEST(UsbBackupTarget, UsesRemovableDrivesOnlyAndCreatesFoldersOnTheChosenOne)
{
    QTemporaryDir e;
    QTemporaryDir f;
    // Drive f already holds a backups folder with a dump, while drive e is empty.
    QDir(f.path()).mkpath(QStringLiteral("Quillmark/backups/2025-01-01"));
    QFile old(f.path() + QStringLiteral("/Quillmark/backups/2025-01-01/x.sql"));
    old.open(QIODevice::WriteOnly);
    old.close();
    QStringList drives{e.path(), f.path()};
    // The lister captures the list by reference, so later changes to drives change what it
    // returns.
    UsbBackupLocator::setDriveListerForTesting([&drives] { return drives; });
    BackupPreferences::remove(UsbBackupLocator::kBoundRootKey);
    // Clearing the stored root and the in-memory binding makes the next call behave as on a first
    // launch.
    UsbBackupLocator::resetBindingForTesting();

    UsbBackupLocator::bindOnFirstLaunch();
    // The drive that already has backups is bound even though e is listed first, and no folder is
    // created on e.
    EXPECT_EQ(BackupPreferences::getString(UsbBackupLocator::kBoundRootKey), f.path() + QStringLiteral("/Quillmark/backups"));
    EXPECT_FALSE(QFileInfo::exists(e.path() + QStringLiteral("/Quillmark")));
    EXPECT_TRUE(UsbBackupLocator::resolveDayFolder().startsWith(f.path()));

    // The bound drive is gone: the other removable drive takes its place.
    drives = {e.path()};
    // When the bound drive is no longer listed, the root moves to the backups folder on the
    // remaining drive.
    EXPECT_EQ(UsbBackupLocator::resolveBackupsRoot(), e.path() + QStringLiteral("/Quillmark/backups"));
    // No removable drive at all: the installation's folder.
    drives.clear();
    EXPECT_EQ(UsbBackupLocator::resolveBackupsRoot(), UsbBackupLocator::fallbackBackupsRoot());
    // The fallback root can be written to, so backups still have somewhere to go.
    EXPECT_TRUE(UsbBackupLocator::canWriteProbe(UsbBackupLocator::resolveBackupsRoot()));
    UsbBackupLocator::setDriveListerForTesting({});
}

TEST(UsbBackupTarget, ReadsRemovableMountsFromTheSystemLists)
{
    // Only removable devices with a mount point are kept: the removable flag may be a boolean or
    // the string "1", child partitions are searched, a device without a mount point is skipped,
    // and so are mounts of non-removable disks.
    const QByteArray lsblk = R"({"blockdevices": [
        {"name":"sda","rm":false,"mountpoint":null,"children":[{"name":"sda1","rm":false,"mountpoint":"/"},
                                                               {"name":"sda2","rm":false,"mountpoint":"/data"}]},
        {"name":"sdb","rm":true,"mountpoint":null,"children":[{"name":"sdb1","rm":true,"mountpoint":"/media/k/USB"}]},
        {"name":"sdc","rm":"1","mountpoint":"/run/media/k/KEY"},
        {"name":"sr0","rm":true,"mountpoint":null}]})";
    EXPECT_EQ(UsbBackupLocator::parseLsblk(lsblk), (QStringList{"/media/k/USB", "/run/media/k/KEY"}));
    // In the mount table, \040 stands for a space; only mounts under /media and /run/media are
    // expected back, with the space restored.
    const QByteArray mounts = "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /media/k/MY\\040KEY vfat rw 0 0\n"
                              "/dev/sdc1 /run/media/k/B vfat rw 0 0\n/dev/sdd1 /mnt/disk ext4 rw 0 0\n";
    EXPECT_EQ(UsbBackupLocator::parseProcMounts(mounts), (QStringList{"/media/k/MY KEY", "/run/media/k/B"}));
}

}  // namespace
