/*
 * Pins down the permission catalog and AppPermissionService: the size and order of the key list,
 * the grants in each built-in role map, how role names are normalised, how stored role state is
 * merged over the built-in maps, which key guards each route and reminder, and the order in which
 * a permission decision is made. The catalog checks call free functions with no shared state. The
 * AppPermissionService checks share process-wide runtime permissions, so each test starts with
 * clearRuntimePermissions and loads maps with replaceRuntimePermissions before checking. The fixed
 * counts here must be updated whenever the catalog changes.
 */
#include "core/permissions/app_permission_service.h"
#include "core/permissions/permission_catalog.h"
#include "core/permissions/permission_keys.h"
#include "core/models/role_permission_state.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Iterating a QMap yields its values, so this counts the true grants and ignores the keys.
int grantedCount(const PermissionMap& map)
{
    int n = 0;
    for (bool granted : map) n += granted ? 1 : 0;
    return n;
}

}  // namespace

TEST(PermissionCatalog, BuiltinMapsCoverEveryKeyWithTheirGrants)
{
    int entries = 0;
    for (const PermModule& module : kModules()) entries += int(module.entries.size());
    // Any added or removed catalog entry changes both this count and the key count below.
    EXPECT_EQ(entries, 71);
    const QStringList keys = allPermissionKeys();
    EXPECT_EQ(keys.size(), 284);
    // Equal sizes for the list and its set prove no key appears twice.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 284);
    // The first and last keys pin the order, which follows the modules rather than the alphabet,
    // since a key such as achat_achat_create_add sorts before pos.
    EXPECT_EQ(keys.first(), "pos_pos_access_view");
    EXPECT_EQ(keys.last(), "zakat_zak_calc_delete");

    const QSet<QString> keySet(keys.begin(), keys.end());
    // Every built-in map holds exactly the catalog keys, so a denied key is stored as false rather
    // than left out.
    for (const PermissionMap& map : {buildAdminPerms(), buildManagerPerms(), buildCashierPerms(), buildBlankPerms()})
        EXPECT_EQ(QSet<QString>(map.keyBegin(), map.keyEnd()), keySet);
    EXPECT_EQ(grantedCount(buildAdminPerms()), 284);
    EXPECT_EQ(grantedCount(buildManagerPerms()), 245);
    EXPECT_EQ(grantedCount(buildCashierPerms()), 36);
    EXPECT_EQ(grantedCount(buildBlankPerms()), 0);
    // An unknown role gets the blank map, while a padded, capitalised Caissier is read as cashier.
    EXPECT_EQ(baselinePermsForRole("worker"), buildBlankPerms());
    EXPECT_EQ(baselinePermsForRole(" Caissier "), buildCashierPerms());

    // Cashiers may refund and see discounts but not edit them; managers see HR but may not edit
    // permissions.
    const PermissionMap cashier = buildCashierPerms();
    EXPECT_TRUE(cashier.value("pos_pos_refund_add"));
    EXPECT_TRUE(cashier.value("pos_pos_discount_view"));
    EXPECT_FALSE(cashier.value("pos_pos_discount_edit"));
    EXPECT_FALSE(buildManagerPerms().value("hr_hr_permissions_edit"));
    EXPECT_TRUE(buildManagerPerms().value("hr_hr_view_view"));
}

