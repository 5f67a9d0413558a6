/*
 * Builds and runs the product management page: a toolbar of filters and actions, a row of
 * statistic cards, a search box, and a table of products backed by ProductTableModel over the
 * product provider's list. Filter changes are kept in filter_ and reach the model only through
 * updateRows, which holds them back until a load has finished or its first rows have arrived. Each
 * load is numbered with loadTicket_, so only the latest one ends the loading state. Provider,
 * category and depot change signals rebuild the stats, the category box and the depot menu. The
 * saved column layout is loaded before the columns are built and the data is read, and the user's
 * column moves and hides are saved back.
 */
#include "features/product/screens/product_list_screen.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "core/permissions/permission_keys.h"
#include "features/auth/providers/user_provider.h"
#include "features/depot/providers/depot_provider.h"
#include "features/product/providers/category_provider.h"
#include "features/product/providers/product_provider.h"
#include "features/product/providers/product_table_model.h"
#include "features/product/screens/product_analytics_detail_screen.h"
#include "features/product/screens/product_details_screen.h"
#include "features/product/screens/product_form_screen.h"
#include "features/product/widgets/adjust_stock_dialogue.h"
#include "features/product/widgets/page_stack.h"
#include "features/product/widgets/product_grid_delegate.h"
#include "features/product/widgets/product_list_dialogs.h"
#include "features/product/widgets/product_zoom_viewer.h"
#include "core/utils/worker_task.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/spinner.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shorthand for the shared provider registry; every provider used on this page is reached through
// this one instance.
AppProviders& providers()
{
    return AppProviders::instance();
}

// The logged-in user, empty when there is none; the permission checks below receive it as it is.
const std::optional<User>& currentUser()
{
    return providers().userProvider().currentUser();
}

// A flat toolbar button with a 20 px themed icon and its text beside the icon; the same text is
// reused as the tooltip.
QToolButton* toolButton(const QString& text, ui::Icon icon, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(text);
    button->setIcon(ui::icon(icon, AppTheme::current().icon, 20));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

// Names of the database tables whose changes call for a reload of this page; handleTableChange
// checks incoming changes against this list, which is built once on first use.
const QStringList& reloadTables()
{
    static const QStringList tables = {"products", "product_depot_stock", "collisage_levels", "product_variants",
                                       "categories", "depots"};
    return tables;
}

}  // namespace

// Default construction uses default Flags and no parent.
ProductListScreen::ProductListScreen() : ProductListScreen(Flags{}, nullptr)
{
}

