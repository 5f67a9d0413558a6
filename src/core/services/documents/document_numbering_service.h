#pragma once

#include "core/models/document_kind.h"

#include <QString>
#include <optional>

class PgConnection;

// Document numbers: the kind's prefix, the year, the warehouse when given
// and a counter per kind, year and warehouse ("FV-2026-00042",
// "FV-2026-W3-00007"). The counter is taken inside a database transaction,
// so numbers never repeat, even from several terminals at once; a unique
// index on (kind, number) backs this up.
class DocumentNumberingService
{
public:
    // The next number, taken in the session's open transaction (the counter
    // stays locked until that transaction ends; a rollback gives it back).
    // `year` defaults to the current local year. Throws "Document type " +
    // code + " not seeded" when the kind has no row.
    static QString takeNumber(PgConnection& session, DocumentType type,
                              std::optional<qint64> warehouseId = std::nullopt,
                              std::optional<int> year = std::nullopt);

    // The next number in a transaction of its own on this thread's
    // connection (worker threads only).
    QString generateNumber(DocumentType type, std::optional<qint64> warehouseId = std::nullopt) const;

    // The SQL expression that takes a number inside a larger statement, from
    // SQL expressions of the type id, prefix, year (integer) and warehouse.
    static QString numberExpression(const QString& typeId, const QString& prefix, const QString& year,
                                    const QString& warehouse = QStringLiteral("NULL"));
};
