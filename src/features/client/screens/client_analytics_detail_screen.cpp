/*
 * Builds the client analytics screen from per-client spending rows and keeps every view on it in
 * step with one sort order. Rows come either straight through the public constructor or, through
 * forPeriod, from ClientProvider::loadClientSpending on a worker, and are applied back on the
 * screen. Each change of rows or sort order goes through sortClients, which sorts rows_ in place
 * and then refreshes the totals, tiers, chart, action cards and table from that one list. build()
 * makes the widgets a single time, and relayout() rearranges them on each resize by width
 * thresholds. The wide table and the narrow card list share one ClientAnalyticsModel.
 */
#include "features/client/screens/client_analytics_detail_screen.h"

#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "core/utils/worker_task.h"
#include "features/client/providers/client_analytics_model.h"
#include "features/client/providers/client_provider.h"
#include "features/client/services/client_export.h"
#include "features/client/widgets/client_analytics_views.h"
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

namespace ca = clientanalytics;

namespace {

// Only the first rows of rows_ after sorting become bars, at most this many. With 25 rows sorted
// by name, the chart shows the first ten by name, not the ten biggest spenders.
constexpr int kChartBars = 10;

// The fallback after the switch covers a value that matches none of the three enumerators.
QColor colourOf(ca::ActionCard::Kind kind)
{
    switch (kind) {
    case ca::ActionCard::Kind::protectVip: return QColor(0xFF, 0xA0, 0x00);
    case ca::ActionCard::Kind::followUpHighTicket: return QColor(0x1E, 0x88, 0xE5);
    case ca::ActionCard::Kind::pushNearPremium: return QColor(0x43, 0xA0, 0x47);
    }
    return QColor(0x1E, 0x88, 0xE5);
}

// Like colourOf: one icon per card kind, with the analytics icon for any other value.
ui::Icon iconOf(ca::ActionCard::Kind kind)
{
    switch (kind) {
    case ca::ActionCard::Kind::protectVip: return ui::Icon::security;
    case ca::ActionCard::Kind::followUpHighTicket: return ui::Icon::person;
    case ca::ActionCard::Kind::pushNearPremium: return ui::Icon::trendingUp;
    }
    return ui::Icon::analytics;
}

// This is the text of each entry in the narrow sort box; a key outside the four gives an empty
// string.
QString sortChoice(ca::SortKey key)
{
    switch (key) {
    case ca::SortKey::spent: return tr3(QStringLiteral("Total dépensé"), QStringLiteral("Total Spent"), QStringLiteral("إجمالي الإنفاق"));
    case ca::SortKey::transactions: return tr3(QStringLiteral("Transactions"), QStringLiteral("Transactions"), QStringLiteral("المعاملات"));
    case ca::SortKey::aov: return tr3(QStringLiteral("Commande moy."), QStringLiteral("Avg Order"), QStringLiteral("متوسط الطلب"));
    case ca::SortKey::name: return tr3(QStringLiteral("Nom"), QStringLiteral("Name"), QStringLiteral("الاسم"));
    }
    return {};
}

// This is the column that gets the header's sort indicator for a key; an unlisted key falls back
// to the spent column.
int columnOf(ca::SortKey key)
{
    switch (key) {
    case ca::SortKey::name: return ClientAnalyticsModel::nameColumn;
    case ca::SortKey::spent: return ClientAnalyticsModel::spentColumn;
    case ca::SortKey::transactions: return ClientAnalyticsModel::transactionsColumn;
    case ca::SortKey::aov: return ClientAnalyticsModel::aovColumn;
    }
    return ClientAnalyticsModel::spentColumn;
}

}  // namespace

// Delegates to the private constructor with loading false, so build() has made every widget before
// setRows fills them.
ClientAnalyticsDetailScreen::ClientAnalyticsDetailScreen(QList<QVariantMap> clients, QWidget* parent)
    : ClientAnalyticsDetailScreen(false, parent)
{
    setRows(std::move(clients));
}

// currency_ must be set before build(), because the model and the card delegate take a copy of it
// there.
ClientAnalyticsDetailScreen::ClientAnalyticsDetailScreen(bool loading, QWidget* parent)
    : QWidget(parent), loading_(loading), currency_(StoreDetails::current().currency.trimmed())
{
    if (currency_.isEmpty()) currency_ = QStringLiteral("DZD");
    build();
}

