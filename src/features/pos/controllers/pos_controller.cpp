/*
 * Stores and reads point-of-sale terminals and their login sessions in PostgreSQL through the
 * DatabaseHelper connection. Before most operations ensureSchema runs once per database endpoint:
 * a process-wide memo guarded by a mutex records which endpoint already has the columns, tables
 * and indexes, so later calls return at once. At start-up resolveLocalTerminal reads all terminals
 * and then does one of three things: it inserts this PC as the server, or matches it through
 * findMatchingTerminal and touches its last-active time, or registers it as an inactive client
 * under a free address. recordLogin and recordLogoutForUser each keep pos_terminal_sessions and
 * current_user_id consistent inside one transaction.
 */
#include "features/pos/controllers/pos_controller.h"

#include "core/database/database_helper.h"

#include <QDebug>
#include <QMutex>
#include <QRegularExpression>
#include <stdexcept>

namespace {

// The memo of the terminal schema, shared by every instance and thread.
struct SharedState
{
    // Held for the whole migration, so concurrent callers run the statements at most once per
    // endpoint.
    QMutex mutex;
    // Empty until the first successful migration. It is overwritten, not added to, so switching
    // back to an earlier database runs the statements again.
    QString schemaTarget;  // the database whose terminal schema is in place
};

SharedState& shared()
{
    static SharedState state;
    return state;
}

void console(const QString& line)
{
    // noquote prints the text without the quotes and escapes that qDebug adds to a QString.
    qDebug().noquote() << line;
}

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// Each step can be rerun: columns, tables and indexes use IF NOT EXISTS, the name backfill touches
// only blank names, and the server mark is set only when no terminal has one, choosing the oldest
// (lowest id on equal times). Order matters: the backfills need the columns added above them, and
// the sessions table needs pos_terminals and utilisateurs.
const char* const kSchemaStatements[] = {
    "ALTER TABLE pos_terminals ADD COLUMN IF NOT EXISTS pos_name VARCHAR(255)",
    "ALTER TABLE pos_terminals ADD COLUMN IF NOT EXISTS is_server BOOLEAN NOT NULL DEFAULT FALSE",
    "ALTER TABLE pos_terminals ADD COLUMN IF NOT EXISTS current_user_id INTEGER "
    "REFERENCES utilisateurs(id) ON DELETE SET NULL",
    "UPDATE pos_terminals SET pos_name = windows_machine_name WHERE pos_name IS NULL OR btrim(pos_name) = ''",
    "UPDATE pos_terminals SET is_server = TRUE "
    "WHERE id = (SELECT id FROM pos_terminals ORDER BY created_at ASC, id ASC LIMIT 1) "
    "AND NOT EXISTS (SELECT 1 FROM pos_terminals WHERE is_server)",
    "ALTER TABLE store_details ADD COLUMN IF NOT EXISTS pos_shared_cashier BOOLEAN NOT NULL DEFAULT FALSE",
    "CREATE TABLE IF NOT EXISTS pos_terminal_sessions ("
    " id SERIAL PRIMARY KEY,"
    " pos_id INTEGER NOT NULL REFERENCES pos_terminals(id) ON DELETE CASCADE,"
    " user_id INTEGER NOT NULL REFERENCES utilisateurs(id) ON DELETE CASCADE,"
    " login_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,"
    " logout_at TIMESTAMP)",
    "CREATE INDEX IF NOT EXISTS idx_pos_terminal_sessions_pos_id ON pos_terminal_sessions (pos_id, login_at DESC)",
    "CREATE INDEX IF NOT EXISTS idx_pos_terminal_sessions_user_id ON pos_terminal_sessions (user_id, login_at DESC)",
    "CREATE INDEX IF NOT EXISTS idx_pos_terminal_sessions_open ON pos_terminal_sessions (pos_id) "
    "WHERE logout_at IS NULL",
};

// Appended to the SELECTs, hence the leading space. It puts the server row first and then the
// oldest, with id breaking ties so the order is stable.
const QString kOrder = QStringLiteral(" ORDER BY is_server DESC, created_at ASC, id ASC");

QVariant optionalValue(const std::optional<qint64>& value)
{
    // An empty QVariant stands for no warehouse; the @depot::int casts in the statements give that
    // parameter a type.
    return value ? QVariant(*value) : QVariant();
}

QString storedName(const PosTerminal& terminal)
{
    // A missing or blank name (after trimming) stores the machine name, e.g. posName "  " with
    // machine "PC-7" stores "PC-7".
    const QString name = terminal.posName.value_or(QString()).trimmed();
    return name.isEmpty() ? terminal.windowsMachineName : name;
}

void checkAddress(const QString& address)
{
    // Thrown before any SQL and outside the try blocks, so callers see std::invalid_argument
    // rather than the wrapped runtime_error.
    if (!PosController::isValidIpAddress(address))
        throw std::invalid_argument(("Invalid IP address: " + address).toStdString());
}

}  // namespace

