/*
 * Drives the developer database screen and its password gate against a real test database. The
 * fixture resets the DeveloperAccess singleton and stores a hash of a known password in
 * InstallationSettings. It also recreates a dev_items table whose two rows cover quotes, numerics,
 * dates, JSONB, NULLs and booleans. The tests check the gate's exact comparison and retry delay,
 * the SQL runner's grid, messages and rollback on close, and table backup and restore through
 * injected file dialogs, which TearDown clears.
 */
#include "features/devtools/screens/dev_db_screen.h"

#include "core/config/installation_settings.h"
#include "features/devtools/services/dev_db_session.h"
#include "features/devtools/services/developer_access.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class DevToolsTest : public DatabaseTest
{
protected:
    // The hash setting and the dev_items table are rebuilt before every test, so no test depends
    // on another's leftovers.
    void SetUp() override
    {
        // The singleton keeps failure timing and unlock state across tests, so it is reset before
        // the new hash is stored.
        DeveloperAccess::instance().resetForTesting();
        InstallationSettings::instance().setValue(DeveloperAccess::kSettingKey,
                                                  DeveloperAccess::hashPassword(QStringLiteral("Dev-Pass-1"), 1000));
        auto c = connection();
        // Dropped and recreated each time so ids restart at 1, and rows from earlier inserts or
        // restores never carry over.
        c->execute(QStringLiteral("DROP TABLE IF EXISTS dev_items"));
        c->execute(QStringLiteral("CREATE TABLE dev_items (id SERIAL PRIMARY KEY, label TEXT NOT NULL, price NUMERIC(12,2), "
                                  "made DATE, meta JSONB, gone BOOLEAN)"));
        // Row 1 holds a label with double quotes, a two-decimal price and nested JSON. Row 2 is
        // NULL in every nullable column, which gives the grid's NULL text and the backup
        // round-trip something to show.
        c->execute(QStringLiteral("INSERT INTO dev_items (label, price, made, meta, gone) VALUES "
                                  "('a \"quoted\" one', 12.50, '2025-03-05', '{\"k\": [1, 2]}', false), "
                                  "('b', NULL, NULL, NULL, true)"));
    }
    // The dialog hooks are static and capture test locals by reference, so they are cleared before
    // those locals go out of scope.
    void TearDown() override { DevDbScreen::setDialogsForTesting({}, {}, {}); }
};

TEST_F(DevToolsTest, GateComparesTheSaltedHashAndSlowsDownGuessing)
{
    DeveloperGateDialog gate;
    gate.show();
    auto* field = gate.findChild<QLineEdit*>(QStringLiteral("developerPassword"));
    auto* error = gate.findChild<QLabel*>(QStringLiteral("developerPasswordError"));
    // Only the letter case differs from the stored password, so the gate must reject it, clear the
    // field and show the error.
    field->setText(QStringLiteral("dev-pass-1"));  // another letter case
    gate.submit();
    EXPECT_EQ(gate.result(), QDialog::Rejected);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(error->text(), QStringLiteral("Incorrect password"));
    // Within the wait after a failure even the right password is not taken.
    field->setText(QStringLiteral("Dev-Pass-1"));
    // This is submitted inside the delay started by the failure above, so even the right password
    // is not accepted yet.
    gate.submit();
    EXPECT_NE(gate.result(), QDialog::Accepted);
    EXPECT_GT(DeveloperAccess::instance().waitMs(), 0);
    // Sleeps out the remaining delay plus a 20 ms margin before the next try.
    QTest::qWait(int(DeveloperAccess::instance().waitMs()) + 20);
    // Surrounding spaces do not stop a match; this attempt is accepted.
    field->setText(QStringLiteral("  Dev-Pass-1 "));
    gate.submit();
    EXPECT_EQ(gate.result(), QDialog::Accepted);
    // A successful unlock is handed out once; the second call finds it already taken.
    EXPECT_TRUE(DeveloperAccess::instance().takeUnlock());
    EXPECT_FALSE(DeveloperAccess::instance().takeUnlock());

    // Without a stored hash nothing opens the gate.
    InstallationSettings::instance().setValue(DeveloperAccess::kSettingKey, QString());
    // With an empty stored hash and fresh state, even the formerly correct password is rejected.
    DeveloperAccess::instance().resetForTesting();
    EXPECT_EQ(DeveloperAccess::instance().attempt(QStringLiteral("Dev-Pass-1")), DeveloperAccess::Outcome::Rejected);
}

