/*
 * Tests PosController against a test database, and PosProvider, which runs the controller's work
 * asynchronously and reports localized messages. PosSchemaTest starts from the untouched base
 * schema, so the first controller read is what has to bring the tables up to date.
 * PosControllerTest runs ensureSchema first and then empties pos_terminals, so each of its tests
 * starts with no terminals. The tests cover address validation and how this PC is resolved to a
 * row: the first PC becomes the server, rows match by name and then by address, and unknown PCs
 * are registered inactive. They also cover login sessions, administrator edits, and the provider's
 * asynchronous reads, where the most recent request wins.
 */
#include "core/l10n/app_localizations.h"
#include "core/database/database_helper.h"
#include "features/pos/controllers/pos_controller.h"
#include "features/pos/providers/pos_provider.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Uses the machine name for pos_name as well and returns the new id through RETURNING. createdAt
// is passed as text and cast to a timestamp, so tests can set which terminal is oldest.
qint64 insertTerminal(PgConnection& c, const QString& machine, const QString& ip, bool active, bool server,
                      const QString& createdAt)
{
    return c.execute("INSERT INTO pos_terminals (ip_address, windows_machine_name, pos_name, is_active, is_server, "
                     "created_at) VALUES (@ip, @machine::text, @machine::text, @active, @server, @created::timestamp) RETURNING id",
                     {{"ip", ip}, {"machine", machine}, {"active", active}, {"server", server}, {"created", createdAt}})
        .scalar().toLongLong();
}

qint64 terminalCount(PgConnection& c)
{
    return c.execute("SELECT COUNT(*) FROM pos_terminals").scalar().toLongLong();
}

}  // namespace

TEST(PosController, AddressRule)
{
    // Both dotted IPv4 and IPv6 forms pass, including the all-zero IPv4 address and the bare
    // "beef".
    for (const char* valid : {"192.168.1.20", "10.0.0.1", "0.0.0.0", "fe80::1", "beef", "::"})
        EXPECT_TRUE(PosController::isValidIpAddress(valid)) << valid;
    // Leading or trailing spaces are not trimmed away; too few parts, an octet over 255, an empty
    // string and host names all fail.
    for (const char* invalid : {"256.1.1.1", "192.168.1", "", " 192.168.1.20", "192.168.1.20 ", "a", "pc-1.local"})
        EXPECT_FALSE(PosController::isValidIpAddress(invalid)) << invalid;
}

// Tables of terminals built from an untouched base schema.
class PosSchemaTest : public DatabaseTest {};

TEST_F(PosSchemaTest, EnsureSchemaNamesTerminalsAndMakesTheOldestTheServer)
{
    auto c = connection();
    // The rows are inserted newest first, with no pos_name and no flags, so the checks below
    // depend on the controller rather than on insertion order.
    c->execute("INSERT INTO pos_terminals (ip_address, windows_machine_name, created_at) VALUES "
               "('10.0.0.2', 'PC-NEW', '2024-03-01'), ('10.0.0.1', 'PC-OLD', '2024-01-01')");
    // The first read must order terminals oldest first, make the oldest the server, and fill
    // pos_name from the machine name.
    const QList<PosTerminal> terminals = PosController().getAllPosTerminals();
    ASSERT_EQ(terminals.size(), 2);
    EXPECT_EQ(terminals[0].windowsMachineName, "PC-OLD");
    EXPECT_TRUE(terminals[0].isServer);
    EXPECT_FALSE(terminals[1].isServer);
    EXPECT_EQ(terminals[1].posName, "PC-NEW");
    // to_regclass returns NULL when no relation of that name exists, so a non-null value proves
    // the session index was created.
    EXPECT_FALSE(c->execute("SELECT to_regclass('public.idx_pos_terminal_sessions_open')").scalar().isNull());
}

class PosControllerTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // Runs ensureSchema before the DELETE so that the DELETE hits the migrated table.
        PosController().ensureSchema();
        connection()->execute("DELETE FROM pos_terminals");
    }
};