ProductListScreen::ProductListScreen(Flags flags, QWidget* parent)
    : QWidget(parent), flags_(flags), layout_(productgrid::Layout::initial())
{
    setObjectName(QStringLiteral("productListScreen"));
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // The flags seed the starting filter, so the page can open already narrowed to low-stock or
    // out-of-stock products.
    filter_.lowStock = flags.showLowStock;
    filter_.outOfStock = flags.showStockRupture;

    // Everything sits in a page stack, so details, forms and analytics can be pushed over the list
    // and popped back to it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pages_ = new PageStack(this);
    outer->addWidget(pages_);

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 8, 16, 12);
    column->setSpacing(10);
    column->addWidget(buildToolbar());

    // Index 0 of body_ is the loading spinner, and index 1 holds the stats, the search box and the
    // grid; loads switch between the two.
    body_ = new QStackedWidget(page);
    auto* loadingPage = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    auto* spinner = new ui::Spinner(64, loadingPage);
    spinner->setColor(AppTheme::current().primary);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    body_->addWidget(loadingPage);

    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(10);
    contentLayout->addWidget(buildStats());
    search_ = new QLineEdit(content);
    search_->setObjectName(QStringLiteral("productSearch"));
    search_->setPlaceholderText(tr3(QStringLiteral("Rechercher des produits"), QStringLiteral("Search Products"),
                                    QStringLiteral("البحث عن المنتجات")));
    search_->setClearButtonEnabled(true);
    search_->addAction(ui::icon(ui::Icon::search, AppTheme::current().icon, 18), QLineEdit::LeadingPosition);
    search_->setMinimumHeight(40);
    contentLayout->addWidget(search_);

    ProductProvider& products = providers().productProvider();
    // The table model wraps the provider's own model and applies filter_, the columns, the
    // currency and the category names on top of it.
    model_ = new ProductTableModel(products.model(), this);
    grid_ = new QTableView(content);
    grid_->setObjectName(QStringLiteral("productGrid"));
    grid_->setModel(model_);
    // No sort until one is asked for: the holder's order (newest first).
    grid_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid_->setSortingEnabled(true);
    grid_->horizontalHeader()->setSortIndicatorShown(true);
    grid_->horizontalHeader()->setSectionsMovable(true);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(52);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only cells the model marks editable can be edited, either with the edit key or by clicking a
    // cell that is already selected.
    grid_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    grid_->setWordWrap(false);
    grid_->setAlternatingRowColors(true);
    // The first callback lists each row's action buttons. Everyone gets favourite, label, details
    // and landing page; set quantity and edit need the edit permission, and remove needs the
    // delete permission. The second callback maps a row to its product, or to null outside the
    // model's rows.
    delegate_ = new ProductGridDelegate(
        [](const Product&) {
            using A = ProductGridDelegate::Action;
            QList<A> actions{A::favourite, A::printLabel, A::details, A::landingPage};
            if (AppPermissionService::canEditProducts(currentUser())) actions << A::setQuantity << A::edit;
            if (AppPermissionService::canDeleteProducts(currentUser())) actions << A::remove;
            return actions;
        },
        [this](int row) -> const Product* {
            return row >= 0 && row < model_->rowCount() ? &model_->productAt(row) : nullptr;
        },
        grid_);
    grid_->setItemDelegate(delegate_);
    contentLayout->addWidget(grid_, 1);
    body_->addWidget(content);
    body_->setCurrentIndex(0);
    column->addWidget(body_, 1);
    pages_->push(page);

    // searchTimer_ waits 300 ms after typing before asking the provider. syncTimer_ turns a burst
    // of changes into one silent reload 1.5 s after the last change, and layoutTimer_ saves column
    // changes 400 ms after the last one. imageTimer_ repeats every 2 s to step through the images
    // of products that have several.
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(300);
    syncTimer_ = new QTimer(this);
    syncTimer_->setSingleShot(true);
    syncTimer_->setInterval(1500);
    layoutTimer_ = new QTimer(this);
    layoutTimer_->setSingleShot(true);
    layoutTimer_->setInterval(400);
    imageTimer_ = new QTimer(this);
    imageTimer_->setInterval(2000);

    connect(search_, &QLineEdit::textChanged, this, &ProductListScreen::onSearchEdited);
    connect(searchTimer_, &QTimer::timeout, this, [this] {
        // An empty search reloads the whole list silently; any other text makes the provider run
        // the search with the current depot setup.
        const QString text = search_->text().trimmed();
        if (text.isEmpty()) loadData(true);
        else providers().productProvider().searchProducts(&providers().depotProvider(), text);
    });
    connect(syncTimer_, &QTimer::timeout, this, [this] { loadData(true); });
    connect(layoutTimer_, &QTimer::timeout, this, &ProductListScreen::captureLayout);
    connect(imageTimer_, &QTimer::timeout, model_, &ProductTableModel::advanceImages);
    imageTimer_->start();
    // Moves made while initColumns reorders the header are skipped through applyingLayout_, so
    // only the user's own moves are captured, and they are saved at once.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        if (!applyingLayout_) captureLayout();
    });
    // Right-clicking a header offers to hide that column. Unknown columns and the actions column
    // get no menu. A hide is saved through the delayed layout capture.
    connect(grid_->horizontalHeader(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint& at) {
        const int logical = grid_->horizontalHeader()->logicalIndexAt(at);
        const QString key = model_->columns().value(logical);
        if (key.isEmpty() || key == productgrid::kActions) return;
        QMenu menu(this);
        QAction* hide = menu.addAction(tr3(QStringLiteral("Masquer la colonne"), QStringLiteral("Hide column"),
                                           QStringLiteral("إخفاء العمود")));
        if (menu.exec(grid_->horizontalHeader()->mapToGlobal(at)) == hide) {
            grid_->setColumnHidden(logical, true);
            scheduleLayoutCapture();
        }
    });
    // A double click opens the details page, except on editable cells, the actions column and the
    // image column.
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        const QString key = model_->columns().value(index.column());
        if (index.flags() & Qt::ItemIsEditable) return;  // a double click edits those
        if (key == productgrid::kActions || key == QLatin1String("image")) return;
        openDetails(model_->productAt(index.row()).id);
    });
    connect(delegate_, &ProductGridDelegate::actionClicked, this, [this](int row, ProductGridDelegate::Action action) {
        // The row is range-checked and its product copied before dispatch; openForm receives a
        // pointer to this local copy.
        if (row < 0 || row >= model_->rowCount()) return;
        const Product product = model_->productAt(row);
        using A = ProductGridDelegate::Action;
        switch (action) {
        case A::favourite: toggleFavorable(row); break;
        case A::printLabel: emit labelPrintRequested(product); break;
        case A::details: openDetails(product.id); break;
        case A::landingPage: emit landingPageRequested(product); break;
        case A::setQuantity: showAdjustStockDialog(row); break;
        case A::edit: openForm(&product); break;
        case A::remove: confirmDelete(product.id); break;
        }
    });
    // Opens the zoom viewer on the product's usable image paths, starting at the image the cell is
    // showing right now. When that image is not in the list, indexOf gives -1 and the max clamps
    // the start to 0. A product with no usable image opens nothing.
    connect(delegate_, &ProductGridDelegate::imageClicked, this, [this](int row) {
        const Product& product = model_->productAt(row);
        const QStringList paths = ProductTableModel::usablePaths(product.imagePaths);
        if (paths.isEmpty()) return;
        const QString shown = model_->data(model_->index(row, model_->columnOf(QStringLiteral("image"))),
                                           ProductTableModel::ImageRole).toString();
        auto* viewer = new ProductZoomViewer(paths, int(std::max<qsizetype>(0, paths.indexOf(shown))), this);
        execDialog(viewer);
        viewer->deleteLater();
    });
    connect(model_, &ProductTableModel::editRequested, this, [this](const Product& edited) {
        // In-cell edits are stored through the provider. Only a failure is reported here, and only
        // while the screen still exists, which the QPointer checks.
        QPointer<ProductListScreen> alive(this);
        providers().productProvider().updateProduct(&providers().depotProvider(), edited)
            .onFailed(quill::uiThread(), [alive](const std::exception& error) {
                if (alive)
                    alive->showMessage(tr3(QStringLiteral("Erreur lors de l'enregistrement du produit : "),
                                           QStringLiteral("Error saving product: "), QStringLiteral("خطأ في حفظ المنتج: "))
                                           + QString::fromUtf8(error.what()),
                                       int(ui::MessageBar::Kind::Error), 4000);
            });
    });
    connect(&products, &ProductProvider::changed, this, &ProductListScreen::onProviderChanged);
    // Category changes refresh both the filter box and the id-to-name map the model uses to show
    // category names.
    connect(&providers().categoryProvider(), &CategoryProvider::changed, this, [this] {
        rebuildCategoryBox();
        QHash<qint64, QString> names;
        for (const Category& c : providers().categoryProvider().categories()) names.insert(c.id, c.name);
        model_->setCategoryNames(names);
    });
    connect(&providers().depotProvider(), &DepotProvider::changed, this, &ProductListScreen::rebuildScopeButton);

    // The currency and the starting filter are given to the model before any rows arrive.
    model_->setCurrency(StoreDetails::current().currency);
    model_->setFilter(filter_);
    // The layout first, then the columns, then the data.
    QTimer::singleShot(0, this, [this] {
        // This runs on the next event-loop turn, after the constructor returns; the saved layout
        // that is loaded depends on whether the user is a cashier.
        layout_ = productgrid::loadLayout(isCashier());
        initColumns();
        loadData();
    });
    // The toolbar controls and cards are filled once now from whatever the providers already hold;
    // the change signals connected above keep them current afterwards.
    rebuildScopeButton();
    rebuildCategoryBox();
    rebuildStats();
}

