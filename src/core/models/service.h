#pragma once

#include "core/models/sellable_item.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// What a service may carry beyond its seven required fields; every field
// starts at the value a new service takes.
struct ServiceOptions
{
    bool isActive = true;
    QString notes;
    std::optional<QDateTime> lastUpdated;
    std::optional<double> laborCost;
    std::optional<double> partsCost;
    double taxRate = 0;  // a fraction: 0.19 is 19 %
    bool isDiscountable = true;
    std::optional<double> defaultDiscountPercentage;  // percent
    std::optional<qint64> categoryId;
    QStringList tags;
    std::optional<int> warrantyDays;
    std::optional<QString> warrantyTerms;
    bool isPackage = false;
    std::optional<QList<qint64>> packageServiceIds;
    std::optional<double> packageDiscount;  // percent
    std::optional<QList<qint64>> requiredPartIds;
    bool partsIncluded = false;
    bool requiresTechnician = false;
    std::optional<QString> requiredSkills;
    bool requiresAppointment = false;
    std::optional<int> bufferTimeMinutes;
    std::optional<QStringList> availableDays;  // "monday" .. "sunday"
    std::optional<QString> availableHoursStart;  // "HH:mm"
    std::optional<QString> availableHoursEnd;
};

// A sellable piece of labour (a repair, an installation, ...): one row of
// "services". The inherited sellable fields are derived from the service's
// own when it is built: the selling price is the base price, the purchase
// price labour plus parts, the updated time the last update or else the
// creation time. The record does not change once built; copyWith or the
// constructor make another one.
class Service : public SellableItem
{
public:
    Service() = default;
    Service(qint64 id, const QString& name, const QString& description, const QString& serviceType, double basePrice,
            int estimatedDurationMinutes, const QDateTime& createdAt, const ServiceOptions& options = {});

    // A row keyed by column name. Throws std::invalid_argument for a row
    // that cannot be a service: no name, no type or no readable creation
    // time, or a flag or text column holding another kind of value.
    static Service fromMap(const QVariantMap& row);
    // The 31 columns of "services", in their order ("id" only once stored);
    // absent values are null.
    QVariantMap toMap() const;
    // The keys of toMap in column order: also the columns a store writes.
    static const QStringList& columns();
    Service copyWith(std::optional<bool> isActive = std::nullopt,
                     std::optional<QDateTime> lastUpdated = std::nullopt) const;

    // What one unit costs the customer: the base price, less the package
    // discount of a package, less the default discount when the service
    // takes discounts, plus tax. Not rounded.
    double getTotalPrice() const;

    double basePrice() const { return sellingPrice; }
    const QString& serviceType() const { return serviceType_; }
    int estimatedDurationMinutes() const { return estimatedDurationMinutes_; }
    const QDateTime& createdAt() const { return creationDate; }
    const ServiceOptions& options() const { return options_; }
    bool isPackage() const { return options_.isPackage; }

private:
    QString serviceType_;
    int estimatedDurationMinutes_ = 0;
    ServiceOptions options_;
};

Q_DECLARE_METATYPE(Service)
