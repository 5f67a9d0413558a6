#include "features/product/utils/ean13.h"

namespace ean13 {

int checkDigit(const QString& twelveDigits)
{
    int sum = 0;
    for (int n = 0; n < 12 && n < twelveDigits.size(); ++n)
        sum += twelveDigits.at(n).digitValue() * (n % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

bool isValid(const QString& code)
{
    if (code.size() != 13) return false;
    for (const QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return checkDigit(code.left(12)) == code.at(12).digitValue();
}

QString restrictedCode(quint64 seed)
{
    // Eleven digits of the seed: the first picks the prefix 20..29, the
    // other ten follow it.
    const QString digits = QStringLiteral("%1").arg(seed % 100000000000ULL, 11, 10, QLatin1Char('0'));
    const QString body = QLatin1Char('2') + digits;
    return body + QString::number(checkDigit(body));
}

}  // namespace ean13