std::shared_ptr<PgConnection> PosController::getConnection()
{
    // Each thread works on its own connection (start-up and the session
    // writes run beside the event loop).
    return DatabaseHelper::getConnection();
}

void PosController::closeConnection()
{
    // Nothing is held: the shared connection stays open for the other
    // features using it.
}

void PosController::ensureSchema()
{
    auto connection = getConnection();
    // The string endpoint() returns is the memo key, so connections to the same endpoint share one
    // migration.
    const QString target = connection->endpoint();
    SharedState& state = shared();
    // The schema is remembered per database: pointing the program at
    // another database ensures it there again. A second thread waits here
    // until the first has run the steps.
    QMutexLocker lock(&state.mutex);
    // Checked under the lock, so a thread that waited sees the first thread's result and returns.
    if (state.schemaTarget == target) return;
    for (const char* statement : kSchemaStatements) {
        try {
            connection->execute(QString::fromLatin1(statement));
        } catch (const std::exception& error) {
            console(QStringLiteral("POS schema migration step failed: ") + errorText(error));
            // Rethrown with schemaTarget unchanged, so the next call retries every statement; the
            // ones that already ran do nothing the second time because of IF NOT EXISTS and the
            // guarded updates.
            throw;
        }
    }
    state.schemaTarget = target;
}

bool PosController::isValidIpAddress(const QString& address)
{
    static const QRegularExpression ipv4(QStringLiteral(
        "^(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)$"));
    // Only the character set and the length are checked, e.g. ::1 and fe80::1 pass.
    static const QRegularExpression ipv6(QStringLiteral("^[0-9a-fA-F:]{2,45}$"));
    return ipv4.match(address).hasMatch() || ipv6.match(address).hasMatch();
}

QList<PosTerminal> PosController::getAllPosTerminals(const QString& searchQuery)
{
    // Outside the try, so a failed migration reaches the caller as its own error and not as
    // "Failed to fetch POS terminals".
    ensureSchema();
    try {
        const QString search = searchQuery.trimmed();
        QueryResult result;
        if (search.isEmpty()) {
            result = getConnection()->execute(QStringLiteral("SELECT * FROM pos_terminals") + kOrder);
        } else {
            result = getConnection()->execute(
                QStringLiteral("SELECT * FROM pos_terminals WHERE ip_address ILIKE @pattern "
                               "OR windows_machine_name ILIKE @pattern OR COALESCE(pos_name, '') ILIKE @pattern")
                    + kOrder,
                {{QStringLiteral("pattern"), QLatin1Char('%') + search + QLatin1Char('%')}});
        }
        QList<PosTerminal> terminals;
        for (const QVariantMap& row : result.rows) terminals << PosTerminal::fromMap(row);
        return terminals;
    } catch (const std::exception& error) {
        console(QStringLiteral("Error fetching POS terminals: ") + errorText(error));
        // Any std::exception raised inside is logged and rethrown as runtime_error, with the
        // original message appended.
        throw std::runtime_error("Failed to fetch POS terminals: " + std::string(error.what()));
    }
}

std::optional<PosTerminal> PosController::getPosTerminalById(qint64 id)
{
    ensureSchema();
    const QueryResult result = getConnection()->execute(QStringLiteral("SELECT * FROM pos_terminals WHERE id = @id"),
                                                        {{QStringLiteral("id"), id}});
    if (result.isEmpty()) return std::nullopt;
    return PosTerminal::fromMap(result.first());
}

