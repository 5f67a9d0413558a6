#include "features/backup/screens/backup_pages.h"

#include "features/backup/screens/server_settings_page.h"
#include "features/backup/screens/system_backup_settings.h"
#include "ui/widgets/placeholder_view.h"

#include <QWidget>

QWidget* createBackupDiagnosticsPage(QWidget* parent)
{
    return new SystemBackupSettings(parent);
}

QWidget* createServerSettingsPage(QWidget* parent)
{
    return new ServerSettingsPage(parent);
}

QWidget* createReadyDatabasesPage(QWidget* parent)
{
    return new ui::PlaceholderView(QStringLiteral("Ready databases"), QStringLiteral("This page is not available yet."),
                                   std::nullopt, false, parent);
}

QWidget* createFileManagementPage(QWidget* parent)
{
    return new ui::PlaceholderView(QStringLiteral("Files"), QStringLiteral("This page is not available yet."),
                                   std::nullopt, false, parent);
}
