/*
 * Checks that TrayNotifier::install registers itself with NotificationService while its owner
 * lives and reports a tray exactly when the system has one. After the owner is destroyed the
 * service holds no notifier, and a further notification is still sent.
 */
#include "ui/platform/tray_notifier.h"

#include <QObject>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

TEST(TrayNotifier, InstallsItselfAndStaysQuietWithoutATray)
{
    auto& service = NotificationService::instance();
    {
        QObject owner;
        TrayNotifier* tray = TrayNotifier::install(&owner);
        EXPECT_EQ(service.notifier(), tray);
        EXPECT_EQ(tray->hasTray(), QSystemTrayIcon::isSystemTrayAvailable());
        service.showNotification(0, QStringLiteral("Daily Price Update"), QStringLiteral("Please update prices for 2 products."));
    }
    EXPECT_EQ(service.notifier(), nullptr);
    service.showOnlineSyncSuccessNotification(QStringLiteral("Sync"), QStringLiteral("Done"));
}
