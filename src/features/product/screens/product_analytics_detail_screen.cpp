/*
 * Shows product performance for a period as four totals, a bar chart of the first rows,
 * recommendation cards, and all rows as a sortable table or, when narrow, a list of cards.
 * forPeriod builds the screen in its loading state with a spinner, asks the product provider for
 * rows, and on the UI thread passes them to setRows, then emits loaded. setRows shows the content
 * page and works out the totals. sortProducts then sorts rows_ in place and rebuilds the chart,
 * actions and table from that one sorted list, so all three follow the current key and direction.
 * relayout runs after build and on every resize, and rearranges the summary cards, action cards
 * and table view by width.
 */
#include "features/product/screens/product_analytics_detail_screen.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "core/utils/worker_task.h"
#include "features/auth/providers/user_provider.h"
#include "features/product/providers/product_provider.h"
#include "features/product/widgets/page_stack.h"
#include "features/product/widgets/product_performance_views.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/analytics_panels.h"
#include "ui/widgets/badge.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/spinner.h"

#include <QChartView>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <tuple>
#include <cmath>

namespace pp = productperformance;

namespace {

// At most this many rows, taken from the front of the sorted list, become chart bars.
constexpr int kChartBars = 10;

// Gives the colour of an action card's kind; the return after the switch covers a value that
// matches no enumerator.
QColor colourOf(pp::ActionCard::Kind kind)
{
    switch (kind) {
    case pp::ActionCard::Kind::fastMovers: return QColor(0x1E, 0x88, 0xE5);
    case pp::ActionCard::Kind::hiddenWinners: return QColor(0x43, 0xA0, 0x47);
    case pp::ActionCard::Kind::weakPerformers: return QColor(0xFB, 0x8C, 0x00);
    }
    return QColor(0x1E, 0x88, 0xE5);
}

// Gives the icon of an action card's kind, with a general icon for a value that matches no
// enumerator.
ui::Icon iconOf(pp::ActionCard::Kind kind)
{
    switch (kind) {
    case pp::ActionCard::Kind::fastMovers: return ui::Icon::trendingUp;
    case pp::ActionCard::Kind::hiddenWinners: return ui::Icon::lineChart;
    case pp::ActionCard::Kind::weakPerformers: return ui::Icon::warning;
    }
    return ui::Icon::analytics;
}

// Gives the combo box text for a sort key in the current language, or an empty string for an
// unlisted key.
QString sortChoice(pp::SortKey key)
{
    switch (key) {
    case pp::SortKey::revenue: return tr3(QStringLiteral("Revenu"), QStringLiteral("Revenue"), QStringLiteral("الإيرادات"));
    case pp::SortKey::quantity: return tr3(QStringLiteral("Quantité"), QStringLiteral("Quantity"), QStringLiteral("الكمية"));
    case pp::SortKey::margin: return tr3(QStringLiteral("Marge"), QStringLiteral("Margin"), QStringLiteral("الهامش"));
    case pp::SortKey::name: return tr3(QStringLiteral("Nom"), QStringLiteral("Name"), QStringLiteral("الاسم"));
    }
    return {};
}

// The table column a sort key belongs to.
int columnOf(pp::SortKey key)
{
    // An unlisted key falls back to the revenue column, so the header indicator then marks
    // revenue.
    switch (key) {
    case pp::SortKey::name: return ProductPerformanceModel::nameColumn;
    case pp::SortKey::revenue: return ProductPerformanceModel::revenueColumn;
    case pp::SortKey::quantity: return ProductPerformanceModel::quantityColumn;
    case pp::SortKey::margin: return ProductPerformanceModel::marginColumn;
    }
    return ProductPerformanceModel::revenueColumn;
}

}  // namespace

// Delegates with loading false so build creates every widget before setRows fills them.
ProductAnalyticsDetailScreen::ProductAnalyticsDetailScreen(QList<QVariantMap> rows, QWidget* parent)
    : ProductAnalyticsDetailScreen(false, parent)
{
    setRows(std::move(rows));
}

