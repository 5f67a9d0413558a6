/*
 * Runs the daily report once per day from a minute-by-minute timer: start() arms a single-shot
 * timer whose timeout calls checkAndSend() and then rearms it for the next minute. checkAndSend()
 * tests the in-memory store profile with isDue() and sets busy_. On a worker it then claims the
 * day with a conditional update of store_details.last_email_sent before calling the sender for the
 * previous day; a throwing sender makes releaseDay() put the old value back. A continuation on the
 * UI thread logs any failure, clears busy_ and emits runFinished. setClock and setSender replace
 * the time source and the send step, and resetForTesting clears both.
 */
#include "features/settings/services/daily_report_scheduler.h"

#include "core/constants/store_details.h"
#include "core/database/database_helper.h"
#include "core/services/error_logger.h"
#include "core/utils/worker_task.h"
#include "features/settings/services/daily_report_sender.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <stdexcept>

namespace {

// The day is ours when no send of today is recorded yet.
bool claimDay(const QDateTime& at)
{
    // The day window runs from midnight of at up to the next midnight; a recorded send anywhere
    // inside it means the day is taken.
    const QDateTime dayStart(at.date(), QTime(0, 0));
    // RETURNING id yields a row only when the WHERE clause matched, so an empty result means
    // someone already claimed the day. Example: claiming 07:30:00 on a day whose last_email_sent
    // is 07:30:00 of that same day updates nothing and returns false.
    const QueryResult claimed = DatabaseHelper::getConnection()->execute(
        QStringLiteral("UPDATE store_details SET last_email_sent = @at WHERE id = 1"
                       " AND (last_email_sent IS NULL OR last_email_sent < @dayStart OR last_email_sent >= @dayEnd)"
                       " RETURNING id"),
        {{QStringLiteral("at"), at}, {QStringLiteral("dayStart"), dayStart},
         {QStringLiteral("dayEnd"), dayStart.addDays(1)}});
    return !claimed.isEmpty();
}

void releaseDay(const QDateTime& at, const QDateTime& before)
{
    // Restores the previous send only while the column still holds this run's claim, so a newer
    // value written meanwhile is left alone; an invalid before is written as NULL.
    DatabaseHelper::getConnection()->execute(
        QStringLiteral("UPDATE store_details SET last_email_sent = @before WHERE id = 1 AND last_email_sent = @at"),
        {{QStringLiteral("at"), at}, {QStringLiteral("before"), before.isValid() ? QVariant(before) : QVariant()}});
}

}  // namespace

DailyReportScheduler& DailyReportScheduler::instance()
{
    // Created once, on the first call, and given quill::uiThread() as its Qt parent.
    static DailyReportScheduler* scheduler = [] {
        auto* s = new DailyReportScheduler;
        s->setParent(quill::uiThread());
        return s;
    }();
    return *scheduler;
}

QDateTime DailyReportScheduler::now() const
{
    return clock_ ? clock_() : QDateTime::currentDateTime();
}

void DailyReportScheduler::start()
{
    // stop() runs first, so a second start() replaces the timer instead of adding another one.
    stop();
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] {
        checkAndSend();
        scheduleNextTick();
    });
    scheduleNextTick();
    qDebug().noquote() << QStringLiteral("Daily report scheduler started");
}

void DailyReportScheduler::scheduleNextTick()
{
    // Every minute, a second past its start: a plain 60-second period
    // drifts and may step over the one minute at which the report is due.
    if (!timer_) return;
    const QTime t = QTime::currentTime();
    const int msIntoMinute = t.second() * 1000 + t.msec();
    // Example: at 12:00:37.250 msIntoMinute is 37250 and the delay is 23750 ms, firing at
    // 12:01:01.000. This reads the wall clock, not clock_.
    timer_->start(60000 - msIntoMinute + 1000);
}

void DailyReportScheduler::stop()
{
    if (!timer_) return;
    timer_->stop();
    timer_->deleteLater();
    timer_ = nullptr;
}

bool DailyReportScheduler::isRunning() const
{
    return timer_ != nullptr;
}

bool DailyReportScheduler::isDue(const StoreProfile& profile, const QDateTime& now)
{
    if (!profile.autoSendEmailsEnabled || !profile.sheduleTimeToSendEmails.isValid()) return false;
    const QTime at = profile.sheduleTimeToSendEmails.time();
    // Only hour and minute are compared, so any tick inside the scheduled minute counts and the
    // stored seconds are ignored.
    if (now.time().hour() != at.hour() || now.time().minute() != at.minute()) return false;
    return !profile.lastEmailSent.isValid() || profile.lastEmailSent.date() != now.date();
}

QList<EmailRecipient> DailyReportScheduler::getRecipients()
{
    return EmailRecipient::listFrom(StoreDetails::current().recipientsEmails);
}

QFuture<bool> DailyReportScheduler::checkAndSend()
{
    const StoreProfile profile = StoreDetails::current();
    const QDateTime at = now();
    // A run still in flight, or nothing due, gives an already-finished false without touching the
    // database.
    if (busy_ || !isDue(profile, at)) return QtFuture::makeReadyFuture(false);
    busy_ = true;
    // Milliseconds are dropped; this exact value is written by claimDay() and matched again by
    // releaseDay().
    const QDateTime claimAt(at.date(), QTime(at.time().hour(), at.time().minute(), at.time().second()));
    const QDateTime before = profile.lastEmailSent;
    const QList<EmailRecipient> recipients = EmailRecipient::listFrom(profile.recipientsEmails);
    // A sender set through setSender() wins; otherwise the static sendNow() is used.
    const Sender send = sender_ ? sender_ : Sender(&DailyReportScheduler::sendNow);
    QFuture<bool> run = quill::runOnWorker([claimAt, before, recipients, send] {
        if (!claimDay(claimAt)) {
            // Another PC, or this one before a restart, sent today's.
            StoreDetails::fetch();
            return false;
        }
        try {
            // The report covers the day before the claimed day.
            send(recipients, claimAt.date().addDays(-1));
        } catch (...) {
            // If giving the day back fails, that error is logged and the send failure is still
            // rethrown into the future.
            try {
                releaseDay(claimAt, before);
            } catch (const std::exception& error) {
                ErrorLogger::logError(error, QStringLiteral("DailyReportScheduler._sendDailyReports"));
            }
            StoreDetails::fetch();
            throw;
        }
        StoreDetails::fetch();
        return true;
    });
    return run.then(quill::uiThread(), [this, alive = QPointer<DailyReportScheduler>(this)](QFuture<bool> done) {
        bool sent = false;
        // When the scheduler no longer exists, nothing is logged, busy_ is not touched and no
        // signal is emitted.
        if (!alive) return sent;
        if (const std::exception_ptr failure = quill::failureOf(done)) {
            ErrorLogger::logError(quill::failureText(failure), QStringLiteral("DailyReportScheduler._sendDailyReports"));
        } else {
            sent = done.result();
        }
        // busy_ is cleared only here, on the UI thread, after the worker has finished either way.
        busy_ = false;
        emit runFinished(sent);
        return sent;
    });
}

void DailyReportScheduler::sendNow(const QList<EmailRecipient>& recipients, const QDate& day)
{
    DailyReportSender::sendNow(recipients, day);
}

void DailyReportScheduler::setClock(Clock clock)
{
    clock_ = std::move(clock);
}

void DailyReportScheduler::setSender(Sender sender)
{
    sender_ = std::move(sender);
}

void DailyReportScheduler::resetForTesting()
{
    stop();
    busy_ = false;
    clock_ = {};
    sender_ = {};
}
