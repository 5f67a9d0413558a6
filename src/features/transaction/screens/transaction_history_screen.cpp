/*
 * Shows the transaction history one page at a time, with filters, four summary figures and three
 * views (list, grid, table) that all share the provider's single model. Every filter control only
 * updates a member field and then calls applyFilter, which packs all fields into one Filter for
 * the TransactionHistoryProvider. The provider's changed signal drives refreshFromProvider, which
 * redraws the figures, the client selector, the content page and the pager. The width decides
 * which view is shown, whatever mode was chosen. Clicking a row loads its details asynchronously
 * and opens a details dialog, from which the return and payment dialogs open on freshly loaded
 * details.
 */
#include "features/transaction/screens/transaction_history_screen.h"

#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "core/utils/worker_task.h"
#include "features/auth/providers/user_provider.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/transaction/dialogs/transaction_history_dialogs.h"
#include "features/transaction/providers/transaction_history_provider.h"
#include "features/transaction/providers/transaction_provider.h"
#include "features/transaction/widgets/transaction_history_delegates.h"
#include "ui/routing/navigation_keys.h"
#include "ui/shell/app_navigator.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/spinner.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Colours of the metric cards and the filter chips; kGreen and kRed also colour a rising or
// falling trend.
const QColor kBlue(0x19, 0x76, 0xD2), kGreen(0x38, 0x8E, 0x3C), kPurple(0x7B, 0x1F, 0xA2), kOrange(0xF5, 0x7C, 0x00),
    kRed(0xD3, 0x2F, 0x2F);

// Page indices of content_; they must follow the order in which buildUi adds the busy, message and
// views pages.
enum Page { BusyPage, MessagePage, ViewsPage };

// A selected chip is filled with the colour and has bold white text. An unselected one is
// transparent, with text in the colour and a border at half opacity. The selected form uses %1
// twice, and one arg fills both.
QString chipStyle(const QColor& color, bool selected)
{
    return selected ? QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %1; border-radius: 14px; "
                                     "padding: 4px 12px; font-weight: 600; }")
                          .arg(color.name())
                    : QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                     "border-radius: 14px; padding: 4px 12px; }")
                          .arg(color.name(), cssColor(withOpacity(color, 0.5)));
}

// An auto-raised tool button with a 22-pixel icon in the theme's primary colour, used for every
// app-bar action.
QToolButton* toolButton(ui::Icon icon, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setIcon(ui::icon(icon, AppTheme::current().primary, 22));
    b->setIconSize(QSize(22, 22));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

}  // namespace

// The provider is owned by this screen and is built on the application-wide cash register
// provider.
TransactionHistoryScreen::TransactionHistoryScreen(bool embedded, QWidget* parent)
    : QWidget(parent),
      provider_(std::make_unique<TransactionHistoryProvider>(&AppProviders::instance().cashRegisterProvider()))
{
    setObjectName(QStringLiteral("transactionHistoryScreen"));
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    buildUi(embedded);
    // Connected before any load is requested, so the provider's first change already reaches the
    // widgets.
    connect(provider_.get(), &TransactionHistoryProvider::changed, this, &TransactionHistoryScreen::refreshFromProvider);
    // The first page after the first frame.
    QTimer::singleShot(0, this, [this] {
        // Sends the filter that the member fields hold at this point; applyFilter is also the only
        // path by which the provider gets a filter.
        applyFilter();
        provider_->loadClients();
    });
}

TransactionHistoryScreen::~TransactionHistoryScreen() = default;

// Returns a half-open range that ends at midnight tomorrow. "week" starts on Monday, because
// dayOfWeek is 1 for Monday: on a Thursday (4) the start is today.addDays(-3). "month" starts on
// the first of the month. Any other key, "today" included, gives today alone; "all" never gets
// here, since setQuickPeriod clears the range for it.
std::pair<QDateTime, QDateTime> TransactionHistoryScreen::quickPeriod(const QString& key, const QDateTime& now)
{
    const QDate today = now.date();
    const QDateTime tomorrow(today.addDays(1), QTime(0, 0));
    if (key == QLatin1String("week")) return {QDateTime(today.addDays(1 - today.dayOfWeek()), QTime(0, 0)), tomorrow};
    if (key == QLatin1String("month")) return {QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)), tomorrow};
    return {QDateTime(today, QTime(0, 0)), tomorrow};
}