TEST_F(PosControllerTest, FirstPcOfTheStoreBecomesTheServer)
{
    // With an empty table, resolving creates the row and makes it an active server with a
    // last-active time.
    const PosTerminal first = PosController().resolveLocalTerminal("CAISSE-1", QString("192.168.1.20"));

    ASSERT_GT(first.id, 0);
    EXPECT_EQ(first.windowsMachineName, "CAISSE-1");
    EXPECT_EQ(first.ipAddress, "192.168.1.20");
    EXPECT_EQ(first.posName, "CAISSE-1");
    EXPECT_TRUE(first.isActive);
    EXPECT_TRUE(first.isServer);
    EXPECT_TRUE(first.lastActiveAt.has_value());
    EXPECT_EQ(terminalCount(*connection()), 1);

    // Unknown name and address: the placeholders.
    connection()->execute("DELETE FROM pos_terminals");
    // A name made only of spaces counts as no name; with no address either, the placeholders are
    // stored.
    const PosTerminal unnamed = PosController().resolveLocalTerminal("  ", std::nullopt);
    EXPECT_EQ(unnamed.windowsMachineName, "UNKNOWN_DEVICE");
    EXPECT_EQ(unnamed.ipAddress, "127.0.0.1");
}

TEST_F(PosControllerTest, KnownMachineNameUpdatesOnlyAddressAndLastActive)
{
    auto c = connection();
    const qint64 id = insertTerminal(*c, "CAISSE-1", "10.0.0.5", false, false, "2024-01-01");
    // A custom pos_name and a null depot are set, to show that the later add does not overwrite
    // them.
    c->execute("UPDATE pos_terminals SET pos_name = 'Comptoir', depot_id = NULL WHERE id = @id", {{"id", id}});
    PosTerminal again;
    again.ipAddress = "10.0.0.9";
    again.windowsMachineName = "CAISSE-1";
    again.posName = "Other name";
    again.isActive = true;
    // The machine name already exists, so this updates that row instead of inserting one. Only the
    // address and last_active_at change; pos_name and the inactive flag stay as stored.
    PosController().addPosTerminal(again);

    const PosTerminal stored = *PosController().getPosTerminalById(id);
    EXPECT_EQ(stored.ipAddress, "10.0.0.9");
    EXPECT_EQ(stored.posName, "Comptoir");
    EXPECT_FALSE(stored.isActive);
    EXPECT_FALSE(stored.isServer);
    EXPECT_TRUE(stored.lastActiveAt.has_value());
    EXPECT_EQ(terminalCount(*c), 1);

    again.ipAddress = "300.1.1.1";
    // Validation throws std::invalid_argument before any write, first for a bad address and then
    // for an empty machine name.
    EXPECT_THROW(PosController().addPosTerminal(again), std::invalid_argument);
    again.ipAddress = "10.0.0.9";
    again.windowsMachineName.clear();
    EXPECT_THROW(PosController().addPosTerminal(again), std::invalid_argument);
}

TEST_F(PosControllerTest, OneTerminalStoreAlwaysMatchesThisPc)
{
    auto c = connection();
    const qint64 id = insertTerminal(*c, "SERVER-PC", "192.168.1.2", true, true, "2024-01-01");

    // A lone row matches any PC. The returned terminal carries this PC's name and address, but the
    // stored row keeps its own and only gets last_active_at.
    const PosTerminal matched = PosController().resolveLocalTerminal("LAPTOP", QString("192.168.1.50"));

    EXPECT_EQ(matched.id, id);
    EXPECT_EQ(matched.windowsMachineName, "LAPTOP");  // in memory only
    EXPECT_EQ(matched.ipAddress, "192.168.1.50");
    const PosTerminal stored = *PosController().getPosTerminalById(id);
    EXPECT_EQ(stored.windowsMachineName, "SERVER-PC");
    EXPECT_EQ(stored.ipAddress, "192.168.1.2");
    EXPECT_TRUE(stored.lastActiveAt.has_value());
    EXPECT_EQ(terminalCount(*c), 1);
}

