#pragma once

#include <QWidget>
#include <functional>

namespace ui {
class Spinner;
}
class ModernTextField;
class QLabel;
class QPushButton;

// The logged-in user changes their password: current password, new
// password (6 characters at least) and its confirmation.
class ChangePasswordScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ChangePasswordScreen(QWidget* parent = nullptr);

    // The message under each field, or an empty text when it is valid.
    static QString currentPasswordError(const QString& text);
    static QString newPasswordError(const QString& text);
    static QString confirmationError(const QString& newPassword, const QString& confirmation);

private:
    void changePassword();
    void refreshView();
    ModernTextField* passwordField(const QString& name, const QString& label,
                                   std::function<QString(const QString&)> validator, QWidget* parent);

    ModernTextField* current_;
    ModernTextField* newPassword_;
    ModernTextField* confirmation_;
    QLabel* error_;
    QPushButton* button_;
    ui::Spinner* progress_;
};
