/*
 * Converts user rows to and from User values, from either of two sources. fromMap reads a local
 * row strictly: each required column must have the exact type, and any mismatch throws
 * std::invalid_argument through fail with a "User: " prefix. fromSupabaseTenantRow reads a hosted
 * row leniently and throws only for an id or depot_id that does not parse or a missing created_at.
 * toMap writes dates as ISO text with milliseconds and absent values as null. copyWith replaces
 * only the fields given in UserChanges, and qHash mixes in every field compared by the defaulted
 * operator==, so equal users hash equally.
 */
#include "core/models/user.h"

#include "core/helpers/value_helpers.h"
#include "core/permissions/app_permission_service.h"
#include "core/models/date_values.h"

#include <QHash>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& what)
{
    throw std::invalid_argument(("User: " + what).toStdString());
}

// A key missing from the map gives an invalid QVariant and a database NULL gives a null one; both
// count as absent.
bool present(const QVariantMap& row, const QString& key)
{
    const QVariant value = row.value(key);
    return value.isValid() && !value.isNull();
}

// A missing key yields an invalid variant whose type is not QString, so a missing column throws
// just as a wrong type does.
QString requiredText(const QVariantMap& row, const QString& key)
{
    const QVariant value = row.value(key);
    if (value.typeId() != QMetaType::QString) fail(key + QStringLiteral(" must be a text"));
    return value.toString();
}

// Absent gives none without error, so optional date columns may be NULL but not unparsable.
std::optional<QDateTime> strictDate(const QVariantMap& row, const QString& key)
{
    if (!present(row, key)) return std::nullopt;
    const auto parsed = authvalues::parseDateTime(row.value(key));
    if (!parsed) fail(key + QStringLiteral(" is not a date-time"));
    return parsed;
}

// Hosted rows: an integer as it is, another number truncated, a text parsed.
qint64 tolerantInteger(const QVariant& value, const QString& key)
{
    // For example, the text " 42 " is trimmed to 42, and 3.9 is truncated to 3; an empty or
    // non-numeric text throws.
    if (quill::isInteger(value)) return value.toLongLong();
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return qint64(value.toDouble());
    bool ok = false;
    const qint64 parsed = quill::textForm(value).trimmed().toLongLong(&ok);
    if (!ok) fail(key + QStringLiteral(" is not an integer"));
    return parsed;
}

}  // namespace

User User::fromMap(const QVariantMap& row)
{
    User user;
    const QVariant id = row.value(QStringLiteral("id"));
    if (!quill::isInteger(id)) fail(QStringLiteral("id must be an integer"));
    user.id = id.toLongLong();
    user.username = requiredText(row, QStringLiteral("username"));
    user.email = requiredText(row, QStringLiteral("email"));
    user.passwordHash = requiredText(row, QStringLiteral("password_hash"));
    // An absent role becomes an empty text, which normalizeRole turns into the role it uses by
    // default.
    user.role = AppPermissionService::normalizeRole(
        present(row, QStringLiteral("role")) ? row.value(QStringLiteral("role")).toString() : QString());

    const auto createdAt = strictDate(row, QStringLiteral("created_at"));
    // strictDate returns none only for an absent value, so this rejects a missing or NULL
    // created_at.
    if (!createdAt) fail(QStringLiteral("created_at is required"));
    user.createdAt = *createdAt;
    user.lastLogin = strictDate(row, QStringLiteral("last_login"));

    // Required: a missing key is not a Bool and throws, and so does an integer 1, which the hosted
    // reader would accept.
    const QVariant isActive = row.value(QStringLiteral("is_active"));
    if (isActive.typeId() != QMetaType::Bool) fail(QStringLiteral("is_active must be a bool"));
    user.isActive = isActive.toBool();

    if (present(row, QStringLiteral("depot_id"))) {
        const QVariant depot = row.value(QStringLiteral("depot_id"));
        if (!quill::isInteger(depot)) fail(QStringLiteral("depot_id must be an integer"));
        user.depotId = depot.toLongLong();
    }
    // Optional: when absent, isAssured keeps its default of false, but a present non-bool value
    // throws.
    if (present(row, QStringLiteral("is_assured"))) {
        const QVariant assured = row.value(QStringLiteral("is_assured"));
        if (assured.typeId() != QMetaType::Bool) fail(QStringLiteral("is_assured must be a bool"));
        user.isAssured = assured.toBool();
    }
    user.assuranceStartDate = strictDate(row, QStringLiteral("assurance_start_date"));
    user.lastAssurancePayment = strictDate(row, QStringLiteral("last_assurance_payment"));
    if (present(row, QStringLiteral("daily_salary")))
        user.dailySalary = quill::d(row.value(QStringLiteral("daily_salary")));
    return user;
}

