/*
 * Runs the point-of-sale sale screen. It builds an app bar, a stack of product-area pages with one
 * page per sale window, a payment block and a cart column, and wires them to two providers:
 * PosSaleProvider (state_) holds windows, carts and checkout, and PosCatalogueProvider
 * (catalogue_) holds products, categories, depots and per-window search texts. Any sale-state
 * change runs refresh, which rebuilds the pages to match the windows and rebinds the cart and
 * payment widgets to the current window; a catalogue change refreshes only the current page. While
 * the screen is shown, it and the barcode scanner filter every application key press, and the
 * width decides between the fixed cart column and a floating cart button that opens a bottom
 * sheet.
 */
#include "features/pos/screens/pos_screen.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "core/utils/worker_task.h"
#include "features/auth/providers/user_provider.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/client/providers/client_provider.h"
#include "features/depot/providers/depot_provider.h"
#include "features/pos/screens/pos_screen_app_bar.h"
#include "features/pos/services/pos_barcode_scanner.h"
#include "features/pos/widgets/cart/pos_cart_panel.h"
#include "features/pos/widgets/cart/pos_payment_block.h"
#include "features/pos/widgets/product_area/pos_favorites_grid.h"
#include "features/pos/widgets/product_area/pos_page_product_area.h"
#include "features/pos/widgets/product_area/pos_table_product_grid.h"
#include "features/pos/widgets/product_area/pos_tile_view.h"
#include "features/pos/widgets/product_area/category_grid_view.h"
#include "features/pos/widgets/product_area/product_image_widget.h"
#include "features/product/providers/category_provider.h"
#include "features/product/providers/product_provider.h"
#include "features/product/screens/product_form_screen.h"
#include "features/product/widgets/page_stack.h"
#include "features/transaction/providers/transaction_provider.h"
#include "ui/routing/navigation_keys.h"
#include "ui/shell/app_navigator.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Picks one of the three literal texts by the current locale; the literals are read as UTF-8 so
// the Arabic ones keep their letters.
QString t3(const char* fr, const char* en, const char* ar)
{
    return AppLocalizations::of().text(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

// Always two decimals, then a space and the currency, e.g. 12.5 with "EUR" gives "12.50 EUR".
QString money(double value, const QString& currency)
{
    return QString::number(value, 'f', 2) + QLatin1Char(' ') + currency;
}

// Transactions and cash come from the caller; products, depots, categories and clients always come
// from the AppProviders singleton, with clients passed by pointer.
PosScreenHolders appHolders(TransactionProvider& transactions, CashRegisterProvider& cash)
{
    AppProviders& providers = AppProviders::instance();
    return {transactions, cash, providers.productProvider(), providers.depotProvider(), providers.categoryProvider(),
            &providers.clientProvider()};
}

}  // namespace

// Only this constructor sets the logged-in user's id (nullopt when nobody is logged in) and
// reloads the client list after each checkout; the other two constructors do neither.
PosScreen::PosScreen(QWidget* parent)
    : PosScreen(appHolders(AppProviders::instance().transactionProvider(), AppProviders::instance().cashRegisterProvider()),
                parent)
{
    AppProviders& providers = AppProviders::instance();
    const auto& user = providers.userProvider().currentUser();
    state_->setCurrentUserId(user ? std::optional<qint64>(user->id) : std::nullopt);
    // A sale with a client changes his debt, balance or card: the list follows.
    connect(state_.get(), &PosSaleProvider::checkoutFinished, this,
            [] { AppProviders::instance().clientProvider().loadClients(); });
}

// Uses the given transaction and cash providers but still takes every other provider from the
// singleton.
PosScreen::PosScreen(TransactionProvider& transactions, CashRegisterProvider& cash, QWidget* parent)
    : PosScreen(appHolders(transactions, cash), parent)
{
}

PosScreen::PosScreen(const PosScreenHolders& holders, QWidget* parent)
    : QWidget(parent),
      holders_(holders),
      state_(std::make_unique<PosSaleProvider>(holders.transactions, holders.cash)),
      catalogue_(std::make_unique<PosCatalogueProvider>(holders.products, holders.depots, holders.categories))
{
    setObjectName(QStringLiteral("POSScreen"));
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // Store settings go into the sale state before build(), so the payment block and pages created
    // afterwards read the right currency and negative-stock rule.
    const StoreProfile store = StoreDetails::current();
    PosStoreSettings settings;
    settings.systemNegative = store.systemNegative;
    settings.defaultClientPaymentMethod = store.systemNegativeDefaultPaymentMethod;
    settings.currency = store.currency;
    state_->setStoreSettings(settings);
    state_->setReceiptContext(this);
    // Its filter is installed only in showEvent, so scans are heard only while the screen is
    // shown.
    scanner_ = new PosBarcodeScanner(this);
    build();

    // Every sale-state change rebuilds the pages and rebinds the cart panel and payment block to
    // the current window.
    connect(state_.get(), &PosSaleProvider::changed, this, &PosScreen::refresh);
    // Error and Success map to their own bar kinds; any other message kind shows as Info.
    connect(state_.get(), &PosSaleProvider::message, this, [this](const QString& text, PosSaleProvider::MessageKind k) {
        ui::MessageBar::show(this, text,
                             k == PosSaleProvider::MessageKind::Error     ? ui::MessageBar::Kind::Error
                             : k == PosSaleProvider::MessageKind::Success ? ui::MessageBar::Kind::Success
                                                                          : ui::MessageBar::Kind::Info);
    });
    connect(state_.get(), &PosSaleProvider::weighedProductRequested, this, &PosScreen::showWeighedDialog);
    // A scan goes to whichever window is current when it arrives, not when scanning began.
    connect(scanner_, &PosBarcodeScanner::scanned, this,
            [this](const QString& code) { state_->handleBarcode(state_->currentWindow(), code); });
    // The stock sold is read again: the warehouse's list and the tiles.
    connect(state_.get(), &PosSaleProvider::checkoutFinished, this, [this] {
        catalogue_->loadProductsForCurrentDepot();
        if (PosPageProductArea* area = productArea()) area->reloadStock();
    });

    connect(catalogue_.get(), &PosCatalogueProvider::changed, this, [this] { refreshArea(state_->currentWindow()); });
    connect(catalogue_.get(), &PosCatalogueProvider::depotChanged, this,
            [this](qint64 id) { state_->setCurrentDepotId(id); });
    // indexOf gives -1 for a key whose window has closed, so focus returns to a search field only
    // for a live window that is still current while the screen is visible.
    connect(catalogue_.get(), &PosCatalogueProvider::searchFinished, this, [this](quint64 key) {
        const int w = int(pageKeys_.indexOf(key));
        if (w >= 0 && w == state_->currentWindow() && isVisible()) areas_.at(w)->searchField()->setFocus();
    });
    // View mode and starting depot are set before the first refresh, so the first page is filled
    // with them; the heavier loads wait for the timer below.
    catalogue_->loadViewPreference();
    catalogue_->startWithDepotOfHolder();
    refresh();
    // After the first frame: categories, the warehouse's products and a
    // waiting online order.
    QTimer::singleShot(0, this, [this] {
        catalogue_->loadCategories();
        catalogue_->loadProductsForCurrentDepot();
        state_->loadPendingOnlineOrderIfAny();
    });
}

// Removes both filters in case the screen is destroyed while shown and never gets a hide event;
// removing a filter that is not installed does nothing.
PosScreen::~PosScreen()
{
    qApp->removeEventFilter(this);
    qApp->removeEventFilter(scanner_);
}

// Installed on every show and removed on every hide. The filter installed last runs first, so the
// screen's shortcuts see a key before the scanner does.
void PosScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    qApp->installEventFilter(scanner_);
    qApp->installEventFilter(this);
    applyWidth();
    // The payment block has its place only once laid out.
    QTimer::singleShot(0, this, [this] { applyWidth(); });
}

