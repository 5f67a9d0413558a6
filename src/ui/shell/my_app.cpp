/*
 * Builds the main window, keeps the appearance settings (theme mode, primary colour, font family,
 * language) and applies them, and runs the flow that follows a click on the close button. Settings
 * are read from AppSettingsService at start. Each update method stores its value first, and only
 * when that succeeds changes the member and calls applyAppearance, which rebuilds the theme,
 * switches the localization and refreshes the title. With closePrevention_ on, a close becomes a
 * queued runExitBackupFlow, which asks the user, may run the backup on a worker thread, and ends
 * through exitHandler_. The quitting_ flag, set before any exit, lets the final close through.
 */
#include "ui/shell/my_app.h"

#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "core/services/app_settings_service.h"
#include "core/services/audit_service.h"
#include "core/services/error_logger.h"
#include "core/services/secure_storage_service.h"
#include "app/app_providers.h"
#include "features/auth/providers/user_provider.h"
#include "features/backup/services/system_backup_service.h"
#include "ui/platform/tray_notifier.h"
#include "ui/routing/app_router.h"
#include "ui/shell/app_navigator.h"
#include "ui/widgets/message_bar.h"
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrent>

namespace {

// Holds the pointer returned by MyApp::instance(); the constructor sets it and the destructor
// clears it.
MyApp*& instanceSlot()
{
    static MyApp* app = nullptr;
    return app;
}

// Whether the desktop's own palette, before ours is applied, is dark.
bool systemPrefersDark()
{
    // Read once and cached, so the answer reflects the palette at the first call and not the
    // palettes AppTheme::apply installs later.
    static const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
    return dark;
}

}  // namespace

MyApp::MyApp(const QString& initialRoute, QWidget* parent) : QMainWindow(parent)
{
    instanceSlot() = this;
    // Called before applyAppearance installs our palette, so the cached value records the
    // desktop's palette rather than the application theme.
    systemPrefersDark();
    setObjectName(QStringLiteral("myApp"));
    setWindowTitle(QStringLiteral("Quillmark"));
    resize(1280, 800);
    navigator_ = new AppNavigator(this);
    setCentralWidget(navigator_);
    // Default backup: a full system backup reduced to its two paths; when no full backup is
    // returned this yields nullopt, which the exit flow treats as "no backup made".
    backupRunner_ = []() -> std::optional<ExitBackupResult> {
        const std::optional<FullSystemBackupResult> full = SystemBackupService::createFullBackup();
        if (!full) return std::nullopt;
        return ExitBackupResult{full->databasePath, full->configurationPath};
    };
    // The default exit ends the application event loop with the given code; setExitHandler
    // replaces it.
    exitHandler_ = [](int code) { QCoreApplication::exit(code); };

    // A failure to prepare secure storage is only logged, and construction goes on.
    try {
        SecureStorageService::instance().ensureReady();
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("MyApp._prepareSecureStorage"));
    }
    // A first pass with the member defaults, so the window is themed even if loading the settings
    // throws.
    applyAppearance();
    loadSettings();
    TrayNotifier::install(this);
    // Audit entries name the signed-in user.
    connect(&AppProviders::instance().userProvider(), &UserProvider::changed, this, [] {
        AuditService::instance().setCurrentUser(AppProviders::instance().userProvider().currentUser());
    });
    // Routes must exist before the first push.
    AppRouter::buildRoutes(*this);
    navigator_->pushNamed(initialRoute);
}

MyApp::~MyApp()
{
    if (instanceSlot() == this) instanceSlot() = nullptr;
}

MyApp* MyApp::instance()
{
    return instanceSlot();
}

void MyApp::loadSettings()
{
    try {
        const QVariantMap settings = AppSettingsService::instance().loadAllAppSettings();
        const QString mode = settings.value("themeMode").toString();
        // Example: "dark" or "light" is kept, a missing themeMode key gives "light", and any other
        // stored text, such as "auto", gives "system".
        themeMode_ = (mode == QLatin1String("light") || mode == QLatin1String("dark")) ? mode
                     : settings.value("themeMode").isNull()                           ? QStringLiteral("light")
                                                                                      : QStringLiteral("system");
        primaryColor_ = QColor::fromRgba(settings.value("primaryColor").toUInt());
        fontFamily_ = settings.value("fontFamily").toString();
        locale_ = settings.value("language").toString();
        applyAppearance();
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("MyApp._loadSettings"));
    }
}

void MyApp::applyAppearance()
{
    // "system" follows the cached desktop palette; "light" and any unknown mode give the light
    // theme.
    const bool dark = themeMode_ == QLatin1String("dark")
                      || (themeMode_ == QLatin1String("system") && systemPrefersDark());
    const ThemeData theme = dark ? AppTheme::darkTheme(fontFamily_, primaryColor_)
                                 : AppTheme::lightTheme(fontFamily_, primaryColor_);
    AppTheme::apply(*qApp, theme);
    // The locale name before the switch, compared below so that pages are rebuilt only when the
    // language really changes, not on every colour or font change.
    const QString before = AppLocalizations::of().localeName();
    const AppLocalizations& active = AppLocalizations::setActive(locale_);
    // A right-to-left language flips the layout of the whole application.
    qApp->setLayoutDirection(active.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    if (before != active.localeName() && navigator_) navigator_->rebuildAll();
    refreshTitle();
    // Emitted last, once the theme, locale and title are all in force.
    emit appearanceChanged();
}

void MyApp::refreshTitle()
{
    // A name of only whitespace counts as empty and falls back to the fixed title.
    const QString storeName = StoreDetails::current().storeName.trimmed();
    setWindowTitle(storeName.isEmpty() ? QStringLiteral("Quillmark") : storeName);
}

void MyApp::updateThemeMode(const QString& mode)
{
    // Storing comes first: if it throws, the member and the look stay as they were and the error
    // is only logged. The three update methods below keep the same order.
    try {
        AppSettingsService::instance().setThemeMode(mode);
        themeMode_ = mode;
        applyAppearance();
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("MyApp._updateThemeMode"));
    }
}

