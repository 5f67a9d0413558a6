#pragma once

#include <QWidget>

namespace ui {
class Spinner;
}
class ModernTextField;
class QLabel;
class QPushButton;

// A user asks for a new password by e-mail.
class ForgotPasswordScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ForgotPasswordScreen(QWidget* parent = nullptr);

    // The message under the e-mail field, or an empty text when it is valid.
    static QString emailError(const QString& text);

private:
    void resetPassword();
    void refreshView();

    ModernTextField* email_;
    QLabel* error_;
    QPushButton* button_;
    ui::Spinner* progress_;
};
