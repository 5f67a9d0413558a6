/*
 * Converts attendance days between typed Attendance values and the column maps of "attendances"
 * rows, and makes copies with new id or month-calculation fields. fromMap accepts rows that carry
 * either a status text or only the is_present flag, and toMap always writes both columns, so a
 * value read back through either column keeps its present or absent state.
 */
#include "features/auth/models/attendance.h"

#include "core/helpers/value_helpers.h"
#include "core/models/date_values.h"

// Each enumerator is listed so that present falls through to the trailing return, which also
// answers for any value outside the enum.
QString attendanceStatusText(AttendanceStatus status)
{
    switch (status) {
    case AttendanceStatus::absent: return QStringLiteral("absent");
    case AttendanceStatus::halfDay: return QStringLiteral("half_day");
    case AttendanceStatus::present: break;
    }
    return QStringLiteral("present");
}

Attendance Attendance::fromMap(const QVariantMap& row)
{
    // A column counts as given only when the key exists and is not SQL NULL; a missing key yields
    // an invalid QVariant, so both cases read as absent.
    auto has = [&](const char* key) {
        const QVariant v = row.value(QLatin1String(key));
        return v.isValid() && !v.isNull();
    };
    Attendance a;
    a.id = quill::i(row.value(QStringLiteral("id")));
    a.userId = quill::i(row.value(QStringLiteral("user_id")));
    a.date = authvalues::parseDateTime(row.value(QStringLiteral("date"))).value_or(QDateTime());
    // The status text wins over is_present: 'half_day' with is_present true reads as halfDay.
    if (has("status")) {
        const QString status = quill::s(row.value(QStringLiteral("status")));
        a.status = status == QLatin1String("absent")     ? AttendanceStatus::absent
                   : status == QLatin1String("half_day") ? AttendanceStatus::halfDay
                                                         : AttendanceStatus::present;
    } else {
        // Without a status column only present or absent can result, so halfDay cannot come from
        // is_present alone.
        a.status = row.value(QStringLiteral("is_present")).toBool() ? AttendanceStatus::present
                                                                    : AttendanceStatus::absent;
    }
    if (has("worked_hours")) a.workedHours = quill::d(row.value(QStringLiteral("worked_hours")));
    a.expectedHours = has("expected_hours") ? quill::d(row.value(QStringLiteral("expected_hours"))) : 8.0;
    if (has("notes")) a.notes = quill::s(row.value(QStringLiteral("notes")));
    a.monthCalculated = has("month_calculated") && row.value(QStringLiteral("month_calculated")).toBool();
    a.calculatedAt = authvalues::parseDateTime(row.value(QStringLiteral("calculated_at")));
    return a;
}

QVariantMap Attendance::toMap() const
{
    // is_present is written true for halfDay too, since only absent counts as not present; the
    // date keeps only its ISO day, dropping any time.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("date"), date.date().toString(Qt::ISODate)},
        {QStringLiteral("is_present"), status != AttendanceStatus::absent},
        {QStringLiteral("status"), attendanceStatusText(status)},
        {QStringLiteral("worked_hours"), workedHours ? QVariant(*workedHours) : QVariant()},
        {QStringLiteral("expected_hours"), expectedHours},
        {QStringLiteral("notes"), notes ? QVariant(*notes) : QVariant()},
        {QStringLiteral("month_calculated"), monthCalculated},
        {QStringLiteral("calculated_at"), authvalues::isoOrNull(calculatedAt)},
    };
}

Attendance Attendance::copyWith(const AttendanceChanges& changes) const
{
    // Only the three fields AttendanceChanges carries can change; a change set with no values
    // returns a copy equal to this one.
    Attendance copy = *this;
    if (changes.id) copy.id = *changes.id;
    if (changes.monthCalculated) copy.monthCalculated = *changes.monthCalculated;
    if (changes.calculatedAt) copy.calculatedAt = *changes.calculatedAt;
    return copy;
}
