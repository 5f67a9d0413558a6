#pragma once

#include "core/services/audit_service.h"

#include <QList>
#include <QString>
#include <QStringList>

// How the audit trail page marks an action: a colour (ARGB) and the kind of
// picture, decided by the first word the action name contains.
struct AuditActionStyle
{
    enum class Kind { Destructive, Creation, Change, Backup, Restore, SignIn, SignOut, Authentication, Other };

    quint32 color = 0xFF64748B;
    Kind kind = Kind::Other;

    static AuditActionStyle of(const QString& action);
};

namespace auditview {

// The search text of an entry: action, entity type, description and actor,
// lower-cased.
QString searchText(const AuditLogEntry& entry);
// The entries, in order, of the action (when given) whose search text holds
// the query (already trimmed and lower-cased).
QList<AuditLogEntry> filtered(const QList<AuditLogEntry>& entries, const QString& query,
                              const std::optional<QString>& action);
// The distinct actions of all entries, in ascending code-unit order.
QStringList actionTypes(const QList<AuditLogEntry>& entries);

}  // namespace auditview
