/*
 * Builds the desktop home as a stacked layout. Its first page is the shell: sidebar, header, and a
 * main panel that holds one page per allowed navigation entry. Overlay pages are pushed above the
 * shell. The constructor wires the sidebar and header signals to this screen's slots, and it
 * rebuilds the navigation model and the chrome whenever the user, the store feature switches or
 * the appearance change. A screen is built the first time its route is visited and is then kept in
 * a cache, so switching entries only moves the stacked widget's current index. Start-up work runs
 * on the next event-loop turn.
 */
#include "features/home/screens/desktop_home_screen.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/constants/store_features.h"
#include "core/permissions/app_permission_service.h"
#include "core/l10n/app_localizations.h"
#include "core/services/notification_service.h"
#include "features/auth/providers/user_provider.h"
#include "features/backup/widgets/auto_backup_widgets.h"
#include "features/depot/providers/depot_provider.h"
#include "features/home/services/pos_terminal_name.h"
#include "features/home/widgets/desktop_sidebar.h"
#include "features/home/widgets/home_header.h"
#include "ui/widgets/icons.h"
#include "features/home/widgets/home_paint.h"
#include "features/home/widgets/route_denied_dialog.h"
#include "features/onboarding/screens/onboarding_screen.h"
#include "features/onboarding/services/onboarding_service.h"
#include "features/onboarding/widgets/app_update_dialog.h"
#include "features/pos/providers/pos_provider.h"
#include "features/product/providers/product_provider.h"
#include "ui/routing/app_router.h"
#include "ui/routing/current_terminal.h"
#include "ui/shell/app_navigator.h"
#include "ui/shell/my_app.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/placeholder_view.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace HomePaint;

namespace {

// The page behind the sidebar and the main column: the store's background
// picture, or a soft diagonal wash; and the shadows of the two panels.
class HomeShell : public QWidget
{
public:
    explicit HomeShell(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("homeShell")); }

    QPointer<QWidget> sidebar;
    QPointer<QWidget> panel;

protected:
    // The background is painted first, then the soft shadows at the sidebar's and panel's
    // geometry. Those children paint over the shell afterwards, so only the shadow that spills
    // outside their bounds stays visible.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Dark mode is inferred from the window colour's lightness, so shadow strength and wash
        // alphas follow whatever palette is in force.
        const bool dark = palette().color(QPalette::Window).lightness() < 128;
        p.fillRect(rect(), palette().color(QPalette::Window));
        const QString image = StoreDetails::current().backgroundImage;
        if (!image.isEmpty()) {
            // The pixmap is reloaded only when the path changes; otherwise the cached picture_ is
            // rescaled on each paint.
            if (image != imagePath_) {
                imagePath_ = image;
                picture_ = QPixmap(image);
            }
            if (!picture_.isNull()) {
                // Expanding keeps the aspect ratio and covers the whole shell; centring the result
                // crops equal amounts from both overflowing sides.
                const QPixmap scaled = picture_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                p.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
            }
        } else {
            QLinearGradient wash(rect().topLeft(), rect().bottomRight());
            wash.setColorAt(0, withAlpha(AppTheme::current().surface, dark ? 0.92 : 0.98));
            wash.setColorAt(0.5, palette().color(QPalette::Window));
            wash.setColorAt(1, blend(palette().color(QPalette::Window), palette().color(QPalette::Highlight),
                                     dark ? 0.08 : 0.05));
            p.fillRect(rect(), wash);
        }
        const QColor shadow = QColor(0, 0, 0, dark ? 90 : 28);
        // The QPointer checks skip the shadow of a sidebar or panel that has already been
        // destroyed.
        if (sidebar) paintSoftShadow(p, QRectF(sidebar->geometry()), 32, shadow, 10, QPointF(4, 0));
        if (panel) paintSoftShadow(p, QRectF(panel->geometry()), 20, shadow, 12, QPointF(0, 4));
    }

private:
    QString imagePath_;
    QPixmap picture_;
};

