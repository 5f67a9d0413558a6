#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// The contact fields a form may change; a field left empty keeps its value.
// Amounts owed and held (debt, balance, prepaid balance) are not among them:
// they move only through transactions, payments and audited adjustments.
struct ClientChanges
{
    std::optional<QString> name = std::nullopt;
    std::optional<std::optional<QString>> email = std::nullopt;
    std::optional<std::optional<QString>> phone = std::nullopt;
    std::optional<std::optional<QString>> address = std::nullopt;
    std::optional<std::optional<QString>> tag = std::nullopt;
    std::optional<double> discount = std::nullopt;
    std::optional<bool> isPercentageDiscount = std::nullopt;
};

// A customer of the store: one row of `clients`. Money is in dinars.
class Client
{
public:
    qint64 id = 0;  // 0 until stored
    QString name;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<QString> tag;  // never blank: a blank tag is none
    double discount = 0;
    bool isPercentageDiscount = false;
    double balance = 0;
    double debt = 0;
    double prepaidBalance = 0;
    QDateTime createdAt;

    // From a row or a hosted record. Amounts may come as numbers or texts
    // (unparseable gives 0). Throws std::invalid_argument when the id is not
    // an integer, the name not a text, an optional text of another kind, the
    // flag not a boolean, or created_at missing or not a date-time.
    static Client fromMap(const QVariantMap& map);
    // Twelve keys in table order, `id` first and `created_at` last.
    QVariantMap toMap() const;
    Client copyWith(const ClientChanges& changes) const;

    bool operator==(const Client&) const = default;
};

// Shared by the client and supplier records.
namespace partyvalues {

// Throws std::invalid_argument naming the key when the value is present and
// not a text; none for absent or null.
std::optional<QString> optionalText(const QVariantMap& map, const QString& key);
qint64 requiredId(const QVariantMap& map, const QString& key);
QString requiredText(const QVariantMap& map, const QString& key);
// ISO-8601 ("T" or a blank, optional fraction, "Z" or offset; "Z" stays
// UTC) or a date-time value. Throws std::invalid_argument otherwise.
QDateTime requiredDateTime(const QVariantMap& map, const QString& key);
// The date, "T", the time to the millisecond and "Z" for a UTC value.
QString isoText(const QDateTime& value);
QVariant textOrNull(const std::optional<QString>& value);

}  // namespace partyvalues

// The transaction types that every client and supplier figure, list and
// export counts as a sale: the till stores "sale", the invoice entry "vente".
namespace saletypes {

// For SQL: `transaction_type IN <kSqlList>`.
inline constexpr const char* kSqlList = "('sale', 'vente')";
bool isSale(const QString& transactionType);

}  // namespace saletypes
