#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

// This PC's database connection settings, edited by a technician; reached
// after the login screen's access check. Emits finished(true) after a
// successful save, finished(false) when left with the back button.
class HiddenDbSettingsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HiddenDbSettingsScreen(QWidget* parent = nullptr);
    void save();
    void loadProductionSettings();
    void loadDevelopmentSettings();

signals:
    void finished(bool saved);

private:
    bool validate();
    void setSaving(bool saving);

    QStackedLayout* stack_ = nullptr;
    QLineEdit* host_ = nullptr;
    QLineEdit* port_ = nullptr;
    QLineEdit* database_ = nullptr;
    QLineEdit* username_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* hostError_ = nullptr;
    QLabel* portError_ = nullptr;
    QLabel* databaseError_ = nullptr;
    QLabel* usernameError_ = nullptr;
    QLabel* passwordError_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    bool saving_ = false;
};
