#pragma once

#include "core/services/audit_service.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>

// The audit trail as an A4 PDF: a header on every page, then one framed box
// per entry in the order given. Fonts are embedded; Arabic text is shaped
// and laid out right to left where it stands alone.
class AuditPdfExport
{
public:
    AuditPdfExport() = delete;

    // Reloads the store profile and renders off the calling thread; a
    // failure is reported through the future.
    static QFuture<QByteArray> exportToPdf(const QList<AuditLogEntry>& entries);
    static QByteArray render(const QList<AuditLogEntry>& entries, const QString& storeName,
                             const QDateTime& exportedAt);
};