// Accepts the two dates in either order. The end is exclusive, so picking the 3rd to the 5th gives
// [3rd 00:00, 6th 00:00), which keeps the whole last day.
std::pair<QDateTime, QDateTime> TransactionHistoryScreen::pickedRange(const QDate& start, const QDate& end)
{
    const QDate first = std::min(start, end), last = std::max(start, end);
    return {QDateTime(first, QTime(0, 0)), QDateTime(last.addDays(1), QTime(0, 0))};
}

// When embedded, no back button is built and back_ stays null, which showEvent checks. The three
// refresh calls at the end must come last, because they use the chips, metric labels, client box
// and pager built here.
void TransactionHistoryScreen::buildUi(bool embedded)
{
    const ThemeData& theme = AppTheme::current();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 8);
    outer->setSpacing(10);

    // App bar.
    auto* bar = new QHBoxLayout;
    if (!embedded) {
        auto* back = toolButton(ui::Icon::arrowBack, tr3("Retour", "Back", "رجوع"), this);
        back->setObjectName(QStringLiteral("backButton"));
        back_ = back;
        // Sets the icon again with the right-to-left flag, so the arrow is mirrored in Arabic.
        back->setIcon(ui::icon(ui::Icon::arrowBack, theme.primary, 22, AppLocalizations::of().isRightToLeft()));
        // Emits backRequested first, then pops the navigator only if it has a route to pop.
        connect(back, &QToolButton::clicked, this, [this] {
            emit backRequested();
            if (AppNavigator* navigator = navigatorOf(this); navigator && navigator->canPop()) navigator->pop();
        });
        bar->addWidget(back);
    }
    auto* title = new QLabel(tr3("Historique des transactions", "Transaction History", "سجل المعاملات"), this);
    QFont tf = title->font();
    tf.setPixelSize(22);
    tf.setBold(true);
    title->setFont(tf);
    bar->addWidget(title, 1);
    auto* refresh = toolButton(ui::Icon::refresh, tr3("Rafraîchir", "Refresh", "إعادة تحميل"), this);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    // Reloads the current page and the client list, which is kept apart from the page.
    connect(refresh, &QToolButton::clicked, this, [this] {
        provider_->reload();
        provider_->loadClients();
    });
    bar->addWidget(refresh);
    // Each button's index is the mode passed to setViewMode and also the page index in views_. The
    // order list, grid, table must match the order of the pages added below.
    const ui::Icon viewIcons[3] = {ui::Icon::order, ui::Icon::dashboard, ui::Icon::category};
    const QString viewTips[3] = {tr3("Liste", "List", "قائمة"), tr3("Grille", "Grid", "شبكة"), tr3("Tableau", "Table", "جدول")};
    for (int mode = 0; mode < 3; ++mode) {
        viewButtons_[mode] = toolButton(viewIcons[mode], viewTips[mode], this);
        viewButtons_[mode]->setObjectName(QStringLiteral("viewMode%1").arg(mode));
        viewButtons_[mode]->setCheckable(true);
        connect(viewButtons_[mode], &QToolButton::clicked, this, [this, mode] { setViewMode(mode); });
        bar->addWidget(viewButtons_[mode]);
    }
    filterButton_ = toolButton(ui::Icon::search, tr3("Filtres", "Filters", "الفلاتر"), this);
    filterButton_->setObjectName(QStringLiteral("filterButton"));
    filterButton_->setCheckable(true);
    // The panel starts hidden (see below), and the checkable button shows or hides it.
    connect(filterButton_, &QToolButton::toggled, this, [this](bool on) { filterPanel_->setVisible(on); });
    bar->addWidget(filterButton_);
    outer->addLayout(bar);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("historySearch"));
    search_->setPlaceholderText(tr3("Rechercher des transactions", "Search transactions", "البحث في المعاملات"));
    search_->setClearButtonEnabled(true);
    search_->addAction(ui::icon(ui::Icon::search, adaptiveMutedText(this), 18), QLineEdit::LeadingPosition);
    // Debounces the search: each keystroke restarts a 250 ms single-shot timer, so only a pause in
    // typing sends a filter.
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(250);
    connect(searchTimer_, &QTimer::timeout, this, &TransactionHistoryScreen::applyFilter);
    // qOverload<> selects the argument-less start(), which restarts the interval on each change.
    connect(search_, &QLineEdit::textChanged, searchTimer_, qOverload<>(&QTimer::start));
    outer->addWidget(search_);

    filterPanel_ = buildFilterPanel();
    filterPanel_->hide();
    outer->addWidget(filterPanel_);

    // The four figures, two by two.
    auto* metrics = new QGridLayout;
    metrics->setSpacing(12);
    // The first argument is the card's index; it picks the icon and the slot in metricValues_ and
    // metricTrends_ that refreshFromProvider writes.
    metrics->addWidget(buildMetricCard(0, tr3("Total des transactions", "Total Transactions", "إجمالي المعاملات"), kBlue), 0, 0);
    metrics->addWidget(buildMetricCard(1, tr3("Montant total", "Total Amount", "المبلغ الإجمالي"), kGreen), 0, 1);
    metrics->addWidget(buildMetricCard(2, tr3("Transaction moyenne", "Average Transaction", "متوسط المعاملة"), kPurple), 1, 0);
    metrics->addWidget(buildMetricCard(3, QStringLiteral("Total Debt"), kOrange), 1, 1);
    outer->addLayout(metrics);

    // Content.
    content_ = new QStackedWidget(this);
    auto* busy = new QWidget(content_);
    auto* busyLayout = new QVBoxLayout(busy);
    busyLayout->addStretch(1);
    busyLayout->addWidget(new ui::Spinner(36, busy), 0, Qt::AlignCenter);
    busyLayout->addStretch(1);
    content_->addWidget(busy);
    message_ = new ui::EmptyState(content_);
    message_->setObjectName(QStringLiteral("historyMessage"));
    content_->addWidget(message_);

    auto* viewsPage = new QWidget(content_);
    auto* viewsLayout = new QVBoxLayout(viewsPage);
    viewsLayout->setContentsMargins(0, 0, 0, 0);
    views_ = new QStackedWidget(viewsPage);
    // The list, the grid and the table all use this one model, so all three always show the same
    // page.
    TransactionHistoryModel* model = provider_->model();

    list_ = new QListView(views_);
    list_->setObjectName(QStringLiteral("historyList"));
    list_->setModel(model);
    list_->setItemDelegate(new TransactionCardDelegate(TransactionCardDelegate::Layout::List, list_));
    list_->setMouseTracking(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Uniform sizes let the list take every row's height from one row instead of measuring each.
    list_->setUniformItemSizes(true);
    views_->addWidget(list_);

    grid_ = new QListView(views_);
    grid_->setObjectName(QStringLiteral("historyGrid"));
    grid_->setModel(model);
    // Kept in a field so layoutGrid can pass it the cell size it computes from the width.
    gridDelegate_ = new TransactionCardDelegate(TransactionCardDelegate::Layout::Grid, grid_);
    grid_->setItemDelegate(gridDelegate_);
    // Icon mode with static movement, Adjust, wrapping and left-to-right flow makes the cards
    // reflow into rows whenever the viewport width changes.
    grid_->setViewMode(QListView::IconMode);
    grid_->setMovement(QListView::Static);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setWrapping(true);
    grid_->setFlow(QListView::LeftToRight);
    grid_->setUniformItemSizes(true);
    grid_->setMouseTracking(true);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    views_->addWidget(grid_);

    auto* tableCard = new QFrame(views_);
    tableCard->setObjectName(QStringLiteral("historyTableCard"));
    tableCard->setStyleSheet(QStringLiteral("QFrame#historyTableCard { background: palette(base); border: 1px solid %1; "
                                            "border-radius: 12px; }")
                                 .arg(cssColor(adaptiveBorder(this))));
    auto* tableLayout = new QVBoxLayout(tableCard);
    auto* tableTitle = new QLabel(tr3("Historique des transactions", "Transaction History", "سجل المعاملات"), tableCard);
    QFont ttf = tableTitle->font();
    ttf.setPixelSize(16);
    ttf.setBold(true);
    tableTitle->setFont(ttf);
    tableLayout->addWidget(tableTitle);
    table_ = new QTableView(tableCard);
    table_->setObjectName(QStringLiteral("historyTable"));
    table_->setModel(model);
    table_->setItemDelegate(new TransactionTableCellDelegate(table_));
    table_->setItemDelegateForColumn(TransactionHistoryModel::TypeColumn, new TransactionTypePillDelegate(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(44);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->horizontalHeader()->setSectionsClickable(true);
    table_->horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 means no column shows a sort indicator until a header is clicked.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Seven widths; the loop reads one per model column, so ColumnCount must not exceed this
    // count.
    const int widths[] = {90, 230, 160, 170, 180, 170, 160};
    for (int c = 0; c < TransactionHistoryModel::ColumnCount; ++c) table_->setColumnWidth(c, widths[c]);
    // Clicking the sorted column again flips its direction; any other column starts ascending. The
    // sorting itself is done by the provider through the filter, not by the view.
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        setSort(column, column == sortColumn_ ? !sortAscending_ : true);
    });
    tableLayout->addWidget(table_, 1);
    views_->addWidget(tableCard);

    // The same handler serves all three views; the clicked row number is used directly against the
    // shared model.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(list_), static_cast<QAbstractItemView*>(grid_),
                                    static_cast<QAbstractItemView*>(table_)})
        connect(view, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
            showTransactionDetails(provider_->model()->transactionAt(index.row()));
        });
    viewsLayout->addWidget(views_, 1);

    // The pager under every view: the same page in all three.
    auto* pager = new QHBoxLayout;
    pager->addStretch(1);
    // Both buttons use the chevronStart icon: next passes the opposite mirroring flag, so the
    // arrows point the right way in either direction.
    previous_ = new QPushButton(ui::icon(ui::Icon::chevronStart, theme.primary, 18, AppLocalizations::of().isRightToLeft()),
                                QString(), viewsPage);
    previous_->setObjectName(QStringLiteral("previousPage"));
    previous_->setToolTip(tr3("Page précédente", "Previous page", "الصفحة السابقة"));
    // No bound check here; refreshFromProvider disables previous on the first page and next on the
    // last.
    connect(previous_, &QPushButton::clicked, this, [this] { provider_->setPage(provider_->page() - 1); });
    pageLabel_ = new QLabel(viewsPage);
    pageLabel_->setObjectName(QStringLiteral("pageLabel"));
    next_ = new QPushButton(ui::icon(ui::Icon::chevronStart, theme.primary, 18, !AppLocalizations::of().isRightToLeft()),
                            QString(), viewsPage);
    next_->setObjectName(QStringLiteral("nextPage"));
    next_->setToolTip(tr3("Page suivante", "Next page", "الصفحة التالية"));
    connect(next_, &QPushButton::clicked, this, [this] { provider_->setPage(provider_->page() + 1); });
    pager->addWidget(previous_);
    pager->addWidget(pageLabel_);
    pager->addWidget(next_);
    pager->addStretch(1);
    viewsLayout->addLayout(pager);
    content_->addWidget(viewsPage);
    outer->addWidget(content_, 1);

    // Paints the chips, the view buttons and the content for the initial state before any data
    // arrives.
    refreshPeriodChips();
    refreshViewButtons();
    refreshFromProvider();
}

