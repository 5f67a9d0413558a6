/*
 * Keeps the server status and the steps of the last setup run for the server settings page,
 * running each service call on the worker pool. Results come back on the UI thread through
 * handlers guarded by a QPointer. refresh uses a ticket, so only the latest status lands. The
 * setup, firewall and password calls share the busy_ flag, which lets only one of them run at a
 * time.
 */
#include "features/backup/providers/server_settings_state.h"

#include "core/l10n/app_localizations.h"
#include "core/utils/worker_task.h"

#include <QPointer>

ServerSettingsState::ServerSettingsState(QObject* parent) : QObject(parent) {}

void ServerSettingsState::refresh()
{
    // A newer refresh makes the replies of older ones stale; they are dropped by ticket.
    const int ticket = ++ticket_;
    // The loading view shows only on the first fetch. Later refreshes keep the known status on
    // screen until the new one arrives.
    loading_ = !status_.has_value();
    emit changed();
    QPointer<ServerSettingsState> self(this);
    quill::runOnWorker([] { return ServerSettingsService::loadStatus(); })
        .then(quill::uiThread(), [self, ticket](ServerStatus status) {
            if (!self || ticket != self->ticket_) return;
            self->status_ = status;
            self->loading_ = false;
            emit self->changed();
        })
        .onFailed(quill::uiThread(), [self, ticket](const std::exception& error) {
            // A failed refresh keeps any earlier status and reports the error as kind 2.
            if (!self || ticket != self->ticket_) return;
            // The page never stays on its progress indicator.
            self->loading_ = false;
            emit self->changed();
            emit self->message(QString::fromUtf8(error.what()), 2);
        });
}

void ServerSettingsState::runSetup(Setup setup)
{
    // While any of the three actions is in progress, the others are refused.
    if (busy_) return;
    busy_ = true;
    // The old steps are cleared before the run, so they never show next to a new one. On failure
    // they stay empty.
    steps_.clear();
    emit changed();
    QPointer<ServerSettingsState> self(this);
    quill::runOnWorker([setup] {
        // Any value other than WholeServer goes to configurePgHbaOnly.
        return setup == Setup::WholeServer ? ServerSettingsService::configureAsServer()
                                           : ServerSettingsService::configurePgHbaOnly();
    })
        .then(quill::uiThread(), [self](ServerSetupResult result) {
            if (!self) return;
            self->busy_ = false;
            self->steps_ = result.steps;
            // refresh emits changed(), which also publishes the cleared busy flag and the new
            // steps, and it re-reads the status after the setup.
            self->refresh();
            // A result without success still carries its steps, which the kind 1 message points
            // the user to.
            if (result.success)
                emit self->message(tr3(QStringLiteral("Configuration serveur terminée avec succès."),
                                       QStringLiteral("Server setup completed successfully."),
                                       QStringLiteral("اكتمل إعداد الخادم بنجاح.")),
                                   0);
            else
                emit self->message(tr3(QStringLiteral("Configuration terminée avec des erreurs. Voir les étapes ci-dessous."),
                                       QStringLiteral("Server setup finished with some errors. Review the steps below."),
                                       QStringLiteral("اكتمل الإعداد مع بعض الأخطاء. راجع الخطوات أدناه.")),
                                   1);
        })
        .onFailed(quill::uiThread(), [self](const std::exception& error) {
            if (!self) return;
            self->busy_ = false;
            emit self->changed();
            emit self->message(QString::fromUtf8(error.what()), 2);
        });
}

void ServerSettingsState::addFirewallRule()
{
    // Needs a known status for its port, so before the first successful refresh the call does
    // nothing.
    if (busy_ || !status_) return;
    busy_ = true;
    emit changed();
    // The port is read on the UI thread and copied into the worker.
    const int port = status_->port;
    QPointer<ServerSettingsState> self(this);
    quill::runOnWorker([port] { return ServerSettingsService::addFirewallRule(port); })
        .then(quill::uiThread(), [self](bool added) {
            if (!self) return;
            self->busy_ = false;
            emit self->changed();
            // added chooses both the text and the kind, 0 or 2.
            emit self->message(added ? tr3(QStringLiteral("Règle pare-feu ajoutée pour PostgreSQL."),
                                           QStringLiteral("Firewall rule added for PostgreSQL."),
                                           QStringLiteral("تمت إضافة قاعدة الجدار الناري لـ PostgreSQL."))
                                     : tr3(QStringLiteral("Impossible d'ajouter la règle pare-feu. Essayez en administrateur."),
                                           QStringLiteral("Could not add firewall rule. Try running as Administrator."),
                                           QStringLiteral("تعذر إضافة قاعدة الجدار الناري. جرّب التشغيل كمسؤول.")),
                               added ? 0 : 2);
        });
}

void ServerSettingsState::changePassword(const QString& newPassword)
{
    if (busy_) return;
    busy_ = true;
    emit changed();
    QPointer<ServerSettingsState> self(this);
    // The new password is copied into the worker closure. Nothing is returned, so success means
    // the call did not throw.
    quill::runOnWorker([newPassword] { ServerSettingsService::changeDatabasePassword(newPassword); })
        .then(quill::uiThread(), [self] {
            if (!self) return;
            self->busy_ = false;
            // As in runSetup, refresh emits changed() and re-reads the status.
            self->refresh();
            emit self->message(tr3(QStringLiteral("Mot de passe de la base de données changé."),
                                   QStringLiteral("Database password changed."),
                                   QStringLiteral("تم تغيير كلمة مرور قاعدة البيانات.")),
                               0);
        })
        .onFailed(quill::uiThread(), [self](const std::exception& error) {
            if (!self) return;
            self->busy_ = false;
            emit self->changed();
            emit self->message(QString::fromUtf8(error.what()), 2);
        });
}