TEST_F(PosControllerTest, SeveralTerminalsMatchByNameThenAddressAndRegisterAStrangerInactive)
{
    auto c = connection();
    const qint64 server = insertTerminal(*c, "SERVER-PC", "192.168.1.2", true, true, "2024-01-01");
    const qint64 till = insertTerminal(*c, "CAISSE-2", "192.168.1.3", false, false, "2024-02-01");
    PosController controller;

    // CAISSE-2 matches by name despite a new address, and RENAMED-PC matches the server by
    // address; neither call adds a row.
    EXPECT_EQ(controller.resolveLocalTerminal("CAISSE-2", QString("192.168.1.77")).id, till);
    EXPECT_EQ(controller.resolveLocalTerminal("RENAMED-PC", QString("192.168.1.2")).id, server);
    EXPECT_EQ(terminalCount(*c), 2);

    // Neither the name nor the address matches, so a new row is inserted, inactive and not the
    // server, with an id above the existing ones.
    const PosTerminal stranger = controller.resolveLocalTerminal("VISITOR", QString("192.168.1.99"));
    EXPECT_GT(stranger.id, till);
    EXPECT_EQ(stranger.windowsMachineName, "VISITOR");
    EXPECT_EQ(stranger.ipAddress, "192.168.1.99");
    EXPECT_FALSE(stranger.isActive);
    EXPECT_FALSE(stranger.isServer);
    EXPECT_EQ(terminalCount(*c), 3);
    // Found by its name from now on.
    EXPECT_EQ(controller.resolveLocalTerminal("VISITOR", QString("192.168.1.100")).id, stranger.id);
    EXPECT_EQ(terminalCount(*c), 3);
}

TEST_F(PosControllerTest, StrangersWithoutAnAddressOfTheirOwnAreStillRegistered)
{
    // The server PC has no IPv4 either: it holds the loopback stand-in.
    auto c = connection();
    insertTerminal(*c, "SERVER-PC", "127.0.0.1", true, true, "2024-01-01");
    insertTerminal(*c, "CAISSE-2", "192.168.1.3", true, false, "2024-02-01");
    PosController controller;

    // Without an address, each unknown PC gets the next free loopback address. The server holds
    // last octet 1, so LAPTOP-1 gets 2 and the nameless PC gets 3, stored under kUnknownDevice.
    const PosTerminal first = controller.resolveLocalTerminal("LAPTOP-1", std::nullopt);
    const PosTerminal second = controller.resolveLocalTerminal("", std::nullopt);
    EXPECT_GE(first.id, 1);
    EXPECT_GE(second.id, 1);
    EXPECT_EQ(first.ipAddress, "127.0.0.2");
    EXPECT_EQ(second.ipAddress, "127.0.0.3");
    EXPECT_EQ(second.windowsMachineName, PosController::kUnknownDevice);
    EXPECT_FALSE(first.isActive);
    EXPECT_FALSE(second.isActive);
    // Known by name on the next start: no further row.
    EXPECT_EQ(controller.resolveLocalTerminal("LAPTOP-1", std::nullopt).id, first.id);
    // Four rows: the two inserted ones plus the two unknown PCs; the repeated LAPTOP-1 call added
    // none.
    EXPECT_EQ(terminalCount(*c), 4);

    // A real address taken over from a terminal of another name.
    const PosTerminal moved = controller.registerInactiveTerminal("LAPTOP-2", "192.168.1.3");
    // The address held by CAISSE-2 is not stored for the new name; the next free loopback is
    // stored instead, last octet 4, since 2 and 3 are taken.
    EXPECT_EQ(moved.ipAddress, "127.0.0.4");
}

