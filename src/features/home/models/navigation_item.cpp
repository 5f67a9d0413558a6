/*
 * Builds the home screen's navigation entries and the steps that narrow and arrange them. allItems
 * builds the whole fixed list anew on every call, mostly with texts from tr3. allowedItems keeps
 * the entries whose route passes both the store's module switches and the permission service for
 * the user's role and id. filter narrows a list by a search text, and group collects entries under
 * their group labels in first-seen order. These steps chain by type: the output of allowedItems
 * can pass through filter and then group.
 */
#include "features/home/models/navigation_item.h"

#include "core/constants/store_features.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"

#include <algorithm>

QList<NavigationItem> HomeNavigation::allItems()
{
    using C = NavigationCategory;
    using I = HomeIcon;
    // tr3 receives a French, an English and an Arabic text. The other group labels are fixed
    // English strings. group() matches labels exactly, so entries meant to share a group must use
    // the same string.
    const QString dashboardGroup = tr3(QStringLiteral("Tableau de bord"), QStringLiteral("Dashboard"),
                                       QStringLiteral("لوحة التحكم"));
    const QString sales = QStringLiteral("Sales & Operations");
    const QString inventory = QStringLiteral("Inventory & Products");
    const QString contacts = QStringLiteral("Contacts");
    const QString system = QStringLiteral("System & Management");
    const QString tools = QStringLiteral("Tools");
    const QString settings = QStringLiteral("Settings");

    // Entries whose second line repeats the title.
    const auto same = [](I icon, const QString& route, const QString& title, const QString& group, C category) {
        return NavigationItem{icon, title, title, route, group, category};
    };

    // This list order is the display order, both within a group and between groups, because
    // group() keeps first-seen order. Each of the 21 routes appears once, so itemFor finds at most
    // one match.
    return {
        {I::analytics,
         tr3(QStringLiteral("Analyses et rapports"), QStringLiteral("Analytics & Reporting"),
             QStringLiteral("التحليلات والتقارير")),
         tr3(QStringLiteral("Voir les rapports de ventes et de performance"),
             QStringLiteral("View sales and performance reports"), QStringLiteral("عرض تقارير المبيعات والأداء")),
         QStringLiteral("/analytics"), dashboardGroup, C::dashboard},
        {I::dashboard,
         tr3(QStringLiteral("Tableau de bord"), QStringLiteral("Dashboard"), QStringLiteral("لوحة التحكم")),
         tr3(QStringLiteral("Aperçu du tableau de bord principal"), QStringLiteral("Main dashboard overview"),
             QStringLiteral("نظرة عامة على لوحة التحكم الرئيسية")),
         QStringLiteral("/dashboard"), dashboardGroup, C::dashboard},
        same(I::payments, QStringLiteral("/cash"),
             tr3(QStringLiteral("Caissier"), QStringLiteral("Cashier"), QStringLiteral("الصندوق")), sales, C::sales),
        same(I::history, QStringLiteral("/transaction-history"),
             tr3(QStringLiteral("Historique des transactions"), QStringLiteral("Transaction History"),
                 QStringLiteral("سجل المعاملات")),
             sales, C::sales),
        same(I::lineChart, QStringLiteral("/achatVente"),
             tr3(QStringLiteral("Tableau de bord des achats et ventes"), QStringLiteral("Purchase & Sale Dashboard"),
                 QStringLiteral("لوحة تحكم الشراء والبيع")),
             sales, C::sales),
        {I::bookmark, QStringLiteral("Orders"), QStringLiteral("Orders description"), QStringLiteral("/orders"), sales,
         C::sales},
        {I::receipt, tr3(QStringLiteral("Facturation"), QStringLiteral("Billing"), QStringLiteral("الفواتير")),
         tr3(QStringLiteral("Gérer les factures et les informations de facturation"),
             QStringLiteral("Manage invoices and billing information"),
             QStringLiteral("إدارة الفواتير ومعلومات الفوترة")),
         QStringLiteral("/facturation"), sales, C::sales},
        {I::category,
         tr3(QStringLiteral("Gestion des catégories"), QStringLiteral("Category Management"),
             QStringLiteral("إدارة الفئات")),
         tr3(QStringLiteral("Organiser les catégories de produits"), QStringLiteral("Organize product categories"),
             QStringLiteral("تنظيم فئات المنتجات")),
         QStringLiteral("/categories"), inventory, C::inventory},
        {I::box,
         tr3(QStringLiteral("Gestion des produits"), QStringLiteral("Product Management"),
             QStringLiteral("إدارة المنتجات")),
         tr3(QStringLiteral("Gérer l'inventaire des produits"), QStringLiteral("Manage product inventory"),
             QStringLiteral("إدارة مخزون المنتجات")),
         QStringLiteral("/products"), inventory, C::inventory},
        {I::handyman,
         tr3(QStringLiteral("Gestion des services"), QStringLiteral("Service Management"),
             QStringLiteral("أدارة الخدمات")),
         tr3(QStringLiteral("Gérer les services et les rendez-vous"), QStringLiteral("Manage services and appointments"),
             QStringLiteral("إدارة الخدمات والمواعيد")),
         QStringLiteral("/services"), inventory, C::inventory},
        {I::target,
         tr3(QStringLiteral("Suivi de l'inventaire"), QStringLiteral("Inventory Tracking"),
             QStringLiteral("تتبع المخزون")),
         tr3(QStringLiteral("Suivre les niveaux et mouvements de stock"), QStringLiteral("Track stock levels and movements"),
             QStringLiteral("تتبع مستويات المخزون وحركاته")),
         QStringLiteral("/inventory"), inventory, C::inventory},
        {I::factory, QStringLiteral("Production"),
         QStringLiteral("Manufacturing planning, execution, quality and capacity"), QStringLiteral("/production"),
         inventory, C::inventory},
        same(I::storefront, QStringLiteral("/depots"),
             tr3(QStringLiteral("Dépôt"), QStringLiteral("Depot"), QStringLiteral("مستودع")), inventory,
             C::inventory),
        {I::people,
         tr3(QStringLiteral("Gestion des clients"), QStringLiteral("Clients Management"),
             QStringLiteral("إدارة العملاء")),
         tr3(QStringLiteral("Gérez vos clients et leurs détails"), QStringLiteral("Manage your clients and their details"),
             QStringLiteral("إدارة عملائك وتفاصيلهم")),
         QStringLiteral("/clients"), contacts, C::contacts},
        {I::truck,
         tr3(QStringLiteral("Gestion des fournisseurs"), QStringLiteral("Suppliers Management"),
             QStringLiteral("إدارة الموردين")),
         tr3(QStringLiteral("Gérez vos fournisseurs et leurs détails"),
             QStringLiteral("Manage your suppliers and their details"), QStringLiteral("إدارة مورديك وتفاصيلهم")),
         QStringLiteral("/fournisseurs"), contacts, C::contacts},
        {I::groups,
         tr3(QStringLiteral("Gestion des utilisateurs"), QStringLiteral("User Management"),
             QStringLiteral("إدارة المستخدمين")),
         tr3(QStringLiteral("Gérer les comptes et permissions des utilisateurs"),
             QStringLiteral("Manage user accounts and permissions"),
             QStringLiteral("إدارة حسابات المستخدمين والصلاحيات")),
         QStringLiteral("/users"), system, C::system},
        same(I::computer, QStringLiteral("/posManagement"),
             tr3(QStringLiteral("Gestion des terminaux de point de vente"), QStringLiteral("POS Management"),
                 QStringLiteral("إدارة نقاط البيع")),
             system, C::system),
        same(I::givingHand, QStringLiteral("/zakat"),
             tr3(QStringLiteral("Calcul de la Zakat"), QStringLiteral("Zakat Calculation"), QStringLiteral("حساب الزكاة")),
             tools, C::tools),
        {I::robot, QStringLiteral("Assistant"), QStringLiteral("Offline business chat"), QStringLiteral("/assistant"),
         tools, C::tools},
        same(I::qrCode, QStringLiteral("/barcodes"),
             tr3(QStringLiteral("Code-barres"), QStringLiteral("Barcode"), QStringLiteral("الباركود")), tools,
             C::tools),
        {I::gear, tr3(QStringLiteral("Paramètres"), QStringLiteral("Settings"), QStringLiteral("الإعدادات")),
         tr3(QStringLiteral("Configurer les paramètres du système"), QStringLiteral("Configure system settings"),
             QStringLiteral("تكوين إعدادات النظام")),
         QStringLiteral("/settings"), settings, C::settings},
    };
}

