#pragma once

#include <QString>

// EAN-13 codes. Codes made up here use the restricted-circulation prefixes
// 20 to 29, which no manufacturer is given, so that they never collide with
// a code printed on a bought article.
namespace ean13 {

// The check digit of 12 digits (weights 1, 3, 1, 3 ... from the left).
int checkDigit(const QString& twelveDigits);
bool isValid(const QString& code);
// A code of the restricted range made from a number (e.g. the clock):
// "2", a digit, 10 digits and the check digit.
QString restrictedCode(quint64 seed);

}  // namespace ean13
