/*
 * Defines the permission catalog of modules and their entries. It expands the catalog into flat
 * keys of the form module_entry_action and builds the preset grant maps of the admin, manager and
 * cashier roles. buildPerms turns a per-module Grant into four flags per entry, so every preset
 * map holds every catalog key with an explicit true or false. mergeRolePermissionsFromState lays
 * stored grants over those presets, and role ids pass through normalizeCatalogRole first so that
 * every lookup agrees on the id. Routes and home-screen reminders map to constants in
 * PermissionKeys, whose values must equal what permKey builds from the catalog ids.
 */
#include "core/permissions/permission_catalog.h"

#include "core/permissions/permission_keys.h"
#include "core/models/role_permission_state.h"

#include <QHash>
#include <QSet>
#include <functional>

namespace {

// The four action suffixes, in the order permActions returns them and buildPerms writes them.
const QString kView = QStringLiteral("view");
const QString kAdd = QStringLiteral("add");
const QString kEdit = QStringLiteral("edit");
const QString kDelete = QStringLiteral("delete");

// What a role holds in one module.
enum class Grant { none, view, viewAdd, all };

// Walks the catalog and calls grantFor once per module. Each Grant level includes the ones below
// it: view grants view, viewAdd adds add, and all adds edit and delete. For example, a cashier's
// pos module (viewAdd) gives pos_pos_void_view and pos_pos_void_add true, and gives the edit and
// delete keys false.
PermissionMap buildPerms(const std::function<Grant(const QString& moduleId)>& grantFor)
{
    PermissionMap map;
    for (const PermModule& module : kModules()) {
        const Grant grant = grantFor(module.id);
        for (const PermEntry& entry : module.entries) {
            // Every key is written even when false, so the resulting map always lists the whole
            // catalog.
            map.insert(permKey(module.id, entry.id, kView), grant != Grant::none);
            map.insert(permKey(module.id, entry.id, kAdd), grant == Grant::viewAdd || grant == Grant::all);
            map.insert(permKey(module.id, entry.id, kEdit), grant == Grant::all);
            map.insert(permKey(module.id, entry.id, kDelete), grant == Grant::all);
        }
    }
    return map;
}

// Expects an id already passed through normalizeCatalogRole, so "Admin" or "caissier" would not
// match here.
bool isBuiltinCatalogRole(const QString& id)
{
    return id == QLatin1String("admin") || id == QLatin1String("manager") || id == QLatin1String("cashier");
}

}  // namespace

QStringList permActions()
{
    return {kView, kAdd, kEdit, kDelete};
}

