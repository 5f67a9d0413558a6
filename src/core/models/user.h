#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

// The fields copyWith may replace; a field left empty keeps its value.
struct UserChanges
{
    std::optional<QString> username = std::nullopt;
    std::optional<QString> email = std::nullopt;
    std::optional<QString> role = std::nullopt;
    std::optional<bool> isActive = std::nullopt;
    std::optional<qint64> depotId = std::nullopt;
    std::optional<double> dailySalary = std::nullopt;
};

// An account of the store: a person who logs in at a terminal and, at the
// same time, an employee with a warehouse, an insurance status and a daily
// salary. One row of "utilisateurs" (local, or the hosted copy on phones).
class User
{
public:
    qint64 id = 0;
    QString username;
    QString email;
    QString passwordHash;   // lowercase hex SHA-256; empty for hosted rows
    QString role = QStringLiteral("cashier");  // always normalised when read from a row
    QDateTime createdAt;
    std::optional<QDateTime> lastLogin;
    bool isActive = true;
    std::optional<qint64> depotId;
    bool isAssured = false;
    std::optional<QDateTime> assuranceStartDate;
    std::optional<QDateTime> lastAssurancePayment;
    double dailySalary = 0;

    // From a local database row; throws std::invalid_argument when a
    // required value is missing or of the wrong kind.
    static User fromMap(const QVariantMap& row);
    // From a hosted row (no password hash there); tolerant of texts for
    // numbers and flags. Throws std::invalid_argument for an id that does
    // not parse or a missing created_at.
    static User fromSupabaseTenantRow(const QVariantMap& row);
    QVariantMap toMap() const;
    User copyWith(const UserChanges& changes) const;

    bool isAdmin() const;

    bool operator==(const User&) const = default;
};

size_t qHash(const User& user, size_t seed = 0);
