#pragma once

#include <QString>

// Amounts written out in French words, as printed documents state their
// totals. Both round to the cent first, so 12.999 reads as thirteen dinars
// and never as "cent centimes".
namespace frenchwords {

// Whole numbers 0 … 999 999 999 999 ("soixante et onze", "quatre-vingts",
// "deux cents mille", "un million").
QString integer(qint64 n);

// The A4 document form: capitalised, "DA", "centime(s)"
// ("Douze DA", "Mille deux cent trente-quatre DA et cinquante centime(s)").
// A negative amount counts as 0.
QString documentAmount(double amount);

// The transaction invoice form: lower case, "centimes", ending in " DZD"
// ("mille deux cent trente-quatre et cinquante centimes DZD").
QString transactionAmount(double amount);

}  // namespace frenchwords
