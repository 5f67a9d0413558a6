#pragma once

#include <QWidget>

class MyApp;

// The desktop home: sidebar of the modules the switches and permissions
// allow, header, and the screen of the chosen entry.
class DesktopHomeScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopHomeScreen(MyApp& app, QWidget* parent = nullptr);

private:
    MyApp& app_;
};
