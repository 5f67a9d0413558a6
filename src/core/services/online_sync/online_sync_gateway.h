#pragma once

#include "core/models/user.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

// A live view of a hosted table: every change delivers the whole current
// list of rows. Deleting the object (or cancel()) ends the subscription.
class HostedRowsWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void cancel() = 0;

signals:
    void rowsChanged(const QList<QVariantMap>& rows);
    void failed(const QString& error);
    void finished();
};

// What the local features need from the hosted backend (the phone data
// access and the background mirror of local writes). Until online sync is
// set up, the installed gateway answers "not configured": no rows, no user,
// nothing mirrored.
class OnlineSyncGateway
{
public:
    virtual ~OnlineSyncGateway() = default;

    // The gateway in use (the not-configured one unless another was installed).
    static OnlineSyncGateway& instance();
    // Replaces the gateway in use; a null pointer puts back the not-configured one.
    static void install(std::unique_ptr<OnlineSyncGateway> gateway);

    virtual bool isConfigured() const = 0;

    // The active hosted account of the connected store with that e-mail
    // (trimmed, lower-cased), or none; never throws.
    virtual std::optional<User> fetchUtilisateurByEmailForMobile(const QString& email) = 0;

    // The rows of a hosted table of the connected store whose values equal
    // every filter, sorted by orderBy. Without a session or store: one empty
    // list, then finished.
    virtual std::unique_ptr<HostedRowsWatch> watchRowsForMobile(const QString& orderBy, const QString& table,
                                                                const QVariantMap& filters,
                                                                bool ascending = true) = 0;

    // Mirrors one local row to the hosted backend in the background;
    // failures stay with the mirror.
    virtual void mirrorLocalRowInBackground(const QString& table, qint64 rowId) = 0;
};

class NotConfiguredOnlineSyncGateway : public OnlineSyncGateway
{
public:
    bool isConfigured() const override { return false; }
    std::optional<User> fetchUtilisateurByEmailForMobile(const QString& email) override;
    std::unique_ptr<HostedRowsWatch> watchRowsForMobile(const QString& orderBy, const QString& table,
                                                        const QVariantMap& filters, bool ascending = true) override;
    void mirrorLocalRowInBackground(const QString& table, qint64 rowId) override;
};