void PosController::addPosTerminal(const PosTerminal& terminal)
{
    ensureSchema();
    checkAddress(terminal.ipAddress);
    if (terminal.windowsMachineName.isEmpty())
        throw std::invalid_argument("Windows machine name cannot be empty");
    try {
        auto connection = getConnection();
        // Looks up by machine name only. When several rows share the name, the lowest id is
        // updated and the others are left as they are.
        const QueryResult existing = connection->execute(
            QStringLiteral("SELECT id, ip_address FROM pos_terminals WHERE windows_machine_name = @name ORDER BY id"),
            {{QStringLiteral("name"), terminal.windowsMachineName}});
        const QDateTime now = QDateTime::currentDateTime();
        // A terminal without a last-active time is stamped with now, and that value is used by
        // both the update and the insert.
        const QDateTime lastActive = terminal.lastActiveAt.value_or(now);
        if (!existing.isEmpty()) {
            connection->execute(
                QStringLiteral("UPDATE pos_terminals SET ip_address = @ip, last_active_at = @lastActive WHERE id = @id"),
                {{QStringLiteral("ip"), terminal.ipAddress},
                 {QStringLiteral("lastActive"), lastActive},
                 {QStringLiteral("id"), existing.first().value(QStringLiteral("id"))}});
            // An existing machine keeps its name, warehouse, active flag and server flag; only its
            // address and last-active time change.
            return;
        }
        // A new machine is always inserted with is_server TRUE, which gives an empty table's first
        // terminal the server role in resolveLocalTerminal; an invalid createdAt falls back to
        // now.
        connection->execute(
            QStringLiteral("INSERT INTO pos_terminals (ip_address, windows_machine_name, pos_name, depot_id, "
                           "is_active, is_server, created_at, last_active_at) "
                           "VALUES (@ip, @machine, @name, @depot::int, @active, TRUE, @created, @lastActive)"),
            {{QStringLiteral("ip"), terminal.ipAddress},
             {QStringLiteral("machine"), terminal.windowsMachineName},
             {QStringLiteral("name"), storedName(terminal)},
             {QStringLiteral("depot"), optionalValue(terminal.depotId)},
             {QStringLiteral("active"), terminal.isActive},
             {QStringLiteral("created"), terminal.createdAt.isValid() ? terminal.createdAt : now},
             {QStringLiteral("lastActive"), lastActive}});
    } catch (const std::exception& error) {
        console(QStringLiteral("Error adding or updating POS terminal: ") + errorText(error));
        throw std::runtime_error("Failed to add or update POS terminal: " + std::string(error.what()));
    }
}

PosTerminal PosController::registerInactiveTerminal(const QString& machineName, const QString& ipAddress)
{
    ensureSchema();
    checkAddress(ipAddress);
    if (machineName.isEmpty()) throw std::invalid_argument("Windows machine name cannot be empty");
    try {
        auto connection = getConnection();
        const QDateTime now = QDateTime::currentDateTime();
        // Addresses are unique among the terminals. One already stored (the
        // loopback stand-in of another PC without IPv4, or an address that
        // moved to this PC) must not keep this PC out: it is registered
        // under the next free loopback address instead.
        QString address = ipAddress;
        // At most eight inserts. A conflict on ip_address returns no row (DO NOTHING with
        // RETURNING *), and the next free loopback address is then computed; that address can
        // conflict again if another PC takes it in the meantime.
        for (int attempt = 0; attempt < 8; ++attempt) {
            const QueryResult result = connection->execute(
                QStringLiteral("INSERT INTO pos_terminals (ip_address, windows_machine_name, pos_name, is_active, "
                               "is_server, created_at, last_active_at) "
                               "VALUES (@ip, @machine, @name, FALSE, FALSE, @created, @lastActive) "
                               "ON CONFLICT (ip_address) DO NOTHING RETURNING *"),
                {{QStringLiteral("ip"), address},
                 {QStringLiteral("machine"), machineName},
                 {QStringLiteral("name"), machineName},
                 {QStringLiteral("created"), now},
                 {QStringLiteral("lastActive"), now}});
            if (!result.isEmpty()) return PosTerminal::fromMap(result.first());
            const QVariant free = connection->execute(QStringLiteral(
                "SELECT '127.0.' || (n / 254) || '.' || (n % 254 + 1) FROM generate_series(0, 65023) AS n "
                "WHERE NOT EXISTS (SELECT 1 FROM pos_terminals "
                "WHERE ip_address = '127.0.' || (n / 254) || '.' || (n % 254 + 1)) "
                "ORDER BY n LIMIT 1")).scalar();
            // With all 65024 loopback addresses taken, the loop stops and the throw below is
            // reached.
            if (!free.isValid() || free.isNull()) break;
            address = free.toString();
        }
        // Caught by the handler below and rethrown with its prefix, so the message reads "Failed
        // to add or update POS terminal: no free address for a new terminal".
        throw std::runtime_error("no free address for a new terminal");
    } catch (const std::exception& error) {
        console(QStringLiteral("Error adding or updating POS terminal: ") + errorText(error));
        throw std::runtime_error("Failed to add or update POS terminal: " + std::string(error.what()));
    }
}

