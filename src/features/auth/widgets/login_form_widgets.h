#pragma once

#include "ui/widgets/icons.h"
#include "ui/widgets/spinner.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>

class QGraphicsDropShadowEffect;
class QLabel;
class QLineEdit;
class QVariantAnimation;

// A form field with its label above it, an icon at its start, an optional
// button at its end, a filled rounded outline, and a soft glow in the
// primary colour while it has the focus. The validator answers the message
// shown under the field, or an empty text when the value is valid.
class ModernTextField : public QWidget
{
    Q_OBJECT
public:
    enum class KeyboardAction { Next, Done };
    using Validator = std::function<QString(const QString&)>;

    ModernTextField(const QString& label, ui::Icon prefixIcon, Validator validator,
                    KeyboardAction action = KeyboardAction::Next, std::function<void()> onSubmit = {},
                    QWidget* parent = nullptr);

    // The input itself: text and focus.
    QLineEdit* lineEdit() const { return edit_; }
    QString text() const;
    void setText(const QString& text);

    void setObscured(bool obscured);
    bool isObscured() const { return obscured_; }
    // The button at the end of the field.
    QAction* addSuffixAction(const QIcon& icon);
    // Where "next" moves the focus.
    void setNextField(QWidget* next) { next_ = next; }
    // What "done" runs.
    void setOnSubmit(std::function<void()> onSubmit) { onSubmit_ = std::move(onSubmit); }
    void setPlaceholderText(const QString& text);

    // Runs the validator and shows or clears its message.
    bool validate();
    void setErrorText(const QString& text);
    QString errorText() const;
    bool hasFocusGlow() const { return focused_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setFocused(bool focused);

    QLabel* label_;
    QWidget* frame_;
    QLineEdit* edit_;
    QLabel* error_;
    QGraphicsDropShadowEffect* glow_;
    QVariantAnimation* glowAnimation_;
    Validator validator_;
    KeyboardAction action_;
    std::function<void()> onSubmit_;
    QPointer<QWidget> next_;
    bool obscured_ = false;
    bool focused_ = false;
};

enum class LoginButtonPhase { Idle, Loading, Success };

// "LoginButtonPhase.idle", "LoginButtonPhase.loading", "LoginButtonPhase.success".
QString loginButtonPhaseText(LoginButtonPhase phase);

// The full-width login button: the label with a login icon and an arrow
// when idle, a spinner and the status text while loading, a check and
// "Success" at the end. It acts only when it has a press callback and is
// idle.
class AnimatedLoginButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit AnimatedLoginButton(const QString& label, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setStatusText(const QString& text);
    void setPhase(LoginButtonPhase phase);
    void setOnPressed(std::function<void()> callback);

    LoginButtonPhase phase() const { return phase_; }
    bool isActionable() const { return bool(onPressed_) && phase_ == LoginButtonPhase::Idle; }
    // The text the button shows in its phase.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor targetColor() const;
    void animateTo();

    QString label_;
    QString status_;
    LoginButtonPhase phase_ = LoginButtonPhase::Idle;
    std::function<void()> onPressed_;
    bool hovered_ = false;
    QColor color_;
    double hover_ = 0;  // 0..1, drives the shadow and the arrow
    QVariantAnimation* colorAnimation_;
    QVariantAnimation* hoverAnimation_;
    QGraphicsDropShadowEffect* shadow_;
    ui::Spinner* spinner_;
};
