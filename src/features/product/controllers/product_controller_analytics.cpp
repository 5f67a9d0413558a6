/*
 * Builds the product performance list by passing the transaction layer's top products of the
 * period through the share calculation.
 */
#include "features/product/controllers/product_controller.h"

#include "core/data/transaction_controller.h"
#include "features/product/utils/product_performance.h"

QList<QVariantMap> ProductController::getProductPerformance(const QDateTime& start, const QDateTime& end)
{
    return productperformance::withShares(TransactionController().getTopProducts(start, end));
}