ClientAnalyticsDetailScreen* ClientAnalyticsDetailScreen::forPeriod(const QDateTime& start, const QDateTime& end,
                                                                    QWidget* parent)
{
    // Starts with loading true, so build() leaves the spinner page showing until the answer
    // arrives.
    auto* screen = new ClientAnalyticsDetailScreen(true, parent);
    // The screen can be deleted before the worker finishes; the QPointer then reads null and the
    // continuation returns without touching it.
    QPointer<ClientAnalyticsDetailScreen> alive(screen);
    ClientProvider::loadClientSpending(start, end)
        .then(quill::uiThread(), [alive](QFuture<QList<QVariantMap>> done) {
            if (!alive) return;
            alive->loading_ = false;
            // On failure the rows are emptied, so the content page replaces the spinner and shows
            // zero figures, and the error text shows in a four-second bar. loaded() is emitted on
            // both paths, after loading_ is cleared.
            if (const std::exception_ptr failure = quill::failureOf(done)) {
                alive->setRows({});
                ui::MessageBar::show(alive, AppLocalizations::of().error(quill::failureText(failure)),
                                     ui::MessageBar::Kind::Error, 4000);
            } else {
                alive->setRows(done.takeResult());
            }
            emit alive->loaded();
        });
    return screen;
}

