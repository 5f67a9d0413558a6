#pragma once

#include <QHash>
#include <QList>
#include <QString>

// The quantity of one product in one warehouse, as the product tiles list it.
struct PosDepotStock
{
    qint64 depotId = 0;
    double quantity = 0;
    QString depotName;

    bool operator==(const PosDepotStock&) const = default;
};

// Reads the per-warehouse stock of a whole list of products in one
// statement (never one per product), inactive warehouses included.
class PosDepotStockReader
{
public:
    // Product id -> its warehouse rows, in the order read; a product without
    // any row has no entry. Runs on the calling thread's connection.
    static QHash<qint64, QList<PosDepotStock>> read(const QList<qint64>& productIds);
};
