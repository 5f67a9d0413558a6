/*
 * Runs the backup page's actions off the UI thread and keeps their outcome for the page.
 * createBackup, restoreBackup and testConnection each refuse to start while busy_ is set, and set
 * it themselves through begin(). Each one runs its work with quill::runOnWorker and hands the
 * result back on the UI thread, where it logs audits, emits message and calls finish(). A
 * successful restore or connection test reloads the diagnostics. Every callback holds a QPointer,
 * so an answer that arrives after the state is deleted is dropped.
 */
#include "features/backup/providers/backup_page_state.h"

#include "core/database/database_helper.h"
#include "core/services/audit_service.h"
#include "core/utils/worker_task.h"
#include "features/backup/services/system_backup_service.h"

#include <QPointer>

BackupPageState::BackupPageState(QObject* parent) : QObject(parent) {}

QVariant BackupPageState::diagnostic(const QString& key) const
{
    // The first matching key wins, and an unknown key gives an invalid QVariant.
    for (const auto& [name, value] : diagnostics_)
        if (name == key) return value;
    return {};
}

QString BackupPageState::restoreTarget()
{
    const QMap<QString, QString> s = DatabaseHelper::getConnectionSettings();
    // Missing settings read as empty strings. For example, database pos, host localhost and port
    // 5432 give "pos on localhost:5432".
    return s.value(QStringLiteral("database")) + QStringLiteral(" on ") + s.value(QStringLiteral("host"))
           + QLatin1Char(':') + s.value(QStringLiteral("port"));
}

void BackupPageState::begin()
{
    // Every change of busy_ emits changed, so the page redraws.
    busy_ = true;
    emit changed();
}

void BackupPageState::finish()
{
    busy_ = false;
    emit changed();
}

void BackupPageState::loadDiagnostics()
{
    // Each call takes a new ticket, and only the answer carrying the latest ticket is kept, so a
    // slow earlier load cannot overwrite a newer one.
    const int ticket = ++diagnosticsTicket_;
    QPointer<BackupPageState> self(this);
    quill::runOnWorker([] {
        auto result = DatabaseHelper::getConnectionDiagnostics();
        DatabaseHelper::closeConnection();
        return result;
    }).then(quill::uiThread(), [self, ticket](QList<QPair<QString, QVariant>> result) {
        if (!self || ticket != self->diagnosticsTicket_) return;
        self->diagnostics_ = result;
        emit self->changed();
    });
}

void BackupPageState::createBackup()
{
    if (busy_) return;
    // The done flag is cleared before the run starts, so it reports only the latest run.
    backupDone_ = false;
    begin();
    QPointer<BackupPageState> self(this);
    quill::runOnWorker([]() -> std::pair<std::optional<QString>, QString> {
        try {
            return {SystemBackupService::createBackup(), QString()};
        } catch (const std::exception& error) {
            return {std::nullopt, QString::fromUtf8(error.what())};
        }
    }).then(quill::uiThread(), [self](std::pair<std::optional<QString>, QString> outcome) {
        if (!self) return;
        if (outcome.first) {
            AuditService::instance().log(QStringLiteral("backup_export"), QStringLiteral("Created database backup"),
                                         QStringLiteral("database"), QStringLiteral("system"),
                                         {{QStringLiteral("path"), *outcome.first}});
            self->backupDone_ = true;
            emit self->message(QStringLiteral("Backup saved to ") + *outcome.first, true);
        } else if (!outcome.second.isEmpty()) {
            emit self->message(QStringLiteral("Backup failed: ") + outcome.second, false);
        }
        // finish runs last, after the message, on each outcome while the state still exists.
        self->finish();
    });
}

void BackupPageState::restoreBackup(const QString& path)
{
    if (busy_) return;
    restoreDone_ = false;
    begin();
    QPointer<BackupPageState> self(this);
    quill::runOnWorker([path]() -> QString {
        try {
            SystemBackupService::restoreBackup(path);
            return QString();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
    }).then(quill::uiThread(), [self, path](QString failure) {
        if (!self) return;
        if (failure.isEmpty()) {
            AuditService::instance().log(QStringLiteral("backup_restore"), QStringLiteral("Restored database backup"),
                                         QStringLiteral("database"), QStringLiteral("system"),
                                         {{QStringLiteral("path"), path}});
            self->restoreDone_ = true;
            // The database was replaced, so the diagnostics are loaded again.
            self->loadDiagnostics();
            emit self->message(QStringLiteral("Backup restored successfully"), true);
        } else {
            emit self->message(QStringLiteral("Restore failed: ") + failure, false);
        }
        self->finish();
    });
}

void BackupPageState::testConnection()
{
    if (busy_) return;
    // An exception from the test becomes the failure text, and empty text means success.
    connectionOk_ = false;
    begin();
    QPointer<BackupPageState> self(this);
    quill::runOnWorker([]() -> QString {
        try {
            DatabaseHelper::testCurrentConnection();
            return QString();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
    }).then(quill::uiThread(), [self](QString failure) {
        if (!self) return;
        if (failure.isEmpty()) {
            self->connectionOk_ = true;
            self->loadDiagnostics();
            emit self->message(QStringLiteral("Connection test succeeded"), true);
        } else {
            emit self->message(QStringLiteral("Connection test failed: ") + failure, false);
        }
        self->finish();
    });
}
