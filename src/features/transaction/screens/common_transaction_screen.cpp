/*
 * Runs the purchase or sale entry page. It holds a product browser, several carts ("windows") kept
 * in windows_ with the tab bar choosing the current one, a party field, discount, TVA and amount
 * paid, and the checkout buttons. The widgets always show the current window: showWindow copies
 * its fields in under loadingFields_, and every edit writes into current() and then runs the chain
 * refreshCart → refreshTabs and refreshTotals → refreshButtons. Products load from ProductProvider
 * for the selected depot, and scanned codes arrive from an application-wide scanner filter. A
 * checkout copies one window into a request, checks its refusals, waits for pending selling-price
 * saves, runs EntryCheckout, then clears that window.
 */
#include "features/transaction/screens/common_transaction_screen.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "core/utils/worker_task.h"
#include "features/achat_vente/providers/entry_checkout.h"
#include "features/achat_vente/services/entry_cash.h"
#include "features/achat_vente/widgets/entry_item_dialogs.h"
#include "features/achat_vente/widgets/entry_models.h"
#include "features/auth/providers/user_provider.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/client/providers/client_provider.h"
#include "features/client/screens/client_form_screen.h"
#include "features/supplier/screens/fournisseur_screens.h"
#include "features/depot/providers/depot_provider.h"
#include "features/facturation/pdf/invoice_utils.h"
#include "core/services/shared_preferences_service.h"
#include "features/pos/services/pos_barcode_scanner.h"
#include "features/pos/widgets/cart/pos_total_row.h"
#include "features/pos/widgets/product_area/pos_page_product_area.h"
#include "features/product/screens/product_form_screen.h"
#include "features/product/widgets/page_stack.h"
#include "features/product/providers/category_provider.h"
#include "features/product/providers/product_provider.h"
#include "features/supplier/providers/fournisseur_provider.h"
#include "features/transaction/providers/transaction_provider.h"
#include "ui/routing/navigation_keys.h"
#include "ui/shell/app_navigator.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/badge.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QShortcut>
#include <QStringListModel>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Picks one of the three texts according to the active language.
QString tr3(const char* fr, const char* en, const char* ar)
{
    return AppLocalizations::of().text(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

QRegularExpressionValidator* amountRule(QObject* parent)
{
    // Digits with an optional point and at most two decimals: "12.5" and "" pass, while "12.345"
    // and "-3" cannot be typed.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d{0,2}$")), parent);
}

// Shared by the party field's placeholder and the checkout request, so refusal texts name the same
// field.
QString partyLabel(bool purchase)
{
    return purchase ? tr3("Nom du fournisseur", "Supplier Name", "اسم المورد")
                    : tr3("Nom du client", "Client Name", "اسم العميل");
}

QString emptyCartText()
{
    return tr3("Votre panier est vide. Ajoutez des articles pour continuer.", "Your cart is empty. Add items to proceed.",
               "سلتك فارغة. أضف عناصر للمتابعة.");
}

}  // namespace

CommonTransactionScreen::CommonTransactionScreen(TransactionType type, const QString& title,
                                                 const QColor& primaryColor, const QColor& secondaryColor,
                                                 std::optional<Fournisseur> fournisseur, QWidget* parent)
    : QWidget(parent), type_(type), title_(title), primary_(primaryColor), secondary_(secondaryColor),
      presetFournisseur_(std::move(fournisseur))
{
    // The object name depends on the entry type, so sale and purchase pages can be told apart.
    setObjectName(isPurchase() ? QStringLiteral("achatScreen") : QStringLiteral("venteScreen"));
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // The rate is read once: a later change to the store's TVA reaches only pages built after it.
    tvaRate_ = StoreDetails::current().tvaFacture;
    AppProviders& providers = AppProviders::instance();
    // One checkout object per page, shared by every window of the page.
    checkout_ = new EntryCheckout(providers.transactionProvider(), providers.cashRegisterProvider(), this);
    cart_ = new EntryCartModel(isPurchase(), this);
    partyNames_ = new QStringListModel(this);
    // Single-shot and restarted on each keystroke, so typing "abc" quickly runs one search 100 ms
    // after the last key.
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(100);
    connect(searchTimer_, &QTimer::timeout, this, &CommonTransactionScreen::onSearchChanged);

    // The page always opens with one window, with TVA on whenever the store's rate is above zero.
    EntryWindow first;
    first.tvaEnabled = tvaRate_ > 0;
    windows_ << first;
    // The UI must exist before the connections below, which use area_ and the other widgets.
    buildUi();

    // Keys typed into a text field are the user's: the scanner leaves them
    // alone, and so does the Right Shift checkout.
    scanner_ = new PosBarcodeScanner(this);
    // Both filters sit on the application: the scanner sees keys from every widget, and this page
    // sees Right Shift and its bottom bar's moves.
    qApp->installEventFilter(scanner_);
    qApp->installEventFilter(this);
    // A scan is acted on only while the page is shown and either its window or the open cart sheet
    // has focus.
    connect(scanner_, &PosBarcodeScanner::scanned, this, [this](const QString& code) {
        // The cart sheet is part of the page: a scan while it is open still
        // goes to the current window.
        if (isVisible() && (isActiveWindow() || (cartSheet_ && cartSheet_->isActiveWindow()))) handleBarcode(code);
    });

    // Any product list change filters the list again for this page (stock and show-all rules).
    connect(&providers.productProvider(), &ProductProvider::changed, this, &CommonTransactionScreen::refreshProducts);
    connect(&providers.categoryProvider(), &CategoryProvider::changed, this,
            [this] { area_->setCategories(AppProviders::instance().categoryProvider().categories()); });
    connect(&providers.clientProvider(), &ClientProvider::changed, this, &CommonTransactionScreen::refreshParties);
    connect(&providers.fournisseurProvider(), &FournisseurProvider::changed, this,
            &CommonTransactionScreen::refreshParties);

    loadViewPreference();
    // Deferred to the event loop. The depot is the current one, else the main one; with neither,
    // selectedDepotId_ stays empty, no products load and lines cannot be added.
    QTimer::singleShot(0, this, [this] {
        AppProviders& p = AppProviders::instance();
        DepotProvider& depots = p.depotProvider();
        std::optional<Depot> depot = depots.currentDepot();
        if (!depot) depot = depots.mainDepot();
        if (depot) selectedDepotId_ = depot->id;
        area_->setDepots(depots.depots());
        area_->setSelectedDepotId(selectedDepotId_);
        p.categoryProvider().loadCategories();
        loadParties();
        loadProductsForCurrentDepot();
    });
    // Copies the first window's fields into the widgets and draws its empty cart.
    showWindow(0);
}

CommonTransactionScreen::~CommonTransactionScreen()
{
    // Only this page's own filter is removed here.
    qApp->removeEventFilter(this);
}

// --- Layout -----------------------------------------------------------------

void CommonTransactionScreen::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());
    body_ = new QHBoxLayout;
    body_->setContentsMargins(8, 8, 8, 8);
    auto* left = new QVBoxLayout;
    left->addWidget(buildProductArea(), 1);
    bottomBar_ = buildBottomControls();
    left->addWidget(bottomBar_);
    body_->addLayout(left, 1);
    // The one cart panel starts beside the products; on narrow pages it moves into the bottom
    // sheet and back.
    cartPanel_ = buildCartPanel();
    body_->addWidget(cartPanel_);
    root->addLayout(body_, 1);

    // The floating button is a direct child outside any layout; placeCartButton sets its position.
    cartButton_ = new QPushButton(ui::icon(ui::Icon::cart, Qt::white, 20), tr3("Panier", "Cart", "السلة"), this);
    cartButton_->setObjectName(QStringLiteral("entryCartButton"));
    cartButton_->setMinimumHeight(48);
    cartButton_->setCursor(Qt::PointingHandCursor);
    cartButton_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                              "border-radius: 24px; padding: 0 20px; font-weight: bold; }")
                                   .arg(cssColor(primary_)));
    cartButton_->hide();
    connect(cartButton_, &QPushButton::clicked, this, &CommonTransactionScreen::showCartBottomSheet);

    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, [this] { area_->searchField()->setFocus(); });
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this, [this] { party_->setFocus(); });
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { handleEscape(); });
    // The keys work only while focus is inside this page, so other pages keep their own F1, F2 and
    // Escape.
    for (QShortcut* s : {f1, f2, esc}) s->setContext(Qt::WidgetWithChildrenShortcut);
}

