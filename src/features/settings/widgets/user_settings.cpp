/*
 * Builds the user settings page as a scrolling column of cards: the identity card with a
 * change-password row, two notification toggles, an information card with the store name and a
 * fixed version, and a logout button. No action is carried out here; each click is forwarded as
 * one of the class's signals. The identity labels start empty and are filled by refreshIdentity,
 * which runs once at the end of the constructor and again whenever the user provider reports a
 * change. setFlags lets the owner push saved toggle states back in without triggering the change
 * signals.
 */
#include "features/settings/widgets/user_settings.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "features/auth/providers/user_provider.h"
#include "features/settings/widgets/settings_shared_widgets.h"
#include "ui/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

using namespace settingsui;

namespace {

// Makes a label styled only by stylesheet: colour, pixel size, weight 700 when bold and 400
// otherwise. The background is transparent and there is no border, so the label blends into
// whatever card holds it.
QLabel* text(const QString& t, int px, bool bold, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(t, parent);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent; border: none;")
                         .arg(cssColor(color))
                         .arg(px)
                         .arg(bold ? 700 : 400));
    return l;
}

// A frame that behaves like a button. It runs onClick only on a left-button release that lands
// inside its own rect, so pressing and then dragging off the row cancels the click.
class ClickRow : public QFrame
{
public:
    using QFrame::QFrame;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // onClick is tested before the call because calling an empty std::function throws
        // std::bad_function_call.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick) onClick();
    }
};

// Section heading row: a 32 px section icon followed by a bold 16 px title that takes all the
// remaining width.
QWidget* titleRow(ui::Icon icon, const QColor& color, const QString& title, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new SettingsSectionIcon(icon, color, 32, w));
    row->addWidget(text(title, 16, true, textColor(), w), 1);
    return w;
}

}  // namespace

