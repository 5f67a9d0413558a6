/*
 * Tests the update check against a local HTTP server whose reply each test scripts. SetUp points
 * the installation's update-check URL at that server and shows a host window. answer() installs a
 * handler that returns a chosen status and version, together with a fixed download link and a
 * two-entry changelog. The manual check must show a progress bar first, then replace it with a
 * success or warning bar, and open the dialog only for a newer release. The silent check must show
 * nothing at all unless a newer release arrives. Dialogs are looked up as children of the window,
 * so a dismissed dialog must leave that window before the next lookup.
 */
#include "features/onboarding/widgets/app_update_dialog.h"

#include "core/config/installation_settings.h"
#include "features/onboarding/services/update_checker.h"
#include "ui/widgets/message_bar.h"
#include "support/local_http_server.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace {

class AppUpdateDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears the remembered update state, so that a release cached by an earlier test cannot
        // turn a later check into a dialog.
        resetAppUpdateStateForTesting();
        InstallationSettings::instance().setValue(QStringLiteral("maker/update_check_url"), server.baseUrl());
        window.resize(800, 600);
        window.show();
    }
    void TearDown() override
    {
        // Blanks the URL again, so that later code in the same process does not reach a server
        // that no longer runs.
        InstallationSettings::instance().setValue(QStringLiteral("maker/update_check_url"), QString());
    }
    void answer(int status, const QByteArray& version)
    {
        server.setHandler([status, version](const LocalHttpServer::Request&) {
            LocalHttpServer::Response r;
            r.status = status;
            // The changelog holds two entries separated by a blank line; the dialog is expected to
            // show them as two bullet lines.
            r.body = R"({"version": ")" + version
                     + R"(", "download_url": "https://example.dz/setup.exe", "changelog": "Faster sync\n\nNew labels"})";
            return r;
        });
    }
    // Yields null when no dialog is parented to the window, and the tests read null as "nothing
    // offered".
    AppUpdateDialog* dialog() const { return window.findChild<AppUpdateDialog*>(); }

    LocalHttpServer server;
    QWidget window;
};

TEST_F(AppUpdateDialogTest, TheManualCheckReportsEveryOutcome)
{
    struct Case { int status; QByteArray version; const char* message; ui::MessageBar::Kind kind; };
    // An equal reply and an older reply both give the up-to-date text naming v2.9.9, so the
    // message names the installed version, not the one served. A 404 gives the warning whatever
    // the body holds.
    const Case cases[] = {
        {200, "2.9.9", "✓ You're up to date (v2.9.9)", ui::MessageBar::Kind::Success},
        {200, "2.9.8", "✓ You're up to date (v2.9.9)", ui::MessageBar::Kind::Success},
        {404, "", "Unable to check for updates. Please check your internet connection.", ui::MessageBar::Kind::Warning},
    };
    for (const Case& c : cases) {
        answer(c.status, c.version);
        checkForUpdate(&window);
        // The progress text must already be set when checkForUpdate returns, before any event-loop
        // turn.
        ASSERT_EQ(ui::MessageBar::current(&window)->text(), "Checking for updates...");
        // waitFor keeps polling for up to 10000 ms until the reply replaces the progress text.
        ASSERT_TRUE(waitFor([&] { return ui::MessageBar::current(&window)->text() != "Checking for updates..."; }, 10000));
        EXPECT_EQ(ui::MessageBar::current(&window)->text(), QString::fromUtf8(c.message));
        EXPECT_EQ(ui::MessageBar::current(&window)->kind(), c.kind);
        EXPECT_FALSE(dialog());
    }

    answer(200, "3.0.1");
    checkForUpdate(&window);
    ASSERT_TRUE(waitFor([&] { return dialog() != nullptr; }, 10000));
    EXPECT_EQ(dialog()->findChild<QLabel*>("newVersionLabel")->text(), "★  New version v3.0.1 is available!");
    EXPECT_EQ(dialog()->findChild<QLabel*>("changelogLabel")->text(), "• Faster sync\n• New labels");
    // Even though a newer release was found, the manual check must not store it in
    // cachedAppUpdate.
    EXPECT_FALSE(cachedAppUpdate()) << "the manual check leaves the remembered release alone";
}

TEST_F(AppUpdateDialogTest, TheSilentCheckOffersOnlyANewerRelease)
{
    answer(200, "2.9.9");
    checkForUpdateSilent(&window);
    // The first wait only proves the request reached the server.
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }, 10000));
    // The condition never holds, so this spends a further 200 ms during which a late dialog or bar
    // could appear before the negative checks run.
    waitFor([] { return false; }, 200);
    EXPECT_FALSE(dialog());
    EXPECT_FALSE(ui::MessageBar::current(&window));

    answer(200, "3.0.1");
    checkForUpdateSilent(&window);
    ASSERT_TRUE(waitFor([&] { return dialog() != nullptr; }, 10000));
    // The dialog's removal is awaited rather than checked at once.
    dialog()->laterButton()->click();
    ASSERT_TRUE(waitFor([&] { return dialog() == nullptr; }, 10000));

    // An empty changelog hides the list of changes.
    showAppUpdateDialog(&window, "3.0.2", "https://example.dz/setup.exe", "");
    ASSERT_TRUE(dialog());
    EXPECT_FALSE(dialog()->findChild<QLabel*>("changelogLabel"));
}

}  // namespace
