#pragma once

#include <QTime>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QGridLayout;
class QGraphicsOpacityEffect;
class QLabel;
class QStackedLayout;
class SettingsSaveButton;
class SettingsToggle;
class QAbstractButton;

// The payroll reminder page: whether the reminder is on, the day of the
// month and the time of day. It reads and stores its own three values.
class PayrollReminderSettings : public QWidget
{
    Q_OBJECT
public:
    explicit PayrollReminderSettings(QWidget* parent = nullptr);

    bool isEnabled() const { return enabled_; }
    int dayOfMonth() const { return day_; }
    QTime reminderTime() const { return time_; }
    QString previewText() const;
    qreal previewOpacity() const;
    QComboBox* dayBox() const { return dayBox_; }
    SettingsToggle* enabledToggle() const { return toggle_; }
    QAbstractButton* timeBox() const { return timeBox_; }
    SettingsSaveButton* saveButton() const { return save_; }
    // The day and time cards share a row above 750 pixels, else they stack.
    bool cardsSideBySide() const { return sideBySide_; }
    static constexpr int kSideBySideWidth = 750;

    void setEnabled(bool on);
    void setTime(const QTime& time);
    void save();

    // The time picker (tests replace it); none: cancelled.
    static std::function<std::optional<QTime>(QWidget*, const QTime&)>& timePicker();

signals:
    // After the three values were stored: the settings screen's common save.
    void saveRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCards();
    void load();
    void refresh();
    void pickTime();

    bool enabled_ = true;
    int day_ = 28;
    QTime time_ = QTime(9, 0);
    bool saving_ = false;
    QStackedLayout* stack_ = nullptr;
    SettingsToggle* toggle_ = nullptr;
    QComboBox* dayBox_ = nullptr;
    QAbstractButton* timeBox_ = nullptr;
    QLabel* preview_ = nullptr;
    QGraphicsOpacityEffect* previewFade_ = nullptr;
    SettingsSaveButton* save_ = nullptr;
    QWidget* bell_ = nullptr;
    QGridLayout* pairGrid_ = nullptr;
    QWidget* dayCard_ = nullptr;
    QWidget* timeCard_ = nullptr;
    bool sideBySide_ = true;
};
