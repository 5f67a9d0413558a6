#pragma once

#include "core/models/user.h"
#include "ui/widgets/icons.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

// One sidebar entry of the settings screen; `index` selects the page.
struct SettingsNavEntry
{
    int index = 0;
    ui::Icon icon = ui::Icon::gear;
    QString fr, en, ar;
    QColor accent;

    QString title() const;
};

struct SettingsNavGroup
{
    QString fr, en, ar;
    QList<SettingsNavEntry> entries;

    QString title() const;
};

namespace settingsnav {

constexpr int kPageCount = 14;
enum Page {
    Store = 0, Appearance = 1, UserProfile = 2, PayrollReminder = 3, Facture = 4, OnlineSync = 5, AiIntegration = 6,
    Advanced = 7, DeliveryZones = 8, FileManagement = 9, Backup = 10, AuditTrail = 11, Server = 12, ReadyCatalogs = 13
};

// The five groups in display order.
const QList<SettingsNavGroup>& groups();
// Whether the entry is shown to the user: the settings view permission and
// the entry's own permission.
bool entryVisible(int index, const std::optional<User>& user);
// The first visible entry in display order, or none.
std::optional<int> firstVisible(const std::optional<User>& user);
// The entry with that index.
std::optional<SettingsNavEntry> entry(int index);
// The generic title "Settings".
QString genericTitle();

}  // namespace settingsnav