TEST_F(PosControllerTest, DeviceActiveStateFollowsTheAdministratorsSwitch)
{
    auto c = connection();
    insertTerminal(*c, "SERVER-PC", "192.168.1.2", true, true, "2024-01-01");
    insertTerminal(*c, "CAISSE-2", "192.168.1.3", true, false, "2024-02-01");
    // Registers an inactive row, so the checks below can see false answers.
    const PosTerminal stranger = PosController().resolveLocalTerminal("VISITOR", QString("192.168.1.99"));
    PosProvider provider;
    // The terminals are read on a worker; the answer arrives on this thread.
    auto check = [&](const QString& environment, const QString& hardware) {
        // While hold lives, the worker's read is expected to wait, which is what lets isLoading be
        // seen true; release lets the read finish.
        TableHold hold(*c, "pos_terminals");
        QFuture<bool> answer = provider.checkDeviceActive(environment, hardware);
        EXPECT_TRUE(provider.isLoading());
        hold.release();
        EXPECT_TRUE(waitFor([&] { return answer.isFinished(); }, 4000));
        EXPECT_FALSE(provider.isLoading());
        return answer.result();
    };

    // Matched by the environment name against the inactive row, so the answer is false, and
    // deviceTerminal points at that row.
    EXPECT_FALSE(check("VISITOR", "visitor-host"));
    EXPECT_EQ(provider.deviceTerminal()->id, stranger.id);
    // An empty environment name falls back to the hardware name.
    EXPECT_FALSE(check("", "VISITOR"));  // by the hardware name
    EXPECT_TRUE(check("CAISSE-2", ""));
    // No row matches, so the PC is not blocked and deviceTerminal is cleared.
    EXPECT_TRUE(check("NOBODY", "nobody-host"));  // no row: not held back
    EXPECT_FALSE(provider.deviceTerminal().has_value());
    c->execute("UPDATE pos_terminals SET is_active = TRUE WHERE id = @id", {{"id", stranger.id}});
    EXPECT_TRUE(check("VISITOR", "visitor-host"));
    // Each check refreshes posTerminals, which now holds all three rows.
    EXPECT_EQ(provider.posTerminals().size(), 3);

    // Of two reads asked one after the other, the last one decides.
    QFuture<bool> older = provider.checkDeviceActive("CAISSE-2", "");
    QFuture<bool> newer = provider.checkDeviceActive("VISITOR", "");
    ASSERT_TRUE(waitFor([&] { return older.isFinished() && newer.isFinished(); }, 4000));
    EXPECT_FALSE(older.result());
    EXPECT_TRUE(newer.result());
    EXPECT_EQ(provider.deviceTerminal()->id, stranger.id);
    EXPECT_FALSE(provider.error().has_value());

    // Both names empty: the terminal registered without a name decides.
    QList<PosTerminal> terminals = provider.posTerminals();
    terminals.last().windowsMachineName = "UNKNOWN_DEVICE";
    terminals.last().isActive = false;
    // Static matching on a given list: a space-only name counts as blank, so with both blank the
    // UNKNOWN_DEVICE row decides, and that row is inactive here.
    EXPECT_FALSE(PosProvider::deviceActiveState(terminals, "", " "));
    EXPECT_TRUE(PosProvider::deviceActiveState(terminals, "CAISSE-2", ""));
}

TEST_F(PosControllerTest, ReleasingTheConnectionLeavesTheSharedOneOpen)
{
    // The connection DatabaseHelper hands out; the controller is expected to share it.
    auto shared = DatabaseHelper::getConnection();
    PosController controller;
    EXPECT_EQ(controller.getConnection(), shared);
    // Closing through the controller must not close the shared connection, as the checks below
    // show.
    controller.closeConnection();
    {
        PosProvider provider;
        QFuture<void> load = provider.loadPosTerminals();
        EXPECT_TRUE(waitFor([&] { return load.isFinished(); }, 4000));
    }  // disposal releases the registry's connection as well
    EXPECT_TRUE(shared->isOpen());
    EXPECT_EQ(DatabaseHelper::getConnection(), shared);
    // After closeConnection the controller can still run queries on the shared connection.
    EXPECT_EQ(controller.getConnection()->execute("SELECT 1").scalar().toInt(), 1);
}

TEST_F(PosControllerTest, LoginsKeepOneOpenSessionPerTerminal)
{
    auto c = connection();
    const qint64 pos = insertTerminal(*c, "CAISSE-1", "10.0.0.5", true, true, "2024-01-01");
    // Each user needs a utilisateurs row, so that sessions can refer to it.
    auto user = [&](const char* name) {
        return c->execute("INSERT INTO utilisateurs (username, password_hash) VALUES (@n, 'x') RETURNING id",
                          {{"n", name}}).scalar().toLongLong();
    };
    const qint64 first = user("amina");
    const qint64 second = user("karim");
    PosController controller;
    auto openSessions = [&] {
        return c->execute("SELECT user_id FROM pos_terminal_sessions WHERE pos_id = @p AND logout_at IS NULL",
                          {{"p", pos}}).rows;
    };

    controller.recordLogin(pos, first);
    // A second login on the same terminal closes the first session, leaving exactly one open
    // session, and currentUserId follows the latest login.
    controller.recordLogin(pos, second);
    ASSERT_EQ(openSessions().size(), 1);
    EXPECT_EQ(openSessions().first()["user_id"].toLongLong(), second);
    EXPECT_EQ(controller.getPosTerminalById(pos)->currentUserId, second);

    // Logging the user out closes their open session and clears currentUserId; both sessions now
    // have logout_at set, hence 2.
    controller.recordLogoutForUser(second);
    EXPECT_TRUE(openSessions().isEmpty());
    EXPECT_FALSE(controller.getPosTerminalById(pos)->currentUserId.has_value());
    EXPECT_EQ(c->execute("SELECT COUNT(*) FROM pos_terminal_sessions WHERE logout_at IS NOT NULL").scalar().toInt(), 2);
}

