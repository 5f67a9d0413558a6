#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

class QDateEdit;

// Dates as the documents screens write them. French and English keep the
// patterns of the screens ("MMM dd, yyyy", "MMM dd") in the default locale;
// the Arabic screens write the day, the Arabic month name and the year in
// reading order, with Latin digits, as the Algerian Arabic locale does
// ("15 ديسمبر 2026"), so that a date reads right to left like the text
// around it.
namespace docdates {

// The locale the dates of the active language are written in.
QLocale locale();
// "Dec 15, 2026" / "15 ديسمبر 2026".
QString longDate(const QDateTime& when);
QString longDate(const QDate& day);
// "Dec 15" / "15 ديسمبر".
QString shortDate(const QDateTime& when);
// "Dec 15, 10:30" / "15 ديسمبر، 10:30".
QString shortDateTime(const QDateTime& when);
// A date field in the same form, laid out in the direction of the language.
void setUpDateEdit(QDateEdit* edit);

}  // namespace docdates
