/*
 * Builds the production screen on top of a ProductionProvider member: a header with refresh and
 * create actions, an error banner, a grid of metric cards, a search field, four tabbed card lists
 * that each fall back to an empty state, a loading page and a floating order button. The screen
 * holds no data of its own; every changed() from the provider runs refresh(), which reapplies
 * permissions, the saving state, the banner, metric values, the loading page and the empty states.
 * The first load is queued to run once construction has returned. Each create or complete dialog
 * is an ActionDialog run with exec(): its confirm button starts a provider action, the action's
 * future closes the dialog, and the outcome is then shown in a message bar.
 */
#include "features/production/screens/production_screen.h"

#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "core/utils/worker_task.h"
#include "features/auth/providers/user_provider.h"
#include "features/depot/providers/depot_provider.h"
#include "features/production/widgets/production_delegates.h"
#include "features/production/widgets/production_widgets.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/message_bar.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace productionui;

namespace {

// Returns the depot chosen in the depot provider. It falls back to 1, the provider's own default
// depot id, both when no depot is selected and when the lookup throws anything.
qint64 currentDepotId()
{
    try {
        const auto depot = AppProviders::instance().depotProvider().currentDepot();
        return depot ? depot->id : 1;
    } catch (...) {
        return 1;
    }
}

// Index 0 to 2 name the first three tabs. Any other index, including a negative one, gives the
// history title. The order has to match the model, delegate and empty-state arrays in the
// constructor and kTabGlyphs.
QString tabTitle(int tab)
{
    switch (tab) {
    case 0: return tr3("Recettes", "Recipes", "الوصفات");
    case 1: return tr3("Ordres", "Orders", "الأوامر");
    case 2: return tr3("Matières", "Materials", "المواد");
    default: return tr3("Historique", "History", "السجل");
    }
}

// Indexed by tab number in applyStyle, in the same order as tabTitle; its four entries cover the
// four tabs the constructor adds.
const ui::Icon kTabGlyphs[] = {ui::Icon::recipe, ui::Icon::order, ui::Icon::inventory, ui::Icon::history};

QString cancelText() { return tr3("Annuler", "Cancel", "إلغاء"); }

// A list of cards, with room under the last one for the floating button.
class CardList : public QListView
{
public:
    // The list is for display only: no selection, no editing and no keyboard focus. Clicks on card
    // buttons are left to the delegates.
    explicit CardList(QWidget* parent) : QListView(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setSelectionMode(QAbstractItemView::NoSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setFocusPolicy(Qt::NoFocus);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setResizeMode(QListView::Adjust);
        setUniformItemSizes(false);
        // Thousands of cards are laid out a batch at a time, between events.
        setLayoutMode(QListView::Batched);
        // Each batched layout pass places 200 items before returning to the event loop.
        setBatchSize(200);
        setMouseTracking(true);
        setViewportMargins(0, 4, 0, 0);
        // The viewport does not fill itself and Base is transparent, so the screen's background
        // shows between the cards the delegates paint.
        viewport()->setAutoFillBackground(false);
        QPalette pal = palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        setPalette(pal);
    }

protected:
    // After the base class sets the scroll range, 88 px are added so the last card can scroll
    // clear of the floating button; a maximum of 500 becomes 588. The extra room is only added
    // when the list already scrolls, so a list that fits keeps a zero maximum and shows no scroll
    // bar.
    void updateGeometries() override
    {
        QListView::updateGeometries();
        QScrollBar* bar = verticalScrollBar();
        if (bar->maximum() > 0) bar->setMaximum(bar->maximum() + 88);
    }
};

// A dialog whose confirm button runs an action of the state holder: the
// button and Cancel stay disabled until the action ends, and only then does
// the dialog close, with the action's outcome.
class ActionDialog : public QDialog
{
public:
    using QDialog::QDialog;

    // While an action is running, Escape, the window close button and the Cancel button, which is
    // wired to reject, all do nothing.
    void reject() override
    {
        if (!busy_) QDialog::reject();
    }

    // Disables the confirm button and the button named "cancel", which is the name
    // addDialogActions gives it. The continuation is scheduled with quill::uiThread(). The
    // QPointer makes it do nothing if the dialog was destroyed before the future ended. It always
    // closes through QDialog::accept, on failure too, so callers must check ran() and failure()
    // rather than the exec() result. The buttons are not re-enabled because the dialog closes.
    void run(QPushButton* confirm, QFuture<std::optional<QString>> action)
    {
        busy_ = true;
        confirm->setEnabled(false);
        if (auto* cancel = findChild<QPushButton*>(QStringLiteral("cancel"))) cancel->setEnabled(false);
        action.then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](std::optional<QString> failure) {
            if (!alive) return;
            busy_ = false;
            ran_ = true;
            failure_ = std::move(failure);
            QDialog::accept();
        });
    }

    // busy() is true from run() until its future ends. ran() becomes true only when that future
    // ends, so a dialog closed with Cancel reports false.
    bool busy() const { return busy_; }
    bool ran() const { return ran_; }
    const std::optional<QString>& failure() const { return failure_; }

private:
    bool busy_ = false;
    bool ran_ = false;
    std::optional<QString> failure_;
};

// Creates the dialog, puts its title at the top of the layout, and hands the layout back through
// body. The width is the requested width capped to the parent window's width minus 32. When that
// room is 320 px or less, the requested width is used unchanged. For example, a 600 px window and
// 760 requested gives 568, while a 300 px window keeps 760. Callers own the returned dialog and
// wrap it in a unique_ptr.
ActionDialog* makeDialog(QWidget* parent, const QString& title, int width, QVBoxLayout*& body)
{
    auto* dialog = new ActionDialog(parent);
    dialog->setWindowTitle(title);
    const int room = parent->window()->width() - 32;
    dialog->setFixedWidth(room > 320 ? qMin(width, room) : width);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(16);
    layout->addWidget(titleLabel(title, 20, dialog));
    body = layout;
    return dialog;
}

// Appends the button row: a stretch, then Cancel, then the confirm button, so both sit at the
// trailing edge. Cancel is not auto-default, which makes Enter press the confirm button. The
// confirm button is returned unconnected for the caller to wire up. cancelOut is only written when
// given.
QPushButton* addDialogActions(QDialog* dialog, QVBoxLayout* layout, const QString& confirm, QPushButton** cancelOut = nullptr)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch();
    auto* cancel = new QPushButton(cancelText(), dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    styleText(cancel);
    auto* ok = new QPushButton(confirm, dialog);
    ok->setDefault(true);
    styleFilled(ok);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(cancel);
    row->addWidget(ok);
    layout->addLayout(row);
    if (cancelOut) *cancelOut = cancel;
    return ok;
}