User User::fromSupabaseTenantRow(const QVariantMap& row)
{
    User user;
    const QVariant isActive = row.value(QStringLiteral("is_active"));
    if (isActive.typeId() == QMetaType::Bool) {
        user.isActive = isActive.toBool();
    } else {
        const QString text = quill::textForm(isActive);
        // An integer 1, "t" or "true" give true; anything else gives false, including 0, "false",
        // "TRUE" (the comparison is case-sensitive) and a missing value.
        user.isActive = (quill::isInteger(isActive) && isActive.toLongLong() == 1)
                        || (isActive.typeId() == QMetaType::QString
                            && (text == QLatin1String("t") || text == QLatin1String("true")));
    }
    user.id = tolerantInteger(row.value(QStringLiteral("id")), QStringLiteral("id"));
    user.username = quill::s(row.value(QStringLiteral("username")));
    user.email = quill::s(row.value(QStringLiteral("email")));
    // Hosted rows carry no hash, so it stays empty.
    user.passwordHash = QString();
    user.role = AppPermissionService::normalizeRole(
        present(row, QStringLiteral("role")) ? quill::s(row.value(QStringLiteral("role"))) : QString());

    // Unlike fromMap, an unparsable value is treated as missing, and the other dates below
    // silently become none when they do not parse.
    const auto createdAt = authvalues::parseDateTime(row.value(QStringLiteral("created_at")));
    if (!createdAt) fail(QStringLiteral("created_at is required"));
    user.createdAt = *createdAt;
    user.lastLogin = authvalues::parseDateTime(row.value(QStringLiteral("last_login")));
    user.assuranceStartDate = authvalues::parseDateTime(row.value(QStringLiteral("assurance_start_date")));
    user.lastAssurancePayment = authvalues::parseDateTime(row.value(QStringLiteral("last_assurance_payment")));

    if (present(row, QStringLiteral("depot_id")))
        user.depotId = tolerantInteger(row.value(QStringLiteral("depot_id")), QStringLiteral("depot_id"));
    if (present(row, QStringLiteral("is_assured")))
        user.isAssured = row.value(QStringLiteral("is_assured")).toBool();
    if (present(row, QStringLiteral("daily_salary")))
        user.dailySalary = quill::d(row.value(QStringLiteral("daily_salary")));
    return user;
}

QVariantMap User::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("username"), username},
        {QStringLiteral("email"), email},
        {QStringLiteral("password_hash"), passwordHash},
        {QStringLiteral("role"), role},
        {QStringLiteral("created_at"), createdAt.toString(Qt::ISODateWithMs)},
        {QStringLiteral("last_login"), lastLogin ? QVariant(lastLogin->toString(Qt::ISODateWithMs)) : QVariant()},
        {QStringLiteral("is_active"), isActive},
        {QStringLiteral("depot_id"), depotId ? QVariant(*depotId) : QVariant()},
        {QStringLiteral("is_assured"), isAssured},
        {QStringLiteral("assurance_start_date"),
         assuranceStartDate ? QVariant(assuranceStartDate->toString(Qt::ISODateWithMs)) : QVariant()},
        {QStringLiteral("last_assurance_payment"),
         lastAssurancePayment ? QVariant(lastAssurancePayment->toString(Qt::ISODateWithMs)) : QVariant()},
        {QStringLiteral("daily_salary"), dailySalary},
    };
}

// The password hash, createdAt, lastLogin, isAssured and the insurance dates cannot be changed
// this way, and depotId can only be set, never cleared, since an empty optional means keep.
User User::copyWith(const UserChanges& changes) const
{
    User copy = *this;
    if (changes.username) copy.username = *changes.username;
    if (changes.email) copy.email = *changes.email;
    if (changes.role) copy.role = *changes.role;
    if (changes.isActive) copy.isActive = *changes.isActive;
    if (changes.depotId) copy.depotId = *changes.depotId;
    if (changes.dailySalary) copy.dailySalary = *changes.dailySalary;
    return copy;
}

bool User::isAdmin() const
{
    return AppPermissionService::isAdmin(role);
}

size_t qHash(const User& user, size_t seed)
{
    // An absent date hashes to a fixed value, so that every user without that date contributes the
    // same amount.
    auto optionalDate = [](const std::optional<QDateTime>& value) {
        return value ? qHash(*value) : size_t(0x9e3779b9);
    };
    // depotId is hashed as value_or(-1) together with has_value, so that an absent depot and a
    // depot id of -1 still hash differently.
    return qHashMulti(seed, user.id, user.username, user.email, user.passwordHash, user.role,
                      user.createdAt, optionalDate(user.lastLogin), user.isActive,
                      user.depotId.value_or(-1), user.depotId.has_value(), user.isAssured,
                      optionalDate(user.assuranceStartDate), optionalDate(user.lastAssurancePayment),
                      user.dailySalary);
}
