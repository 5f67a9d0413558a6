/*
 * Converts row date-time values into QDateTime values and writes them back as ISO text without a
 * zone. parseDateTime takes QDateTime and QDate values as they are. For text, it first turns a
 * blank separator into "T". It then splits off a trailing zone and pads it to "±hh:mm", and cuts
 * or pads the fraction to three digits before Qt parses it. isoText and isoOrNull write the value
 * as it stands.
 */
#include "core/models/date_values.h"

#include "core/helpers/value_helpers.h"

namespace authvalues {

std::optional<QDateTime> parseDateTime(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return std::nullopt;
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? std::optional<QDateTime>(dt) : std::nullopt;
    }
    if (value.typeId() == QMetaType::QDate) {
        const QDate date = value.toDate();
        return date.isValid() ? std::optional<QDateTime>(QDateTime(date, QTime(0, 0))) : std::nullopt;
    }
    QString text = quill::textForm(value).trimmed();
    if (text.isEmpty()) return std::nullopt;
    // Position 10 is right after a ten-character yyyy-MM-dd date, so a blank there is the
    // date/time separator and becomes "T".
    if (text.size() > 10 && text.at(10) == QLatin1Char(' ')) text[10] = QLatin1Char('T');

    // Split off the zone ("Z", "+01", "+01:00", "-0300") after the time.
    QString zone;
    const qsizetype timeStart = text.indexOf(QLatin1Char('T'));
    if (timeStart > 0) {
        if (text.endsWith(QLatin1Char('Z')) || text.endsWith(QLatin1Char('z'))) {
            zone = QStringLiteral("Z");
            text.chop(1);
        } else {
            // The scan stops at the "T", so the hyphens inside the date are never taken for a zone
            // sign.
            for (qsizetype k = text.size() - 1; k > timeStart; --k) {
                const QChar c = text.at(k);
                if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
                    zone = text.mid(k);
                    text.truncate(k);
                    break;
                }
            }
            // "+01" becomes "+01:00" and "-0300" becomes "-03:00", the forms Qt's ISO reader
            // accepts.
            if (zone.size() == 3) zone += QStringLiteral(":00");
            else if (zone.size() == 5 && !zone.contains(QLatin1Char(':'))) zone.insert(3, QLatin1Char(':'));
        }
    }
    // Qt reads milliseconds: keep three fraction digits.
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        // ".5" becomes ".500" and ".123456" becomes ".123".
        QString fraction = text.mid(dot + 1).left(3);
        while (fraction.size() < 3) fraction += QLatin1Char('0');
        text = text.left(dot + 1) + fraction;
    }
    QDateTime parsed;
    if (timeStart < 0) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid()) parsed = QDateTime(date, QTime(0, 0));
    } else {
        parsed = QDateTime::fromString(text + zone, dot > 0 ? Qt::ISODateWithMs : Qt::ISODate);
        // Only a text that carried a zone is converted to local time; a zone-less text stays as Qt
        // read it.
        if (parsed.isValid() && !zone.isEmpty()) parsed = parsed.toLocalTime();
    }
    return parsed.isValid() ? std::optional<QDateTime>(parsed) : std::nullopt;
}

QString isoText(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QVariant isoOrNull(const std::optional<QDateTime>& value)
{
    return value ? QVariant(isoText(*value)) : QVariant();
}

}  // namespace authvalues
