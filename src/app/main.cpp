#include "core/config/installation_settings.h"
#include "core/database/database_helper.h"
#include "ui/database_status_window.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    QApplication::setApplicationVersion(QStringLiteral(QUILL_APP_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillmark"));
    InstallationSettings::instance().load();
    DatabaseHelper::bootstrapFromConfigFile();

    DatabaseStatusWindow window;
    window.show();
    return app.exec();
}