// Searches the full list without any module or permission check, rebuilding it on each call. An
// unknown route such as "/pos" gives nullopt.
std::optional<NavigationItem> HomeNavigation::itemFor(const QString& route)
{
    for (const NavigationItem& item : allItems())
        if (item.route == route) return item;
    return std::nullopt;
}

bool HomeNavigation::passesModuleCheck(const QString& route)
{
    // These routes follow the store's point-of-sale switch. Routes not named in this function,
    // such as "/products", always pass.
    if (route == QLatin1String("/cash") || route == QLatin1String("/transaction-history")
        || route == QLatin1String("/posManagement") || route == QLatin1String("/pos"))
        return StoreFeatures::pos();
    if (route == QLatin1String("/facturation")) return StoreFeatures::facturation();
    if (route == QLatin1String("/orders")) return StoreFeatures::delivery();
    if (route == QLatin1String("/services")) return StoreFeatures::services();
    if (route == QLatin1String("/zakat")) return StoreFeatures::zakat();
    return true;
}

bool HomeNavigation::isAllowed(const QString& route, const std::optional<User>& user)
{
    // The module check comes first, so a disabled module hides a route even from a role that may
    // open it.
    if (!passesModuleCheck(route)) return false;
    // Without a user, an empty role is passed for normalization and no id is passed.
    const QString role = AppPermissionService::normalizeRole(user ? user->role : QString());
    return AppPermissionService::canAccessRoute(route, role, user ? std::optional<qint64>(user->id) : std::nullopt);
}