// The lambda e only wraps the Latin-1 id and label into a PermEntry. Entry ids carry their own
// module prefix, so it appears twice in a key, as in inventory_inv_view_view. The 15 modules hold
// 71 entries in all.
QList<PermModule> kModules()
{
    auto e = [](const char* id, const char* label) {
        return PermEntry{QString::fromLatin1(id), QString::fromLatin1(label)};
    };
    return {
        {QStringLiteral("pos"), QStringLiteral("Point of Sale"), QStringLiteral("point_of_sale_outlined"), 0xFF14B8A6,
         {e("pos_access", "POS Access"), e("pos_register", "Open / Close Register"),
          e("pos_discount", "Apply Discount"), e("pos_void", "Void Transaction"), e("pos_refund", "Refund")}},
        {QStringLiteral("products"), QStringLiteral("Products & Catalogue"), QStringLiteral("inventory_2_outlined"), 0xFF3B82F6,
         {e("products_list", "View Products"), e("products_create", "Add Product"),
          e("products_update", "Edit Product"), e("products_remove", "Delete Product"),
          e("products_import", "Bulk Import"), e("products_categories", "Manage Categories")}},
        {QStringLiteral("inventory"), QStringLiteral("Inventory & Depots"), QStringLiteral("warehouse_outlined"), 0xFFF59E0B,
         {e("inv_view", "View Stock"), e("inv_adjust", "Adjust Stock"),
          e("inv_transfer", "Transfer Between Depots"), e("inv_depots", "View Depot List"),
          e("inv_manage", "Manage Depots")}},
        {QStringLiteral("clients"), QStringLiteral("Clients"), QStringLiteral("people_outline"), 0xFF22C55E,
         {e("clients_view", "View Clients"), e("clients_create", "Add Client"), e("clients_edit", "Edit Client"),
          e("clients_delete", "Delete Client"), e("clients_history", "View Client History")}},
        {QStringLiteral("fournisseurs"), QStringLiteral("Suppliers"), QStringLiteral("local_shipping_outlined"), 0xFFA855F7,
         {e("fourn_view", "View Suppliers"), e("fourn_create", "Add Supplier"), e("fourn_edit", "Edit Supplier"),
          e("fourn_delete", "Delete Supplier"), e("fourn_payment", "Record Payment"),
          e("fourn_balance", "View Balance")}},
        {QStringLiteral("achat"), QStringLiteral("Purchases & Sales"), QStringLiteral("swap_horiz_outlined"), 0xFFEC4899,
         {e("achat_view", "View Orders"), e("achat_create", "Create Purchase Order"),
          e("achat_approve", "Approve Order"), e("achat_cancel", "Cancel Order"), e("achat_export", "Export Data")}},
        {QStringLiteral("cash"), QStringLiteral("Cash Register"), QStringLiteral("account_balance_wallet_outlined"), 0xFFF59E0B,
         {e("cash_history", "View Cash History"), e("cash_open", "Open Session"), e("cash_close", "Close Session"),
          e("cash_inout", "Cash In / Out")}},
        {QStringLiteral("facturation"), QStringLiteral("Invoicing & Documents"), QStringLiteral("description_outlined"), 0xFF3B82F6,
         {e("fact_view", "View Documents"), e("fact_create", "Create Document"), e("fact_edit", "Edit Document"),
          e("fact_delete", "Delete Document"), e("fact_pdf", "Export PDF"), e("fact_csv", "Export CSV")}},
        {QStringLiteral("services"), QStringLiteral("Services & Repairs"), QStringLiteral("build_outlined"), 0xFF14B8A6,
         {e("svc_view", "View Services"), e("svc_create", "Add Service"), e("svc_edit", "Edit Service"),
          e("svc_delete", "Delete Service"), e("svc_pos", "Use Service POS"), e("svc_history", "View History")}},
        {QStringLiteral("analytics"), QStringLiteral("Analytics & Reports"), QStringLiteral("bar_chart_outlined"), 0xFFEF4444,
         {e("ana_view", "View Analytics"), e("ana_stats", "View Statistics"), e("ana_export", "Export Reports"),
          e("ana_revenue", "View Revenue Data")}},
        {QStringLiteral("tresor"), QStringLiteral("Treasury"), QStringLiteral("account_balance_outlined"), 0xFF22C55E,
         {e("tres_view", "View Treasury"), e("tres_record", "Record Transaction"),
          e("tres_manage", "Manage Accounts")}},
        {QStringLiteral("hr"), QStringLiteral("HR & Employees"), QStringLiteral("badge_outlined"), 0xFFA855F7,
         {e("hr_view", "View Employees"), e("hr_create", "Add Employee"), e("hr_edit", "Edit Employee"),
          e("hr_attendance", "Manage Attendance"), e("hr_payroll", "View Payroll"),
          e("hr_payslip", "Generate Payslip"), e("hr_permissions", "Manage Permissions")}},
        {QStringLiteral("settings"), QStringLiteral("Settings"), QStringLiteral("settings_outlined"), 0xFF64748B,
         {e("set_view", "View Settings"), e("set_edit", "Edit Settings"),
          e("set_integrations", "Manage Integrations"), e("set_backup", "Database Backup")}},
        {QStringLiteral("assistant"), QStringLiteral("AI Assistant"), QStringLiteral("smart_toy_outlined"), 0xFF3B82F6,
         {e("ai_use", "Use Assistant"), e("ai_history", "View History"), e("ai_admin", "Admin Prompts")}},
        {QStringLiteral("zakat"), QStringLiteral("Zakat / Finance"), QStringLiteral("mosque_outlined"), 0xFFF59E0B,
         {e("zak_view", "View Zakat"), e("zak_calc", "Calculate Zakat")}},
    };
}

// Plain concatenation with no escaping. For example, ("services", "svc_pos", "add") gives
// "services_svc_pos_add", the value of PermissionKeys::svcPosAdd.
QString permKey(const QString& moduleId, const QString& entryId, const QString& action)
{
    return moduleId + QLatin1Char('_') + entryId + QLatin1Char('_') + action;
}

// Iterates module, then entry, then action, so the list holds 71 × 4 = 284 keys, with the four
// actions of an entry next to each other.
QStringList allPermissionKeys()
{
    QStringList keys;
    for (const PermModule& module : kModules())
        for (const PermEntry& entry : module.entries)
            for (const QString& action : permActions()) keys << permKey(module.id, entry.id, action);
    return keys;
}

PermissionMap buildAdminPerms()
{
    return buildPerms([](const QString&) { return Grant::all; });
}