// Limits the editor's height to between minLines and maxLines font lines plus 22 px. With a 17 px
// line spacing and 2 to 4 lines, that is 56 to 90 px. Tab moves focus instead of inserting a tab
// character.
QPlainTextEdit* notesEdit(QWidget* parent, int minLines, int maxLines)
{
    auto* notes = new QPlainTextEdit(parent);
    notes->setObjectName(QStringLiteral("notes"));
    notes->setTabChangesFocus(true);
    const int line = notes->fontMetrics().lineSpacing();
    notes->setMinimumHeight(line * minLines + 22);
    notes->setMaximumHeight(line * maxLines + 22);
    return notes;
}

// A drop-down that draws its own chevron at the trailing edge.
class ChoiceBox : public QComboBox
{
public:
    // Hides the native arrow image and puts a 26 px drop-down area on the trailing side. The side
    // is chosen from the application's layout direction at the time the box is constructed.
    ChoiceBox()
    {
        setStyleSheet(QStringLiteral("QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center %1;"
                                     " border: none; width: 26px; } QComboBox::down-arrow { image: none; }")
                          .arg(QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("left")
                                                                                    : QStringLiteral("right")));
    }

protected:
    // Draws a chevron 10 px wide and 5 px tall, centred 16 px in from the trailing edge. That edge
    // is chosen from the widget's own layout direction each time it paints.
    void paintEvent(QPaintEvent* event) override
    {
        QComboBox::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(adaptiveMutedText(this), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const qreal x = layoutDirection() == Qt::RightToLeft ? 16 : width() - 16;
        const qreal y = height() / 2.0;
        p.drawPolyline(QPolygonF({QPointF(x - 5, y - 2.5), QPointF(x, y + 2.5), QPointF(x + 5, y - 2.5)}));
    }
};

// Returned without a parent; it gets one when the caller places it in a widget's layout.
QComboBox* comboBox(const char* name)
{
    auto* combo = new ChoiceBox;
    combo->setObjectName(QLatin1String(name));
    return combo;
}

// Empties the layout from the front until takeAt returns null. Each item's widget is deleted, and
// deleting a null widget does nothing. Nested layouts are emptied recursively before their item,
// which is the layout itself, is deleted. Spacers and stretches are removed as well.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        if (QLayout* l = item->layout()) clearLayout(l);
        delete item;
    }
}

}  // namespace

