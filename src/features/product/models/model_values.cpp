/*
 * Implements the shared value readers. The strict readers test isNull, then check the value's kind
 * through quill, and fail throws with the key and reason in the message. The lenient readers
 * return the fallback on null and otherwise defer to the strict reader, so a present value of the
 * wrong kind still throws.
 */
#include "features/product/models/model_values.h"

#include "core/helpers/value_helpers.h"

#include <stdexcept>

namespace productvalues {

namespace {

[[noreturn]] void fail(const QString& key, const char* what)
{
    throw std::invalid_argument(QStringLiteral("Invalid value for \"%1\": %2")
                                    .arg(key, QString::fromLatin1(what)).toStdString());
}

}  // namespace

bool isNull(const QVariant& value)
{
    // A missing key yields an invalid QVariant and a database NULL yields a valid but null one;
    // both count as null here.
    return !value.isValid() || value.isNull();
}

qint64 requireInt(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (isNull(value)) fail(key, "missing");
    if (!quill::isInteger(value)) fail(key, "not an integer");
    return value.toLongLong();
}

double requireDouble(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (isNull(value)) fail(key, "missing");
    if (!quill::isNumber(value)) fail(key, "not a number");
    return value.toDouble();
}

qint64 intOr(const QVariantMap& map, const QString& key, qint64 fallback)
{
    return isNull(map.value(key)) ? fallback : requireInt(map, key);
}

double doubleOr(const QVariantMap& map, const QString& key, double fallback)
{
    return isNull(map.value(key)) ? fallback : requireDouble(map, key);
}

bool boolOr(const QVariantMap& map, const QString& key, bool fallback)
{
    const QVariant value = map.value(key);
    if (isNull(value)) return fallback;
    // Only a stored bool is accepted, so the integer 1 or the text "true" throws here, unlike
    // Product::parseBool.
    if (value.typeId() != QMetaType::Bool) fail(key, "not a boolean");
    return value.toBool();
}

QString textOr(const QVariantMap& map, const QString& key, const QString& fallback)
{
    const QVariant value = map.value(key);
    return isNull(value) ? fallback : quill::textForm(value);
}

std::optional<QDateTime> parseDateTime(const QVariant& value)
{
    if (isNull(value)) return std::nullopt;
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? std::optional<QDateTime>(dt) : std::nullopt;
    }
    if (value.typeId() == QMetaType::QDate) return value.toDate().startOfDay();
    QString text = quill::textForm(value).trimmed();
    // Text of the form "YYYY-MM-DD hh:mm:ss" has its blank at index 10. Turning it into "T" lets
    // Qt's ISO parser read it.
    if (text.size() > 10 && text.at(10) == QLatin1Char(' ')) text[10] = QLatin1Char('T');
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The form with milliseconds is tried first, then plain ISODate. If neither parses, the result
    // is nothing rather than an invalid date-time.
    if (!dt.isValid()) dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid()) return std::nullopt;
    return dt;
}

QStringList splitList(const QVariant& value)
{
    QStringList out;
    if (isNull(value)) return out;
    for (const QString& piece : quill::textForm(value).split(QLatin1Char(','))) {
        // The test trims but the kept piece does not, so " a, ,b" gives " a" and "b".
        if (!piece.trimmed().isEmpty()) out << piece;
    }
    return out;
}

QString isoText(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

}  // namespace productvalues