// loading_ is set before build because build uses it to choose the spinner page or the content
// page.
ProductAnalyticsDetailScreen::ProductAnalyticsDetailScreen(bool loading, QWidget* parent)
    : QWidget(parent), loading_(loading), currency_(StoreDetails::current().currency)
{
    // An empty store currency falls back to "DZD" for all money text and the card delegate.
    if (currency_.isEmpty()) currency_ = QStringLiteral("DZD");
    build();
}

// Returns at once in the loading state; the rows arrive later through the continuation below.
ProductAnalyticsDetailScreen* ProductAnalyticsDetailScreen::forPeriod(const QDateTime& start, const QDateTime& end,
                                                                      QWidget* parent)
{
    auto* screen = new ProductAnalyticsDetailScreen(true, parent);
    // The QPointer goes null if the screen is destroyed before the load ends, so the continuation
    // returns instead of touching a deleted widget.
    QPointer<ProductAnalyticsDetailScreen> alive(screen);
    AppProviders::instance()
        .productProvider()
        .loadProductPerformance(start, end)
        .then(quill::uiThread(), [alive](QFuture<QList<QVariantMap>> done) {
            if (!alive) return;
            alive->loading_ = false;
            // On failure the rows are emptied, so the content page still appears with zeroed
            // totals, and an error bar is shown over it.
            if (const std::exception_ptr failure = quill::failureOf(done)) {
                alive->setRows({});
                ui::MessageBar::show(alive, QStringLiteral("Error loading data: ") + quill::failureText(failure),
                                     ui::MessageBar::Kind::Error, 4000);
            } else {
                alive->setRows(done.takeResult());
            }
            // Emitted after both success and failure, once the rows are in place.
            emit alive->loaded();
        });
    return screen;
}

