#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <optional>

// One line of an online order as the till takes it over.
struct OnlineOrderLineItem
{
    qint64 productId = 0;
    QString productName;
    double productPrice = 0;
    int quantity = 1;
};

struct OnlineOrder
{
    QString status;
    QString customerFullName;
    QList<OnlineOrderLineItem> items;
};

// The hand-over of a confirmed online order to the point of sale: one order
// waits until the till takes it, and is then forgotten.
class OnlineOrderPosTransferService
{
public:
    static OnlineOrderPosTransferService& instance();

    // Only a "confirmed" order is accepted; it replaces a waiting one.
    bool transfer(const OnlineOrder& order);
    bool hasPending() const;
    // The waiting order, forgotten at once (none when there is none).
    std::optional<OnlineOrder> takePending();

private:
    mutable QMutex mutex_;
    std::optional<OnlineOrder> pending_;
};
