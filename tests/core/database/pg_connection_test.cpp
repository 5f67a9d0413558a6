/*
 * Runs PgConnection against the suite's live server through DatabaseTest's connection(). It checks
 * how each kind of value is bound and decoded, that values travel as parameters, that errors carry
 * the server's SQLSTATE, and how transaction() commits, rolls back and nests as a savepoint.
 * Further tests cover scripts, the per-statement timeout, and the commands PgConnection holds back
 * inside a transaction, such as BEGIN and SAVEPOINT, until the next statement goes out, including
 * statements prepared in that same round trip.
 */
#include "core/database/pg_connection.h"
#include "support/test_database.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <libpq-fe.h>
#include <gtest/gtest.h>

// Gives each test the suite's database through connection().
class PgConnectionTest : public DatabaseTest {};

TEST_F(PgConnectionTest, BindsAndDecodesEachKindOfValue)
{
    auto c = connection();
    // The 589 milliseconds check that a timestamp keeps its sub-second part on the way in and
    // back.
    const QDateTime when(QDate(2025, 3, 14), QTime(9, 26, 53, 589));
    // Casts in the SQL fix each parameter's server type; the jsonb, json, array and bytea literals
    // test decoding of values that were never bound.
    const QueryResult r = c->execute(QStringLiteral(
        "SELECT @n::int AS n, @big::bigint AS big, @f::double precision AS f, 12.50::numeric(10,2) AS num, "
        "@b::boolean AS b, @t::text AS t, @d::date AS d, @ts::timestamp AS ts, @nul::text AS nul, "
        "'{\"a\": 1, \"b\": [true, null]}'::jsonb AS j, '[1, 2]'::json AS jl, "
        "ARRAY[1, 2, 3] AS ints, ARRAY['a b', NULL, 'c\"d'] AS texts, "
        "ARRAY[1.5, 2.5]::double precision[] AS dbls, @arr::int[] AS bound_ints, "
        "decode('00ff', 'hex') AS bytes, @blob::bytea AS blob"),
        {{"n", 42}, {"big", qlonglong(9000000000LL)}, {"f", 1.25}, {"b", true},
         {"t", QString::fromUtf8("dinars « DA » ١")}, {"d", QDate(2025, 1, 31)}, {"ts", when},
         {"nul", QVariant()}, {"arr", QVariantList{4, 5}}, {"blob", QByteArray("\x01\x00\x02", 3)}});
    const QVariantMap row = r.first();
    EXPECT_EQ(row["n"].toInt(), 42);
    EXPECT_EQ(row["big"].toLongLong(), 9000000000LL);
    EXPECT_DOUBLE_EQ(row["f"].toDouble(), 1.25);
    // numeric decodes to a Double, so 12.50 comes back as 12.5.
    EXPECT_EQ(row["num"].typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(row["num"].toDouble(), 12.5);
    EXPECT_EQ(row["b"].typeId(), QMetaType::Bool);
    EXPECT_TRUE(row["b"].toBool());
    EXPECT_EQ(row["t"].toString(), QString::fromUtf8("dinars « DA » ١"));
    EXPECT_EQ(row["d"].toDate(), QDate(2025, 1, 31));
    EXPECT_EQ(row["ts"].toDateTime(), when);
    EXPECT_TRUE(row["nul"].isNull());
    // jsonb objects decode to maps and json arrays to lists, nested values included.
    EXPECT_EQ(row["j"].toMap()["a"].toInt(), 1);
    EXPECT_EQ(row["j"].toMap()["b"].toList().size(), 2);
    EXPECT_EQ(row["jl"].toList(), (QVariantList{1, 2}));
    EXPECT_EQ(row["ints"].toList(), (QVariantList{1, 2, 3}));
    const QVariantList texts = row["texts"].toList();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0].toString(), "a b");
    // A NULL array element decodes to a null QVariant, distinct from an empty string, and the
    // quote inside c"d survives the array text.
    EXPECT_TRUE(texts[1].isNull());
    EXPECT_EQ(texts[2].toString(), "c\"d");
    EXPECT_EQ(row["dbls"].toList(), (QVariantList{1.5, 2.5}));
    EXPECT_EQ(row["bound_ints"].toList(), (QVariantList{4, 5}));
    EXPECT_EQ(row["bytes"].toByteArray(), QByteArray("\x00\xff", 2));
    EXPECT_EQ(row["blob"].toByteArray(), QByteArray("\x01\x00\x02", 3));
}

