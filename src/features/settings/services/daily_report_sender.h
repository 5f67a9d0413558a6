#pragma once

#include "features/settings/models/email_recipient.h"

#include <QDate>
#include <QList>
#include <QString>

// The daily report of one day, mailed on demand: one mail per recipient
// with the figures of each warehouse it covers (sales, returns, purchases,
// expenses and the stock value). Blocks: call it on a worker.
class DailyReportSender
{
public:
    DailyReportSender() = delete;

    struct DepotFigures
    {
        qint64 depotId = 0;
        QString depotName;
        int sales = 0;
        double salesTotal = 0;
        double returnsTotal = 0;
        double purchasesTotal = 0;
        double stockValue = 0;
    };

    static QList<DepotFigures> figuresFor(const QDate& day);
    static QString htmlFor(const QList<DepotFigures>& figures, const QDate& day, const QString& storeName);
    // Nothing is sent when no warehouse exists. A failure for one recipient
    // is logged and the others still get theirs; throws when none could be
    // sent, with the reason of the last failure.
    static void sendNow(const QList<EmailRecipient>& recipients, const QDate& day);
};
