#pragma once

#include "core/models/cash_transaction.h"
#include "features/cash/models/depense.h"
#include "features/cash/models/tresor.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The printed documents of the cash side: the day report of a terminal and
// the report of a safe, as A4 PDFs with the Latin and Arabic faces embedded,
// in the active language. Both throw std::runtime_error when the document
// cannot be made (a face that does not load).
namespace cashreport {

struct DayReportInput
{
    QString storeName;
    QString machineName;
    QDateTime selectedDate;
    QList<CashMovement> transactions;  // newest first
    QList<Depense> depenses;           // newest first
    double morningBalance = 0;
    double endOfDayBalance = 0;
    double totalExpenses = 0;
};

QByteArray dayReportPdf(const DayReportInput& input);
// "Daily_Cash_Report_-_My_Shop_CAISSE-01_2024-03-15.pdf", made safe for
// every file system.
QString dayReportFileName(const QString& storeName, const QString& machineName, const QDate& day);

QByteArray tresorReportPdf(const Tresor& tresor, const QList<TresorTransaction>& movements,
                           const QDateTime& selectedDate, const QString& currency);
QString tresorReportTitle(const Tresor& tresor);
QString tresorReportFileName(const Tresor& tresor, const QDate& day);

// "2024/03/15 – 14:05", the day report's date form in every language.
QString reportDate(const QDateTime& when);

}  // namespace cashreport