TEST(PermissionCatalog, EveryNamedKeyIsACatalogKey)
{
    const QStringList all = allPermissionKeys();
    const QStringList named = {
        PermissionKeys::posAccessView, PermissionKeys::posRegisterEdit, PermissionKeys::productsListView,
        PermissionKeys::productsCreateAdd, PermissionKeys::productsUpdateEdit, PermissionKeys::productsRemoveDelete,
        PermissionKeys::productsCategoriesView, PermissionKeys::productsCategoriesAdd,
        PermissionKeys::productsCategoriesEdit, PermissionKeys::productsCategoriesDelete, PermissionKeys::invViewView,
        PermissionKeys::invAdjustEdit, PermissionKeys::invDepotsView, PermissionKeys::invManageEdit,
        PermissionKeys::clientsViewView, PermissionKeys::clientsCreateAdd, PermissionKeys::clientsEditEdit,
        PermissionKeys::clientsDeleteDelete, PermissionKeys::fournViewView, PermissionKeys::fournCreateAdd,
        PermissionKeys::fournEditEdit, PermissionKeys::fournDeleteDelete, PermissionKeys::achatViewView,
        PermissionKeys::achatApproveEdit, PermissionKeys::cashHistoryView, PermissionKeys::cashOpenAdd,
        PermissionKeys::factViewView, PermissionKeys::factCreateAdd, PermissionKeys::factEditEdit,
        PermissionKeys::factDeleteDelete, PermissionKeys::svcViewView, PermissionKeys::svcCreateAdd,
        PermissionKeys::svcEditEdit, PermissionKeys::svcDeleteDelete, PermissionKeys::svcPosAdd,
        PermissionKeys::svcHistoryView, PermissionKeys::anaViewView, PermissionKeys::anaStatsView,
        PermissionKeys::anaRevenueView, PermissionKeys::tresViewView, PermissionKeys::tresRecordAdd,
        PermissionKeys::tresManageEdit, PermissionKeys::hrViewView, PermissionKeys::hrEditEdit,
        PermissionKeys::hrPermissionsEdit, PermissionKeys::setViewView, PermissionKeys::setEditEdit,
        PermissionKeys::setIntegrationsEdit, PermissionKeys::setBackupEdit, PermissionKeys::aiUseView,
        PermissionKeys::zakViewView,
        // tested by their text elsewhere
        QStringLiteral("achat_achat_create_add"), QStringLiteral("achat_achat_cancel_edit"),
        QStringLiteral("achat_achat_export_view"), QStringLiteral("analytics_ana_export_view")};
    // Streaming the key makes a failure name the constant whose text is missing from the catalog.
    for (const QString& key : named) EXPECT_TRUE(all.contains(key)) << key.toStdString();
}

TEST(PermissionCatalog, RolesAreNormalised)
{
    // Names are trimmed and lowercased, empty, null and blank names fall back to cashier, Caissier
    // maps to cashier, and other names such as worker are kept as they are.
    const QList<std::pair<QString, QString>> cases = {
        {"  Caissier ", "cashier"}, {"", "cashier"}, {QString(), "cashier"}, {"   ", "cashier"},
        {"CASHIER", "cashier"}, {"Admin", "admin"}, {"Stock_Keeper", "stock_keeper"}, {"worker", "worker"}};
    for (const auto& [role, expected] : cases) {
        EXPECT_EQ(normalizeCatalogRole(role), expected) << role.toStdString();
        // Both normalisers are checked on every case, so the catalog and the service must agree on
        // role names.
        EXPECT_EQ(AppPermissionService::normalizeRole(role), expected) << role.toStdString();
    }
}

TEST(PermissionCatalog, StoredStateIsMergedOverTheStartingMaps)
{
    RolePermissionState caissier;
    // The stored role is spelled caissier, yet the merge yields cashier, and admin and manager
    // appear even though the state lists neither; the keys come out sorted because the result is a
    // QMap.
    caissier.roles = {{"caissier", "Caissier", "#14B8A6", false}};
    caissier.rolePermissions = {{"cashier", {{"pos_pos_access_view", false}}}};
    const auto merged = mergeRolePermissionsFromState(caissier);
    EXPECT_EQ(QStringList(merged.keys()), QStringList({"admin", "cashier", "manager"}));
    PermissionMap expected = buildCashierPerms();
    // Only the stored key differs from the built-in cashier map; every other grant is kept from
    // it.
    expected.insert("pos_pos_access_view", false);
    EXPECT_EQ(merged.value("cashier"), expected);
    EXPECT_EQ(merged.value("admin"), buildAdminPerms());
    EXPECT_EQ(merged.value("manager"), buildManagerPerms());

    RolePermissionState stock;
    stock.roles = {{"stock", "Stock", "#000000", false}};
    // A custom role with no stored permissions starts from the cashier map.
    EXPECT_EQ(mergeRolePermissionsFromState(stock).value("stock"), buildCashierPerms());
    stock.rolePermissions = {{"stock", {{"inventory_inv_view_view", true}, {"custom_key", true}}}};
    PermissionMap saved = buildBlankPerms();
    saved.insert("inventory_inv_view_view", true);
    saved.insert("custom_key", true);  // keys outside the catalog are kept
    // Once stored permissions exist, the custom role is built on the blank map instead, so only
    // the saved grants are true.
    EXPECT_EQ(mergeRolePermissionsFromState(stock).value("stock"), saved);
}

