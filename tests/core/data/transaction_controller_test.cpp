/*
 * Checks two things in TransactionController. splitPostgresStatements() must split an SQL script
 * into statements at top-level semicolons only, and each case here is run as a test of its own.
 * initServiceSchema() is run against a real database: it records each applied migration version
 * with its time in app_schema_migrations, and a second run changes nothing. A recorded script runs
 * again only when its repair check finds damage, and a failing run records nothing.
 */
#include "core/data/transaction_controller.h"
#include "support/test_database.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// The name doubles as the generated test name, so it must be a valid identifier. The statements
// are expected in script order.
struct SplitCase
{
    const char* name;
    const char* script;
    QStringList statements;
};

class SplitStatements : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitStatements, SplitsWhereTheServerWould)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(TransactionController::splitPostgresStatements(QString::fromUtf8(c.script)), c.statements);
}

// Plain BEGIN, COMMIT and ROLLBACK are dropped in any case or spacing, while BEGIN WORK and END
// stay. Semicolons inside text, quoted names, comments or dollar-quoted bodies do not split; a
// dollar body closes only at its own tag, and $1 is an ordinary parameter. Comment-only statements
// are dropped, a statement keeps its leading comment, and each piece loses surrounding whitespace
// and its semicolon.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitStatements,
    ::testing::Values(
        SplitCase{"transaction_boundaries_dropped",
                  "BEGIN;\nCREATE TABLE t (id int);\n-- done\nCOMMIT;\nrollback ;",
                  {"CREATE TABLE t (id int)"}},
        SplitCase{"semicolon_in_text", "INSERT INTO t VALUES ('a;b'); SELECT 2",
                  {"INSERT INTO t VALUES ('a;b')", "SELECT 2"}},
        SplitCase{"escaped_quote", "SELECT 'it''s; here';SELECT 3", {"SELECT 'it''s; here'", "SELECT 3"}},
        SplitCase{"semicolon_in_quoted_name", "SELECT 1 AS \"a;b\"; SELECT 2", {"SELECT 1 AS \"a;b\"", "SELECT 2"}},
        SplitCase{"dollar_body",
                  "CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END; $$ LANGUAGE plpgsql; SELECT 1",
                  {"CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END; $$ LANGUAGE plpgsql", "SELECT 1"}},
        SplitCase{"named_dollar_body_with_inner_plain_tag",
                  "DO $body$ BEGIN PERFORM $$x;$$; END; $body$; SELECT 2",
                  {"DO $body$ BEGIN PERFORM $$x;$$; END; $body$", "SELECT 2"}},
        SplitCase{"dollar_digit_is_ordinary", "SELECT $1 ; SELECT $2", {"SELECT $1", "SELECT $2"}},
        SplitCase{"comment_only_statement_dropped", "-- heading;\n-- more\n;SELECT 1;\n-- trailer\n",
                  {"SELECT 1"}},
        SplitCase{"comment_kept_inside_statement", "-- creates t\nCREATE TABLE t (id int);",
                  {"-- creates t\nCREATE TABLE t (id int)"}},
        SplitCase{"line_comment_semicolon_does_not_split", "SELECT 1 -- note; not here\n; SELECT 2",
                  {"SELECT 1 -- note; not here", "SELECT 2"}},
        SplitCase{"block_comment_semicolon_does_not_split", "/* a; b */ SELECT 1; SELECT 2",
                  {"/* a; b */ SELECT 1", "SELECT 2"}},
        SplitCase{"begin_work_is_a_statement", "BEGIN WORK; END", {"BEGIN WORK", "END"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// Maps each recorded version to its time. QMap sorts versions as text, so "2.10.1" comes before
// "2.8.1".
QMap<QString, QDateTime> recordedVersions(PgConnection& c)
{
    QMap<QString, QDateTime> versions;
    for (const QVariantMap& row : c.execute("SELECT version, applied_at FROM app_schema_migrations").rows)
        versions.insert(row["version"].toString(), row["applied_at"].toDateTime());
    return versions;
}


}  // namespace

// The tests of this suite run in order on one database.
class ServiceSchemaTest : public DatabaseTest {};

TEST_F(ServiceSchemaTest, FreshDatabaseGetsEveryScriptOnceAndTheServiceTables)
{
    auto c = connection();
    // The suite expects a fresh database with no migration table yet.
    ASSERT_FALSE(TransactionController::tableExists(*c, "app_schema_migrations"));

    TransactionController().initServiceSchema();

    const QMap<QString, QDateTime> versions = recordedVersions(*c);
    EXPECT_EQ(versions.keys(), QStringList({"2.10.1", "2.10.2", "2.10.3", "2.10.4", "2.10.6", "2.10.7", "2.10.9", "2.8.1", "2.8.2", "2.9.3", "2.9.4", "2.9.6", "2.9.7", "2.9.8", "2.9.9"}));
    // Right after a clean run, no recorded script needs repair.
    for (const QString& version : versions.keys())
        EXPECT_FALSE(TransactionController::migrationNeedsRepair(*c, version)) << version.toStdString();
    for (const char* table : {"service_appointments", "service_appointment_lines", "appointment_notification_queue",
                              "documents", "pos_terminal_sessions"})
        EXPECT_TRUE(TransactionController::tableExists(*c, table)) << table;
    EXPECT_TRUE(TransactionController::columnExists(*c, "transaction_items", "service_id"));
    EXPECT_TRUE(TransactionController::columnExists(*c, "services", "available_hours_end"));
    EXPECT_TRUE(TransactionController::columnTypeIs(*c, "products", "min_stock_alert"));
    EXPECT_FALSE(TransactionController::columnTypeIs(*c, "products", "id"));
    // A column that does not exist gives false instead of an error.
    EXPECT_FALSE(TransactionController::columnTypeIs(*c, "products", "no_such_column"));

    // The second run must leave both the schema and the recorded times untouched.
    const QString before = TestDatabase::schemaSnapshot(*c);
    TransactionController().initServiceSchema();
    EXPECT_EQ(TestDatabase::schemaSnapshot(*c).toStdString(), before.toStdString());
    EXPECT_EQ(recordedVersions(*c), versions);
}

struct RepairCase
{
    const char* version;
    const char* damage;
    bool repaired;
    // The check must return true exactly when the script ran again.
    const char* restoredCheck;  // true once the script ran again
};

TEST_F(ServiceSchemaTest, RecordedScriptsRunAgainOnlyWhenTheirRepairCheckFails)
{
    auto c = connection();
    // The cases run in order on one database, and each one undoes only its own damage. For 2.8.1
    // the repair check reports nothing wrong, so the dropped index stays missing.
    const RepairCase cases[] = {
        {"2.9.4", "DROP TABLE pos_terminal_sessions", true,
         "SELECT to_regclass('public.pos_terminal_sessions') IS NOT NULL"},
        {"2.8.2", "DROP TABLE fournisseur_transactions", true,
         "SELECT to_regclass('public.fournisseur_transactions') IS NOT NULL"},
        {"2.9.3", "ALTER TABLE products DROP COLUMN is_sallable", true,
         "SELECT EXISTS (SELECT 1 FROM information_schema.columns WHERE table_name = 'products' "
         "AND column_name = 'is_sallable')"},
        {"2.9.6", "ALTER TABLE collisage_levels ALTER COLUMN quantity_per_group TYPE INTEGER", true,
         "SELECT data_type = 'double precision' FROM information_schema.columns "
         "WHERE table_name = 'collisage_levels' AND column_name = 'quantity_per_group'"},
        // 2.8.1 is never applied again: the dropped index stays missing.
        {"2.8.1", "DROP INDEX idx_documents_party_id", false,
         "SELECT to_regclass('public.idx_documents_party_id') IS NOT NULL"},
    };
    // The first run makes sure every version is recorded before any damage is done.
    TransactionController().initServiceSchema();
    for (const RepairCase& rc : cases) {
        SCOPED_TRACE(rc.version);
        const QMap<QString, QDateTime> before = recordedVersions(*c);
        c->execute(rc.damage);
        EXPECT_EQ(TransactionController::migrationNeedsRepair(*c, rc.version), rc.repaired);

        // Running the scripts again does not change the recorded times, and afterwards no version
        // reports a need for repair.
        TransactionController().initServiceSchema();
        EXPECT_EQ(c->execute(rc.restoredCheck).scalar().toBool(), rc.repaired);
        EXPECT_FALSE(TransactionController::migrationNeedsRepair(*c, rc.version));
        EXPECT_EQ(recordedVersions(*c), before);  // applied_at kept
    }
}

TEST_F(ServiceSchemaTest, FailingScriptRunRecordsNothing)
{
    auto c = connection();
    // With the records cleared, every script would run again. The view then blocks 2.9.3 from
    // creating its table.
    c->execute("DELETE FROM app_schema_migrations");
    c->execute("DROP TABLE fournisseur_transactions");
    // 2.9.3 cannot create production_recipes over a view of that name.
    c->execute("DROP TABLE production_stock_movements, production_material_consumptions, production_orders, "
               "production_recipe_components, production_recipes");
    c->execute("CREATE VIEW production_recipes AS SELECT 1 AS id");

    TransactionController().initServiceSchema();

    // Nothing is recorded, and fournisseur_transactions, which a successful run recreates, is
    // still missing.
    EXPECT_TRUE(recordedVersions(*c).isEmpty());
    EXPECT_FALSE(TransactionController::tableExists(*c, "fournisseur_transactions"));
    // Only the blocking view is removed; the dropped tables and the cleared records stay as they
    // are.
    c->execute("DROP VIEW production_recipes");
}