ProductListScreen::~ProductListScreen() = default;

// A missing user is checked as an empty role.
bool ProductListScreen::isCashier() const
{
    const std::optional<User>& user = currentUser();
    return AppPermissionService::isCashier(user ? user->role : QString());
}

// Narrow means the top-level window is under 900 px wide; on narrow windows, typing starts no
// provider search and change bursts schedule no sync reload.
bool ProductListScreen::isNarrow() const
{
    return window() && window()->width() < 900;
}

QWidget* ProductListScreen::buildToolbar()
{
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // An embedded page has no back button. Otherwise back closes this page in the enclosing page
    // stack, or closes the widget itself when there is no stack.
    if (!flags_.embedded) {
        auto* back = new QToolButton(bar);
        back->setObjectName(QStringLiteral("backButton"));
        back->setIcon(ui::icon(ui::Icon::arrowBack, AppTheme::current().icon, 22, AppLocalizations::of().isRightToLeft()));
        back->setAutoRaise(true);
        connect(back, &QToolButton::clicked, this, [this] {
            if (PageStack* outer = PageStack::of(this)) outer->close(this);
            else close();
        });
        row->addWidget(back);
    }
    auto* title = new QLabel(tr3(QStringLiteral("Gestion des produits"), QStringLiteral("Product Management"),
                                 QStringLiteral("إدارة المنتجات")), bar);
    title->setStyleSheet(QStringLiteral("font-size:20px;font-weight:600;"));
    row->addWidget(title);
    row->addStretch(1);

    auto* columns = new QToolButton(bar);
    columns->setObjectName(QStringLiteral("configureColumnsButton"));
    columns->setToolTip(tr3(QStringLiteral("Configurer les colonnes"), QStringLiteral("Configure Columns"),
                            QStringLiteral("تكوين الأعمدة")));
    columns->setIcon(ui::icon(ui::Icon::layers, AppTheme::current().icon, 20));
    columns->setAutoRaise(true);
    connect(columns, &QToolButton::clicked, this, &ProductListScreen::showColumnConfigurator);
    row->addWidget(columns);

    scopeButton_ = new QToolButton(bar);
    scopeButton_->setObjectName(QStringLiteral("depotScopeButton"));
    scopeButton_->setToolTip(tr3(QStringLiteral("Dépôt"), QStringLiteral("Depot"), QStringLiteral("مستودع")));
    scopeButton_->setIcon(ui::icon(ui::Icon::storefront, AppTheme::current().icon, 20));
    scopeButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    scopeButton_->setPopupMode(QToolButton::InstantPopup);
    scopeButton_->setMinimumHeight(36);
    row->addWidget(scopeButton_);

    // The box is editable so a category name can be typed, but typed text never becomes a new
    // item. Picking an entry sets filter_.categoryId from that item's data, which is -1 for All.
    categoryBox_ = new QComboBox(bar);
    categoryBox_->setObjectName(QStringLiteral("categoryFilter"));
    categoryBox_->setEditable(true);
    categoryBox_->setInsertPolicy(QComboBox::NoInsert);
    categoryBox_->setMinimumWidth(160);
    connect(categoryBox_, &QComboBox::activated, this, [this](int at) {
        ProductListFilter next = filter_;
        next.categoryId = categoryBox_->itemData(at).toLongLong();
        setFilter(next);
    });
    row->addWidget(categoryBox_);

    auto* views = toolButton(QStringLiteral("Views"), ui::Icon::bookmark, bar);
    connect(views, &QToolButton::clicked, this, &ProductListScreen::showSavedViewsDialog);
    row->addWidget(views);
    auto* filters = toolButton(tr3(QStringLiteral("Filtres"), QStringLiteral("Filters"), QStringLiteral("الفلاتر")),
                               ui::Icon::target, bar);
    connect(filters, &QToolButton::clicked, this, &ProductListScreen::showFilterDialog);
    row->addWidget(filters);
    // The inactive-products, inventory, analytics and add buttons appear only for users with the
    // matching permission. Their visibility is decided once, when the toolbar is built.
    inactiveButton_ = toolButton(tr3(QStringLiteral("Inactif"), QStringLiteral("Inactive"), QStringLiteral("غير نشط")),
                                 ui::Icon::history, bar);
    inactiveButton_->setVisible(AppPermissionService::canEditProducts(currentUser()));
    connect(inactiveButton_, &QToolButton::clicked, this, &ProductListScreen::showInactiveProducts);
    row->addWidget(inactiveButton_);
    auto* refresh = toolButton(tr3(QStringLiteral("Actualise"), QStringLiteral("Refresh"), QStringLiteral("تحديث")),
                               ui::Icon::refresh, bar);
    connect(refresh, &QToolButton::clicked, this, [this] { loadData(); });
    row->addWidget(refresh);
    inventoryButton_ = toolButton(tr3(QStringLiteral("Suivi de l'inventaire"), QStringLiteral("Inventory Tracking"),
                                      QStringLiteral("تتبع المخزون")),
                                  ui::Icon::inventory, bar);
    inventoryButton_->setVisible(AppPermissionService::canViewInventory(currentUser()));
    connect(inventoryButton_, &QToolButton::clicked, this, &ProductListScreen::inventoryTrackingRequested);
    row->addWidget(inventoryButton_);
    // The product performance of the last 30 days, for those who may read
    // the analytics.
    auto* analytics = toolButton(tr3(QStringLiteral("Analytique des produits"), QStringLiteral("Product Analytics"),
                                     QStringLiteral("تحليلات المنتجات")),
                                 ui::Icon::analytics, bar);
    analytics->setObjectName(QStringLiteral("productAnalyticsButton"));
    analytics->setVisible(AppPermissionService::canForUser(currentUser(), PermissionKeys::anaViewView));
    connect(analytics, &QToolButton::clicked, this, [this] {
        const QDateTime now = QDateTime::currentDateTime();
        // Each click pushes a new analytics page covering the 30 days up to the moment of the
        // click.
        pages_->push(ProductAnalyticsDetailScreen::forPeriod(now.addDays(-30), now));
    });
    row->addWidget(analytics);

    addButton_ = new QPushButton(ui::icon(ui::Icon::add, Qt::white, 18),
                                 tr3(QStringLiteral("Ajouter un produit"), QStringLiteral("Add Product"),
                                     QStringLiteral("إضافة منتج")),
                                 bar);
    addButton_->setObjectName(QStringLiteral("addProductButton"));
    addButton_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:18px;padding:8px 16px;"
                                             "font-weight:600;}")
                                  .arg(AppTheme::current().primary.name()));
    addButton_->setVisible(AppPermissionService::canCreateProducts(currentUser()));
    connect(addButton_, &QPushButton::clicked, this, [this] { openForm(nullptr); });
    row->addWidget(addButton_);
    return bar;
}