PermissionMap buildManagerPerms()
{
    // Built once on first call. The hr, settings and zakat modules get view only, and every other
    // module gets all four actions.
    static const QSet<QString> viewOnly = {QStringLiteral("hr"), QStringLiteral("settings"), QStringLiteral("zakat")};
    return buildPerms([](const QString& module) { return viewOnly.contains(module) ? Grant::view : Grant::all; });
}

PermissionMap buildCashierPerms()
{
    // The cashier gets view and add in pos, view only in these five modules, and nothing anywhere
    // else, so its inventory, cash and analytics keys are all false.
    static const QSet<QString> viewOnly = {QStringLiteral("products"), QStringLiteral("clients"),
                                           QStringLiteral("facturation"), QStringLiteral("services"),
                                           QStringLiteral("assistant")};
    return buildPerms([](const QString& module) {
        if (module == QLatin1String("pos")) return Grant::viewAdd;
        return viewOnly.contains(module) ? Grant::view : Grant::none;
    });
}

PermissionMap buildBlankPerms()
{
    return buildPerms([](const QString&) { return Grant::none; });
}

// For example, "  Caissier " becomes "cashier" and "Manager" becomes "manager". Any other id is
// only trimmed and lower-cased, so a custom role keeps its own id.
QString normalizeCatalogRole(const QString& role)
{
    const QString id = role.trimmed().toLower();
    if (id.isEmpty() || id == QLatin1String("caissier")) return QStringLiteral("cashier");
    return id;
}

// An unknown custom role starts here from the blank map, with every key false, unlike the cashier
// start mergeRolePermissionsFromState gives a custom role with nothing stored.
PermissionMap baselinePermsForRole(const QString& role)
{
    const QString id = normalizeCatalogRole(role);
    if (id == QLatin1String("admin")) return buildAdminPerms();
    if (id == QLatin1String("manager")) return buildManagerPerms();
    if (id == QLatin1String("cashier")) return buildCashierPerms();
    return buildBlankPerms();
}

// Each built-in role is flagged as built in and carries a freshly built preset map.
QList<RoleModel> defaultBuiltinRoles()
{
    return {
        {QStringLiteral("admin"), QStringLiteral("Administrator"), 0xFFEF4444, true, buildAdminPerms()},
        {QStringLiteral("manager"), QStringLiteral("Manager"), 0xFF3B82F6, true, buildManagerPerms()},
        {QStringLiteral("cashier"), QStringLiteral("Cashier"), 0xFF14B8A6, true, buildCashierPerms()},
    };
}

// Each stored role record picks its starting map by normalised id. A built-in role starts from its
// preset, a custom role with no stored grants gets the cashier preset, and a custom role with
// stored grants starts blank. The stored flags then overwrite the start key by key, and stored
// keys outside the catalog are kept too.
QMap<QString, PermissionMap> mergeRolePermissionsFromState(const RolePermissionState& state)
{
    QHash<QString, PermissionMap> defaults;
    const QList<RoleModel> builtins = defaultBuiltinRoles();
    for (const RoleModel& role : builtins) defaults.insert(role.id, role.permissions);

    QMap<QString, PermissionMap> merged;
    for (const RoleRecord& record : state.roles) {
        const QString id = normalizeCatalogRole(record.id);
        // The stored grants are looked up under the normalised id, so a record named "Caissier"
        // reads the "cashier" entry.
        const PermissionMap stored = state.rolePermissions.value(id);
        PermissionMap map = isBuiltinCatalogRole(id) ? defaults.value(id)
                            : stored.isEmpty()       ? buildCashierPerms()
                                                     : buildBlankPerms();
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) map.insert(it.key(), it.value());
        // Records that normalise to the same id replace one another, and the last one wins.
        merged.insert(id, map);
    }
    // Built-in roles missing from the state still appear with their presets, so the result always
    // holds admin, manager and cashier.
    for (const RoleModel& role : builtins)
        if (!merged.contains(role.id)) merged.insert(role.id, role.permissions);
    return merged;
}

