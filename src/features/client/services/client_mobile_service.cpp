/*
 * Passes client access through to the OnlineSyncGateway singleton. The row watch opens only when
 * the gateway reports itself configured. The two write methods only log the not-configured text
 * and return no row.
 */
#include "features/client/services/client_mobile_service.h"

#include <QDebug>

bool ClientMobileService::isConfigured()
{
    return OnlineSyncGateway::instance().isConfigured();
}

std::unique_ptr<HostedRowsWatch> ClientMobileService::watchClients()
{
    // Callers must check for nullptr: an unconfigured store gets no watch object.
    if (!isConfigured()) return nullptr;
    return OnlineSyncGateway::instance().watchRowsForMobile(QStringLiteral("id"), QStringLiteral("clients"), {});
}

// The gateway has no hosted row writes yet: they come with online sync.
std::optional<QVariantMap> ClientMobileService::createClient(const QVariantMap&)
{
    // Whatever values are passed, the call makes no request and returns no row.
    qInfo().noquote() << "ClientMobileService.createClient:" << notConfiguredText();
    return std::nullopt;
}

std::optional<QVariantMap> ClientMobileService::updateClient(qint64, const QVariantMap&)
{
    qInfo().noquote() << "ClientMobileService.updateClient:" << notConfiguredText();
    return std::nullopt;
}
