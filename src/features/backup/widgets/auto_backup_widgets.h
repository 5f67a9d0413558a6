#pragma once

#include <QDialog>
#include <QFrame>
#include <QWidget>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
struct AutoBackupStatus;
namespace ui { class Spinner; }

// "5 min", "2 h", "Daily" in the active language.
QString autoBackupIntervalLabel(int minutes);

// The ten interval choices as chips; the one equal to the value is checked.
class AutoBackupIntervalPicker : public QWidget
{
    Q_OBJECT
public:
    static const QList<int>& choices();
    explicit AutoBackupIntervalPicker(int minutes, QWidget* parent = nullptr);
    void setValue(int minutes);
    int value() const { return value_; }

signals:
    void changed(int minutes);

private:
    QButtonGroup* group_ = nullptr;
    int value_ = 30;
};

// The one-time question; exec() returns Accepted with interval() set.
class AutoBackupSetupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AutoBackupSetupDialog(QWidget* parent = nullptr);
    int interval() const { return interval_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int interval_ = 30;
};

// Asks once, on the PC that hosts the database, whether to switch the
// automatic backups on.
void maybeShowAutoBackupSetup(QWidget* context);

// The live state of the automatic backups, with "Back up now".
class AutoBackupSettingsCard : public QFrame
{
    Q_OBJECT
public:
    explicit AutoBackupSettingsCard(QWidget* parent = nullptr);

private:
    void render(const AutoBackupStatus& status);
    void backUpNow();

    QLabel* runningLabel_ = nullptr;
    ui::Spinner* spinner_ = nullptr;
    QCheckBox* toggle_ = nullptr;
    QLabel* remoteNote_ = nullptr;
    QWidget* intervalSection_ = nullptr;
    AutoBackupIntervalPicker* picker_ = nullptr;
    QLabel* lastValue_ = nullptr;
    QWidget* nextRow_ = nullptr;
    QLabel* nextValue_ = nullptr;
    QWidget* savedRow_ = nullptr;
    QLabel* savedValue_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QPushButton* backupNow_ = nullptr;
};
