/*
 * A form screen for changing the logged-in user's password. It has three obscured fields with
 * their own validators, an error label, a button and a spinner. Pressing the button, or submitting
 * from the confirmation field, validates all three fields and then asks the shared UserProvider to
 * change the password. On success it shows a message and closes the screen. Each changed() signal
 * from the provider, plus one call at construction, hands the label, button and spinner to
 * showAccountState, so they follow the provider's loading and error state.
 */
#include "features/auth/screens/change_password_screen.h"

#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "features/auth/providers/user_provider.h"
#include "features/auth/widgets/auth_form_parts.h"
#include "features/auth/widgets/login_form_widgets.h"
#include "core/utils/worker_task.h"
#include "ui/widgets/message_bar.h"
#include "ui/theme/app_theme.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ChangePasswordScreen::ChangePasswordScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("changePasswordScreen"));
    // Arabic mirrors the whole screen to right-to-left; every other locale keeps left-to-right.
    setLayoutDirection(AppLocalizations::of().localeName() == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
    const QString title = tr3("Changer le mot de passe", "Change Password", "تغيير كلمة المرور");
    auto* bar = new AuthAppBar(title, [this] { closeAuthScreen(this); }, this);
    QVBoxLayout* column = buildAuthFormPage(
        this, bar, tr3("Changez votre mot de passe", "Change Your Password", "تغيير كلمة المرور الخاصة بك"),
        tr3("Entrez votre mot de passe actuel et le nouveau ci-dessous", "Enter your current and new password below",
            "أدخل كلمة المرور الحالية والجديدة أدناه"));
    // The fields, label, button and spinner are parented to the widget that holds the column, not
    // to the screen itself.
    QWidget* content = column->parentWidget();

    current_ = passwordField(QStringLiteral("currentPasswordField"),
                             tr3("Mot de passe actuel", "Current Password", "كلمة المرور الحالية"),
                             &ChangePasswordScreen::currentPasswordError, content);
    newPassword_ = passwordField(QStringLiteral("newPasswordField"),
                                 tr3("Nouveau mot de passe", "New Password", "كلمة المرور الجديدة"),
                                 &ChangePasswordScreen::newPasswordError, content);
    // The validator reads newPassword_ each time it runs, so it always compares against the
    // new-password text as it is at that moment.
    confirmation_ = passwordField(
        QStringLiteral("confirmPasswordField"),
        tr3("Confirmer le nouveau mot de passe", "Confirm New Password", "تأكيد كلمة المرور الجديدة"),
        [this](const QString& text) { return confirmationError(newPassword_->text(), text); }, content);
    // The keyboard's Next action moves focus from the current field to the new field to the
    // confirmation field; submitting from the confirmation field runs changePassword.
    current_->setNextField(newPassword_->lineEdit());
    newPassword_->setNextField(confirmation_->lineEdit());
    confirmation_->setOnSubmit([this] { changePassword(); });
    column->addWidget(current_);
    column->addWidget(newPassword_);
    column->addWidget(confirmation_);

    error_ = new QLabel(content);
    error_->setObjectName(QStringLiteral("providerError"));
    error_->setWordWrap(true);
    error_->setAlignment(Qt::AlignCenter);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(palette().color(QPalette::BrightText).name()));
    column->addWidget(error_);

    button_ = new QPushButton(title, content);
    button_->setObjectName(QStringLiteral("changePasswordButton"));
    connect(button_, &QPushButton::clicked, this, &ChangePasswordScreen::changePassword);
    column->addWidget(button_);
    progress_ = new ui::Spinner(32, content);
    column->addWidget(progress_, 0, Qt::AlignHCenter);

    connect(&AppProviders::instance().userProvider(), &UserProvider::changed, this, &ChangePasswordScreen::refreshView);
    refreshView();
}

ModernTextField* ChangePasswordScreen::passwordField(const QString& name, const QString& label,
                                                     std::function<QString(const QString&)> validator,
                                                     QWidget* parent)
{
    auto* field = new ModernTextField(label, ui::Icon::lock, std::move(validator),
                                      ModernTextField::KeyboardAction::Next, {}, parent);
    field->setObjectName(name);
    field->setObscured(true);
    QAction* eye = field->addSuffixAction(ui::icon(ui::Icon::visibilityOff, adaptiveMutedText(this), 20));
    eye->setObjectName(QStringLiteral("toggleVisibility"));
    // The field is the connection context, so the toggle lives and dies with it; the icon shows
    // visibilityOff while the text is hidden.
    connect(eye, &QAction::triggered, field, [this, field, eye] {
        field->setObscured(!field->isObscured());
        eye->setIcon(ui::icon(field->isObscured() ? ui::Icon::visibilityOff : ui::Icon::visibility,
                              adaptiveMutedText(this), 20));
    });
    return field;
}

QString ChangePasswordScreen::currentPasswordError(const QString& text)
{
    if (text.isEmpty())
        return tr3("Veuillez entrer votre mot de passe actuel", "Please enter your current password",
                   "يرجى إدخال كلمة المرور الحالية");
    return QString();
}

QString ChangePasswordScreen::newPasswordError(const QString& text)
{
    if (text.isEmpty())
        return tr3("Veuillez entrer un nouveau mot de passe", "Please enter a new password", "يرجى إدخال كلمة مرور جديدة");
    // size() counts UTF-16 units: "abcde" (5) is refused, "abcdef" (6) passes.
    if (text.size() < 6)
        return tr3("Le mot de passe doit contenir au moins 6 caractères", "Password must be at least 6 characters",
                   "يجب أن تتكون كلمة المرور من 6 أحرف على الأقل");
    return QString();
}

QString ChangePasswordScreen::confirmationError(const QString& newPassword, const QString& confirmation)
{
    if (confirmation.isEmpty())
        return tr3("Veuillez confirmer votre nouveau mot de passe", "Please confirm your new password",
                   "يرجى تأكيد كلمة المرور الجديدة");
    // The comparison is exact and case-sensitive, so "Secret1" against "secret1" reports a
    // mismatch.
    if (confirmation != newPassword)
        return tr3("Les mots de passe ne correspondent pas", "Passwords do not match", "كلمات المرور غير متطابقة");
    return QString();
}

void ChangePasswordScreen::changePassword()
{
    // Each field is validated into its own variable rather than in one short-circuited condition,
    // so all three fields show their messages in a single press.
    const bool currentValid = current_->validate();
    const bool newValid = newPassword_->validate();
    const bool confirmationValid = confirmation_->validate();
    if (!currentValid || !newValid || !confirmationValid) return;
    UserProvider& users = AppProviders::instance().userProvider();
    // While any login, load or write runs in the provider, a press does nothing, so a second
    // request cannot start.
    if (users.isLoading()) return;
    // The holder shows the busy state (and refuses a second press) until
    // the answer is here.
    users.changePassword(current_->text(), newPassword_->text())
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](bool changed) {
            // The QPointer drops the answer if the screen was destroyed while waiting. On false
            // the screen does nothing: the reason is kept in the provider's error(), and the
            // changed() refresh passes it on.
            if (!alive || !changed) return;
            ui::MessageBar::show(this, tr3("Mot de passe changé avec succès", "Password changed successfully",
                                           "تم تغيير كلمة المرور بنجاح"),
                                 ui::MessageBar::Kind::Success);
            closeAuthScreen(this);
        });
}

void ChangePasswordScreen::refreshView()
{
    // The constructor also calls this, so the state in force when the screen opens shows at once.
    showAccountState(error_, button_, progress_);
}