QWidget* TransactionHistoryScreen::buildFilterPanel()
{
    const ThemeData& theme = AppTheme::current();
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("historyFilters"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* periods = new QHBoxLayout;
    periods->setSpacing(8);
    const QList<std::pair<QString, QString>> keys{{QStringLiteral("all"), QStringLiteral("All Time")},
                                                  {QStringLiteral("today"), QStringLiteral("Today")},
                                                  {QStringLiteral("week"), QStringLiteral("This Week")},
                                                  {QStringLiteral("month"), QStringLiteral("This Month")},
                                                  {QStringLiteral("custom"), QStringLiteral("Custom")}};
    // The key is stored as a property so refreshPeriodChips can find each chip's period. The
    // "custom" chip gets no click handler: it only marks an active custom range and is shown only
    // while one is active.
    for (const auto& [key, text] : keys) {
        auto* chip = new QPushButton(text, panel);
        chip->setObjectName(QStringLiteral("period_") + key);
        chip->setProperty("period", key);
        chip->setCursor(Qt::PointingHandCursor);
        if (key != QLatin1String("custom"))
            connect(chip, &QPushButton::clicked, this, [this, key = key] { setQuickPeriod(key); });
        periods->addWidget(chip);
        periodChips_ << chip;
    }
    periods->addStretch(1);
    column->addLayout(periods);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    clientBox_ = new QComboBox(panel);
    clientBox_->setObjectName(QStringLiteral("clientFilter"));
    clientBox_->setFixedWidth(200);
    // This first entry has no item data, which the activated handler turns into "no client
    // filter".
    clientBox_->addItem(tr3("Tous les clients", "All Clients", "جميع العملاء"));
    // activated fires only on a user choice, so refreshFromProvider's rebuild of the list does not
    // call setClientFilter.
    connect(clientBox_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const QVariant id = clientBox_->itemData(index);
        setClientFilter(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
    row->addWidget(clientBox_);
    servicesChip_ = new QPushButton(ui::icon(ui::Icon::handyman, kPurple, 16), QStringLiteral("Services"), panel);
    servicesChip_->setObjectName(QStringLiteral("servicesChip"));
    // The services and debt chips toggle their flag. Their look is refreshed by
    // refreshPeriodChips, inside the setters.
    connect(servicesChip_, &QPushButton::clicked, this, [this] { setServicesOnly(!servicesOnly_); });
    row->addWidget(servicesChip_);
    debtChip_ = new QPushButton(ui::icon(ui::Icon::money, kOrange, 16), tr3("Dept", "Dept", "الديون"), panel);
    debtChip_->setObjectName(QStringLiteral("debtChip"));
    connect(debtChip_, &QPushButton::clicked, this, [this] { setDebtOnly(!debtOnly_); });
    row->addWidget(debtChip_);
    dateButton_ = new QPushButton(ui::icon(ui::Icon::calendar, theme.primary, 16), QString(), panel);
    dateButton_->setObjectName(QStringLiteral("dateRangeButton"));
    connect(dateButton_, &QPushButton::clicked, this, &TransactionHistoryScreen::selectDateRange);
    row->addWidget(dateButton_);
    row->addStretch(1);
    column->addLayout(row);
    return panel;
}

// Index 0 to 3 picks the icon and the label slots. The border uses the colour at 35% opacity, and
// the icon's backing uses it at 12%.
QWidget* TransactionHistoryScreen::buildMetricCard(int index, const QString& title, const QColor& color)
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("metricCard%1").arg(index));
    card->setStyleSheet(QStringLiteral("QFrame#metricCard%1 { background: palette(base); border: 1px solid %2; "
                                       "border-radius: 12px; }")
                            .arg(index)
                            .arg(cssColor(withOpacity(color, 0.35))));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    const ui::Icon icons[4] = {ui::Icon::receipt, ui::Icon::payments, ui::Icon::analytics, ui::Icon::warning};
    auto* pic = new QLabel(card);
    pic->setPixmap(ui::pixmap(icons[index], color, 30));
    pic->setFixedSize(44, 44);
    pic->setAlignment(Qt::AlignCenter);
    pic->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(cssColor(withOpacity(color, 0.12))));
    row->addWidget(pic);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(title, card);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(adaptiveMutedText(this))));
    texts->addWidget(name);
    auto* value = new QLabel(card);
    value->setObjectName(QStringLiteral("metricValue%1").arg(index));
    QFont vf = value->font();
    vf.setPixelSize(22);
    vf.setBold(true);
    value->setFont(vf);
    value->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    texts->addWidget(value);
    row->addLayout(texts, 1);
    // Hidden until refreshFromProvider has a trend; only cards 0 and 1 ever get one.
    auto* trend = new QLabel(card);
    trend->setObjectName(QStringLiteral("metricTrend%1").arg(index));
    trend->hide();
    row->addWidget(trend, 0, Qt::AlignTop);
    metricValues_[index] = value;
    metricTrends_[index] = trend;
    return card;
}

