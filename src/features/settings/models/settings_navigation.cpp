/*
 * Defines the settings sidebar and who sees it. groups holds a static table of five groups whose
 * entries carry a page index, icon, labels in three languages and an accent colour; entryVisible
 * gates each page by permissions, and firstVisible and entry search that table in display order.
 */
#include "features/settings/models/settings_navigation.h"

#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"

QString SettingsNavEntry::title() const
{
    return tr3(fr, en, ar);
}

QString SettingsNavGroup::title() const
{
    return tr3(fr, en, ar);
}

namespace settingsnav {

const QList<SettingsNavGroup>& groups()
{
    using ui::Icon;
    // Built once on first use. Display order differs from Page order, e.g. ReadyCatalogs (13)
    // comes right after Advanced (7); all 14 pages appear once each, matching kPageCount.
    static const QList<SettingsNavGroup> list = {
        {"Général", "General", "عام",
         {{Store, Icon::storefront, "Informations du magasin", "Store Information", "معلومات المتجر", QColor(0xFF3B82F6)},
          {Appearance, Icon::category, "Apparence", "Appearance", "المظهر", QColor(0xFF8B5CF6)}}},
        {"Compte & équipe", "Account & team", "الحساب والفريق",
         {{UserProfile, Icon::person, "Profil utilisateur", "User Profile", "ملف المستخدم", QColor(0xFF0EA5E9)},
          {PayrollReminder, Icon::payments, "Rappel de paie des employés", "Employee payroll reminder",
           "تذكير رواتب الموظفين", QColor(0xFFF59E0B)}}},
        {"Facturation & société", "Invoicing & company", "الفواتير والشركة",
         {{Facture, Icon::receipt, "Section Facture", "Facture Section", "قسم الفاتورة", QColor(0xFF10B981)}}},
        {"Cloud & synchronisation", "Cloud & sync", "السحابة والمزامنة",
         {{OnlineSync, Icon::refresh, "Sync en ligne", "Online sync", "مزامنة عبر الإنترنت", QColor(0xFF06B6D4)},
          {AiIntegration, Icon::robot, "AI Integration", "AI Integration", "AI Integration", QColor(0xFF6366F1)}}},
        {"Système & données", "System & data", "النظام والبيانات",
         {{Advanced, Icon::layers, "Outils avancés", "Advanced tools", "أدوات متقدمة", QColor(0xFFEF4444)},
          {ReadyCatalogs, Icon::storefront, "Catalogues prêts", "Ready catalogs", "كتالوجات جاهزة", QColor(0xFF14B8A6)},
          {DeliveryZones, Icon::truck, "Delivery Zones", "Delivery Zones", "Delivery Zones", QColor(0xFFF97316)},
          {FileManagement, Icon::box, "Gestion des fichiers", "File Management", "إدارة الملفات", QColor(0xFF84CC16)},
          {Backup, Icon::security, "Sauvegarde & diagnostic", "Backup & diagnostics", "النسخ الاحتياطي والتشخيص",
           QColor(0xFF0EA5E9)},
          {AuditTrail, Icon::checkCircle, "Piste d’audit", "Audit trail", "سجل التدقيق", QColor(0xFF92400E)},
          {Server, Icon::dns, "Paramètres serveur", "Server Settings", "إعدادات الخادم", QColor(0xFF64748B)}}},
    };
    return list;
}

bool entryVisible(int index, const std::optional<User>& user)
{
    // Without the general settings permission no entry shows, so firstVisible returns none.
    if (!AppPermissionService::canManageSettings(user)) return false;
    // Each of the 14 pages falls in exactly one case; any other index is hidden.
    switch (index) {
    case Store: case Appearance: case UserProfile: case PayrollReminder: case Facture: case DeliveryZones:
        return AppPermissionService::canEditSettings(user);
    case OnlineSync: case AiIntegration: case Advanced: case Server: case ReadyCatalogs:
        return AppPermissionService::canManageIntegrations(user);
    case FileManagement: case Backup: case AuditTrail:
        return AppPermissionService::canManageBackups(user);
    default:
        return false;
    }
}

std::optional<int> firstVisible(const std::optional<User>& user)
{
    // Walks the table in display order, so a user whose only entry permission is backups gets
    // FileManagement, the first of its three pages in the table.
    for (const SettingsNavGroup& group : groups())
        for (const SettingsNavEntry& e : group.entries)
            if (entryVisible(e.index, user)) return e.index;
    return std::nullopt;
}

std::optional<SettingsNavEntry> entry(int index)
{
    // An index outside the table, such as 14, gives none.
    for (const SettingsNavGroup& group : groups())
        for (const SettingsNavEntry& e : group.entries)
            if (e.index == index) return e;
    return std::nullopt;
}

QString genericTitle()
{
    // The same title whichever page is selected.
    return tr3(QStringLiteral("Paramètres"), QStringLiteral("Settings"), QStringLiteral("الإعدادات"));
}

}  // namespace settingsnav