// Widgets are stacked in this order: header, banner, overview, search, tabs, then the body, which
// takes all remaining height.
ProductionScreen::ProductionScreen(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 0);
    layout->setSpacing(16);
    buildHeader(layout);

    banner_ = new ErrorBanner(this);
    // Retry reloads whichever depot the provider last loaded.
    connect(banner_, &ErrorBanner::retryRequested, this, [this] { provider_.load(provider_.depotId()); });
    layout->addWidget(banner_);

    overview_ = new QWidget(this);
    overviewGrid_ = new QGridLayout(overview_);
    overviewGrid_->setContentsMargins(0, 0, 0, 0);
    overviewGrid_->setSpacing(12);
    layout->addWidget(overview_);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("search"));
    search_->setClearButtonEnabled(true);
    search_->setPlaceholderText(tr3("Rechercher des recettes, produits finis, ordres ou types d'atelier",
                                    "Search recipes, finished products, orders or workshop types",
                                    "ابحث عن الوصفات أو المنتجات النهائية أو الأوامر أو نوع الورشة"));
    // Every keystroke goes straight to the provider. The recipe and order tabs show its search
    // proxies, so they re-filter as the user types.
    connect(search_, &QLineEdit::textChanged, &provider_, &ProductionProvider::updateSearch);
    layout->addWidget(search_);

    auto* tabsBox = new QVBoxLayout;
    tabsBox->setSpacing(0);
    tabBar_ = new QTabBar(this);
    tabBar_->setExpanding(false);
    tabBar_->setUsesScrollButtons(true);
    tabBar_->setDrawBase(false);
    tabBar_->setElideMode(Qt::ElideNone);
    for (int tab = 0; tab < 4; ++tab) tabBar_->addTab(tabTitle(tab));
    tabsBox->addWidget(tabBar_, 0, Qt::AlignLeft);
    // A one-pixel rule under the tab bar, drawn by filling with the palette's Window colour, which
    // applyStyle sets to the border colour.
    tabLine_ = new QWidget(this);
    tabLine_->setFixedHeight(1);
    tabLine_->setAutoFillBackground(true);
    tabsBox->addWidget(tabLine_);
    layout->addLayout(tabsBox);
    layout->setSpacing(16);

    // body_ has two pages: pages_ at index 0 and the spinner page at index 1. refresh() switches
    // between them with isLoading().
    body_ = new QStackedWidget(this);
    pages_ = new QStackedWidget(body_);
    recipeCards_ = new RecipeCardDelegate(provider_, this);
    orderCards_ = new OrderCardDelegate(provider_, this);
    // Reads the material row by index each time it paints. Materials flagged low get the warning
    // icon in red, and all others get the inventory icon in sky blue.
    auto* materialRows = new ListRowDelegate(
        [this](int row) {
            const MaterialRow& m = provider_.materialModel()->at(row);
            const bool low = m.isLow();
            return ListRowDelegate::Row{low ? ui::Icon::warning : ui::Icon::inventory,
                                        QColor(low ? colours::red : colours::sky),
                                        QColor(low ? colours::redSoft : colours::skySoft),
                                        m.name,
                                        QStringLiteral("%1 - %2").arg(m.sku, m.unitType),
                                        QStringLiteral("%1 %2").arg(quantity(m.stock), m.unitType),
                                        money(m.purchasePrice)};
        },
        this);
    // Only the movement type "consumed" gets the remove icon in red. Every other type is shown as
    // an addition in green.
    auto* movementRows = new ListRowDelegate(
        [this](int row) {
            const ProductionMovement& m = provider_.movementModel()->at(row);
            const bool consumed = m.movementType == QLatin1String("consumed");
            return ListRowDelegate::Row{consumed ? ui::Icon::remove : ui::Icon::add,
                                        QColor(consumed ? colours::red : colours::green),
                                        QColor(consumed ? colours::redSoft : colours::greenSoft),
                                        m.productName,
                                        QStringLiteral("%1 - %2").arg(m.orderNumber, dateTime(m.date)),
                                        QStringLiteral("%1 %2").arg(quantity(m.quantity), m.unit),
                                        money(m.value)};
        },
        this);
    // These three arrays are indexed by tab. The recipe and order tabs show the provider's search
    // proxies, while materials and history show their models directly, so the search never filters
    // those two lists.
    QAbstractItemModel* models[] = {provider_.recipeResults(), provider_.orderResults(), provider_.materialModel(),
                                    provider_.movementModel()};
    QAbstractItemDelegate* delegates[] = {recipeCards_, orderCards_, materialRows, movementRows};
    const struct { ui::Icon glyph; QString title, hint; } empties[] = {
        {ui::Icon::recipe, tr3("Aucune recette de production", "No production recipes", "لا توجد وصفات إنتاج"),
         tr3("Créez une nomenclature pour les produits finis que vous fabriquez.",
             "Create a bill of materials for the finished products you manufacture.",
             "أنشئ قائمة مواد للمنتجات النهائية التي تقوم بتصنيعها.")},
        {ui::Icon::order, tr3("Aucun ordre de production", "No production orders", "لا توجد أوامر إنتاج"),
         tr3("Lancez un ordre depuis une recette pour consommer les matières et ajouter le stock fini.",
             "Launch a production order from a recipe to consume materials and add finished stock.",
             "ابدأ أمر إنتاج من وصفة لاستهلاك المواد وإضافة المخزون النهائي.")},
        {ui::Icon::inventory, tr3("Aucune matière", "No materials yet", "لا توجد مواد بعد"),
         tr3("Ajoutez les matières premières consommées pour fabriquer ce produit fini.",
             "Add the raw materials consumed to produce this finished product.",
             "أضف المواد الأولية المستهلكة لتصنيع هذا المنتج النهائي.")},
        {ui::Icon::history, tr3("Aucun historique de production", "No production history", "لا يوجد سجل إنتاج"),
         tr3("Les ordres terminés afficheront ici les consommations et entrées de produits finis.",
             "Completed orders will show material consumption and finished goods receipts here.",
             "ستظهر هنا الأوامر المكتملة مع استهلاك المواد وإدخال المنتجات النهائية.")},
    };
    // Each tab is a stack with the list at index 0 and its empty state at index 1. refresh() picks
    // the page from the shown model's row count.
    for (int tab = 0; tab < 4; ++tab) {
        auto* stack = new QStackedWidget(pages_);
        stack->setObjectName(QStringLiteral("tab%1").arg(tab));
        auto* view = new CardList(stack);
        view->setObjectName(QStringLiteral("list%1").arg(tab));
        view->setModel(models[tab]);
        view->setItemDelegate(delegates[tab]);
        stack->addWidget(view);
        auto* empty = new QWidget(stack);
        empty->setObjectName(QStringLiteral("empty%1").arg(tab));
        auto* emptyBox = new QVBoxLayout(empty);
        emptyBox->setContentsMargins(0, 4, 10, 0);
        emptyBox->addWidget(emptyState(empties[tab].glyph, empties[tab].title, empties[tab].hint, empty), 0,
                            Qt::AlignHCenter | Qt::AlignTop);
        emptyBox->addStretch();
        stack->addWidget(empty);
        // views_ and tabStacks_ are indexed by tab; refresh() and cardButtonRect() depend on this
        // order.
        views_ << view;
        tabStacks_ << stack;
        pages_->addWidget(stack);
    }
    // The card buttons open their dialog once the click has been handled.
    connect(recipeCards_, &ProductionCardDelegate::buttonClicked, this, [this](int row) {
        // Rows outside the model are ignored. The recipe is copied into the deferred call, so the
        // dialog does not depend on the model row still existing.
        if (row < 0 || row >= provider_.recipeModel()->rowCount()) return;
        const ProductionRecipe recipe = provider_.recipeModel()->at(row);
        QTimer::singleShot(0, this, [this, recipe] { showOrderDialog(recipe); });
    });
    connect(orderCards_, &ProductionCardDelegate::buttonClicked, this, [this](int row) {
        if (row < 0 || row >= provider_.orderModel()->rowCount()) return;
        const ProductionOrder order = provider_.orderModel()->at(row);
        QTimer::singleShot(0, this, [this, order] { completeOrder(order); });
    });
    // Restyling after a tab switch recolours the tab icons so the current tab is the one drawn in
    // the primary colour.
    connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
        pages_->setCurrentIndex(index);
        applyStyle();
    });
    body_->addWidget(pages_);
    auto* loading = new QWidget(body_);
    auto* loadingBox = new QVBoxLayout(loading);
    auto* spinner = loadingSpinner(loading);
    spinner->setObjectName(QStringLiteral("loading"));
    loadingBox->addWidget(spinner, 0, Qt::AlignCenter);
    body_->addWidget(loading);
    layout->addWidget(body_, 1);

    // Parented to the screen but kept out of every layout; placeFloatingButton positions it by
    // hand over the lists.
    fab_ = new QPushButton(tr3("Ordre de production", "Production order", "أمر إنتاج"), this);
    fab_->setObjectName(QStringLiteral("floatingOrder"));
    connect(fab_, &QPushButton::clicked, this, [this] { showOrderDialog(); });

    // The first refresh shows the empty state before any data has arrived. The depot id is read
    // now, but the load waits until construction has returned.
    connect(&provider_, &ProductionProvider::changed, this, &ProductionScreen::refresh);
    applyStyle();
    refresh();
    const qint64 depotId = currentDepotId();
    QTimer::singleShot(0, this, [this, depotId] { provider_.load(depotId); });
}

