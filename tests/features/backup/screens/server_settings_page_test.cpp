/*
 * Checks that the server settings page blocks its LAN server buttons while the program still uses
 * the database password every installation ships with, and unblocks them once that is no longer
 * true. The fixture records the installation's default password when it is built and writes it
 * back in TearDown, so no other test sees the change.
 */
#include "features/backup/screens/server_settings_page.h"

#include "core/config/installation_settings.h"
#include "core/database/database_helper.h"
#include "features/backup/providers/server_settings_state.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ServerPageTest : public DatabaseTest
{
protected:
    void TearDown() override
    {
        InstallationSettings::instance().setValue(QStringLiteral("database/default_password"), defaultPassword_);
    }
    QString defaultPassword_ = InstallationSettings::instance().defaultDatabasePassword();
};

TEST_F(ServerPageTest, AsksForANewPasswordBeforeOfferingLanMode)
{
    // Setting the shipped default to the live password makes the page treat the connection as
    // still on the default.
    InstallationSettings::instance().setValue(QStringLiteral("database/default_password"), DatabaseHelper::password());
    ServerSettingsPage page;
    page.resize(900, 1000);
    page.show();
    // The page loads its status asynchronously, so the checks below wait until the status exists
    // and loading has finished.
    ASSERT_TRUE(waitFor([&] { return page.state()->status().has_value() && !page.state()->loading(); }, 15000));
    QTest::qWait(30);
    page.grab().save(QStringLiteral("/tmp/h7_server_page.png"));
    EXPECT_NE(page.findChild<QLabel*>(QStringLiteral("defaultPasswordWarning")), nullptr);
    auto* makeServer = page.findChild<QPushButton*>(QStringLiteral("makeServer"));
    ASSERT_NE(makeServer, nullptr);
    EXPECT_FALSE(makeServer->isEnabled());
    EXPECT_FALSE(page.findChild<QPushButton*>(QStringLiteral("pgHbaOnly"))->isEnabled());

    // Restoring the recorded default and refreshing the state should remove the warning label and
    // enable the server button.
    InstallationSettings::instance().setValue(QStringLiteral("database/default_password"), defaultPassword_);
    page.state()->refresh();
    ASSERT_TRUE(waitFor([&] { return page.findChild<QLabel*>(QStringLiteral("defaultPasswordWarning")) == nullptr; }, 15000));
    EXPECT_TRUE(page.findChild<QPushButton*>(QStringLiteral("makeServer"))->isEnabled());
}

}  // namespace
