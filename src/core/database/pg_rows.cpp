/*
 * Reads the rows of one libpq result through PgRows, which shares ownership of the result, and
 * PgRow, which addresses one row of it by index. Values arrive as the server's text, so each typed
 * reader first checks for null, then checks the column's type oid, and only then parses the text.
 * Any mismatch throws std::invalid_argument naming the column. Timestamps are parsed here by
 * parseIsoTimestamp, while value() and toMap() hand the text to pgcodec::decode.
 */
#include "core/database/pg_rows.h"

#include "core/database/pg_connection.h"

#include <cmath>
#include <libpq-fe.h>
#include <stdexcept>

namespace {

// Type oids of the server's catalogue (pg_type) that the typed readers accept.
enum : unsigned int {
    BoolOid = 16, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26, Float4Oid = 700,
    Float8Oid = 701, TimestampOid = 1114, TimestamptzOid = 1184, NumericOid = 1700, DateOid = 1082,
};

bool isIntegerType(unsigned int type)
{
    return type == Int2Oid || type == Int4Oid || type == Int8Oid || type == OidOid;
}

bool isNumberType(unsigned int type)
{
    return isIntegerType(type) || type == Float4Oid || type == Float8Oid || type == NumericOid;
}

// Reads exactly count decimal digits starting at from, for example "0930" from 0 with count 2
// gives 9. It returns false when the text is too short or holds a non-digit, and leaves out
// unchanged in that case.
bool digits(QByteArrayView text, qsizetype from, qsizetype count, int& out)
{
    if (from + count > text.size()) return false;
    int value = 0;
    for (qsizetype k = from; k < from + count; ++k) {
        const char c = text[k];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

}  // namespace

namespace pgcodec {

std::optional<QDateTime> parseIsoTimestamp(QByteArrayView text)
{
    // yyyy-MM-dd[ T]HH:mm[:ss[.f...]][Z|(+|-)HH[[:]mm]]
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    // digits(0, 4) is checked first, then the size check of 16. Together they make the direct
    // reads of text[4] through text[15] in range.
    if (!digits(text, 0, 4, year) || text.size() < 16 || text[4] != '-' || !digits(text, 5, 2, month)
        || text[7] != '-' || !digits(text, 8, 2, day) || (text[10] != ' ' && text[10] != 'T')
        || !digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute))
        return std::nullopt;
    qsizetype at = 16;
    if (at < text.size() && text[at] == ':') {
        if (!digits(text, at + 1, 2, second)) return std::nullopt;
        at += 3;
        if (at < text.size() && text[at] == '.') {
            ++at;
            // The first fraction digit is worth 100 ms, the next 10 and the next 1. Any later
            // digit adds nothing, because the integer scale has become 0. So ".5" gives 500 and
            // ".123456" gives 123.
            int scale = 100;
            const qsizetype start = at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                msec += (text[at] - '0') * scale;
                scale /= 10;
                ++at;
            }
            // A dot with no digits after it is rejected.
            if (at == start) return std::nullopt;
        }
    }
    std::optional<int> offsetSeconds;
    if (at < text.size()) {
        const char sign = text[at];
        // 'Z' is accepted only as the final character.
        if (sign == 'Z' && at + 1 == text.size()) {
            offsetSeconds = 0;
        } else if (sign == '+' || sign == '-') {
            int zoneHours = 0, zoneMinutes = 0;
            if (!digits(text, at + 1, 2, zoneHours)) return std::nullopt;
            qsizetype next = at + 3;
            // The colon between zone hours and zone minutes is optional, and minutes, when
            // present, must end the text. For example "+05:30" gives 19800 seconds and "-08" gives
            // -28800.
            if (next < text.size() && text[next] == ':') ++next;
            if (next < text.size()) {
                if (!digits(text, next, 2, zoneMinutes) || next + 2 != text.size()) return std::nullopt;
            }
            offsetSeconds = (sign == '-' ? -1 : 1) * (zoneHours * 3600 + zoneMinutes * 60);
        } else {
            return std::nullopt;
        }
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    if (offsetSeconds) {
        const QDateTime value(date, time, Qt::OffsetFromUTC, *offsetSeconds);
        // A value with an offset is converted to local time. A value without one is taken as local
        // time as it stands.
        return value.toLocalTime();
    }
    const QDateTime value(date, time);
    // A date and time Qt does not accept as a local date-time is rejected.
    if (!value.isValid()) return std::nullopt;
    return value;
}

}  // namespace pgcodec

PgRows PgRows::adopt(PGresult* result)
{
    PgRows rows;
    if (!result) return rows;
    // Copies of PgRows share one result, and PQclear frees it when the last copy goes. A null
    // result leaves result_ empty, and column, columnName, columnType and affectedRows answer -1,
    // empty or 0 for it.
    rows.result_ = std::shared_ptr<PGresult>(result, PQclear);
    rows.rows_ = PQntuples(result);
    rows.columns_ = PQnfields(result);
    return rows;
}

int PgRows::column(const char* name) const
{
    if (!result_) return -1;
    // PQfnumber folds unquoted names to lower case, as our names are.
    return PQfnumber(result_.get(), name);
}

int PgRows::requireColumn(const char* name) const
{
    const int index = column(name);
    if (index < 0)
        throw std::invalid_argument(QStringLiteral("Missing column \"%1\"").arg(QString::fromUtf8(name)).toStdString());
    return index;
}

QString PgRows::columnName(int column) const
{
    return result_ ? QString::fromUtf8(PQfname(result_.get(), column)) : QString();
}

unsigned int PgRows::columnType(int column) const
{
    return result_ ? PQftype(result_.get(), column) : 0;
}

qint64 PgRows::affectedRows() const
{
    // PQcmdTuples gives text, which is empty for commands without a row count, so the count parses
    // to 0.
    return result_ ? QByteArray(PQcmdTuples(result_.get())).toLongLong() : 0;
}

void PgRow::fail(int column, const char* what) const
{
    throw std::invalid_argument(QStringLiteral("Invalid value for \"%1\": %2")
                                    .arg(rows_->columnName(column), QString::fromLatin1(what))
                                    .toStdString());
}

unsigned int PgRow::type(int column) const
{
    return rows_->columnType(column);
}

QString PgRow::columnName(int column) const
{
    return rows_->columnName(column);
}

bool PgRow::isNull(int column) const
{
    return PQgetisnull(rows_->result_.get(), index_, column);
}

QByteArrayView PgRow::raw(int column) const
{
    PGresult* r = rows_->result_.get();
    return QByteArrayView(PQgetvalue(r, index_, column), PQgetlength(r, index_, column));
}

qint64 PgRow::integer(int column) const
{
    if (isNull(column)) fail(column, "missing");
    // The oid is checked before parsing, so a text column holding digits still fails. Text that
    // toLongLong cannot convert, such as an out-of-range value, fails as well.
    if (!isIntegerType(rows_->columnType(column))) fail(column, "not an integer");
    bool ok = false;
    const qint64 value = raw(column).toLongLong(&ok);
    if (!ok) fail(column, "not an integer");
    return value;
}

qint64 PgRow::integerOr(int column, qint64 fallback) const
{
    return isNull(column) ? fallback : integer(column);
}

double PgRow::number(int column) const
{
    if (isNull(column)) fail(column, "missing");
    if (!isNumberType(rows_->columnType(column))) fail(column, "not a number");
    const QByteArrayView text = raw(column);
    if (text == "NaN") return std::nan("");
    if (text == "Infinity") return HUGE_VAL;
    if (text == "-Infinity") return -HUGE_VAL;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) fail(column, "not a number");
    return value;
}