TEST_F(PgConnectionTest, ValuesAreBoundNeverSpliced)
{
    auto c = connection();
    c->execute(QStringLiteral("CREATE TABLE bind_check (id serial PRIMARY KEY, name text, qty integer, at timestamp)"));
    // If this text were pasted into the SQL, the quote would end the literal and drop the table;
    // bound as a value, it is stored exactly as written.
    const QString hostile = QStringLiteral("x'); DROP TABLE bind_check; --");
    const QueryResult inserted = c->execute(
        QStringLiteral("INSERT INTO bind_check (name, qty, at) VALUES (@name, @qty, @at) RETURNING id"),
        {{"name", hostile}, {"qty", 3}, {"at", QStringLiteral("2025-03-14T09:00:00")}});
    EXPECT_EQ(inserted.affectedRows, 1);
    // A QVariantList binds as an array, so ANY(@ids) matches the returned id.
    const QueryResult found = c->execute(QStringLiteral("SELECT name FROM bind_check WHERE id = ANY(@ids)"),
                                         {{"ids", QVariantList{inserted.scalar()}}});
    EXPECT_EQ(found.scalar().toString(), hostile);
    // A placeholder with no value in the map throws SqlError.
    EXPECT_THROW(c->execute(QStringLiteral("SELECT @missing"), {}), SqlError);
}

TEST_F(PgConnectionTest, ErrorsCarryTheServerCode)
{
    auto c = connection();
    c->execute(QStringLiteral("CREATE TABLE uniq_check (code text UNIQUE)"));
    c->execute(QStringLiteral("INSERT INTO uniq_check VALUES ('A')"));
    try {
        c->execute(QStringLiteral("INSERT INTO uniq_check VALUES ('A')"));
        FAIL() << "duplicate accepted";
    } catch (const SqlError& e) {
        // A duplicate key is recognised as a unique violation, and the text includes SQLSTATE
        // 23505.
        EXPECT_TRUE(e.isUniqueViolation());
        EXPECT_TRUE(e.text().contains("23505"));
    }
    try {
        c->execute(QStringLiteral("SELECT * FROM no_such_table"));
        FAIL();
    } catch (const SqlError& e) {
        // sqlState() gives the server's code alone, while the text carries the server's message.
        EXPECT_EQ(e.sqlState(), "42P01");
        EXPECT_TRUE(e.text().contains("does not exist"));
    }
}

TEST_F(PgConnectionTest, TransactionsCommitOrRollBackWhole)
{
    auto c = connection();
    c->execute(QStringLiteral("CREATE TABLE tx_check (v integer)"));
    // The second insert fails, so transaction() rolls back the first and rethrows; afterwards no
    // transaction is open and the table is empty.
    EXPECT_THROW(c->transaction([](PgConnection& t) {
        t.execute(QStringLiteral("INSERT INTO tx_check VALUES (1)"));
        t.execute(QStringLiteral("INSERT INTO tx_check VALUES ('not a number')"));
    }), SqlError);
    EXPECT_FALSE(c->inTransaction());
    EXPECT_EQ(c->execute(QStringLiteral("SELECT COUNT(*) FROM tx_check")).scalar().toInt(), 0);

    // A failure swallowed inside the work must not pass for a commit.
    EXPECT_THROW(c->transaction([](PgConnection& t) {
        t.execute(QStringLiteral("INSERT INTO tx_check VALUES (2)"));
        // The caught division by zero still leaves the server's transaction failed, so
        // transaction() throws and row 2 is gone.
        try { t.execute(QStringLiteral("SELECT 1/0")); } catch (const SqlError&) {}
    }), SqlError);
    EXPECT_EQ(c->execute(QStringLiteral("SELECT COUNT(*) FROM tx_check")).scalar().toInt(), 0);

    // transaction() returns what the work returns; the count inside sees the work's own two rows.
    const int n = c->transaction([](PgConnection& t) {
        t.execute(QStringLiteral("INSERT INTO tx_check VALUES (3), (4)"));
        return t.execute(QStringLiteral("SELECT COUNT(*) FROM tx_check")).scalar().toInt();
    });
    EXPECT_EQ(n, 2);
}

