#pragma once

#include "features/home/models/navigation_item.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class DesktopSidebar;
class HomeHeader;
class MyApp;
class QPushButton;
class QStackedLayout;
class QStackedWidget;

// The desktop home: sidebar of the modules the switches and permissions
// allow, header, and the screen of the chosen entry. Every screen opened
// once stays alive, so its state survives switching; only the point of
// sale (a route), the first-run wizard and the low-stock product list open
// over the home.
class DesktopHomeScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopHomeScreen(MyApp& app, QWidget* parent = nullptr);
    ~DesktopHomeScreen() override;

    // The root view's appearance operations, handed on to the settings screen.
    struct AppearanceCallbacks
    {
        std::function<void(const QString& languageCode)> onLocaleChanged;
        std::function<void(const QString& mode)> onThemeModeChanged;
        std::function<void(const QColor& color)> onPrimaryColorChanged;
        std::function<void(const QString& family)> onFontFamilyChanged;
    };
    const AppearanceCallbacks& appearanceCallbacks() const { return callbacks_; }

    const QList<NavigationItem>& navigationItems() const { return navigationItems_; }
    const QList<NavigationItem>& filteredItems() const { return filteredItems_; }
    const std::optional<QString>& selectedRoute() const { return selectedRoute_; }
    const QStringList& visitedRoutes() const { return visitedRoutes_; }
    // The visible page of the main area.
    QWidget* currentScreen() const;
    // The cached screen of a route, when it was built.
    QWidget* cachedScreen(const QString& route) const { return screenCache_.value(route); }
    const std::optional<QString>& posTerminalName() const { return posTerminalName_; }
    const std::optional<qint64>& currentDepotId() const { return currentDepotId_; }
    bool isSidebarExpanded() const { return sidebarExpanded_; }
    bool isCompact() const { return width() < 900; }
    bool hasStartedUp() const { return startedUp_; }

    DesktopSidebar* sidebar() const { return sidebar_; }
    HomeHeader* header() const { return header_; }
    QPushButton* floatingPosButton() const { return fab_; }
    // The page shown over the home, or none.
    QWidget* overlayPage() const;

    void selectRoute(const QString& route);
    void filterItems(const QString& query);
    void launchPos();
    void setSidebarExpanded(bool expanded);

signals:
    // The start-up work after the first frame is done.
    void startupFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildNavigationModel();
    void runStartup();
    void loadPosTerminalName();
    void prepareNotificationService();
    QWidget* buildScreenForRoute(const QString& route);
    QWidget* createScreen(const QString& route);
    void refreshMainArea();
    void refreshChrome();
    void refreshHeader();
    void placeFloatingButton();
    void pushPage(QWidget* page);
    void popPage(QWidget* page);
    void openLowStockProducts();
    void toggleSidebar();

    MyApp& app_;
    AppearanceCallbacks callbacks_;
    QList<NavigationItem> navigationItems_;
    QList<NavigationItem> filteredItems_;
    std::optional<QString> selectedRoute_;
    QStringList visitedRoutes_;
    QHash<QString, QPointer<QWidget>> screenCache_;
    std::optional<QString> posTerminalName_;
    std::optional<qint64> currentDepotId_;
    bool sidebarExpanded_ = false;
    bool startedUp_ = false;
    int layoutForm_ = -1;

    QStackedLayout* pages_;
    QWidget* shell_;
    DesktopSidebar* sidebar_;
    HomeHeader* header_;
    QStackedWidget* mainArea_;
    QList<QPointer<QWidget>> mainPages_;
    QPushButton* fab_;
};
