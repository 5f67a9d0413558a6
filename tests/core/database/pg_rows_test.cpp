/*
 * Tests PgRows and PgRow against a live test database, plus the timestamp parser on its own. A
 * query returns a PgRows that holds its rows: columns are found by alias, and rows are indexed or
 * iterated. Each PgRow reads a column by index. Strict typed readers throw std::invalid_argument
 * on NULL or on another kind, readers ending in Or return a fallback for NULL, and text readers
 * turn NULL into an empty text. Failed statements throw SqlError and leave the connection usable,
 * and a last test runs a search index script twice without changing the schema.
 */
#include "core/database/pg_connection.h"
#include "core/database/pg_rows.h"
#include "core/utils/assets.h"
#include "support/test_database.h"

#include <gtest/gtest.h>
#include <stdexcept>

// Uses the DatabaseTest fixture, which supplies connection().
class PgRowsTest : public DatabaseTest {};

TEST_F(PgRowsTest, ReadsEachKindByColumnIndex)
{
    auto c = connection();
    // The query mixes every kind the readers decode, an empty text, a NULL and a bound parameter:
    // @v takes the value 9 from the parameter list and is read back from column 10.
    const PgRows rows = c->query(
        "SELECT 7::int2 AS a, 42::int8 AS b, 2.5::float8 AS f, 12.75::numeric AS n, true AS t, "
        "'é \"x\"'::text AS s, ''::text AS e, NULL::text AS z, "
        "'2025-03-14 09:26:53.589793'::timestamp AS ts, '2025-03-14'::date AS d, @v::int4 AS p",
        {{"v", 9}});
    ASSERT_EQ(rows.size(), 1);
    ASSERT_EQ(rows.columnCount(), 11);
    // Column lookup is by alias and zero-based, so ts, the ninth alias, is 8; an unknown name
    // gives -1 from column while requireColumn throws for it.
    EXPECT_EQ(rows.column("ts"), 8);
    EXPECT_EQ(rows.column("nope"), -1);
    EXPECT_THROW(rows.requireColumn("nope"), std::invalid_argument);

    const PgRow row = rows[0];
    EXPECT_EQ(row.integer(0), 7);
    EXPECT_EQ(row.integer(1), 42);
    EXPECT_EQ(row.number(0), 7.0) << "an integer is a number too";
    EXPECT_EQ(row.number(2), 2.5);
    EXPECT_EQ(row.number(3), 12.75);
    EXPECT_TRUE(row.boolean(4));
    EXPECT_EQ(row.text(5), QString::fromUtf8("é \"x\""));
    EXPECT_TRUE(row.text(6).isEmpty());
    EXPECT_TRUE(row.isNull(7));
    // A NULL reads as an empty text from text, so only isNull or optionalText tell it apart from
    // the real empty string in column 6.
    EXPECT_TRUE(row.text(7).isEmpty());
    EXPECT_FALSE(row.optionalText(7).has_value());
    EXPECT_EQ(row.optionalText(6), QString());
    EXPECT_EQ(row.integer(10), 9);
    // The timestamp carries the microseconds 589793 but equals a QDateTime with 589 ms, so the
    // fraction is cut to milliseconds, not rounded.
    EXPECT_EQ(*row.dateTime(8), QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 589)));
    // A date column read through dateTime gives the start of that day.
    EXPECT_EQ(*row.dateTime(9), QDate(2025, 3, 14).startOfDay());
    EXPECT_EQ(row.value(8), c->execute("SELECT '2025-03-14 09:26:53.589793'::timestamp").scalar())
        << "the same value as execute decodes";
    EXPECT_EQ(row.toMap().value("s"), QString::fromUtf8("é \"x\""));

    // The strict readers refuse a NULL and a column of another kind.
    EXPECT_EQ(row.numberOr(7, 3.5), 3.5);
    EXPECT_EQ(row.integerOr(7, -1), -1);
    EXPECT_TRUE(row.booleanOr(7, true));
    // integer refuses the float8 in column 2 as well as the NULL, while number accepts an integer
    // column, so conversion goes one way only.
    EXPECT_THROW(row.integer(7), std::invalid_argument);
    EXPECT_THROW(row.integer(2), std::invalid_argument);
    EXPECT_THROW(row.number(5), std::invalid_argument);
    EXPECT_THROW(row.boolean(0), std::invalid_argument);
    EXPECT_THROW(row.dateTime(5), std::invalid_argument);
}