// The rounded surface that holds the shown screen.
class MainPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withAlpha(adaptiveBorder(this), 0.6), 1));
        p.setBrush(withAlpha(adaptiveSurface(this), 0.92));
        // Half-pixel insets keep the 1px border stroke inside the widget instead of clipped at its
        // edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    }
};

// The page of an entry whose screen is still to come: the entry's picture,
// title and description, in the language in force.
class HomePlaceholder : public ui::PlaceholderView
{
public:
    HomePlaceholder(const QString& route, bool withBackButton)
        : ui::PlaceholderView(route, QString(), HomeIcon::dashboard, withBackButton), route_(route)
    {
        setProperty("homePlaceholderRoute", route);
        // Re-reading the entry on every appearance change is what keeps the title and description
        // in the current language.
        if (MyApp* app = MyApp::instance()) QObject::connect(app, &MyApp::appearanceChanged, this, [this] { refresh(); });
        refresh();
    }

private:
    void refresh()
    {
        const std::optional<NavigationItem> item = HomeNavigation::itemFor(route_);
        // Without a model entry the route itself becomes the title. A description equal to the
        // title is dropped so the same text is not shown twice.
        setContent(item ? item->title : route_, item && item->description != item->title ? item->description : QString(),
                   item ? item->icon : HomeIcon::dashboard);
    }

    QString route_;
};

ui::PlaceholderView* homePlaceholder(const QString& route, bool withBackButton)
{
    return new HomePlaceholder(route, withBackButton);
}

// Re-evaluated on each refreshChrome, so the floating button's label follows language changes.
QString posText()
{
    return tr3(QStringLiteral("Ouvrir POS"), QStringLiteral("Open POS"), QStringLiteral("فتح نقطة البيع"));
}

}  // namespace

