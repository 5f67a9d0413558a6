#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

// What the backup and diagnostics page shows and does: one action at a
// time, each run on the worker pool; the page only draws this state.
class BackupPageState : public QObject
{
    Q_OBJECT
public:
    explicit BackupPageState(QObject* parent = nullptr);

    bool busy() const { return busy_; }
    bool backupDone() const { return backupDone_; }
    bool restoreDone() const { return restoreDone_; }
    bool connectionOk() const { return connectionOk_; }
    // The last connection diagnostics, keys in display order; empty before
    // the first answer.
    const QList<QPair<QString, QVariant>>& diagnostics() const { return diagnostics_; }
    QVariant diagnostic(const QString& key) const;

    void loadDiagnostics();
    void createBackup();
    // The file and the target were chosen and confirmed by the user.
    void restoreBackup(const QString& path);
    void testConnection();

    // "host:port/database" of the database a restore would replace.
    static QString restoreTarget();

signals:
    void changed();
    // A finished action: the text of its message bar.
    void message(const QString& text, bool success);

private:
    void begin();
    void finish();

    bool busy_ = false;
    bool backupDone_ = false;
    bool restoreDone_ = false;
    bool connectionOk_ = false;
    QList<QPair<QString, QVariant>> diagnostics_;
    int diagnosticsTicket_ = 0;
};