void ProductAnalyticsDetailScreen::build()
{
    setObjectName(QStringLiteral("productAnalyticsDetailScreen"));
    // The right-to-left flag is also passed to the back arrow's icon.
    const bool rtl = AppLocalizations::of().isRightToLeft();
    setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    const ThemeData& theme = AppTheme::current();
    auto* outer = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    auto* back = new QToolButton(this);
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(ui::icon(ui::Icon::arrowBack, theme.icon, 22, rtl));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] { closePage(this); });
    bar->addWidget(back);
    auto* title = new QLabel(tr3(QStringLiteral("Analytique des produits"), QStringLiteral("Product Analytics"),
                                 QStringLiteral("تحليلات المنتجات")),
                             this);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
    bar->addWidget(title, 1);
    // The export button is only created when the current user has this permission, and clicking it
    // only shows a message.
    if (AppPermissionService::canForUser(AppProviders::instance().userProvider().currentUser(),
                                         QStringLiteral("analytics_ana_export_view"))) {
        auto* exportButton = new QToolButton(this);
        exportButton->setObjectName(QStringLiteral("exportButton"));
        exportButton->setIcon(ui::icon(ui::Icon::output, theme.icon, 22));
        exportButton->setAutoRaise(true);
        exportButton->setToolTip(tr3(QStringLiteral("Exporter"), QStringLiteral("Export"), QStringLiteral("تصدير")));
        connect(exportButton, &QToolButton::clicked, this, [this] {
            ui::MessageBar::show(this, tr3(QStringLiteral("Bientôt disponible"), QStringLiteral("Coming soon"),
                                           QStringLiteral("قريباً")));
        });
        bar->addWidget(exportButton);
    }
    outer->addLayout(bar);

    // Page 0 holds the spinner and page 1 the scrolled content; the index is chosen at the end of
    // build from loading_.
    body_ = new QStackedWidget(this);
    auto* waiting = new QWidget(body_);
    auto* waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addStretch(1);
    waitingLayout->addWidget(new ui::Spinner(40, waiting), 0, Qt::AlignCenter);
    waitingLayout->addStretch(1);
    body_->addWidget(waiting);

    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(16);

    // Totals.
    auto* summary = new QWidget(page);
    summaryGrid_ = new QGridLayout(summary);
    summaryGrid_->setContentsMargins(0, 0, 0, 0);
    summaryGrid_->setSpacing(12);
    // The order of these four cards must match the order of the values in rebuildSummary: revenue,
    // quantity, profit, margin.
    const std::array<std::tuple<QString, ui::Icon, QColor>, 4> cards{{
        {tr3(QStringLiteral("Revenu total"), QStringLiteral("Total Revenue"), QStringLiteral("إجمالي الإيرادات")),
         ui::Icon::money, QColor(0x1E, 0x88, 0xE5)},
        {tr3(QStringLiteral("Quantité totale"), QStringLiteral("Total Quantity"), QStringLiteral("الكمية الإجمالية")),
         ui::Icon::box, QColor(0x43, 0xA0, 0x47)},
        {tr3(QStringLiteral("Profit total"), QStringLiteral("Total Profit"), QStringLiteral("إجمالي الربح")),
         ui::Icon::trendingUp, QColor(0x8E, 0x24, 0xAA)},
        {tr3(QStringLiteral("Marge moyenne"), QStringLiteral("Average Margin"), QStringLiteral("متوسط الهامش")),
         ui::Icon::analytics, QColor(0xFB, 0x8C, 0x00)},
    }};
    for (const auto& [text, icon, colour] : cards) {
        QLabel* value = nullptr;
        // summaryCard returns the card and hands back its value label through the pointer; both
        // lists share indexes, so rebuildSummary and relayout can address a card by n.
        summaryCards_ << ui::analytics::summaryCard(text, icon, colour, summary, &value);
        summaryValues_ << value;
    }
    column->addWidget(summary);

    // The chart.
    QFrame* chartCard = ui::analytics::card(page);
    auto* chartLayout = new QVBoxLayout(chartCard);
    chartLayout->addWidget(ui::analytics::heading(tr3(QStringLiteral("Meilleurs produits par revenu"), QStringLiteral("Top Products by Revenue"),
                                       QStringLiteral("أفضل المنتجات حسب الإيرادات")),
                                   chartCard));
    chartView_ = new QChartView(chartCard);
    chartView_->setFixedHeight(300);
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    chartLayout->addWidget(chartView_);
    column->addWidget(chartCard);

    // The recommended actions; the same words in every language.
    QFrame* actionsCard = ui::analytics::card(page);
    auto* actionsColumn = new QVBoxLayout(actionsCard);
    actionsColumn->addWidget(ui::analytics::heading(QStringLiteral("Recommended actions"), actionsCard));
    // Made without a parent and then added to the card's column; relayout later switches its
    // direction by width.
    actionsLayout_ = new QBoxLayout(QBoxLayout::LeftToRight);
    actionsLayout_->setSpacing(12);
    actionsColumn->addLayout(actionsLayout_);
    column->addWidget(actionsCard);

    // All rows.
    QFrame* tableCard = ui::analytics::card(page);
    auto* tableColumn = new QVBoxLayout(tableCard);
    auto* tableHead = new QHBoxLayout;
    tableHead->addWidget(ui::analytics::heading(tr3(QStringLiteral("Tous les produits"), QStringLiteral("All Products"),
                                     QStringLiteral("جميع المنتجات")),
                                 tableCard),
                         1);
    countLabel_ = new QLabel(tableCard);
    countLabel_->setObjectName(QStringLiteral("itemCount"));
    countLabel_->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                                   .arg(cssColor(adaptiveMutedText(this))));
    tableHead->addWidget(countLabel_);
    tableColumn->addLayout(tableHead);

    // One model feeds both the table and the phone list, so both show the same rows in the same
    // order.
    model_ = new ProductPerformanceModel(this);
    model_->setCurrency(currency_);
    tableStack_ = new QStackedWidget(tableCard);
    table_ = new QTableView(tableStack_);
    table_->setObjectName(QStringLiteral("performanceTable"));
    table_->setModel(model_);
    ui::analytics::setUpRankingTable(table_, 120);
    table_->setItemDelegateForColumn(ProductPerformanceModel::marginColumn, new MarginPillDelegate(table_));
    QHeaderView* header = table_->horizontalHeader();
    header->resizeSection(ProductPerformanceModel::nameColumn, 200);
    // The name column starts at 200 pixels and each later column shares the rest of the width.
    for (int c = ProductPerformanceModel::revenueColumn; c < ProductPerformanceModel::columnCount_; ++c)
        header->setSectionResizeMode(c, QHeaderView::Stretch);
    // The view never sorts on its own; a header click goes through changeSortBy, which sorts rows_
    // and calls rebuildTable to set the indicator to match.
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        switch (section) {
        case ProductPerformanceModel::nameColumn: changeSortBy(SortKey::name); break;
        case ProductPerformanceModel::revenueColumn: changeSortBy(SortKey::revenue); break;
        case ProductPerformanceModel::quantityColumn: changeSortBy(SortKey::quantity); break;
        case ProductPerformanceModel::marginColumn: changeSortBy(SortKey::margin); break;
        default: rebuildTable(); break;  // puts the indicator back
        }
    });
    tableStack_->addWidget(table_);

    // The narrow-width page, index 1 in tableStack_, with its own sort controls above a card list.
    auto* phone = new QWidget(tableStack_);
    auto* phoneColumn = new QVBoxLayout(phone);
    phoneColumn->setContentsMargins(0, 0, 0, 0);
    auto* sortRow = new QHBoxLayout;
    sortRow->addWidget(new QLabel(tr3(QStringLiteral("Trier par"), QStringLiteral("Sort by"), QStringLiteral("الترتيب حسب"))
                                      + QLatin1Char(':'),
                                  phone));
    sortBox_ = new QComboBox(phone);
    // The item data holds the key's integer value, which rebuildTable looks up with findData.
    for (SortKey key : {SortKey::revenue, SortKey::quantity, SortKey::margin, SortKey::name})
        sortBox_->addItem(sortChoice(key), int(key));
    // Choosing the shown key again flips the direction, as a header tap does.
    connect(sortBox_, &QComboBox::activated, this, [this](int at) { changeSortBy(SortKey(sortBox_->itemData(at).toInt())); });
    sortRow->addWidget(sortBox_);
    directionButton_ = new QToolButton(phone);
    directionButton_->setAutoRaise(true);
    // The arrow button keeps the key and only reverses the direction.
    connect(directionButton_, &QToolButton::clicked, this, &ProductAnalyticsDetailScreen::flipDirection);
    sortRow->addWidget(directionButton_);
    sortRow->addStretch(1);
    phoneColumn->addLayout(sortRow);
    phoneList_ = new QListView(phone);
    phoneList_->setModel(model_);
    // Showing only the name column gives one list item per row.
    phoneList_->setModelColumn(ProductPerformanceModel::nameColumn);
    phoneList_->setItemDelegate(new PerformanceCardDelegate(currency_, phoneList_));
    phoneList_->setSelectionMode(QAbstractItemView::NoSelection);
    phoneList_->setFrameShape(QFrame::NoFrame);
    phoneList_->setUniformItemSizes(true);
    // The scroll bar is off because rebuildTable fixes the list's height to fit every row, so the
    // outer page does the scrolling.
    phoneList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    phoneList_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    phoneColumn->addWidget(phoneList_);
    tableStack_->addWidget(phone);
    tableColumn->addWidget(tableStack_);
    column->addWidget(tableCard);
    column->addStretch(1);

    scroll->setWidget(page);
    body_->addWidget(scroll);
    // No rows have been set yet; a screen built as not loading still shows page 1 until setRows
    // fills it.
    body_->setCurrentIndex(loading_ ? 0 : 1);
    outer->addWidget(body_, 1);
    // Run once here so the layout fits before the first resize event.
    relayout();
}

