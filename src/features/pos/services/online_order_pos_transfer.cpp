/*
 * One process-wide instance holds at most one waiting order. The mutex guards it across transfer,
 * hasPending and takePending.
 */
#include "features/pos/services/online_order_pos_transfer.h"

OnlineOrderPosTransferService& OnlineOrderPosTransferService::instance()
{
    static OnlineOrderPosTransferService service;
    return service;
}

bool OnlineOrderPosTransferService::transfer(const OnlineOrder& order)
{
    // The status must be exactly "confirmed". Anything else is rejected and leaves the waiting
    // order as it was.
    if (order.status != QLatin1String("confirmed")) return false;
    QMutexLocker lock(&mutex_);
    pending_ = order;
    return true;
}

bool OnlineOrderPosTransferService::hasPending() const
{
    QMutexLocker lock(&mutex_);
    return pending_.has_value();
}

std::optional<OnlineOrder> OnlineOrderPosTransferService::takePending()
{
    QMutexLocker lock(&mutex_);
    // After the move the slot is reset, so a second takePending returns nothing.
    std::optional<OnlineOrder> order = std::move(pending_);
    pending_.reset();
    return order;
}
