#pragma once

#include "features/backup/services/quill_seed_importer.h"
#include "features/backup/services/ready_database_catalog_service.h"

#include <QObject>
#include <optional>

// What the ready databases page shows: the reachable catalogues and the one
// installation that may run. Both run on the worker pool; a page closed
// meanwhile takes this state with it, and the import goes on unseen.
class ReadyDatabasesState : public QObject
{
    Q_OBJECT
public:
    static inline const QString kEmpty = QStringLiteral("empty");

    explicit ReadyDatabasesState(QObject* parent = nullptr);

    bool loading() const { return loading_; }
    // Absent, "empty", or the text of the error that ended the load.
    const std::optional<QString>& loadOutcome() const { return outcome_; }
    const QList<ReadyDatabaseFile>& files() const { return files_; }
    // The name of the file being installed; empty when none is.
    const QString& installing() const { return installing_; }
    const QString& stage() const { return stage_; }
    // Bytes downloaded and their announced total (-1 when unknown).
    qint64 received() const { return received_; }
    qint64 total() const { return total_; }
    const std::optional<SeedResult>& lastResult() const { return lastResult_; }
    const QString& lastInstalledName() const { return lastInstalledName_; }
    bool busy() const { return loading_ || !installing_.isEmpty(); }

    void load();
    void install(const ReadyDatabaseFile& file);
    void cancelInstall();

signals:
    void changed();
    void installFinished(bool success, bool cancelled);

private:
    bool loading_ = false;
    std::optional<QString> outcome_;
    QList<ReadyDatabaseFile> files_;
    QString installing_;
    QString stage_;
    qint64 received_ = 0;
    qint64 total_ = -1;
    std::optional<SeedResult> lastResult_;
    QString lastInstalledName_;
    CancelFlag cancel_;
    int loadTicket_ = 0;
};
