/*
 * Pins the lenient conversions d, i and s from QVariant, where unreadable input gives 0 or an
 * empty text rather than an error, and checks the digits of the Arabic date formatter.
 */
#include "core/helpers/value_helpers.h"

#include <gtest/gtest.h>
#include <cmath>

using quill::d;
using quill::i;
using quill::s;

TEST(ValueHelpers, DoubleConversions)
{
    // d trims spaces and accepts exponents and a leading dot, but a comma decimal, hex text and a
    // bool all give 0.0.
    const struct { QVariant in; double out; } cases[] = {
        {QVariant(), 0.0}, {QString(""), 0.0}, {QString("abc"), 0.0}, {QString("1,5"), 0.0},
        {QString(" 12.5 "), 12.5}, {7, 7.0}, {QString("1e3"), 1000.0}, {true, 0.0},
        {QString(".5"), 0.5}, {QString("-3"), -3.0}, {QString("0x10"), 0.0}, {2.25, 2.25},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(d(c.in), c.out) << c.in.toString().toStdString();
    // NaN and infinity texts pass through as such rather than becoming 0.
    EXPECT_TRUE(std::isnan(d(QString("NaN"))));
    EXPECT_TRUE(std::isinf(d(QString("-Infinity"))));
}

TEST(ValueHelpers, IntegerConversions)
{
    // i takes only whole-number text or integer values. The text 12.0, the doubles 12.7 and 3.0
    // and a text one past the qint64 maximum all give 0, while the hex text 0x1F gives 31.
    const struct { QVariant in; qint64 out; } cases[] = {
        {QVariant(), 0}, {QString(""), 0}, {QString("12.0"), 0}, {12.7, 0}, {3.0, 0},
        {QString("9223372036854775808"), 0}, {QString(" 42 "), 42}, {QString("-7"), -7},
        {QString("0x1F"), 31}, {qlonglong(9223372036854775807LL), 9223372036854775807LL},
        {QString("abc"), 0}, {false, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(i(c.in), c.out) << c.in.toString().toStdString();
}

TEST(ValueHelpers, TextForms)
{
    // A null QVariant gives an empty but non-null QString, and a whole double keeps its .0 in
    // text.
    EXPECT_EQ(s(QVariant()), QString(""));
    EXPECT_FALSE(s(QVariant()).isNull());
    EXPECT_EQ(s(12), "12");
    EXPECT_EQ(s(1.0), "1.0");
    EXPECT_EQ(s(2.5), "2.5");
    EXPECT_EQ(s(QString("x")), "x");
    EXPECT_EQ(s(true), "true");
}

TEST(ValueHelpers, ArabicDigitsBecomeWestern)
{
    EXPECT_EQ(quill::formatArabicDateWithWesternNumbers(QString::fromUtf8("١٤ مارس ٢٠٢٥")),
              QString::fromUtf8("14 مارس 2025"));
}