// headerRow_ is a plain QBoxLayout so updateLayoutMode can switch it between a row and a column.
void ProductionScreen::buildHeader(QVBoxLayout* layout)
{
    headerRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
    headerRow_->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(14);
    headerBadge_ = new ui::IconBadge(ui::Icon::factoryFilled, palette().color(QPalette::Highlight),
                                     withOpacity(palette().color(QPalette::Highlight), 0.12), 48, this);
    titleRow->addWidget(headerBadge_, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(titleLabel(tr3("Gestion de production", "Production management", "إدارة الإنتاج"), 22, this));
    subtitle_ = mutedLabel(
        tr3("Fabriquez des produits finis à partir de matières premières avec recettes, ordres, mouvements de stock et rentabilité.",
            "Manufacture finished goods from raw materials with recipes, orders, stock moves and profitability.",
            "صنّع المنتجات النهائية من المواد الأولية باستخدام الوصفات وأوامر الإنتاج وحركات المخزون وحساب الربحية."),
        this, 14);
    titles->addWidget(subtitle_);
    titleRow->addLayout(titles, 1);
    headerRow_->addLayout(titleRow, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    refresh_ = new QToolButton(this);
    refresh_->setObjectName(QStringLiteral("refresh"));
    refresh_->setToolTip(tr3("Actualise", "Refresh", "تحديث"));
    refresh_->setAutoRaise(true);
    refresh_->setIconSize(QSize(22, 22));
    refresh_->setFixedSize(40, 40);
    // Like the banner's Retry, this reloads the provider's current depot without asking the depot
    // provider again.
    connect(refresh_, &QToolButton::clicked, this, [this] { provider_.load(provider_.depotId()); });
    actions->addWidget(refresh_);
    newRecipe_ = new QPushButton(tr3("Nouvelle recette", "New recipe", "وصفة جديدة"), this);
    newRecipe_->setObjectName(QStringLiteral("newRecipe"));
    newOrder_ = new QPushButton(tr3("Ordre de production", "Production order", "أمر إنتاج"), this);
    newOrder_->setObjectName(QStringLiteral("newOrder"));
    connect(newRecipe_, &QPushButton::clicked, this, &ProductionScreen::showRecipeDialog);
    connect(newOrder_, &QPushButton::clicked, this, [this] { showOrderDialog(); });
    actions->addWidget(newRecipe_);
    actions->addWidget(newOrder_);
    actions->addStretch();
    headerRow_->addLayout(actions);
    layout->addLayout(headerRow_);
}

// Every colour comes from the current palette, so this runs again after palette and direction
// changes. styling_ blocks re-entry, and changeEvent ignores events that arrive while it is set.
void ProductionScreen::applyStyle()
{
    if (styling_) return;
    styling_ = true;
    const QColor primary = palette().color(QPalette::Highlight);
    const QColor muted = adaptiveMutedText(this);
    QPalette sub = subtitle_->palette();
    sub.setColor(QPalette::WindowText, muted);
    subtitle_->setPalette(sub);
    refresh_->setIcon(ui::icon(ui::Icon::refresh, palette().color(QPalette::WindowText), 22));
    styleOutlined(newRecipe_);
    styleFilled(newOrder_);
    fab_->setIcon(ui::icon(ui::Icon::add, palette().color(QPalette::HighlightedText), 20));
    fab_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 16px;"
                                       " padding: 14px 22px; font-weight: bold; font-size: 14px; }"
                                       "QPushButton:hover { background: %3; }"
                                       "QPushButton:disabled { background: %4; color: %5; }")
                            .arg(cssColor(primary), cssColor(palette().color(QPalette::HighlightedText)), cssColor(primary.darker(110)),
                                 cssColor(adaptiveBorder(this)), cssColor(muted)));
    fab_->setCursor(Qt::PointingHandCursor);
    // The leading search action is created only once; later calls just replace its icon, so
    // restyling never adds a second icon.
    if (!searchIcon_) searchIcon_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
    searchIcon_->setIcon(ui::icon(ui::Icon::search, muted, 18));
    QPalette line = tabLine_->palette();
    line.setColor(QPalette::Window, adaptiveBorder(this));
    tabLine_->setPalette(line);
    tabBar_->setStyleSheet(QStringLiteral("QTabBar::tab { background: transparent; color: %1; border: none;"
                                          " border-bottom: 2px solid transparent; padding: 10px 18px;"
                                          " font-weight: bold; font-size: 14px; }"
                                          "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }"
                                          "QTabBar::tab:hover:!selected { background: %3; }")
                               .arg(cssColor(muted), cssColor(primary), cssColor(withOpacity(primary, 0.06))));
    tabBar_->setIconSize(QSize(18, 18));
    // The current tab's icon uses the primary colour and the others use the muted colour.
    for (int tab = 0; tab < tabBar_->count(); ++tab)
        tabBar_->setTabIcon(tab, ui::icon(kTabGlyphs[tab], tab == tabBar_->currentIndex() ? primary : muted, 18));
    styling_ = false;
}

// Controls whether the create buttons, the floating button and the card buttons are shown.
bool ProductionScreen::canAdjust() const
{
    return AppPermissionService::canAdjustInventory(AppProviders::instance().userProvider().currentUser());
}

// Measured on the top-level window rather than on this widget.
bool ProductionScreen::compact() const { return window()->width() < 900; }

// Trims the text and turns every comma into a dot, so "1,5" gives 1.5. "1,000,5" becomes "1.000.5"
// and gives nothing, as does empty text.
std::optional<double> ProductionScreen::parseDouble(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// Builds "BOM-" plus the digits of the millisecond count from the eighth digit on. For
// 1234567890123 that gives "BOM-890123"; if that code is taken, the next count gives "BOM-890124",
// and so on until an unused code is found. With a 13-digit count, the last six digits remain.
QString ProductionScreen::defaultRecipeCode(const QList<ProductionRecipe>& recipes, qint64 nowMs)
{
    QSet<QString> taken;
    for (const ProductionRecipe& r : recipes) taken.insert(r.code);
    for (qint64 n = nowMs;; ++n) {
        const QString code = QStringLiteral("BOM-") + QString::number(n).mid(7);
        if (!taken.contains(code)) return code;
    }
}

// The floating button is outside every layout, so it has to be moved by hand on each resize.
void ProductionScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateLayoutMode();
    placeFloatingButton();
}

// Several palette or direction events in a row queue only one restyle, because restylePending_
// stays set until the queued call runs. Rebuilding the overview recreates the metric cards with
// the new colours. The list viewports are repainted because the delegates paint from the palette.
void ProductionScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::LayoutDirectionChange) && !styling_
        && !restylePending_) {
        // Not while the application is still restyling its widgets.
        restylePending_ = true;
        QTimer::singleShot(0, this, [this] {
            restylePending_ = false;
            applyStyle();
            rebuildOverview();
            refresh();
            for (QListView* view : views_) view->viewport()->update();
        });
    }
}

void ProductionScreen::updateLayoutMode()
{
    const bool narrow = compact();
    headerRow_->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // The overview is rebuilt only when the column count for the window's width changes, not on
    // every resize.
    if (overviewColumnsForWidth(window()->width()) != overviewColumns_) rebuildOverview();
}

