#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

// A safe: cash kept apart from the terminals, behind a password.
class Tresor
{
public:
    qint64 id = 0;
    QString name;
    QString location;
    double balance = 0;
    QString passwordHash;
    QDateTime createdAt;
    QDateTime updatedAt;

    // Throws std::invalid_argument when a column is missing or of another kind.
    static Tresor fromMap(const QVariantMap& row);

    bool operator==(const Tresor&) const = default;
};

// One movement of a safe: "add" (positive), "retrieve" or
// "transfer_to_pos" (negative; posId names the receiving terminal).
class TresorTransaction
{
public:
    qint64 id = 0;
    qint64 tresorId = 0;
    qint64 userId = 0;
    QString transactionType;
    double amount = 0;
    double balanceAfter = 0;
    std::optional<qint64> posId;
    std::optional<QString> description;
    QDateTime transactionDate;
    QDateTime createdAt;

    static TresorTransaction fromMap(const QVariantMap& row);

    bool operator==(const TresorTransaction&) const = default;
};
