#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <stdexcept>

// A warehouse. Deleting a warehouse only deactivates it.
class Depot
{
public:
    qint64 id = 0;
    QString name;
    std::optional<QString> description;
    std::optional<QString> location;
    bool isActive = true;
    QDateTime createdAt;

    // Reads a database row or a hosted row alike; throws
    // std::invalid_argument when "id" is not a number.
    static Depot fromJson(const QVariantMap& map);
    QVariantMap toJson() const;
    // Omitted optional values keep the current ones; id and createdAt stay.
    Depot copyWith(const QString& newName,
                   std::optional<std::optional<QString>> newDescription = std::nullopt,
                   std::optional<std::optional<QString>> newLocation = std::nullopt,
                   std::optional<bool> newIsActive = std::nullopt) const;

    bool operator==(const Depot&) const = default;
};

size_t qHash(const Depot& depot, size_t seed = 0);

struct DepotStaffMember
{
    qint64 id = 0;
    QString username;
    QString role;
};

// The figures of one active warehouse, for the warehouse cards.
struct DepotOverview
{
    int productCount = 0;
    int outOfStockCount = 0;
    double stockValue = 0;
    QList<DepotStaffMember> staff;
    int terminalCount = 0;
    int salesToday = 0;
    double revenueToday = 0;
};

// A refused deletion of a warehouse.
class DepotDeletionException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class MainDepotDeletionException : public DepotDeletionException
{
public:
    MainDepotDeletionException();
};

class DepotHasStockException : public DepotDeletionException
{
public:
    explicit DepotHasStockException(int productCount);
    int productCount() const { return productCount_; }

private:
    int productCount_;
};
