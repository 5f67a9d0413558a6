/*
 * Takes document numbers from the database. takeNumber looks up the kind's type id by its code,
 * then calls the take_document_number SQL function with bound parameters, and generateNumber runs
 * that inside a transaction of its own.
 */
#include "core/services/documents/document_numbering_service.h"

#include "core/database/database_helper.h"
#include "core/database/pg_connection.h"

#include <QDate>
#include <stdexcept>

QString DocumentNumberingService::numberExpression(const QString& typeId, const QString& prefix, const QString& year,
                                                   const QString& warehouse)
{
    // Plain text substitution: each argument must already be a valid SQL expression, such as the
    // cast parameters takeNumber passes.
    return QStringLiteral("take_document_number(%1, %2, %3, %4)").arg(typeId, prefix, year, warehouse);
}

QString DocumentNumberingService::takeNumber(PgConnection& session, DocumentType type,
                                             std::optional<qint64> warehouseId, std::optional<int> year)
{
    const QString code = documentkind::code(type);
    // ORDER BY id LIMIT 1 picks the lowest id when several rows share a code.
    const QVariant typeId = session
                                .execute(QStringLiteral("SELECT id FROM document_types WHERE code = @code "
                                                        "ORDER BY id LIMIT 1"),
                                         {{QStringLiteral("code"), code}})
                                .scalar();
    // A code with no row yields an invalid or a null scalar; both are reported as not seeded.
    if (!typeId.isValid() || typeId.isNull())
        throw std::runtime_error(QStringLiteral("Document type %1 not seeded").arg(code).toStdString());
    // The casts in the expression fix each parameter's type, so a null warehouse still reaches the
    // function as int4.
    const QVariantMap params{
        {QStringLiteral("type_id"), typeId},
        {QStringLiteral("prefix"), documentkind::numberPrefix(type)},
        {QStringLiteral("year"), year.value_or(QDate::currentDate().year())},
        {QStringLiteral("warehouse"), warehouseId ? QVariant(*warehouseId) : QVariant()},
    };
    return session
        .execute(QStringLiteral("SELECT ")
                     + numberExpression(QStringLiteral("@type_id::int4"), QStringLiteral("@prefix::text"),
                                        QStringLiteral("@year::int4"), QStringLiteral("@warehouse::int4"))
                     + QStringLiteral(" AS number"),
                 params)
        .scalar()
        .toString();
}

QString DocumentNumberingService::generateNumber(DocumentType type, std::optional<qint64> warehouseId) const
{
    auto connection = DatabaseHelper::getConnection();
    // The transaction returns the lambda's result, the number taken inside it.
    return connection->transaction(
        [&](PgConnection& session) { return takeNumber(session, type, warehouseId); });
}