void PosController::touchLastActive(qint64 id)
{
    ensureSchema();
    // Not wrapped in a try, so database errors reach the caller unwrapped, unlike the other
    // writes.
    getConnection()->execute(QStringLiteral("UPDATE pos_terminals SET last_active_at = @now WHERE id = @id"),
                             {{QStringLiteral("now"), QDateTime::currentDateTime()}, {QStringLiteral("id"), id}});
}

void PosController::updatePosTerminal(const PosTerminal& terminal)
{
    ensureSchema();
    checkAddress(terminal.ipAddress);
    try {
        // Every listed column is overwritten, so a field left empty in terminal clears it: no
        // depotId or no lastActiveAt writes NULL, and the ::timestamp cast types that null
        // parameter.
        getConnection()->execute(
            QStringLiteral("UPDATE pos_terminals SET ip_address = @ip, pos_name = @name, depot_id = @depot::int, "
                           "is_active = @active, last_active_at = @lastActive::timestamp WHERE id = @id"),
            {{QStringLiteral("ip"), terminal.ipAddress},
             {QStringLiteral("name"), storedName(terminal)},
             {QStringLiteral("depot"), optionalValue(terminal.depotId)},
             {QStringLiteral("active"), terminal.isActive},
             {QStringLiteral("lastActive"),
              terminal.lastActiveAt ? QVariant(*terminal.lastActiveAt) : QVariant()},
             {QStringLiteral("id"), terminal.id}});
    } catch (const std::exception& error) {
        console(QStringLiteral("Error updating POS terminal: ") + errorText(error));
        throw std::runtime_error("Failed to update POS terminal: " + std::string(error.what()));
    }
}

void PosController::togglePosActivation(qint64 id, bool isActive)
{
    // getPosTerminalById runs ensureSchema, so it is not called again here. An unknown id passes
    // the server check, and its update touches no row.
    const std::optional<PosTerminal> terminal = getPosTerminalById(id);
    if (terminal && terminal->isServer) throw std::runtime_error("Cannot deactivate the server terminal");
    try {
        getConnection()->execute(QStringLiteral("UPDATE pos_terminals SET is_active = @active WHERE id = @id"),
                                 {{QStringLiteral("active"), isActive}, {QStringLiteral("id"), id}});
    } catch (const std::exception& error) {
        console(QStringLiteral("Error toggling POS activation: ") + errorText(error));
        throw std::runtime_error("Failed to toggle POS activation: " + std::string(error.what()));
    }
}

QList<PosTerminalSession> PosController::getSessionHistory(qint64 posId)
{
    ensureSchema();
    const QueryResult result = getConnection()->execute(
        QStringLiteral("SELECT s.*, u.username FROM pos_terminal_sessions s JOIN utilisateurs u ON u.id = s.user_id "
                       "WHERE s.pos_id = @pos ORDER BY s.login_at DESC, s.id DESC LIMIT 50"),
        {{QStringLiteral("pos"), posId}});
    QList<PosTerminalSession> sessions;
    for (const QVariantMap& row : result.rows) sessions << PosTerminalSession::fromMap(row);
    return sessions;
}

void PosController::recordLogin(qint64 posId, qint64 userId)
{
    ensureSchema();
    const QDateTime now = QDateTime::currentDateTime();
    // The open session closes, the new one opens and the terminal names its
    // user together, or not at all.
    getConnection()->transaction([&](PgConnection& c) {
        c.execute(QStringLiteral("UPDATE pos_terminal_sessions SET logout_at = @now "
                                 "WHERE pos_id = @pos AND logout_at IS NULL"),
                  {{QStringLiteral("now"), now}, {QStringLiteral("pos"), posId}});
        c.execute(QStringLiteral("INSERT INTO pos_terminal_sessions (pos_id, user_id, login_at) "
                                 "VALUES (@pos, @user, @now)"),
                  {{QStringLiteral("pos"), posId}, {QStringLiteral("user"), userId}, {QStringLiteral("now"), now}});
        c.execute(QStringLiteral("UPDATE pos_terminals SET current_user_id = @user, last_active_at = @now "
                                 "WHERE id = @pos"),
                  {{QStringLiteral("user"), userId}, {QStringLiteral("now"), now}, {QStringLiteral("pos"), posId}});
    });
}

