/*
 * Derives what the audit trail page shows from audit log entries: a colour and picture kind per
 * action, picked by keyword, a filter by exact action and free-text query, and the sorted distinct
 * actions of a list. The functions share no state; filtered relies on searchText lower-casing each
 * entry so an already lower-cased query can match it.
 */
#include "features/settings/models/audit_view.h"

#include <QSet>
#include <algorithm>
#include <initializer_list>

AuditActionStyle AuditActionStyle::of(const QString& action)
{
    // Case-sensitive substring test: "Delete_item" matches none of the words.
    auto has = [&action](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (action.contains(QLatin1String(w))) return true;
        return false;
    };
    // The groups are tried top to bottom and the first hit wins: "update_backup" holds "update"
    // and so is a Change, not a Backup.
    if (has({"delete", "remove"})) return {0xFFEF4444, Kind::Destructive};
    if (has({"create", "add", "insert"})) return {0xFF10B981, Kind::Creation};
    if (has({"update", "edit", "settings"})) return {0xFF3B82F6, Kind::Change};
    if (has({"backup"})) return {0xFF6366F1, Kind::Backup};
    if (has({"restore"})) return {0xFF6366F1, Kind::Restore};
    if (has({"login"})) return {0xFFF59E0B, Kind::SignIn};
    if (has({"logout"})) return {0xFFF59E0B, Kind::SignOut};
    if (has({"auth"})) return {0xFFF59E0B, Kind::Authentication};
    return {0xFF64748B, Kind::Other};
}

namespace auditview {

QString searchText(const AuditLogEntry& e)
{
    return QStringList{e.action, e.entityType, e.description, e.actorName}.join(QLatin1Char(' ')).toLower();
}

QList<AuditLogEntry> filtered(const QList<AuditLogEntry>& entries, const QString& query,
                              const std::optional<QString>& action)
{
    QList<AuditLogEntry> out;
    for (const AuditLogEntry& e : entries) {
        if (action && e.action != *action) continue;
        if (!query.isEmpty() && !searchText(e).contains(query)) continue;
        out << e;
    }
    return out;
}

QStringList actionTypes(const QList<AuditLogEntry>& entries)
{
    QSet<QString> seen;
    for (const AuditLogEntry& e : entries) seen.insert(e.action);
    QStringList out(seen.begin(), seen.end());
    // Plain code-unit order, not locale order: "Zeta" sorts before "alpha".
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return out;
}

}  // namespace auditview