// Sizes the button to its text and places it 24 px from the bottom and from the trailing edge,
// which is the left edge in right-to-left layouts. It is then raised above the body.
void ProductionScreen::placeFloatingButton()
{
    fab_->adjustSize();
    const int margin = 24;
    const int x = layoutDirection() == Qt::RightToLeft ? margin : width() - fab_->width() - margin;
    fab_->move(x, height() - fab_->height() - margin);
    fab_->raise();
}

// Four metrics in a fixed order. rebuildOverview creates cards in this order and refresh() updates
// them by position. Completed output is shown with no decimals.
QList<MetricData> ProductionScreen::metrics() const
{
    return {
        {tr3("Ordres actifs", "Active orders", "الأوامر النشطة"), QString::number(provider_.activeOrderCount()),
         ui::Icon::play, palette().color(QPalette::Highlight)},
        {tr3("Ordres bloqués", "Blocked orders", "الأوامر المتوقفة"), QString::number(provider_.blockedOrderCount()),
         ui::Icon::block, QColor(colours::red)},
        {tr3("Production terminée", "Completed output", "الإنتاج المكتمل"),
         QString::number(provider_.completedOutput(), 'f', 0), ui::Icon::inventory, QColor(colours::green)},
        {tr3("Profit de production", "Production profit", "ربح الإنتاج"), money(provider_.completedProfit()),
         ui::Icon::trendingUp, QColor(colours::amber)},
    };
}

// Deletes every card and recreates them from fresh metrics. Card n goes to row n / columns and
// column n % columns, so four cards in three columns land at (0,0), (0,1), (0,2) and (1,0).
void ProductionScreen::rebuildOverview()
{
    overviewColumns_ = overviewColumnsForWidth(window()->width());
    clearLayout(overviewGrid_);
    metricCards_.clear();
    const QList<MetricData> cards = metrics();
    for (int n = 0; n < cards.size(); ++n) {
        auto* card = new MetricCard(cards.at(n), overview_);
        card->setObjectName(QStringLiteral("metric%1").arg(n));
        overviewGrid_->addWidget(card, n / overviewColumns_, n % overviewColumns_);
        metricCards_ << card;
    }
    // Only columns in use stretch. Columns left over from a wider layout get stretch 0 so they
    // take no space. Four columns are handled.
    for (int c = 0; c < 4; ++c) overviewGrid_->setColumnStretch(c, c < overviewColumns_ ? 1 : 0);
}

// Runs on every provider change and after each restyle. Without permission the action buttons are
// hidden; while an action is saving they stay visible but disabled.
void ProductionScreen::refresh()
{
    const bool permitted = canAdjust();
    const bool saving = provider_.isSaving();
    newRecipe_->setVisible(permitted);
    newOrder_->setVisible(permitted);
    fab_->setVisible(permitted);
    newRecipe_->setEnabled(!saving);
    newOrder_->setEnabled(!saving);
    fab_->setEnabled(!saving);
    banner_->setVisible(provider_.error().has_value());
    if (provider_.error()) banner_->setMessage(*provider_.error());

    const QList<MetricData> values = metrics();
    // On the first call no cards exist yet, so they are built here. After that, values are updated
    // in place.
    if (metricCards_.size() != values.size()) rebuildOverview();
    for (int n = 0; n < metricCards_.size(); ++n) metricCards_.at(n)->setValue(values.at(n).value);

    body_->setCurrentIndex(provider_.isLoading() ? 1 : 0);
    // Only the recipe delegate is checked, because both delegates are always set together.
    if (recipeCards_->permitted() != permitted) {
        // The buttons change the cards' layout.
        recipeCards_->setPermitted(permitted);
        orderCards_->setPermitted(permitted);
        views_.at(0)->doItemsLayout();
        views_.at(1)->doItemsLayout();
    }
    // The count comes from the model each view shows, so a search that matches nothing also
    // switches the recipe or order tab to its empty state.
    for (int tab = 0; tab < 4; ++tab)
        tabStacks_.at(tab)->setCurrentIndex(views_.at(tab)->model()->rowCount() > 0 ? 0 : 1);
    placeFloatingButton();
}

// Only tabs 0 and 1 have card buttons. The style option is filled the way the view would fill it,
// so the delegate computes the same rectangle it paints. The cast relies on the constructor having
// given those two tabs card delegates. An invalid row, another tab or a user without permission
// gives an empty rectangle.
QRect ProductionScreen::cardButtonRect(int tab, int row) const
{
    if (tab < 0 || tab > 1) return {};
    QListView* view = views_.at(tab);
    const QModelIndex index = view->model()->index(row, 0);
    if (!index.isValid()) return {};
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.font = view->font();
    option.widget = view;
    option.direction = view->layoutDirection();
    option.rect = view->visualRect(index);
    auto* delegate = static_cast<ProductionCardDelegate*>(view->itemDelegate());
    return delegate->permitted() ? delegate->buttonRect(option, index) : QRect();
}

void ProductionScreen::showBar(const QString& text, std::optional<QRgb> colour)
{
    // The bar takes the colour this screen gives for the outcome.
    if (colour)
        ui::MessageBar::show(this, text, QColor(*colour));
    else
        ui::MessageBar::show(this, text);
}

