#pragma once

#include "features/settings/models/email_recipient.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <functional>

class QTimer;
struct StoreProfile;

// Sends the daily e-mail report of the previous day once a day, at the
// time the store has set, while the program runs: a check every minute,
// on the minute. The day is claimed in the store profile's last-sent date
// before anything goes out, so neither a restart nor a second PC on the
// same database sends it twice; a run in which no recipient could be
// served gives the day back (the next try is the next day's run, or this
// one again after a restart within the minute). A failed run is logged.
class DailyReportScheduler : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    // Builds and mails the report of a day; blocks, throws when nobody
    // could be served (DailyReportSender::sendNow).
    using Sender = std::function<void(const QList<EmailRecipient>&, const QDate&)>;

    static DailyReportScheduler& instance();

    // (Re)starts the periodic check. Call on the UI thread.
    void start();
    void stop();
    bool isRunning() const;
    bool isBusy() const { return busy_; }

    // Whether a check at `now` sends, as far as the profile in memory tells:
    // switched on, a time stored, now in that hour and minute, and the last
    // send not today.
    static bool isDue(const StoreProfile& profile, const QDateTime& now);
    // The recipients stored in the profile in memory, in order.
    static QList<EmailRecipient> getRecipients();

    // One check, as the timer runs it. The future gives true when a report
    // went out and its day was recorded; it is finished at once when
    // nothing was due.
    QFuture<bool> checkAndSend();

    // Mails the report of `day` to the recipients now, whatever the switch,
    // the time and the last send; records nothing. Blocks: call on a worker.
    static void sendNow(const QList<EmailRecipient>& recipients, const QDate& day);

    // Tests: the time source, the sender, and a fresh state.
    void setClock(Clock clock);
    void setSender(Sender sender);
    void resetForTesting();

signals:
    void runFinished(bool sent);

private:
    DailyReportScheduler() = default;
    void scheduleNextTick();
    QDateTime now() const;

    QTimer* timer_ = nullptr;
    bool busy_ = false;
    Clock clock_;
    Sender sender_;
};
