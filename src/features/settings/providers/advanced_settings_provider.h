#pragma once

#include "features/settings/controllers/settings_controller.h"
#include "features/settings/models/email_recipient.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QTime>

// The state of the advanced tools page: the daily report settings, the SMS
// gateway fields, the phone database status and the data wipe. Every card
// stores its own changes at once; outcomes are announced through message().
class AdvancedSettingsProvider : public QObject
{
    Q_OBJECT
public:
    explicit AdvancedSettingsProvider(QObject* parent = nullptr);

    bool autoSending() const { return autoSending_; }
    QTime scheduledTime() const { return scheduledTime_; }
    const QList<EmailRecipient>& recipients() const { return recipients_; }
    bool emailLoading() const { return emailLoading_; }
    bool testSending() const { return testSending_; }
    bool phoneImported() const { return phoneImported_; }
    bool phoneBusy() const { return phoneBusy_; }
    bool purgeRunning() const { return purgeRunning_; }
    QString senderNumber() const { return senderNumber_; }
    QString apiKey() const { return apiKey_; }
    void setSenderNumber(const QString& text) { senderNumber_ = text; }
    void setApiKey(const QString& text) { apiKey_ = text; }

    // "HH:mm".
    static QString timeLabel(const QTime& time);

    // The three loads of the page.
    void loadEmailSettings();
    void loadSms();
    void checkPhoneData();

    void toggleEmailScheduling(bool on);
    void changeScheduledTime(const QTime& time);
    void addRecipient(const EmailRecipient& recipient);
    void editRecipient(int position, const EmailRecipient& recipient);
    void removeRecipient(int position);
    // False (with an error message) when there is nobody to send to.
    bool canSendTestReport();
    void sendTestReport(const QDate& day);

    void saveSms();
    void importPhoneData();
    // The wipe; `label` is the button's text for the messages.
    void purge(PurgeGroup group, const QString& label);

signals:
    void changed();
    void message(bool success, const QString& text);

private:
    void storeRecipients();

    bool autoSending_ = false;
    QTime scheduledTime_ = QTime(23, 0);
    QList<EmailRecipient> recipients_;
    bool emailLoading_ = true;
    bool testSending_ = false;
    bool phoneImported_ = false;
    bool phoneBusy_ = false;
    bool purgeRunning_ = false;
    QString senderNumber_;
    QString apiKey_;
};
