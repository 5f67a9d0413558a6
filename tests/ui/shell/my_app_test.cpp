/*
 * Exercises the application shell: the exit flow with and without a backup, the close button, the
 * cycling backup messages, locale and theme switching, theme-derived grid styles and the
 * navigator's error view. Dialogs are answered by a zero-delay timer queued before the call that
 * opens them, so the answer runs inside the modal dialog's own event loop. Exit codes are caught
 * through setExitHandler and start at -1, so an unchanged value shows that nothing exited.
 */
#include "core/l10n/app_localizations.h"
#include "core/services/shared_preferences_service.h"
#include "ui/shell/app_navigator.h"
#include "ui/shell/exit_dialogs.h"
#include "ui/shell/my_app.h"
#include "ui/widgets/message_bar.h"
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Presses a button of the dialog that opens next.
void answerNextDialog(const char* buttonName)
{
    // The timer can only fire once an event loop runs, which is the loop of the dialog opened by
    // the next call; it clicks the named button of the first visible ExitDialog among the
    // top-level widgets.
    QTimer::singleShot(0, [buttonName] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<ExitDialog*>(w); d && d->isVisible()) {
                d->findChild<QPushButton*>(QLatin1String(buttonName))->click();
                return;
            }
        }
    });
}

}  // namespace

TEST(MyApp, ExitFlow)
{
    MyApp app;
    app.show();
    app.setClosePrevention(true);
    int exitCode = -1;
    app.setExitHandler([&](int code) { exitCode = code; });

    // Cancelling must leave the exit code at -1 and the app not quitting.
    answerNextDialog("exitCancel");
    app.runExitBackupFlow();
    EXPECT_EQ(exitCode, -1);
    EXPECT_FALSE(app.isQuitting());

    // A failing backup keeps the window open and says why.
    app.setBackupRunner([]() -> std::optional<ExitBackupResult> { throw std::runtime_error("disk full"); });
    answerNextDialog("exitBackup");
    app.runExitBackupFlow();
    EXPECT_EQ(exitCode, -1);
    ui::MessageBar* bar = app.findChild<ui::MessageBar*>("messageBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->text().endsWith("disk full"));
    for (auto* progress : app.findChildren<ExitBackupProgressDialog*>()) EXPECT_FALSE(progress->isVisible());

    // A runner that returns both backup paths lets the flow finish with exit code 0.
    app.setBackupRunner([]() -> std::optional<ExitBackupResult> { return ExitBackupResult{"/tmp/db.sql", "/tmp/cfg.json"}; });
    answerNextDialog("exitBackup");
    app.runExitBackupFlow();
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(app.isQuitting());
}

TEST(MyApp, ExitWithoutBackupAndTheCloseButton)
{
    MyApp app;
    app.show();
    int exitCode = -1;
    app.setExitHandler([&](int code) { exitCode = code; });
    app.setClosePrevention(true);
    // Answering ExitOnly sends the close straight to an exit without a backup.
    app.setExitChoiceProvider([] { return ExitChoice::ExitOnly; });
    // The window stays visible right after close; exit code 0 only shows up once events have run
    // during the 20 ms wait.
    app.close();
    EXPECT_TRUE(app.isVisible()) << "the close button asks first";
    QTest::qWait(20);
    EXPECT_EQ(exitCode, 0);
}

TEST(MyApp, ProgressMessagesCycle)
{
    ExitBackupProgressDialog dialog;
    const QStringList messages = ExitBackupProgressDialog::messages();
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(dialog.currentMessage(), messages[0]);
    // After 1400 ms the dialog is expected to have moved from the first to the second of its four
    // messages.
    QTest::qWait(1400);
    EXPECT_EQ(dialog.currentMessage(), messages[1]);
}

TEST(MyApp, LanguageAndThemeSwitches)
{
    // Removing both stored preferences makes this a first start, expected to show English laid out
    // left to right.
    SharedPreferencesService::instance().remove("language");
    SharedPreferencesService::instance().remove("theme_mode");
    MyApp app;
    app.show();
    EXPECT_EQ(app.locale(), "en") << "a first start shows English";
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);

    // Switching to "ar" is expected to store the choice, switch the localizations and turn the
    // whole application right to left; "fr" later turns it back.
    app.updateLocale("ar");
    EXPECT_EQ(SharedPreferencesService::instance().getString("language").value_or(""), "ar");
    EXPECT_EQ(AppLocalizations::of().localeName(), "ar");
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(app.isRightToLeft());
    // A dialog built after the switch shows its cancel label in the new language.
    ExitDialog dialog(&app);
    EXPECT_EQ(dialog.findChild<QPushButton*>("exitCancel")->text(), QString::fromUtf8("إلغاء"));

    app.updateLocale("fr");
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(ExitDialog(&app).findChild<QPushButton*>("exitCancel")->text(), "Annuler");

    // Dark mode changes the application palette and the adaptive surface; going back to light
    // stores "light" under theme_mode.
    app.updateThemeMode("dark");
    EXPECT_TRUE(AppTheme::current().dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor::fromRgba(0xFF303030));
    EXPECT_EQ(adaptiveSurface(&app), QColor::fromRgba(0xFF424242));
    app.updatePrimaryColor(QColor::fromRgba(0xFF009688));
    EXPECT_EQ(AppTheme::current().primary, QColor::fromRgba(0xFF009688));
    app.updateThemeMode("light");
    EXPECT_EQ(adaptiveSurface(&app), QColor(Qt::white));
    EXPECT_EQ(SharedPreferencesService::instance().getString("theme_mode").value_or(""), "light");
    // Puts the stored language back to English for whatever runs next.
    app.updateLocale("en");
}