void PosScreen::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    qApp->removeEventFilter(scanner_);
    QWidget::hideEvent(event);
}

void PosScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

// As an application-wide filter it sees every key press; it acts only while this screen's window
// is active and only for targets that are the screen or inside it in the same window, so keys
// typed into its dialogs pass untouched.
bool PosScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && isVisible() && isActiveWindow()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget)))
            return handleShortcut(watched, static_cast<QKeyEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

// A negative window means the current one; an index without a page yet (before syncPages) gives
// null.
PosPageProductArea* PosScreen::productArea(int window) const
{
    const int w = window < 0 ? state_->currentWindow() : window;
    return w >= 0 && w < areas_.size() ? areas_.at(w) : nullptr;
}

QLineEdit* PosScreen::customerField() const
{
    return payment_->customerField();
}

QPushButton* PosScreen::checkoutButton() const
{
    return payment_->checkoutButton();
}

QAbstractItemView* PosScreen::cartView() const
{
    return cartPanel_->view();
}

QLineEdit* PosScreen::searchField() const
{
    PosPageProductArea* area = productArea();
    return area ? area->searchField() : nullptr;
}

// Gives -1 once the area's page is removed. The lambdas in syncPages ask this on each event
// instead of capturing an index, because closing an earlier window shifts every later page down.
int PosScreen::windowOfArea(const PosPageProductArea* area) const
{
    return int(areas_.indexOf(const_cast<PosPageProductArea*>(area)));
}

// Returning true swallows the key; false lets it reach its target. Right Shift checks out the
// current window, with true as the second argument.
bool PosScreen::handleShortcut(QObject* receiver, const QKeyEvent* event)
{
    const int w = state_->currentWindow();
    if (PosBarcodeScanner::isRightShift(event)) {
        // Typing a capital letter in a field must not check out, also when
        // the field lets the key travel on to the screen.
        if (PosBarcodeScanner::isTextInput(receiver) || PosBarcodeScanner::isTextInput(QApplication::focusWidget()))
            return false;
        state_->handleCheckout(w, true);
        return true;
    }
    PosPageProductArea* area = productArea();
    switch (event->key()) {
    case Qt::Key_F2: payment_->customerField()->setFocus(); return true;
    case Qt::Key_F1:
        if (area) area->searchField()->setFocus();
        return true;
    // Arrows are taken only from the search field, and then always swallowed even with no body;
    // anywhere else they stay with the focused widget so lists and tables move their own
    // selection.
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (area && receiver == area->searchField()) {
            // Looks first for a table inside the body, then takes the body itself if it is a list,
            // then a list inside it.
            if (QWidget* body = area->currentBody()) {
                // The list shown takes the arrows.
                if (auto* table = body->findChild<QTableView*>()) table->setFocus();
                else if (auto* list = qobject_cast<QListView*>(body)) list->setFocus();
                else if (auto* inner = body->findChild<QListView*>()) inner->setFocus();
            }
            return true;
        }
        return false;
    // Example: search "abc" and no other text gives one press clearing only the search, a second
    // press calling escape(). With search "abc" and a discount typed, one press clears the search
    // and also calls escape().
    case Qt::Key_Escape: {
        // The search text goes first with the other texts; a second press
        // empties the cart.
        const quint64 key = state_->window(w).key;
        const bool hadSearch = !catalogue_->searchText(key).isEmpty();
        if (hadSearch) {
            catalogue_->setSearchText(key, QString());
            if (area) area->setSearchText(QString());
        }
        // The catalogue's per-window search text and window.searchText are two separate texts;
        // only the catalogue's decides whether this press counts as the search-only press.
        const PosSaleWindow& window = state_->window(w);
        const bool otherTexts = !window.discountText.isEmpty() || !window.customerText.isEmpty()
                                || !window.amountPaidText.isEmpty() || !window.searchText.isEmpty();
        if (!hadSearch || otherTexts) state_->escape(w);
        setFocus();
        return true;
    }
    default: return false;
    }
}

// ---------------------------------------------------------------- layout

void PosScreen::build()
{
    // The screen must take focus: after adding a product, setFocus() moves the keyboard off the
    // page so the next keys reach the shortcuts.
    setFocusPolicy(Qt::StrongFocus);
    const ThemeData& theme = AppTheme::current();
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Opened as a window of its own, the screen may also go narrow.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    appBar_ = new PosScreenAppBar;
    root->addWidget(appBar_);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(12, 10, 12, 10);
    body->setSpacing(12);
    mainColumn_ = new QWidget;
    auto* main = new QVBoxLayout(mainColumn_);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(10);
    pages_ = new QStackedWidget;
    pages_->setObjectName(QStringLiteral("posPages"));
    main->addWidget(pages_, 1);
    // Payment block and cart panel start on window 0; refresh rebinds both with setWindow.
    payment_ = new PosPaymentBlock(state_.get(), 0, holders_.clients);
    main->addWidget(payment_);
    body->addWidget(mainColumn_, 3);

    cartColumn_ = new QWidget;
    cartColumn_->setObjectName(QStringLiteral("posCartColumn"));
    // Fixed at 400 pixels; minimumSizeHint removes this width plus the 12-pixel body spacing.
    cartColumn_->setFixedWidth(400);
    cartColumnLayout_ = new QVBoxLayout(cartColumn_);
    cartColumnLayout_->setContentsMargins(0, 0, 0, 0);
    cartPanel_ = new PosCartPanel(state_.get(), 0);
    cartColumnLayout_->addWidget(cartPanel_);
    body->addWidget(cartColumn_);
    root->addLayout(body, 1);

    // A direct child, not in any layout: applyWidth places it by hand over the content.
    cartButton_ = new QPushButton(ui::icon(ui::Icon::cart, theme.onPrimary, 20), t3("Panier", "Cart", "السلة"), this);
    cartButton_->setObjectName(QStringLiteral("pos-cart-button"));
    cartButton_->setMinimumHeight(48);
    cartButton_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 24px;"
                                              " padding: 0 20px; font-weight: bold; }")
                                   .arg(cssColor(theme.primary), cssColor(theme.onPrimary)));
    cartButton_->hide();
    connect(cartButton_, &QPushButton::clicked, this, [this] { showCartBottomSheet(state_->currentWindow()); });

    connect(appBar_, &PosScreenAppBar::tabSelected, this, [this](int index) { state_->setCurrentWindow(index); });
    connect(appBar_, &PosScreenAppBar::addWindowRequested, this, [this] { state_->addWindow(); });
    connect(appBar_, &PosScreenAppBar::closeWindowRequested, this, [this] { state_->closeWindow(); });
    connect(appBar_, &PosScreenAppBar::returnRequested, this, &PosScreen::showReturnDialog);
    connect(appBar_, &PosScreenAppBar::returnTransactionRequested, this,
            [this](qint64 id) { state_->loadReturnTransactionById(id); });
    connect(appBar_, &PosScreenAppBar::routeRequested, this, &PosScreen::openRoute);
    connect(appBar_, &PosScreenAppBar::addProductRequested, this, &PosScreen::openProductForm);
}