// Falls back to the list when the chosen mode does not fit. For example, table chosen at width 800
// shows the list; grid chosen at 700 shows the grid; table needs at least 900.
int TransactionHistoryScreen::shownMode() const
{
    const int w = width();
    if (viewMode_ == TableMode && w >= 900) return TableMode;
    if (viewMode_ == GridMode && w >= 600) return GridMode;
    return ListMode;
}

// The table lives inside its card frame, so when the card is the current page the table itself is
// returned instead of the frame.
QWidget* TransactionHistoryScreen::currentView() const
{
    return views_->currentWidget() == table_->parentWidget() ? static_cast<QWidget*>(table_) : views_->currentWidget();
}

// Out-of-range modes are clamped to 0 to 2 before they are used as an array and page index.
void TransactionHistoryScreen::setViewMode(int mode)
{
    viewMode_ = std::clamp(mode, 0, 2);
    refreshViewButtons();
}

// Grid and table buttons are hidden below 600 and 900 pixels, but viewMode_ is kept, so widening
// the window again brings the chosen mode back. The checked state follows viewMode_ even while its
// button is hidden.
void TransactionHistoryScreen::refreshViewButtons()
{
    const int w = width();
    viewButtons_[GridMode]->setVisible(w >= 600);
    viewButtons_[TableMode]->setVisible(w >= 900);
    for (int m = 0; m < 3; ++m) viewButtons_[m]->setChecked(m == viewMode_);
    const int shown = shownMode();
    views_->setCurrentIndex(shown);
    if (shown == GridMode) {
        layoutGrid();
        // Again once the viewport has its final width.
        QTimer::singleShot(0, this, [this] {
            if (shownMode() == GridMode) layoutGrid();
        });
    }
}

