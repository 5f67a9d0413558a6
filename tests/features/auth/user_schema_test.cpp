/*
 * Checks the schema steps that UserController runs on getConnection. These cover the tables, the
 * built-in roles and the seeded grants on a fresh database, and what a second start keeps or
 * restores. They also cover moving the legacy caissier role into cashier and round-tripping role
 * grants and per-user overrides. The helpers read one number or raw rows, so tests compare the
 * database directly. restartProgram makes the steps run again by pointing the program at a
 * throwaway database, connecting, and pointing it back.
 */
#include "core/database/database_helper.h"
#include "core/permissions/permission_catalog.h"
#include "features/auth/controllers/user_controller.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// Returns the first column of the first row as an integer; it is used for COUNT queries.
qint64 count(const QString& sql, const QVariantMap& params = {})
{
    return DatabaseHelper::getConnection()->execute(sql, params).scalar().toLongLong();
}

// Raw result rows, so whole tables can be compared with an expected list.
QList<QVariantMap> rows(const QString& sql)
{
    return DatabaseHelper::getConnection()->execute(sql).rows;
}

}  // namespace

class UserSchemaTest : public DatabaseTest
{
protected:
    // A new start of the program: the schema steps run again on the suite's
    // database (the program is pointed at another database and back).
    static void restartProgram()
    {
        // A fresh scratch database is created and given to the program, so the next connection on
        // the suite database counts as a new start.
        const QString scratch = TestDatabase::uniqueName(QStringLiteral("quill_scratch"));
        TestDatabase::create(scratch, true);
        TestDatabase::useForProgram(scratch);
        // The cached connection is closed around the scratch connection, so neither database's
        // connection is reused; the scratch database is dropped only after its connection is
        // closed.
        DatabaseHelper::closeConnection();
        UserController().getConnection();
        DatabaseHelper::closeConnection();
        TestDatabase::drop(scratch);
        TestDatabase::useForProgram(databaseName());
    }
};