double PgRow::numberOr(int column, double fallback) const
{
    return isNull(column) ? fallback : number(column);
}

bool PgRow::boolean(int column) const
{
    if (isNull(column)) fail(column, "missing");
    if (rows_->columnType(column) != BoolOid) fail(column, "not a boolean");
    // The server sends booleans as "t" or "f".
    return raw(column) == "t";
}

bool PgRow::booleanOr(int column, bool fallback) const
{
    return isNull(column) ? fallback : boolean(column);
}

QString PgRow::text(int column) const
{
    if (isNull(column)) return QString();
    const QByteArrayView bytes = raw(column);
    // A null cell gives a null QString, while an empty cell gives an empty but non-null one, so
    // callers can tell the two apart.
    return bytes.isEmpty() ? QString(QLatin1String("")) : QString::fromUtf8(bytes);
}

std::optional<QString> PgRow::optionalText(int column) const
{
    if (isNull(column)) return std::nullopt;
    return text(column);
}

std::optional<QDateTime> PgRow::dateTime(int column) const
{
    if (isNull(column)) return std::nullopt;
    const unsigned int type = rows_->columnType(column);
    if (type == DateOid) {
        // A date column becomes the start of that day in local time.
        const QDate date = QDate::fromString(QString::fromLatin1(raw(column)), Qt::ISODate);
        if (!date.isValid()) fail(column, "not a date-time");
        return date.startOfDay();
    }
    // Every other type, timestamp and timestamptz included, must parse as an ISO timestamp or the
    // read fails.
    const auto value = pgcodec::parseIsoTimestamp(raw(column));
    if (!value) fail(column, "not a date-time");
    return value;
}

QVariant PgRow::value(int column) const
{
    if (isNull(column)) return QVariant();
    const QByteArrayView bytes = raw(column);
    return pgcodec::decode(bytes.data(), int(bytes.size()), rows_->columnType(column));
}

QVariantMap PgRow::toMap() const
{
    QVariantMap map;
    // Column names are the keys, so when two columns share a name the later column's value is
    // kept.
    for (int column = 0; column < rows_->columnCount(); ++column) map.insert(rows_->columnName(column), value(column));
    return map;
}