QWidget* CommonTransactionScreen::buildHeader()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("entryAppBar"));
    bar->setStyleSheet(QStringLiteral("#entryAppBar { background: %1; } #entryAppBar QLabel, #entryAppBar QToolButton "
                                      "{ color: white; background: transparent; border: none; }").arg(cssColor(primary_)));
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(8, 6, 8, 0);
    auto* top = new QHBoxLayout;
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("entryBack"));
    // The arrow is mirrored for right-to-left languages.
    back->setIcon(ui::icon(ui::Icon::arrowBack, Qt::white, 22, layoutDirection() == Qt::RightToLeft));
    back->setAutoRaise(true);
    // Only emits closeRequested; whoever holds the page closes it.
    connect(back, &QToolButton::clicked, this, &CommonTransactionScreen::closeRequested);
    top->addWidget(back);
    titleIcon_ = new QLabel(bar);
    titleIcon_->setObjectName(QStringLiteral("entryTitleIcon"));
    titleIcon_->setPixmap(ui::pixmap(isPurchase() ? ui::Icon::box : ui::Icon::cart, Qt::white, 22));
    top->addWidget(titleIcon_);
    top->addSpacing(8);
    auto* title = new QLabel(isPurchase() ? tr3("Facture d'achat", "Purchase Invoice", "فاتورة الشراء")
                                          : tr3("Facture de vente", "Sale Invoice", "فاتورة البيع"),
                             bar);
    title->setObjectName(QStringLiteral("entryTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px;"));
    top->addWidget(title);
    top->addStretch();

    // Wide pages show the screens the entry leads to as buttons, narrow
    // ones gather them, with the window actions, in one menu.
    wideActions_ = new QWidget(bar);
    auto* actions = new QHBoxLayout(wideActions_);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(4);
    // Each wide button sends the same key as the matching menu entry, so both paths run
    // chooseMenuEntry.
    auto action = [&](const QString& text, ui::Icon icon, const char* name, const QString& key) {
        auto* b = new QToolButton(wideActions_);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setIcon(ui::icon(icon, Qt::white, 20));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QToolButton::clicked, this, [this, key] { chooseMenuEntry(key); });
        actions->addWidget(b);
    };
    action(tr3("Ajouter un produit", "Add Product", "إضافة منتج"), ui::Icon::add, "entryAddProduct",
           QStringLiteral("add_product"));
    action(tr3("Suivi de l'inventaire", "Inventory Tracking", "تتبع المخزون"), ui::Icon::inventory, "entryInventory",
           QStringLiteral("inventory"));
    action(tr3("Historique des transactions", "Transaction History", "سجل المعاملات"), ui::Icon::history,
           "entryHistory", QStringLiteral("history"));
    // They go into the menu below the narrow width rather than hold the
    // page that wide.
    wideActions_->setMinimumWidth(1);
    top->addWidget(wideActions_);

    menuButton_ = new QToolButton(bar);
    menuButton_->setObjectName(QStringLiteral("entryMenu"));
    menuButton_->setIcon(ui::icon(ui::Icon::dragHandle, Qt::white, 24));
    menuButton_->setIconSize(QSize(24, 24));
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setAutoRaise(true);
    // The menu is emptied and rebuilt on every opening, so the Close entry follows the current
    // cart.
    menu_ = new QMenu(menuButton_);
    menu_->setObjectName(QStringLiteral("entryMenuEntries"));
    menuButton_->setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, &CommonTransactionScreen::fillMenu);
    // The entry's key travels in the action's data.
    connect(menu_, &QMenu::triggered, this, [this](QAction* a) { chooseMenuEntry(a->data().toString()); });
    // Hidden until applyWidth finds the page narrow.
    menuButton_->hide();
    top->addWidget(menuButton_);
    layout->addLayout(top);

    auto* tabsRow = new QFrame(bar);
    tabsRow->setObjectName(QStringLiteral("entryTabsRow"));
    tabsRow->setStyleSheet(QStringLiteral("#entryTabsRow { background: white; border-radius: 4px; } "
                                          "#entryTabsRow QToolButton { color: %1; }").arg(cssColor(primary_)));
    auto* tabsLayout = new QHBoxLayout(tabsRow);
    tabsLayout->setContentsMargins(4, 0, 4, 0);
    auto* add = new QToolButton(tabsRow);
    add->setObjectName(QStringLiteral("entryAddWindow"));
    add->setIcon(ui::icon(ui::Icon::add, primary_, 20));
    add->setToolTip(tr3("Ajouter une fenêtre", "Add Window", "إضافة نافذة"));
    add->setAutoRaise(true);
    connect(add, &QToolButton::clicked, this, &CommonTransactionScreen::addWindow);
    closeWindowButton_ = new QToolButton(tabsRow);
    closeWindowButton_->setObjectName(QStringLiteral("entryCloseWindow"));
    closeWindowButton_->setIcon(ui::icon(ui::Icon::remove, primary_, 20));
    closeWindowButton_->setToolTip(tr3("Fermer la fenêtre", "Close Window", "إغلاق النافذة"));
    closeWindowButton_->setAutoRaise(true);
    connect(closeWindowButton_, &QToolButton::clicked, this, &CommonTransactionScreen::closeWindow);
    tabs_ = new QTabBar(tabsRow);
    tabs_->setObjectName(QStringLiteral("entryTabs"));
    tabs_->setExpanding(false);
    tabs_->setDrawBase(false);
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 8px 14px; color: grey; } "
                                        "QTabBar::tab:selected { color: %1; border-bottom: 3px solid %1; }")
                             .arg(cssColor(primary_)));
    // One tab for the first window: tabs and windows_ stay index-aligned, because addWindow and
    // closeWindow change both.
    tabs_->addTab(QString());
    // The bound check skips indexes that momentarily have no window, for example while a tab is
    // being removed.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < windows_.size()) showWindow(index);
    });
    tabsLayout->addWidget(add);
    tabsLayout->addWidget(closeWindowButton_);
    tabsLayout->addWidget(tabs_, 1);
    layout->addWidget(tabsRow);
    return bar;
}

QWidget* CommonTransactionScreen::buildProductArea()
{
    area_ = new PosPageProductArea(this);
    area_->setObjectName(QStringLiteral("entryProductArea"));
    area_->setCurrency(currency());
    // A sale may show the warehouse's products without stock on demand; a
    // purchase lists them all and adds rows without stock.
    area_->setShowAllOption(!isPurchase());
    area_->setAllowOutOfStockAdd(isPurchase());
    // The text is kept in the current window at once; the search itself waits for the debounce
    // timer.
    connect(area_, &PosPageProductArea::searchChanged, this, [this](const QString& text) {
        current().searchText = text;
        searchTimer_->start();
    });
    connect(area_, &PosPageProductArea::backToCategories, this, [this] {
        showCategoryGrid_ = true;
        area_->setShowCategoryGrid(true);
    });
    connect(area_, &PosPageProductArea::viewModeChanged, this, &CommonTransactionScreen::setViewMode);
    connect(area_, &PosPageProductArea::depotSelected, this, &CommonTransactionScreen::selectDepot);
    connect(area_, &PosPageProductArea::showAllToggled, this, &CommonTransactionScreen::toggleShowAllDepotProducts);
    connect(area_, &PosPageProductArea::categoryTapped, this, [this](const Category& category) {
        showCategoryGrid_ = false;
        area_->setShowCategoryGrid(false);
        AppProviders& p = AppProviders::instance();
        // The category's products arrive through the provider's changed signal and
        // refreshProducts.
        p.productProvider().getProductByCategory(&p.depotProvider(), category.id);
    });
    connect(area_, &PosPageProductArea::productTapped, this, [this](const Product& product) { addToCart(product); });
    connect(area_, &PosPageProductArea::rowAdded, this,
            [this](const Product& product, const QString& type, int level, const std::optional<ProductVariant>& variant) {
                // A row without a variant passes 0, which means no variant throughout the cart
                // code.
                onRowAdded(product, type, level, variant ? variant->id : 0);
            });
    return area_;
}