// The candidate list is captured when the dialog opens, so combo index n always maps to
// candidates[n]. The Add button simply accepts and no action runs, which is why reject keeps
// working. Cancelling, or accepting with no material selected, gives nothing back. Quantities that
// do not read as numbers become 0.
std::optional<RecipeComponentDraft> ProductionScreen::showMaterialDialog(QWidget* parent)
{
    const QList<Product> candidates = provider_.rawMaterialCandidates();
    QVBoxLayout* layout = nullptr;
    ActionDialog* dialog = makeDialog(parent, tr3("Ajouter matière", "Add material", "إضافة مادة"), 460, layout);
    // The dialog has a parent but is deleted on return through this owner, so the lambdas below
    // that capture locals by reference never outlive them.
    std::unique_ptr<QDialog> owner(dialog);
    auto* material = comboBox("material");
    for (const Product& p : candidates) material->addItem(QStringLiteral("%1 (%2)").arg(p.name, p.sku));
    layout->addWidget(captioned(tr3("Matière première", "Raw material", "مادة أولية"), material, -1, dialog));
    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(12);
    auto* perBatch = new DialogField(0, tr3("Quantité par lot", "Quantity per batch", "الكمية لكل دفعة"),
                                     QStringLiteral("1"), true, dialog);
    perBatch->edit()->setObjectName(QStringLiteral("perBatch"));
    auto* waste = new DialogField(0, tr3("Perte %", "Waste %", "نسبة الهدر %"), QStringLiteral("0"), true, dialog);
    waste->edit()->setObjectName(QStringLiteral("waste"));
    waste->setSuffix(QStringLiteral("%"));
    numbers->addWidget(perBatch, 1);
    numbers->addWidget(waste, 1);
    layout->addLayout(numbers);
    auto* notes = new DialogField(0, tr3("Notes", "Notes", "ملاحظات"), QString(), false, dialog);
    notes->edit()->setObjectName(QStringLiteral("notes"));
    layout->addWidget(notes);
    // Shows the selected material's unit after the quantity, and no unit when nothing is selected.
    auto unit = [&] {
        const int n = material->currentIndex();
        perBatch->setSuffix(n >= 0 ? candidates.at(n).unitType : QString());
    };
    connect(material, &QComboBox::currentIndexChanged, dialog, unit);
    unit();
    QPushButton* add = addDialogActions(dialog, layout, tr3("Ajouter", "Add", "إضافة"));
    add->setObjectName(QStringLiteral("add"));
    connect(add, &QPushButton::clicked, dialog, &QDialog::accept);
    // Emitted just before the modal loop starts, with the dialog already fully built.
    emit dialogOpened(dialog);
    if (dialog->exec() != QDialog::Accepted || material->currentIndex() < 0) return std::nullopt;
    return RecipeComponentDraft{candidates.at(material->currentIndex()), parseDouble(perBatch->edit()->text()).value_or(0),
                                parseDouble(waste->edit()->text()).value_or(0), notes->edit()->text().trimmed()};
}

