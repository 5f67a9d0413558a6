#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class AppNavigator;

// Publishes the name of the page on top of the root navigator ("/home"
// until a page is shown). Dialogs are not pages and leave it alone.
class AppRouteObserver : public QObject
{
    Q_OBJECT
public:
    // The one observer of the root navigator.
    static AppRouteObserver& instance();

    QString currentRouteName() const { return currentRouteName_; }
    void attach(AppNavigator* navigator);

signals:
    void currentRouteNameChanged(const QString& route);

private:
    AppRouteObserver() = default;
    void onRouteShown(const QString& route);

    QString currentRouteName_ = QStringLiteral("/home");
    QPointer<AppNavigator> navigator_;
};
