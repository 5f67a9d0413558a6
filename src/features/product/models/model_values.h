#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// Strict and lenient readers for the maps the product models are built from
// (database rows, hosted rows, maps written by toMap). The strict readers
// throw std::invalid_argument naming the key.
namespace productvalues {

bool isNull(const QVariant& value);

// A number of the value's own kind; a missing key or a null fails.
qint64 requireInt(const QVariantMap& map, const QString& key);
double requireDouble(const QVariantMap& map, const QString& key);
// The fallback when the key is missing or null; a value of another kind fails.
qint64 intOr(const QVariantMap& map, const QString& key, qint64 fallback);
double doubleOr(const QVariantMap& map, const QString& key, double fallback);
bool boolOr(const QVariantMap& map, const QString& key, bool fallback);

// The text form, or the fallback when missing or null.
QString textOr(const QVariantMap& map, const QString& key, const QString& fallback = QString());

// A date-time value, or its text form parsed as ISO-8601 (a blank instead
// of the "T" is accepted); nothing when it does not parse.
std::optional<QDateTime> parseDateTime(const QVariant& value);

// The text split at ",": pieces that are empty or only blanks are dropped,
// the others are kept as they are.
QStringList splitList(const QVariant& value);

// ISO-8601 local date-time with milliseconds.
QString isoText(const QDateTime& value);

}  // namespace productvalues