TEST(PermissionCatalog, RoutesAndRemindersMapToTheirKeys)
{
    // Matching is exact and case-sensitive, so /Pos finds no key, while /home, /login, unknown and
    // empty routes need none.
    const QList<std::pair<QString, std::optional<QString>>> routes = {
        {"/home", std::nullopt}, {"/mobile-home", std::nullopt}, {"", std::nullopt}, {"/unknown", std::nullopt},
        {"/login", std::nullopt}, {"/analytics", "analytics_ana_view_view"},
        {"/dashboard", "analytics_ana_stats_view"}, {"/clients/detail", "clients_clients_view_view"},
        {"/fournisseurs", "fournisseurs_fourn_view_view"}, {"/facturation/form", "facturation_fact_create_add"},
        {"/services-mobile", "services_svc_view_view"}, {"/service-pos", "services_svc_pos_add"},
        {"/service-history", "services_svc_history_view"}, {"/production", "inventory_inv_view_view"},
        {"/depots", "inventory_inv_depots_view"}, {"/orders", "achat_achat_view_view"},
        {"/cash", "cash_cash_history_view"}, {"/tresor_management", "tresor_tres_view_view"},
        {"/users", "hr_hr_view_view"}, {"/roles-permissions", "hr_hr_permissions_edit"},
        {"/posManagement", "pos_pos_register_edit"}, {"/zakat", "zakat_zak_view_view"},
        {"/settings", "settings_set_view_view"}, {"/assistant", "assistant_ai_use_view"},
        {"/categories", "products_products_categories_view"}, {"/barcodes", "products_products_list_view"},
        {"/pos", "pos_pos_access_view"}, {"/transaction-history", "pos_pos_access_view"},
        {"/Pos", std::nullopt}};
    for (const auto& [route, key] : routes) EXPECT_EQ(routePermissionKey(route), key) << route.toStdString();

    // An unknown reminder action such as something_new falls back to the analytics view key,
    // whereas app_update_available needs no key.
    const QList<std::pair<QString, std::optional<QString>>> reminders = {
        {"app_update_available", std::nullopt}, {"products_low_stock", "products_products_list_view"},
        {"clients_high_debt", "clients_clients_view_view"}, {"services_inactive", "services_svc_view_view"},
        {"appointments_workflow", "services_svc_history_view"}, {"hr_payroll_pending", "hr_hr_view_view"},
        {"stats_c_products", "analytics_ana_stats_view"}, {"ai_low_stock", "analytics_ana_stats_view"},
        {"something_new", "analytics_ana_view_view"}};
    for (const auto& [action, key] : reminders)
        EXPECT_EQ(permissionKeyForReminderAction(action), key) << action.toStdString();
}

