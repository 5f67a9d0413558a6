/*
 * Reads a supplier from a row, writes it back as twelve keys, and builds modified copies. Text, id
 * and date columns go through the shared partyvalues readers, and the amounts go through
 * numberOrNone, which accepts only numbers.
 */
#include "core/models/supplier.h"

#include "core/helpers/value_helpers.h"
#include "core/models/client.h"

#include <stdexcept>

namespace {

// Missing and null give none; any other value that quill::isNumber rejects throws with the key's
// name.
std::optional<double> numberOrNone(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull()) return std::nullopt;
    if (!quill::isNumber(value))
        throw std::invalid_argument(QStringLiteral("Type error: '%1' is not a number").arg(key).toStdString());
    return value.toDouble();
}

}  // namespace

Fournisseur Fournisseur::fromMap(const QVariantMap& map)
{
    using namespace partyvalues;
    Fournisseur f;
    f.id = requiredId(map, QStringLiteral("id"));
    f.name = requiredText(map, QStringLiteral("name"));
    f.email = optionalText(map, QStringLiteral("email"));
    f.phone = optionalText(map, QStringLiteral("phone"));
    f.address = optionalText(map, QStringLiteral("address"));
    // An absent balance becomes 0, but an absent debt stays none.
    f.balance = numberOrNone(map, QStringLiteral("balance")).value_or(0.0);
    f.debt = numberOrNone(map, QStringLiteral("debt"));
    f.nif = optionalText(map, QStringLiteral("nif"));
    f.nis = optionalText(map, QStringLiteral("nis"));
    f.wilaya = optionalText(map, QStringLiteral("wilaya"));
    f.postalCode = optionalText(map, QStringLiteral("postal_code"));
    f.createdAt = requiredDateTime(map, QStringLiteral("created_at"));
    return f;
}

QVariantMap Fournisseur::toMap() const
{
    using partyvalues::textOrNull;
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("email"), textOrNull(email)},
        {QStringLiteral("phone"), textOrNull(phone)},
        {QStringLiteral("address"), textOrNull(address)},
        {QStringLiteral("balance"), balance},
        {QStringLiteral("debt"), debt ? QVariant(*debt) : QVariant()},
        {QStringLiteral("nif"), textOrNull(nif)},
        {QStringLiteral("nis"), textOrNull(nis)},
        {QStringLiteral("wilaya"), textOrNull(wilaya)},
        {QStringLiteral("postal_code"), textOrNull(postalCode)},
        {QStringLiteral("created_at"), partyvalues::isoText(createdAt)},
    };
}

// The new debt is always set, so even 0 turns an absent debt into a present one.
Fournisseur Fournisseur::copyWith(double newDebt) const
{
    Fournisseur f = *this;
    f.debt = newDebt;
    return f;
}

// The outer optional says whether to change a field and the inner one gives its new value, so an
// inner none clears an optional contact field: email set to none removes the email. Debt, balance
// and id are never touched.
Fournisseur Fournisseur::copyWith(const FournisseurChanges& changes) const
{
    Fournisseur f = *this;
    if (changes.name) f.name = *changes.name;
    if (changes.email) f.email = *changes.email;
    if (changes.phone) f.phone = *changes.phone;
    if (changes.address) f.address = *changes.address;
    if (changes.nif) f.nif = *changes.nif;
    if (changes.nis) f.nis = *changes.nis;
    if (changes.wilaya) f.wilaya = *changes.wilaya;
    if (changes.postalCode) f.postalCode = *changes.postalCode;
    return f;
}
