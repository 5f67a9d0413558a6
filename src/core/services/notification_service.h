#pragma once

#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <functional>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>


struct DesktopNotification
{
    int id = 0;
    QString title;
    QString body;
    QString channelId;

    bool operator==(const DesktopNotification&) const = default;
};

// The platform's way of showing a notification (the system tray on the
// desktop). Without one installed, notifications are dropped quietly.
class DesktopNotifier
{
public:
    virtual ~DesktopNotifier() = default;
    virtual void initialize(const QString& applicationName) = 0;
    virtual void show(const DesktopNotification& notification) = 0;
};

// What the notifications read of a reminder.
struct ReminderNotice
{
    QString id;
    QString title;
    QString subtitle;
    bool isInfo = false;  // informational reminders are never notified
    int count = 0;
};

// System notifications: urgent reminders, the daily price-update reminder,
// a finished automatic sync and a new application version.
class NotificationService : public QObject
{
    Q_OBJECT
public:
    static constexpr int dailyPriceUpdateId = 0;
    static constexpr int appUpdateId = 9001;
    static constexpr int onlineSyncId = 91001;
    static constexpr int payrollReminderId = 92001;

    static NotificationService& instance();

    // Not owned; the notifier clears itself when it goes away.
    void setNotifier(DesktopNotifier* notifier);
    DesktopNotifier* notifier() const { return notifier_; }

    // Hands the store name to the notifier as the application name.
    void init();
    void showNotification(int id, const QString& title, const QString& body);
    void showReminderNotification(const ReminderNotice& reminder);
    // Each non-informational reminder once per id and count in this run.
    void notifyUrgentReminders(const QList<ReminderNotice>& reminders);
    void showOnlineSyncSuccessNotification(const QString& title, const QString& body);
    void showAppUpdateNotification(const QString& changelog, const QString& version);

    // The daily price-update check at the next 02:31 local time, then every
    // 24 hours. Only the first call starts the timer; later calls (the home
    // is rebuilt often) keep it and only take the newer count. The count is
    // asked on the UI thread and answers later (its query runs on a worker).
    using DailyProductCount = std::function<QFuture<qsizetype>()>;
    void scheduleDailyReminder(DailyProductCount countProducts,
                               const QDateTime& now = QDateTime::currentDateTime());
    bool isDailyReminderScheduled() const { return dailyTimer_.isActive(); }

    static QDateTime nextDailyReminderRun(const QDateTime& now);
    static int reminderNotificationId(const QString& reminderId);
    static QString appUpdateBody(const QString& changelog, const QString& version);

private:
    NotificationService();
    ~NotificationService() override;
    void runDailyPriceCheck();

    DesktopNotifier* notifier_ = nullptr;
    QSet<QString> notifiedReminderKeys_;
    QTimer dailyTimer_;
    bool dailyFirstRunDone_ = false;
    DailyProductCount dailyCount_;
};

// At most one payroll notification per calendar day and run.
class PayrollReminderNotifier
{
public:
    PayrollReminderNotifier() = delete;
    static void maybeShow(const QString& title, const QString& body, const QDate& today = QDate::currentDate());

private:
    static std::optional<QString> lastShownDay_;
};