TEST_F(PgConnectionTest, ATransactionInsideATransactionIsASavepointOfIt)
{
    auto c = connection();
    c->execute(QStringLiteral("CREATE TABLE nested_check (v integer)"));
    const auto count = [&] { return c->execute(QStringLiteral("SELECT COUNT(*) FROM nested_check")).scalar().toInt(); };

    // The inner failure undoes the inner rows only; the outer goes on.
    c->transaction([&](PgConnection& t) {
        t.execute(QStringLiteral("INSERT INTO nested_check VALUES (1)"));
        // Inside an open transaction, transaction() works through a savepoint: the failing inner
        // work rolls back to it, taking row 2 with it while row 1 stays.
        EXPECT_THROW(t.transaction([](PgConnection& u) {
            u.execute(QStringLiteral("INSERT INTO nested_check VALUES (2)"));
            u.execute(QStringLiteral("SELECT 1/0"));
        }), SqlError);
        const int inner = t.transaction([](PgConnection& u) {
            u.execute(QStringLiteral("INSERT INTO nested_check VALUES (3)"));
            return 3;
        });
        EXPECT_EQ(inner, 3);
    });
    // Rows 1 and 3 were committed by the outer transaction.
    EXPECT_EQ(count(), 2);

    // A finished inner transaction is not committed on its own: the outer
    // failure takes it back too.
    EXPECT_THROW(c->transaction([&](PgConnection& t) {
        t.transaction([](PgConnection& u) { u.execute(QStringLiteral("INSERT INTO nested_check VALUES (4)")); });
        // The exception is not an SqlError; it still reaches the caller with its own type after
        // the rollback, and row 4 goes with it.
        throw std::runtime_error("later step failed");
    }), std::runtime_error);
    EXPECT_FALSE(c->inTransaction());
    EXPECT_EQ(count(), 2);
}

TEST_F(PgConnectionTest, ScriptsAndTimeouts)
{
    auto c = connection();
    // The semicolons inside the dollar-quoted body and inside 'a;b' do not split the script, so
    // the function is created whole and returns a;b.
    c->executeScript(QStringLiteral(
        "CREATE TABLE script_check (v text);\n"
        "CREATE FUNCTION script_fn() RETURNS text AS $$ BEGIN RETURN 'a;b'; END; $$ LANGUAGE plpgsql;\n"
        "INSERT INTO script_check SELECT script_fn();"));
    EXPECT_EQ(c->execute(QStringLiteral("SELECT v FROM script_check")).scalar().toString(), "a;b");

    QElapsedTimer timer;
    timer.start();
    // The third argument is a timeout in milliseconds: pg_sleep(5) is cancelled after 300 ms, and
    // the call throws well within 3 s.
    EXPECT_THROW(c->execute(QStringLiteral("SELECT pg_sleep(5)"), {}, 300), SqlError);
    EXPECT_LT(timer.elapsed(), 3000);
    // The connection stays usable after a cancelled statement.
    EXPECT_EQ(c->execute(QStringLiteral("SELECT 7")).scalar().toInt(), 7);
}

TEST_F(PgConnectionTest, HeldBackCommandsKeepTheirMeaning)
{
    auto c = connection();
    c->execute(QStringLiteral("CREATE TABLE held_check (v integer)"));

    // A BEGIN not sent yet is a transaction all the same; rolling it back
    // leaves the session idle.
    c->begin();
    EXPECT_TRUE(c->inTransaction());
    c->rollback();
    EXPECT_FALSE(c->inTransaction());
    EXPECT_EQ(c->execute(QStringLiteral("SELECT 1")).scalar().toInt(), 1);

    // Savepoints held back still mark their place: the work after one is
    // undone, the work before it stays.
    c->transaction([](PgConnection& t) {
        t.execute(QStringLiteral("INSERT INTO held_check VALUES (1)"));
        // SAVEPOINT is held back like BEGIN. The failed insert of 'x' into an integer column is
        // undone by ROLLBACK TO, and row 1 from before it stays.
        t.execute(QStringLiteral("SAVEPOINT part"));
        try { t.execute(QStringLiteral("INSERT INTO held_check VALUES ('x')")); } catch (const SqlError&) {}
        t.execute(QStringLiteral("ROLLBACK TO SAVEPOINT part"));
        t.execute(QStringLiteral("RELEASE SAVEPOINT part"));
        t.execute(QStringLiteral("SAVEPOINT second"));
        t.execute(QStringLiteral("INSERT INTO held_check VALUES (2)"));
        t.execute(QStringLiteral("RELEASE SAVEPOINT second"));
    });
    EXPECT_EQ(c->execute(QStringLiteral("SELECT string_agg(v::text, ',' ORDER BY v) FROM held_check")).scalar(),
              QVariant(QStringLiteral("1,2")));

    // A held-back command that fails fails the call that sends it: a
    // release of an unknown savepoint never lets the commit pass.
    EXPECT_THROW(c->transaction([](PgConnection& t) {
        t.execute(QStringLiteral("INSERT INTO held_check VALUES (3)"));
        // The server rejects the release of a savepoint never set; that error ends the
        // transaction, so row 3 is rolled back and the count stays 2.
        t.execute(QStringLiteral("RELEASE SAVEPOINT never_set"));
    }), SqlError);
    EXPECT_FALSE(c->inTransaction());
    EXPECT_EQ(c->execute(QStringLiteral("SELECT COUNT(*) FROM held_check")).scalar().toInt(), 2);

    // Outside a transaction nothing is held back: the server's error comes
    // at once, and a script or the raw handle gets what was held first.
    EXPECT_THROW(c->execute(QStringLiteral("SAVEPOINT alone")), SqlError);
    c->begin();
    // executeScript sends the held BEGIN first, so libpq's own status shows a transaction open.
    c->executeScript(QStringLiteral("INSERT INTO held_check VALUES (4);"));
    EXPECT_EQ(PQtransactionStatus(c->handle()), PQTRANS_INTRANS);
    c->rollback();
    EXPECT_EQ(c->execute(QStringLiteral("SELECT COUNT(*) FROM held_check")).scalar().toInt(), 2);
    c->begin();
    // Reaching the raw handle also sends the held BEGIN, and after the rollback libpq reports the
    // session idle.
    EXPECT_EQ(PQtransactionStatus(c->handle()), PQTRANS_INTRANS);
    c->rollback();
    EXPECT_EQ(PQtransactionStatus(c->handle()), PQTRANS_IDLE);
}

