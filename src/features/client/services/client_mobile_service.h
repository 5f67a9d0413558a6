#pragma once

#include "core/services/online_sync/online_sync_gateway.h"

#include <QVariantMap>
#include <memory>
#include <optional>

// The phone path to the clients: the hosted copy of table "clients" of the
// connected store, through the online sync gateway instead of the local
// database. Until online sync is set up the gateway answers "not
// configured": no stream and no stored row.
class ClientMobileService
{
public:
    static QString notConfiguredText() { return QStringLiteral("Store is not configured for cloud sync"); }
    static bool isConfigured();

    // Every hosted client row, by id, the whole list on each change; none
    // while not configured.
    static std::unique_ptr<HostedRowsWatch> watchClients();
    // The stored row, or none (the gateway keeps the reason).
    static std::optional<QVariantMap> createClient(const QVariantMap& values);
    static std::optional<QVariantMap> updateClient(qint64 id, const QVariantMap& values);
};