DesktopHomeScreen::DesktopHomeScreen(MyApp& app, QWidget* parent) : QWidget(parent), app_(app)
{
    setObjectName(QStringLiteral("desktopHome"));
    // The home updates its own texts on a language change (its screen cache stays).
    setProperty("followsAppearance", true);
    // These callbacks capture the app by reference, so they are valid only while the app outlives
    // this screen.
    callbacks_.onLocaleChanged = [&app](const QString& code) { app.updateLocale(code); };
    callbacks_.onThemeModeChanged = [&app](const QString& mode) { app.updateThemeMode(mode); };
    callbacks_.onPrimaryColorChanged = [&app](const QColor& color) { app.updatePrimaryColor(color); };
    callbacks_.onFontFamilyChanged = [&app](const QString& family) { app.updateFontFamily(family); };

    // The stacked layout's page 0 is the shell. pushPage adds overlays after it, and popPage
    // refuses index 0, so the shell is never removed.
    pages_ = new QStackedLayout(this);
    pages_->setContentsMargins(0, 0, 0, 0);
    auto* shell = new HomeShell(this);
    shell_ = shell;
    pages_->addWidget(shell_);

    auto* row = new QHBoxLayout(shell_);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(10);
    sidebar_ = new DesktopSidebar(shell_);
    row->addWidget(sidebar_);
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    header_ = new HomeHeader(shell_);
    column->addWidget(header_);
    auto* panel = new MainPanel(shell_);
    panel->setObjectName(QStringLiteral("homeMainPanel"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(10, 10, 10, 10);
    mainArea_ = new QStackedWidget(panel);
    mainArea_->setObjectName(QStringLiteral("homeMainArea"));
    panelLayout->addWidget(mainArea_);
    column->addWidget(panel, 1);
    row->addLayout(column, 1);
    // The shell needs these pointers to draw the shadows of the two panels.
    shell->sidebar = sidebar_;
    shell->panel = panel;

    // The floating POS button is a child of the shell but sits in no layout; placeFloatingButton
    // positions it by hand on every refresh and resize.
    fab_ = new QPushButton(shell_);
    fab_->setObjectName(QStringLiteral("floatingPosButton"));
    fab_->setCursor(Qt::PointingHandCursor);
    fab_->setIconSize(QSize(22, 22));
    connect(fab_, &QPushButton::clicked, this, &DesktopHomeScreen::launchPos);

    connect(sidebar_, &DesktopSidebar::routeSelected, this, &DesktopHomeScreen::selectRoute);
    connect(sidebar_, &DesktopSidebar::searchChanged, this, &DesktopHomeScreen::filterItems);
    connect(sidebar_, &DesktopSidebar::brandTapped, this, &DesktopHomeScreen::toggleSidebar);
    connect(sidebar_, &DesktopSidebar::collapseRequested, this, [this] { setSidebarExpanded(false); });
    connect(sidebar_, &DesktopSidebar::posRequested, this, &DesktopHomeScreen::launchPos);
    connect(header_, &HomeHeader::posRequested, this, &DesktopHomeScreen::launchPos);
    connect(header_, &HomeHeader::lowStockRequested, this, &DesktopHomeScreen::openLowStockProducts);

    AppProviders& providers = AppProviders::instance();
    // A user change can alter which entries are allowed, so the model is rebuilt before the chrome
    // is refreshed from it; feature switches are handled the same way.
    connect(&providers.userProvider(), &UserProvider::changed, this, [this] {
        buildNavigationModel();
        refreshChrome();
    });
    connect(&StoreFeatures::instance(), &StoreFeatures::changed, this, [this] {
        buildNavigationModel();
        refreshChrome();
    });
    // Product changes only affect the header's low-stock count.
    connect(&providers.productProvider(), &ProductProvider::changed, this, &DesktopHomeScreen::refreshHeader);
    connect(&app_, &MyApp::appearanceChanged, this, [this] {
        buildNavigationModel();
        refreshChrome();
        update();
    });

    buildNavigationModel();
    refreshChrome();
    // A zero-delay timer defers the start-up work until the constructor has returned and control
    // is back in the event loop.
    QTimer::singleShot(0, this, &DesktopHomeScreen::runStartup);
}

DesktopHomeScreen::~DesktopHomeScreen() = default;

// ---------------------------------------------------------------------------
// Start-up

void DesktopHomeScreen::runStartup()
{
    AppProviders& providers = AppProviders::instance();
    const std::optional<User>& user = providers.userProvider().currentUser();
    // The automatic-backup question goes to administrators only, after the
    // onboarding wizard when that comes first.
    const bool admin = user && AppPermissionService::isAdmin(user->role);
    // The wizard is an overlay page that pops itself when finished; the backup setup is offered
    // afterwards, using the admin flag as it was when start-up ran.
    if (shouldShowOnboarding()) {
        auto* wizard = new OnboardingScreen;
        connect(wizard, &OnboardingScreen::finished, this, [this, wizard, admin] {
            popPage(wizard);
            if (admin) maybeShowAutoBackupSetup(this);
        });
        pushPage(wizard);
    } else if (admin) {
        maybeShowAutoBackupSetup(this);
    }

    // The depot provider's current depot wins over the user's own depot. When neither exists,
    // currentDepotId_ stays empty and products are loaded for depot id 1.
    if (const std::optional<Depot> depot = providers.depotProvider().currentDepot()) {
        currentDepotId_ = depot->id;
    } else if (user && user->depotId) {
        currentDepotId_ = user->depotId;
    }
    providers.productProvider().loadDZDProducts(currentDepotId_.value_or(1));

    checkForUpdateSilent(this);
    loadPosTerminalName();
    prepareNotificationService();
    // startedUp_ is set once every start-up call has been issued; the terminal name may still be
    // loading at this point.
    startedUp_ = true;
    refreshChrome();
    emit startupFinished();
}

void DesktopHomeScreen::loadPosTerminalName()
{
    // The terminals are read on a worker; the watcher goes with the screen,
    // so an answer arriving after it closed is dropped.
    const std::optional<qint64> terminalId = CurrentTerminal::id();
    PosProvider& terminals = AppProviders::instance().posProvider();
    auto* watcher = new QFutureWatcher<void>(this);
    // A provider error and a missing terminal (PosTerminalName::from throws) both end in the name
    // "Error" and an error bar. The header is refreshed in either case.
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, terminalId, &terminals] {
        // The watcher is released with deleteLater rather than delete because it is still emitting
        // finished.
        watcher->deleteLater();
        try {
            if (const auto& error = terminals.error()) throw std::runtime_error(error->toStdString());
            posTerminalName_ = PosTerminalName::from(terminals.posTerminals(), terminalId);
        } catch (const std::exception& error) {
            posTerminalName_ = QStringLiteral("Error");
            ui::MessageBar::show(this, QStringLiteral("Failed to load POS terminal: ") + QString::fromUtf8(error.what()),
                                 ui::MessageBar::Kind::Error);
        }
        refreshHeader();
    });
    watcher->setFuture(terminals.loadPosTerminals());
}