TEST_F(UserSchemaTest, FreshDatabaseGetsItsTablesTheSeedAndTheBuiltinRoles)
{
    UserController().getConnection();
    // The five built-in roles, ordered by id, with fixed names and colours.
    EXPECT_EQ(rows("SELECT id, name, color_hex, is_builtin FROM roles ORDER BY id"),
              (QList<QVariantMap>{
                  {{"id", "admin"}, {"name", "Administrator"}, {"color_hex", "#EF4444"}, {"is_builtin", true}},
                  {{"id", "cashier"}, {"name", "Cashier"}, {"color_hex", "#14B8A6"}, {"is_builtin", true}},
                  {{"id", "manager"}, {"name", "Manager"}, {"color_hex", "#3B82F6"}, {"is_builtin", true}},
                  {{"id", "technician"}, {"name", "Technician"}, {"color_hex", "#F59E0B"}, {"is_builtin", true}},
                  {{"id", "worker"}, {"name", "Worker"}, {"color_hex", "#64748B"}, {"is_builtin", true}}}));
    // Grants are seeded only for admin, cashier and manager, 284 rows each: all granted for admin,
    // 36 for cashier and 245 for manager. Technician and worker get no rows.
    EXPECT_EQ(rows("SELECT role_id, COUNT(*)::int AS n, COUNT(*) FILTER (WHERE is_granted)::int AS granted "
                   "FROM role_permissions GROUP BY role_id ORDER BY role_id"),
              (QList<QVariantMap>{{{"role_id", "admin"}, {"n", 284}, {"granted", 284}},
                                  {{"role_id", "cashier"}, {"n", 284}, {"granted", 36}},
                                  {{"role_id", "manager"}, {"n", 284}, {"granted", 245}}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM user_permission_overrides"), 0);
    // salt is widened to 128 characters, payments gains payment_scope, and both attendance
    // constraints exist.
    EXPECT_EQ(count("SELECT COUNT(*) FROM information_schema.columns WHERE table_name = 'utilisateurs' "
                    "AND column_name = 'salt' AND character_maximum_length = 128"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM information_schema.columns WHERE table_name = 'payments' "
                    "AND column_name = 'payment_scope'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pg_constraint WHERE conname IN "
                    "('attendances_status_check', 'unique_user_date')"), 2);
}

TEST_F(UserSchemaTest, ASecondStartKeepsTheGrantsAndRestoresBuiltinNames)
{
    UserController().getConnection();
    auto c = DatabaseHelper::getConnection();
    // Renames and recolours a built-in role and revokes one cashier grant before the restart.
    c->execute("UPDATE roles SET name = 'Boss', color_hex = '#000000' WHERE id = 'manager'");
    c->execute("UPDATE role_permissions SET is_granted = FALSE "
               "WHERE role_id = 'cashier' AND perm_key = 'pos_pos_access_view'");
    const auto grantsBefore = rows("SELECT role_id, perm_key, is_granted FROM role_permissions ORDER BY 1, 2");

    restartProgram();
    UserController().getConnection();

    // The built-in manager's name and colour are restored, and no role is added. The revoked grant
    // stays revoked: the grant rows are identical to those before the restart.
    EXPECT_EQ(rows("SELECT name, color_hex FROM roles WHERE id = 'manager'"),
              (QList<QVariantMap>{{{"name", "Manager"}, {"color_hex", "#3B82F6"}}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM roles"), 5);
    EXPECT_EQ(rows("SELECT role_id, perm_key, is_granted FROM role_permissions ORDER BY 1, 2"), grantsBefore);
}

class LegacyRoleMigrationTest : public DatabaseTest
{
};

TEST_F(LegacyRoleMigrationTest, CaissierBecomesCashier)
{
    auto c = DatabaseHelper::getConnection();
    // Builds the older role tables by hand: a caissier role next to cashier, a role CHECK on
    // accounts that lists the legacy values, and two accounts using 'Caissier' and 'caissier'.
    c->executeScript(
        "CREATE TABLE roles (id VARCHAR(64) PRIMARY KEY, name VARCHAR(100) NOT NULL,"
        " color_hex VARCHAR(7) NOT NULL DEFAULT '#14B8A6', is_builtin BOOLEAN NOT NULL DEFAULT FALSE);"
        "CREATE TABLE role_permissions (role_id VARCHAR(64) NOT NULL REFERENCES roles(id) ON DELETE CASCADE,"
        " perm_key VARCHAR(120) NOT NULL, is_granted BOOLEAN NOT NULL DEFAULT FALSE,"
        " updated_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, PRIMARY KEY (role_id, perm_key));"
        "INSERT INTO roles VALUES ('cashier', 'Cashier', '#14B8A6', TRUE), ('caissier', 'Caissier', '#14B8A6', FALSE);"
        "INSERT INTO role_permissions (role_id, perm_key, is_granted) VALUES"
        " ('cashier', 'pos_pos_access_view', TRUE), ('cashier', 'pos_pos_refund_add', TRUE),"
        " ('caissier', 'pos_pos_access_view', FALSE), ('caissier', 'inventory_inv_view_view', TRUE);"
        "ALTER TABLE utilisateurs ADD CONSTRAINT utilisateurs_role_check"
        " CHECK (role IN ('admin', 'manager', 'cashier', 'caissier', 'Caissier'));"
        "INSERT INTO utilisateurs (username, password_hash, role) VALUES ('a', 'x', 'Caissier'), ('b', 'x', 'caissier');");

    // The first connection runs the migration on these tables.
    UserController controller;
    controller.getConnection();

    // Both spellings become cashier, the caissier role is removed, and the old CHECK is dropped.
    EXPECT_EQ(count("SELECT COUNT(*) FROM utilisateurs WHERE role = 'cashier'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM roles WHERE id = 'caissier'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pg_constraint WHERE conname = 'utilisateurs_role_check'"), 0);
    const RolePermissionState state = controller.loadRolePermissionState();
    // Merged grants: for a key both roles have, caissier's value wins (access view becomes false).
    // Cashier keeps its own refund grant, and caissier's inventory grant is added.
    EXPECT_EQ(state.rolePermissions.value("cashier"),
              (PermissionMap{{"pos_pos_access_view", false},
                             {"pos_pos_refund_add", true},
                             {"inventory_inv_view_view", true}}));
    EXPECT_FALSE(state.rolePermissions.contains("caissier"));
    // The database already had grants: nothing is seeded.
    EXPECT_EQ(count("SELECT COUNT(*) FROM role_permissions"), 3);
}

class RoleStateTest : public DatabaseTest
{
};

TEST_F(RoleStateTest, GrantsAndOverridesRoundTrip)
{
    UserController controller;
    // The account uses the custom role text stock, which has no role row yet.
    controller.createUser("stocker", "s@example.com", "pw", "stock", std::nullopt, 0);
    const qint64 userId = controller.getAllUsers().first().id;

    QList<RoleRecord> roles = controller.getRoles();
    ASSERT_EQ(roles.size(), 5);
    EXPECT_EQ(roles.first().id, "admin");  // built-in first, then by name
    // Clearing isBuiltin on admin in the list being saved has no effect on the stored flag.
    for (RoleRecord& role : roles)
        if (role.id == "admin") role.isBuiltin = false;  // a built-in role keeps its flag
    // Adds a role with the mixed-case id Stock and a temporary role. The admin grants are the full
    // admin set with the backup edit key turned off.
    roles << RoleRecord{"Stock", "Stock", "#123456", false} << RoleRecord{"temp", "Temporary", "#654321", false};
    PermissionMap admin = buildAdminPerms();
    admin.insert("settings_set_backup_edit", false);
    const QMap<QString, PermissionMap> grants = {
        {"admin", admin},
        {"stock", {{"inventory_inv_view_view", true}, {"pos_pos_access_view", false}}},
        {"temp", {{"zakat_zak_view_view", true}}}};
    const QMap<qint64, PermissionMap> overrides = {{userId, {{"hr_hr_view_view", true}, {"pos_pos_access_view", false}}}};
    controller.saveRolePermissionState(grants, roles, overrides);

    RolePermissionState state = controller.loadRolePermissionState();
    QStringList ids;
    for (const RoleRecord& role : state.roles) ids << role.id;
    // Built-ins come first, then the custom roles. The Stock id comes back as stock, and its
    // grants are keyed by that id.
    EXPECT_EQ(ids, QStringList({"admin", "cashier", "manager", "technician", "worker", "stock", "temp"}));
    EXPECT_TRUE(state.roles.first().isBuiltin);
    EXPECT_EQ(state.roles[5], (RoleRecord{"stock", "Stock", "#123456", false}));
    EXPECT_EQ(state.rolePermissions.value("admin"), admin);
    EXPECT_EQ(state.rolePermissions.value("stock"), grants.value("stock"));
    EXPECT_EQ(state.rolePermissions.value("temp"), grants.value("temp"));
    // A role with no saved grants has no entry at all.
    EXPECT_FALSE(state.rolePermissions.contains("worker"));
    EXPECT_EQ(state.userOverrides, overrides);

    // Without the custom roles: the one an account uses stays, the other goes
    // with its grants; the overrides are replaced as a whole.
    roles.resize(5);
    controller.saveRolePermissionState(grants, roles, {});
    state = controller.loadRolePermissionState();
    ids.clear();
    for (const RoleRecord& role : state.roles) ids << role.id;
    EXPECT_TRUE(ids.contains("stock"));
    EXPECT_FALSE(ids.contains("temp"));
    EXPECT_FALSE(state.rolePermissions.contains("temp"));
    EXPECT_EQ(state.rolePermissions.value("stock"), grants.value("stock"));
    EXPECT_TRUE(state.userOverrides.isEmpty());
}