// Three columns from 900 pixels, else two, with at least 300 pixels assumed. For example, a
// viewport 1000 pixels wide gives available 996, cell width (996-8)/3 = 329 and height min(365,
// 220) = 220. The delegate and the grid get the same size, so painting and layout agree.
void TransactionHistoryScreen::layoutGrid()
{
    const int columns = width() >= 900 ? 3 : 2;
    const int available = std::max(300, grid_->viewport()->width() - 4);
    const int cellWidth = (available - 8) / columns;
    const QSize cell(cellWidth, std::min(int(cellWidth / 0.9), 220));
    gridDelegate_->setCellSize(cell);
    grid_->setGridSize(cell);
}

void TransactionHistoryScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Inside the home's content area the screen is a page, not a route of
    // its own: no way back from it.
    if (back_) {
        const AppNavigator* navigator = navigatorOf(this);
        // Shown when there is no navigator, or when the navigator's current route is this screen's
        // own route.
        back_->setVisible(!navigator || navigator->currentRoute() == QLatin1String("/transaction-history"));
    }
}

// Each resize re-chooses the shown view and the visible view buttons, and re-lays the grid.
void TransactionHistoryScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshViewButtons();
}

// The end date shown is one day before the stored end, because the range end is exclusive. For
// example, [1 Mar, 6 Mar) reads "01/03 - 05/03". Without a custom range, the button shows its
// prompt, unselected.
void TransactionHistoryScreen::refreshPeriodChips()
{
    const QColor primary = AppTheme::current().primary;
    for (QPushButton* chip : periodChips_) {
        const QString key = chip->property("period").toString();
        chip->setStyleSheet(chipStyle(primary, key == period_));
        if (key == QLatin1String("custom")) chip->setVisible(period_ == QLatin1String("custom"));
    }
    servicesChip_->setStyleSheet(chipStyle(kPurple, servicesOnly_));
    debtChip_->setStyleSheet(chipStyle(kOrange, debtOnly_));
    if (range_ && period_ == QLatin1String("custom")) {
        dateButton_->setText(range_->first.toString(QStringLiteral("dd/MM")) + QStringLiteral(" - ")
                             + range_->second.addDays(-1).toString(QStringLiteral("dd/MM")));
        dateButton_->setStyleSheet(chipStyle(primary, true));
    } else {
        dateButton_->setText(tr3("Sélectionner une plage de dates", "Select Date Range", "اختر نطاق التاريخ"));
        dateButton_->setStyleSheet(chipStyle(primary, false));
    }
}