TEST_F(PosControllerTest, AdministratorEditsSwitchesAndReadsTheLoginHistory)
{
    auto c = connection();
    const qint64 server = insertTerminal(*c, "SERVER-PC", "192.168.1.2", true, true, "2024-01-01");
    const qint64 till = insertTerminal(*c, "CAISSE-2", "192.168.1.3", true, false, "2024-02-01");
    const qint64 depot = c->execute("INSERT INTO depots (name) VALUES ('Annexe') RETURNING id").scalar().toLongLong();
    PosController controller;

    PosTerminal edited = *controller.getPosTerminalById(till);
    PosTerminalChanges changes;
    changes.posName = "   ";
    changes.ipAddress = "192.168.1.30";
    changes.depotId = depot;
    // A blank pos_name is stored as the machine name. The update sets the depot but never touches
    // last_active_at.
    controller.updatePosTerminal(edited.copyWith(changes));
    const PosTerminal stored = *controller.getPosTerminalById(till);
    EXPECT_EQ(stored.posName, "CAISSE-2");  // a blank name stores the machine name
    EXPECT_EQ(stored.ipAddress, "192.168.1.30");
    EXPECT_EQ(stored.depotId, depot);
    EXPECT_FALSE(stored.lastActiveAt.has_value());

    changes = {};
    changes.ipAddress = "300.1.1.1";
    // A malformed address is refused with std::invalid_argument before the database is reached.
    EXPECT_THROW(controller.updatePosTerminal(stored.copyWith(changes)), std::invalid_argument);
    changes.ipAddress = "192.168.1.2";  // the server's
    try {
        // A taken address reaches the database's unique constraint, and the failure comes back as
        // a runtime_error: a fixed prefix followed by the database's text.
        controller.updatePosTerminal(stored.copyWith(changes));
        FAIL() << "a taken address was stored";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString(error.what()).startsWith("Failed to update POS terminal: "));
        EXPECT_TRUE(QString(error.what()).contains("duplicate key value"));
    }

    controller.togglePosActivation(till, false);
    EXPECT_FALSE(controller.getPosTerminalById(till)->isActive);
    // Both false and true are refused for the server with the same message, and it stays active.
    for (bool wanted : {false, true}) {
        try {
            controller.togglePosActivation(server, wanted);
            FAIL() << "the server was switched";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Cannot deactivate the server terminal");
        }
    }
    EXPECT_TRUE(controller.getPosTerminalById(server)->isActive);
    // An id with no row is accepted silently.
    controller.togglePosActivation(987654, false);  // no row: no error

    const qint64 user = c->execute("INSERT INTO utilisateurs (username, password_hash) VALUES ('amina', 'x') "
                                   "RETURNING id").scalar().toLongLong();
    // Inserts 60 sessions; login n is n hours after the base timestamp, and each logout follows 5
    // minutes later.
    c->execute("INSERT INTO pos_terminal_sessions (pos_id, user_id, login_at, logout_at) "
               "SELECT @pos, @user, TIMESTAMP '2026-01-01' + n * INTERVAL '1 hour', "
               "TIMESTAMP '2026-01-01' + n * INTERVAL '1 hour' + INTERVAL '5 minutes' FROM generate_series(1, 60) n",
               {{"pos", till}, {"user", user}});
    // History is capped at 50, newest first. n=60 is 60 hours after the base, which is two days
    // and twelve hours, so the first entry logs in on the third day at 12:00.
    const QList<PosTerminalSession> sessions = controller.getSessionHistory(till);
    ASSERT_EQ(sessions.size(), 50);
    EXPECT_EQ(sessions.first().loginAt, QDateTime(QDate(2026, 1, 3), QTime(12, 0)));
    EXPECT_EQ(sessions.first().username, "amina");
    EXPECT_TRUE(sessions.last().loginAt < sessions.first().loginAt);
    EXPECT_TRUE(controller.getSessionHistory(server).isEmpty());
}

