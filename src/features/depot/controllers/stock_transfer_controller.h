#pragma once

#include <QtGlobal>
#include <memory>
#include <optional>

#include "core/models/depot_scope.h"
class PgConnection;

// Moves stock of one product between two warehouses.
class StockTransferController
{
public:
    static std::shared_ptr<PgConnection> getConnection();

    // `quantity` counts units of packaging level `unitLevel` (0: pieces) and
    // is converted to pieces with the cumulative level factors (a weighed
    // product moves the quantity as entered). The warehouse rows, the
    // transfer row and the two history rows (removal at the source, receipt
    // at the target) all hold pieces. Throws "Product not found" or
    // "Insufficient stock in source depot"; the caller keeps the quantity
    // positive and the warehouses apart.
    void transferStock(const DepotScope& context, qint64 productId, qint64 fromDepotId, qint64 toDepotId,
                       std::optional<qint64> userId, double quantity, int unitLevel);
};
