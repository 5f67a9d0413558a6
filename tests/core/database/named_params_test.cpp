/*
 * Checks translateNamedParameters, which turns each @name into a $n placeholder numbered by first
 * use, reuses the number for a repeat and lists the names in that order. It leaves alone any @
 * inside string literals, quoted identifiers, comments, dollar-quoted bodies, and operators such
 * as @> and @@. It also checks isSafeIdentifier and quoteIdentifier, which throws SqlError for a
 * name that fails the check.
 */
#include "core/database/named_params.h"
#include "core/database/sql_error.h"

#include <gtest/gtest.h>

TEST(NamedParameters, TranslatesNamesOutsideLiteralsCommentsAndCasts)
{
    const struct { const char* in; const char* out; QStringList names; } cases[] = {
        {"SELECT * FROM t WHERE a = @a AND b = @b OR a2 = @a",
         "SELECT * FROM t WHERE a = $1 AND b = $2 OR a2 = $1", {"a", "b"}},
        {"SELECT '@notme', \"@col\" FROM t WHERE x = @x", "SELECT '@notme', \"@col\" FROM t WHERE x = $1", {"x"}},
        {"SELECT 'it''s @a' || @b", "SELECT 'it''s @a' || $1", {"b"}},
        {"SELECT @v::text -- @comment\n, /* @block */ @w", "SELECT $1::text -- @comment\n, /* @block */ $2", {"v", "w"}},
        {"SELECT $$ body @a $$, $fn$ @b $fn$, @c", "SELECT $$ body @a $$, $fn$ @b $fn$, $1", {"c"}},
        {"SELECT tags @> ARRAY['x'] AND doc @@ q", "SELECT tags @> ARRAY['x'] AND doc @@ q", {}},
        {"SELECT @user_id2 , @_x", "SELECT $1 , $2", {"user_id2", "_x"}},
    };
    for (const auto& c : cases) {
        const NamedSql named = translateNamedParameters(QString::fromUtf8(c.in));
        EXPECT_EQ(named.sql, QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(named.names, c.names) << c.in;
    }
}

TEST(NamedParameters, IdentifierCheck)
{
    EXPECT_TRUE(isSafeIdentifier("products"));
    EXPECT_TRUE(isSafeIdentifier("_x1"));
    for (const char* bad : {"", "1abc", "a-b", "a b", "t; DROP TABLE x", "\"q\"", "é"})
        EXPECT_FALSE(isSafeIdentifier(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(quoteIdentifier("depots"), "\"depots\"");
    EXPECT_THROW(quoteIdentifier("x;y"), SqlError);
}