std::optional<QString> routePermissionKey(const QString& route)
{
    // Matching uses the exact route text with no prefix rules, which is why each detail or form
    // route is listed on its own. For example, "/clients/detail" needs clientsViewView, while
    // "/facturation/form" needs factCreateAdd, which the cashier preset lacks because facturation
    // is view-only there.
    static const QHash<QString, QString> keys = {
        {QStringLiteral("/analytics"), PermissionKeys::anaViewView},
        {QStringLiteral("/dashboard"), PermissionKeys::anaStatsView},
        {QStringLiteral("/clients"), PermissionKeys::clientsViewView},
        {QStringLiteral("/clients/detail"), PermissionKeys::clientsViewView},
        {QStringLiteral("/fournisseurs"), PermissionKeys::fournViewView},
        {QStringLiteral("/fournisseurs/detail"), PermissionKeys::fournViewView},
        {QStringLiteral("/facturation"), PermissionKeys::factViewView},
        {QStringLiteral("/facturation/detail"), PermissionKeys::factViewView},
        {QStringLiteral("/facturation/form"), PermissionKeys::factCreateAdd},
        {QStringLiteral("/services"), PermissionKeys::svcViewView},
        {QStringLiteral("/services-mobile"), PermissionKeys::svcViewView},
        {QStringLiteral("/service-pos"), PermissionKeys::svcPosAdd},
        {QStringLiteral("/service-history"), PermissionKeys::svcHistoryView},
        {QStringLiteral("/inventory"), PermissionKeys::invViewView},
        {QStringLiteral("/inventory/detail"), PermissionKeys::invViewView},
        {QStringLiteral("/production"), PermissionKeys::invViewView},
        {QStringLiteral("/depots"), PermissionKeys::invDepotsView},
        {QStringLiteral("/achatVente"), PermissionKeys::achatViewView},
        {QStringLiteral("/orders"), PermissionKeys::achatViewView},
        {QStringLiteral("/cash"), PermissionKeys::cashHistoryView},
        {QStringLiteral("/tresor_management"), PermissionKeys::tresViewView},
        {QStringLiteral("/users"), PermissionKeys::hrViewView},
        {QStringLiteral("/roles-permissions"), PermissionKeys::hrPermissionsEdit},
        {QStringLiteral("/posManagement"), PermissionKeys::posRegisterEdit},
        {QStringLiteral("/zakat"), PermissionKeys::zakViewView},
        {QStringLiteral("/settings"), PermissionKeys::setViewView},
        {QStringLiteral("/assistant"), PermissionKeys::aiUseView},
        {QStringLiteral("/categories"), PermissionKeys::productsCategoriesView},
        {QStringLiteral("/products"), PermissionKeys::productsListView},
        {QStringLiteral("/products-mobile"), PermissionKeys::productsListView},
        {QStringLiteral("/barcodes"), PermissionKeys::productsListView},
        {QStringLiteral("/pos"), PermissionKeys::posAccessView},
        {QStringLiteral("/transaction-history"), PermissionKeys::posAccessView},
    };
    const auto it = keys.constFind(route);
    // An unlisted route yields no key, leaving the decision to the caller.
    if (it == keys.cend()) return std::nullopt;
    return it.value();
}

std::optional<QString> permissionKeyForReminderAction(const QString& actionKey)
{
    // Built once by an immediately invoked lambda: the named entries first, then the stats_ and
    // ai_ actions, which are all guarded by the analytics statistics view key.
    static const QHash<QString, QString> keys = [] {
        QHash<QString, QString> map = {
            {QStringLiteral("products_out_of_stock"), PermissionKeys::productsListView},
            {QStringLiteral("products_low_stock"), PermissionKeys::productsListView},
            {QStringLiteral("clients_with_debt"), PermissionKeys::clientsViewView},
            {QStringLiteral("clients_high_debt"), PermissionKeys::clientsViewView},
            {QStringLiteral("services_inactive"), PermissionKeys::svcViewView},
            {QStringLiteral("appointments_today"), PermissionKeys::svcHistoryView},
            {QStringLiteral("appointments_workflow"), PermissionKeys::svcHistoryView},
            {QStringLiteral("hr_payroll_pending"), PermissionKeys::hrViewView},
        };
        for (const char* key : {"stats_dead_stock", "stats_slow_moving", "stats_critical_expiry", "stats_near_expiry",
                                "stats_high_churn_risk", "stats_at_risk_clients", "stats_vip_clients",
                                "stats_critical_actions", "stats_high_priority_actions", "stats_c_products",
                                "ai_dead_stock", "ai_expiry", "ai_churn", "ai_debt", "ai_low_stock"})
            map.insert(QString::fromLatin1(key), PermissionKeys::anaStatsView);
        return map;
    }();
    // This reminder needs no key at all. It is checked before the table so that the default below
    // cannot apply to it.
    if (actionKey == QLatin1String("app_update_available")) return std::nullopt;
    // Any other unlisted action falls back to the analytics view key rather than being shown to
    // everyone.
    return keys.value(actionKey, PermissionKeys::anaViewView);
}
