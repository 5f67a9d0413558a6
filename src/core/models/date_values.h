#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

// Date-time values of account, attendance and payment rows: rows carry
// QDateTime/QDate values or their ISO-8601 texts; the program writes local
// time as ISO-8601 text without zone.
namespace authvalues {

// A QDateTime, a QDate (at midnight) or an ISO-8601 text ("T" or a blank
// between date and time, any number of fraction digits, optional "Z" or
// offset, which is converted to local time). None for null, an empty text or
// a text that does not parse.
std::optional<QDateTime> parseDateTime(const QVariant& value);

// "yyyy-MM-ddTHH:mm:ss.zzz" of the value as it stands.
QString isoText(const QDateTime& value);
// The ISO text, or a null value for none.
QVariant isoOrNull(const std::optional<QDateTime>& value);

}  // namespace authvalues
