/*
 * Builds each page of the backup area on demand, so callers include only this header instead of
 * the four page classes.
 */
#include "features/backup/screens/backup_pages.h"

#include "features/backup/screens/file_management_settings.h"
#include "features/backup/screens/ready_databases_settings.h"
#include "features/backup/screens/server_settings_page.h"
#include "features/backup/screens/system_backup_settings.h"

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
    return new ReadyDatabasesSettings(parent);
}

QWidget* createFileManagementPage(QWidget* parent)
{
    return new FileManagementSettings(parent);
}