QWidget* CommonTransactionScreen::buildCartPanel()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("entryCartPanel"));
    // Fixed beside the product area; restoreCartPanel sets this width again after the sheet.
    panel->setFixedWidth(400);
    panel->setStyleSheet(QStringLiteral("#entryCartPanel { background: white; border: 1px solid #e0e0e0; "
                                        "border-radius: 8px; }"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 8);
    auto* header = new QFrame(panel);
    header->setObjectName(QStringLiteral("entryCartHeader"));
    header->setStyleSheet(QStringLiteral("#entryCartHeader { background: %1; border-top-left-radius: 8px; "
                                         "border-top-right-radius: 8px; } QLabel { color: white; }")
                              .arg(cssColor(primary_)));
    auto* headerLayout = new QHBoxLayout(header);
    auto* title = new QLabel(tr3("Panier", "Cart", "السلة"), header);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    cartCount_ = new QLabel(header);
    cartCount_->setObjectName(QStringLiteral("entryCartCount"));
    // A cart icon carrying the line count on its corner.
    auto* cartMark = new QWidget(header);
    cartMark->setFixedSize(34, 30);
    auto* cartIcon = new QLabel(cartMark);
    cartIcon->setPixmap(ui::pixmap(ui::Icon::cart, Qt::white, 22));
    cartIcon->setGeometry(0, 6, 24, 24);
    cartBadge_ = new ui::CountBadge(secondary_, cartMark);
    cartBadge_->setObjectName(QStringLiteral("entryCartBadge"));
    cartBadge_->setFixedHeight(16);
    cartBadge_->setMinimumWidth(16);
    cartBadge_->move(14, 0);
    headerLayout->addWidget(title);
    headerLayout->addStretch();
    headerLayout->addWidget(cartCount_);
    headerLayout->addSpacing(6);
    headerLayout->addWidget(cartMark);
    layout->addWidget(header);

    emptyCart_ = new QLabel(tr3("Aucun article dans le panier", "No items in cart", "لا توجد عناصر في السلة"), panel);
    emptyCart_->setObjectName(QStringLiteral("entryEmptyCart"));
    emptyCart_->setAlignment(Qt::AlignCenter);
    emptyCart_->setStyleSheet(QStringLiteral("color: grey; font-size: 15px;"));
    layout->addWidget(emptyCart_, 1);
    cartView_ = new QTableView(panel);
    cartView_->setObjectName(QStringLiteral("entryCart"));
    cartView_->setModel(cart_);
    cartView_->verticalHeader()->hide();
    cartView_->setWordWrap(true);
    cartView_->setShowGrid(false);
    // Rows are not selected, but cells still open for editing on double click or the edit key.
    cartView_->setSelectionMode(QAbstractItemView::NoSelection);
    cartView_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::SelectedClicked);
    cartView_->horizontalHeader()->setSectionResizeMode(EntryCartModel::ProductColumn, QHeaderView::Stretch);
    for (int column : {EntryCartModel::QuantityColumn, EntryCartModel::PriceColumn, EntryCartModel::TotalColumn})
        cartView_->horizontalHeader()->resizeSection(column, 70);
    cartView_->horizontalHeader()->setSectionResizeMode(EntryCartModel::RemoveColumn, QHeaderView::Fixed);
    cartView_->horizontalHeader()->resizeSection(EntryCartModel::RemoveColumn, 28);
    cartView_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A click in the remove column deletes that row; clicks elsewhere do nothing here.
    connect(cartView_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == EntryCartModel::RemoveColumn) removeLine(i.row());
    });
    // Queued, so the edit is applied to the window and the model's lines are replaced by
    // refreshCart only after the model has returned from its own edit.
    connect(cart_, &EntryCartModel::lineEdited, this, &CommonTransactionScreen::onLineEdited, Qt::QueuedConnection);
    layout->addWidget(cartView_, 1);

    auto* totals = new QFrame(panel);
    auto* rows = new QVBoxLayout(totals);
    subtotal_ = new PosTotalRow(tr3("Sous-total", "Subtotal", "المجموع الفرعي"), 0, false, false, totals);
    subtotal_->setObjectName(QStringLiteral("entrySubtotal"));
    // The label is set in refreshTotals, where the rate goes into it.
    tva_ = new PosTotalRow(QString(), 0, false, false, totals);
    tva_->setObjectName(QStringLiteral("entryTva"));
    discountValue_ = new PosTotalRow(tr3("Remise", "Discount", "الخصم"), 0, true, false, totals);
    discountValue_->setObjectName(QStringLiteral("entryDiscount"));
    total_ = new PosTotalRow(tr3("Total", "Total", "الإجمالي"), 0, false, true, totals);
    total_->setObjectName(QStringLiteral("entryTotal"));
    auto* line = new QFrame(totals);
    line->setFrameShape(QFrame::HLine);
    for (QWidget* w : std::initializer_list<QWidget*>{subtotal_, tva_, discountValue_, line, total_}) rows->addWidget(w);
    for (PosTotalRow* row : {subtotal_, tva_, discountValue_, total_}) row->setCurrency(currency());
    layout->addWidget(totals);
    return panel;
}

QWidget* CommonTransactionScreen::buildBottomControls()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("entryBottomBar"));
    bar->setStyleSheet(QStringLiteral("#entryBottomBar { background: %1; border-top: 1px solid #e0e0e0; }")
                           .arg(cssColor(adaptiveSurface(this))));
    auto* layout = new QVBoxLayout(bar);
    auto* first = new QHBoxLayout;
    auto* addParty = new QToolButton(bar);
    addParty->setObjectName(QStringLiteral("entryAddParty"));
    addParty->setIcon(ui::icon(ui::Icon::people, primary_, 22));
    addParty->setToolTip(isPurchase() ? QStringLiteral("Add Supplier") : QStringLiteral("Add Client"));
    addParty->setAutoRaise(true);
    connect(addParty, &QToolButton::clicked, this, &CommonTransactionScreen::openPartyForm);
    first->addWidget(addParty);
    party_ = new QLineEdit(bar);
    party_->setObjectName(QStringLiteral("entryParty"));
    party_->setPlaceholderText(partyLabel(isPurchase()));
    party_->addAction(ui::icon(isPurchase() ? ui::Icon::truck : ui::Icon::person, primary_, 18),
                      QLineEdit::LeadingPosition);
    // Matches any part of a name, in any case; picking one runs choosePartyByName.
    completer_ = new QCompleter(partyNames_, party_);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setFilterMode(Qt::MatchContains);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setMaxVisibleItems(12);
    party_->setCompleter(completer_);
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
            &CommonTransactionScreen::choosePartyByName);
    // Every typed character goes through onPartyTextChanged, which can drop the chosen party.
    connect(party_, &QLineEdit::textChanged, this, &CommonTransactionScreen::onPartyTextChanged);
    first->addWidget(party_, 1);

    tvaSwitch_ = new QCheckBox(tr3("TVA Facture", "Invoice VAT", "ضريبة القيمة المضافة للفاتورة"), bar);
    tvaSwitch_->setObjectName(QStringLiteral("entryTvaSwitch"));
    // The guard stops showWindow's own setChecked from applying the rate to the window again while
    // its values are being loaded.
    connect(tvaSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        if (loadingFields_) return;
        current().setTva(on, tvaRate_);
        refreshCart();
    });
    first->addWidget(tvaSwitch_);

    discount_ = new QLineEdit(bar);
    discount_->setObjectName(QStringLiteral("entryDiscountField"));
    discount_->setPlaceholderText(tr3("Remise", "Discount", "الخصم"));
    discount_->setValidator(amountRule(discount_));
    discount_->setMaximumWidth(120);
    // The raw text is kept; the window parses it when computing totals, so an empty field means no
    // discount.
    connect(discount_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (loadingFields_) return;
        current().discountText = text;
        refreshTotals();
    });
    first->addWidget(discount_);
    amountMode_ = new QToolButton(bar);
    amountMode_->setObjectName(QStringLiteral("entryDiscountAmount"));
    amountMode_->setText(currency());
    amountMode_->setCheckable(true);
    percentMode_ = new QToolButton(bar);
    percentMode_->setObjectName(QStringLiteral("entryDiscountPercent"));
    percentMode_->setText(QStringLiteral("%"));
    percentMode_->setCheckable(true);
    // The buttons' checked states are reset from the window's flag in refreshTotals, so they
    // always show the mode in use.
    connect(amountMode_, &QToolButton::clicked, this, [this] {
        current().percentageDiscount = false;
        refreshTotals();
    });
    connect(percentMode_, &QToolButton::clicked, this, [this] {
        current().percentageDiscount = true;
        refreshTotals();
    });
    first->addWidget(amountMode_);
    first->addWidget(percentMode_);
    layout->addLayout(first);

    auto* second = new QHBoxLayout;
    amountPaid_ = new QLineEdit(bar);
    amountPaid_->setObjectName(QStringLiteral("entryAmountPaid"));
    amountPaid_->setPlaceholderText(tr3("Montant payé", "Amount Paid", "المبلغ المدفوع"));
    amountPaid_->addAction(ui::icon(ui::Icon::money, primary_, 18), QLineEdit::LeadingPosition);
    amountPaid_->setValidator(amountRule(amountPaid_));
    // Only stored: the totals do not depend on it, and it is checked at checkout.
    connect(amountPaid_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (loadingFields_) return;
        current().amountPaidText = text;
    });
    second->addWidget(amountPaid_, 1);
    auto button = [&](const QString& text, ui::Icon icon, const QColor& color, const char* name) {
        auto* b = new QPushButton(ui::icon(icon, Qt::white, 18), text, bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 8px 16px; "
                                        "border-radius: 6px; font-weight: bold; } QPushButton:disabled { "
                                        "background: #bdbdbd; }").arg(cssColor(color)));
        second->addWidget(b);
        return b;
    };
    confirm_ = button(tr3("Confirmer", "Confirm", "تأكيد"), ui::Icon::check, primary_, "entryConfirm");
    print_ = button(tr3("Imprimer", "Print", "طباعة"), ui::Icon::print, QColor(0x2E, 0x7D, 0x32), "entryPrint");
    debt_ = button(tr3("Dept", "Dept", "الديون"), ui::Icon::money, QColor(0xC6, 0x28, 0x28), "entryDebt");
    // Confirm and Print run the same checkout; Print also produces the ticket or the invoice
    // afterwards.
    connect(confirm_, &QPushButton::clicked, this, [this] { handleCheckout(false); });
    connect(print_, &QPushButton::clicked, this, [this] { handleCheckout(true); });
    // The debt checkout first asks for the amount paid in a dialog.
    connect(debt_, &QPushButton::clicked, this, &CommonTransactionScreen::handleDebtCheckout);
    layout->addLayout(second);
    return bar;
}

