// Program entry: shows the root view at once and finishes start-up in the
// background. Nothing here may stop the program: failures are logged and
// start-up goes on.

#include "app/app_initializer.h"
#include "core/config/environment_file.h"
#include "core/config/installation_settings.h"
#include "features/devtools/services/developer_access.h"
#include "core/services/error_logger.h"
#include "features/facturation/pdf/document_pdf_service.h"
#include "features/facturation/services/document_archive_service.h"
#include "ui/shell/app_navigator.h"
#include "ui/shell/my_app.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrent>

namespace {

// Errors escaping an event handler are logged instead of ending the program.
class QuillApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            ErrorLogger::handleViewError(QString::fromUtf8(error.what()), ErrorLogger::currentStackTrace());
        } catch (...) {
            ErrorLogger::handleViewError(QStringLiteral("unknown error"), ErrorLogger::currentStackTrace());
        }
        return false;
    }
};

void finishStartup(MyApp* app)
{
    EnvironmentFile::instance().load();
    app->setClosePrevention(true);
    // Saved documents are filed as their A4 printout.
    DocumentArchiveService::setDefaultRenderer(
        [](const DocumentBase& document) { return DocumentPdfService().generatePreview(document); });

    // The initializer talks to the database and may start the local
    // server: it runs beside the event loop so that the window stays live.
    auto* watcher = new QFutureWatcher<AppInitializationContext>(app);
    QObject::connect(watcher, &QFutureWatcherBase::finished, app, [watcher, app] {
        AppInitializationContext context = watcher->result();
        watcher->deleteLater();
        app->refreshTitle();
        if (QPointer<AppNavigator> navigator = app->navigator())
            navigator->replaceAll(context.route, context.posId ? QVariant(*context.posId) : QVariant());
    });
    watcher->setFuture(QtConcurrent::run([] {
        try {
            return AppInitializer().initialize();
        } catch (const std::exception& error) {
            ErrorLogger::logError(error, QStringLiteral("main.startup"));
        }
        return AppInitializationContext{QStringLiteral("/login"), std::nullopt};
    }));
}

}  // namespace

int main(int argc, char** argv)
{
    // Without TZ every local-time conversion looks the zone up again, which
    // adds most of a second to reading a long list of dated rows; naming the
    // system's zone file keeps the same zone and reads it once.
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
    QuillApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    QApplication::setApplicationVersion(QStringLiteral(QUILL_APP_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillmark"));
    InstallationSettings::instance().load();
    // An installation provisioned from the plain template still holds the
    // access password in clear: keep only its hash from now on.
    DeveloperAccess::hashInstalledPassword(InstallationSettings::instance().filePath());

    MyApp app(QStringLiteral("/login"));
    app.show();
    QTimer::singleShot(0, &app, [&app] { finishStartup(&app); });
    return qapp.exec();
}
