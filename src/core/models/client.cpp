/*
 * Reads and writes Client records as QVariantMaps. fromMap is strict for identity fields: id must
 * be an integer, name a string and created_at a parseable date-time. It is lenient for amounts,
 * which fall back to 0 when absent or unparsable, and optional texts must be strings when present.
 * toMap writes the same keys back, with absent texts as null and created_at as ISO text, and
 * copyWith applies only the changes that are set.
 */
#include "core/models/client.h"

#include "core/helpers/value_helpers.h"
#include "core/models/date_values.h"

#include <stdexcept>

namespace partyvalues {

namespace {

bool isAbsent(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

[[noreturn]] void typeError(const QString& key, const QString& expected)
{
    throw std::invalid_argument(QStringLiteral("Type error: '%1' is not %2").arg(key, expected).toStdString());
}

}  // namespace

std::optional<QString> optionalText(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (isAbsent(value)) return std::nullopt;
    // A non-string value is rejected, not converted, so a phone stored as a number throws.
    if (value.typeId() != QMetaType::QString) typeError(key, QStringLiteral("a text"));
    return value.toString();
}

qint64 requiredId(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    // A double such as 5.0 is rejected as well, because isInteger accepts only integer types.
    if (isAbsent(value) || !quill::isInteger(value)) typeError(key, QStringLiteral("an integer"));
    return value.toLongLong();
}

QString requiredText(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (isAbsent(value) || value.typeId() != QMetaType::QString) typeError(key, QStringLiteral("a text"));
    return value.toString();
}

QDateTime requiredDateTime(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    const std::optional<QDateTime> parsed = authvalues::parseDateTime(value);
    // A failed parse and an invalid result both throw, and the message carries the offending
    // value's text form.
    if (!parsed || !parsed->isValid())
        throw std::invalid_argument(
            QStringLiteral("Format error: '%1' is not a date-time: %2").arg(key, quill::textForm(value)).toStdString());
    // A string ending in 'Z' is returned in UTC, so isoText writes the 'Z' back and the value
    // round-trips. Other inputs keep the time spec that the parse gave them.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.endsWith(QLatin1Char('Z')) || text.endsWith(QLatin1Char('z'))) return parsed->toUTC();
    }
    return *parsed;
}

QString isoText(const QDateTime& value)
{
    if (!value.isValid()) return QString();
    QString text = value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Only UTC values get the suffix; values with any other time spec are written as their own
    // wall-clock time with no zone mark.
    if (value.timeSpec() == Qt::UTC) text += QLatin1Char('Z');
    return text;
}

QVariant textOrNull(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

}  // namespace partyvalues

namespace {

double lenientAmount(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return 0;
    bool ok = false;
    // A number or numeric text such as " 12.5 " is read. "abc", "12,5" or a bool (text "true")
    // gives 0.
    const double amount = quill::textForm(value).trimmed().toDouble(&ok);
    return ok ? amount : 0;
}

std::optional<QString> tagOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return std::nullopt;
    const QString text = quill::textForm(value).trimmed();
    // An empty or whitespace-only tag counts as no tag, the same rule copyWith applies.
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

Client Client::fromMap(const QVariantMap& map)
{
    using namespace partyvalues;
    Client c;
    c.id = requiredId(map, QStringLiteral("id"));
    c.name = requiredText(map, QStringLiteral("name"));
    c.email = optionalText(map, QStringLiteral("email"));
    c.phone = optionalText(map, QStringLiteral("phone"));
    c.address = optionalText(map, QStringLiteral("address"));
    c.tag = tagOf(map.value(QStringLiteral("tag")));
    c.discount = lenientAmount(map.value(QStringLiteral("discount")));
    const QVariant flag = map.value(QStringLiteral("is_percentage_discount"));
    // A missing or null flag keeps the default of Client, and any non-bool value, including the
    // integers 0 and 1, throws.
    if (flag.isValid() && !flag.isNull()) {
        if (flag.typeId() != QMetaType::Bool)
            throw std::invalid_argument("Type error: 'is_percentage_discount' is not a boolean");
        c.isPercentageDiscount = flag.toBool();
    }
    c.balance = lenientAmount(map.value(QStringLiteral("balance")));
    c.debt = lenientAmount(map.value(QStringLiteral("debt")));
    c.prepaidBalance = lenientAmount(map.value(QStringLiteral("prepaid_balance")));
    c.createdAt = requiredDateTime(map, QStringLiteral("created_at"));
    return c;
}

QVariantMap Client::toMap() const
{
    using partyvalues::textOrNull;
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("email"), textOrNull(email)},
        {QStringLiteral("phone"), textOrNull(phone)},
        {QStringLiteral("address"), textOrNull(address)},
        {QStringLiteral("tag"), textOrNull(tag)},
        {QStringLiteral("discount"), discount},
        {QStringLiteral("is_percentage_discount"), isPercentageDiscount},
        {QStringLiteral("balance"), balance},
        {QStringLiteral("debt"), debt},
        {QStringLiteral("prepaid_balance"), prepaidBalance},
        {QStringLiteral("created_at"), partyvalues::isoText(createdAt)},
    };
}

Client Client::copyWith(const ClientChanges& changes) const
{
    Client c = *this;
    if (changes.name) c.name = *changes.name;
    if (changes.email) c.email = *changes.email;
    if (changes.phone) c.phone = *changes.phone;
    if (changes.address) c.address = *changes.address;
    if (changes.tag) {
        const std::optional<QString>& tag = *changes.tag;
        // The outer optional marks a change, and an inner nullopt clears the tag. A text is
        // trimmed and a blank one becomes no tag, so "  vip " becomes "vip".
        c.tag = tag && !tag->trimmed().isEmpty() ? std::optional<QString>(tag->trimmed()) : std::nullopt;
    }
    if (changes.discount) c.discount = *changes.discount;
    // Fields that ClientChanges cannot set (id, balance, debt, prepaidBalance and createdAt) are
    // kept from this object.
    if (changes.isPercentageDiscount) c.isPercentageDiscount = *changes.isPercentageDiscount;
    return c;
}

bool saletypes::isSale(const QString& transactionType)
{
    // Both "sale" and "vente" count as a sale; the comparison is exact and case-sensitive.
    return transactionType == QLatin1String("sale") || transactionType == QLatin1String("vente");
}