void DesktopHomeScreen::prepareNotificationService()
{
    // One timer for the whole program, however often the home is rebuilt.
    NotificationService::instance().scheduleDailyReminder([] {
        // The lambda reads the depot scope again each time the reminder fires, rather than fixing
        // it now.
        return ProductProvider::countDailyPriceUpdateProducts(AppProviders::instance().depotProvider().scope());
    });
}

// ---------------------------------------------------------------------------
// Navigation

void DesktopHomeScreen::buildNavigationModel()
{
    // The current selection is kept only if it was already visited; otherwise the first allowed
    // entry is selected and marked visited. A kept route that is no longer allowed is caught later
    // by buildScreenForRoute, which falls back. With no allowed entries the selection is left
    // unchanged.
    navigationItems_ = HomeNavigation::allowedItems(AppProviders::instance().userProvider().currentUser());
    // filteredItems_ restarts from the full allowed list on every rebuild.
    filteredItems_ = navigationItems_;
    if (!navigationItems_.isEmpty() && !(selectedRoute_ && visitedRoutes_.contains(*selectedRoute_))) {
        selectedRoute_ = navigationItems_.first().route;
        if (!visitedRoutes_.contains(*selectedRoute_)) visitedRoutes_ << *selectedRoute_;
    }
    refreshMainArea();
}

void DesktopHomeScreen::selectRoute(const QString& route)
{
    // A route whose module switch is off is ignored silently. A false result from guardHomeRoute
    // also stops the switch.
    if (!HomeNavigation::passesModuleCheck(route)) return;
    if (!guardHomeRoute(this, route)) return;
    selectedRoute_ = route;
    // visitedRoutes_ only grows. Visited routes get their real screen in refreshMainArea;
    // unvisited ones get empty boxes.
    if (!visitedRoutes_.contains(route)) visitedRoutes_ << route;
    refreshMainArea();
    refreshChrome();
}

void DesktopHomeScreen::filterItems(const QString& query)
{
    // Filtering changes only the sidebar's list. The main area's pages stay indexed by the full
    // navigationItems_.
    filteredItems_ = HomeNavigation::filter(navigationItems_, query);
    refreshChrome();
}

void DesktopHomeScreen::launchPos()
{
    const QString route = QStringLiteral("/pos");
    // The POS opens as a route pushed by the app navigator over the home, not inside the main
    // area.
    if (!HomeNavigation::passesModuleCheck(route) || !guardHomeRoute(this, route)) return;
    if (AppNavigator* navigator = app_.navigator()) navigator->pushNamed(route);
}

void DesktopHomeScreen::setSidebarExpanded(bool expanded)
{
    sidebarExpanded_ = expanded;
    refreshChrome();
}

void DesktopHomeScreen::toggleSidebar()
{
    // Outside compact mode this flips the flag; in compact mode it always sets it false. Examples:
    // at width 1000 with the flag false it becomes true; at width 850 it becomes false whatever it
    // was.
    setSidebarExpanded(!(isCompact() || sidebarExpanded_));
}

// ---------------------------------------------------------------------------
// Main area

