#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

// The contact fields a form may change; a field left empty keeps its value.
// Debt and balance are not among them: they move only through purchases,
// payments and audited adjustments.
struct FournisseurChanges
{
    std::optional<QString> name = std::nullopt;
    std::optional<std::optional<QString>> email = std::nullopt;
    std::optional<std::optional<QString>> phone = std::nullopt;
    std::optional<std::optional<QString>> address = std::nullopt;
    std::optional<std::optional<QString>> nif = std::nullopt;
    std::optional<std::optional<QString>> nis = std::nullopt;
    std::optional<std::optional<QString>> wilaya = std::nullopt;
    std::optional<std::optional<QString>> postalCode = std::nullopt;
};

// A supplier of the store: one row of `fournisseurs`. Money is in dinars.
class Fournisseur
{
public:
    qint64 id = 0;  // 0 until stored
    QString name;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> address;
    double balance = 0;
    std::optional<double> debt;  // none is distinct from 0; sums take it as 0
    std::optional<QString> nif;
    std::optional<QString> nis;
    std::optional<QString> wilaya;
    std::optional<QString> postalCode;
    QDateTime createdAt;

    // Amounts must be numbers (a text fails, unlike the client reader).
    // Throws std::invalid_argument on a value of the wrong kind or a missing
    // or unreadable created_at.
    static Fournisseur fromMap(const QVariantMap& map);
    // Twelve keys; an absent debt is written as null.
    QVariantMap toMap() const;
    Fournisseur copyWith(double newDebt) const;
    Fournisseur copyWith(const FournisseurChanges& changes) const;

    double debtOrZero() const { return debt.value_or(0.0); }

    bool operator==(const Fournisseur&) const = default;
};