void ClientAnalyticsDetailScreen::build()
{
    setObjectName(QStringLiteral("clientAnalyticsDetailScreen"));
    // Each widget built below inherits this direction; the back arrow icon is also given rtl so it
    // points the right way.
    const bool rtl = AppLocalizations::of().isRightToLeft();
    setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    const ThemeData& theme = AppTheme::current();
    auto* outer = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    auto* back = new QToolButton(this);
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(ui::icon(ui::Icon::arrowBack, theme.icon, 22, rtl));
    back->setAutoRaise(true);
    back->setToolTip(tr3(QStringLiteral("Retour"), QStringLiteral("Back"), QStringLiteral("رجوع")));
    // The back button only emits closed(); the screen does not close or delete itself.
    connect(back, &QToolButton::clicked, this, &ClientAnalyticsDetailScreen::closed);
    bar->addWidget(back);
    auto* title = new QLabel(tr3(QStringLiteral("Analytique des clients"), QStringLiteral("Client Analytics"),
                                 QStringLiteral("تحليلات العملاء")),
                             this);
    title->setObjectName(QStringLiteral("screenTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
    bar->addWidget(title, 1);
    auto* exportButton = new QToolButton(this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setIcon(ui::icon(ui::Icon::download, theme.icon, 22));
    exportButton->setAutoRaise(true);
    exportButton->setToolTip(tr3(QStringLiteral("Exporter"), QStringLiteral("Export"), QStringLiteral("تصدير")));
    connect(exportButton, &QToolButton::clicked, this, [this] { exportAnalytics(); });
    bar->addWidget(exportButton);
    outer->addLayout(bar);

    // Page order matters: index 0 is the spinner and index 1 the scroll area, and both the
    // constructor and setRows switch by those indexes.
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
    // The card order here must match the order of values in rebuildFigures (spent, client count,
    // average spent, average order), since summaryValues_ is indexed 0 to 3.
    const std::array<std::tuple<QString, ui::Icon, QColor>, 4> cards{{
        {tr3(QStringLiteral("Revenu total"), QStringLiteral("Total Revenue"), QStringLiteral("إجمالي الإيرادات")),
         ui::Icon::money, QColor(0x43, 0xA0, 0x47)},
        {tr3(QStringLiteral("Total des clients"), QStringLiteral("Total Clients"), QStringLiteral("إجمالي العملاء")),
         ui::Icon::people, QColor(0x1E, 0x88, 0xE5)},
        {tr3(QStringLiteral("Dépense moyenne par client"), QStringLiteral("Avg Spent per Client"),
             QStringLiteral("متوسط الإنفاق لكل عميل")),
         ui::Icon::person, QColor(0x8E, 0x24, 0xAA)},
        {tr3(QStringLiteral("Valeur moyenne des commandes"), QStringLiteral("Average Order Value"),
             QStringLiteral("متوسط قيمة الطلب")),
         ui::Icon::receipt, QColor(0xFB, 0x8C, 0x00)},
    }};
    for (const auto& [text, icon, colour] : cards) {
        QLabel* value = nullptr;
        // summaryCard hands back its value label through the out pointer. The card goes to
        // summaryCards_ for relayout, and the label goes to summaryValues_ for the figures.
        summaryCards_ << ui::analytics::summaryCard(text, icon, colour, summary, &value);
        summaryValues_ << value;
    }
    column->addWidget(summary);

    // The three tiers.
    QFrame* segmentCard = ui::analytics::card(page);
    auto* segmentColumn = new QVBoxLayout(segmentCard);
    segmentColumn->addWidget(ui::analytics::heading(tr3(QStringLiteral("Segmentation des clients"), QStringLiteral("Client Segmentation"),
                                         QStringLiteral("تقسيم العملاء")),
                                     segmentCard));
    segmentLayout_ = new QBoxLayout(QBoxLayout::LeftToRight);
    segmentLayout_->setSpacing(12);
    // The tile order (vip, premium, regular) must match the counts array in rebuildFigures, which
    // fills segmentValues_ by index.
    const std::array<std::pair<QString, ca::Tier>, 3> tiers{{
        {tr3(QStringLiteral("Clients VIP"), QStringLiteral("VIP Clients"), QStringLiteral("عملاء VIP")), ca::Tier::vip},
        {tr3(QStringLiteral("Clients Premium"), QStringLiteral("Premium Clients"), QStringLiteral("عملاء مميزون")),
         ca::Tier::premium},
        {tr3(QStringLiteral("Clients réguliers"), QStringLiteral("Regular Clients"), QStringLiteral("عملاء عاديون")),
         ca::Tier::regular},
    }};
    for (const auto& [text, tier] : tiers) {
        const QColor colour = clientanalyticsviews::tierColour(tier);
        QFrame* tile = ui::analytics::card(segmentCard, colour);
        auto* l = new QVBoxLayout(tile);
        l->setContentsMargins(12, 10, 12, 10);
        auto* label = new ui::ElidedLabel(text, tile);
        label->setStyleSheet(QStringLiteral("font-weight: 600; color: %1; background: transparent; border: none;")
                                 .arg(cssColor(colour.darker(125))));
        auto* value = new QLabel(tile);
        value->setObjectName(QStringLiteral("segmentValue"));
        value->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; background: transparent; border: none;"));
        l->addWidget(label);
        l->addWidget(value);
        segmentLayout_->addWidget(tile, 1);
        segmentValues_ << value;
    }
    segmentColumn->addLayout(segmentLayout_);
    column->addWidget(segmentCard);

    // The recommended follow-ups; the same words in every language.
    QFrame* actionsCard = ui::analytics::card(page);
    auto* actionsColumn = new QVBoxLayout(actionsCard);
    actionsColumn->addWidget(ui::analytics::heading(QStringLiteral("Recommended actions"), actionsCard));
    // This starts empty; rebuildActions fills it again on every sort, and relayout switches its
    // direction.
    actionsLayout_ = new QBoxLayout(QBoxLayout::LeftToRight);
    actionsLayout_->setSpacing(12);
    actionsColumn->addLayout(actionsLayout_);
    column->addWidget(actionsCard);

    // The chart.
    QFrame* chartCard = ui::analytics::card(page);
    auto* chartLayout = new QVBoxLayout(chartCard);
    chartLayout->addWidget(ui::analytics::heading(tr3(QStringLiteral("Meilleurs clients par dépenses"), QStringLiteral("Top Clients by Spending"),
                                       QStringLiteral("أفضل العملاء حسب الإنفاق")),
                                   chartCard));
    chartView_ = new QChartView(chartCard);
    chartView_->setFixedHeight(300);
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    chartLayout->addWidget(chartView_);
    column->addWidget(chartCard);

    // Every client.
    QFrame* tableCard = ui::analytics::card(page);
    auto* tableColumn = new QVBoxLayout(tableCard);
    auto* tableHead = new QHBoxLayout;
    tableHead->addWidget(ui::analytics::heading(tr3(QStringLiteral("Tous les clients"), QStringLiteral("All Clients"),
                                     QStringLiteral("جميع العملاء")),
                                 tableCard),
                         1);
    countLabel_ = new QLabel(tableCard);
    countLabel_->setObjectName(QStringLiteral("itemCount"));
    countLabel_->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                                   .arg(cssColor(adaptiveMutedText(this))));
    tableHead->addWidget(countLabel_);
    tableColumn->addLayout(tableHead);

    // A single model serves both the table and the card list, so one setRows call refreshes both
    // views.
    model_ = new ClientAnalyticsModel(this);
    model_->setCurrency(currency_);
    tableStack_ = new QStackedWidget(tableCard);
    table_ = new QTableView(tableStack_);
    table_->setObjectName(QStringLiteral("clientAnalyticsTable"));
    table_->setModel(model_);
    ui::analytics::setUpRankingTable(table_, 110);
    table_->setItemDelegateForColumn(ClientAnalyticsModel::tierColumn, new ClientTierDelegate(table_));
    QHeaderView* header = table_->horizontalHeader();
    header->resizeSection(ClientAnalyticsModel::nameColumn, 200);
    header->resizeSection(ClientAnalyticsModel::tierColumn, 120);
    // Every column from spentColumn up to columnCount_ - 1 stretches to fill the width; the name
    // and tier widths are set just above.
    for (int c = ClientAnalyticsModel::spentColumn; c < ClientAnalyticsModel::columnCount_; ++c)
        header->setSectionResizeMode(c, QHeaderView::Stretch);
    // A header click becomes a sort key, so a second click on the same column flips the direction.
    // Columns that do not sort only call rebuildTable, which puts the indicator back on the sorted
    // column.
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        switch (section) {
        case ClientAnalyticsModel::nameColumn: changeSortBy(SortKey::name); break;
        case ClientAnalyticsModel::spentColumn: changeSortBy(SortKey::spent); break;
        case ClientAnalyticsModel::transactionsColumn: changeSortBy(SortKey::transactions); break;
        case ClientAnalyticsModel::aovColumn: changeSortBy(SortKey::aov); break;
        default: rebuildTable(); break;  // the tier and the contribution do not sort
        }
    });
    tableStack_->addWidget(table_);

    auto* narrow = new QWidget(tableStack_);
    auto* narrowColumn = new QVBoxLayout(narrow);
    narrowColumn->setContentsMargins(0, 0, 0, 0);
    auto* sortRow = new QHBoxLayout;
    sortRow->addWidget(new QLabel(tr3(QStringLiteral("Trier par"), QStringLiteral("Sort by"), QStringLiteral("الترتيب حسب"))
                                      + QLatin1Char(':'),
                                  narrow));
    sortBox_ = new QComboBox(narrow);
    // Each entry stores its SortKey as an int, which is read back by the activated handler and by
    // findData in rebuildTable.
    for (SortKey key : {SortKey::spent, SortKey::transactions, SortKey::aov, SortKey::name}) sortBox_->addItem(sortChoice(key), int(key));
    // Choosing the shown key again flips the direction, as a header tap does.
    connect(sortBox_, &QComboBox::activated, this, [this](int at) { changeSortBy(SortKey(sortBox_->itemData(at).toInt())); });
    sortRow->addWidget(sortBox_);
    directionButton_ = new QToolButton(narrow);
    directionButton_->setObjectName(QStringLiteral("sortDirection"));
    directionButton_->setAutoRaise(true);
    connect(directionButton_, &QToolButton::clicked, this, &ClientAnalyticsDetailScreen::flipDirection);
    sortRow->addWidget(directionButton_);
    sortRow->addStretch(1);
    narrowColumn->addLayout(sortRow);
    cardList_ = new QListView(narrow);
    cardList_->setModel(model_);
    // The list shows one column, so it draws one card per row, and the delegate draws each card.
    cardList_->setModelColumn(ClientAnalyticsModel::nameColumn);
    cardList_->setItemDelegate(new ClientAnalyticsCardDelegate(currency_, cardList_));
    cardList_->setSelectionMode(QAbstractItemView::NoSelection);
    cardList_->setFrameShape(QFrame::NoFrame);
    // Uniform sizes let rebuildTable size the whole list from row 0's height. The scroll bar is
    // off because that fixed height already fits every row.
    cardList_->setUniformItemSizes(true);
    cardList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cardList_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    narrowColumn->addWidget(cardList_);
    tableStack_->addWidget(narrow);
    tableColumn->addWidget(tableStack_);
    column->addWidget(tableCard);
    column->addStretch(1);

    scroll->setWidget(page);
    body_->addWidget(scroll);
    // Chooses the spinner only when the screen was created to wait for a load.
    body_->setCurrentIndex(loading_ ? 0 : 1);
    outer->addWidget(body_, 1);
    // Runs once here so the layouts fit the starting width before any resize event arrives.
    relayout();
}

