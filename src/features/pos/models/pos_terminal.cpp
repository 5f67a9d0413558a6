/*
 * Reads POS terminals and their login sessions from database rows and writes them back as maps.
 * Small helpers check each column's type and throw std::invalid_argument naming the column when a
 * type is wrong or a required value is missing. The optional helpers give none only for a missing
 * or null value and otherwise apply the same checks. toMap turns empty optionals back into null
 * values, and copyWith applies a set of changes to a copy.
 */
#include "features/pos/models/pos_terminal.h"

#include "core/helpers/value_helpers.h"

#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& what)
{
    throw std::invalid_argument(what.toStdString());
}

// A key that is missing and a key holding null are treated alike.
bool present(const QVariantMap& row, const QString& key)
{
    const QVariant value = row.value(key);
    return value.isValid() && !value.isNull();
}

qint64 requiredInteger(const QVariantMap& row, const QString& key)
{
    const QVariant value = row.value(key);
    if (!quill::isInteger(value)) fail(key + QStringLiteral(" must be an integer"));
    return value.toLongLong();
}

std::optional<qint64> optionalInteger(const QVariantMap& row, const QString& key)
{
    if (!present(row, key)) return std::nullopt;
    return requiredInteger(row, key);
}

QString requiredText(const QVariantMap& row, const QString& key)
{
    const QVariant value = row.value(key);
    // Only a real text value passes; a number is refused rather than converted.
    if (value.typeId() != QMetaType::QString) fail(key + QStringLiteral(" must be a text"));
    return value.toString();
}

std::optional<QString> optionalText(const QVariantMap& row, const QString& key)
{
    if (!present(row, key)) return std::nullopt;
    return requiredText(row, key);
}

bool flag(const QVariantMap& row, const QString& key, bool absent)
{
    // A missing or null flag takes the caller's default: is_active defaults to true and is_server
    // to false.
    if (!present(row, key)) return absent;
    const QVariant value = row.value(key);
    if (value.typeId() != QMetaType::Bool) fail(key + QStringLiteral(" must be a bool"));
    return value.toBool();
}

// The value's text form read as an ISO-8601 date-time.
QDateTime requiredDateTime(const QVariantMap& row, const QString& key)
{
    if (!present(row, key)) fail(key + QStringLiteral(" is required"));
    const QVariant value = row.value(key);
    // A valid QDateTime is used as it is, without the local-time conversion below.
    if (value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid()) return value.toDateTime();
    QString text = quill::s(value).trimmed();
    // A space separator becomes "T" so that database-style text reads as ISO.
    text.replace(QLatin1Char(' '), QLatin1Char('T'));
    // Qt reads at most milliseconds: longer fractions are cut to three digits.
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        qsizetype end = dot + 1;
        while (end < text.size() && text.at(end).isDigit()) ++end;
        // Example: a six-digit fraction keeps its first three digits, because the three digits
        // from dot + 4 onwards are removed.
        if (end - dot - 1 > 3) text.remove(dot + 4, end - dot - 4);
    }
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Text without milliseconds is tried again in plain ISO form, and the column throws only when
    // both forms fail.
    if (!parsed.isValid()) parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid()) fail(key + QStringLiteral(" is not a date-time: ") + quill::s(value));
    // Times read with UTC or an offset are shifted to local time, so every parsed text comes back
    // in local time.
    if (parsed.timeSpec() != Qt::LocalTime) parsed = parsed.toLocalTime();
    return parsed;
}

std::optional<QDateTime> optionalDateTime(const QVariantMap& row, const QString& key)
{
    if (!present(row, key)) return std::nullopt;
    return requiredDateTime(row, key);
}

template <typename T>
QVariant orNull(const std::optional<T>& value)
{
    // An empty optional becomes a null QVariant, so the column is written as NULL.
    return value ? QVariant::fromValue(*value) : QVariant();
}

}  // namespace

PosTerminal PosTerminal::fromMap(const QVariantMap& row)
{
    PosTerminal terminal;
    terminal.id = requiredInteger(row, QStringLiteral("id"));
    terminal.ipAddress = requiredText(row, QStringLiteral("ip_address"));
    terminal.windowsMachineName = requiredText(row, QStringLiteral("windows_machine_name"));
    terminal.posName = optionalText(row, QStringLiteral("pos_name"));
    terminal.depotId = optionalInteger(row, QStringLiteral("depot_id"));
    terminal.isActive = flag(row, QStringLiteral("is_active"), true);
    terminal.isServer = flag(row, QStringLiteral("is_server"), false);
    terminal.currentUserId = optionalInteger(row, QStringLiteral("current_user_id"));
    // created_at is required, so a row without it throws, while last_active_at may be absent.
    terminal.createdAt = requiredDateTime(row, QStringLiteral("created_at"));
    terminal.lastActiveAt = optionalDateTime(row, QStringLiteral("last_active_at"));
    return terminal;
}

QVariantMap PosTerminal::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("ip_address"), ipAddress},
        {QStringLiteral("windows_machine_name"), windowsMachineName},
        {QStringLiteral("pos_name"), orNull(posName)},
        {QStringLiteral("depot_id"), orNull(depotId)},
        {QStringLiteral("is_active"), isActive},
        {QStringLiteral("is_server"), isServer},
        {QStringLiteral("current_user_id"), orNull(currentUserId)},
        {QStringLiteral("created_at"), createdAt},
        {QStringLiteral("last_active_at"), orNull(lastActiveAt)},
    };
}

PosTerminal PosTerminal::copyWith(const PosTerminalChanges& changes) const
{
    PosTerminal copy = *this;
    // Only these five fields can change through copyWith; id, both flags, the current user and the
    // creation time always stay as they were.
    if (changes.ipAddress) copy.ipAddress = *changes.ipAddress;
    if (changes.windowsMachineName) copy.windowsMachineName = *changes.windowsMachineName;
    if (changes.posName) copy.posName = changes.posName;
    if (changes.depotId) copy.depotId = changes.depotId;
    if (changes.lastActiveAt) copy.lastActiveAt = changes.lastActiveAt;
    return copy;
}

QString PosTerminal::displayName() const
{
    // A blank or whitespace-only POS name falls back to the machine name.
    const QString name = posName.value_or(QString()).trimmed();
    return name.isEmpty() ? windowsMachineName : name;
}

PosTerminalSession PosTerminalSession::fromMap(const QVariantMap& row)
{
    PosTerminalSession session;
    session.id = requiredInteger(row, QStringLiteral("id"));
    session.posId = requiredInteger(row, QStringLiteral("pos_id"));
    // The ids and the login time are required; the logout time and the username may be missing or
    // null.
    session.userId = requiredInteger(row, QStringLiteral("user_id"));
    session.loginAt = requiredDateTime(row, QStringLiteral("login_at"));
    session.logoutAt = optionalDateTime(row, QStringLiteral("logout_at"));
    session.username = optionalText(row, QStringLiteral("username"));
    return session;
}

QVariantMap PosTerminalSession::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("pos_id"), posId},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("login_at"), loginAt},
        {QStringLiteral("logout_at"), orNull(logoutAt)},
        {QStringLiteral("username"), orNull(username)},
    };
}
