#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

// The fields copyWith may replace; a field left empty keeps its value.
struct PosTerminalChanges
{
    std::optional<QString> ipAddress;
    std::optional<QString> windowsMachineName;
    std::optional<QString> posName;
    std::optional<qint64> depotId;
    std::optional<QDateTime> lastActiveAt;
};

// A PC registered as a point-of-sale terminal: one row of "pos_terminals".
class PosTerminal
{
public:
    qint64 id = 0;  // 0 until stored
    QString ipAddress;
    QString windowsMachineName;
    std::optional<QString> posName;
    std::optional<qint64> depotId;  // none: all warehouses
    bool isActive = true;
    bool isServer = false;
    std::optional<qint64> currentUserId;
    QDateTime createdAt;
    std::optional<QDateTime> lastActiveAt;

    // From a row of the local database or of the hosted copy (date-times as
    // values or as ISO-8601 texts). Throws std::invalid_argument when a
    // value is missing or of the wrong kind.
    static PosTerminal fromMap(const QVariantMap& row);
    QVariantMap toMap() const;
    PosTerminal copyWith(const PosTerminalChanges& changes) const;

    // The administrator's name when it is not blank, else the machine name.
    QString displayName() const;

    bool operator==(const PosTerminal&) const = default;
};

// One login of a user on a terminal: a row of "pos_terminal_sessions",
// with the user's name when the query joined it.
class PosTerminalSession
{
public:
    qint64 id = 0;
    qint64 posId = 0;
    qint64 userId = 0;
    QDateTime loginAt;
    std::optional<QDateTime> logoutAt;  // none while the session is open
    std::optional<QString> username;

    static PosTerminalSession fromMap(const QVariantMap& row);
    QVariantMap toMap() const;

    bool isOpen() const { return !logoutAt.has_value(); }

    bool operator==(const PosTerminalSession&) const = default;
};