QString ProductAnalyticsDetailScreen::money(double amount) const
{
    return pp::money(amount, currency_);
}

// Totals do not depend on order, so they are worked out once here before sorting.
void ProductAnalyticsDetailScreen::setRows(QList<QVariantMap> rows)
{
    rows_ = std::move(rows);
    body_->setCurrentIndex(1);
    rebuildSummary();
    sortProducts();
}

// The same key reverses the direction and a new key starts descending: with revenue descending,
// picking revenue gives ascending, then picking quantity gives quantity descending.
void ProductAnalyticsDetailScreen::changeSortBy(SortKey key)
{
    if (key == sortKey_) {
        ascending_ = !ascending_;
    } else {
        sortKey_ = key;
        ascending_ = false;
    }
    sortProducts();
}

void ProductAnalyticsDetailScreen::flipDirection()
{
    ascending_ = !ascending_;
    sortProducts();
}

// The chart takes the front of the sorted list, so it follows the sort: sorted by name ascending,
// it shows the first ten names, not the top revenues.
void ProductAnalyticsDetailScreen::sortProducts()
{
    pp::sortRows(rows_, sortKey_, ascending_);
    rebuildChart();
    rebuildActions();
    rebuildTable();
}

void ProductAnalyticsDetailScreen::rebuildSummary()
{
    const pp::Totals t = pp::totalsOf(rows_);
    // The quantity is truncated toward zero, so 12.7 shows as 12.
    const QStringList values{money(t.revenue), QString::number(qint64(std::trunc(t.quantity))), money(t.gain),
                             pp::percent(t.margin)};
    // Relies on build having made exactly four value labels in the order of the values.
    for (int n = 0; n < 4; ++n) summaryValues_.at(n)->setText(values.at(n));
}

