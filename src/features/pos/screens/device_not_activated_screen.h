#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

class PosProvider;
class QLabel;
class QPushButton;
class QToolButton;

// Shown instead of the login when this PC's terminal is switched off: asks
// the user to contact the administrator and checks by itself every 5 s.
class DeviceNotActivatedScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceNotActivatedScreen(PosProvider& provider, QWidget* parent = nullptr);

    bool autoCheck() const { return autoCheck_; }
    int countdown() const { return countdown_; }
    bool isChecking() const { return checking_; }
    void checkStatus();
    void toggleAutoCheck();

signals:
    // The terminal is active again: the caller goes to "/login".
    void activated();

private:
    void applyDeviceStatus(bool active);
    void startAutoCheck();
    void cancelAllAutoCheckTimers();
    void refreshPill();

    PosProvider& provider_;
    QTimer firstCheck_;
    QTimer periodicCheck_;
    QTimer countdownTimer_;
    int countdown_ = 5;
    bool autoCheck_ = true;
    bool checking_ = false;
    QLabel* pillText_;
    QToolButton* pillButton_;
    QPushButton* checkNow_;
};