// "all" removes the date bound. Other keys are computed from the clock at this moment, so "today"
// stays the day of the click until a period is chosen again.
void TransactionHistoryScreen::setQuickPeriod(const QString& key)
{
    period_ = key;
    if (key == QLatin1String("all")) range_.reset();
    else range_ = quickPeriod(key, QDateTime::currentDateTime());
    refreshPeriodChips();
    applyFilter();
}

// Returns early when the same custom range is already active, which avoids a needless reload after
// confirming the dialog unchanged.
void TransactionHistoryScreen::setDateRange(const QDate& start, const QDate& end)
{
    const auto range = pickedRange(start, end);
    if (range_ && *range_ == range && period_ == QLatin1String("custom")) return;
    range_ = range;
    period_ = QStringLiteral("custom");
    refreshPeriodChips();
    applyFilter();
}

// No chip refresh: the combo box already shows the choice.
void TransactionHistoryScreen::setClientFilter(std::optional<qint64> clientId)
{
    clientId_ = clientId;
    applyFilter();
}

void TransactionHistoryScreen::setServicesOnly(bool on)
{
    servicesOnly_ = on;
    refreshPeriodChips();
    applyFilter();
}

void TransactionHistoryScreen::setDebtOnly(bool on)
{
    debtOnly_ = on;
    refreshPeriodChips();
    applyFilter();
}

