/*
 * Converts loosely typed QVariant values to text, double and 64-bit integer. textForm is the
 * shared step: d and i take a direct path only for native numeric types, and otherwise render the
 * value through textForm and match the trimmed text against strict patterns. Text that does not
 * match gives zero instead of an error, so a numeric string from a row and a number from JSON pass
 * through the same rule.
 */
#include "core/helpers/value_helpers.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTime>
#include <cmath>
#include <limits>

namespace quill {

namespace {

// Zero and magnitudes from 1e-6 up to below 1e21 use fixed notation, and the rest use exponent
// notation, both in shortest round-trip form. Non-finite values become the words NaN, Infinity and
// -Infinity, which d reads back.
QString doubleText(double v)
{
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const double a = std::fabs(v);
    QString text;
    if (a == 0.0 || (a >= 1e-6 && a < 1e21))
        text = QString::number(v, 'f', QLocale::FloatingPointShortest);
    else
        text = QString::number(v, 'e', QLocale::FloatingPointShortest);
    // A whole number in fixed form has no point, so ".0" is added, e.g. 42 becomes "42.0".
    // Exponent text already marks a floating-point value and is left as it is.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

}  // namespace

bool isInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant& value)
{
    return isInteger(value) || value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

QString textForm(const QVariant& value)
{
    // An invalid or null variant gives a null QString, which s turns into an empty text and d and
    // i into zero.
    if (!value.isValid() || value.isNull()) return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        return doubleText(value.toDouble());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
        // Signed widths go through toLongLong and unsigned ones through toULongLong, so a
        // ULongLong above the qint64 range keeps its digits.
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return value.toTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QVariantMap:
        // Maps and lists are written as compact JSON; a string list is converted to a variant list
        // first.
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return QString::fromUtf8(QJsonDocument::fromVariant(value.toList()).toJson(QJsonDocument::Compact));
    default:
        return value.toString();
    }
}

// The word pattern is tested before the number pattern, so the NaN and Infinity spellings of
// doubleText round-trip. A sign before NaN is accepted and has no effect. Text such as "1,5",
// "12abc" or "true" fails both patterns and gives 0.0.
double d(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return value.toDouble();
    const QString text = textForm(value).trimmed();
    if (text.isEmpty()) return 0.0;
    static const QRegularExpression number(
        QStringLiteral("^[+-]?((\\d+(\\.\\d*)?)|(\\.\\d+))([eE][+-]?\\d+)?$"));
    static const QRegularExpression word(QStringLiteral("^[+-]?(NaN|Infinity)$"));
    if (word.match(text).hasMatch()) {
        if (text.endsWith(QStringLiteral("NaN"))) return std::numeric_limits<double>::quiet_NaN();
        return text.startsWith(QLatin1Char('-')) ? -std::numeric_limits<double>::infinity()
                                                 : std::numeric_limits<double>::infinity();
    }
    if (!number.match(text).hasMatch()) return 0.0;
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 0.0;
}

// Only signed integer types take the direct path. A double renders as "2.5" or "3.0", fails the
// decimal pattern and gives 0 instead of being truncated. A ULongLong above the qint64 range fails
// toLongLong and also gives 0.
qint64 i(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return value.toLongLong();
    default:
        break;
    }
    const QString text = textForm(value).trimmed();
    if (text.isEmpty()) return 0;
    static const QRegularExpression decimal(QStringLiteral("^[+-]?\\d+$"));
    static const QRegularExpression hex(QStringLiteral("^([+-]?)0[xX]([0-9a-fA-F]+)$"));
    bool ok = false;
    if (decimal.match(text).hasMatch()) {
        const qint64 v = text.toLongLong(&ok, 10);
        return ok ? v : 0;
    }
    const auto m = hex.match(text);
    if (m.hasMatch()) {
        // Hex digits are read as an unsigned magnitude with the sign held apart.
        // "-0x8000000000000000" therefore yields qint64 min, and a magnitude beyond the signed
        // range in either direction gives 0.
        const qulonglong magnitude = m.captured(2).toULongLong(&ok, 16);
        if (!ok) return 0;
        const bool negative = m.captured(1) == QLatin1String("-");
        const qulonglong limit = negative ? qulonglong(std::numeric_limits<qint64>::max()) + 1
                                          : qulonglong(std::numeric_limits<qint64>::max());
        if (magnitude > limit) return 0;
        // Negation is reached only when the magnitude is at most qint64 max, so it cannot
        // overflow; the exact minimum is returned directly.
        if (negative) return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
        return qint64(magnitude);
    }
    return 0;
}

QString s(const QVariant& value)
{
    const QString text = textForm(value);
    // The null text that textForm gives for absent values becomes an empty, non-null string.
    return text.isNull() ? QString(QLatin1String("")) : text;
}

QString formatArabicDateWithWesternNumbers(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const ushort u = c.unicode();
        // Each digit maps by its offset from U+0660, so U+0663 becomes '3'. Other characters,
        // including the extended digits from U+06F0, stay unchanged.
        if (u >= 0x0660 && u <= 0x0669) c = QChar(u'0' + (u - 0x0660));
    }
    return out;
}

}  // namespace quill