// --- Pages of every width ---------------------------------------------------

void CommonTransactionScreen::openPartyForm()
{
    // A new record; the suggestions offer it once the list is read again.
    QWidget* form = nullptr;
    if (isPurchase()) {
        auto* f = new FournisseurFormScreen;
        // On close the form is closed (deleted on close) and the parties are read again, so the
        // completer offers the new record.
        connect(f, &FournisseurFormScreen::closed, this, [this, f] {
            f->close();
            loadParties();
        });
        form = f;
    } else {
        auto* f = new ClientFormScreen;
        connect(f, &ClientFormScreen::closed, this, [this, f] {
            f->close();
            loadParties();
        });
        form = f;
    }
    form->setAttribute(Qt::WA_DeleteOnClose);
    // Application-modal, so the page cannot change while the form is open.
    form->setWindowModality(Qt::ApplicationModal);
    form->resize(520, 640);
    form->show();
}

void CommonTransactionScreen::openProductForm()
{
    auto* form = new ProductFormScreen;
    form->setObjectName(QStringLiteral("entryProductForm"));
    // The new product is one to buy or sell at once.
    connect(form, &ProductFormScreen::saved, this, [this] { loadProductsForCurrentDepot(); });
    // Opens on the page stack; a save reloads the products of the current depot.
    openPage(this, form);
}

void CommonTransactionScreen::openRoute(const QString& route)
{
    // Without a navigator above the page nothing happens.
    if (AppNavigator* nav = navigatorOf(this)) nav->pushNamed(route);
}

void CommonTransactionScreen::fillMenu()
{
    menu_->clear();
    menu_->setLayoutDirection(layoutDirection());
    auto entry = [this](const QString& text, const char* key, bool enabled = true) {
        QAction* a = menu_->addAction(text);
        a->setData(QString::fromLatin1(key));
        a->setEnabled(enabled);
    };
    entry(tr3("Ajouter une fenêtre", "Add Window", "إضافة نافذة"), "add");
    // Disabled while the current cart has lines; chooseMenuEntry checks this again.
    entry(tr3("Fermer la fenêtre", "Close Window", "إغلاق النافذة"), "close", current().lines.isEmpty());
    entry(QStringLiteral("Add Product"), "add_product");
    entry(isPurchase() ? QStringLiteral("Add Supplier") : QStringLiteral("Add Client"), "add_party");
    entry(tr3("Suivi de l'inventaire", "Inventory Tracking", "تتبع المخزون"), "inventory");
    entry(tr3("Historique des transactions", "Transaction History", "سجل المعاملات"), "history");
}

// Builds the menu, then lists its keys in order, for example ["add", "close", "add_product",
// "add_party", "inventory", "history"].
QStringList CommonTransactionScreen::menuEntries()
{
    fillMenu();
    QStringList keys;
    for (const QAction* a : menu_->actions()) keys << a->data().toString();
    return keys;
}

// The keys are those set in fillMenu and passed by the header buttons; an unknown key does
// nothing.
void CommonTransactionScreen::chooseMenuEntry(const QString& key)
{
    if (key == QLatin1String("add")) addWindow();
    else if (key == QLatin1String("close")) {
        // The cart may have changed while the menu was open.
        if (current().lines.isEmpty()) closeWindow();
    } else if (key == QLatin1String("add_product")) openProductForm();
    else if (key == QLatin1String("add_party")) openPartyForm();
    else if (key == QLatin1String("inventory")) openRoute(QStringLiteral("/inventory"));
    else if (key == QLatin1String("history")) openRoute(QStringLiteral("/transaction-history"));
}

void CommonTransactionScreen::applyWidth()
{
    // Below kNarrowWidth the icon and wide buttons give way to the menu; from kSideCartWidth up
    // the cart sits beside the products.
    const bool narrow = width() < kNarrowWidth;
    const bool sideCart = width() >= kSideCartWidth;
    titleIcon_->setVisible(!narrow);
    wideActions_->setVisible(!narrow);
    menuButton_->setVisible(narrow);
    // Widening while the sheet is open closes it. finished runs restoreCartPanel at once, which
    // puts the panel back and calls applyWidth again.
    if (sideCart && cartSheet_) cartSheet_->reject();
    // While the sheet holds the panel its visibility is the sheet's business.
    if (!cartSheet_) cartPanel_->setVisible(sideCart);
    // The floating button appears whenever the cart is not beside the products.
    cartButton_->setVisible(!sideCart);
    placeCartButton();
}

void CommonTransactionScreen::placeCartButton()
{
    // A hidden button keeps its place; showEvent and the filter place it again later.
    if (!cartButton_->isVisible()) return;
    cartButton_->adjustSize();
    // Above the bottom bar, so that it never hides the checkout buttons.
    const int bottom = bottomBar_->mapTo(this, QPoint(0, 0)).y();
    // 16 px from the side edge, the left one in right-to-left layouts: width 800 and a 120 px
    // button give x = 664.
    const int x = layoutDirection() == Qt::RightToLeft ? 16 : width() - 16 - cartButton_->width();
    cartButton_->move(x, bottom - 16 - cartButton_->height());
    // Outside any layout, it must be raised to stay above its siblings.
    cartButton_->raise();
}

void CommonTransactionScreen::showCartBottomSheet()
{
    // Only one sheet at a time.
    if (cartSheet_) return;
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("entryCartSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(tr3("Panier", "Cart", "السلة"));
    sheet->setLayoutDirection(layoutDirection());
    QWidget* top = QWidget::window();
    // 85 % of the top-level window's height, full width, anchored at the bottom: a window 800 high
    // gets a 680 px sheet starting 120 px down.
    const int h = int(top->height() * 0.85);
    sheet->setGeometry(QRect(top->mapToGlobal(QPoint(0, top->height() - h)), QSize(top->width(), h)));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(8, 6, 8, 8);
    auto* handle = new QFrame(sheet);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background: #bdbdbd; border-radius: 2px;"));
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    // The one cart panel moves into the sheet and back, so that its lines
    // and totals stay those of the current window.
    cartPanel_->setMinimumWidth(0);
    cartPanel_->setMaximumWidth(QWIDGETSIZE_MAX);
    // Reparenting takes the panel out of body_ until restoreCartPanel.
    layout->addWidget(cartPanel_, 1);
    cartPanel_->show();
    cartSheet_ = sheet;
    // finished arrives before the sheet, deleted on close, takes its children with it, so the
    // panel is moved out in time.
    connect(sheet, &QDialog::finished, this, &CommonTransactionScreen::restoreCartPanel);
    // open() returns at once, so the page keeps running while the sheet shows.
    sheet->open();
}

void CommonTransactionScreen::restoreCartPanel()
{
    cartSheet_ = nullptr;
    // The panel goes back to the end of the body, to the right of the product area.
    body_->addWidget(cartPanel_);
    cartPanel_->setFixedWidth(400);
    applyWidth();
    // Focus returns to the page so its shortcuts and Right Shift work.
    setFocus();
}

void CommonTransactionScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Each resize decides again between the side cart and the floating button, and between the
    // wide buttons and the menu.
    applyWidth();
}

void CommonTransactionScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyWidth();
    // The bottom bar has its final place once the layout has run.
    QTimer::singleShot(0, this, [this] { placeCartButton(); });
}

// --- Windows ----------------------------------------------------------------

int CommonTransactionScreen::currentWindow() const
{
    // The clamp keeps a missing or out-of-step tab index inside windows_: index 3 with 3 windows
    // gives 2, and -1 gives 0.
    return std::clamp(tabs_->currentIndex(), 0, int(windows_.size()) - 1);
}

EntryWindow& CommonTransactionScreen::current()
{
    // The reference lasts only until windows_ is changed.
    return windows_[currentWindow()];
}

void CommonTransactionScreen::addWindow()
{
    EntryWindow w;
    // A new window follows the same TVA rule as the first.
    w.tvaEnabled = tvaRate_ > 0;
    windows_ << w;
    tabs_->addTab(QString());
    // Labels come before the switch; setCurrentIndex then emits currentChanged, which shows the
    // new window.
    refreshTabs();
    tabs_->setCurrentIndex(int(windows_.size()) - 1);
}

void CommonTransactionScreen::closeWindow()
{
    // The last window always stays, and a window with lines cannot be closed.
    if (windows_.size() < 2 || !current().lines.isEmpty()) return;
    const int at = currentWindow();
    windows_.removeAt(at);
    {
        // The removal's currentChanged is blocked, so the window is shown once below with the list
        // and the tabs in step.
        QSignalBlocker block(tabs_);
        tabs_->removeTab(at);
    }
    refreshTabs();
    // With 3 windows, closing index 2 shows index 1; closing index 0 shows the new index 0.
    const int next = std::min(at, int(windows_.size()) - 1);
    tabs_->setCurrentIndex(next);
    // Called directly because setCurrentIndex emits nothing when the index does not change.
    showWindow(next);
}

void CommonTransactionScreen::showWindow(int index)
{
    if (index < 0 || index >= windows_.size()) return;
    const EntryWindow& w = windows_.at(index);
    // While set, the fields' change handlers return early, so loading a window's values neither
    // writes them back nor drops its party.
    loadingFields_ = true;
    area_->setSearchText(w.searchText);
    party_->setText(w.partyText);
    discount_->setText(w.discountText);
    amountPaid_->setText(w.amountPaidText);
    tvaSwitch_->setChecked(w.tvaEnabled);
    loadingFields_ = false;
    refreshTabs();
    // The cart comes after the fields because totals and buttons read the window just loaded.
    refreshCart();
}

void CommonTransactionScreen::refreshTabs()
{
    // The loop stops at the shorter of the two lists; labels are numbered from 1: "Transaction 1",
    // "Transaction 2".
    for (int n = 0; n < windows_.size() && n < tabs_->count(); ++n) {
        const qsizetype lines = windows_.at(n).lines.size();
        tabs_->setTabText(n, tr3("Transaction", "Transaction", "معاملة") + QStringLiteral(" %1").arg(n + 1));
        // The line count rides after the title while the cart has lines.
        auto* badge = qobject_cast<ui::CountBadge*>(tabs_->tabButton(n, QTabBar::RightSide));
        if (lines > 0) {
            // Badges are created only when a window gains lines and removed when it empties;
            // deleteLater, since the tab bar may still be using the widget.
            if (!badge) {
                badge = new ui::CountBadge(secondary_);
                badge->setObjectName(QStringLiteral("entryTabBadge"));
                tabs_->setTabButton(n, QTabBar::RightSide, badge);
            }
            badge->setCount(lines);
        } else if (badge) {
            tabs_->setTabButton(n, QTabBar::RightSide, nullptr);
            badge->deleteLater();
        }
    }
    // The same rule as closeWindow: at least two windows and an empty current cart.
    closeWindowButton_->setEnabled(windows_.size() >= 2 && current().lines.isEmpty());
}

void CommonTransactionScreen::refreshCart()
{
    const EntryWindow& w = windows_.at(currentWindow());
    // The model gets a copy of the current window's lines and its selected line.
    cart_->setLines(w.lines, w.selectedLine);
    const qsizetype n = w.lines.size();
    // One line reads "1 Item"; zero and more read in the plural.
    cartCount_->setText(QStringLiteral("%1 ").arg(n)
                        + (n == 1 ? tr3("Article", "Item", "العنصر") : tr3("Articles", "Items", "العناصر")));
    cartBadge_->setCount(n);
    cartBadge_->adjustSize();
    // The empty-cart label takes the table's place, and the other way round.
    emptyCart_->setVisible(n == 0);
    cartView_->setVisible(n > 0);
    refreshTabs();
    refreshTotals();
}

void CommonTransactionScreen::refreshTotals()
{
    const EntryWindow& w = windows_.at(currentWindow());
    subtotal_->setAmount(w.subtotal());
    // The rate rounded to whole percent, for example 19 → "TVA (19%)".
    tva_->setLabel(QStringLiteral("TVA (%1%)").arg(QString::number(tvaRate_, 'f', 0)));
    tva_->setAmount(w.tvaAmount(tvaRate_));
    // The TVA row shows only when the window has TVA on.
    tva_->setVisible(w.tvaEnabled);
    discountValue_->setAmount(w.discount(tvaRate_));
    total_->setAmount(w.total(tvaRate_));
    // Exactly one of the two discount mode buttons is checked, following the window.
    amountMode_->setChecked(!w.percentageDiscount);
    percentMode_->setChecked(w.percentageDiscount);
    refreshButtons();
}

void CommonTransactionScreen::refreshButtons()
{
    const EntryWindow& w = windows_.at(currentWindow());
    const bool lines = !w.lines.isEmpty();
    // Every checkout button is off while a checkout runs, which blocks a second store of the same
    // cart.
    confirm_->setEnabled(lines && !checkoutRunning_);
    print_->setEnabled(lines && !checkoutRunning_);
    // A debt needs a party as well as lines.
    debt_->setEnabled(lines && w.hasParty() && !checkoutRunning_);
}

void CommonTransactionScreen::refreshParties()
{
    AppProviders& providers = AppProviders::instance();
    QStringList names;
    // Only names feed the completer; with two parties of the same name, choosePartyByName takes
    // the first.
    if (isPurchase())
        for (const Fournisseur& f : providers.fournisseurProvider().fournisseurs()) names << f.name;
    else
        for (const Client& c : providers.clientProvider().clients()) names << c.name;
    partyNames_->setStringList(names);
}

QString CommonTransactionScreen::currency() const
{
    return StoreDetails::current().currency;
}

QString CommonTransactionScreen::money(double value) const
{
    // Formatted for the active language with the store's currency and two decimals.
    return QLocale(AppLocalizations::of().localeName()).toCurrencyString(value, currency(), 2);
}

void CommonTransactionScreen::message(const QString& text, int kind)
{
    // The kind arrives as an int and is cast to MessageBar::Kind.
    ui::MessageBar::show(this, text, static_cast<ui::MessageBar::Kind>(kind));
}

void CommonTransactionScreen::changeEvent(QEvent* event)
{
    // A language change can flip the layout direction.
    if (event->type() == QEvent::LanguageChange)
        setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    QWidget::changeEvent(event);
}

