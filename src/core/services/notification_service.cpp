/*
 * Shows desktop notifications through an optional DesktopNotifier held by one process-wide
 * NotificationService, and runs a daily price-update check on a QTimer. Each show path calls
 * init() first so the notifier has the store name, and does nothing while no notifier is set. The
 * daily timer waits until the next 02:31 local time, then repeats every 24 hours and calls the
 * stored count callback, whose future decides whether a notification appears.
 * PayrollReminderNotifier reuses the service with a fixed id, at most once per date.
 */
#include "core/services/notification_service.h"

#include "core/constants/store_details.h"
#include "core/services/error_logger.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <exception>

namespace {

const QString kPriceUpdateChannel = QStringLiteral("price_update_channel");
constexpr int kDayMs = 24 * 60 * 60 * 1000;

}  // namespace

std::optional<QString> PayrollReminderNotifier::lastShownDay_;

NotificationService& NotificationService::instance()
{
    // Never destroyed: its timer must not outlive the event loop's thread data
    // in an undefined order at exit.
    static NotificationService* service = new NotificationService;
    return *service;
}

NotificationService::NotificationService()
{
    // Making the timer a child lets moveToThread below carry it to the application thread as well;
    // the destructor undoes the parenting so QObject does not delete a member.
    dailyTimer_.setParent(this);
    if (QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
    dailyTimer_.setTimerType(Qt::PreciseTimer);
    connect(&dailyTimer_, &QTimer::timeout, this, [this] {
        // The first shot fires after the delay to 02:31; from then on the timer repeats every day.
        if (!dailyFirstRunDone_) {
            dailyFirstRunDone_ = true;
            dailyTimer_.setInterval(kDayMs);
        }
        runDailyPriceCheck();
    });
}

NotificationService::~NotificationService()
{
    dailyTimer_.setParent(nullptr);
}

void NotificationService::setNotifier(DesktopNotifier* notifier)
{
    notifier_ = notifier;
}

void NotificationService::init()
{
    if (notifier_) notifier_->initialize(StoreDetails::current().storeName);
}

void NotificationService::showNotification(int id, const QString& title, const QString& body)
{
    init();
    if (notifier_) notifier_->show({id, title, body, kPriceUpdateChannel});
}

void NotificationService::showReminderNotification(const ReminderNotice& reminder)
{
    showNotification(reminderNotificationId(reminder.id), reminder.title, reminder.subtitle);
}

void NotificationService::notifyUrgentReminders(const QList<ReminderNotice>& reminders)
{
    for (const ReminderNotice& reminder : reminders) {
        if (reminder.isInfo) continue;
        // Keying on id and count lets a reminder notify again when its count changes: a repeated
        // "x:3" is skipped, but "x:4" is shown.
        const QString key = reminder.id + QLatin1Char(':') + QString::number(reminder.count);
        if (notifiedReminderKeys_.contains(key)) continue;
        notifiedReminderKeys_.insert(key);
        showReminderNotification(reminder);
    }
}

void NotificationService::showOnlineSyncSuccessNotification(const QString& title, const QString& body)
{
    init();
    if (notifier_) notifier_->show({onlineSyncId, title, body, QStringLiteral("online_sync_channel")});
}

void NotificationService::showAppUpdateNotification(const QString& changelog, const QString& version)
{
    init();
    if (notifier_)
        notifier_->show({appUpdateId, QStringLiteral("Quillmark update available"), appUpdateBody(changelog, version),
                         QStringLiteral("app_update_channel")});
}

QString NotificationService::appUpdateBody(const QString& changelog, const QString& version)
{
    // Only the changelog's first line is shown: "  Fixed sync\nOther" with version 2.1 gives
    // "Version 2.1: Fixed sync".
    const QString trimmed = changelog.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Version ") + version + QStringLiteral(" is available. Open Quillmark to download.");
    return QStringLiteral("Version ") + version + QStringLiteral(": ")
           + trimmed.section(QLatin1Char('\n'), 0, 0).trimmed();
}

int NotificationService::reminderNotificationId(const QString& reminderId)
{
    // FNV-1a over the UTF-8 bytes: the same id in every run.
    quint32 hash = 2166136261u;
    for (const char byte : reminderId.toUtf8()) {
        hash ^= static_cast<quint8>(byte);
        hash *= 16777619u;
    }
    // Masking the top bit keeps the id non-negative: 0x80000005 becomes 5.
    return static_cast<int>(hash & 0x7fffffffu);
}

QDateTime NotificationService::nextDailyReminderRun(const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    QDateTime next(local.date(), QTime(2, 31));
    // Only a strictly earlier time moves the run: at 02:31 exactly the run is today with zero
    // delay; at 03:00 it moves to tomorrow's 02:31.
    if (next < local) next = QDateTime(local.date().addDays(1), QTime(2, 31));
    return next;
}

void NotificationService::scheduleDailyReminder(DailyProductCount countProducts, const QDateTime& now)
{
    dailyCount_ = std::move(countProducts);
    if (dailyTimer_.isActive()) return;
    // The delay is clamped at zero so a next run just in the past fires at once; it is at most a
    // day, so the int cast holds.
    const qint64 delay = std::max<qint64>(0, now.msecsTo(nextDailyReminderRun(now)));
    dailyTimer_.start(static_cast<int>(delay));
}

void NotificationService::runDailyPriceCheck()
{
    if (!dailyCount_) return;
    // The try catches a throw from calling the callback itself; a failure inside the future goes
    // to onFailed instead. Both continuations run in this object's context, and a count of zero
    // shows nothing.
    try {
        dailyCount_()
            .then(this, [this](qsizetype count) {
                if (count == 0) return;
                showNotification(dailyPriceUpdateId, QStringLiteral("Daily Price Update"),
                                 QStringLiteral("Please update prices for %1 products.").arg(count));
            })
            .onFailed(this, [](const std::exception& error) {
                ErrorLogger::logError(error, QStringLiteral("NotificationService.scheduleDailyReminder"));
            });
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("NotificationService.scheduleDailyReminder"));
    }
}

void PayrollReminderNotifier::maybeShow(const QString& title, const QString& body, const QDate& today)
{
    const QString day = today.toString(Qt::ISODate);
    // An empty lastShownDay_ never equals a date, so the first call of a run always shows.
    if (lastShownDay_ == day) return;
    lastShownDay_ = day;
    NotificationService::instance().init();
    NotificationService::instance().showNotification(NotificationService::payrollReminderId, title, body);
}
