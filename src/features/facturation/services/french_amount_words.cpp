/*
 * Turns amounts into French words. dinarsAndCents splits a rounded amount into whole dinars and
 * cents; integer spells each part by cutting it into milliards, millions, thousands and a last
 * group under a thousand; underThousand and underHundred spell each group. The two public forms
 * then join dinars and cents with their own currency words and capitalisation.
 */
#include "features/facturation/services/french_amount_words.h"

#include <QStringList>
#include <cmath>

namespace frenchwords {
namespace {

// Indexed by value 0 to 19, with entry 0 empty; also reused for 10 to 19 after soixante and
// quatre-vingt.
const char* const kUnits[] = {"",     "un",   "deux",     "trois",    "quatre",   "cinq",     "six",
                              "sept", "huit", "neuf",     "dix",      "onze",     "douze",    "treize",
                              "quatorze", "quinze", "seize", "dix-sept", "dix-huit", "dix-neuf"};
// Indexed by the tens digit 2 to 6; from seventy on, the words are built from soixante and
// quatre-vingt instead.
const char* const kTens[] = {"", "", "vingt", "trente", "quarante", "cinquante", "soixante"};

// Expects 0 to 99. Example 75: it is past 70 and not 71, so the result is soixante- plus
// kUnits[15], quinze. 81 gives quatre-vingt-un, and 80 alone takes the plural s.
QString underHundred(int a)
{
    if (a < 20) return QString::fromLatin1(kUnits[a]);
    if (a < 70) {
        const QString tens = QString::fromLatin1(kTens[a / 10]);
        const int u = a % 10;
        if (u == 0) return tens;
        // Only a ones digit of 1 takes et: 21 is vingt et un, but 22 is vingt-deux.
        if (u == 1) return tens + QStringLiteral(" et un");
        return tens + QLatin1Char('-') + QString::fromLatin1(kUnits[u]);
    }
    if (a == 71) return QStringLiteral("soixante et onze");
    if (a < 80) return QStringLiteral("soixante-") + QString::fromLatin1(kUnits[a - 60]);
    if (a == 80) return QStringLiteral("quatre-vingts");
    return QStringLiteral("quatre-vingt-") + QString::fromLatin1(kUnits[a - 80]);
}

// Cent takes an s only when it is multiplied and ends the group: 200 is deux cents, 234 is deux
// cent trente-quatre, and 100 is plain cent.
QString underThousand(int a)
{
    if (a < 100) return underHundred(a);
    const int h = a / 100;
    const int r = a % 100;
    QString hundreds = h == 1 ? QStringLiteral("cent") : QString::fromLatin1(kUnits[h]) + QStringLiteral(" cent");
    if (r == 0) return h == 1 ? hundreds : hundreds + QLatin1Char('s');
    return hundreds + QLatin1Char(' ') + underHundred(r);
}

// Whole dinars and cents of an amount rounded to the cent exactly as its
// printed figure ("12,35") is, so words and figures agree; negative
// amounts as 0.
std::pair<qint64, int> dinarsAndCents(double amount)
{
    // The negated test also sends zero and NaN to 0 dinars and 0 cents.
    if (!(amount > 0)) return {0, 0};
    // QString::number writes a dot whatever the locale. 12.999 becomes 13.00, giving 13 and 0;
    // 12.5 becomes 12.50, giving 12 and 50.
    const QString fixed = QString::number(amount, 'f', 2);
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    return {fixed.left(point).toLongLong(), fixed.mid(point + 1).toInt()};
}

}  // namespace

// Example 1 234 567: there are no milliards, and one million gives un million. Then 234 thousands
// gives deux cent trente-quatre mille, and 567 gives cinq cent soixante-sept. Milliards recurse
// through integer, so a count above 999 is still spelled.
QString integer(qint64 n)
{
    // The group steps below rely on n being positive.
    if (n <= 0) return QStringLiteral("zéro");
    QStringList parts;
    const qint64 milliards = n / 1000000000;
    if (milliards > 0)
        parts << (milliards == 1 ? QStringLiteral("un milliard") : integer(milliards) + QStringLiteral(" milliards"));
    n %= 1000000000;
    const qint64 millions = n / 1000000;
    if (millions > 0)
        parts << (millions == 1 ? QStringLiteral("un million")
                                : underThousand(int(millions)) + QStringLiteral(" millions"));
    n %= 1000000;
    const qint64 thousands = n / 1000;
    if (thousands > 0)
        parts << (thousands == 1 ? QStringLiteral("mille") : underThousand(int(thousands)) + QStringLiteral(" mille"));
    n %= 1000;
    if (n > 0) parts << underThousand(int(n));
    return parts.join(QLatin1Char(' '));
}

QString documentAmount(double amount)
{
    const auto [dinars, cents] = dinarsAndCents(amount);
    // integer(0) gives zéro, so a zero or negative amount reads Zéro DA once capitalised.
    QString text = integer(dinars) + QStringLiteral(" DA");
    if (cents >= 1) text += QStringLiteral(" et ") + integer(cents) + QStringLiteral(" centime(s)");
    if (!text.isEmpty()) text[0] = text.at(0).toUpper();
    return text;
}

QString transactionAmount(double amount)
{
    const auto [dinars, cents] = dinarsAndCents(amount);
    QString text = integer(dinars);
    // Unlike documentAmount, nothing is capitalised, and the currency comes after the cents.
    if (cents > 0) text += QStringLiteral(" et ") + integer(cents) + QStringLiteral(" centimes");
    return text + QStringLiteral(" DZD");
}

}  // namespace frenchwords