bool CommonTransactionScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The floating cart button keeps above the bottom bar as that grows.
    if (watched == bottomBar_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeCartButton();
    if (event->type() == QEvent::KeyPress && isVisible()) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // Checks out with print when Right Shift reaches this page and neither the target nor the
        // focused widget takes text. A held key's repeats are ignored, so one press makes one
        // checkout.
        if (widget && (widget == this || isAncestorOf(widget)) && PosBarcodeScanner::isRightShift(key)
            && !PosBarcodeScanner::isTextInput(watched) && !PosBarcodeScanner::isTextInput(QApplication::focusWidget())
            && !key->isAutoRepeat()) {
            // (A text field passes Shift on to its parents: the field that has
            // the keyboard decides, not the widget the key reached.)
            setFocus();
            handleCheckout(true);
            // The key is consumed so no widget also reacts to it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CommonTransactionScreen::handleEscape()
{
    EntryWindow& w = current();
    // Escape works in two steps: while any text field of the window holds text, it clears those
    // fields and the party; once they are empty, it empties the cart.
    if (!w.searchText.isEmpty() || !w.discountText.isEmpty() || !w.partyText.isEmpty() || !w.amountPaidText.isEmpty()) {
        w.searchText.clear();
        w.discountText.clear();
        w.partyText.clear();
        w.amountPaidText.clear();
        w.debtPaidText.clear();
        w.client.reset();
        w.supplier.reset();
        w.percentageDiscount = false;
        // showWindow puts the cleared values into the widgets, and the search runs at once instead
        // of waiting for the timer.
        showWindow(currentWindow());
        onSearchChanged();
        return;
    }
    if (!w.lines.isEmpty()) {
        w.lines.clear();
        w.client.reset();
        w.supplier.reset();
        // No line stays selected once the cart is empty.
        w.selectedLine = -1;
        refreshCart();
        message(emptyCartText());
    }
}

// --- Products ---------------------------------------------------------------

void CommonTransactionScreen::loadViewPreference()
{
    SharedPreferencesService& prefs = SharedPreferencesService::instance();
    const QString prefix = isPurchase() ? QStringLiteral("purchase") : QStringLiteral("sale");
    // Sale and purchase keep separate keys. The named mode wins; without it the older flag is
    // read, true giving the list and false or missing giving categories.
    if (const std::optional<QString> name = prefs.getString(prefix + QStringLiteral("_product_view_mode")))
        viewMode_ = posProductViewModeFromName(*name);
    else
        viewMode_ = prefs.getBool(prefix + QStringLiteral("_use_table_view")).value_or(false) ? PosProductViewMode::list
                                                                                              : PosProductViewMode::categories;
    showCategoryGrid_ = viewMode_ == PosProductViewMode::categories;
    area_->setViewMode(viewMode_);
    area_->setShowCategoryGrid(showCategoryGrid_);
}

void CommonTransactionScreen::saveViewPreference()
{
    SharedPreferencesService& prefs = SharedPreferencesService::instance();
    const QString prefix = isPurchase() ? QStringLiteral("purchase") : QStringLiteral("sale");
    prefs.setString(prefix + QStringLiteral("_product_view_mode"), posProductViewModeName(viewMode_));
    // Both keys are written, so the older flag agrees with the mode.
    prefs.setBool(prefix + QStringLiteral("_use_table_view"), viewMode_ == PosProductViewMode::list);
}

void CommonTransactionScreen::setViewMode(PosProductViewMode mode)
{
    viewMode_ = mode;
    showCategoryGrid_ = mode == PosProductViewMode::categories;
    // The search is cleared in every window, so no window keeps a search made for another view.
    clearSearchTexts();
    area_->setViewMode(mode);
    area_->setShowCategoryGrid(showCategoryGrid_);
    saveViewPreference();
    // Each view change loads the depot's products again.
    loadProductsForCurrentDepot();
}

void CommonTransactionScreen::clearSearchTexts()
{
    for (EntryWindow& w : windows_) w.searchText.clear();
    area_->setSearchText(QString());
}

void CommonTransactionScreen::refreshProducts()
{
    ProductProvider& p = AppProviders::instance().productProvider();
    // A sale lists what the warehouse can serve, unless asked for all.
    QList<Product> list;
    // A sale hides products with stock of zero or below unless show-all is on; a purchase lists
    // everything.
    for (const Product& product : p.products())
        if (isPurchase() || showAllDepotProducts_ || product.stockQuantity > 0) list << product;
    area_->setProducts(list);
    // The loading state shows only while nothing can be shown yet.
    area_->setLoading(p.isLoading() && list.isEmpty());
    area_->setErrorText(p.error());
}

void CommonTransactionScreen::loadProductsForCurrentDepot()
{
    // With no depot chosen nothing loads.
    if (!selectedDepotId_) return;
    ProductProvider& p = AppProviders::instance().productProvider();
    // Purchases and show-all ask for up to 100000 products with false; a plain sale asks for 50
    // with true.
    if (isPurchase() || showAllDepotProducts_) p.loadDZDProducts(*selectedDepotId_, 100000, false);
    else p.loadDZDProducts(*selectedDepotId_, 50, true);
}

void CommonTransactionScreen::onSearchChanged()
{
    // Read when the timer fires: after a switch within 100 ms the new window's text is searched.
    const QString text = current().searchText.trimmed();
    if (text.isEmpty()) {
        // An empty search returns the categories view to its grid; other views reload the depot's
        // list.
        if (viewMode_ == PosProductViewMode::categories) {
            showCategoryGrid_ = true;
            area_->setShowCategoryGrid(true);
        } else {
            loadProductsForCurrentDepot();
        }
        return;
    }
    // A search leaves the category grid so the results can show.
    if (viewMode_ == PosProductViewMode::categories) {
        showCategoryGrid_ = false;
        area_->setShowCategoryGrid(false);
    }
    AppProviders& providers = AppProviders::instance();
    // The last argument is true for sales and false for purchases.
    providers.productProvider().searchProducts(&providers.depotProvider(), text, !isPurchase());
}

void CommonTransactionScreen::selectDepot(qint64 depotId)
{
    DepotProvider& depots = AppProviders::instance().depotProvider();
    std::optional<Depot> chosen;
    for (const Depot& d : depots.depots())
        if (d.id == depotId) chosen = d;
    // An unknown id falls back to the current depot, then the main one; with neither, nothing
    // changes.
    if (!chosen) chosen = depots.currentDepot() ? depots.currentDepot() : depots.mainDepot();
    if (!chosen) return;
    selectedDepotId_ = chosen->id;
    // A new depot starts on its category grid, without show-all and with no search.
    showAllDepotProducts_ = false;
    showCategoryGrid_ = true;
    clearSearchTexts();
    area_->setSelectedDepotId(selectedDepotId_);
    area_->setShowAllProducts(false);
    area_->setShowCategoryGrid(true);
    // The choice is also stored in the depot provider as its current depot.
    depots.setCurrentDepot(*chosen);
    loadProductsForCurrentDepot();
}

void CommonTransactionScreen::toggleShowAllDepotProducts()
{
    // Show-all exists only for sales.
    if (isPurchase()) return;
    showAllDepotProducts_ = !showAllDepotProducts_;
    showCategoryGrid_ = true;
    clearSearchTexts();
    area_->setShowAllProducts(showAllDepotProducts_);
    area_->setShowCategoryGrid(true);
    loadProductsForCurrentDepot();
}

void CommonTransactionScreen::onRowAdded(const Product& product, const QString& type, int level, qint64 variantId)
{
    // "main", "variant" and "collisage" rows; any other type is ignored.
    if (type == QLatin1String("main")) addToCart(product);
    else if (type == QLatin1String("variant")) addToCart(product, 0, variantId);
    else if (type == QLatin1String("collisage")) addToCart(product, level, 0);
}

void CommonTransactionScreen::addToCart(const Product& product, int level, qint64 variantId)
{
    // The weight dialog opens only for a weighted product in its plain unit; a packaging level or
    // a variant goes to the item dialog.
    if (product.isWeighted && level == 0 && variantId == 0) showWeightedProductDialog(product, level, variantId);
    else showItemDialog(product, level, variantId);
}

void CommonTransactionScreen::handleBarcode(const QString& code)
{
    // An empty code and "-1" are ignored.
    if (code.isEmpty() || code == QLatin1String("-1")) return;
    // The window is noted at scan time, so the product goes to that window even if tabs change
    // during the lookup.
    const int window = currentWindow();
    AppProviders& providers = AppProviders::instance();
    ProductProvider::getProductByBarcode(&providers.depotProvider(), code)
        .then(quill::uiThread(), [this, self = QPointer<QObject>(this), code, window](QFuture<std::optional<Product>> done) {
            if (!self) return;
            if (const std::exception_ptr failure = quill::failureOf(done)) {
                message(QStringLiteral("Error scanning barcode: ") + quill::failureText(failure), 3);
                return;
            }
            const std::optional<Product> found = done.result();
            if (!found) {
                message(tr3("Erreur lors de l'ajout du code-barres : ", "Error adding barcode: ", "خطأ في إضافة الباركود: ")
                            + code,
                        3);
                return;
            }
            int level = 0;
            qint64 variantId = 0;
            // The product's own barcode means the plain unit. Otherwise the packaging levels are
            // searched, the last match winning, and variants only when no level matched.
            if (found->barcode != code) {
                for (const QVariantMap& l : found->collisage)
                    if (l.value(QStringLiteral("barcode")).toString() == code) level = l.value(QStringLiteral("level")).toInt();
                for (const ProductVariant& v : found->variants)
                    if (level == 0 && v.barcode == code) variantId = v.id;
            }
            // The page switches back to the scan's window when it still exists.
            if (window < windows_.size() && window != currentWindow()) tabs_->setCurrentIndex(window);
            // Unlike addToCart, a weighted product from a scan always opens the weight dialog,
            // even with a level or variant.
            if (found->isWeighted) showWeightedProductDialog(*found, level, variantId);
            else showItemDialog(*found, level, variantId);
        });
}

// --- Item dialogs -----------------------------------------------------------

void CommonTransactionScreen::showItemDialog(const Product& product, int level, qint64 variantId)
{
    const int window = currentWindow();
    // The dialog starts from the purchase price for a purchase and the selling price for a sale.
    const double base = isPurchase() ? product.purchasePrice : product.sellingPrice;
    auto* dialog = new EntryItemDialog(product, base, level, variantId, currency(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The window is the one current at opening, so the line lands there even if tabs changed
    // meanwhile.
    connect(dialog, &QDialog::accepted, this, [this, dialog, product, window] {
        const EntryItemDialog::Result r = dialog->result();
        // A sale adds the line directly; only a purchase goes on to the cost dialog.
        if (!isPurchase()) {
            addItemToCart(window, product, r.quantity, r.unitPrice, r.level, r.variantId);
            return;
        }
        // What the receipt will make of the cost; it is computed again, on
        // the stock of every warehouse, when the purchase is stored.
        const double pieces = r.level > 0 ? r.quantity * product.convertToPieces(r.level, 1) : r.quantity;
        double stock = product.stockQuantity;
        // A chosen variant's stock replaces the product's.
        for (const ProductVariant& v : product.variants)
            if (v.id == r.variantId && r.variantId > 0) stock = v.stockQuantity;
        // Built from the current stock and purchase price plus this line's cost (quantity × unit
        // price) and pieces.
        const double wac = entrycheckout::weightedAverageCost(stock, product.purchasePrice, r.quantity * r.unitPrice, pieces);
        auto* cost = new PurchaseCostDialog(wac, product.sellingPrice, this);
        cost->setAttribute(Qt::WA_DeleteOnClose);
        connect(cost, &QDialog::finished, this, [this, cost, product, r, window](int outcome) {
            if (outcome == QDialog::Accepted) {
                const double selling = cost->sellingPrice();
                const qint64 id = product.id;
                // Every line of this product in every window takes the new selling price, so the
                // carts agree.
                for (EntryWindow& w : windows_)
                    for (EntryLine& l : w.lines)
                        if (l.product.id == id) l.product.sellingPrice = selling;
                // The checkout waits for this save (see afterPendingSaves).
                QFuture<void> save = quill::runOnWorker([id, selling] { entrycash::saveSellingPrice(id, selling); });
                pendingSaves_ << save;
                save.then(quill::uiThread(), [this, self = QPointer<QObject>(this)](QFuture<void> saved) {
                    if (!self) return;
                    // Finished saves, this one included, leave the list, so it holds only what the
                    // checkout must wait for.
                    pendingSaves_.removeIf([](const QFuture<void>& f) { return f.isFinished(); });
                    if (const std::exception_ptr failure = quill::failureOf(saved))
                        message(QStringLiteral("Error updating product: ") + quill::failureText(failure), 3);
                });
                // The new line carries the chosen selling price.
                Product updated = product;
                updated.sellingPrice = selling;
                addItemToCart(window, updated, r.quantity, r.unitPrice, r.level, r.variantId);
            } else {
                // Declining keeps the old price but still adds the line.
                addItemToCart(window, product, r.quantity, r.unitPrice, r.level, r.variantId);
            }
        });
        cost->open();
    });
    dialog->open();
}

void CommonTransactionScreen::showWeightedProductDialog(const Product& product, int level, qint64 variantId)
{
    const int window = currentWindow();
    const double base = isPurchase() ? product.purchasePrice : product.sellingPrice;
    // The window's VAT factor is taken at opening and handed to the dialog.
    const double factor = windows_.at(window).vatFactor(tvaRate_);
    auto* dialog = new WeighedProductDialog(product, variantId, base, factor, currency(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, product, level, variantId, window] {
        // A window closed meanwhile or a missing depot drops the line.
        if (window >= windows_.size() || !selectedDepotId_) return;
        EntryWindow& w = windows_[window];
        w.addWeighed(product, dialog->weight(), dialog->price(), level, variantId, *selectedDepotId_, tvaRate_);
        // The cart is drawn again only when the window is the one shown.
        if (window == currentWindow()) refreshCart();
        setFocus();
    });
    dialog->open();
}

void CommonTransactionScreen::addItemToCart(int window, const Product& product, double quantity, double unitPrice,
                                            int level, qint64 variantId)
{
    // The line is dropped when its window has closed or no depot is selected.
    if (window >= windows_.size() || !selectedDepotId_) return;
    EntryLine line;
    line.product = product;
    line.quantity = quantity;
    line.unitPrice = unitPrice;
    line.level = level;
    line.variantId = variantId;
    line.unitName = entrycheckout::unitName(product, level, variantId);
    line.barcode = entrycheckout::barcode(product, level, variantId);
    // The line is tied to the depot selected when it was added, even if the depot changes later.
    line.depotId = *selectedDepotId_;
    windows_[window].add(line, tvaRate_);
    if (window == currentWindow()) refreshCart();
    // Focus returns to the page, where Right Shift can check out.
    setFocus();
}

// --- Cart edits and parties -------------------------------------------------

void CommonTransactionScreen::onLineEdited(int line, int column, double value)
{
    EntryWindow& w = current();
    bool ok = true;
    // Quantity edits are always taken; price and total edits can be refused, and a refusal leaves
    // the line as it was.
    if (column == EntryCartModel::QuantityColumn) w.setQuantity(line, value, tvaRate_);
    else if (column == EntryCartModel::PriceColumn) ok = w.setUnitPrice(line, value, tvaRate_);
    else if (column == EntryCartModel::TotalColumn) ok = w.setLineTotal(line, value, tvaRate_);
    if (!ok)
        message(tr3("Prix invalide. Entrez un nombre positif.", "Invalid price. Enter a positive number.",
                    "سعر غير صالح. أدخل رقمًا موجبا."));
    // Redrawn either way, so a refused value disappears from the cell.
    refreshCart();
    setFocus();
}

void CommonTransactionScreen::removeLine(int line)
{
    // The line is removed from the current window, the one the cart shows.
    current().remove(line);
    refreshCart();
    setFocus();
}

void CommonTransactionScreen::loadParties()
{
    AppProviders& providers = AppProviders::instance();
    // Clients for a sale, suppliers for a purchase; the completer updates through the provider's
    // changed signal.
    QFuture<void> loaded = isPurchase() ? providers.fournisseurProvider().loadFournisseurs()
                                        : providers.clientProvider().loadClients();
    // Without a preset supplier there is nothing more to do once loading has started.
    if (!presetFournisseur_) return;
    loaded.then(quill::uiThread(), [this, self = QPointer<QObject>(this)](QFuture<void>) {
        if (!self || !presetFournisseur_ || windows_.isEmpty()) return;
        windows_[0].supplier = presetFournisseur_;
        windows_[0].partyText = presetFournisseur_->name;
        // The preset is applied once, to the first window, then dropped so later reloads leave the
        // party alone.
        presetFournisseur_.reset();
        // The widgets are refreshed only when the first window is the one shown.
        if (currentWindow() == 0) showWindow(0);
    });
}

void CommonTransactionScreen::choosePartyByName(const QString& name)
{
    AppProviders& providers = AppProviders::instance();
    EntryWindow& w = current();
    if (isPurchase()) {
        // The first party whose name matches exactly; with no match the window is unchanged.
        for (const Fournisseur& f : providers.fournisseurProvider().fournisseurs()) {
            if (f.name != name) continue;
            w.supplier = f;
            w.partyText = f.name;
            break;
        }
    } else {
        for (const Client& c : providers.clientProvider().clients()) {
            if (c.name != name) continue;
            w.client = c;
            w.partyText = c.name;
            // A client with a positive discount brings its amount and mode; the text keeps a
            // decimal point: 10 gives "10.0", and 2.5 gives "2.5".
            if (c.discount > 0) {
                w.percentageDiscount = c.isPercentageDiscount;
                QString text = QString::number(c.discount, 'g', QLocale::FloatingPointShortest);
                if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
                w.discountText = text;
            }
            break;
        }
    }
    // The party and discount reach the widgets under loadingFields_, so onPartyTextChanged does
    // not drop the party just chosen.
    showWindow(currentWindow());
}

void CommonTransactionScreen::onPartyTextChanged(const QString& text)
{
    if (loadingFields_) return;
    EntryWindow& w = current();
    w.partyText = text;
    // The name of the chosen client or supplier, if any.
    const std::optional<QString> chosen = w.client ? std::optional<QString>(w.client->name)
                                                   : (w.supplier ? std::optional<QString>(w.supplier->name) : std::nullopt);
    // Typing the same name keeps the party; anything else drops it and the discount it brought.
    if (chosen && *chosen != text) {
        // Typing over the chosen name drops the party and what it brought.
        w.client.reset();
        w.supplier.reset();
        w.discountText.clear();
        w.percentageDiscount = false;
        // The field is cleared under the guard so its handler does not write into the window
        // again.
        loadingFields_ = true;
        discount_->clear();
        loadingFields_ = false;
    }
    // Totals and buttons follow, for example the debt button once the party is gone.
    refreshTotals();
}

// --- Checkout ---------------------------------------------------------------

void CommonTransactionScreen::handleCheckout(bool print)
{
    // Ordinary checkout of the window shown, printing only when asked.
    runCheckout(currentWindow(), print, false);
}

void CommonTransactionScreen::handleDebtCheckout()
{
    // Debt checkout, never printed.
    runCheckout(currentWindow(), false, true);
}

void CommonTransactionScreen::runCheckout(int window, bool print, bool debt)
{
    // The window is fixed here, and a checkout already running blocks another.
    if (checkoutRunning_ || window >= windows_.size()) return;
    EntryCheckout::Request request;
    // The request holds a copy of the window, so later edits do not change what is stored.
    request.window = windows_.at(window);
    request.purchase = isPurchase();
    request.debt = debt;
    request.tvaRate = tvaRate_;
    request.depotId = selectedDepotId_.value_or(0);
    request.purchasesFromTill = StoreDetails::current().autoRemoveMoneyWhenPurchase;
    request.partyLabel = partyLabel(isPurchase());
    // The checks that need no answer from the dialog come first.
    EntryCheckout::Request probe = request;
    // Without the paid amounts, refusals about payment cannot fire before the debt dialog has
    // asked.
    probe.window.amountPaidText.clear();
    probe.window.debtPaidText.clear();
    if (const std::optional<QString> refused = EntryCheckout::refusal(probe)) {
        message(*refused);
        return;
    }
    const std::optional<User>& user = AppProviders::instance().userProvider().currentUser();
    // Without a user the page is replaced by the login route.
    if (!user) {
        message(tr3("Veuillez vous connecter pour continuer.", "Please log in to continue.", "يرجى تسجيل الدخول للمتابعة."));
        if (AppNavigator* nav = navigatorOf(this)) nav->replaceAll(QStringLiteral("/login"));
        return;
    }
    request.userId = user->id;

    // Run once the checks pass: checkoutRunning_ blocks the buttons until the store has answered.
    auto store = [this, window, print, debt](EntryCheckout::Request r) {
        checkoutRunning_ = true;
        refreshButtons();
        QPointer<CommonTransactionScreen> self(this);
        // The store waits for any pending selling-price saves.
        afterPendingSaves()
            .then(quill::uiThread(), [self, r]() -> QFuture<Transaction> {
                // Gone fails the chain when the page was destroyed during the wait.
                if (!self) throw quill::Gone();
                return self->checkout_->run(r);
            })
            .unwrap()
            .then(quill::uiThread(), [self, window, print, debt, r](QFuture<Transaction> done) {
                if (!self) return;
                // Cleared before the outcome is handled, so the buttons come back after success
                // and after failure.
                self->checkoutRunning_ = false;
                self->refreshButtons();
                if (const std::exception_ptr failure = quill::failureOf(done)) {
                    const QString text = quill::failureText(failure);
                    try {
                        // Rethrown only to test its type: a CheckoutRefused text is shown as it
                        // is, and any other failure gets the language's error prefix.
                        std::rethrow_exception(failure);
                    } catch (const CheckoutRefused&) {
                        self->message(text, 3);
                        return;
                    } catch (...) {
                    }
                    self->message(AppLocalizations::of().error(text), 3);
                    return;
                }
                const Transaction stored = done.result();
                AppProviders& providers = AppProviders::instance();
                // The party list is read again after each stored checkout.
                if (self->isPurchase()) providers.fournisseurProvider().loadFournisseurs();
                else providers.clientProvider().loadClients();
                // Items are built from the request's copy, not from the live window, which may
                // have changed.
                const QList<TransactionItem> items = entrycheckout::buildItems(r.window);
                if (print) {
                    // A purchase shares its invoice from the view; a sale prints its receipt
                    // without a preview.
                    if (self->isPurchase())
                        invoicing::shareFromView(self, invoicing::Kind::invoice, stored, items,
                                                 AppLocalizations::of().localeName());
                    else
                        providers.transactionProvider().generateReceipt(self, stored, items, false);
                }
                // Clears the window the checkout came from, even when another tab is shown now.
                self->clearPage(window);
                // Products are reloaded only after a non-debt checkout.
                if (!debt) self->loadProductsForCurrentDepot();
                self->message(debt ? tr3("Transaction de dette complétée avec succès", "Debt transaction completed successfully",
                                         "تم إتمام معاملة الدين بنجاح")
                                   : tr3("Transaction complétée avec succès", "Transaction completed successfully",
                                         "تم إتمام المعاملة بنجاح"),
                              debt ? 0 : 1);
                // Tells listeners the id of the stored transaction.
                emit self->transactionStored(stored.id);
            });
    };

    if (!debt) {
        // A non-debt checkout runs every check, amounts included, before storing.
        if (const std::optional<QString> refused = EntryCheckout::refusal(request)) {
            message(*refused);
            return;
        }
        store(request);
        return;
    }

    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("entryDebtDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr3("Entrer le montant du paiement", "Enter Payment Amount", "إدخال مبلغ الدفع"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(tr3("Total : ", "Total: ", "الإجمالي: ") + money(request.window.total(tvaRate_)), dialog));
    // The field starts from the window's last debt amount; edits are copied back into that window
    // while the dialog is open.
    auto* field = new QLineEdit(request.window.debtPaidText, dialog);
    field->setObjectName(QStringLiteral("entryDebtPaid"));
    field->setPlaceholderText(tr3("Montant payé", "Amount Paid", "المبلغ المدفوع"));
    field->setValidator(amountRule(field));
    layout->addWidget(field);
    auto* box = new QDialogButtonBox(dialog);
    box->addButton(tr3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole)->setObjectName("dialogCancel");
    QPushButton* ok = box->addButton(tr3("Confirmer", "Confirm", "تأكيد"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("dialogConfirm"));
    ok->setDefault(true);
    connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(box);
    // The window may close while the dialog is open; the bound check skips it then.
    connect(field, &QLineEdit::textChanged, this, [this, window](const QString& text) {
        if (window < windows_.size()) windows_[window].debtPaidText = text;
    });
    // Mutable, so the captured request can take the field's text; a refusal shows a message after
    // the dialog has already closed.
    connect(dialog, &QDialog::accepted, this, [this, request, field, store]() mutable {
        request.window.debtPaidText = field->text();
        if (const std::optional<QString> refused = EntryCheckout::refusal(request)) {
            message(*refused);
            return;
        }
        store(request);
    });
    dialog->open();
}

QFuture<void> CommonTransactionScreen::afterPendingSaves()
{
    // A selling price chosen in the cost dialog is saved on its own; it is
    // the user's choice, so it lands before the purchase it belongs to is
    // stored (the store locks the same product rows).
    pendingSaves_.removeIf([](const QFuture<void>& f) { return f.isFinished(); });
    // With nothing pending, the checkout goes ahead at once.
    if (pendingSaves_.isEmpty()) return QtFuture::makeReadyFuture();
    // Finishes once every pending save has ended, failed or not; a failed save was reported on its
    // own and does not stop the checkout.
    return QtFuture::whenAll(pendingSaves_.begin(), pendingSaves_.end()).then([](const QList<QFuture<void>>&) {});
}

void CommonTransactionScreen::clearPage(int window)
{
    // A window closed since the checkout began is left alone.
    if (window >= windows_.size()) return;
    windows_[window].clear();
    showCategoryGrid_ = true;
    // The grid itself shows only in the categories view.
    area_->setShowCategoryGrid(viewMode_ == PosProductViewMode::categories);
    // Only the window on screen needs its widgets refilled.
    if (window == currentWindow()) showWindow(window);
    refreshTabs();
}