QWidget* ProductListScreen::buildStats()
{
    // Creates six clickable cards once; rebuildStats later sets their texts and hides any card
    // without a figure. Each card passes its captured position to clickStatistic.
    statsBox_ = new QWidget;
    auto* row = new QHBoxLayout(statsBox_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    const ThemeData& theme = AppTheme::current();
    struct Card
    {
        ui::Icon icon;
        QColor color;
    };
    // The card colours follow the order of statistics(): total, low stock, out of stock, expiry,
    // sale value and purchase value.
    const QList<Card> cards = {{ui::Icon::inventory, theme.primary},   {ui::Icon::warning, QColor(0xFF9800)},
                               {ui::Icon::error, theme.error},         {ui::Icon::calendar, theme.secondary},
                               {ui::Icon::money, theme.secondary},     {ui::Icon::money, QColor(0xFF5722)}};
    for (qsizetype n = 0; n < cards.size(); ++n) {
        auto* card = new QToolButton(statsBox_);
        card->setObjectName(QStringLiteral("statCard%1").arg(n));
        card->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        card->setIcon(ui::icon(cards.at(n).icon, cards.at(n).color, 22));
        card->setIconSize(QSize(26, 26));
        card->setMinimumHeight(56);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        card->setStyleSheet(QStringLiteral("QToolButton{border:1px solid %1;border-radius:12px;padding:6px 12px;"
                                           "text-align:left;background:%2;}QToolButton:hover{background:%3;}")
                                .arg(cssColor(adaptiveBorder(this)), cssColor(adaptiveSurface(this)),
                                     cssColor(withOpacity(cards.at(n).color, 0.10))));
        const int position = int(n);
        connect(card, &QToolButton::clicked, this, [this, position] { clickStatistic(position); });
        statCards_ << card;
        row->addWidget(card);
    }
    return statsBox_;
}

QList<std::pair<QString, QString>> ProductListScreen::statistics() const
{
    // Computes the figures from the provider's current list. The two value entries are left out
    // for cashiers, so cashiers get four entries.
    const ProductListStats s = ProductListStats::of(providers().productProvider().products());
    QList<std::pair<QString, QString>> out = {
        {tr3(QStringLiteral("Produits totaux"), QStringLiteral("Total Products"), QStringLiteral("إجمالي المنتجات")),
         QString::number(s.total)},
        {tr3(QStringLiteral("Stock faible"), QStringLiteral("Low Stock"), QStringLiteral("مخزون منخفض")), QString::number(s.low)},
        {tr3(QStringLiteral("Rupture de stock"), QStringLiteral("Out of Stock"), QStringLiteral("نفذ المخزون")),
         QString::number(s.out)},
        {tr3(QStringLiteral("Produits expirés"), QStringLiteral("Expired Products"),
             QStringLiteral("المنتجات المنتهية الصلاحية")),
         QString::number(s.expiringSoon)},
    };
    if (!isCashier()) {
        const QString total = tr3(QStringLiteral("Valeur totale"), QStringLiteral("Total Value"), QStringLiteral("القيمة الإجمالية"));
        out << std::pair{total + QStringLiteral(" (") + tr3(QStringLiteral("vente"), QStringLiteral("sale"), QStringLiteral("بيع"))
                             + QLatin1Char(')'),
                         QString::number(s.saleValue, 'f', 2)};
        out << std::pair{total + QStringLiteral(" (")
                             + tr3(QStringLiteral("achat"), QStringLiteral("purchase"), QStringLiteral("شراء")) + QLatin1Char(')'),
                         QString::number(s.purchaseValue, 'f', 2)};
    }
    return out;
}

void ProductListScreen::rebuildStats()
{
    const auto figures = statistics();
    // Figures over the first rows of a load would mislead until all are in.
    const bool partial = providers().productProvider().isPartial();
    // Card n shows entry n as its title, a newline, then its value; while the list is partial, the
    // value is an ellipsis. For example, a cashier gets four entries, so cards 4 and 5 are hidden.
    for (qsizetype n = 0; n < statCards_.size(); ++n) {
        QToolButton* card = statCards_.at(n);
        card->setVisible(n < figures.size());
        if (n < figures.size())
            card->setText(figures.at(n).first + QLatin1Char('\n') + (partial ? QStringLiteral("…") : figures.at(n).second));
    }
}

// Card 0 clears both stock filters and keeps any expiry filter. Card 1 shows low stock only, card
// 2 shows out of stock only, and both clear the expiry filter. Card 3 clears both stock filters
// and keeps products whose expiry falls before seven days from now. The value cards, 4 and 5,
// change nothing.
void ProductListScreen::clickStatistic(int position)
{
    ProductListFilter next = filter_;
    switch (position) {
    case 0: next.lowStock = next.outOfStock = false; break;
    case 1: next.lowStock = true; next.outOfStock = false; next.expiryBefore.reset(); break;
    case 2: next.outOfStock = true; next.lowStock = false; next.expiryBefore.reset(); break;
    case 3: next.lowStock = next.outOfStock = false; next.expiryBefore = QDateTime::currentDateTime().addDays(7); break;
    default: return;
    }
    setFilter(next);
}

void ProductListScreen::setFilter(const ProductListFilter& filter)
{
    filter_ = filter;
    // When the search text differs, it is written under a signal blocker so the textChanged
    // handler does not run a second time. onSearchEdited then updates the rows and the method
    // returns. Otherwise the rows are updated, and the category box follows the filter's category
    // when that category is listed.
    if (search_->text() != filter.search) {
        const QSignalBlocker block(search_);
        search_->setText(filter.search);
        onSearchEdited(filter.search);
        return;
    }
    updateRows();
    const int at = categoryBox_->findData(filter_.categoryId);
    if (at >= 0) categoryBox_->setCurrentIndex(at);
}

void ProductListScreen::applySavedView(const QVariantMap& filters)
{
    setFilter(ProductListFilter::fromSavedView(filters));
}

void ProductListScreen::onSearchEdited(const QString& text)
{
    // Rows are filtered locally right away; the provider search follows 300 ms after the last
    // keystroke, and is never started on a narrow window.
    filter_.search = text;
    updateRows();
    searchTimer_->stop();
    if (!isNarrow()) searchTimer_->start();
}

void ProductListScreen::updateRows()
{
    // Until a load has finished or its first rows have appeared, the filter is only kept in
    // filter_; loadData and onProviderChanged apply it later.
    if (!loaded_ && !rowsShown_) return;
    model_->setFilter(filter_);
}

void ProductListScreen::onProviderChanged()
{
    // The first rows of a long load, or the same list read before, are shown
    // while the whole list comes in.
    ProductProvider& products = providers().productProvider();
    // This runs once per visible load, when the provider already shows the requested list and it
    // has rows; the grid then replaces the spinner early.
    if (loading_ && !rowsShown_ && products.showsRequestedList() && !products.products().isEmpty()) {
        rowsShown_ = true;
        body_->setCurrentIndex(1);
        updateRows();
    }
    // The stats and the depot button follow every provider change.
    rebuildStats();
    rebuildScopeButton();
}

QFuture<void> ProductListScreen::loadData(bool silent)
{
    // Each call takes a new ticket, and the completion and failure handlers act only for the
    // latest ticket on a live screen, so an older, slower load cannot end a newer load's spinner.
    // A silent load keeps the current page and rows on screen. Products load first, then
    // categories; unwrap flattens the inner category future, so the chain waits for both.
    const quint64 ticket = ++loadTicket_;
    if (!silent) {
        loading_ = true;
        rowsShown_ = false;
        body_->setCurrentIndex(0);
    }
    ProductProvider& products = providers().productProvider();
    QPointer<ProductListScreen> alive(this);
    return products.loadProducts(&providers().depotProvider())
        .then(quill::uiThread(), [] { return providers().categoryProvider().loadCategories(); })
        .unwrap()
        .then(quill::uiThread(), [this, alive, ticket] {
            if (!alive || ticket != loadTicket_) return;
            loading_ = false;
            loaded_ = true;
            body_->setCurrentIndex(1);
            // A provider error is reported even when the chain itself succeeds, and the page still
            // leaves the spinner.
            if (const auto& error = providers().productProvider().error())
                showMessage(QStringLiteral("Error loading data: ") + *error, int(ui::MessageBar::Kind::Error));
            rebuildStats();
            updateRows();
        })
        .onFailed(quill::uiThread(), [this, alive, ticket](const std::exception& error) {
            // On failure loaded_ keeps its previous value, so updateRows keeps holding back the
            // filter if no load has ever succeeded.
            if (!alive || ticket != loadTicket_) return;
            loading_ = false;
            body_->setCurrentIndex(1);
            showMessage(QStringLiteral("Error loading data: ") + QString::fromUtf8(error.what()),
                        int(ui::MessageBar::Kind::Error));
        });
}

void ProductListScreen::handleTableChange(const QString& table, int rowCount)
{
    // Only changes that touched rows in one of the watched tables schedule a reload; a row count
    // of 0 or less is ignored.
    if (rowCount > 0 && reloadTables().contains(table)) scheduleSyncReload();
}

void ProductListScreen::setSyncBusy(bool busy)
{
    // A reload is scheduled once, when a sync run ends, meaning busy goes from true to false.
    const bool ended = syncBusy_ && !busy;
    syncBusy_ = busy;
    if (ended) scheduleSyncReload();
}

void ProductListScreen::scheduleSyncReload()
{
    // Restarting syncTimer_ merges a burst of changes into one silent reload. A pending search is
    // cancelled because the reload replaces it. Narrow windows skip this entirely.
    if (isNarrow()) return;
    searchTimer_->stop();
    syncTimer_->start();
}

void ProductListScreen::rebuildScopeButton()
{
    // The button is shown only when no depot is fixed for the session and at least two depots can
    // be picked. Its label reads All Depots, the selected depot's name or Depot, elided to 160 px.
    // A fresh menu is built on every call, and the old one is deleted later.
    DepotProvider& depots = providers().depotProvider();
    const QList<Depot> selectable = depots.selectableDepots();
    const bool shown = !depots.scopedDepotId() && selectable.size() >= 2;
    scopeButton_->setVisible(shown);
    if (!shown) return;
    const bool all = providers().productProvider().allDepots();
    QString label = tr3(QStringLiteral("Dépôt"), QStringLiteral("Depot"), QStringLiteral("مستودع"));
    if (all) label = tr3(QStringLiteral("Tous les dépôts"), QStringLiteral("All Depots"), QStringLiteral("جميع المستودعات"));
    else if (const auto& selected = depots.selectedDepot()) label = selected->name;
    scopeButton_->setText(QFontMetrics(scopeButton_->font()).elidedText(label, Qt::ElideRight, 160));
    auto* menu = new QMenu(scopeButton_);
    QAction* everything = menu->addAction(
        tr3(QStringLiteral("Tous les dépôts"), QStringLiteral("All Depots"), QStringLiteral("جميع المستودعات")));
    everything->setCheckable(true);
    everything->setChecked(all);
    connect(everything, &QAction::triggered, this, [this] { selectScope(std::nullopt); });
    menu->addSeparator();
    for (const Depot& depot : selectable) {
        QAction* entry = menu->addAction(depot.name);
        entry->setCheckable(true);
        entry->setChecked(!all && depots.selectedDepot() && depots.selectedDepot()->id == depot.id);
        const qint64 id = depot.id;
        connect(entry, &QAction::triggered, this, [this, id] { selectScope(id); });
    }
    if (QMenu* old = scopeButton_->menu()) old->deleteLater();
    scopeButton_->setMenu(menu);
}

void ProductListScreen::selectScope(std::optional<qint64> depotId)
{
    // A picked depot becomes the current depot first; nullopt stands for all depots and makes the
    // provider's second argument true. An id that is not among the selectable depots changes
    // nothing but still reloads. After the load, the button and the rows refresh.
    DepotProvider& depots = providers().depotProvider();
    if (depotId) {
        for (const Depot& depot : depots.selectableDepots())
            if (depot.id == *depotId) depots.setCurrentDepot(depot);
    }
    QPointer<ProductListScreen> alive(this);
    providers().productProvider().loadProducts(&depots, !depotId.has_value()).then(quill::uiThread(), [this, alive] {
        if (!alive) return;
        rebuildScopeButton();
        updateRows();
    });
}

void ProductListScreen::rebuildCategoryBox()
{
    // The box is hidden when there are no categories. Signals are blocked while it is refilled, so
    // clearing it does not fire activated. The first item, All, carries -1, and the filter's
    // category is reselected, or All when that category is gone.
    const QList<Category>& categories = providers().categoryProvider().categories();
    categoryBox_->setVisible(!categories.isEmpty());
    const QSignalBlocker block(categoryBox_);
    categoryBox_->clear();
    categoryBox_->addItem(ui::icon(ui::Icon::category, AppTheme::current().primary, 18),
                          tr3(QStringLiteral("Tous"), QStringLiteral("All"), QStringLiteral("الكل")), qint64(-1));
    for (const Category& c : categories) categoryBox_->addItem(c.name, c.id);
    const int at = categoryBox_->findData(filter_.categoryId);
    categoryBox_->setCurrentIndex(at >= 0 ? at : 0);
}

void ProductListScreen::initColumns()
{
    // Gives the model the columns for the user's role, then moves each header section to its place
    // in the saved order and applies the hidden flags and spec widths. The actions column is never
    // hidden and gets 7 * 30 + 20 = 230 px. applyingLayout_ is set for the whole pass, so these
    // moves are not captured as user changes.
    const bool cashier = isCashier();
    const QStringList built = productgrid::builtKeys(cashier);
    model_->setColumns(built);
    applyingLayout_ = true;
    QHeaderView* header = grid_->horizontalHeader();
    const QStringList ordered = productgrid::orderedColumns(built, layout_.order, cashier);
    for (int visual = 0; visual < ordered.size(); ++visual) {
        const int logical = model_->columnOf(ordered.at(visual));
        header->moveSection(header->visualIndex(logical), visual);
    }
    for (int logical = 0; logical < built.size(); ++logical) {
        const QString& key = built.at(logical);
        grid_->setColumnHidden(logical, key != productgrid::kActions && layout_.isHidden(key));
        if (const productgrid::ColumnSpec* spec = productgrid::spec(key); spec && spec->width > 0)
            grid_->setColumnWidth(logical, spec->width);
    }
    const int actions = model_->columnOf(productgrid::kActions);
    header->setMinimumSectionSize(40);
    grid_->setColumnWidth(actions, 7 * 30 + 20);
    applyingLayout_ = false;
}

void ProductListScreen::applyLayout(const productgrid::Layout& layout)
{
    // A layout from the configurator is stored first, then the columns are rebuilt from it.
    layout_ = layout;
    productgrid::saveLayout(layout_);
    initColumns();
}

void ProductListScreen::scheduleLayoutCapture()
{
    layoutTimer_->start();
}

void ProductListScreen::captureLayout()
{
    // Reads the header in visual order into order and hidden lists, skipping the actions column
    // and unknown keys, and saves only when the result differs from layout_. Nothing happens
    // before the columns exist.
    QHeaderView* header = grid_->horizontalHeader();
    if (model_->columnCount() == 0) return;
    productgrid::Layout next;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const QString key = model_->columns().value(logical);
        if (key.isEmpty() || key == productgrid::kActions) continue;
        next.order << key;
        if (header->isSectionHidden(logical)) next.hidden << key;
    }
    if (next == layout_) return;
    layout_ = next;
    productgrid::saveLayout(layout_);
}

