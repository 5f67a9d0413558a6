/*
 * Names, as string constants, the catalog keys that screens and the route and reminder tables
 * check, so that callers do not spell keys by hand. Each value must equal permKey(module id, entry
 * id, action) for an entry and action in the catalog of permission_catalog.cpp. Nothing ties the
 * two together at compile time, so renaming a module or entry id there requires editing the
 * matching constant here. The struct holds only static inline members, with one definition shared
 * by every translation unit.
 */
#pragma once

#include <QString>

// Catalog keys that screens test by name.
struct PermissionKeys
{
    // Deleted so that the struct serves only as a scope for the constants.
    PermissionKeys() = delete;

    // Member names join the entry name and the action; for example, posAccessView is
    // permKey("pos", "pos_access", "view").
    static inline const QString posAccessView = QStringLiteral("pos_pos_access_view");
    // Guards the /posManagement route. The cashier preset grants pos view and add only, so this
    // edit key is false for that role.
    static inline const QString posRegisterEdit = QStringLiteral("pos_pos_register_edit");
    static inline const QString productsListView = QStringLiteral("products_products_list_view");
    static inline const QString productsCreateAdd = QStringLiteral("products_products_create_add");
    static inline const QString productsUpdateEdit = QStringLiteral("products_products_update_edit");
    static inline const QString productsRemoveDelete = QStringLiteral("products_products_remove_delete");
    static inline const QString productsCategoriesView = QStringLiteral("products_products_categories_view");
    // The categories entry carries all four actions, each a separate flag in a role's map.
    static inline const QString productsCategoriesAdd = QStringLiteral("products_products_categories_add");
    static inline const QString productsCategoriesEdit = QStringLiteral("products_products_categories_edit");
    static inline const QString productsCategoriesDelete = QStringLiteral("products_products_categories_delete");
    static inline const QString invViewView = QStringLiteral("inventory_inv_view_view");
    static inline const QString invAdjustEdit = QStringLiteral("inventory_inv_adjust_edit");
    static inline const QString invDepotsView = QStringLiteral("inventory_inv_depots_view");
    static inline const QString invManageEdit = QStringLiteral("inventory_inv_manage_edit");
    static inline const QString clientsViewView = QStringLiteral("clients_clients_view_view");
    static inline const QString clientsCreateAdd = QStringLiteral("clients_clients_create_add");
    static inline const QString clientsEditEdit = QStringLiteral("clients_clients_edit_edit");
    static inline const QString clientsDeleteDelete = QStringLiteral("clients_clients_delete_delete");
    static inline const QString fournViewView = QStringLiteral("fournisseurs_fourn_view_view");
    static inline const QString fournCreateAdd = QStringLiteral("fournisseurs_fourn_create_add");
    static inline const QString fournEditEdit = QStringLiteral("fournisseurs_fourn_edit_edit");
    static inline const QString fournDeleteDelete = QStringLiteral("fournisseurs_fourn_delete_delete");
    static inline const QString achatViewView = QStringLiteral("achat_achat_view_view");
    static inline const QString achatApproveEdit = QStringLiteral("achat_achat_approve_edit");
    static inline const QString cashHistoryView = QStringLiteral("cash_cash_history_view");
    static inline const QString cashOpenAdd = QStringLiteral("cash_cash_open_add");
    static inline const QString factViewView = QStringLiteral("facturation_fact_view_view");
    static inline const QString factCreateAdd = QStringLiteral("facturation_fact_create_add");
    static inline const QString factEditEdit = QStringLiteral("facturation_fact_edit_edit");
    static inline const QString factDeleteDelete = QStringLiteral("facturation_fact_delete_delete");
    static inline const QString svcViewView = QStringLiteral("services_svc_view_view");
    static inline const QString svcCreateAdd = QStringLiteral("services_svc_create_add");
    static inline const QString svcEditEdit = QStringLiteral("services_svc_edit_edit");
    static inline const QString svcDeleteDelete = QStringLiteral("services_svc_delete_delete");
    // An add key, not a view key: the /service-pos route needs it, so a role with view-only
    // services cannot open that route.
    static inline const QString svcPosAdd = QStringLiteral("services_svc_pos_add");
    static inline const QString svcHistoryView = QStringLiteral("services_svc_history_view");
    // Also the fallback key for reminder actions that the reminder table does not list.
    static inline const QString anaViewView = QStringLiteral("analytics_ana_view_view");
    // Guards /dashboard and every stats_ and ai_ reminder action.
    static inline const QString anaStatsView = QStringLiteral("analytics_ana_stats_view");
    static inline const QString anaRevenueView = QStringLiteral("analytics_ana_revenue_view");
    static inline const QString tresViewView = QStringLiteral("tresor_tres_view_view");
    static inline const QString tresRecordAdd = QStringLiteral("tresor_tres_record_add");
    static inline const QString tresManageEdit = QStringLiteral("tresor_tres_manage_edit");
    static inline const QString hrViewView = QStringLiteral("hr_hr_view_view");
    static inline const QString hrEditEdit = QStringLiteral("hr_hr_edit_edit");
    // Needed by the /roles-permissions route. The manager preset has hr as view only, so managers
    // lack it.
    static inline const QString hrPermissionsEdit = QStringLiteral("hr_hr_permissions_edit");
    static inline const QString setViewView = QStringLiteral("settings_set_view_view");
    static inline const QString setEditEdit = QStringLiteral("settings_set_edit_edit");
    static inline const QString setIntegrationsEdit = QStringLiteral("settings_set_integrations_edit");
    static inline const QString setBackupEdit = QStringLiteral("settings_set_backup_edit");
    static inline const QString aiUseView = QStringLiteral("assistant_ai_use_view");
    static inline const QString zakViewView = QStringLiteral("zakat_zak_view_view");
};
