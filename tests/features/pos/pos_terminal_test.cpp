/*
 * Tests how PosTerminal and PosTerminalSession are read from row maps, along with the
 * display-name, copy and machine-name trimming helpers. localRow gives a row shaped like a local
 * database result: typed values, with a null QVariant for each absent optional. fromMap must also
 * accept timestamps as text and default the flags when they are missing, and it must throw
 * std::invalid_argument when a field has the wrong kind. The tests also require displayName to
 * fall back to the machine name, and copyWith to change only the fields it is given.
 */
#include "core/platform/windows_machine_identity.h"
#include "features/pos/models/pos_terminal.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

QVariantMap localRow()
{
    return {{"id", 4}, {"ip_address", "192.168.1.20"}, {"windows_machine_name", "CAISSE-PC"},
            {"pos_name", "Caisse 1"}, {"depot_id", 2}, {"is_active", false}, {"is_server", true},
            {"current_user_id", QVariant()}, {"created_at", QDateTime(QDate(2024, 5, 1), QTime(9, 30))},
            {"last_active_at", QVariant()}};
}

}  // namespace

TEST(PosTerminal, ReadsLocalAndHostedRows)
{
    // Each field comes from its typed value, and each null QVariant becomes nullopt.
    const PosTerminal local = PosTerminal::fromMap(localRow());
    EXPECT_EQ(local.id, 4);
    EXPECT_EQ(local.posName, "Caisse 1");
    EXPECT_EQ(local.depotId, 2);
    EXPECT_FALSE(local.isActive);
    EXPECT_TRUE(local.isServer);
    EXPECT_FALSE(local.currentUserId.has_value());
    EXPECT_FALSE(local.lastActiveAt.has_value());
    // Equality compares by value, so two parses of the same row are equal.
    EXPECT_EQ(PosTerminal::fromMap(localRow()), local);

    // A hosted row: texts for the times, flags left out.
    const PosTerminal hosted = PosTerminal::fromMap({{"id", 7}, {"ip_address", "10.0.0.1"},
                                                     {"windows_machine_name", "PC-2"},
                                                     {"created_at", "2024-05-01T09:30:00.123456"},
                                                     {"last_active_at", "2024-05-02 10:00:00"}});
    // When the flags are missing, the terminal defaults to active and not a server.
    EXPECT_TRUE(hosted.isActive);
    EXPECT_FALSE(hosted.isServer);
    // The fraction .123456 is kept to milliseconds only, giving 123 ms; the space-separated form
    // of the last-active time is accepted as well.
    EXPECT_EQ(hosted.createdAt, QDateTime(QDate(2024, 5, 1), QTime(9, 30, 0, 123)));
    EXPECT_EQ(hosted.lastActiveAt, QDateTime(QDate(2024, 5, 2), QTime(10, 0)));

    // Each swapped value must throw: the id as text, a null or unparseable created_at, and a
    // numeric machine name.
    for (const auto& [key, value] : {std::pair<QString, QVariant>{"id", "4"}, {"created_at", QVariant()},
                                     {"created_at", "yesterday"}, {"windows_machine_name", 12}}) {
        QVariantMap row = localRow();
        row.insert(key, value);
        EXPECT_THROW(PosTerminal::fromMap(row), std::invalid_argument) << key.toStdString();
    }
}

TEST(PosTerminal, DisplayNameFallsBackToTheMachineName)
{
    PosTerminal terminal = PosTerminal::fromMap(localRow());
    // Null, empty and space-only names fall back to the machine name; any other name is shown
    // trimmed.
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, "CAISSE-PC"}, {"", "CAISSE-PC"}, {"   ", "CAISSE-PC"}, {"  Caisse 2 ", "Caisse 2"}};
    for (const auto& [name, shown] : cases) {
        terminal.posName = name;
        EXPECT_EQ(terminal.displayName(), shown);
    }
}

TEST(PosTerminal, CopyWithReplacesOnlyWhatIsGiven)
{
    PosTerminal terminal = PosTerminal::fromMap(localRow());
    // Gives lastActiveAt a value, so the whole-object comparison below also shows it is kept.
    terminal.lastActiveAt = QDateTime(QDate(2024, 6, 1), QTime(8, 0));
    PosTerminalChanges rename;
    rename.posName = "Comptoir";
    const PosTerminal renamed = terminal.copyWith(rename);
    EXPECT_EQ(renamed.posName, "Comptoir");
    PosTerminal expected = terminal;
    expected.posName = "Comptoir";
    // Comparing whole objects confirms that posName is the only field that changed.
    EXPECT_EQ(renamed, expected);

    PosTerminalChanges touched;
    touched.lastActiveAt = QDateTime(QDate(2024, 6, 2), QTime(8, 0));
    // lastActiveAt can be replaced too, and equality notices the difference.
    EXPECT_NE(terminal.copyWith(touched), terminal);
}

TEST(PosTerminalSession, OpenSessionAndOptionalUsername)
{
    // A null logout_at makes the session open, and a missing username key leaves username empty.
    const PosTerminalSession open = PosTerminalSession::fromMap(
        {{"id", 1}, {"pos_id", 5}, {"user_id", 2}, {"login_at", "2024-05-01T09:00:00"}, {"logout_at", QVariant()}});
    EXPECT_TRUE(open.isOpen());
    EXPECT_FALSE(open.username.has_value());
    const PosTerminalSession closed = PosTerminalSession::fromMap(
        {{"id", 2}, {"pos_id", 5}, {"user_id", 3}, {"login_at", QDateTime(QDate(2024, 5, 1), QTime(9, 0))},
         {"logout_at", QDateTime(QDate(2024, 5, 1), QTime(12, 0))}, {"username", "amina"}});
    EXPECT_FALSE(closed.isOpen());
    EXPECT_EQ(closed.username, "amina");
    // A pos_id given as text is refused.
    EXPECT_THROW(PosTerminalSession::fromMap({{"id", 1}, {"pos_id", "5"}, {"user_id", 2}, {"login_at", "2024-05-01"}}),
                 std::invalid_argument);
}

TEST(WindowsMachineName, TrimsAndTreatsBlankAsEmpty)
{
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, ""}, {"", ""}, {"   ", ""}, {"  CAISSE-PC \t", "CAISSE-PC"}};
    for (const auto& [value, trimmed] : cases) EXPECT_EQ(trimWindowsMachineName(value), trimmed);
}