void ProductListScreen::showMessage(const QString& text, int kind, int ms)
{
    ui::MessageBar::show(this, text, ui::MessageBar::Kind(kind), ms);
}

int ProductListScreen::execDialog(QDialog* dialog)
{
    // Every dialog is announced through dialogOpened before it runs modally; exec's result is
    // returned.
    emit dialogOpened(dialog);
    return dialog->exec();
}

void ProductListScreen::showColumnConfigurator()
{
    ColumnConfiguratorDialog dialog(layout_, isCashier(), this);
    if (execDialog(&dialog) == QDialog::Accepted) applyLayout(dialog.result());
}

void ProductListScreen::showFilterDialog()
{
    // The dialog's callback copies only the stock and expiry parts into filter_, keeping the
    // search and the category. The rows refresh once after the dialog closes, whether it was
    // accepted or not.
    ProductFilterDialog dialog(filter_, [this](const ProductListFilter& changed) {
        ProductListFilter next = filter_;
        next.lowStock = changed.lowStock;
        next.outOfStock = changed.outOfStock;
        next.expiryBefore = changed.expiryBefore;
        filter_ = next;
    }, this);
    execDialog(&dialog);
    updateRows();
}

void ProductListScreen::showSavedViewsDialog()
{
    // The current filter goes in as the view to save, and a chosen view replaces the whole filter.
    SavedViewsDialog dialog(filter_.toSavedView(), this);
    if (execDialog(&dialog) == QDialog::Accepted && dialog.chosen()) applySavedView(*dialog.chosen());
}

