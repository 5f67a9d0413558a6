#pragma once

#include <QString>
#include <QVariantMap>

// The audit trail of the user actions that matter. Never fails towards the
// caller.
class AuditService
{
public:
    static AuditService& instance();

    void log(const QString& action, const QString& description, const QString& entityId,
             const QString& entityType, const QVariantMap& details = {});

private:
    AuditService() = default;
};
