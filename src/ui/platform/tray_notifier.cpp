/*
 * Shows desktop notifications as messages of a system tray icon, which is created only when the
 * desktop has a tray. install creates the notifier and registers it with the notification service,
 * and the destructor unregisters it. Calls from other threads are queued onto the notifier's own
 * thread before the icon is touched.
 */
#include "ui/platform/tray_notifier.h"

#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QThread>

TrayNotifier* TrayNotifier::install(QObject* owner)
{
    auto* notifier = new TrayNotifier(owner);
    NotificationService::instance().setNotifier(notifier);
    return notifier;
}

TrayNotifier::TrayNotifier(QObject* parent) : QObject(parent)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    icon_ = new QSystemTrayIcon(this);
    QIcon icon = QApplication::windowIcon();
    // With no window icon set, a standard style icon is used so the tray entry is not blank.
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    icon_->setIcon(icon);
    // A tray icon left behind by a closed program lingers on some desktops.
    connect(qApp, &QCoreApplication::aboutToQuit, icon_, &QSystemTrayIcon::hide);
}

TrayNotifier::~TrayNotifier()
{
    // The service is cleared only if it still holds this notifier, so a notifier installed later
    // is left in place.
    if (NotificationService::instance().notifier() == this) NotificationService::instance().setNotifier(nullptr);
}

void TrayNotifier::initialize(const QString& applicationName)
{
    if (icon_) icon_->setToolTip(applicationName);
}

void TrayNotifier::show(const DesktopNotification& notification)
{
    if (!icon_) {
        qDebug().noquote() << QStringLiteral("TrayNotifier: no system tray, notification dropped: ") + notification.title;
        return;
    }
    // The tray belongs to the UI thread.
    if (QThread::currentThread() != thread()) {
        // The notification is captured by value, so the queued call keeps its own copy after show
        // returns.
        QMetaObject::invokeMethod(this, [this, notification] { showOnThisThread(notification); }, Qt::QueuedConnection);
        return;
    }
    showOnThisThread(notification);
}

void TrayNotifier::showOnThisThread(const DesktopNotification& notification)
{
    // The icon is shown on the first message.
    if (!icon_->isVisible()) icon_->show();
    icon_->showMessage(notification.title, notification.body, QSystemTrayIcon::Information);
}
