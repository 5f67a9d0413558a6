/*
 * Checks that the not-activated screen keeps the current terminal unset while this machine's
 * pos_terminals row is inactive, and hands the terminal on once the row is switched on. SetUp sets
 * the machine name and clears the current terminal, and TearDown undoes both so that later tests
 * start with no terminal. The test runs checkStatus twice, with an UPDATE between the two runs. It
 * expects the terminal id, the auto-check flag and the activated signal to change only after the
 * second check.
 */
#include "features/pos/providers/pos_provider.h"
#include "features/pos/screens/device_not_activated_screen.h"
#include "support/test_database.h"
#include "support/wait_for.h"
#include "ui/routing/current_terminal.h"

#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

class DeviceNotActivatedScreenTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // Matches the windows_machine_name given to the inactive row that the test inserts.
        qputenv("COMPUTERNAME", "CAISSE-NEUVE");
        CurrentTerminal::set(std::nullopt);
    }
    void TearDown() override
    {
        qunsetenv("COMPUTERNAME");
        CurrentTerminal::set(std::nullopt);
    }
};

TEST_F(DeviceNotActivatedScreenTest, TheActivationHandsTheTerminalToTheLogin)
{
    auto c = connection();
    // This active row belongs to another machine, so the first check must not take it as this
    // machine's terminal.
    c->execute("INSERT INTO pos_terminals (ip_address, windows_machine_name, is_active) VALUES ('10.0.0.1', 'SERVER', TRUE)");
    const qint64 id = c->execute("INSERT INTO pos_terminals (ip_address, windows_machine_name, is_active) "
                                 "VALUES ('127.0.0.2', 'CAISSE-NEUVE', FALSE) RETURNING id")
                          .scalar()
                          .toLongLong();
    PosProvider provider;
    DeviceNotActivatedScreen screen(provider);
    QSignalSpy activated(&screen, &DeviceNotActivatedScreen::activated);

    // Still switched off: the check answers later and nothing moves on.
    screen.checkStatus();
    // checkStatus returns before its answer arrives, and the check-now button stays disabled until
    // the answer comes.
    EXPECT_TRUE(screen.isChecking());
    EXPECT_FALSE(screen.findChild<QPushButton*>("checkNow")->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !screen.isChecking(); }, 4000));
    EXPECT_FALSE(CurrentTerminal::id().has_value());

    // Switching the row on between the two checks is the change the second check must pick up.
    c->execute("UPDATE pos_terminals SET is_active = TRUE WHERE id = @id", {{"id", id}});
    screen.checkStatus();
    ASSERT_TRUE(waitFor([&] { return !screen.isChecking(); }, 4000));
    EXPECT_EQ(CurrentTerminal::id(), std::optional<qint64>(id));
    EXPECT_FALSE(screen.autoCheck());
    EXPECT_TRUE(waitFor([&] { return activated.count() == 1; }, 4000));
}