QWidget* DesktopHomeScreen::buildScreenForRoute(const QString& route)
{
    // Permission is checked on every call, even for cached screens, so a route that is no longer
    // allowed is refused although its screen is still in the cache.
    if (HomeNavigation::isAllowed(route, AppProviders::instance().userProvider().currentUser())) {
        // operator[] inserts a null QPointer for a new route. A cached screen that was destroyed
        // also reads as null and is rebuilt.
        QPointer<QWidget>& cached = screenCache_[route];
        if (!cached) cached = createScreen(route);
        return cached;
    }
    // The denial dialog and the fallback run on the next event-loop turn, outside the
    // refreshMainArea loop that called this. Returning nullptr makes that caller put an empty box
    // in the route's place.
    QTimer::singleShot(0, this, [this, route] {
        showRouteDeniedDialog(this);
        // With no allowed entries the fallback is "/home".
        const QString fallback = navigationItems_.isEmpty() ? QStringLiteral("/home") : navigationItems_.first().route;
        // The fallback applies only if the denied route is still selected when the timer fires, so
        // a selection made in the meantime is not overridden.
        if (selectedRoute_ == route) {
            selectedRoute_ = fallback;
            refreshMainArea();
            refreshChrome();
        }
    });
    return nullptr;
}

QWidget* DesktopHomeScreen::createScreen(const QString& route)
{
    // The route table knows which screens exist; an entry whose screen is
    // still to come shows a page naming it.
    if (QWidget* screen = AppRouter::buildScreen(route, app_)) return screen;
    return homePlaceholder(route, false);
}

QWidget* DesktopHomeScreen::currentScreen() const
{
    return mainArea_->currentWidget();
}

void DesktopHomeScreen::refreshMainArea()
{
    // One page is collected per navigation entry in model order, so stacked index i always matches
    // navigationItems_[i].
    QList<QPointer<QWidget>> wanted;
    QSet<QWidget*> kept;
    for (qsizetype i = 0; i < navigationItems_.size(); ++i) {
        const QString& route = navigationItems_[i].route;
        QWidget* page = visitedRoutes_.contains(route) ? buildScreenForRoute(route) : nullptr;
        if (!page) {
            // An empty box: reuse the one already in place.
            QWidget* current = i < mainPages_.size() ? mainPages_[i].data() : nullptr;
            page = (current && current->property("emptyPage").toBool()) ? current : nullptr;
            if (!page) {
                page = new QWidget;
                page->setProperty("emptyPage", true);
            }
        }
        wanted << page;
        kept.insert(page);
    }
    // Every old page is removed and the wanted pages are re-added in order. Only empty boxes that
    // are not reused are deleted; removed cached screens stay alive in screenCache_.
    if (wanted != mainPages_) {
        for (const QPointer<QWidget>& old : mainPages_) {
            if (!old) continue;
            mainArea_->removeWidget(old);
            if (!kept.contains(old) && old->property("emptyPage").toBool()) old->deleteLater();
        }
        for (const QPointer<QWidget>& page : wanted) mainArea_->addWidget(page);
        mainPages_ = wanted;
    }
    // An unset or unlisted selection shows index 0, the first entry.
    int index = 0;
    if (selectedRoute_) {
        for (qsizetype i = 0; i < navigationItems_.size(); ++i) {
            if (navigationItems_[i].route == *selectedRoute_) {
                index = int(i);
                break;
            }
        }
    }
    // The bound check covers an empty model, where the stack has no pages.
    if (index < mainArea_->count()) mainArea_->setCurrentIndex(index);
}

// ---------------------------------------------------------------------------
// Chrome

