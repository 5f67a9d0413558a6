#pragma once

#include "core/database/pg_connection.h"
#include "features/pos/models/pos_terminal.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// The SQL of the point-of-sale terminals and their sessions. Instances hold
// no state: each thread uses its own connection (DatabaseHelper), and they
// remember, per database, that the terminal schema is in place. Invalid input throws std::invalid_argument, everything else
// std::runtime_error (or the database's SqlError where noted).
class PosController
{
public:
    static inline const QString kUnknownDevice = QStringLiteral("UNKNOWN_DEVICE");
    static inline const QString kLoopbackAddress = QStringLiteral("127.0.0.1");

    std::shared_ptr<PgConnection> getConnection();
    // Nothing to release any more (no connection is cached); the shared
    // connection stays open for the other features using it.
    void closeConnection();
    void ensureSchema();

    // Server first, then by creation time. The search text (trimmed) is
    // matched case-insensitively in the address, machine name and name.
    QList<PosTerminal> getAllPosTerminals(const QString& searchQuery = QString());
    // Database errors as they come.
    std::optional<PosTerminal> getPosTerminalById(qint64 id);
    // Registers this PC: a known machine name gets its address and last-active
    // time updated, an unknown one is inserted as the server.
    void addPosTerminal(const PosTerminal& terminal);
    // Registers an unknown PC of a store that has terminals already: a client
    // terminal, switched off until an administrator switches it on. When the
    // address is taken by another terminal, the next free loopback address
    // (127.0.0.2, 127.0.0.3, ...) stands in for it.
    PosTerminal registerInactiveTerminal(const QString& machineName, const QString& ipAddress);
    void touchLastActive(qint64 id);
    // The administrator's edit: address, name (a blank one stores the
    // machine name), warehouse, active flag and last-active time. The
    // machine name, the server flag, the current user and the creation time
    // are never written here.
    void updatePosTerminal(const PosTerminal& terminal);
    // Switches a client terminal on or off; the server is refused either way.
    // An id without a row changes nothing.
    void togglePosActivation(qint64 id, bool isActive);
    // The terminal's sessions with the user's name, newest first, at most 50.
    QList<PosTerminalSession> getSessionHistory(qint64 posId);
    void recordLogin(qint64 posId, qint64 userId);
    void recordLogoutForUser(qint64 userId);

    // This PC's terminal among the stored ones: the only terminal of a
    // one-terminal store, else the one with this machine name, else the one
    // with this address; a copy carrying this PC's address (and name) and
    // the current time as last-active time. None when nothing matches.
    static std::optional<PosTerminal> findMatchingTerminal(const QList<PosTerminal>& terminals,
                                                           const QString& machineName,
                                                           const std::optional<QString>& ipAddress);
    // Start-up: this PC's stored terminal. An empty table registers the PC as
    // the first terminal (the server); a matched terminal gets its last-active
    // time written; an unknown PC of a store with terminals is registered
    // inactive. machineName "" stands for an unknown name.
    PosTerminal resolveLocalTerminal(const QString& machineName, const std::optional<QString>& ipAddress);

    // An IPv4 dotted quad or a run of 2 to 45 hexadecimal digits and colons.
    static bool isValidIpAddress(const QString& address);
};
