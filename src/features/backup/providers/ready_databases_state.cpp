/*
 * Loads the catalogue of ready-made databases and installs one of them through QuillSeedImporter,
 * reporting the download progress and the stage to the page. The work runs on the worker pool.
 * Results, progress and stage changes are all posted to the UI thread behind a QPointer, so a
 * destroyed state ignores them. A load and an install never overlap: load refuses while an install
 * runs, and install refuses while either is busy.
 */
#include "features/backup/providers/ready_databases_state.h"

#include "core/services/audit_service.h"
#include "core/utils/worker_task.h"

#include <QPointer>

ReadyDatabasesState::ReadyDatabasesState(QObject* parent) : QObject(parent) {}

void ReadyDatabasesState::load()
{
    // Refused while an install runs, so the list does not change under it.
    if (!installing_.isEmpty()) return;
    // A newer load supersedes older ones; stale replies are dropped by ticket.
    const int ticket = ++loadTicket_;
    loading_ = true;
    outcome_.reset();
    emit changed();
    QPointer<ReadyDatabasesState> self(this);
    quill::runOnWorker([] { return ReadyDatabaseCatalogService::instance().fetch(); })
        .then(quill::uiThread(),
              [self, ticket](QList<ReadyDatabaseFile> files) {
                  if (!self || ticket != self->loadTicket_) return;
                  self->files_ = files;
                  self->loading_ = false;
                  // An empty catalogue is reported as the kEmpty outcome rather than as an error.
                  if (files.isEmpty()) self->outcome_ = kEmpty;
                  emit self->changed();
              })
        .onFailed(quill::uiThread(), [self, ticket](const std::exception& error) {
            if (!self || ticket != self->loadTicket_) return;
            self->files_.clear();
            self->loading_ = false;
            self->outcome_ = QString::fromUtf8(error.what());
            emit self->changed();
        });
}

void ReadyDatabasesState::install(const ReadyDatabaseFile& file)
{
    if (busy()) return;
    installing_ = file.name;
    stage_ = QStringLiteral("downloading");
    received_ = 0;
    // -1 marks an unknown size until the importer reports a positive total.
    total_ = file.sizeBytes.value_or(-1);
    lastResult_.reset();
    lastInstalledName_.clear();
    // Each install gets a fresh flag, the same one handed to the importer through options.cancel.
    cancel_ = makeCancelFlag();
    emit changed();

    QPointer<ReadyDatabasesState> self(this);
    QuillSeedImporter::Options options;
    options.requireDoneMarker = false;
    options.expectedSize = file.sizeBytes;
    options.expectedSha256 = file.sha256;
    options.cancel = cancel_;
    // Progress crosses to the UI thread; a closed page drops it.
    options.onCount = [self](qint64 done, qint64 total) {
        QMetaObject::invokeMethod(quill::uiThread(), [self, done, total] {
            // Progress that arrives after the install has finished is dropped, because installing_
            // is empty by then.
            if (!self || self->installing_.isEmpty()) return;
            self->received_ = done;
            // A zero or negative total keeps the size already known.
            if (total > 0) self->total_ = total;
            emit self->changed();
        });
    };
    const auto onStage = [self](const QString& stage) {
        QMetaObject::invokeMethod(quill::uiThread(), [self, stage] {
            if (!self || self->installing_.isEmpty()) return;
            self->stage_ = stage;
            emit self->changed();
        });
    };
    // Copied so that neither the worker nor the result handler reads file after this call returns.
    const QString url = file.url;
    const QString shown = file.displayName();
    quill::runOnWorker([onStage, url, options] { return QuillSeedImporter::run(onStage, url, options); })
        .then(quill::uiThread(), [self, shown, url](SeedResult result) {
            // The audit trail keeps the installation even when the page is gone.
            if (result.success)
                AuditService::instance().log(QStringLiteral("ready_database_install"),
                                             QStringLiteral("Installed ready-made catalogue ") + shown,
                                             shown, QStringLiteral("catalogue"),
                                             {{QStringLiteral("url"), url},
                                              {QStringLiteral("executed"), result.executed}});
            if (!self) return;
            self->installing_.clear();
            self->stage_.clear();
            // Once the flag is dropped, cancelInstall has nothing left to set.
            self->cancel_.reset();
            self->lastResult_ = result;
            self->lastInstalledName_ = shown;
            emit self->changed();
            // Listeners can tell a cancelled run apart from a failed one.
            emit self->installFinished(result.success, result.cancelled);
        });
}

void ReadyDatabasesState::cancelInstall()
{
    // With no install running, cancel_ is empty and the call does nothing.
    if (cancel_) cancel_->store(true);
}
