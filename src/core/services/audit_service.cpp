#include "core/services/audit_service.h"

#include "core/services/error_logger.h"

#include <QDebug>
#include <QJsonDocument>
#include <exception>

AuditService& AuditService::instance()
{
    static AuditService service;
    return service;
}

void AuditService::log(const QString& action, const QString& description, const QString& entityId,
                       const QString& entityType, const QVariantMap& details)
{
    try {
        const QString detailText = QString::fromUtf8(
            QJsonDocument::fromVariant(details).toJson(QJsonDocument::Compact));
        ErrorLogger::logInfo(QStringLiteral("actor=System action=%1 entity=%2#%3 description=%4 details=%5")
                                 .arg(action, entityType, entityId, description, detailText),
                             QStringLiteral("AuditService.log"));
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("AuditService.log failed: ") + QString::fromUtf8(error.what());
    }
}