// Lets the window shrink below the width at which the cart column would be hidden. Example: a
// layout minimum of 900 with the 400-wide column shown gives 900 - 400 - 12 = 488.
QSize PosScreen::minimumSizeHint() const
{
    QSize s = QWidget::minimumSizeHint();
    if (cartColumn_ && cartColumn_->isVisible()) s.setWidth(s.width() - cartColumn_->width() - 12);
    return s;
}

// At or above kWideWidth the cart column shows; below it, the floating button. Example: width 800,
// button 120 by 48, payment block top at y 600, gives the button at (664, 536).
void PosScreen::applyWidth()
{
    wide_ = width() >= kWideWidth;
    cartColumn_->setVisible(wide_);
    cartButton_->setVisible(!wide_);
    if (!wide_) {
        cartButton_->adjustSize();
        // Above the payment block, so that it never covers the checkout buttons.
        const int bottom = payment_->isVisible() ? payment_->mapTo(this, QPoint(0, 0)).y() : height();
        cartButton_->move(width() - 16 - cartButton_->width(), bottom - 16 - cartButton_->height());
        cartButton_->raise();
    }
}

// Switches the window first so the sheet's panel and the sale state agree. The sheet is 85 percent
// of the top window's height and its full width, pinned to its bottom: a 1000-high window gives an
// 850-high sheet starting 150 below the window's top. It deletes itself on close.
void PosScreen::showCartBottomSheet(int window)
{
    if (window != state_->currentWindow()) state_->setCurrentWindow(window);
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("posCartSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(t3("Panier", "Cart", "السلة"));
    QWidget* top = this->window();
    const int h = int(top->height() * 0.85);
    sheet->setGeometry(QRect(top->mapToGlobal(QPoint(0, top->height() - h)), QSize(top->width(), h)));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new PosCartPanel(state_.get(), window);
    panel->setObjectName(QStringLiteral("posSheetCartPanel"));
    panel->setDepots(holders_.depots.selectableDepots());
    layout->addWidget(panel);
    sheet->open();
}

// Out-of-range windows or lines are ignored and focus stays where it is.
void PosScreen::selectCartItem(int window, int index)
{
    if (window < 0 || window >= state_->windowCount()) return;
    if (index < 0 || index >= state_->window(window).cart.size()) return;
    state_->selectLine(window, index);
    setFocus();
}

// "main" adds the product, "variant" adds it at level 0 with the variant's id, "collisage" adds it
// at the given level; any other type, or "variant" without a value, adds nothing and leaves focus
// alone.
void PosScreen::addTableRow(int window, const Product& product, const QString& type, int level,
                            const std::optional<ProductVariant>& variant)
{
    if (type == QLatin1String("main"))
        state_->addToCart(window, product);
    else if (type == QLatin1String("variant") && variant)
        state_->addToCart(window, product, 0, variant->id);
    else if (type == QLatin1String("collisage"))
        state_->addToCart(window, product, level);
    else
        return;
    setFocus();
}

// ---------------------------------------------------------------- pages

void PosScreen::syncPages()
{
    // Window keys in order; when they match the pages' keys nothing is rebuilt.
    QList<quint64> keys;
    for (int w = 0; w < state_->windowCount(); ++w) keys << state_->window(w).key;
    if (keys == pageKeys_) return;
    // Pages of closed windows go; their search texts with them.
    for (int n = int(pageKeys_.size()) - 1; n >= 0; --n) {
        if (keys.contains(pageKeys_.at(n))) continue;
        catalogue_->forgetWindow(pageKeys_.at(n));
        PosPageProductArea* area = areas_.takeAt(n);
        pageKeys_.removeAt(n);
        pages_->removeWidget(area);
        area->deleteLater();
    }
    // Walks the windows in order and inserts a page wherever the key at that position differs.
    // Example: pages A,B,C and windows A,C,D remove B, keep A and C, then insert a new page for D
    // at index 2.
    for (int w = 0; w < keys.size(); ++w) {
        if (w < pageKeys_.size() && pageKeys_.at(w) == keys.at(w)) continue;
        auto* area = new PosPageProductArea;
        area->setShowAllOption(true);
        area->setAllowOutOfStockAdd(false);
        area->setCurrency(state_->storeSettings().currency);
        const quint64 key = keys.at(w);
        // The key is captured by value, so a page's search text stays tied to its window even
        // after indices shift.
        connect(area, &PosPageProductArea::searchChanged, this,
                [this, key](const QString& text) { catalogue_->setSearchText(key, text); });
        connect(area, &PosPageProductArea::backToCategories, this, [this] { catalogue_->backToCategories(); });
        connect(area, &PosPageProductArea::viewModeChanged, this,
                [this](PosProductViewMode mode) { catalogue_->setViewMode(mode); });
        connect(area, &PosPageProductArea::depotSelected, this, [this](qint64 id) { catalogue_->selectDepot(id); });
        connect(area, &PosPageProductArea::showAllToggled, this, [this] { catalogue_->toggleShowAllDepotProducts(); });
        connect(area, &PosPageProductArea::categoryTapped, this,
                [this](const Category& category) { catalogue_->chooseCategory(category); });
        connect(area, &PosPageProductArea::productTapped, this, [this, area](const Product& product) {
            const int window = windowOfArea(area);
            if (window < 0) return;
            state_->addToCart(window, product);
            setFocus();
        });
        connect(area, &PosPageProductArea::rowAdded, this,
                [this, area](const Product& product, const QString& type, int level,
                             const std::optional<ProductVariant>& variant) {
                    const int window = windowOfArea(area);
                    if (window >= 0) addTableRow(window, product, type, level, variant);
                });
        connect(area, &PosPageProductArea::imageTapped, this,
                [this](const QString& path, bool network) { showPosZoomableImage(this, path, network); });
        areas_.insert(w, area);
        pageKeys_.insert(w, key);
        pages_->insertWidget(w, area);
        // An invalid marker means never filled; refresh and refreshArea both read it to fill the
        // page on its first showing.
        area->setProperty("productsGeneration", QVariant());
    }
}

// Copies the catalogue's state onto one page. The other pages are updated only when they become
// current, through refresh.
void PosScreen::refreshArea(int w)
{
    PosPageProductArea* area = productArea(w);
    if (!area) return;
    const PosCatalogueProvider& c = *catalogue_;
    area->setSearchText(c.searchText(pageKeys_.at(w)));
    area->setSelectedDepotId(c.currentDepotId());
    area->setDepots(c.selectableDepots());
    area->setShowAllProducts(c.showAllDepotProducts());
    area->setLoading(c.isLoading());
    area->setErrorText(c.error());
    // A new list only for a new load: a whole catalogue takes a moment to lay out.
    const QVariant generation = area->property("productsGeneration");
    // The product list is reset only when the catalogue's load counter differs from the one stored
    // on the page, or the page has never been filled.
    if (!generation.isValid() || generation.toULongLong() != c.productsGeneration()) {
        area->setProperty("productsGeneration", QVariant::fromValue(c.productsGeneration()));
        area->setProducts(c.visibleProducts());
    }
    // Categories are replaced only when they differ from what the grid already holds.
    if (area->categoryGrid()->model()->categories() != c.categories()) area->setCategories(c.categories());
    area->setViewMode(c.viewMode());
    area->setShowCategoryGrid(c.showCategories());
}

void PosScreen::refresh()
{
    // refreshing_ is true only for the span of this rebuild.
    refreshing_ = true;
    const PosSaleProvider& s = *state_;
    syncPages();
    QList<int> counts;
    for (int w = 0; w < s.windowCount(); ++w) counts << int(s.window(w).cart.size());
    const int w = s.currentWindow();
    appBar_->setWindows(counts, w);
    // A page that just became current gets the catalogue's latest state; otherwise only a current
    // page never filled is refreshed.
    if (pages_->currentIndex() != w) {
        pages_->setCurrentIndex(w);
        refreshArea(w);
    } else if (areas_.at(w)->property("productsGeneration").isNull()) {
        refreshArea(w);
    }
    cartPanel_->setWindow(w);
    cartPanel_->setDepots(holders_.depots.selectableDepots());
    payment_->setWindow(w);
    refreshing_ = false;
}

void PosScreen::openRoute(const QString& route)
{
    if (AppNavigator* navigator = navigatorOf(this)) navigator->pushNamed(route);
}

void PosScreen::openProductForm()
{
    openPage(this, new ProductFormScreen);
}

// A variant whose id matches replaces the unit price and extends the title with its value; with no
// match the product's own price is used.
void PosScreen::showWeighedDialog(int window, const Product& product, int level, qint64 variantId)
{
    double unitPrice = product.sellingPrice;
    QString name = product.name;
    for (const ProductVariant& v : product.variants)
        if (v.id == variantId) {
            unitPrice = v.price;
            name += QStringLiteral(" - ") + v.variantValue;
        }
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(t3("Entrez le poids ou le prix pour ", "Enter Weight or Price for ", "أدخل الوزن أو السعر لـ ")
                           + name);
    auto* form = new QFormLayout(dialog);
    auto* weight = new QLineEdit;
    // Weight accepts up to three decimals and price up to two, so partial input such as "1." is
    // allowed while typing.
    weight->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d{0,3}$")), weight));
    auto* price = new QLineEdit;
    price->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d{0,2}$")), price));
    form->addRow(t3("Poids", "Weight", "الوزن") + QStringLiteral(" (") + product.unitType + QLatin1Char(')'), weight);
    form->addRow(t3("ou", "or", "أو"), new QWidget);
    form->addRow(t3("Prix", "Price", "السعر"), price);
    auto* buttons = new QDialogButtonBox;
    auto* cancel = buttons->addButton(t3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    auto* confirm = buttons->addButton(t3("Confirmer", "Confirm", "تأكيد"), QDialogButtonBox::AcceptRole);
    confirm->setEnabled(false);
    form->addRow(buttons);
    // The two fields follow each other: weight 1.5 at a unit price of 4.00 gives price 6.00, and
    // price 10 gives weight 2.500. With no unit price the other field is emptied; confirm is
    // enabled by any positive value.
    connect(weight, &QLineEdit::textEdited, dialog, [=](const QString& text) {
        const double value = text.toDouble();
        price->setText(value > 0 && unitPrice > 0 ? QString::number(value * unitPrice, 'f', 2) : QString());
        confirm->setEnabled(value > 0);
    });
    connect(price, &QLineEdit::textEdited, dialog, [=](const QString& text) {
        const double value = text.toDouble();
        weight->setText(value > 0 && unitPrice > 0 ? QString::number(value / unitPrice, 'f', 3) : QString());
        confirm->setEnabled(value > 0);
    });
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // A typed weight wins and the price is used as shown; if only a price is set the weight is
    // price divided by unit price, and the reverse for a missing price.
    connect(confirm, &QPushButton::clicked, dialog, [=, this] {
        const double w = weight->text().toDouble();
        const double p = price->text().toDouble();
        state_->addWeighedProduct(window, product, level, variantId, w > 0 ? w : p / unitPrice, p > 0 ? p : w * unitPrice);
        dialog->accept();
    });
    dialog->open();
}

// Does nothing when the current window's cart is empty; otherwise shows that cart's lines from the
// sale state's cart model.
void PosScreen::showReturnDialog()
{
    const int w = state_->currentWindow();
    if (state_->window(w).cart.isEmpty()) return;
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("returnDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(t3("Retour de produits", "Product Return", "إرجاع المنتجات"));
    dialog->resize(480, 420);
    auto* layout = new QVBoxLayout(dialog);
    auto* lines = new QTableView;
    lines->setModel(state_->cartModel());
    lines->horizontalHeader()->setSectionResizeMode(PosCartModel::ProductColumn, QHeaderView::Stretch);
    lines->verticalHeader()->hide();
    layout->addWidget(lines, 1);
    auto* quantity = new QLineEdit;
    quantity->setPlaceholderText(t3("Quantité retournée de la ligne choisie", "Quantity returned of the chosen line",
                                    "الكمية المرجعة للسطر المختار"));
    // From 0 to 1e9 with at most three decimals.
    quantity->setValidator(new QDoubleValidator(0, 1e9, 3, quantity));
    layout->addWidget(quantity);
    const QString currency = state_->storeSettings().currency;
    auto* totals = new QLabel;
    totals->setAlignment(Qt::AlignTrailing);
    const auto showTotals = [this, totals, currency, w] {
        totals->setText(t3("Sous-total", "Subtotal", "المجموع الفرعي") + QStringLiteral(": ")
                        + money(state_->subtotal(w), currency) + QStringLiteral("\n") + t3("Remise", "Discount", "الخصم")
                        + QStringLiteral(": ") + money(state_->discount(w), currency) + QStringLiteral("\n")
                        + t3("Total", "Total", "الإجمالي") + QStringLiteral(": ") + money(state_->total(w), currency));
    };
    showTotals();
    layout->addWidget(totals);
    // Enter writes the quantity to the selected line at once and recomputes the totals; with no
    // row selected nothing changes. Cancel does not undo quantities already written.
    connect(quantity, &QLineEdit::returnPressed, dialog, [this, lines, quantity, w, showTotals] {
        const int row = lines->currentIndex().row();
        if (row < 0) return;
        // What comes back is not checked against the stock.
        state_->updateQuantity(w, row, quantity->text().toDouble(), false);
        showTotals();
    });
    auto* buttons = new QDialogButtonBox;
    auto* cancel = buttons->addButton(t3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    auto* confirm = buttons->addButton(t3("Confirmer le retour", "Confirm Return", "تأكيد الإرجاع"),
                                       QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The dialog is closed before the return is confirmed; it is deleted later because of
    // WA_DeleteOnClose.
    connect(confirm, &QPushButton::clicked, dialog, [this, dialog] {
        dialog->accept();
        state_->confirmReturn();
    });
    dialog->open();
}
