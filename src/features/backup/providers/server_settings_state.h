#pragma once

#include "features/backup/services/server_settings_service.h"

#include <QObject>
#include <optional>

// What the server settings page shows; every call runs on the worker pool
// and the page is told through changed() and message().
class ServerSettingsState : public QObject
{
    Q_OBJECT
public:
    enum class Setup { WholeServer, ClientAccessOnly };
    explicit ServerSettingsState(QObject* parent = nullptr);

    const std::optional<ServerStatus>& status() const { return status_; }
    bool loading() const { return loading_; }
    bool busy() const { return busy_; }
    const QList<ServerSetupStep>& lastSteps() const { return steps_; }

    void refresh();
    void runSetup(Setup setup);
    void addFirewallRule();
    void changePassword(const QString& newPassword);

signals:
    void changed();
    // kind: 0 success, 1 partial failure, 2 failure
    void message(const QString& text, int kind);

private:
    std::optional<ServerStatus> status_;
    bool loading_ = true;
    bool busy_ = false;
    QList<ServerSetupStep> steps_;
    int ticket_ = 0;
};
