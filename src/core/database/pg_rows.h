#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

struct pg_result;
typedef struct pg_result PGresult;

class PgRows;

// One row of a PgRows, read by column index. Values are taken from the
// server's text form as they are asked for, so a long result costs no more
// than the libpq buffer until a row is turned into the caller's own type.
//
// The typed readers are strict: a NULL, or a column whose type is not of the
// asked kind, throws std::invalid_argument naming the column. The `...Or`
// readers give their fallback for a NULL.
class PgRow
{
public:
    PgRow(const PgRows& rows, int index) : rows_(&rows), index_(index) {}

    int index() const { return index_; }
    unsigned int type(int column) const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    // The column's bytes as the server sent them (empty for NULL).
    QByteArrayView raw(int column) const;

    qint64 integer(int column) const;
    qint64 integerOr(int column, qint64 fallback) const;
    // Any number column (integers, floating-point, numeric) as a double.
    double number(int column) const;
    double numberOr(int column, double fallback) const;
    bool boolean(int column) const;
    bool booleanOr(int column, bool fallback) const;
    // The text (empty for NULL); for a non-text column its text form.
    QString text(int column) const;
    std::optional<QString> optionalText(int column) const;
    // A timestamp column as local date-time; nothing for NULL.
    std::optional<QDateTime> dateTime(int column) const;
    // The value as PgConnection::execute decodes it.
    QVariant value(int column) const;
    // The whole row as execute gives it: column name to decoded value.
    QVariantMap toMap() const;

private:
    [[noreturn]] void fail(int column, const char* what) const;
    const PgRows* rows_;
    int index_;
};

// The rows of one statement as libpq holds them (PgConnection::query).
// Copies share the one result; it is freed with the last copy.
class PgRows
{
public:
    PgRows() = default;
    // Takes the result over; it is cleared with the last copy.
    static PgRows adopt(PGresult* result);

    int size() const { return rows_; }
    bool isEmpty() const { return rows_ == 0; }
    int columnCount() const { return columns_; }
    // The index of the named column, or -1.
    int column(const char* name) const;
    // As column(), but throws std::invalid_argument when it is missing.
    int requireColumn(const char* name) const;
    QString columnName(int column) const;
    unsigned int columnType(int column) const;
    qint64 affectedRows() const;

    PgRow row(int index) const { return PgRow(*this, index); }
    PgRow operator[](int index) const { return row(index); }

    class const_iterator
    {
    public:
        const_iterator(const PgRows* rows, int index) : rows_(rows), index_(index) {}
        PgRow operator*() const { return PgRow(*rows_, index_); }
        const_iterator& operator++() { ++index_; return *this; }
        bool operator!=(const const_iterator& other) const { return index_ != other.index_; }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        const PgRows* rows_;
        int index_;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, rows_); }

    PGresult* handle() const { return result_.get(); }

private:
    friend class PgRow;
    std::shared_ptr<PGresult> result_;
    int rows_ = 0;
    int columns_ = 0;
};

namespace pgcodec {
// "2025-03-14 09:26:53.589793" (a "T" instead of the blank, no fraction, or
// a trailing zone "+01", "+01:00", "Z" are accepted) as a date-time: local
// time without a zone, else converted to local time. Milliseconds are kept,
// finer digits dropped. Nothing when the text is not such a timestamp.
std::optional<QDateTime> parseIsoTimestamp(QByteArrayView text);
}  // namespace pgcodec
