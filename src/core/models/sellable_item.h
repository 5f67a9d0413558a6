/*
 * Holds the fields shared by sellable records, which Service fills in from its own data in its
 * constructor.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// What every sellable record has: products and services.
class SellableItem
{
public:
    qint64 id = -1;
    QString name;
    QString description;
    qint64 categoryId = 0;
    double purchasePrice = 0;
    double sellingPrice = 0;
    double taxRate = 0;
    QStringList imagePaths;
    QDateTime creationDate;
    QDateTime lastUpdate;
    QString notes;
    bool isDiscounted = false;
    double discountPercentage = 0;
    bool isActive = true;

protected:
    // Construction, copy and destruction are protected, so a SellableItem cannot be created on its
    // own or deleted through a base pointer.
    SellableItem() = default;
    ~SellableItem() = default;
    SellableItem(const SellableItem&) = default;
    SellableItem& operator=(const SellableItem&) = default;
};