// Returns the texts now shown on the four summary cards, in card order.
QStringList ProductAnalyticsDetailScreen::summaryValues() const
{
    QStringList out;
    for (const QLabel* label : summaryValues_) out << label->text();
    return out;
}

void ProductAnalyticsDetailScreen::rebuildChart()
{
    barLabels_.clear();
    barValues_.clear();
    QStringList names;
    // With 25 rows this makes 10 bars; with 3 rows, 3 bars; with none, an empty chart.
    for (qsizetype n = 0; n < std::min<qsizetype>(kChartBars, rows_.size()); ++n) {
        const QVariantMap& row = rows_.at(n);
        names << pp::nameOf(row);
        // barLabel gets the full name, and the full names go to the chart alongside the labels.
        barLabels_ << pp::barLabel(names.last());
        barValues_ << pp::revenueOf(row);
    }
    // scaleTop_ keeps whatever showRankingBars returns, for scaleTop to report.
    scaleTop_ = ui::analytics::showRankingBars(chartView_, barLabels_, barValues_, names,
                                               [this](double v) { return money(v); });
}

QStringList ProductAnalyticsDetailScreen::barLabels() const
{
    return barLabels_;
}

QList<double> ProductAnalyticsDetailScreen::barValues() const
{
    return barValues_;
}

double ProductAnalyticsDetailScreen::scaleTop() const
{
    return scaleTop_;
}

void ProductAnalyticsDetailScreen::rebuildActions()
{
    // The totals are worked out again here from the same rows that rebuildSummary used.
    cards_ = pp::recommendations(rows_, pp::totalsOf(rows_), [this](double v) { return money(v); });
    // The old cards are deleted later, and the layout items are deleted separately because takeAt
    // only removes an item from the layout.
    for (QWidget* w : actionWidgets_) w->deleteLater();
    actionWidgets_.clear();
    while (QLayoutItem* item = actionsLayout_->takeAt(0)) delete item;
    for (const pp::ActionCard& data : cards_) {
        // The card is made without a parent; adding it to the layout places it under actionsCard.
        QFrame* card = ui::analytics::actionCard(data.title, data.message, data.items, colourOf(data.kind), iconOf(data.kind));
        card->setFixedHeight(100);
        actionsLayout_->addWidget(card, 1);
        actionWidgets_ << card;
    }
}