void TransactionHistoryScreen::setSort(int column, bool ascending)
{
    sortColumn_ = column;
    sortAscending_ = ascending;
    table_->horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    applyFilter();
}

// Stops any pending search timeout, so a call from elsewhere is not followed by a second,
// identical filter. When there is no range, from and until keep their defaults.
void TransactionHistoryScreen::applyFilter()
{
    searchTimer_->stop();
    TransactionHistoryProvider::Filter f;
    f.search = search_->text();
    f.clientId = clientId_;
    if (range_) {
        f.from = range_->first;
        f.until = range_->second;
    }
    f.servicesOnly = servicesOnly_;
    f.debtOnly = debtOnly_;
    f.sortColumn = sortColumn_;
    f.ascending = sortAscending_;
    provider_->setFilter(f);
}

// A modal dialog on the stack. It starts from the current range, with its end moved back one day
// to undo the exclusive end, or else from the last 30 days. Dates can run from 2000-01-01 to
// today. Cancel leaves everything unchanged, and reversed dates are put in order by pickedRange.
void TransactionHistoryScreen::selectDateRange()
{
    QDialog dialog(this);
    dialog.setWindowTitle(tr3("Sélectionner une plage de dates", "Select Date Range", "اختر نطاق التاريخ"));
    auto* form = new QFormLayout(&dialog);
    const QDate today = QDate::currentDate();
    auto* start = new QDateEdit(range_ ? range_->first.date() : today.addDays(-30), &dialog);
    auto* end = new QDateEdit(range_ ? range_->second.date().addDays(-1) : today, &dialog);
    for (QDateEdit* e : {start, end}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setDateRange(QDate(2000, 1, 1), today);
    }
    form->addRow(tr3("Du", "From", "من"), start);
    form->addRow(tr3("Au", "To", "إلى"), end);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() == QDialog::Accepted) setDateRange(start->date(), end->date());
}

void TransactionHistoryScreen::refreshFromProvider()
{
    const TransactionHistoryProvider& p = *provider_;
    // Figures.
    const auto& f = p.figures();
    // The average is 0 when there are no transactions, which avoids a division by zero.
    const double average = f.count > 0 ? f.total / double(f.count) : 0.0;
    metricValues_[0]->setText(QString::number(f.count));
    metricValues_[1]->setText(historyformat::money(f.total));
    metricValues_[2]->setText(historyformat::money(average));
    metricValues_[3]->setText(historyformat::money(f.debt));
    const std::optional<TransactionHistoryProvider::Figures>& before = p.previousFigures();
    // Trends exist only for the count and the total, and only when the provider has previous
    // figures; otherwise the label stays hidden.
    const std::optional<double> trends[2] = {
        TransactionHistoryProvider::trend(double(f.count), before ? std::optional<double>(double(before->count)) : std::nullopt),
        TransactionHistoryProvider::trend(f.total, before ? std::optional<double>(before->total) : std::nullopt)};
    for (int n = 0; n < 2; ++n) {
        QLabel* label = metricTrends_[n];
        if (!trends[n]) {
            label->hide();
            continue;
        }
        const double v = *trends[n];
        const bool up = v >= 0;
        // A value of 0 or more shows as up in green with an explicit plus sign. A negative value
        // keeps the minus from QString::number, so 12.34 reads "▲ +12.3%" and -4.2 reads "▼
        // -4.2%".
        label->setText((up ? QStringLiteral("▲ +") : QStringLiteral("▼ ")) + QString::number(v, 'f', 1) + QLatin1Char('%'));
        label->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg((up ? kGreen : kRed).name()));
        label->show();
    }

    // Clients of the selector, keeping the choice.
    if (clientBox_->count() != p.clients().size() + 1) {
        clientBox_->blockSignals(true);
        while (clientBox_->count() > 1) clientBox_->removeItem(1);
        for (const auto& [id, name] : p.clients())
            clientBox_->addItem(name.isEmpty() ? historyformat::noClient() : name, id);
        const int at = clientId_ ? clientBox_->findData(*clientId_) : 0;
        clientBox_->setCurrentIndex(std::max(0, at));
        clientBox_->blockSignals(false);
    }

    // Content.
    const int rows = provider_->model()->rowCount();
    // The spinner is shown only while loading with no rows, so a reload keeps the old rows
    // visible. An error takes precedence over the empty message.
    if (p.isLoading() && rows == 0) {
        content_->setCurrentIndex(BusyPage);
    } else if (p.error()) {
        message_->present(ui::Icon::error, QString(), *p.error());
        content_->setCurrentIndex(MessagePage);
    } else if (rows == 0 && !p.isLoading()) {
        message_->present(ui::Icon::box, tr3("Aucune transaction trouvée", "No transactions found", "لم يتم العثور على معاملات"));
        content_->setCurrentIndex(MessagePage);
    } else {
        content_->setCurrentIndex(ViewsPage);
    }
    // The provider's page is zero-based, so one is added for display.
    pageLabel_->setText(tr3("Page %1 sur %2", "Page %1 of %2", "الصفحة %1 من %2").arg(p.page() + 1).arg(p.pageCount()));
    previous_->setEnabled(p.page() > 0);
    next_->setEnabled(p.page() + 1 < p.pageCount());
}

