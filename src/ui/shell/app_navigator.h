#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <QVariant>
#include <functional>

// The root navigator: a stack of named routes, each shown as one screen.
class AppNavigator : public QStackedWidget
{
    Q_OBJECT
public:
    using ScreenFactory = std::function<QWidget*(const QVariant& arguments)>;

    explicit AppNavigator(QWidget* parent = nullptr);

    void setRoutes(const QHash<QString, ScreenFactory>& routes);
    void setRoute(const QString& name, ScreenFactory factory);
    bool hasRoute(const QString& name) const;

    void pushNamed(const QString& route, const QVariant& arguments = {});
    // Shows the route and removes every route below it.
    void replaceAll(const QString& route, const QVariant& arguments = {});
    // Replaces the top route.
    void replaceTop(const QString& route, const QVariant& arguments = {});
    bool canPop() const { return entries_.size() > 1; }
    void pop();
    // Builds every route of the stack again (after a language change),
    // except screens whose "followsAppearance" property is true.
    void rebuildAll();

    QString currentRoute() const;
    QVariant currentArguments() const;
    QStringList routeStack() const;

signals:
    void routeChanged(const QString& route);

private:
    struct Entry { QString route; QVariant arguments; QPointer<QWidget> screen; };
    QWidget* build(const QString& route, const QVariant& arguments);
    void showTop();

    QHash<QString, ScreenFactory> routes_;
    QList<Entry> entries_;
};

// Shown in place of a screen that failed to build.
class GlobalErrorView : public QWidget
{
    Q_OBJECT
public:
    explicit GlobalErrorView(AppNavigator* navigator, QWidget* parent = nullptr);

private:
    void returnToLogin(AppNavigator* navigator);
    QPointer<AppNavigator> builtWith_;
};
