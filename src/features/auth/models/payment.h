#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

struct PaymentChanges
{
    std::optional<double> amount = std::nullopt;
    std::optional<QString> notes = std::nullopt;
    std::optional<QString> paymentMethod = std::nullopt;
    std::optional<QString> paymentScope = std::nullopt;
};

// A payment to an employee: a salary payment ("general_hr") or a
// technician payout ("service_technician").
class Payment
{
public:
    qint64 id = 0;
    qint64 userId = 0;
    double amount = 0;
    QDateTime paymentDate;
    std::optional<int> month;
    std::optional<int> year;
    QString notes;
    QString paymentMethod = QStringLiteral("cash");
    std::optional<QString> transactionId;
    QString paymentScope = QStringLiteral("general_hr");

    // From a "payments" row; a null method is "cash", a null scope
    // "general_hr".
    static Payment fromMap(const QVariantMap& row);
    QVariantMap toMap() const;
    Payment copyWith(const PaymentChanges& changes) const;

    bool operator==(const Payment&) const = default;
};
