/*
 * Checks the listed upgrade scripts on the base schema of the test database. They run in array
 * order inside one transaction, must create the expected tables and must turn three quantity
 * columns into double precision. A second run must leave the schema snapshot unchanged.
 * columnIsDouble reads a column's type from information_schema.
 */
#include "core/utils/assets.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// The scripts run in this order, all within a single transaction.
const char* kUpgradeScripts[] = {
    "assets/data/migrate_2.8.0_to_2.8.1.sql", "assets/data/migrate_2.8.1_to_2.8.2.sql",
    "assets/data/migrate_2.9.2_to_2.9.3.sql", "assets/data/migrate_2.9.3_to_2.9.4.sql",
    "assets/data/migrate_2.9.5_to_2.9.6.sql",
};


// A column that does not exist gives an empty result, whose scalar text is not double precision,
// so the answer is false.
bool columnIsDouble(PgConnection& c, const QString& table, const QString& column)
{
    return c.execute("SELECT data_type FROM information_schema.columns WHERE table_schema = 'public' "
                     "AND table_name = @t AND column_name = @c", {{"t", table}, {"c", column}})
               .scalar().toString() == "double precision";
}

}  // namespace

class SchemaScriptsTest : public DatabaseTest {};

TEST_F(SchemaScriptsTest, UpgradeScriptsApplyOnTheBaseAndAreIdempotent)
{
    auto c = connection();
    // These two checks show that the base schema lacks what the scripts add, so the later checks
    // see the scripts' effect.
    EXPECT_TRUE(c->execute("SELECT to_regclass('public.fournisseur_transactions')").scalar().isNull());
    EXPECT_FALSE(columnIsDouble(*c, "products", "min_stock_alert"));

    auto applyAll = [&] {
        c->transaction([&](PgConnection& t) {
            for (const char* script : kUpgradeScripts) t.executeScript(Assets::readText(script));
        });
    };
    ASSERT_NO_THROW(applyAll());
    const QString first = TestDatabase::schemaSnapshot(*c);
    for (const char* table : {"fournisseur_transactions", "production_recipes", "pos_terminal_sessions", "documents"})
        EXPECT_FALSE(c->execute(QString("SELECT to_regclass('public.%1')").arg(table)).scalar().isNull()) << table;
    EXPECT_TRUE(columnIsDouble(*c, "products", "min_stock_alert"));
    EXPECT_TRUE(columnIsDouble(*c, "product_variants", "stock_quantity"));
    EXPECT_TRUE(columnIsDouble(*c, "collisage_levels", "quantity_per_group"));

    // Running the whole list a second time must neither throw nor change the snapshot.
    ASSERT_NO_THROW(applyAll());
    EXPECT_EQ(TestDatabase::schemaSnapshot(*c).toStdString(), first.toStdString());
}