QString ClientAnalyticsDetailScreen::money(double amount) const
{
    return ca::money(amount, currency_);
}

// Sorts the new rows by the current key and direction, so rows handed in unsorted still show in
// order.
void ClientAnalyticsDetailScreen::setRows(QList<QVariantMap> rows)
{
    rows_ = std::move(rows);
    body_->setCurrentIndex(1);
    sortClients();
}

// The same key flips the direction, and a new key starts descending. For example, spent descending
// then spent again gives ascending; choosing name then gives name descending.
void ClientAnalyticsDetailScreen::changeSortBy(SortKey key)
{
    if (key == sortKey_) {
        ascending_ = !ascending_;
    } else {
        sortKey_ = key;
        ascending_ = false;
    }
    sortClients();
}

void ClientAnalyticsDetailScreen::flipDirection()
{
    ascending_ = !ascending_;
    sortClients();
}

// The sort must come first, because the chart and the table take rows_ in its sorted order. The
// totals and tiers do not depend on the order.
void ClientAnalyticsDetailScreen::sortClients()
{
    ca::sortRows(rows_, sortKey_, ascending_);
    rebuildFigures();
    rebuildChart();
    rebuildActions();
    rebuildTable();
}

void ClientAnalyticsDetailScreen::rebuildFigures()
{
    const ca::Totals t = ca::totalsOf(rows_);
    const QStringList values{money(t.spent), QString::number(t.clients), money(t.averageSpent), money(t.averageOrder)};
    // The four values fill the labels in the card order set in build().
    for (int n = 0; n < 4; ++n) summaryValues_.at(n)->setText(values.at(n));
    const ca::Segments s = ca::segmentsOf(rows_, t);
    const std::array<int, 3> counts{s.vip, s.premium, s.regular};
    // Each tier shows its count and its share of all clients, for example "3  ·  " followed by
    // shareText(3, 12).
    for (int n = 0; n < 3; ++n)
        segmentValues_.at(n)->setText(QString::number(counts.at(n)) + QStringLiteral("  ·  ")
                                      + ca::shareText(counts.at(n), t.clients));
}

