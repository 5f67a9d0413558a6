#pragma once

#include "core/services/notification_service.h"

#include <QObject>
#include <QString>

class QSystemTrayIcon;

// Desktop notifications as messages of a system tray icon. Where the
// desktop has no tray, notifications are dropped quietly.
class TrayNotifier : public QObject, public DesktopNotifier
{
    Q_OBJECT
public:
    // Creates a notifier owned by `owner` and installs it in the
    // notification service; it uninstalls itself when destroyed.
    static TrayNotifier* install(QObject* owner);

    explicit TrayNotifier(QObject* parent = nullptr);
    ~TrayNotifier() override;

    void initialize(const QString& applicationName) override;
    void show(const DesktopNotification& notification) override;

    bool hasTray() const { return icon_ != nullptr; }

private:
    void showOnThisThread(const DesktopNotification& notification);

    QSystemTrayIcon* icon_ = nullptr;
};
