#pragma once

#include <QWidget>

class ServerSettingsState;
class QVBoxLayout;

// The settings page that makes this PC the database server of the shop's
// network.
class ServerSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit ServerSettingsPage(QWidget* parent = nullptr);
    ServerSettingsState* state() const { return state_; }

private:
    void render();

    ServerSettingsState* state_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
};