TEST_F(PgConnectionTest, StatementsPreparedAfterAHeldBackSavepointStayInsideIt)
{
    auto c = connection();
    c->execute(QStringLiteral("CREATE TABLE prepared_check (v integer)"));

    // The first use of a statement prepares it in the same round trip as the
    // savepoint held back before it: a statement that cannot be prepared (a
    // missing table) is undone by that savepoint like any failed statement,
    // and the transaction goes on.
    c->transaction([](PgConnection& t) {
        // Row 1 goes in through the prepared path before any savepoint.
        t.executePrepared(QStringLiteral("INSERT INTO prepared_check VALUES (@v)"), {{QStringLiteral("v"), 1}});
        t.execute(QStringLiteral("SAVEPOINT optional_part"));
        // The missing table makes the prepare itself fail. Because the savepoint went out in the
        // same round trip, the ROLLBACK TO below undoes the failure and the transaction goes on.
        EXPECT_THROW(t.executePrepared(QStringLiteral("INSERT INTO no_such_table VALUES (@v)"),
                                       {{QStringLiteral("v"), 2}}),
                     SqlError);
        t.execute(QStringLiteral("ROLLBACK TO SAVEPOINT optional_part"));
        t.execute(QStringLiteral("RELEASE SAVEPOINT optional_part"));
        t.execute(QStringLiteral("SAVEPOINT second_part"));
        // With v = 3 this stores 13, so the table reads 1,13.
        t.executePrepared(QStringLiteral("INSERT INTO prepared_check VALUES (@v + 10)"), {{QStringLiteral("v"), 3}});
        t.execute(QStringLiteral("RELEASE SAVEPOINT second_part"));
    });
    EXPECT_EQ(c->execute(QStringLiteral("SELECT string_agg(v::text, ',' ORDER BY v) FROM prepared_check")).scalar(),
              QVariant(QStringLiteral("1,13")));

    // Prepared once, the statement runs again, with or without a savepoint
    // before it, and inside a transaction that is rolled back.
    for (int round = 0; round < 3; ++round) {
        c->transaction([&](PgConnection& t) {
            // Only round 1 sets a savepoint, so the same prepared statement runs once with one and
            // twice without, storing 30, 31 and 32.
            if (round == 1) t.execute(QStringLiteral("SAVEPOINT again"));
            t.executePrepared(QStringLiteral("INSERT INTO prepared_check VALUES (@v + 10)"),
                              {{QStringLiteral("v"), 20 + round}});
            if (round == 1) t.execute(QStringLiteral("RELEASE SAVEPOINT again"));
        });
    }
    // The caller's own SqlError rolls the transaction back, so the 109 from v = 99 is never
    // stored.
    EXPECT_THROW(c->transaction([](PgConnection& t) {
        t.execute(QStringLiteral("SAVEPOINT doomed"));
        t.executePrepared(QStringLiteral("INSERT INTO prepared_check VALUES (@v + 10)"), {{QStringLiteral("v"), 99}});
        throw SqlError(QStringLiteral("caller gives up"));
    }), SqlError);
    EXPECT_EQ(c->execute(QStringLiteral("SELECT string_agg(v::text, ',' ORDER BY v) FROM prepared_check")).scalar(),
              QVariant(QStringLiteral("1,13,30,31,32")));
}