UserSettings::UserSettings(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("userSettings"));
    const bool dark = isDark();
    const QColor accent = AppTheme::current().primary;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Stays null until settingsScrollPage hands back the inner column through its out-parameter,
    // so every later column call depends on that call running first.
    QVBoxLayout* column = nullptr;
    outer->addWidget(settingsScrollPage(this, &column, QStringLiteral("userSettingsScroll")));
    column->setSpacing(20);
    column->addWidget(new SettingsPageHeader(
        ui::Icon::person, accent,
        tr3(QStringLiteral("Profil utilisateur"), QStringLiteral("User Profile"), QStringLiteral("ملف المستخدم")),
        QStringLiteral("Manage your account, notifications, and security settings."), dark, this));

    // Profile.
    auto* profile = new SettingsCard(dark, this);
    auto* identity = new QHBoxLayout;
    identity->setSpacing(14);
    avatar_ = new QLabel(profile);
    avatar_->setObjectName(QStringLiteral("userAvatar"));
    avatar_->setFixedSize(56, 56);
    avatar_->setAlignment(Qt::AlignCenter);
    avatar_->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 14px; font-size: 24px; font-weight: 700;")
                               .arg(cssColor(accent)));
    identity->addWidget(avatar_);
    auto* who = new QVBoxLayout;
    // Name and email are created with empty text; refreshIdentity fills them in at the end of the
    // constructor.
    name_ = text(QString(), 17, true, textColor(), profile);
    name_->setObjectName(QStringLiteral("userName"));
    email_ = text(QString(), 13, false, mutedText(), profile);
    email_->setObjectName(QStringLiteral("userEmail"));
    who->addWidget(name_);
    who->addWidget(email_);
    identity->addLayout(who, 1);
    role_ = new QLabel(profile);
    role_->setObjectName(QStringLiteral("userRole"));
    role_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 11px; padding: 3px 12px; font-weight: 700;")
                             .arg(cssColor(withOpacity(accent, 0.12)), cssColor(accent)));
    identity->addWidget(role_);
    profile->body()->addLayout(identity);
    auto* separator = new QFrame(profile);
    separator->setFrameShape(QFrame::HLine);
    separator->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(borderColor())));
    profile->body()->addWidget(separator);
    auto* password = new ClickRow(profile);
    password->setObjectName(QStringLiteral("changePasswordRow"));
    password->setCursor(Qt::PointingHandCursor);
    // The row only emits a request, and the listener decides how to change the password.
    password->onClick = [this] { emit changePasswordRequested(); };
    auto* pwRow = new QHBoxLayout(password);
    pwRow->setContentsMargins(0, 4, 0, 4);
    pwRow->addWidget(new SettingsSectionIcon(ui::Icon::lock, QColor(0xFFF59E0B), 36, password));
    auto* pwTexts = new QVBoxLayout;
    pwTexts->addWidget(text(tr3(QStringLiteral("Changer le mot de passe"), QStringLiteral("Change Password"),
                                QStringLiteral("تغيير كلمة المرور")),
                            14, true, textColor(), password));
    pwTexts->addWidget(text(QStringLiteral("Update your login credentials"), 12, false, mutedText(), password));
    pwRow->addLayout(pwTexts, 1);
    auto* chevron = new QLabel(password);
    chevron->setPixmap(ui::pixmap(ui::Icon::chevronStart, mutedText(), 18, 2.0, !rightToLeft()));
    pwRow->addWidget(chevron);
    profile->body()->addWidget(password);
    column->addWidget(profile);

    // Notifications.
    auto* notes = new SettingsCard(dark, this);
    notes->body()->addWidget(titleRow(ui::Icon::bell, QColor(0xFF0EA5E9),
                                      tr3(QStringLiteral("Notifications"), QStringLiteral("Notifications"), QStringLiteral("الإشعارات")),
                                      notes));
    // Builds one notification row of icon, title, subtitle and a toggle in the icon's colour,
    // appends it to the notifications card and returns the toggle so the caller can keep it. It
    // captures locals by reference, which works only because it is called inside the constructor.
    auto toggleRow = [&](ui::Icon icon, const QColor& color, const QString& title, const QString& sub) {
        auto* row = new QHBoxLayout;
        row->addWidget(new SettingsSectionIcon(icon, color, 36, notes));
        auto* texts = new QVBoxLayout;
        texts->addWidget(text(title, 14, true, textColor(), notes));
        texts->addWidget(text(sub, 12, false, mutedText(), notes));
        row->addLayout(texts, 1);
        auto* toggle = new SettingsToggle(color, notes);
        row->addWidget(toggle);
        notes->body()->addLayout(row);
        return toggle;
    };
    emailToggle_ = toggleRow(ui::Icon::email, QColor(0xFF3B82F6),
                             tr3(QStringLiteral("Notifications par email"), QStringLiteral("Email Notifications"),
                                 QStringLiteral("إشعارات البريد الإلكتروني")),
                             QStringLiteral("Receive daily reports and alerts via email"));
    emailToggle_->setObjectName(QStringLiteral("emailNotificationsToggle"));
    pushToggle_ = toggleRow(ui::Icon::bell, QColor(0xFF10B981),
                            tr3(QStringLiteral("Notifications push"), QStringLiteral("Push Notifications"), QStringLiteral("إشعارات فورية")),
                            QStringLiteral("Get real-time alerts on this device"));
    pushToggle_->setObjectName(QStringLiteral("pushNotificationsToggle"));
    // The toggles are wired through clicked and not toggled, because clicked fires only on user
    // interaction while setChecked does not emit it. That way setFlags can restore saved states
    // without echoing them back as changes.
    connect(emailToggle_, &QAbstractButton::clicked, this, &UserSettings::emailNotificationsChanged);
    connect(pushToggle_, &QAbstractButton::clicked, this, &UserSettings::pushNotificationsChanged);
    column->addWidget(notes);

    // Information.
    auto* info = new SettingsCard(dark, this);
    info->body()->addWidget(titleRow(ui::Icon::checkCircle, QColor(0xFF10B981),
                                     tr3(QStringLiteral("Informations"), QStringLiteral("Information"), QStringLiteral("معلومات")), info));
    // Adds a label and value pair and writes the new value label through the out-pointer so the
    // caller can keep or fill it. The 80 px label width lines up the values of all rows.
    auto infoRow = [&](const QString& label, QLabel** value) {
        auto* row = new QHBoxLayout;
        auto* l = text(label, 13, false, mutedText(), info);
        l->setFixedWidth(80);
        row->addWidget(l);
        *value = text(QString(), 13, true, textColor(), info);
        row->addWidget(*value, 1);
        info->body()->addLayout(row);
    };
    infoRow(QStringLiteral("Store"), &store_);
    store_->setObjectName(QStringLiteral("infoStore"));
    // The version label is not kept as a member, because its text is set once here and never
    // refreshed.
    QLabel* version = nullptr;
    infoRow(QStringLiteral("Version"), &version);
    version->setText(QStringLiteral("2.9.9"));
    column->addWidget(info);

    auto* logout = new QPushButton(ui::icon(ui::Icon::login, QColor(0xFFDC2626), 18),
                                   tr3(QStringLiteral("Déconnexion"), QStringLiteral("Logout"), QStringLiteral("تسجيل الخروج")), this);
    logout->setObjectName(QStringLiteral("logoutButton"));
    logout->setCursor(Qt::PointingHandCursor);
    logout->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #DC2626; border: 1px solid %2; border-radius: 12px;"
                                         " padding: 12px; font-weight: 700; }")
                              .arg(cssColor(withOpacity(QColor(0xFFDC2626), 0.08)), cssColor(withOpacity(QColor(0xFFDC2626), 0.35))));
    connect(logout, &QPushButton::clicked, this, &UserSettings::logoutRequested);
    column->addWidget(logout);
    column->addStretch();

    // With this as the context object, the connection is dropped automatically when the page is
    // destroyed.
    connect(&AppProviders::instance().userProvider(), &UserProvider::changed, this, &UserSettings::refreshIdentity);
    // The first fill is needed because the provider signal only fires on later changes.
    refreshIdentity();
}

// Picks the first letter of the username, then of the email, upper-cased. For example "admin"
// gives "A", and an empty username with "owner@shop" gives "O". No user, or both fields empty,
// gives "?".
QString UserSettings::avatarLetter(const std::optional<User>& user)
{
    if (!user) return QStringLiteral("?");
    if (!user->username.isEmpty()) return user->username.left(1).toUpper();
    if (!user->email.isEmpty()) return user->email.left(1).toUpper();
    return QStringLiteral("?");
}

// Reads the current user afresh on each call. With no user logged in it shows the placeholders
// "User", "N/A" and "User". The store name comes from StoreDetails and not from the user, so it is
// redrawn here too.
void UserSettings::refreshIdentity()
{
    const std::optional<User>& user = AppProviders::instance().userProvider().currentUser();
    avatar_->setText(avatarLetter(user));
    name_->setText(user ? user->username : QStringLiteral("User"));
    email_->setText(user ? user->email : QStringLiteral("N/A"));
    role_->setText(user ? user->role : QStringLiteral("User"));
    store_->setText(StoreDetails::current().storeName);
}

void UserSettings::setFlags(bool emailNotifications, bool pushNotifications)
{
    // setChecked is called only when the state differs, which avoids redundant toggled emissions
    // and repaints. Because of the clicked wiring, neither branch re-emits the notification
    // signals.
    if (emailToggle_->isChecked() != emailNotifications) emailToggle_->setChecked(emailNotifications);
    if (pushToggle_->isChecked() != pushNotifications) pushToggle_->setChecked(pushNotifications);
}
