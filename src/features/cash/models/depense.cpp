/*
 * Turns an expense into a JSON-ready map, and builds the range that covers one day of expenses.
 */
#include "features/cash/models/depense.h"

#include "core/models/cash_transaction.h"

QVariantMap Depense::toJson() const
{
    // An unstored id and a missing description become null values. The date is written as local
    // ISO text.
    return {
        {QStringLiteral("id"), id ? QVariant(*id) : QVariant()},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("category"), category},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("description"), description ? QVariant(*description) : QVariant()},
        {QStringLiteral("date"), isoLocalText(date)},
        {QStringLiteral("depot_id"), depotId},
    };
}

DepenseRange DepenseRange::ofDay(const QDate& day)
{
    // The end is marked exclusive, so the next midnight itself is left out.
    return {QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0)), true};
}
