/*
 * Turns database rows into Tresor and TresorTransaction values, checking the kind of each column
 * it reads. A required column that is missing or of the wrong kind throws std::invalid_argument
 * naming that column. Nullable columns are read only when they are present and non-null.
 */
#include "features/cash/models/tresor.h"

#include "core/database/pg_rows.h"

#include <stdexcept>

namespace {

// Marked noreturn so that dateOf can end without a return statement.
[[noreturn]] void wrongKind(const char* key)
{
    throw std::invalid_argument(std::string("Invalid value for ") + key);
}

// Only numeric metatypes count, so a numeric string is rejected.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::Short: case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

qint64 integerOf(const QVariantMap& row, const char* key)
{
    const QVariant v = row.value(QString::fromLatin1(key));
    // Floating-point values are refused for integer columns, so even a double of 3.0 throws.
    if (!isNumber(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) wrongKind(key);
    return v.toLongLong();
}

double numberOf(const QVariantMap& row, const char* key)
{
    const QVariant v = row.value(QString::fromLatin1(key));
    if (!isNumber(v)) wrongKind(key);
    return v.toDouble();
}

QString textOf(const QVariantMap& row, const char* key)
{
    const QVariant v = row.value(QString::fromLatin1(key));
    // Only an actual string passes. A missing key gives an invalid QVariant and throws.
    if (v.typeId() != QMetaType::QString) wrongKind(key);
    return v.toString();
}

QDateTime dateOf(const QVariantMap& row, const char* key)
{
    const QVariant v = row.value(QString::fromLatin1(key));
    // Takes a QDateTime as it is, or text that parses as an ISO timestamp. Null, missing and
    // unparsable values all throw.
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.isValid() && !v.isNull()) {
        if (auto parsed = pgcodec::parseIsoTimestamp(v.toString().toUtf8())) return *parsed;
    }
    wrongKind(key);
}

}  // namespace

Tresor Tresor::fromMap(const QVariantMap& row)
{
    Tresor t;
    t.id = integerOf(row, "id");
    t.name = textOf(row, "name");
    t.location = textOf(row, "location");
    t.balance = numberOf(row, "balance");
    // A safe stored without a password has none to match.
    const QVariant hash = row.value(QStringLiteral("password_hash"));
    // A null hash leaves passwordHash empty, and verifyTresorPassword rejects that.
    if (hash.isValid() && !hash.isNull()) t.passwordHash = textOf(row, "password_hash");
    t.createdAt = dateOf(row, "created_at");
    t.updatedAt = dateOf(row, "updated_at");
    return t;
}

TresorTransaction TresorTransaction::fromMap(const QVariantMap& row)
{
    TresorTransaction t;
    t.id = integerOf(row, "id");
    t.tresorId = integerOf(row, "tresor_id");
    t.userId = integerOf(row, "user_id");
    t.transactionType = textOf(row, "transaction_type");
    t.amount = numberOf(row, "amount");
    t.balanceAfter = numberOf(row, "balance_after");
    const QVariant pos = row.value(QStringLiteral("pos_id"));
    // An absent or null pos_id or description leaves the optional empty, with no error.
    if (pos.isValid() && !pos.isNull()) t.posId = integerOf(row, "pos_id");
    const QVariant description = row.value(QStringLiteral("description"));
    if (description.isValid() && !description.isNull()) t.description = textOf(row, "description");
    t.transactionDate = dateOf(row, "transaction_date");
    t.createdAt = dateOf(row, "created_at");
    return t;
}