QStringList ClientAnalyticsDetailScreen::summaryValues() const
{
    QStringList out;
    for (const QLabel* label : summaryValues_) out << label->text();
    return out;
}

QStringList ClientAnalyticsDetailScreen::segmentTexts() const
{
    QStringList out;
    for (const QLabel* label : segmentValues_) out << label->text();
    return out;
}

void ClientAnalyticsDetailScreen::rebuildChart()
{
    barLabels_.clear();
    barValues_.clear();
    QStringList names;
    // The loop bound is min(10, size): 4 rows give 4 bars, and no rows give an empty chart.
    for (qsizetype n = 0; n < std::min<qsizetype>(kChartBars, rows_.size()); ++n) {
        const QVariantMap& row = rows_.at(n);
        names << ca::nameOf(row);
        barLabels_ << ca::barLabel(names.last());
        barValues_ << ca::spentOf(row);
    }
    // The full names are passed beside the bar labels. The returned scale top is kept for
    // scaleTop().
    scaleTop_ = ui::analytics::showRankingBars(chartView_, barLabels_, barValues_, names,
                                               [this](double v) { return money(v); });
}

void ClientAnalyticsDetailScreen::rebuildActions()
{
    cards_ = ca::recommendations(rows_, ca::totalsOf(rows_), [this](double v) { return money(v); });
    // Old cards are deleted later, and their layout items are freed separately, because deleting a
    // layout item does not delete its widget.
    for (QWidget* w : actionWidgets_) w->deleteLater();
    actionWidgets_.clear();
    while (QLayoutItem* item = actionsLayout_->takeAt(0)) delete item;
    for (const ca::ActionCard& data : cards_) {
        // The card is made without a parent; adding it to actionsLayout_ gives it one.
        QFrame* card = ui::analytics::actionCard(data.title, data.message, data.examples, colourOf(data.kind),
                                                 iconOf(data.kind));
        card->setMinimumHeight(104);
        actionsLayout_->addWidget(card, 1);
        actionWidgets_ << card;
    }
}