void ProductAnalyticsDetailScreen::rebuildTable()
{
    // The model gets the whole sorted list each time, so the table and list follow the new order.
    model_->setRows(rows_);
    countLabel_->setText(countText());
    QHeaderView* header = table_->horizontalHeader();
    header->setSortIndicator(columnOf(sortKey_), ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
    {
        // Signals from the box are blocked while it is set to match sortKey_.
        const QSignalBlocker block(sortBox_);
        sortBox_->setCurrentIndex(sortBox_->findData(int(sortKey_)));
    }
    directionButton_->setArrowType(ascending_ ? Qt::UpArrow : Qt::DownArrow);
    // The table and the list show every row; the page scrolls.
    const int rows = int(rows_.size());
    // The table is sized to show every row: a 30-pixel header and five 30-pixel rows give 30 + 150
    // + 4 = 184, plus the scroll bar's height when it is visible.
    table_->setFixedHeight(header->sizeHint().height() + rows * table_->verticalHeader()->defaultSectionSize() + 4
                           + (table_->horizontalScrollBar()->isVisible() ? table_->horizontalScrollBar()->height() : 0));
    // Every card is taken to have the first row's height, as the list uses uniform item sizes;
    // with no rows the list is 4 pixels high.
    const int cardHeight = rows > 0 ? phoneList_->sizeHintForRow(0) : 0;
    phoneList_->setFixedHeight(std::max(0, rows * cardHeight) + 4);
}

// For example, 12 rows in English give "12 Items".
QString ProductAnalyticsDetailScreen::countText() const
{
    return QString::number(rows_.size()) + QLatin1Char(' ')
           + tr3(QStringLiteral("Articles"), QStringLiteral("Items"), QStringLiteral("العناصر"));
}

void ProductAnalyticsDetailScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ProductAnalyticsDetailScreen::relayout()
{
    // Falls back to the screen's own width when body_ is still null.
    const int width = body_ ? body_->width() - 24 : this->width();
    // Totals: one row from 600 pixels, else two columns of cards 1.3 times
    // as wide as high.
    const bool oneRow = width >= 600;
    for (int n = 0; n < summaryCards_.size(); ++n) {
        QWidget* card = summaryCards_.at(n);
        // Each card is removed before it is added again so it sits in just one grid cell.
        summaryGrid_->removeWidget(card);
        if (oneRow) {
            summaryGrid_->addWidget(card, 0, n);
            card->setMinimumHeight(0);
            card->setMaximumHeight(QWIDGETSIZE_MAX);
        } else {
            summaryGrid_->addWidget(card, n / 2, n % 2);
            // For example, width 500 gives (500 − 12) / 2 / 1.3 ≈ 187.7, so 187 pixels; width 200
            // gives about 72.3, raised to the 80-pixel floor.
            card->setFixedHeight(int(std::max(80.0, (width - 12) / 2.0 / 1.3)));
        }
    }
    // In the two-column grid only columns 0 and 1 stretch, so the two cards in each row share the
    // width.
    for (int c = 0; c < 4; ++c) summaryGrid_->setColumnStretch(c, oneRow || c < 2 ? 1 : 0);
    // The action cards sit side by side from 900 pixels and stack below that.
    actionsLayout_->setDirection(width >= 900 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The table shows from 700 pixels and the card list below that, so between 600 and 700 the
    // totals sit in one row above the card list.
    tableStack_->setCurrentIndex(width >= 700 ? 0 : 1);
}
