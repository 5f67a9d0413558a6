#pragma once

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <QVariantMap>
#include <optional>

class User;

// One line of the audit file.
struct AuditLogEntry
{
    QString id;  // microseconds since 1970-01-01, decimal
    QString action;
    QString entityType;
    QString entityId;
    QString description;
    QString actorName = QStringLiteral("System");
    std::optional<qint64> actorId{};
    QDateTime createdAt;  // local time
    QVariantMap details;

    // "createdAt" as ISO-8601 local text, "actorId" an integer or null.
    QVariantMap toMap() const;
    // Throws std::invalid_argument when a present value is of the wrong kind.
    static AuditLogEntry fromMap(const QVariantMap& map);
    // The compact JSON of the entry, keys in file order, without the newline.
    QByteArray toJsonLine() const;

    bool operator==(const AuditLogEntry&) const = default;
};

// The audit trail of the user actions that matter: one JSON object per line
// in "audit_log.jsonl" in the documents folder, the newest 500 kept. File
// work runs on one background worker, so entries are written one after the
// other in the order they were logged, from whatever thread.
class AuditService
{
public:
    static constexpr int maxEntries = 500;

    static AuditService& instance();

    // Appends one entry and trims the file. Never fails towards the caller:
    // the future finishes once the entry is written (or dropped on error).
    QFuture<void> log(const QString& action, const QString& description, const QString& entityId,
                      const QString& entityType, const QVariantMap& details = {});
    // All entries of the file, newest first; malformed lines are skipped.
    // An error opening or reading the file is reported through the future.
    QFuture<QList<AuditLogEntry>> loadEntries();

    // The signed-in user the next entries are attributed to; none: "System".
    void setCurrentUser(const std::optional<User>& user);

    static QString filePath();

    static QString exportToMarkdown(const QList<AuditLogEntry>& entries);
    // "audit_trail_" + local time as yyyyMMdd_HHmmss.
    static QString defaultExportBaseName();
    // Shared by the exports: a time as "dd MMM yyyy • HH:mm", and details as
    // JSON indented by two spaces ({} when empty).
    static QString displayTime(const QDateTime& time);
    static QString detailsJson(const QVariantMap& details);

private:
    AuditService();

    struct Actor
    {
        QString name = QStringLiteral("System");
        std::optional<qint64> id{};
    };

    Actor actor() const;
    static QString ensureFile();
    static void append(const AuditLogEntry& entry, const QString& path);
    static void trimFileIfNeeded(const QString& path);
    static QList<AuditLogEntry> readEntries();

    mutable QMutex actorLock_;
    Actor actor_;
    QThreadPool worker_;
};
