/*
 * Implements RowReader's two caches and its stateless conversions of raw result cells. sharedText
 * and dateTime first look the cell's raw bytes up in a hash. On a miss they convert and store the
 * result while the hash holds fewer than kMaxCached entries, so later rows of the same result with
 * identical bytes get the stored QString or QDateTime. splitList, parseBool and flagOrOne keep no
 * state and treat a column of -1 as absent.
 */
#include "features/product/models/row_reading.h"

#include <stdexcept>

namespace {

// Beyond this many distinct values a cache costs more than it saves.
constexpr qsizetype kMaxCached = 50000;
constexpr unsigned int kBoolOid = 16;

// Wraps the cell's bytes without copying, only for the lookup; an insert stores an owned copy
// through toByteArray.
QByteArray lookupKey(QByteArrayView bytes)
{
    return QByteArray::fromRawData(bytes.data(), bytes.size());
}

}  // namespace

QString RowReader::sharedText(const PgRow& row, int column)
{
    if (row.isNull(column)) return QString();
    const QByteArrayView bytes = row.raw(column);
    // An empty text is answered without touching the cache.
    if (bytes.isEmpty()) return QString(QLatin1String(""));
    const auto found = texts_.constFind(lookupKey(bytes));
    if (found != texts_.constEnd()) return found.value();
    const QString text = QString::fromUtf8(bytes);
    // Once the cache is full, new texts are still converted and returned, only no longer stored,
    // so memory stays bounded for a column with many distinct values.
    if (texts_.size() < kMaxCached) texts_.insert(bytes.toByteArray(), text);
    return text;
}

std::optional<QDateTime> RowReader::dateTime(const PgRow& row, int column)
{
    // Unlike sharedText, a column of -1 is accepted here and gives no value.
    if (column < 0 || row.isNull(column)) return std::nullopt;
    const QByteArrayView bytes = row.raw(column);
    const auto found = times_.constFind(lookupKey(bytes));
    if (found != times_.constEnd()) return found.value();
    const auto value = row.dateTime(column);
    // A cell that fails to parse is not cached, so each repeat of it is parsed again and again
    // gives nullopt.
    if (value && times_.size() < kMaxCached) times_.insert(bytes.toByteArray(), *value);
    return value;
}

QDateTime RowReader::requireDateTime(const PgRow& row, int column)
{
    const auto value = dateTime(row, column);
    if (!value) {
        // NULL, a column of -1 and unparsable text all end here with the same "missing" message.
        throw std::invalid_argument(
            QStringLiteral("Invalid value for \"%1\": missing").arg(row.columnName(column)).toStdString());
    }
    return *value;
}

QStringList RowReader::splitList(const PgRow& row, int column)
{
    QStringList out;
    // Example: "a.jpg, ,b.jpg" gives "a.jpg" and "b.jpg". A piece such as " b.jpg" would keep its
    // leading blank, because only the emptiness test trims.
    if (column < 0 || row.isNull(column) || row.raw(column).isEmpty()) return out;
    for (const QString& piece : row.text(column).split(QLatin1Char(','))) {
        if (!piece.trimmed().isEmpty()) out << piece;
    }
    return out;
}

bool RowReader::parseBool(const PgRow& row, int column, bool fallback)
{
    if (column < 0 || row.isNull(column)) return fallback;
    // A PostgreSQL bool cell is compared on its raw bytes, "t" being true, without building a
    // QVariant.
    if (row.type(column) == kBoolOid) return row.raw(column) == "t";
    const QVariant value = row.value(column);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong() != 0;
    case QMetaType::QString: {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("t") || text == QLatin1String("1")) return true;
        if (text == QLatin1String("false") || text == QLatin1String("f") || text == QLatin1String("0")) return false;
        return fallback;
    }
    default:
        return fallback;
    }
}

bool RowReader::flagOrOne(const PgRow& row, int column)
{
    if (column < 0 || row.isNull(column)) return false;
    // Differs from parseBool: here an integer 2 is false and a text "true" is false.
    if (row.type(column) == kBoolOid) return row.raw(column) == "t";
    const QVariant value = row.value(column);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) return value.toLongLong() == 1;
    return false;
}
