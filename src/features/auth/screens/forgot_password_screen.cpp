/*
 * Builds the forgot-password page and asks the shared user provider to send a reset link for the
 * typed e-mail. The constructor lays out the app bar, the e-mail field, an error label, the
 * recover button and a spinner. It subscribes refreshView to the provider's changed signal, so
 * those three views follow the provider state. resetPassword runs both from the button and from
 * the field's Done key. It validates the field, skips while the provider is already loading, and
 * after a confirmed send shows a success bar and closes the screen.
 */
#include "features/auth/screens/forgot_password_screen.h"

#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "features/auth/providers/user_provider.h"
#include "features/auth/widgets/auth_form_parts.h"
#include "features/auth/widgets/login_form_widgets.h"
#include "ui/routing/navigation_keys.h"
#include "ui/shell/app_navigator.h"
#include "ui/widgets/message_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

ForgotPasswordScreen::ForgotPasswordScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("forgotPasswordScreen"));
    // Only the locale name "ar" switches the page to right-to-left; every other locale keeps
    // left-to-right.
    setLayoutDirection(AppLocalizations::of().localeName() == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
    auto* bar = new AuthAppBar(tr3("Mot de passe oublié", "Forgot Password", "نسيت كلمة المرور"),
                               [this] { closeAuthScreen(this); }, this);
    // A long press on the title pushes the device-not-activated route when a navigator is found,
    // and does nothing without one.
    bar->setOnTitleLongPress([this] {
        if (AppNavigator* navigator = navigatorOf(this)) navigator->pushNamed(QStringLiteral("/deviceNotActivated"));
    });
    QVBoxLayout* column = buildAuthFormPage(
        this, bar, tr3("Réinitialiser votre mot de passe", "Reset Your Password", "إعادة تعيين كلمة المرور"),
        tr3("Entrez votre email pour recevoir un lien de réinitialisation",
            "Enter your email to receive a password reset link",
            "أدخل بريدك الإلكتروني لتلقي رابط إعادة تعيين كلمة المرور"));
    // The fields go into the widget that owns the returned column, so they sit inside the page
    // built by buildAuthFormPage.
    QWidget* content = column->parentWidget();

    // emailError is the field's validator, and the keyboard's Done action calls resetPassword just
    // as the button does.
    email_ = new ModernTextField(tr3("Email", "Email", "البريد الإلكتروني"), ui::Icon::email,
                                 &ForgotPasswordScreen::emailError, ModernTextField::KeyboardAction::Done,
                                 [this] { resetPassword(); }, content);
    email_->setObjectName(QStringLiteral("emailField"));
    email_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    column->addWidget(email_);

    error_ = new QLabel(content);
    error_->setObjectName(QStringLiteral("providerError"));
    error_->setWordWrap(true);
    error_->setAlignment(Qt::AlignCenter);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(palette().color(QPalette::BrightText).name()));
    column->addWidget(error_);

    button_ = new QPushButton(tr3("Récupérer le mot de passe", "Recover Password", "استعادة كلمة المرور"), content);
    button_->setObjectName(QStringLiteral("recoverPasswordButton"));
    connect(button_, &QPushButton::clicked, this, &ForgotPasswordScreen::resetPassword);
    column->addWidget(button_);
    progress_ = new ui::Spinner(32, content);
    column->addWidget(progress_, 0, Qt::AlignHCenter);

    connect(&AppProviders::instance().userProvider(), &UserProvider::changed, this, &ForgotPasswordScreen::refreshView);
    // Called once here so the error label, button and spinner match the provider state before the
    // first change signal arrives.
    refreshView();
}

QString ForgotPasswordScreen::emailError(const QString& text)
{
    if (text.isEmpty()) return tr3("Veuillez entrer votre email", "Please enter your email", "يرجى إدخال بريدك الإلكتروني");
    // Only the start of the text is examined.
    static const QRegularExpression shape(QStringLiteral("^[^@]+@[^@]+\\.[^@]+"));
    if (!shape.match(text).hasMatch())
        return tr3("Veuillez entrer un email valide", "Please enter a valid email", "يرجى إدخال بريد إلكتروني صالح");
    return QString();
}

void ForgotPasswordScreen::resetPassword()
{
    // An invalid address stops here; the field's validator decides what counts as valid.
    if (!email_->validate()) return;
    UserProvider& users = AppProviders::instance().userProvider();
    // A request already in flight is not sent twice: a press while the provider is loading is
    // dropped.
    if (users.isLoading()) return;
    // The answer may come after the screen is gone; the QPointer is then null and the callback
    // returns without touching it.
    const QPointer<ForgotPasswordScreen> self(this);
    users.requestPasswordReset(email_->text(), [self](bool sent) {
        // When sent is false the screen stays open and nothing more is done here.
        if (!self || !sent) return;
        ui::MessageBar::show(self, tr3("Lien de réinitialisation envoyé avec succès", "Password reset link sent successfully",
                                   "تم إرسال رابط إعادة التعيين بنجاح"),
                         ui::MessageBar::Kind::Success);
        closeAuthScreen(self);
    });
}

void ForgotPasswordScreen::refreshView()
{
    showAccountState(error_, button_, progress_);
}