void TransactionHistoryScreen::showTransactionDetails(const Transaction& transaction)
{
    // The details load asynchronously and the continuation runs on the UI thread. The QPointer
    // guard drops the result if the screen was destroyed in the meantime, and a failed load opens
    // nothing.
    provider_->loadDetails(transaction).then(
        quill::uiThread(), [self = QPointer<TransactionHistoryScreen>(this)](QFuture<TransactionHistoryProvider::Details> done) {
            if (!self || quill::failureOf(done)) return;
            const TransactionHistoryProvider::Details details = done.result();
            auto* dialog = new TransactionDetailsDialog(details, QDateTime::currentDateTime(), self);
            // Each dialog deletes itself on close. Its return and payment requests are routed back
            // to this screen, and detailsShown hands the open dialog to listeners.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            connect(dialog, &TransactionDetailsDialog::returnRequested, self,
                    [s = self.data(), details] { s->openReturn(details.transaction, details.items); });
            connect(dialog, &TransactionDetailsDialog::versementRequested, self,
                    [s = self.data(), details] { s->openVersement(details.transaction, details.items); });
            dialog->open();
            emit self->detailsShown(dialog);
        });
}

void TransactionHistoryScreen::openReturn(const Transaction& transaction, const QList<TransactionItem>&)
{
    // Both a return and a payment need a logged-in user, whose id is passed to the dialog. Without
    // one, an error bar is shown and nothing opens.
    const std::optional<User>& user = AppProviders::instance().userProvider().currentUser();
    if (!user) {
        ui::MessageBar::show(this, tr3("Aucun utilisateur connecté", "No user is logged in", "لا يوجد مستخدم مسجل الدخول"),
                             ui::MessageBar::Kind::Error);
        return;
    }
    const qint64 userId = user->id;
    // Fresh figures: another till may have taken part of the sale back.
    provider_->loadDetails(transaction).then(
        quill::uiThread(), [self = QPointer<TransactionHistoryScreen>(this), userId](QFuture<TransactionHistoryProvider::Details> done) {
            if (!self || quill::failureOf(done)) return;
            auto* dialog = new HistoryReturnDialog(self->provider_.get(), done.result(), userId, self);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
            emit self->detailsShown(dialog);
        });
}

void TransactionHistoryScreen::openVersement(const Transaction& transaction, const QList<TransactionItem>&)
{
    const std::optional<User>& user = AppProviders::instance().userProvider().currentUser();
    if (!user) {
        ui::MessageBar::show(this, tr3("Aucun utilisateur connecté", "No user is logged in", "لا يوجد مستخدم مسجل الدخول"),
                             ui::MessageBar::Kind::Error);
        return;
    }
    const qint64 userId = user->id;
    provider_->loadDetails(transaction).then(
        quill::uiThread(), [self = QPointer<TransactionHistoryScreen>(this), userId](QFuture<TransactionHistoryProvider::Details> done) {
            if (!self || quill::failureOf(done)) return;
            // Opened on the freshly loaded details, with the same destruction and failure guards
            // as the details dialog.
            auto* dialog = new VersementDialog(self->provider_.get(), done.result(), userId, self);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            // After a payment is saved, a receipt is generated from the saved transaction and its
            // items.
            connect(dialog, &VersementDialog::paid, self,
                    [s = self.data()](const Transaction& saved, const QList<TransactionItem>& items) {
                        // The updated receipt, previewed first.
                        AppProviders::instance().transactionProvider().generateReceipt(s, saved, items);
                    });
            dialog->open();
            emit self->detailsShown(dialog);
        });
}