void PosController::recordLogoutForUser(qint64 userId)
{
    ensureSchema();
    const QDateTime now = QDateTime::currentDateTime();
    // Closes the user's open sessions on every terminal and clears the user from every terminal
    // naming them, so a user logged in on two terminals is logged out of both.
    getConnection()->transaction([&](PgConnection& c) {
        c.execute(QStringLiteral("UPDATE pos_terminal_sessions SET logout_at = @now "
                                 "WHERE user_id = @user AND logout_at IS NULL"),
                  {{QStringLiteral("now"), now}, {QStringLiteral("user"), userId}});
        c.execute(QStringLiteral("UPDATE pos_terminals SET current_user_id = NULL WHERE current_user_id = @user"),
                  {{QStringLiteral("user"), userId}});
    });
}

std::optional<PosTerminal> PosController::findMatchingTerminal(const QList<PosTerminal>& terminals,
                                                               const QString& machineName,
                                                               const std::optional<QString>& ipAddress)
{
    // Static and free of SQL: the returned copy lives only in memory, and the caller decides what
    // to write.
    const QString name = machineName.trimmed();
    const QString address = ipAddress.value_or(QString()).trimmed();
    const bool addressKnown = !address.isEmpty();
    const QDateTime now = QDateTime::currentDateTime();

    if (terminals.size() == 1) {
        const PosTerminal& only = terminals.first();
        PosTerminalChanges changes;
        changes.ipAddress = addressKnown ? address : only.ipAddress;
        changes.windowsMachineName = name.isEmpty() ? only.windowsMachineName : name;
        changes.lastActiveAt = now;
        return only.copyWith(changes);
    }
    for (const PosTerminal& terminal : terminals) {
        // The trimmed name is compared exactly, case included, with the stored one. The first
        // terminal in list order wins, so under kOrder the server beats a client of the same name.
        if (terminal.windowsMachineName != name) continue;
        PosTerminalChanges changes;
        changes.ipAddress = addressKnown ? address : terminal.ipAddress;
        changes.lastActiveAt = now;
        return terminal.copyWith(changes);
    }
    // The address is tried only when no name matched, and a match here keeps the stored machine
    // name.
    if (addressKnown) {
        for (const PosTerminal& terminal : terminals) {
            if (terminal.ipAddress.trimmed() != address) continue;
            PosTerminalChanges changes;
            changes.ipAddress = address;
            changes.lastActiveAt = now;
            return terminal.copyWith(changes);
        }
    }
    return std::nullopt;
}

PosTerminal PosController::resolveLocalTerminal(const QString& machineName, const std::optional<QString>& ipAddress)
{
    // A blank name or address is replaced by a placeholder for the writes below, but
    // findMatchingTerminal still receives the raw values, so a blank name keeps a one-terminal
    // store's stored name.
    const QString name = machineName.trimmed().isEmpty() ? kUnknownDevice : machineName.trimmed();
    const QString known = ipAddress.value_or(QString()).trimmed();
    const QString address = known.isEmpty() ? kLoopbackAddress : known;

    // getAllPosTerminals runs ensureSchema, so the later calls here find the schema in place.
    const QList<PosTerminal> terminals = getAllPosTerminals();
    if (terminals.isEmpty()) {
        const QDateTime now = QDateTime::currentDateTime();
        PosTerminal first;
        first.ipAddress = address;
        first.windowsMachineName = name;
        first.isActive = true;
        first.createdAt = now;
        first.lastActiveAt = now;
        addPosTerminal(first);
        // Re-read rather than built locally, so the id and column defaults come from the database.
        // The new row is the only one unless another PC inserted meanwhile; in that case kOrder
        // puts a server row first.
        return getAllPosTerminals().first();
    }
    if (const auto matched = findMatchingTerminal(terminals, machineName, ipAddress)) {
        // Only last_active_at is written; the address or name the copy carries is returned to the
        // caller without being stored.
        touchLastActive(matched->id);
        return *matched;
    }
    // Reached only when the table has terminals and none of them matched.
    return registerInactiveTerminal(name, address);
}