TEST_F(DevToolsTest, SqlRunnerShowsRowsMessagesAndErrorsAndRollsBackOnClose)
{
    // Held in a unique_ptr so the screen can be destroyed mid-test, which lets the test check what
    // closing does to an open transaction.
    auto screen = std::make_unique<DevDbScreen>();
    screen->resize(1000, 760);
    screen->show();
    screen->tabs()->setCurrentIndex(2);
    auto* editor = screen->findChild<QPlainTextEdit*>(QStringLiteral("sqlEditor"));
    auto* run = screen->findChild<QPushButton*>(QStringLiteral("sqlRun"));
    auto* message = screen->findChild<QLabel*>(QStringLiteral("sqlMessage"));
    auto* error = screen->findChild<QLabel*>(QStringLiteral("sqlError"));
    auto* grid = screen->findChild<QTableView*>(QStringLiteral("sqlGrid"));
    // Run stays disabled while a statement is in flight. Waiting up to 15 s for it to re-enable is
    // how the helper knows the result has arrived.
    auto runSql = [&](const QString& sql) {
        editor->setPlainText(sql);
        run->click();
        return waitFor([&] { return run->isEnabled(); }, 15000);
    };
    ASSERT_TRUE(runSql(QStringLiteral("SELECT label, price FROM dev_items ORDER BY id")));
    EXPECT_EQ(message->text(), QStringLiteral("2 row(s) returned."));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("col2"));
    // Row 2's NULL price is shown as the text NULL, not as an empty cell.
    EXPECT_EQ(grid->model()->index(1, 1).data().toString(), QStringLiteral("NULL"));
    EXPECT_TRUE(grid->isVisibleTo(screen.get()));
    QTest::qWait(30);
    screen->grab().save(QStringLiteral("/tmp/h7_dev_sql.png"));

    // When a query returns no rows, the success message replaces the row count and the grid is
    // hidden.
    ASSERT_TRUE(runSql(QStringLiteral("SELECT 1 WHERE false")));
    EXPECT_EQ(message->text(), QStringLiteral("Query executed successfully. No rows returned."));
    EXPECT_FALSE(grid->isVisibleTo(screen.get()));
    // "@" is plain SQL here, not a parameter.
    ASSERT_TRUE(runSql(QStringLiteral("SELECT 'a@b' AS mail")));
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("a@b"));
    // A database error shows in the error label with the server's message, which names the missing
    // table.
    ASSERT_TRUE(runSql(QStringLiteral("SELECT * FROM no_such_table")));
    EXPECT_TRUE(error->isVisibleTo(screen.get()));
    EXPECT_TRUE(error->text().contains(QLatin1String("no_such_table")));

    // A transaction left open by a typed statement is undone when the tools close.
    ASSERT_TRUE(runSql(QStringLiteral("BEGIN")));
    // After the typed BEGIN, this insert stays uncommitted on the screen's own session.
    ASSERT_TRUE(runSql(QStringLiteral("INSERT INTO dev_items (label) VALUES ('uncommitted')")));
    // Destroying the screen must end that transaction. The poll waits until no session on this
    // database is idle in transaction, then the uncommitted row must be gone.
    screen.reset();
    EXPECT_TRUE(waitFor([&] {
        return connection()->execute(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE state LIKE 'idle in transaction%' "
                                                    "AND datname = current_database()")).scalar().toInt() == 0;
    }, 10000));
    EXPECT_EQ(connection()->execute(QStringLiteral("SELECT COUNT(*) FROM dev_items WHERE label = 'uncommitted'")).scalar().toInt(), 0);
}

