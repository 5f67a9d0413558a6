/*
 * Holds the advanced page's state and runs its store reads, writes and jobs off the UI thread
 * through quill::whenDone. The callbacks update the fields on this object and emit changed() so
 * the page redraws, plus message() with the outcome to show. Store profile writes (recipients, the
 * daily report switch, the SMS fields) and the SMS key read go to the single-thread store writer,
 * so they run in the order asked. The phone check, the test report, the phone import and the purge
 * use the shared pool. Each of these sets its busy flag before the job starts and clears it in
 * both callbacks.
 */
#include "features/settings/providers/advanced_settings_provider.h"

#include "core/constants/store_details.h"
#include "features/settings/providers/settings_work.h"
#include "features/settings/services/daily_report_scheduler.h"

#include <QDebug>

AdvancedSettingsProvider::AdvancedSettingsProvider(QObject* parent) : QObject(parent) {}

QString AdvancedSettingsProvider::timeLabel(const QTime& time)
{
    // Pads each part to two digits, so 7:05 gives "07:05" and 23:00 gives "23:00"; seconds are
    // dropped.
    return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

void AdvancedSettingsProvider::loadEmailSettings()
{
    // Cleared again below whether the read succeeds or throws; a failed read keeps the previous
    // values of the fields.
    emailLoading_ = true;
    try {
        const StoreProfile p = StoreDetails::current();
        autoSending_ = p.autoSendEmailsEnabled;
        // An invalid stored date-time leaves the current time (23:00 by default) in place; the
        // kept time has no seconds, so changeScheduledTime compares it cleanly.
        if (p.sheduleTimeToSendEmails.isValid())
            scheduledTime_ = QTime(p.sheduleTimeToSendEmails.time().hour(), p.sheduleTimeToSendEmails.time().minute());
        recipients_ = EmailRecipient::listFrom(p.recipientsEmails);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Error loading email settings: " + QString::fromUtf8(e.what());
    }
    emailLoading_ = false;
    emit changed();
}

void AdvancedSettingsProvider::loadSms()
{
    // The sender number comes from the cached profile at once; the API key is fetched on the store
    // writer and arrives later with a second changed().
    senderNumber_ = StoreDetails::current().fromPhone;
    emit changed();
    quill::whenDone(
        settingswork::run(&settingswork::storeWriter(), [] { return SettingsController::smsApiKey(); }), this,
        [this](const QString& key) {
            apiKey_ = key;
            emit changed();
        },
        [](const QString& error) { qWarning().noquote() << "Error loading SMS settings: " + error; });
}

void AdvancedSettingsProvider::checkPhoneData()
{
    phoneBusy_ = true;
    emit changed();
    quill::whenDone(
        settingswork::run(nullptr, [] { return SettingsController::isPhoneDataImported(); }), this,
        [this](bool imported) {
            phoneImported_ = imported;
            phoneBusy_ = false;
            emit changed();
        },
        [this](const QString&) {
            // A failed check is shown as not imported rather than as an error.
            phoneImported_ = false;
            phoneBusy_ = false;
            emit changed();
        });
}

void AdvancedSettingsProvider::toggleEmailScheduling(bool on)
{
    // Enabling needs somebody to send to, so nothing is stored and autoSending_ keeps its value.
    if (on && recipients_.isEmpty()) {
        emit changed();  // the switch goes back to off
        emit message(false, QStringLiteral("Please add at least one recipient first"));
        return;
    }
    emailLoading_ = true;
    emit changed();
    // The list and time are copied so edits made while the write runs stay out of the worker's
    // lambda.
    const QList<EmailRecipient> recipients = recipients_;
    const QTime time = scheduledTime_;
    quill::whenDone(
        settingswork::run(&settingswork::storeWriter(),
                          [on, recipients, time] {
                              if (on) SettingsController::enableDailyReports(recipients, time);
                              else SettingsController::disableDailyReports();
                          }),
        this,
        [this, on] {
            // A new time or list takes effect from the next minute's check.
            if (on) DailyReportScheduler::instance().start();
            emit message(true, on ? QStringLiteral("Daily reports enabled successfully") : QStringLiteral("Daily reports disabled"));
            // Reloading from the store refreshes autoSending_ and clears emailLoading_, which was
            // set before the write.
            loadEmailSettings();
        },
        [this](const QString& error) {
            // The card keeps the stored state.
            loadEmailSettings();
            emit message(false, QStringLiteral("Error: ") + error);
        });
}

void AdvancedSettingsProvider::changeScheduledTime(const QTime& time)
{
    // Only hour and minute count: picking 23:00 while 23:00 is kept does nothing, so the schedule
    // is not rewritten.
    if (time.hour() == scheduledTime_.hour() && time.minute() == scheduledTime_.minute()) return;
    scheduledTime_ = QTime(time.hour(), time.minute());
    emit changed();
    // With reports on, the new time is stored by enabling again with the current list.
    if (autoSending_) toggleEmailScheduling(true);
}

void AdvancedSettingsProvider::storeRecipients()
{
    const QList<EmailRecipient> list = recipients_;
    // Only a failure is reported; the callers show their own success text.
    quill::whenDone(
        settingswork::run(&settingswork::storeWriter(), [list] { SettingsController::storeRecipients(list); }), this, [] {},
        [this](const QString& error) { emit message(false, QStringLiteral("Error: ") + error); });
}

void AdvancedSettingsProvider::addRecipient(const EmailRecipient& recipient)
{
    recipients_ << recipient;
    emit changed();
    storeRecipients();
    emit message(true, QStringLiteral("Recipient added successfully"));
    // storeRecipients and the re-enable both queue on the single-thread store writer, so the list
    // is written before the schedule that uses it.
    if (autoSending_) toggleEmailScheduling(true);
}

void AdvancedSettingsProvider::editRecipient(int position, const EmailRecipient& recipient)
{
    // Out-of-range positions are ignored without a message.
    if (position < 0 || position >= recipients_.size()) return;
    recipients_[position] = recipient;
    emit changed();
    storeRecipients();
    emit message(true, QStringLiteral("Recipient updated successfully"));
    if (autoSending_) toggleEmailScheduling(true);
}

void AdvancedSettingsProvider::removeRecipient(int position)
{
    if (position < 0 || position >= recipients_.size()) return;
    recipients_.removeAt(position);
    emit changed();
    storeRecipients();
    emit message(true, QStringLiteral("Recipient removed"));
    // Removing the last recipient with reports on turns them off, since enabling needs at least
    // one; otherwise the schedule is rewritten with the shorter list.
    if (autoSending_) toggleEmailScheduling(!recipients_.isEmpty());
}

bool AdvancedSettingsProvider::canSendTestReport()
{
    if (!recipients_.isEmpty()) return true;
    emit message(false, QStringLiteral("Please add at least one recipient first"));
    return false;
}

void AdvancedSettingsProvider::sendTestReport(const QDate& day)
{
    // A second tap while a send runs, or an empty list, does nothing; canSendTestReport is the
    // call that explains an empty list.
    if (testSending_ || recipients_.isEmpty()) return;
    testSending_ = true;
    emit changed();
    const QList<EmailRecipient> recipients = recipients_;
    quill::whenDone(
        settingswork::run(nullptr, [recipients, day] { DailyReportScheduler::sendNow(recipients, day); }), this,
        [this] {
            testSending_ = false;
            emit changed();
            emit message(true, QStringLiteral("Test report sent successfully! Check your email."));
        },
        [this](const QString& error) {
            testSending_ = false;
            emit changed();
            emit message(false, QStringLiteral("Failed to send test report: ") + error);
        });
}

void AdvancedSettingsProvider::saveSms()
{
    // Both fields are copied as typed; after the store succeeds the kept sender is the trimmed
    // text, so surrounding spaces disappear from the field.
    const QString sender = senderNumber_;
    const QString key = apiKey_;
    quill::whenDone(
        settingswork::run(&settingswork::storeWriter(), [sender, key] { SettingsController::saveSms(sender, key); }), this,
        [this, sender] {
            senderNumber_ = sender.trimmed();
            emit changed();
            emit message(true, QStringLiteral("SMS sender number saved successfully"));
        },
        [this](const QString& error) { emit message(false, QStringLiteral("Error: ") + error); });
}

void AdvancedSettingsProvider::importPhoneData()
{
    // Ignored while a check or an import runs, since both share phoneBusy_.
    if (phoneBusy_) return;
    phoneBusy_ = true;
    emit changed();
    quill::whenDone(
        settingswork::run(nullptr, [] { return SettingsController::importPhoneData(); }), this,
        [this](const PhoneImportResult& result) {
            // An import that finds the data already there still marks it imported; the bar's kind
            // follows success alone.
            phoneImported_ = result.alreadyImported || result.success;
            phoneBusy_ = false;
            emit changed();
            emit message(result.success, result.message);
        },
        [this](const QString&) {
            phoneBusy_ = false;
            emit changed();
            emit message(false, QStringLiteral("Failed to import phone data. Check logs."));
        });
}

void AdvancedSettingsProvider::purge(PurgeGroup group, const QString& label)
{
    // One wipe at a time; label starts both outcome texts, as "<label> completed" or "<label>
    // failed: <error>".
    if (purgeRunning_) return;
    purgeRunning_ = true;
    emit changed();
    quill::whenDone(
        settingswork::run(nullptr, [group] { SettingsController::purge(group); }), this,
        [this, label] {
            purgeRunning_ = false;
            emit changed();
            emit message(true, label + QStringLiteral(" completed"));
        },
        [this, label](const QString& error) {
            purgeRunning_ = false;
            emit changed();
            emit message(false, label + QStringLiteral(" failed: ") + error);
        });
}