void ProductListScreen::showInactiveProducts()
{
    InactiveProductsDialog dialog(this);
    execDialog(&dialog);
}

void ProductListScreen::toggleFavorable(int row)
{
    const Product product = model_->productAt(row);
    QPointer<ProductListScreen> alive(this);
    // After the provider flips the flag, the list reloads silently and a short message states the
    // new state.
    providers().productProvider().toggleFavorable(&providers().depotProvider(), product)
        .then(quill::uiThread(), [this, alive](bool now) {
            if (!alive) return;
            loadData(true);
            showMessage(now ? tr3(QStringLiteral("Ajouté aux favoris"), QStringLiteral("Added to favorites"),
                                  QStringLiteral("تمت الإضافة إلى المفضلة"))
                            : tr3(QStringLiteral("Retiré des favoris"), QStringLiteral("Removed from favorites"),
                                  QStringLiteral("تمت الإزالة من المفضلة")),
                        int(ui::MessageBar::Kind::Info), 2000);
        })
        .onFailed(quill::uiThread(), [this, alive](const std::exception& error) {
            if (alive)
                showMessage(tr3(QStringLiteral("Erreur lors de l'enregistrement du produit : "),
                                QStringLiteral("Error saving product: "), QStringLiteral("خطأ في حفظ المنتج: "))
                                + QString::fromUtf8(error.what()),
                            int(ui::MessageBar::Kind::Info));
        });
}