// Decisions: override of the key, else the role's map in force, else the
// role's baseline; no administrator bypass.
TEST(AppPermissionService, DecisionsFollowOverrideThenRoleMapThenBaseline)
{
    // One decision to check: a key, a role as written, an optional user id and the expected
    // answer.
    struct Case
    {
        const char* key;
        QString role;
        std::optional<qint64> userId;
        bool expected;
    };
    // The stage label in the failure message tells which of the three permission states a failing
    // case came from.
    auto check = [](const QList<Case>& cases, const char* stage) {
        for (const Case& c : cases)
            EXPECT_EQ(AppPermissionService::can(QString::fromLatin1(c.key), c.role, c.userId), c.expected)
                << stage << ": " << c.key << " for " << c.role.toStdString();
    };

    // Clearing first keeps runtime maps loaded by another test from changing these decisions.
    AppPermissionService::clearRuntimePermissions();
    check({{"pos_pos_access_view", "Caissier", std::nullopt, true},
           {"inventory_inv_view_view", "caissier", std::nullopt, false},
           {"pos_pos_access_view", QString(), std::nullopt, true},
           {"hr_hr_permissions_edit", "admin", 7, true},
           {"hr_hr_permissions_edit", "manager", std::nullopt, false},
           {"settings_set_view_view", " MANAGER ", std::nullopt, true},
           {"pos_pos_access_view", "stock", std::nullopt, false},
           {"not_a_catalog_key", "admin", std::nullopt, false}},
          "baseline");

    // The admin map is keyed Admin, yet it applies to admin below, so role names are normalised
    // when the maps are loaded.
    QMap<QString, PermissionMap> roles = {
        {"Admin", {{"hr_hr_permissions_edit", false}}},
        {"stock", {{"inventory_inv_view_view", true}}}};
    QMap<qint64, PermissionMap> overrides = {
        {7, {{"settings_set_edit_edit", false}}},
        {8, {{"inventory_inv_view_view", true}, {"pos_pos_access_view", false}}},
        {9, {{"zakat_zak_view_view", true}}}};
    AppPermissionService::replaceRuntimePermissions(roles, overrides);
    roles.clear();  // copies are in force, not the caller's maps
    overrides.clear();
    check({{"hr_hr_permissions_edit", "admin", std::nullopt, false},  // the stored admin map denies it
           {"settings_set_edit_edit", "admin", 7, false},              // override denies
           {"settings_set_edit_edit", "admin", 6, false},              // loaded admin map lacks the key
           {"inventory_inv_view_view", "cashier", 8, true},            // override grants
           {"pos_pos_access_view", "cashier", 8, false},
           {"pos_pos_access_view", "cashier", 9, true},                // no override for the key: role baseline
           {"inventory_inv_view_view", "stock", std::nullopt, true},   // loaded custom role
           {"pos_pos_access_view", "stock", std::nullopt, false},
           {"pos_pos_access_view", "technician", std::nullopt, false}},
          "loaded");

    EXPECT_TRUE(AppPermissionService::canAccessRoute("/inventory", "cashier", 8));
    // User 8's override denies pos_pos_access_view, the key that /pos maps to, so the route is
    // refused.
    EXPECT_FALSE(AppPermissionService::canAccessRoute("/pos", "cashier", 8));
    // /home needs no key, so even the stock role, which has no pos grant, reaches it.
    EXPECT_TRUE(AppPermissionService::canAccessRoute("/home", "stock", std::nullopt));

    AppPermissionService::clearRuntimePermissions();
    // After clearing, user 8 loses its override and admin regains permission editing from its
    // baseline.
    check({{"inventory_inv_view_view", "cashier", 8, false},
           {"hr_hr_permissions_edit", "admin", std::nullopt, true}},
          "cleared");
    // An empty role counts as cashier, so it reaches /pos but not /settings.
    EXPECT_TRUE(AppPermissionService::canAccessRoute("/home", QString(), std::nullopt));
    EXPECT_TRUE(AppPermissionService::canAccessRoute("/pos", QString(), std::nullopt));
    EXPECT_FALSE(AppPermissionService::canAccessRoute("/settings", QString(), std::nullopt));
}

TEST(AppPermissionService, UserChecksAndTexts)
{
    AppPermissionService::clearRuntimePermissions();
    // With no user, every check is refused.
    EXPECT_FALSE(AppPermissionService::canForUser(std::nullopt, "pos_pos_access_view"));
    EXPECT_FALSE(AppPermissionService::canEditSettings(std::nullopt));
    User manager;
    manager.id = 3;
    manager.role = "manager";
    // Managing and editing settings are separate checks: a manager may manage but not edit them.
    EXPECT_TRUE(AppPermissionService::canManageSettings(manager));
    EXPECT_FALSE(AppPermissionService::canEditSettings(manager));
    EXPECT_TRUE(AppPermissionService::canApproveOrders(manager));
    // Editing employees is refused to the manager but granted once the same user's role becomes
    // admin.
    EXPECT_FALSE(AppPermissionService::canEditEmployees(manager));
    EXPECT_TRUE(AppPermissionService::canEditEmployees(manager.copyWith({.role = "admin"})));
    // isAdmin matches the role without regard to case.
    EXPECT_TRUE(manager.copyWith({.role = "Admin"}).isAdmin());

    EXPECT_TRUE(AppPermissionService::isPublicRoute("/login"));
    EXPECT_TRUE(AppPermissionService::isPublicRoute("/deviceNotActivated"));
    // /home needs no permission key yet is not public, so being public and being unguarded are
    // separate notions.
    EXPECT_FALSE(AppPermissionService::isPublicRoute("/home"));
    EXPECT_TRUE(AppPermissionService::isCashier("Caissier"));
    EXPECT_EQ(AppPermissionService::roleDisplayName(QString()), "Cashier");
    // Normalised names map to display names; an unknown role shows as Restricted and a null role
    // as Cashier.
    EXPECT_EQ(AppPermissionService::roleDisplayName("worker"), "Restricted");
    EXPECT_EQ(AppPermissionService::roleDisplayName(" ADMIN"), "Admin");
    EXPECT_EQ(AppPermissionService::deniedMessage("delete products"),
              "You do not have permission to delete products with this account.");
}