void ClientAnalyticsDetailScreen::rebuildTable()
{
    // Besides the rows, the model also takes the average spent per client.
    model_->setRows(rows_, ca::totalsOf(rows_).averageSpent);
    countLabel_->setText(countText());
    QHeaderView* header = table_->horizontalHeader();
    header->setSortIndicator(columnOf(sortKey_), ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
    {
        // This keeps the box's signals quiet while code sets it to match sortKey_.
        const QSignalBlocker block(sortBox_);
        sortBox_->setCurrentIndex(sortBox_->findData(int(sortKey_)));
    }
    directionButton_->setArrowType(ascending_ ? Qt::UpArrow : Qt::DownArrow);
    // The table and the cards show every row; the page scrolls.
    const int rows = int(rows_.size());
    // The table is sized to show every row, so the page scrolls instead of the table. For example,
    // a 30 px header, 5 rows of 30 px and no scroll bar give 30 + 150 + 4 = 184.
    table_->setFixedHeight(header->sizeHint().height() + rows * table_->verticalHeader()->defaultSectionSize() + 4
                           + (table_->horizontalScrollBar()->isVisible() ? table_->horizontalScrollBar()->height() : 0));
    // Every card is assumed to be as tall as row 0. With no rows, the list is 4 px high.
    const int cardHeight = rows > 0 ? cardList_->sizeHintForRow(0) : 0;
    cardList_->setFixedHeight(std::max(0, rows * cardHeight) + 4);
}

QString ClientAnalyticsDetailScreen::countText() const
{
    return QString::number(rows_.size()) + QLatin1Char(' ')
           + tr3(QStringLiteral("clients"), QStringLiteral("clients"), QStringLiteral("عملاء"));
}

QString ClientAnalyticsDetailScreen::exportAnalytics()
{
    const QString word = tr3(QStringLiteral("Exporter"), QStringLiteral("Export"), QStringLiteral("تصدير"));
    try {
        // Building the file or saving it can throw. Any std::exception is shown in an error bar,
        // and the method then returns an empty path.
        const QString csv = clientexport::buildCsv(ca::exportRows(rows_));
        // The file name comes from today's date, and the path is shown in the success bar.
        const QString path = clientexport::saveToTemp(ca::exportFileName(QDate::currentDate()), csv.toUtf8());
        ui::MessageBar::show(this, word + QStringLiteral(": ") + path, ui::MessageBar::Kind::Success, 5000);
        return path;
    } catch (const std::exception& failure) {
        ui::MessageBar::show(this, AppLocalizations::of().error(QString::fromUtf8(failure.what())),
                             ui::MessageBar::Kind::Error, 5000);
    }
    return {};
}

void ClientAnalyticsDetailScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ClientAnalyticsDetailScreen::relayout()
{
    // body_ is null only before build() sets it; until then the screen's own width is used.
    const int width = body_ ? body_->width() - 24 : this->width();
    // Breakpoints: at 600 or more, the totals sit in one row of four and the tiers side by side;
    // below that, a 2×2 grid and stacked tiers. For example, 650 gives one row, stacked actions
    // and the card list.
    const bool oneRow = width >= 600;
    for (int n = 0; n < summaryCards_.size(); ++n) {
        QWidget* card = summaryCards_.at(n);
        // Each card is removed before being added again, so it holds exactly one grid cell.
        summaryGrid_->removeWidget(card);
        if (oneRow) summaryGrid_->addWidget(card, 0, n);
        else summaryGrid_->addWidget(card, n / 2, n % 2);
    }
    // In the 2×2 layout, columns 2 and 3 are empty and get no stretch, so the two used columns
    // share the width.
    for (int c = 0; c < 4; ++c) summaryGrid_->setColumnStretch(c, oneRow || c < 2 ? 1 : 0);
    segmentLayout_->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    actionsLayout_->setDirection(width >= 900 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    tableStack_->setCurrentIndex(width >= 700 ? 0 : 1);
}