void DesktopHomeScreen::refreshChrome()
{
    const bool compact = isCompact();
    // The POS controls in the sidebar, the floating button and the header all follow the "/pos"
    // module switch.
    const bool posOn = HomeNavigation::passesModuleCheck(QStringLiteral("/pos"));
    DesktopSidebarState state;
    state.items = filteredItems_;
    state.selectedRoute = selectedRoute_;
    state.rowsExpanded = sidebarExpanded_;
    // Below 900 pixels the sidebar always has the expanded width. rowsExpanded still follows the
    // user's toggle and decides whether tiles show text and whether group headings appear.
    state.expanded = compact || sidebarExpanded_;
    state.compact = compact;
    state.unreadOrders = 0;
    state.user = AppProviders::instance().userProvider().currentUser();
    state.posShortcut = posOn;
    state.storeName = StoreDetails::current().storeName;
    state.hasBackgroundImage = !StoreDetails::current().backgroundImage.isEmpty();
    sidebar_->setState(state);

    fab_->setText(posText());
    fab_->setIcon(ui::icon(HomeIcon::pointOfSale, AppTheme::current().fabForeground, 22));
    fab_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 16px;"
                                       " padding: 14px 20px; font-size: 14px; font-weight: bold; }")
                            .arg(cssColor(AppTheme::current().fabBackground), cssColor(AppTheme::current().fabForeground)));
    // The floating button shows only below 900 pixels and only while the POS module is on.
    fab_->setVisible(compact && posOn);
    placeFloatingButton();
    refreshHeader();
}

void DesktopHomeScreen::refreshHeader()
{
    AppProviders& providers = AppProviders::instance();
    HomeHeaderState state;
    state.user = providers.userProvider().currentUser();
    state.terminalName = posTerminalName_;
    // Below 800 pixels the header hides its figures and its POS button.
    state.showFigures = width() >= 800;
    state.showPosButton = width() >= 800 && HomeNavigation::passesModuleCheck(QStringLiteral("/pos"));
    int lowStock = 0;
    // A product counts as low when its stock is at or below its alert level, so stock 0 with alert
    // 0 still counts.
    for (const Product& product : providers.productProvider().products())
        if (product.stockQuantity <= product.minStockAlert) ++lowStock;
    state.lowStockCount = lowStock;
    // The sales figure is written with two decimals, followed by a space and the store's currency.
    state.todaySales = QString::number(0.0, 'f', 2) + QLatin1Char(' ') + StoreDetails::current().currency;
    state.unreadReminders = 0;
    header_->setState(state);
}

void DesktopHomeScreen::placeFloatingButton()
{
    // adjustSize runs first so the width used for the corner position matches the current text and
    // icon.
    fab_->adjustSize();
    const int margin = 20;
    // The button sits 20 pixels in from the bottom trailing corner: bottom-left in right-to-left
    // layouts, bottom-right otherwise. raise keeps it above the shell's other children.
    const int x = isRightToLeft() ? margin : shell_->width() - fab_->width() - margin;
    fab_->move(x, shell_->height() - fab_->height() - margin);
    fab_->raise();
}

void DesktopHomeScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout changes form below 900 and below 800 pixels.
    const int form = (width() < 800 ? 0 : 1) + (width() < 900 ? 0 : 1);
    if (form != layoutForm_) {
        layoutForm_ = form;
        refreshChrome();
    } else {
        placeFloatingButton();
    }
}

// ---------------------------------------------------------------------------
// Pages over the home

QWidget* DesktopHomeScreen::overlayPage() const
{
    // Page 0 is the shell, so only pages above it count as overlays; the last one added is on top.
    return pages_->count() > 1 ? pages_->widget(pages_->count() - 1) : nullptr;
}

void DesktopHomeScreen::pushPage(QWidget* page)
{
    pages_->addWidget(page);
    // The newest page becomes visible while the shell stays underneath at index 0.
    pages_->setCurrentWidget(page);
}

void DesktopHomeScreen::popPage(QWidget* page)
{
    // An index of 0 (the shell) or -1 (a page not in the stack) leaves everything as it is.
    if (!page || pages_->indexOf(page) <= 0) return;
    pages_->removeWidget(page);
    page->deleteLater();
    // After removal the topmost remaining page is shown, which is the shell once no overlay is
    // left.
    pages_->setCurrentIndex(pages_->count() - 1);
}

void DesktopHomeScreen::openLowStockProducts()
{
    // The low-stock list is a placeholder page for "/products" whose back button pops it again.
    ui::PlaceholderView* page = homePlaceholder(QStringLiteral("/products"), true);
    page->setObjectName(QStringLiteral("lowStockProducts"));
    connect(page, &ui::PlaceholderView::backRequested, this, [this, page] { popPage(page); });
    pushPage(page);
}
