// Pictures of every settings page in French and Arabic, light and dark, for
// looking at; written only when QUILL_SETTINGS_SHOTS names a folder.
#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/settings/models/settings_navigation.h"
#include "features/settings/screens/settings_screen.h"
#include "support/test_database.h"
#include "support/wait_for.h"
#include "ui/shell/app_navigator.h"
#include "ui/shell/my_app.h"

#include <QDir>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

class SettingsScreenshots : public DatabaseTest
{
};

TEST_F(SettingsScreenshots, EveryPageInBothLanguagesAndThemes)
{
    const QString folder = qEnvironmentVariable("QUILL_SETTINGS_SHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "QUILL_SETTINGS_SHOTS is not set";
    QDir().mkpath(folder);
    // The admin account is created and logged in before MyApp is built, so the app opens with a
    // signed-in user.
    UserController().createUser("nadia", "nadia@example.com", "nadia-pw", "admin", std::nullopt, 0);
    ASSERT_TRUE(AppProviders::instance().userProvider().login("nadia", "nadia-pw"));
    // Resetting and then initializing store details makes the app read them from this test's
    // database instead of reusing what an earlier test loaded.
    StoreDetails::resetForTesting();
    StoreDetails::initialize();
    MyApp app;
    app.resize(1280, 860);
    app.show();
    for (const char* language : {"fr", "ar"}) {
        for (const char* theme : {"light", "dark"}) {
            // Locale and theme are applied before the navigator is replaced with /settings, so the
            // screen pushed afterwards shows in this pair.
            app.updateLocale(QString::fromLatin1(language));
            app.updateThemeMode(QString::fromLatin1(theme));
            app.navigator()->replaceAll("/settings");
            auto* screen = qobject_cast<SettingsScreen*>(app.navigator()->currentWidget());
            ASSERT_NE(screen, nullptr);
            ASSERT_TRUE(waitFor([&] { return !screen->isLoading(); }, 8000));
            // Pages 0 through 13 inclusive give fourteen images per language and theme pair, 56 in
            // all, plus the extra ones below.
            for (int index = 0; index <= 13; ++index) {
                screen->navigateTo(index);
                // The 350 ms pause gives the page switch time to settle and repaint before the
                // window is grabbed.
                QTest::qWait(350);
                // The file name carries page, language and theme, for example page3_fr_dark.png.
                app.grab().save(QStringLiteral("%1/page%2_%3_%4.png").arg(folder).arg(index).arg(language, theme));
                // The daily report card lies below the fold of the advanced page.
                if (QWidget* box = screen->findChild<QWidget*>("recipientsBox"); box && box->isVisible()) {
                    // Each scroll area that holds the box scrolls to it, with a vertical margin of
                    // 260 so the card sits well inside the view. The second image gets a "b" after
                    // the index, for example page12b_ar_light.png.
                    for (QScrollArea* area : screen->findChildren<QScrollArea*>())
                        if (area->isAncestorOf(box)) area->ensureWidgetVisible(box, 0, 260);
                    QTest::qWait(100);
                    app.grab().save(QStringLiteral("%1/page%2b_%3_%4.png").arg(folder).arg(index).arg(language, theme));
                }
            }
        }
    }
    // English, the light theme and a logged-out provider are restored, because the provider is a
    // shared instance that later tests also use.
    app.updateLocale("en");
    app.updateThemeMode("light");
    AppProviders::instance().userProvider().logout();
}
