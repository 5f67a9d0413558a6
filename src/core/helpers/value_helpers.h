#pragma once

#include <QString>
#include <QVariant>

// Loose conversions for values that come out of database rows, JSON
// documents and maps. They never fail: an absent value or a text that does
// not parse gives 0, 0.0 or the empty text.
namespace quill {

// The text form of a value: a text is itself, an integer its decimal digits,
// a floating-point number its shortest form that always carries a decimal
// point or an exponent ("1.0"), booleans "true"/"false". Null stays null.
QString textForm(const QVariant& value);

// Whether the value holds an integer of any width (a bool is not one).
bool isInteger(const QVariant& value);
// An integer or a floating-point number.
bool isNumber(const QVariant& value);

double d(const QVariant& value);
qint64 i(const QVariant& value);
QString s(const QVariant& value);

// Replaces the Arabic-Indic digits U+0660..U+0669 by ASCII digits.
QString formatArabicDateWithWesternNumbers(const QString& text);

}  // namespace quill