QList<NavigationItem> HomeNavigation::allowedItems(const std::optional<User>& user)
{
    // The kept entries stay in allItems order.
    QList<NavigationItem> kept;
    for (const NavigationItem& item : allItems())
        if (isAllowed(item.route, user)) kept << item;
    return kept;
}

QList<NavigationItem> HomeNavigation::filter(const QList<NavigationItem>& items, const QString& query)
{
    // An empty query returns the list unchanged. The query is not trimmed.
    if (query.isEmpty()) return items;
    // Matching is a lowercase substring search over the title and description. For example,
    // "stock" keeps Inventory Tracking through its English description "Track stock levels and
    // movements".
    const QString needle = query.toLower();
    QList<NavigationItem> kept;
    for (const NavigationItem& item : items)
        if (item.title.toLower().contains(needle) || item.description.toLower().contains(needle)) kept << item;
    return kept;
}

QList<NavigationGroup> HomeNavigation::group(const QList<NavigationItem>& items)
{
    QList<NavigationGroup> groups;
    // Each item scans the groups built so far, which is linear per item. For example, [Analytics,
    // Cashier, Dashboard] gives the dashboard group (Analytics, Dashboard) followed by the sales
    // group (Cashier). A group whose items were all filtered out does not appear.
    for (const NavigationItem& item : items) {
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const NavigationGroup& g) { return g.label == item.groupLabel; });
        if (it == groups.end()) {
            groups.append({item.groupLabel, {item}});
        } else {
            it->items << item;
        }
    }
    return groups;
}