void ProductListScreen::openDetails(qint64 productId)
{
    auto* details = new ProductDetailsScreen(productId);
    pages_->push(details);
}

void ProductListScreen::openForm(const Product* product)
{
    // A null pointer opens an empty form for a new product; otherwise a copy of the product is
    // edited. After a save, the list reloads, and a newly created product is sent on for label
    // printing.
    auto* form = new ProductFormScreen(product ? std::optional<Product>(*product) : std::nullopt);
    QPointer<ProductListScreen> alive(this);
    connect(form, &ProductFormScreen::saved, this, [this, alive](bool isInsert, const Product& saved) {
        if (!alive) return;
        loadData();
        if (isInsert) emit labelPrintRequested(saved);
    });
    pages_->push(form);
}

void ProductListScreen::showAdjustStockDialog(int row)
{
    AdjustStockDialog dialog(model_->productAt(row), this);
    execDialog(&dialog);
    // The list reloads after the dialog closes, whatever was chosen in it.
    loadData();
}

void ProductListScreen::confirmDelete(qint64 productId)
{
    // Builds its own Cancel and Delete buttons; only a click on Delete goes ahead, and closing the
    // box any other way cancels.
    QMessageBox box(QMessageBox::Warning,
                    tr3(QStringLiteral("Confirmer la suppression"), QStringLiteral("Confirm Delete"), QStringLiteral("تأكيد الحذف")),
                    tr3(QStringLiteral("Êtes-vous sûr de vouloir supprimer ce produit ?"),
                        QStringLiteral("Are you sure you want to delete this product?"),
                        QStringLiteral("هل أنت متأكد من رغبتك في حذف هذا المنتج؟")),
                    QMessageBox::NoButton, this);
    box.addButton(tr3(QStringLiteral("Annuler"), QStringLiteral("Cancel"), QStringLiteral("إلغاء")), QMessageBox::RejectRole);
    QPushButton* yes = box.addButton(tr3(QStringLiteral("Supprimer"), QStringLiteral("Delete"), QStringLiteral("حذف")),
                                     QMessageBox::AcceptRole);
    yes->setStyleSheet(QStringLiteral("background:%1;color:white;").arg(AppTheme::current().error.name()));
    execDialog(&box);
    if (box.clickedButton() != yes) return;
    QPointer<ProductListScreen> alive(this);
    providers().productProvider().deleteProduct(&providers().depotProvider(), productId)
        .then(quill::uiThread(), [this, alive](bool deleted) {
            if (!alive) return;
            updateRows();
            // A product other records still name is only deactivated: say so.
            showMessage(deleted ? QStringLiteral("Product deleted")
                                : QStringLiteral("Product deactivated: other records still refer to it"),
                        int(ui::MessageBar::Kind::Success), 4000);
        })
        .onFailed(quill::uiThread(), [this, alive](const std::exception& error) {
            if (alive) showMessage(QStringLiteral("Error: ") + QString::fromUtf8(error.what()), int(ui::MessageBar::Kind::Error));
        });
}

void ProductListScreen::resizeEvent(QResizeEvent* event)
{
    // Only the base behaviour runs; isNarrow reads the window width whenever it is asked.
    QWidget::resizeEvent(event);
}