TEST(AppTheme, ThemesFollowThePart)
{
    // Both themes take the font family and primary colour as arguments.
    const ThemeData dark = AppTheme::darkTheme("DejaVu Sans", QColor::fromRgba(0xFF2196F3));
    EXPECT_EQ(dark.primary, QColor::fromRgba(0xFF2196F3));
    EXPECT_EQ(dark.onPrimary, QColor(Qt::white));
    EXPECT_EQ(dark.card, QColor::fromRgba(0xFF424242));
    EXPECT_EQ(dark.font().family(), "DejaVu Sans");
    const ThemeData light = AppTheme::lightTheme("Roboto", QColor::fromRgba(0xFF2196F3));
    // Default row height is 45 and the activated colour is the primary at about 0.12 alpha on
    // light, 0.28 on dark; options override the row height.
    const DataGridStyle grid = themedDataGridStyle(light);
    EXPECT_EQ(grid.rowHeight, 45);
    EXPECT_EQ(grid.activatedColor.rgb(), light.primary.rgb());
    EXPECT_NEAR(grid.activatedColor.alphaF(), 0.12, 0.01);
    EXPECT_NEAR(themedDataGridStyle(dark).activatedColor.alphaF(), 0.28, 0.01);
    DataGridStyleOptions tall;
    tall.rowHeight = 50;
    EXPECT_EQ(themedDataGridStyle(light, tall).rowHeight, 50);
}

TEST(AppNavigator, FailingScreenShowsTheGlobalErrorView)
{
    // Routes map to builder functions; a builder that throws is expected to end in a
    // GlobalErrorView instead of escaping pushNamed.
    AppNavigator navigator;
    navigator.setRoute("/login", [](const QVariant&) { return new QLabel("login"); });
    navigator.setRoute("/broken", [](const QVariant&) -> QWidget* { throw std::runtime_error("bad view"); });
    navigator.pushNamed("/login");
    navigator.pushNamed("/broken");
    auto* error = qobject_cast<GlobalErrorView*>(navigator.currentWidget());
    ASSERT_NE(error, nullptr);
    // returnToLogin is expected to cut the stack back to /login alone, leaving nothing to pop.
    error->findChild<QPushButton*>("returnToLogin")->click();
    EXPECT_EQ(navigator.routeStack(), QStringList{"/login"});
    EXPECT_FALSE(navigator.canPop());
}
