#pragma once

#include "core/models/user.h"

#include <QWidget>
#include <optional>

class QLabel;
class SettingsToggle;

// The user page: who is logged in, the way to change the password, the two
// notification switches, the store name and the version, and logging out.
class UserSettings : public QWidget
{
    Q_OBJECT
public:
    explicit UserSettings(QWidget* parent = nullptr);

    void setFlags(bool emailNotifications, bool pushNotifications);
    // Redraws the identity rows from the logged-in user and the store name.
    void refreshIdentity();

    // What the identity row shows for a user.
    static QString avatarLetter(const std::optional<User>& user);

    QLabel* avatar() const { return avatar_; }
    QLabel* nameLine() const { return name_; }
    QLabel* emailLine() const { return email_; }
    QLabel* roleBadge() const { return role_; }
    SettingsToggle* emailToggle() const { return emailToggle_; }
    SettingsToggle* pushToggle() const { return pushToggle_; }

signals:
    void emailNotificationsChanged(bool on);
    void pushNotificationsChanged(bool on);
    void changePasswordRequested();
    void logoutRequested();

private:
    QLabel* avatar_;
    QLabel* name_;
    QLabel* email_;
    QLabel* role_;
    QLabel* store_;
    SettingsToggle* emailToggle_;
    SettingsToggle* pushToggle_;
};
