#pragma once

#include <QDateTime>
#include <QObject>
#include <QVariantMap>

// The store's sales, purchases and returns as the screens see them.
class TransactionProvider : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Sales of one warehouse between two moments, both included:
    // "transaction_count", "total_sales" and "total_profit" (sales minus the
    // purchase cost of their lines). Answers zeros when the query fails.
    QVariantMap getDepotStats(qint64 depotId, const QDateTime& start, const QDateTime& end);

signals:
    void changed();
};
