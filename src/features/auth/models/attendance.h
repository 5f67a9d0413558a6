#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

// The status of one employee day, stored as 'present', 'absent', 'half_day'.
enum class AttendanceStatus { present, absent, halfDay };

QString attendanceStatusText(AttendanceStatus status);

struct AttendanceChanges
{
    std::optional<qint64> id = std::nullopt;
    std::optional<bool> monthCalculated = std::nullopt;
    std::optional<QDateTime> calculatedAt = std::nullopt;
};

// One employee's day of "attendances".
class Attendance
{
public:
    qint64 id = 0;
    qint64 userId = 0;
    QDateTime date;  // the day, at midnight
    AttendanceStatus status = AttendanceStatus::present;
    std::optional<double> workedHours;
    double expectedHours = 8;
    std::optional<QString> notes;
    bool monthCalculated = false;
    std::optional<QDateTime> calculatedAt;

    // From an "attendances" row: the status from its text ('absent' and
    // 'half_day' as such, any other text present; a null status follows
    // is_present); expected hours 8 and month_calculated false when absent.
    static Attendance fromMap(const QVariantMap& row);
    QVariantMap toMap() const;
    Attendance copyWith(const AttendanceChanges& changes) const;

    bool operator==(const Attendance&) const = default;
};
