#pragma once

#include <QString>
#include <QVariant>

class MyApp;
class QWidget;

// The named routes of the root navigator and the screens they open, each
// behind the route guard.
class AppRouter
{
public:
    static void buildRoutes(MyApp& app);
    // A new screen of a route whose screen exists, without the guard (the
    // caller checks access); null for a route without a screen yet.
    static QWidget* buildScreen(const QString& route, MyApp& app, const QVariant& arguments = QVariant());
};
