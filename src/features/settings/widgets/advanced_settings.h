#pragma once

#include "features/settings/controllers/settings_controller.h"
#include "features/settings/providers/advanced_settings_provider.h"

#include <QDate>
#include <QPair>
#include <QTime>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;
class SettingsTextField;

// The dialogs of the advanced page; tests replace them.
struct AdvancedDialogs
{
    // Title, message, danger flag, confirm label; true for the confirm button.
    std::function<bool(QWidget*, const QString&, const QString&, bool, const QString&)> confirm;
    // The first wipe question; 0 cancel, 1 continue, 2 back up first then continue.
    std::function<int(QWidget*, const QString& title, const QString& message, bool offerBackup)> purgeQuestion;
    // The typed confirmation; the text typed, none when cancelled.
    std::function<std::optional<QString>(QWidget*, const QString& label)> typeDelete;
    // Adds (none given) or edits a recipient; none when cancelled.
    std::function<std::optional<EmailRecipient>(QWidget*, const std::optional<EmailRecipient>&,
                                                const QList<QPair<qint64, QString>>& depots)>
        recipient;
    std::function<std::optional<QTime>(QWidget*, const QTime&)> time;
    std::function<std::optional<QDate>(QWidget*, const QDate& initial, const QDate& first, const QDate& last)> date;
    // The AnyDesk ID, trimmed and not empty; none when cancelled.
    std::function<std::optional<QString>(QWidget*)> anyDeskId;
    // The SMS app download dialog.
    std::function<void(QWidget*, const QString& address)> downloadApp;
};

// The advanced tools page: SMS gateway, daily e-mail reports, catalogue
// imports, the data wipe, the phone database, application information and
// logout. Each card stores its own changes at once.
class AdvancedSettings : public QWidget
{
    Q_OBJECT
public:
    explicit AdvancedSettings(QWidget* parent = nullptr);

    static AdvancedDialogs& dialogs();
    // Where the AnyDesk program is looked for (tests replace it).
    static std::function<QString()>& installDir();
    // Starts a program through the system shell (tests replace it).
    static std::function<bool(const QString& program)>& programStarter();
    // The gateway's Android app.
    static QString smsAppAddress();
    // The problem of a recipient typed in the dialog, or an empty text.
    static QString recipientProblem(const QString& email, const QString& name, bool includeAllDepots,
                                    const QList<qint64>& depotIds);
    // The preference keys that hold cached values (cleared by "Clear Cache").
    static bool isCacheKey(const QString& key);

    AdvancedSettingsProvider& provider() { return provider_; }
    SettingsTextField* senderField() const { return sender_; }
    SettingsTextField* apiKeyField() const { return apiKey_; }
    QList<QAbstractButton*> purgeButtons() const { return purgeButtons_; }
    QLabel* purgeNote() const { return purgeNote_; }
    QLabel* phoneStatus() const { return phoneStatus_; }
    QAbstractButton* phoneButton() const { return phoneButton_; }
    QWidget* emailSection() const { return emailBox_; }
    QLabel* emailSubtitle() const { return emailSubtitle_; }

    // The card actions.
    void runPurge(PurgeGroup group, const QString& description, const QString& label);
    void addRecipient();
    void editRecipient(int position);
    void removeRecipient(int position);
    void toggleEmail(bool on);
    void changeScheduledTime();
    void sendTestReport();
    void launchRemoteSupport();
    void clearCache();
    void importPhoneData();

signals:
    void logoutRequested();

private:
    void refresh();
    void rebuildRecipients();
    QList<QPair<qint64, QString>> depotChoices() const;

    AdvancedSettingsProvider provider_;
    SettingsTextField* sender_ = nullptr;
    SettingsTextField* apiKey_ = nullptr;
    QWidget* emailBox_ = nullptr;
    QWidget* emailBusy_ = nullptr;
    QLabel* emailSubtitle_ = nullptr;
    QWidget* emailDot_ = nullptr;
    QAbstractButton* emailToggle_ = nullptr;
    QLabel* timeValue_ = nullptr;
    QVBoxLayout* recipientRows_ = nullptr;
    QAbstractButton* sendButton_ = nullptr;
    QLabel* purgeNote_ = nullptr;
    QList<QAbstractButton*> purgeButtons_;
    QLabel* phoneStatus_ = nullptr;
    QAbstractButton* phoneButton_ = nullptr;
};