TEST_F(PosControllerTest, HolderMapsRefusalsToTheActiveLanguageAndReloadsTheWholeList)
{
    auto c = connection();
    const qint64 server = insertTerminal(*c, "SERVER-PC", "192.168.1.2", true, true, "2024-01-01");
    const qint64 till = insertTerminal(*c, "CAISSE-2", "192.168.1.3", true, false, "2024-02-01");
    PosProvider provider;
    QObject view;
    QStringList shown;
    QObject::connect(&provider, &PosProvider::message, &view,
                     [&](QObject* context, const QString& text, bool) { if (context == &view) shown << text; });
    // Waits up to 5 s. waitForFinished then rethrows any exception stored in the future, so the
    // helper returns its text, or an empty string on success.
    const auto settle = [](QFuture<void> f) {
        EXPECT_TRUE(waitFor([&] { return f.isFinished(); }, 5000));
        try {
            f.waitForFinished();
        } catch (const std::exception& error) {
            return QString(error.what());
        }
        return QString();
    };
    // The "CAISSE" filter keeps only the till, so the edits below act on it.
    settle(provider.loadPosTerminals("CAISSE"));
    ASSERT_EQ(provider.posTerminals().size(), 1);

    struct Case
    {
        const char* language;
        const char* address;
        const char* shown;
    };
    // An invalid format, a taken address and an empty address are each refused. The text, mapped
    // into the active language, must appear both in error() and in the message, and loading must
    // end after the failure.
    for (const Case& k : {Case{"fr", "300.1.1.1", "Format d'adresse IP invalide"},
                          Case{"en", "192.168.1.2", "IP address already in use"},
                          Case{"ar", "", "تنسيق عنوان IP غير صحيح"}}) {
        AppLocalizations::setActive(k.language);
        PosTerminalChanges changes;
        changes.ipAddress = k.address;
        EXPECT_FALSE(settle(provider.updatePosTerminal(provider.posTerminals().first().copyWith(changes), &view)).isEmpty());
        EXPECT_EQ(provider.error(), k.shown);
        EXPECT_EQ(shown.last(), k.shown);
        EXPECT_FALSE(provider.isLoading());
    }
    AppLocalizations::setActive("fr");
    // Refusing to deactivate the server has no specific mapping, so the generic French text is
    // shown.
    EXPECT_FALSE(settle(provider.togglePosActivation(server, false, &view)).isEmpty());
    EXPECT_EQ(shown.last(), "Une erreur s'est produite");
    // With false as its second argument, the invalid-address text maps to the generic English
    // message.
    EXPECT_EQ(PosProvider::mapErrorToMessage("Invalid IP address: x", false), "An error occurred");

    // Success shows the success text and reloads the whole list, dropping the earlier "CAISSE"
    // filter.
    EXPECT_TRUE(settle(provider.togglePosActivation(till, false, &view)).isEmpty());
    EXPECT_EQ(shown.last(), "Terminal POS désactivé avec succès");
    EXPECT_EQ(provider.posTerminals().size(), 2);  // the filter is dropped
    EXPECT_FALSE(provider.posTerminals().last().isActive);
    AppLocalizations::setActive("en");

    // Reads the terminal's machine name.
    QFuture<void> named = provider.setMachineName(till);
    EXPECT_TRUE(settle(named).isEmpty());
    EXPECT_EQ(provider.machineName(), "CAISSE-2");
    // An unknown id fails and leaves the earlier value unchanged.
    EXPECT_FALSE(settle(provider.setMachineName(424242)).isEmpty());
    EXPECT_EQ(provider.machineName(), "CAISSE-2");
    QFuture<QList<PosTerminalSession>> history = provider.loadSessionHistory(till);
    EXPECT_TRUE(waitFor([&] { return history.isFinished(); }, 5000));
    // The till has no sessions, so the history is empty.
    EXPECT_TRUE(history.result().isEmpty());
}