TEST_F(PgRowsTest, RowsOutliveTheirStatementAndFailuresPropagate)
{
    auto c = connection();
    // kept is default-constructed and then assigned a copy of rows, which goes out of scope before
    // the loop reads it.
    PgRows kept;
    {
        const PgRows rows = c->query("SELECT g AS n FROM generate_series(1, 3) g ORDER BY g");
        kept = rows;
    }
    // Another statement runs before kept is read, so the copied rows must not depend on the first
    // statement's result still being open.
    c->execute("SELECT 1");
    int sum = 0;
    // The sum of 1, 2 and 3 from generate_series is 6.
    for (const PgRow& row : kept) sum += int(row.integer(0));
    EXPECT_EQ(sum, 6);
    // A query that matches no rows gives an empty result rather than failing.
    EXPECT_TRUE(c->query("SELECT 1 WHERE false").isEmpty());

    c->execute("CREATE TEMP TABLE pg_rows_t (n int)");
    // query also reports affectedRows for a statement that returns no rows; inserting 1 to 4 gives
    // 4.
    EXPECT_EQ(c->query("INSERT INTO pg_rows_t SELECT generate_series(1, 4)").affectedRows(), 4);
    EXPECT_THROW(c->query("SELECT * FROM no_such_table"), SqlError);
    // An @ parameter with no bound value fails as an SqlError, the same as a server error.
    EXPECT_THROW(c->query("SELECT @missing"), SqlError);
    // A failed query leaves the connection ready for the next statement.
    EXPECT_EQ(c->execute("SELECT count(*) FROM pg_rows_t").scalar().toInt(), 4);
}

// parseIsoTimestamp needs no database: it takes text in the forms the server prints and returns an
// optional QDateTime.
TEST(PgTimestampText, ParsesTheServerForms)
{
    const struct { const char* text; QDateTime expected; } cases[] = {
        {"2025-03-14 09:26:53.589793", QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 589))},
        {"2025-03-14T09:26:53", QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53))},
        {"2025-03-14 09:26:53.5", QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 500))},
        {"2025-03-14 09:26", QDateTime(QDate(2025, 3, 14), QTime(9, 26))},
        {"2025-03-14 09:26:53+01", QDateTime(QDate(2025, 3, 14), QTime(8, 26, 53), Qt::UTC).toLocalTime()},
        {"2025-03-14 09:26:53.25-02:30",
         QDateTime(QDate(2025, 3, 14), QTime(11, 56, 53, 250), Qt::UTC).toLocalTime()},
        {"2025-03-14T09:26:53Z", QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC).toLocalTime()},
    };
    for (const auto& c : cases) {
        const auto value = pgcodec::parseIsoTimestamp(c.text);
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(*value, c.expected) << c.text;
        // Whatever offset the text carries, the parsed value comes back in local time.
        EXPECT_EQ(value->timeSpec(), Qt::LocalTime) << c.text;
    }
    // Refused: no time part, month 13, February 30, hour 25, a dot with no digits, trailing text,
    // the word infinity and a non-digit in the year.
    for (const char* bad : {"", "2025-03-14", "2025-13-01 00:00:00", "2025-02-30 10:00:00", "2025-03-14 25:00:00",
                            "2025-03-14 09:26:53.", "2025-03-14 09:26:53 junk", "infinity", "x025-03-14 09:26:53"})
        EXPECT_FALSE(pgcodec::parseIsoTimestamp(bad)) << bad;
}

// The search index script runs twice, each time inside a transaction. The schema snapshot after
// the second run must match the first, so each statement must accept objects it already created.
TEST_F(PgRowsTest, SearchIndexScriptIsIdempotent)
{
    auto c = connection();
    auto apply = [&] {
        c->transaction([&](PgConnection& t) { t.executeScript(Assets::readText("assets/data/migrate_2.9.7_to_2.9.8.sql")); });
    };
    ASSERT_NO_THROW(apply());
    const QString first = TestDatabase::schemaSnapshot(*c);
    // to_regclass gives NULL for a name that does not exist, so a non-null result means the index
    // was created.
    for (const char* index : {"idx_products_notes_trgm", "idx_products_name_trgm", "idx_collisage_levels_barcode_trgm",
                              "idx_product_variants_value_trgm", "idx_products_name_id"})
        EXPECT_FALSE(c->execute(QString("SELECT to_regclass('public.%1')").arg(index)).scalar().isNull()) << index;
    ASSERT_NO_THROW(apply());
    EXPECT_EQ(TestDatabase::schemaSnapshot(*c).toStdString(), first.toStdString());
}
