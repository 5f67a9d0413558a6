/*
 * Drives the system backup settings page end to end against a test database. SetUp fakes an empty
 * USB drive list and fixes the tool folder, and TearDown clears those hooks and the restore dialog
 * stubs. The first test runs create, cancelled restore, declined restore and accepted restore in
 * that order, since each step relies on the busy flag and backup file left by the one before. The
 * second test checks that a long press on the connection card opens the developer gate while a
 * backup runs.
 */
#include "features/backup/screens/system_backup_settings.h"

#include "features/backup/providers/backup_page_state.h"
#include "features/backup/services/system_backup_service.h"
#include "features/backup/services/usb_backup_locator.h"
#include "features/devtools/screens/dev_db_screen.h"
#include "support/test_database.h"
#include "support/wait_for.h"
#include "ui/widgets/message_bar.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Returns an empty string when the page shows no message bar.
QString messageText(QWidget* page)
{
    ui::MessageBar* bar = ui::MessageBar::current(page);
    return bar ? bar->text() : QString();
}

class BackupPageTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        UsbBackupLocator::setDriveListerForTesting([] { return QStringList(); });
        SystemBackupService::setToolFolderForTesting(QStringLiteral("/usr/lib/postgresql/15/bin"));
        // The restore test inserts a row here after the backup and expects the restore to remove
        // it.
        connection()->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS page_notes (id SERIAL PRIMARY KEY, note TEXT)"));
    }
    void TearDown() override
    {
        SystemBackupSettings::setRestoreDialogsForTesting({}, {});
        SystemBackupService::setToolFolderForTesting(QString());
        UsbBackupLocator::setDriveListerForTesting({});
    }
};

TEST_F(BackupPageTest, BacksUpRestoresAfterConfirmationAndShowsTheConnection)
{
    SystemBackupSettings page;
    page.resize(1100, 1000);
    page.show();
    auto* badge = page.findChild<QLabel*>(QStringLiteral("connectionBadge"));
    // The badge reads Connected only after the page's connection check finishes.
    ASSERT_TRUE(waitFor([&] { return badge->text().contains(QLatin1String("Connected")); }, 15000)) << badge->text().toStdString();
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("diag_database"))->text(), databaseName());
    auto* create = page.findChild<BackupActionCard*>(QStringLiteral("createBackupCard"));
    auto* restore = page.findChild<BackupActionCard*>(QStringLiteral("restoreBackupCard"));
    auto* test = page.findChild<BackupActionCard*>(QStringLiteral("testConnectionCard"));
    // Wide: the three cards side by side.
    EXPECT_EQ(create->y(), test->y());
    QTest::qWait(50);
    page.grab().save(QStringLiteral("/tmp/h7_backup_page.png"));

    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_TRUE(page.state()->busy());
    // Busy: the other cards ignore taps.
    int asked = 0;
    // The picker stub counts its calls; while the backup is busy the restore click must not reach
    // it, so asked stays 0.
    SystemBackupSettings::setRestoreDialogsForTesting(
        [&asked](QWidget*) -> std::optional<QString> { ++asked; return std::nullopt; },
        [](QWidget*, const QString&, const QString&) { return false; });
    QTest::mouseClick(restore, Qt::LeftButton);
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(waitFor([&] { return !page.state()->busy(); }, 60000));
    const QString saved = messageText(&page);
    ASSERT_TRUE(saved.startsWith(QLatin1String("Backup saved to "))) << saved.toStdString();
    EXPECT_TRUE(page.state()->backupDone());
    const QString path = saved.mid(QStringLiteral("Backup saved to ").size());

    // Cancelled file dialog: nothing at all.
    QTest::mouseClick(restore, Qt::LeftButton);
    // Once the backup has finished, the click reaches the picker, which returns nothing, so no
    // restore starts.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(page.state()->busy());

    connection()->execute(QStringLiteral("INSERT INTO page_notes (note) VALUES ('after the backup')"));
    QString confirmedFile;
    QString confirmedTarget;
    bool accept = false;
    SystemBackupSettings::setRestoreDialogsForTesting(
        [path](QWidget*) -> std::optional<QString> { return path; },
        [&](QWidget*, const QString& file, const QString& target) {
            confirmedFile = file;
            confirmedTarget = target;
            return accept;
        });
    QTest::mouseClick(restore, Qt::LeftButton);  // declined
    // The confirm stub receives the picked file and a target made of the database name and its
    // local address; returning false leaves the page idle.
    EXPECT_EQ(confirmedFile, path);
    EXPECT_TRUE(confirmedTarget.startsWith(databaseName() + QStringLiteral(" on 127.0.0.1:"))) << confirmedTarget.toStdString();
    EXPECT_FALSE(page.state()->busy());
    accept = true;
    QTest::mouseClick(restore, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !page.state()->busy(); }, 60000));
    EXPECT_EQ(messageText(&page), QStringLiteral("Backup restored successfully"));
    EXPECT_TRUE(page.state()->restoreDone());
    // Zero matching rows shows that the restore brought back the data as it was at backup time.
    EXPECT_EQ(connection()->execute(QStringLiteral("SELECT COUNT(*) FROM page_notes WHERE note = 'after the backup'")).scalar().toInt(), 0);

    // Narrow: one column.
    page.resize(650, 1000);
    QTest::qWait(20);
    EXPECT_LT(create->y(), restore->y());
    EXPECT_LT(restore->y(), test->y());
}

TEST_F(BackupPageTest, LongPressOnTheConnectionTestOpensTheGateEvenWhileBusy)
{
    SystemBackupSettings page;
    page.resize(1100, 900);
    page.show();
    auto* create = page.findChild<BackupActionCard*>(QStringLiteral("createBackupCard"));
    auto* test = page.findChild<BackupActionCard*>(QStringLiteral("testConnectionCard"));
    QTest::mouseClick(create, Qt::LeftButton);
    ASSERT_TRUE(page.state()->busy());
    QTest::mousePress(test, Qt::LeftButton);
    // After one second of holding, the gate has not opened yet, but the card's hold progress has
    // already moved.
    QTest::qWait(1000);
    EXPECT_GT(test->holdProgress(), 0.1);
    EXPECT_TRUE(page.window()->findChildren<DeveloperGateDialog*>().isEmpty());
    ASSERT_TRUE(waitFor([&] { return !page.window()->findChildren<DeveloperGateDialog*>().isEmpty(); }, 4000));
    QTest::mouseRelease(test, Qt::LeftButton);
    // Rejecting the gate and waiting for the backup to end keeps the dialog and the worker from
    // outliving the page.
    for (DeveloperGateDialog* gate : page.window()->findChildren<DeveloperGateDialog*>()) gate->reject();
    waitFor([&] { return !page.state()->busy(); }, 60000);
}

}  // namespace
