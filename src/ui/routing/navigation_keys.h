#pragma once

class AppNavigator;
class QWidget;

// For code without a view at hand: the root navigator and the host of the
// root message bars (the root window). Both are null before the root view
// exists.
AppNavigator* navigatorKey();
QWidget* scaffoldMessengerKey();

// The navigator a view sits in, else the root navigator.
AppNavigator* navigatorOf(const QWidget* view);