// drafts lives on this stack frame and is captured by reference in the lambdas below. That holds
// because the dialog, and so every connection to it, is destroyed when this function returns.
void ProductionScreen::showRecipeDialog()
{
    const QString noProducts = tr3("Créez d'abord des produits pour les utiliser comme matières et produits finis.",
                                   "Create products first so they can be used as raw materials and finished goods.",
                                   "أنشئ المنتجات أولاً لاستخدامها كمواد أولية ومنتجات نهائية.");
    const QList<Product> finished = provider_.finishedProductCandidates();
    // Without a finished product a recipe cannot be saved: nothing to open.
    if (provider_.products().isEmpty() || finished.isEmpty()) {
        showBar(noProducts, std::nullopt);
        return;
    }
    const bool hasMaterials = !provider_.rawMaterialCandidates().isEmpty();
    QList<RecipeComponentDraft> drafts;
    QVBoxLayout* layout = nullptr;
    ActionDialog* dialog = makeDialog(this, tr3("Nouvelle recette", "New recipe", "وصفة جديدة"), 760, layout);
    std::unique_ptr<QDialog> owner(dialog);
    // A dialog 700 px or wider gets 220 px fields. A narrower one gives each field half of its
    // width after 48 px of margins and 12 px of spacing: a 568 px dialog gives (568 - 48 - 12) / 2
    // = 254.
    const int fieldWidth = dialog->width() >= 700 ? 220 : (dialog->width() - 48 - 12) / 2;

    auto* fields = new QWidget(dialog);
    auto* flow = new FlowLayout(fields, 12, 12);
    auto addField = [&](const QString& label, const QString& text, bool numeric, const char* name) {
        auto* f = new DialogField(fieldWidth, label, text, numeric, fields);
        f->edit()->setObjectName(QLatin1String(name));
        flow->addWidget(f);
        return f;
    };
    // The suggested code comes from the current time and is unique among the recipes already
    // loaded.
    DialogField* code = addField(tr3("Code recette", "Recipe code", "رمز الوصفة"),
                                 defaultRecipeCode(provider_.recipes(), QDateTime::currentMSecsSinceEpoch()), false, "code");
    DialogField* name = addField(tr3("Nom de la recette", "Recipe name", "اسم الوصفة"), QString(), false, "name");
    auto* product = comboBox("finishedProduct");
    for (const Product& p : finished) product->addItem(p.name);
    flow->addWidget(captioned(tr3("Produit fini", "Finished product", "منتج نهائي"), product, fieldWidth, fields));
    DialogField* output = addField(tr3("Quantité produite", "Output quantity", "كمية الإنتاج"), QStringLiteral("1"), true, "output");
    DialogField* workshop = addField(tr3("Type d'atelier", "Workshop type", "نوع الورشة"),
                                     tr3("Menuiserie / bois", "Woodworking / menuiserie", "نجارة / خشب"), false, "workshop");
    DialogField* labor = addField(tr3("Coût main-d'oeuvre", "Labor cost", "تكلفة اليد العاملة"), QStringLiteral("0"), true, "labor");
    DialogField* overhead = addField(tr3("Frais indirects", "Overhead cost", "المصاريف غير المباشرة"), QStringLiteral("0"), true, "overhead");
    DialogField* waste = addField(tr3("Perte %", "Waste %", "نسبة الهدر %"), QStringLiteral("0"), true, "waste");
    waste->setSuffix(QStringLiteral("%"));
    auto outputUnit = [&] {
        const int n = product->currentIndex();
        output->setSuffix(n >= 0 ? finished.at(n).unitType : QString());
    };
    connect(product, &QComboBox::currentIndexChanged, dialog, outputUnit);
    outputUnit();
    // The flow layout's height is fixed for the inner width, the dialog width minus the 24 px
    // margins on each side, so the fields do not collapse to a single row's height.
    fields->setMinimumHeight(flow->heightForWidth(dialog->width() - 48));
    layout->addWidget(fields);

    auto* bomRow = new QHBoxLayout;
    bomRow->addWidget(titleLabel(tr3("Nomenclature", "Bill of materials", "قائمة المواد"), 16, dialog), 1);
    auto* addMaterial = new QPushButton(ui::icon(ui::Icon::add, palette().color(QPalette::HighlightedText), 16),
                                        tr3("Ajouter matière", "Add material", "إضافة مادة"), dialog);
    addMaterial->setObjectName(QStringLiteral("addMaterial"));
    addMaterial->setAutoDefault(false);
    styleFilled(addMaterial);
    // With no raw material candidates, the button is disabled and its tooltip explains why.
    addMaterial->setEnabled(hasMaterials);
    if (!hasMaterials) addMaterial->setToolTip(noProducts);
    bomRow->addWidget(addMaterial);
    layout->addLayout(bomRow);

    auto* draftsArea = new QScrollArea(dialog);
    draftsArea->setFrameShape(QFrame::NoFrame);
    draftsArea->setWidgetResizable(true);
    draftsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    draftsArea->viewport()->setAutoFillBackground(false);
    draftsArea->setMaximumHeight(260);
    auto* draftsBox = new QWidget;
    draftsBox->setObjectName(QStringLiteral("drafts"));
    auto* draftRows = new QVBoxLayout(draftsBox);
    draftRows->setContentsMargins(0, 0, 0, 0);
    draftRows->setSpacing(8);
    draftsArea->setWidget(draftsBox);
    layout->addWidget(draftsArea);

    auto* notes = notesEdit(dialog, 2, 4);
    layout->addWidget(captioned(tr3("Notes", "Notes", "ملاحظات"), notes, -1, dialog));
    QPushButton* save = addDialogActions(dialog, layout, tr3("Enregistrer", "Save", "حفظ"));
    save->setObjectName(QStringLiteral("save"));

    // The rows are rebuilt from drafts on every change, so each remove button's index n always
    // matches the current list. It is a std::function so remove buttons can queue a copy of it.
    // Save needs at least one draft and no running action.
    std::function<void()> refreshDrafts = [&] {
        clearLayout(draftRows);
        if (drafts.isEmpty()) {
            draftRows->addWidget(emptyState(ui::Icon::layers, tr3("Aucune matière", "No materials yet", "لا توجد مواد بعد"),
                                                tr3("Ajoutez les matières premières consommées pour fabriquer ce produit fini.",
                                                    "Add the raw materials consumed to produce this finished product.",
                                                    "أضف المواد الأولية المستهلكة لتصنيع هذا المنتج النهائي."),
                                                draftsBox),
                                 0, Qt::AlignHCenter);
        }
        for (int n = 0; n < drafts.size(); ++n) {
            const RecipeComponentDraft& d = drafts.at(n);
            auto* row = new Panel(draftsBox, 10);
            row->setObjectName(QStringLiteral("draft"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(10, 8, 6, 8);
            line->setSpacing(10);
            auto* handle = new QLabel(row);
            handle->setPixmap(ui::pixmap(ui::Icon::dragHandle, adaptiveMutedText(this), 20, devicePixelRatioF()));
            line->addWidget(handle);
            auto* text = new QVBoxLayout;
            text->setSpacing(0);
            text->addWidget(titleLabel(d.product.name, 14, row));
            text->addWidget(mutedLabel(QStringLiteral("%1 %2 - %3%").arg(quantity(d.quantityPerBatch), d.product.unitType,
                                                                          QString::number(d.wastePercent, 'f', 1)),
                                       row));
            line->addLayout(text, 1);
            auto* remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("removeDraft"));
            remove->setAutoRaise(true);
            remove->setIcon(ui::icon(ui::Icon::trash, QColor(colours::red), 20));
            remove->setIconSize(QSize(20, 20));
            remove->setToolTip(AppLocalizations::of().remove());
            // The rebuild is deferred because it deletes this very button, which must not be
            // destroyed inside its own clicked signal.
            connect(remove, &QToolButton::clicked, dialog, [&, n] {
                drafts.removeAt(n);
                QTimer::singleShot(0, dialog, refreshDrafts);
            });
            line->addWidget(remove);
            draftRows->addWidget(row);
        }
        draftRows->addStretch();
        save->setEnabled(!provider_.isSaving() && !dialog->busy() && !drafts.isEmpty());
    };
    // Opens the material dialog over this one. Each accepted draft is appended, and a material
    // that is already listed is not merged.
    connect(addMaterial, &QPushButton::clicked, dialog, [&] {
        if (auto draft = showMaterialDialog(dialog)) {
            drafts << *draft;
            refreshDrafts();
        }
    });
    // Ignored while busy or with no finished product selected. An output that does not read as a
    // number becomes 1, and the other figures become 0. The dialog closes when the future ends,
    // whether the action succeeded or failed.
    connect(save, &QPushButton::clicked, dialog, [&] {
        if (product->currentIndex() < 0 || dialog->busy()) return;
        dialog->run(save, provider_.createRecipe(
                              code->edit()->text().trimmed(), name->edit()->text().trimmed(),
                              finished.at(product->currentIndex()), parseDouble(output->edit()->text()).value_or(1),
                              workshop->edit()->text().trimmed(), parseDouble(labor->edit()->text()).value_or(0),
                              parseDouble(overhead->edit()->text()).value_or(0),
                              parseDouble(waste->edit()->text()).value_or(0), notes->toPlainText().trimmed(), drafts));
    });
    refreshDrafts();
    emit dialogOpened(dialog);
    dialog->exec();
    // Nothing is shown when the dialog was cancelled. A failure shows its text in red, and success
    // shows in green.
    if (!dialog->ran()) return;
    const std::optional<QString> failure = dialog->failure();
    showBar(failure ? *failure : tr3("Recette de production créée.", "Production recipe created.", "تم إنشاء وصفة الإنتاج."),
            failure ? colours::red : colours::green);
}

void ProductionScreen::showOrderDialog(const std::optional<ProductionRecipe>& given)
{
    const QList<ProductionRecipe> recipes = provider_.recipes();
    if (recipes.isEmpty()) {
        showBar(tr3("Créez une recette avant d'ouvrir un ordre de production.",
                    "Create a recipe before opening a production order.", "أنشئ وصفة قبل فتح أمر إنتاج."),
                std::nullopt);
        return;
    }
    // Prefers the recipe passed in, then the provider's selected recipe, then the first recipe.
    ProductionRecipe recipe = given ? *given : provider_.selectedRecipe().value_or(recipes.first());
    QVBoxLayout* layout = nullptr;
    ActionDialog* dialog = makeDialog(this, tr3("Ordre de production", "Production order", "أمر إنتاج"), 580, layout);
    std::unique_ptr<QDialog> owner(dialog);
    auto* choice = comboBox("recipe");
    for (const ProductionRecipe& r : recipes) choice->addItem(QStringLiteral("%1 - %2").arg(r.code, r.name));
    // This runs before the combo's change handler is connected, so it does not overwrite the
    // planned quantity set below.
    for (int n = 0; n < recipes.size(); ++n) {
        if (recipes[n].id == recipe.id) choice->setCurrentIndex(n);
    }
    layout->addWidget(captioned(tr3("Recette", "Recipe", "الوصفة"), choice, -1, dialog));
    auto* planned = new DialogField(0, tr3("Quantité prévue", "Planned quantity", "الكمية المخططة"),
                                    QString::number(recipe.outputQuantity, 'f', 2), true, dialog);
    planned->edit()->setObjectName(QStringLiteral("planned"));
    planned->setSuffix(recipe.finishedProductUnit);
    layout->addWidget(planned);
    auto* notes = notesEdit(dialog, 2, 4);
    layout->addWidget(captioned(tr3("Notes", "Notes", "ملاحظات"), notes, -1, dialog));

    layout->addWidget(titleLabel(tr3("Besoins en matières", "Material requirements", "احتياجات المواد"), 16, dialog));
    auto* requirements = new Box(adaptiveMutedSurface(this), adaptiveBorder(this), 10, dialog);
    requirements->setObjectName(QStringLiteral("requirements"));
    auto* rows = new QVBoxLayout(requirements);
    rows->setContentsMargins(14, 10, 14, 10);
    rows->setSpacing(10);
    layout->addWidget(requirements);
    auto* pill = statusPill(QString(), QColor(colours::green), dialog);
    pill->setObjectName(QStringLiteral("pill"));
    layout->addWidget(pill, 0, Qt::AlignLeft);
    QPushButton* create = addDialogActions(dialog, layout, tr3("Créer", "Create", "إنشاء"));
    create->setObjectName(QStringLiteral("create"));
    // The saving state is read only once, when the dialog opens.
    create->setEnabled(!provider_.isSaving());

    // Text that does not read as a number, empty text included, falls back to the recipe's output
    // quantity.
    auto plannedQuantity = [&] { return parseDouble(planned->edit()->text()).value_or(recipe.outputQuantity); };
    // Rebuilds one row per requirement. The order is ready only when every requirement is
    // available, so a recipe with no components counts as ready.
    auto refresh = [&] {
        clearLayout(rows);
        bool ready = true;
        for (const MaterialRequirement& m : provider_.requirementsFor(recipe, plannedQuantity())) {
            ready = ready && m.isAvailable();
            auto* line = new QHBoxLayout;
            line->setSpacing(10);
            auto* icon = new QLabel(requirements);
            icon->setObjectName(m.isAvailable() ? QStringLiteral("available") : QStringLiteral("short"));
            icon->setPixmap(ui::pixmap(m.isAvailable() ? ui::Icon::checkCircle : ui::Icon::error,
                                       QColor(m.isAvailable() ? colours::green : colours::red), 20, devicePixelRatioF()));
            line->addWidget(icon, 0, Qt::AlignTop);
            auto* text = new QVBoxLayout;
            text->setSpacing(0);
            text->addWidget(titleLabel(m.component.rawProductName, 14, requirements));
            text->addWidget(mutedLabel(QStringLiteral("%1: %2 %3 - %4: %5")
                                           .arg(tr3("Requis", "Required", "المطلوب"), quantity(m.required),
                                                m.component.rawProductUnit, tr3("Disponible", "Available", "المتوفر"),
                                                quantity(m.available)),
                                       requirements));
            line->addLayout(text, 1);
            rows->addLayout(line);
        }
        pill->setPill(ready ? tr3("Prêt à produire", "Ready to produce", "جاهز للإنتاج")
                            : tr3("Bloqué par manque de stock", "Blocked by material shortage", "متوقف بسبب نقص المخزون"),
                      QColor(ready ? colours::green : colours::red));
    };
    connect(planned->edit(), &QLineEdit::textChanged, dialog, refresh);
    // Switching recipe resets the planned quantity to that recipe's output. The explicit refresh
    // also covers the case where the new text equals the old one, which setText does not report as
    // a change.
    connect(choice, &QComboBox::currentIndexChanged, dialog, [&](int index) {
        if (index < 0) return;
        recipe = recipes.at(index);
        planned->setSuffix(recipe.finishedProductUnit);
        planned->edit()->setText(QString::number(recipe.outputQuantity, 'f', 2));
        refresh();
    });
    refresh();
    // The status pill is for information only: Create stays enabled and sends the order even when
    // a material is short.
    connect(create, &QPushButton::clicked, dialog, [&] {
        if (!dialog->busy()) dialog->run(create, provider_.createOrder(notes->toPlainText().trimmed(), recipe, plannedQuantity()));
    });
    emit dialogOpened(dialog);
    dialog->exec();
    if (!dialog->ran()) return;
    const std::optional<QString> failure = dialog->failure();
    // Success is shown in blue here, unlike the green used for recipes and completions.
    showBar(failure ? *failure : tr3("Ordre de production créé.", "Production order created.", "تم إنشاء أمر الإنتاج."),
            failure ? colours::red : colours::blue);
}

// The produced quantity starts at the order's planned quantity with two decimals.
void ProductionScreen::completeOrder(const ProductionOrder& order)
{
    QVBoxLayout* layout = nullptr;
    ActionDialog* dialog = makeDialog(this, tr3("Terminer l'ordre de production", "Complete production order", "إكمال أمر الإنتاج"),
                                 440, layout);
    std::unique_ptr<QDialog> owner(dialog);
    auto* produced = new DialogField(0, tr3("Quantité réalisée", "Produced quantity", "الكمية المنتجة"),
                                     QString::number(order.plannedQuantity, 'f', 2), true, dialog);
    produced->edit()->setObjectName(QStringLiteral("produced"));
    produced->setSuffix(order.finishedProductUnit);
    layout->addWidget(produced);
    QPushButton* complete = addDialogActions(dialog, layout, tr3("Terminer", "Complete", "إكمال"));
    complete->setObjectName(QStringLiteral("confirm"));
    connect(complete, &QPushButton::clicked, dialog, [&] {
        if (dialog->busy()) return;
        // A quantity that does not read as a number cancels, without a message.
        const auto producedQuantity = parseDouble(produced->edit()->text());
        if (!producedQuantity) return dialog->reject();
        // The order is completed with the quantity typed, which may differ from the planned one.
        dialog->run(complete, provider_.completeOrder(order, *producedQuantity));
    });
    emit dialogOpened(dialog);
    dialog->exec();
    // A cancel, or the silent reject for unreadable text, leaves ran() false, so no message bar
    // appears.
    if (!dialog->ran()) return;
    const std::optional<QString> failure = dialog->failure();
    showBar(failure ? *failure
                    : tr3("Production terminée. Les matières ont été consommées et les produits finis ajoutés.",
                          "Production completed. Raw materials were consumed and finished goods were added.",
                          "اكتمل الإنتاج. تم استهلاك المواد وإضافة المنتجات النهائية."),
            failure ? colours::red : colours::green);
}