TEST_F(DevToolsTest, TableBackupRestoresRowsAndMovesTheSequencePastThem)
{
    // Both dialogs return the same temporary path, so restore reads exactly what backup wrote. The
    // save hook also records the name the screen proposes, and the confirm hook always agrees.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tables.json"));
    QString proposed;
    DevDbScreen::setDialogsForTesting(
        [&](QWidget*, const QString& name) -> std::optional<QString> { proposed = name; return file; },
        [&](QWidget*) -> std::optional<QString> { return file; },
        [](QWidget*, const QString&, const QString&) { return true; });
    DevDbScreen screen;
    screen.resize(1000, 760);
    screen.show();
    auto* list = screen.findChild<QListView*>(QStringLiteral("tablesList"));
    auto* status = screen.findChild<QLabel*>(QStringLiteral("tablesStatus"));
    auto* backup = screen.findChild<QPushButton*>(QStringLiteral("tablesBackup"));
    auto* restore = screen.findChild<QPushButton*>(QStringLiteral("tablesRestore"));
    // The table list fills asynchronously, and the backup button must be visible before it is
    // clicked.
    ASSERT_TRUE(waitFor([&] { return list->model()->rowCount() > 0 && backup->isVisibleTo(&screen); }, 15000));
    // With no table selected, backup is refused with a status that is not ok.
    backup->click();
    EXPECT_EQ(status->property("message").toString(), QStringLiteral("Select at least one table."));
    EXPECT_FALSE(status->property("ok").toBool());
    // Selects only the dev_items row by clicking the centre of its visual rectangle.
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        if (index.data().toString() == QLatin1String("dev_items")) QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    }
    backup->click();
    ASSERT_TRUE(waitFor([&] { return backup->isEnabled() && status->property("message").toString().contains(QLatin1String("Backup saved")); }, 15000))
        << status->text().toStdString();
    QTest::qWait(30);
    screen.grab().save(QStringLiteral("/tmp/h7_dev_tables.png"));
    // The proposed file name has a fixed prefix and no colons, since colons are not allowed in
    // Windows file names.
    EXPECT_TRUE(proposed.startsWith(QLatin1String("quillmark_tables_")));
    EXPECT_FALSE(proposed.contains(QLatin1Char(':')));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QJsonObject document = QJsonDocument::fromJson(saved.readAll()).object();
    saved.close();
    EXPECT_EQ(document.value(QStringLiteral("meta")).toObject().value(QStringLiteral("tool")).toString(), QStringLiteral("Quillmark DevDbManager"));
    // Rows sit under data, keyed by table name. The NUMERIC keeps its two decimals as a string,
    // and the JSONB column stays a nested object rather than a string.
    const QJsonArray rows = document.value(QStringLiteral("data")).toObject().value(QStringLiteral("dev_items")).toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).toObject().value(QStringLiteral("price")).toString(), QStringLiteral("12.50"));
    EXPECT_EQ(rows.at(0).toObject().value(QStringLiteral("meta")).toObject().value(QStringLiteral("k")).toArray().size(), 2);

    auto c = connection();
    // The snapshot is taken before the delete so the test can prove restore changes data and not
    // structure.
    const QString before = TestDatabase::schemaSnapshot(*c);
    c->execute(QStringLiteral("DELETE FROM dev_items"));
    // Rewinds the id sequence so its next value is 1. If restore did not move the sequence, the
    // later insert would collide with restored id 1.
    c->execute(QStringLiteral("SELECT setval(pg_get_serial_sequence('dev_items', 'id'), 1, false)"));
    restore->click();
    ASSERT_TRUE(waitFor([&] { return restore->isEnabled() && status->property("message").toString().contains(QLatin1String("Restore complete")); }, 15000))
        << status->text().toStdString();
    EXPECT_EQ(status->property("message").toString(), QStringLiteral("✅ Restore complete for: dev_items"));
    EXPECT_EQ(TestDatabase::schemaSnapshot(*c), before);
    EXPECT_EQ(c->execute(QStringLiteral("SELECT label FROM dev_items WHERE id = 1")).scalar().toString(), QStringLiteral("a \"quoted\" one"));
    // A new row gets an id past the restored ones instead of a duplicate key.
    EXPECT_EQ(c->execute(QStringLiteral("INSERT INTO dev_items (label) VALUES ('new') RETURNING id")).scalar().toInt(), 3);

    // A file whose rows break a constraint leaves the table as it was.
    QFile broken(file);
    broken.open(QIODevice::WriteOnly);
    // label is NOT NULL, so this row fails and the restore must roll back. The three rows present
    // before it remain.
    broken.write(R"({"data": {"dev_items": [{"id": 1, "label": null}]}})");
    broken.close();
    restore->click();
    ASSERT_TRUE(waitFor([&] { return restore->isEnabled() && status->property("message").toString().contains(QLatin1String("Restore failed")); }, 15000));
    EXPECT_EQ(c->execute(QStringLiteral("SELECT COUNT(*) FROM dev_items")).scalar().toInt(), 3);
}

}  // namespace