void MyApp::updatePrimaryColor(const QColor& color)
{
    try {
        AppSettingsService::instance().setPrimaryColor(color.rgba());
        primaryColor_ = color;
        applyAppearance();
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("MyApp._updatePrimaryColor"));
    }
}

void MyApp::updateLocale(const QString& languageCode)
{
    try {
        AppSettingsService::instance().setLanguage(languageCode);
        locale_ = languageCode;
        applyAppearance();
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("MyApp._updateLocale"));
    }
}

void MyApp::updateFontFamily(const QString& family)
{
    try {
        AppSettingsService::instance().setFontFamily(family);
        fontFamily_ = family;
        applyAppearance();
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("MyApp._updateFontFamily"));
    }
}

void MyApp::closeEvent(QCloseEvent* event)
{
    // When a quit is in progress or prevention is off, the window closes normally.
    if (quitting_ || !closePrevention_) {
        event->accept();
        return;
    }
    // The close is refused, and the exit flow runs from the event loop after this handler returns
    // rather than inside it.
    event->ignore();
    QTimer::singleShot(0, this, &MyApp::runExitBackupFlow);
}

ExitChoice MyApp::askExitChoice()
{
    // A provider set by setExitChoiceProvider answers without showing the dialog.
    if (choiceProvider_) return choiceProvider_();
    ExitDialog dialog(this);
    dialog.exec();
    return dialog.choice();
}

void MyApp::runExitBackupFlow()
{
    // asking_ blocks a second flow while the modal dialog's own event loop runs, for example when
    // the close button is pressed again.
    if (quitting_ || asking_) return;
    asking_ = true;
    const ExitChoice choice = askExitChoice();
    asking_ = false;
    // ExitOnly quits without a backup; any choice other than Backup, such as cancelling, leaves
    // the window open.
    if (choice == ExitChoice::ExitOnly) {
        quitApplicationFast();
        return;
    }
    if (choice != ExitChoice::Backup) return;

    // A QPointer because WA_DeleteOnClose deletes the dialog if the user closes it during the
    // backup; the checks below then see null.
    QPointer<ExitBackupProgressDialog> progress = new ExitBackupProgressDialog(this);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->show();
    try {
        // The dump runs off the event loop so that the dialog stays alive.
        struct Outcome { std::optional<ExitBackupResult> result; QString error; bool failed = false; };
        QFutureWatcher<Outcome> watcher;
        QEventLoop loop;
        connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        // A copy, so the worker thread never reads the member.
        BackupRunner runner = backupRunner_;
        watcher.setFuture(QtConcurrent::run([runner] {
            Outcome outcome;
            // Exceptions are caught on the worker and carried back in the outcome, then rethrown
            // below on this thread so that one catch handles every failure.
            try {
                outcome.result = runner();
            } catch (const std::exception& e) {
                outcome.failed = true;
                outcome.error = QString::fromUtf8(e.what());
            }
            return outcome;
        }));
        // The nested loop keeps the window responsive and ends on the watcher's finished signal;
        // it is skipped when the work is already done.
        if (!watcher.isFinished()) loop.exec();
        const Outcome outcome = watcher.future().result();
        if (outcome.failed) throw std::runtime_error(outcome.error.toStdString());
        const std::optional<ExitBackupResult>& result = outcome.result;
        if (progress) progress->accept();
        // No backup made: the progress dialog is closed, but the application keeps running and
        // nothing is audited.
        if (!result) return;
        AuditService::instance().log(QStringLiteral("backup_export"),
                                     QStringLiteral("Database and configuration backup on app exit"),
                                     QStringLiteral("exit"), QStringLiteral("system"),
                                     QVariantMap{{QStringLiteral("databasePath"), result->databasePath},
                                                 {QStringLiteral("configurationPath"), result->configurationPath}});
        // Only a successful backup leads to the quit.
        quitApplication();
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("MyApp._handleExitPopAttempt.backup"));
        if (progress) progress->accept();
        // The error text is shown in a message bar, and the window stays open.
        ui::MessageBar::show(this, AppLocalizations::of().error(QString::fromUtf8(error.what())), ui::MessageBar::Kind::Error);
    }
}

void MyApp::quitApplication()
{
    // Repeated calls do nothing once quitting has begun.
    if (quitting_) return;
    quitting_ = true;
    // Both flags are set before close() so that closeEvent accepts instead of starting the exit
    // flow again.
    closePrevention_ = false;
    close();
    exitHandler_(0);
}

void MyApp::quitApplicationFast()
{
    // Unlike quitApplication, this neither checks quitting_ nor closes the window; it goes
    // straight to the exit handler.
    quitting_ = true;
    closePrevention_ = false;
    exitHandler_(0);
}
