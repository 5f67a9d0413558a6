#pragma once

#include "core/database/pg_rows.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

// Reads the values of a long result into model fields, sharing what repeats
// from row to row: the short texts of few values (units, brands, level
// names) are kept once, and a timestamp already read is not converted again
// (a catalogue's dates repeat: products imported or changed together, and a
// product never edited has its creation time as its last update). One reader
// serves one result.
class RowReader
{
public:
    // The text of the column (empty for NULL), shared with the rows that
    // hold the same text. For columns of few distinct values only.
    QString sharedText(const PgRow& row, int column);
    // A timestamp; throws when it is NULL or not a date-time.
    QDateTime requireDateTime(const PgRow& row, int column);
    std::optional<QDateTime> dateTime(const PgRow& row, int column);
    // The text (empty when NULL) split at ","; pieces that are empty or only
    // blanks are dropped, the others kept as they are.
    static QStringList splitList(const PgRow& row, int column);
    // Product::parseBool of the column's value: a boolean as it is, an
    // integer true unless 0, a text "true"/"t"/"1" or "false"/"f"/"0"
    // (trimmed, any case), anything else and NULL the fallback.
    static bool parseBool(const PgRow& row, int column, bool fallback);
    // "daily_price_update": a boolean as it is, an integer true when it is
    // 1, anything else false.
    static bool flagOrOne(const PgRow& row, int column);

private:
    QHash<QByteArray, QString> texts_;
    QHash<QByteArray, QDateTime> times_;
};
