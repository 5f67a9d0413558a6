#pragma once

class QWidget;

// The pages of the backup and server area, shown inside the settings screen.
// Each call builds a fresh page owned by `parent`.
QWidget* createBackupDiagnosticsPage(QWidget* parent = nullptr);
QWidget* createServerSettingsPage(QWidget* parent = nullptr);
QWidget* createReadyDatabasesPage(QWidget* parent = nullptr);
QWidget* createFileManagementPage(QWidget* parent = nullptr);
