/*
 * Builds the cash register page: an app bar with the terminal choice, and a body that switches
 * between a spinner and a scrolling page. The page holds quick actions, summary cards and three
 * tabs: overview metrics with recent activity, a filterable movement list, and a chart with a
 * category breakdown. Every figure is read from the shared cash, expense and user providers, and
 * their changed() signals call rebuild, which redraws the page from their current state. On
 * opening, the screen checks access, loads the terminals, picks one, then loads the day.
 * Operations run through a CashOperationDialog whose texts are kept per kind until a write
 * succeeds, and each operation ends with operationFinished.
 */
#include "features/cash/screens/cash_register_screen.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "core/utils/worker_task.h"
#include "features/auth/providers/user_provider.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/cash/providers/depense_provider.h"
#include "features/cash/services/cash_reports.h"
#include "features/cash/widgets/cash_entry_list.h"
#include "features/cash/widgets/client_filter_picker.h"
#include "features/client/providers/client_provider.h"
#include "features/cash/widgets/report_preview_dialog.h"
#include "features/depot/providers/depot_provider.h"
#include "features/pos/controllers/pos_controller.h"
#include "ui/routing/navigation_keys.h"
#include "ui/shell/app_navigator.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/spinner.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCalendarWidget>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace {

// Shortcuts to the app-wide providers. The screen keeps no copies of their data and reads them
// again on every rebuild.
CashRegisterProvider& cash() { return AppProviders::instance().cashRegisterProvider(); }
DepenseProvider& expenses() { return AppProviders::instance().depenseProvider(); }
UserProvider& users() { return AppProviders::instance().userProvider(); }
ClientProvider& clients() { return AppProviders::instance().clientProvider(); }

// Accent colours. kGreen and kRed also mark positive and negative sums in rebuild.
const QColor kBlue(0x19, 0x76, 0xD2), kGreen(0x38, 0x8E, 0x3C), kRed(0xD3, 0x2F, 0x2F), kPurple(0x7B, 0x1F, 0xA2),
    kCyan(0x00, 0x97, 0xA7), kTeal(0x00, 0x79, 0x6B), kOrange(0xF5, 0x7C, 0x00);

// The prefix is localized and the rest stays in English, in the same form as the texts built by
// DepenseProvider::mapErrorToMessage.
QString noTerminalText() { return tr3("Erreur : Please select a POS terminal", "Error: Please select a POS terminal", "خطأ: Please select a POS terminal"); }
QString genericText() { return tr3("Une erreur s'est produite", "An error occurred", "حدث خطأ"); }

// A rounded, bordered panel. The object name limits the style sheet to this frame, so its children
// keep their own look.
QFrame* card(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("cashCard"));
    frame->setStyleSheet(QStringLiteral("QFrame#cashCard { background: palette(base); border: 1px solid %1; border-radius: 12px; }")
                             .arg(cssColor(QColor(0, 0, 0, 30))));
    return frame;
}

// extra is added to the inherited point size; e.g. 2 on a 10 pt font gives 12 pt.
QLabel* boldLabel(const QString& text, QWidget* parent, int extra = 2)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + extra);
    label->setFont(f);
    return label;
}

QPushButton* chip(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; padding: 4px 12px; }")
                         .arg(cssColor(QColor(0, 0, 0, 50))));
    return b;
}

// An unset time filter shows as "--:--".
QString timeText(const std::optional<QTime>& t)
{
    return t ? t->toString(QStringLiteral("HH:mm")) : QStringLiteral("--:--");
}

}  // namespace

CashRegisterScreen::CashRegisterScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cashRegisterScreen"));
    const AppLocalizations& l = AppLocalizations::of();
    // Right-to-left languages mirror the whole page.
    setLayoutDirection(l.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 0);

    // App bar.
    auto* bar = new QHBoxLayout;
    title_ = boldLabel(tr3("Gestion de la caisse", "Cash Register", "إدارة الصندوق"), this, 6);
    bar->addWidget(title_, 1);
    safesButton_ = new QToolButton(this);
    safesButton_->setObjectName(QStringLiteral("safesButton"));
    safesButton_->setIcon(ui::icon(ui::Icon::money, kBlue, 22));
    safesButton_->setToolTip(tr3("Gestion du Trésor", "Treasury Management", "إدارة الخزينة"));
    safesButton_->setAutoRaise(true);
    connect(safesButton_, &QToolButton::clicked, this, [this] {
        if (AppNavigator* navigator = navigatorOf(this)) navigator->pushNamed(QStringLiteral("/tresor_management"));
    });
    bar->addWidget(safesButton_);
    terminalArea_ = new QWidget(this);
    // The terminal area starts with an empty layout. rebuildTerminalArea fills it whenever the
    // loading state, the terminals or the selection change.
    new QHBoxLayout(terminalArea_);
    terminalArea_->layout()->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(terminalArea_);
    auto* dateButton = new QToolButton(this);
    dateButton->setObjectName(QStringLiteral("dateButton"));
    dateButton->setIcon(ui::icon(ui::Icon::calendar, kBlue, 22));
    dateButton->setToolTip(tr3("Sélectionner une date", "Select Date", "اختر التاريخ"));
    dateButton->setAutoRaise(true);
    connect(dateButton, &QToolButton::clicked, this, &CashRegisterScreen::selectDate);
    bar->addWidget(dateButton);
    auto* exportButton = new QToolButton(this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setIcon(ui::icon(ui::Icon::output, kBlue, 22));
    exportButton->setToolTip(tr3("Exporter le rapport", "Export Report", "تصدير التقرير"));
    exportButton->setAutoRaise(true);
    connect(exportButton, &QToolButton::clicked, this, [this] { exportReport(); });
    bar->addWidget(exportButton);
    outer->addLayout(bar);

    body_ = new QStackedWidget(this);
    // Page 0 of body_ is this spinner and page 1 is the scroll area; rebuild picks between them
    // from isBusy().
    auto* busy = new QWidget(body_);
    auto* busyLayout = new QVBoxLayout(busy);
    busyLayout->addStretch(1);
    busyLayout->addWidget(new ui::Spinner(36, busy), 0, Qt::AlignCenter);
    busyLayout->addStretch(1);
    body_->addWidget(busy);
    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(14);

    // Quick actions.
    auto* actions = card(page);
    auto* actionsLayout = new QVBoxLayout(actions);
    actionsLayout->addWidget(boldLabel(QStringLiteral("Quick Actions"), actions));
    auto* actionRow = new QHBoxLayout;
    // kind is cast to CashOperationDialog::Kind and also indexes texts_. The value -1 marks the
    // refresh button, which reloads instead of opening a dialog.
    const struct {
        const char* name;
        QString label;
        QColor colour;
        ui::Icon icon;
        int kind;  // -1: refresh
    } quick[] = {
        {"extractButton", tr3("Retirer de l'argent", "Extract Money", "سحب النقود"), kRed, ui::Icon::remove, 1},
        {"depositButton", tr3("Déposer de l'argent", "Deposit Money", "إيداع النقود"), kGreen, ui::Icon::add, 0},
        {"expenseButton", tr3("Ajouter une dépense", "Add Expense", "إضافة مصروف"), kPurple, ui::Icon::receipt, 2},
        {"closureButton", tr3("Clôturer la recette", "Close Daily Receipt", "إغلاق الإيرادات اليومية"), kBlue, ui::Icon::lock, 3},
        {"refreshButton", QStringLiteral("Refresh"), kOrange, ui::Icon::refresh, -1},
    };
    for (const auto& q : quick) {
        auto* b = new QPushButton(ui::icon(q.icon, q.colour, 20), q.label, actions);
        b->setObjectName(QLatin1String(q.name));
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 8px; padding: 8px 12px; }")
                             .arg(q.colour.name(), cssColor(withOpacity(q.colour, 0.4))));
        // Captured by value because the quick array no longer exists once the constructor returns.
        const int kind = q.kind;
        connect(b, &QPushButton::clicked, this, [this, kind] {
            if (kind < 0) loadData();
            else openDialog(CashOperationDialog::Kind(kind));
        });
        actionRow->addWidget(b);
    }
    actionsLayout->addLayout(actionRow);
    column->addWidget(actions);

    // Summary cards.
    auto* summary = new QGridLayout;
    summary->setSpacing(12);
    const struct {
        QString label, caption;
        QColor colour;
        ui::Icon icon;
    } cards[] = {
        {tr3("Solde du matin", "Morning Balance", "رصيد الصباح"), tr3("Solde du matin", "Morning Balance", "رصيد الصباح"), kBlue, ui::Icon::history},
        {tr3("Solde actuel", "Current Balance", "الرصيد الحالي"), tr3("Solde de fin de journée", "End of Day Balance", "رصيد نهاية اليوم"), kGreen, ui::Icon::money},
        {tr3("Différence de solde", "Balance Difference", "فرق الرصيد"), tr3("Différence de solde", "Balance Difference", "فرق الرصيد"), kGreen, ui::Icon::lineChart},
        {tr3("Dépenses totales", "Total Expenses", "إجمالي المصاريف"), tr3("Dépenses totales", "Total Expenses", "إجمالي المصاريف"), kPurple, ui::Icon::receipt},
        {tr3("Total rechargements carte", "Total card top-ups", "إجمالي شحن البطاقة"), tr3("Total rechargements carte", "Total card top-ups", "إجمالي شحن البطاقة"), kCyan, ui::Icon::payments},
    };
    int n = 0;
    for (const auto& c : cards) {
        auto* frame = card(page);
        auto* v = new QVBoxLayout(frame);
        auto* top = new QHBoxLayout;
        auto* icon = new QLabel(frame);
        icon->setPixmap(ui::pixmap(c.icon, c.colour, 22));
        top->addWidget(icon);
        top->addWidget(boldLabel(c.label, frame, 0), 1);
        v->addLayout(top);
        auto* caption = new QLabel(c.caption, frame);
        caption->setStyleSheet(QStringLiteral("color: grey;"));
        v->addWidget(caption);
        auto* value = boldLabel(QString(), frame, 5);
        value->setObjectName(QStringLiteral("summaryValue%1").arg(n));
        // The card's own colour is kept as a property, so rebuild can return to it after showing a
        // negative sum in red.
        value->setProperty("baseColour", c.colour);
        v->addWidget(value);
        summaryValues_ << value;
        summaryCards_ << frame;
        // Four cards per row: the fifth card (n = 4) lands in row 1, column 0.
        summary->addWidget(frame, n / 4, n % 4);
        ++n;
    }
    column->addLayout(summary);

    // Tab switch.
    auto* tabRow = new QHBoxLayout;
    const std::pair<QString, ui::Icon> tabNames[] = {{QStringLiteral("Overview"), ui::Icon::dashboard},
                                                     {QStringLiteral("Transactions"), ui::Icon::receipt},
                                                     {QStringLiteral("Analytics"), ui::Icon::analytics}};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(ui::icon(tabNames[i].second, kBlue, 18), tabNames[i].first, page);
        b->setCheckable(true);
        b->setObjectName(QStringLiteral("tabButton%1").arg(i));
        // selectTab rechecks only the chosen button, so the checkable buttons act as one exclusive
        // group.
        connect(b, &QPushButton::clicked, this, [this, i] { selectTab(i); });
        tabRow->addWidget(b);
        tabButtons_ << b;
    }
    column->addLayout(tabRow);
    tabs_ = new QStackedWidget(page);
    column->addWidget(tabs_, 1);

    // Overview.
    auto* overview = new QWidget(tabs_);
    auto* overviewRow = new QHBoxLayout(overview);
    overviewRow->setContentsMargins(0, 0, 0, 0);
    auto* performance = card(overview);
    auto* perfLayout = new QVBoxLayout(performance);
    auto* perfHead = new QHBoxLayout;
    perfHead->addWidget(boldLabel(QStringLiteral("Performance Metrics"), performance), 1);
    dayChip_ = new QLabel(performance);
    dayChip_->setObjectName(QStringLiteral("dayChip"));
    perfHead->addWidget(dayChip_);
    perfLayout->addLayout(perfHead);
    metrics_ = new QGridLayout;
    const struct {
        const char* key;
        QString label;
        QColor colour;
    } tiles[] = {
        {"count", tr3("Nombre de transactions", "Transaction Count", "عدد المعاملات"), kBlue},
        {"sale", QStringLiteral("Total Sales"), kGreen},
        {"deposit", tr3("Déposer", "Deposit", "إيداع"), kTeal},
        {"extraction", tr3("retrait", "extraction", "سحب"), kRed},
        {"expense", tr3("Dépense", "Expense", "مصروف"), kPurple},
        {"card_charge", QStringLiteral("Card Charges"), kCyan},
        {"net", QStringLiteral("Net Flow"), kOrange},
    };
    int t = 0;
    for (const auto& tile : tiles) {
        auto* box = new QFrame(performance);
        box->setObjectName(QStringLiteral("metricTile"));
        box->setStyleSheet(QStringLiteral("QFrame#metricTile { background: %1; border-radius: 8px; }").arg(cssColor(withOpacity(tile.colour, 0.08))));
        auto* v = new QVBoxLayout(box);
        auto* label = new QLabel(tile.label, box);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(tile.colour.name()));
        v->addWidget(label);
        auto* value = boldLabel(QString(), box, 2);
        v->addWidget(value);
        metricValues_.insert(QLatin1String(tile.key), value);
        // Two tiles per row: the seven tiles fill rows 0 to 3, and "net" is alone in the last row.
        metrics_->addWidget(box, t / 2, t % 2);
        ++t;
    }
    perfLayout->addLayout(metrics_);
    perfLayout->addStretch(1);
    overviewRow->addWidget(performance, 2);
    auto* recent = card(overview);
    auto* recentLayout = new QVBoxLayout(recent);
    recentLayout->addWidget(boldLabel(QStringLiteral("Recent Activity"), recent));
    recentModel_ = new CashEntryModel(this);
    recentList_ = new QListView(recent);
    recentList_->setModel(recentModel_);
    recentList_->setItemDelegate(new CashEntryDelegate(true, recentList_));
    recentList_->setFrameShape(QFrame::NoFrame);
    // Room for the five 48-pixel rows that rebuild puts in recent activity, plus a small margin.
    recentList_->setMinimumHeight(5 * 48 + 6);
    recentLayout->addWidget(recentList_);
    recentEmpty_ = new QLabel(QStringLiteral("No transactions today"), recent);
    recentEmpty_->setAlignment(Qt::AlignCenter);
    recentLayout->addWidget(recentEmpty_);
    overviewRow->addWidget(recent, 1);
    tabs_->addWidget(overview);

    // Transactions.
    auto* txCard = card(tabs_);
    auto* txLayout = new QVBoxLayout(txCard);
    auto* txHead = new QHBoxLayout;
    txHead->addWidget(boldLabel(tr3("Transactions d'aujourd'hui", "Today's Transactions", "معاملات اليوم"), txCard), 1);
    countBadge_ = new QLabel(txCard);
    countBadge_->setObjectName(QStringLiteral("countBadge"));
    txHead->addWidget(countBadge_);
    txLayout->addLayout(txHead);
    search_ = new QLineEdit(txCard);
    search_->setPlaceholderText(tr3("Rechercher des transactions", "Search transactions", "البحث في المعاملات"));
    search_->setClearButtonEnabled(true);
    // Each keystroke refilters the loaded entries in memory; nothing is read again.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        filters_.search = text;
        applyFilters();
    });
    txLayout->addWidget(search_);
    auto* filterRow = new QHBoxLayout;
    dateChip_ = chip(QString(), txCard);
    connect(dateChip_, &QPushButton::clicked, this, &CashRegisterScreen::selectDate);
    filterRow->addWidget(dateChip_);
    // Shared by the From and To chips, with from choosing which bound of filters_ is read and
    // written. An unset bound starts the editor at the current time.
    auto timePicker = [this](bool from) {
        auto* dialog = new QDialog(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto* v = new QVBoxLayout(dialog);
        auto* edit = new QTimeEdit(dialog);
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        edit->setTime((from ? filters_.from : filters_.to).value_or(QTime::currentTime()));
        v->addWidget(edit);
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
        connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        v->addWidget(box);
        connect(dialog, &QDialog::accepted, this, [this, edit, from] {
            (from ? filters_.from : filters_.to) = edit->time();
            applyFilters();
        });
        dialog->open();
        // Each dialog the screen opens is announced through dialogOpened.
        emit dialogOpened(dialog);
    };
    fromChip_ = chip(QString(), txCard);
    connect(fromChip_, &QPushButton::clicked, this, [timePicker] { timePicker(true); });
    filterRow->addWidget(fromChip_);
    toChip_ = chip(QString(), txCard);
    connect(toChip_, &QPushButton::clicked, this, [timePicker] { timePicker(false); });
    filterRow->addWidget(toChip_);
    clientChip_ = chip(QString(), txCard);
    connect(clientChip_, &QPushButton::clicked, this, [this] {
        // The clients already loaded; nothing is read again for the picker.
        auto* dialog = new ClientFilterPicker(clients().clients(), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, this, [this, dialog](int) {
            // "All Clients" and a dismissed picker both clear the filter.
            const std::optional<Client>& chosen = dialog->chosen();
            filters_.clientName = chosen ? std::optional<QString>(chosen->name) : std::nullopt;
            applyFilters();
        });
        dialog->open();
        emit dialogOpened(dialog);
    });
    filterRow->addWidget(clientChip_);
    userFilter_ = new QComboBox(txCard);
    // activated fires only on a user choice, not when rebuild clears and refills the combo, so
    // refilling does not overwrite the filter. The first item has no data, so choosing it clears
    // the user filter.
    connect(userFilter_, &QComboBox::activated, this, [this](int i) {
        const QVariant id = userFilter_->itemData(i);
        filters_.userId = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
        applyFilters();
    });
    filterRow->addWidget(userFilter_);
    typeFilter_ = new QComboBox(txCard);
    // Each item carries its type key as data; applyFilters selects the item again through
    // findData.
    for (const QString& key : cashfig::paymentTypeOptions()) typeFilter_->addItem(cashfig::typeLabel(key), key);
    connect(typeFilter_, &QComboBox::activated, this, [this](int i) {
        filters_.paymentType = typeFilter_->itemData(i).toString();
        applyFilters();
    });
    filterRow->addWidget(typeFilter_);
    clearFilters_ = chip(tr3("Effacer les filtres", "Clear Filters", "مسح الفلاتر"), txCard);
    connect(clearFilters_, &QPushButton::clicked, this, [this] {
        // Resets every filter. The search box's signals are blocked while it is cleared, so
        // textChanged does not run applyFilters a second time.
        filters_ = cashfig::Filters();
        search_->blockSignals(true);
        search_->clear();
        search_->blockSignals(false);
        applyFilters();
    });
    filterRow->addWidget(clearFilters_);
    filterRow->addStretch(1);
    txLayout->addLayout(filterRow);
    listModel_ = new CashEntryModel(this);
    list_ = new QListView(txCard);
    list_->setModel(listModel_);
    list_->setItemDelegate(new CashEntryDelegate(false, list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMinimumHeight(420);
    // The full filtered list can be long, so it scrolls per pixel rather than per item.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    txLayout->addWidget(list_, 1);
    listEmpty_ = new QLabel(txCard);
    listEmpty_->setAlignment(Qt::AlignCenter);
    txLayout->addWidget(listEmpty_);
    tabs_->addWidget(txCard);

    // Analytics.
    auto* analytics = card(tabs_);
    auto* aLayout = new QVBoxLayout(analytics);
    aLayout->addWidget(boldLabel(QStringLiteral("Transaction Distribution"), analytics));
    chart_ = new QChartView(analytics);
    chart_->setRenderHint(QPainter::Antialiasing);
    chart_->setMinimumHeight(300);
    aLayout->addWidget(chart_);
    chartEmpty_ = new QLabel(tr3("Aucune transaction", "No transactions", "لا توجد معاملات"), analytics);
    chartEmpty_->setAlignment(Qt::AlignCenter);
    chartEmpty_->setMinimumHeight(120);
    chartEmpty_->setStyleSheet(QStringLiteral("color: grey;"));
    aLayout->addWidget(chartEmpty_);
    auto* divider = new QFrame(analytics);
    divider->setFrameShape(QFrame::HLine);
    aLayout->addWidget(divider);
    aLayout->addWidget(boldLabel(QStringLiteral("Category Breakdown"), analytics));
    breakdown_ = new QWidget(analytics);
    breakdownLayout_ = new QVBoxLayout(breakdown_);
    aLayout->addWidget(breakdown_);
    aLayout->addStretch(1);
    tabs_->addWidget(analytics);

    scroll->setWidget(page);
    body_->addWidget(scroll);
    outer->addWidget(body_, 1);

    // Changes in these three providers redraw the page. Client changes do not, since the client
    // list is read only when the picker opens.
    connect(&cash(), &CashRegisterProvider::changed, this, &CashRegisterScreen::rebuild);
    connect(&expenses(), &DepenseProvider::changed, this, &CashRegisterScreen::rebuild);
    connect(&users(), &UserProvider::changed, this, &CashRegisterScreen::rebuild);
    selectTab(0);
    rebuildTerminalArea();
    rebuild();
    // Queued so that it runs from the event loop after the constructor and its caller have
    // returned; loadData also reads the window's width at that point.
    QTimer::singleShot(0, this, &CashRegisterScreen::openingSequence);
}

CashRegisterScreen::~CashRegisterScreen() = default;

QString CashRegisterScreen::currency() const
{
    return StoreDetails::current().currency;
}

bool CashRegisterScreen::isBusy() const
{
    // Any of the terminal load, the cash provider or the expense provider being busy shows the
    // spinner page.
    return loadingPos_ || cash().isLoading() || expenses().isLoading();
}

void CashRegisterScreen::message(const QString& text, int kind)
{
    // The last message is kept in lastMessage_ as well as shown.
    lastMessage_ = text;
    ui::MessageBar::show(this, text, ui::MessageBar::Kind(kind));
}

void CashRegisterScreen::openingSequence()
{
    // Users without cash register access get an info message and are sent home. Neither terminals
    // nor data are loaded for them.
    if (!AppPermissionService::canAccessCashRegister(users().currentUser())) {
        message(tr3("Accès réservé aux administrateurs", "Access restricted to admins only", "الوصول مقتصر على المسؤولين فقط"),
                int(ui::MessageBar::Kind::Info));
        if (AppNavigator* navigator = navigatorOf(this)) navigator->replaceAll(QStringLiteral("/home"));
        return;
    }
    // The QPointer stops the continuation if the screen was deleted before the terminals arrived.
    QPointer<CashRegisterScreen> alive(this);
    loadPosTerminals().then(quill::uiThread(), [alive] {
        if (alive) alive->loadData();
    });
}

std::optional<qint64> CashRegisterScreen::resolveLockedPosId(const QList<PosTerminal>& terminals) const
{
    // With a shared cashier the server terminal wins, otherwise the first. Without one, the
    // provider's terminal is kept if it is still listed, otherwise the first. E.g. terminals [3, 5
    // (server)]: shared gives 5; not shared with the provider on 3 gives 3, and with the provider
    // on 9 gives 3.
    if (terminals.isEmpty()) return std::nullopt;
    if (StoreDetails::current().posSharedCashier) {
        for (const PosTerminal& t : terminals)
            if (t.isServer) return t.id;
        return terminals.first().id;
    }
    if (const auto held = cash().posId()) {
        for (const PosTerminal& t : terminals)
            if (t.id == *held) return t.id;
    }
    return terminals.first().id;
}

QFuture<void> CashRegisterScreen::loadPosTerminals()
{
    // The spinner shows in both the terminal area and the body until the list arrives.
    loadingPos_ = true;
    rebuildTerminalArea();
    rebuild();
    QPointer<CashRegisterScreen> alive(this);
    return quill::runOnWorker([] { return PosController().getAllPosTerminals(); })
        .then(quill::uiThread(), [alive](QFuture<QList<PosTerminal>> f) {
            if (!alive) return;
            // A failed load keeps the previous terminals and selection and only shows a message.
            if (const std::exception_ptr failure = quill::failureOf(f)) {
                alive->message(QStringLiteral("Failed to load POS terminals: ") + quill::failureText(failure),
                               int(ui::MessageBar::Kind::Info));
            } else {
                alive->terminals_ = f.result();
                // An empty list leaves the selection and the provider's terminal as they were.
                if (!alive->terminals_.isEmpty()) {
                    alive->selectedPosId_ = alive->resolveLockedPosId(alive->terminals_);
                    // setPosId reloads nothing. openingSequence calls loadData once this future
                    // has finished.
                    cash().setPosId(alive->selectedPosId_);
                }
            }
            // Cleared on both paths so the spinner always goes away.
            alive->loadingPos_ = false;
            alive->rebuildTerminalArea();
            alive->rebuild();
        });
}

void CashRegisterScreen::selectTerminal(qint64 id)
{
    selectedPosId_ = id;
    // Unlike the terminal load, a user's choice reloads the day at once.
    cash().setPosId(id);
    rebuildTerminalArea();
    loadData();
}

QFuture<void> CashRegisterScreen::loadData()
{
    // The first load after opening uses today, whatever date the provider holds. Later loads use
    // the provider's date, which pickDay sets.
    const QDate day = firstLoad_ ? QDate::currentDate() : cash().selectedDate().date();
    firstLoad_ = false;
    QList<QFuture<void>> loads;
    loads << users().loadUsers();
    loads << clients().loadClients();
    // The expenses shown are those of the day shown.
    loads << expenses().setDateRange(DepenseRange::ofDay(day));
    loads << expenses().loadCategories();
    // A narrow screen inside a larger window starts the hosted stream instead of the local
    // balance, day and reasons loads. The stream is not added to loads, so whenAll does not wait
    // for it.
    if (window()->width() < 900 && window() != this) {
        cash().loadCashTransactionsFromCloudForMobile();
    } else {
        loads << cash().loadCurrentBalance() << cash().loadDailyReportData(day) << cash().loadExtractionReasons();
    }
    QPointer<CashRegisterScreen> alive(this);
    // Runs once every load has finished, whatever their outcomes, and rebuilds one more time.
    return QtFuture::whenAll(loads.begin(), loads.end()).then(quill::uiThread(), [alive](const QList<QFuture<void>>&) {
        if (alive) alive->rebuild();
    });
}

void CashRegisterScreen::rebuildTerminalArea()
{
    QLayout* layout = terminalArea_->layout();
    // The old widgets are deleted on every call, and their connections go with them.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<User>& user = users().currentUser();
    if (loadingPos_) {
        layout->addWidget(new ui::Spinner(18, terminalArea_));
    } else if (terminals_.isEmpty()) {
        auto* label = new QLabel(tr3("Erreur : No POS terminals available", "Error: No POS terminals available",
                                     "خطأ: No POS terminals available"), terminalArea_);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(kRed.name()));
        layout->addWidget(label);
    } else if (user && AppPermissionService::isAdmin(user->role)) {
        auto* combo = new QComboBox(terminalArea_);
        combo->setObjectName(QStringLiteral("terminalChoice"));
        for (const PosTerminal& t : terminals_) combo->addItem(t.displayName(), t.id);
        if (selectedPosId_) combo->setCurrentIndex(combo->findData(*selectedPosId_));
        connect(combo, &QComboBox::activated, this, [this, combo](int i) {
            const qint64 id = combo->itemData(i).toLongLong();
            // selectTerminal is deferred to the event loop because it rebuilds this area, which
            // deletes the combo whose activated signal is still being delivered.
            QTimer::singleShot(0, this, [this, id] { selectTerminal(id); });
        });
        layout->addWidget(combo);
    } else {
        for (const PosTerminal& t : terminals_) {
            if (selectedPosId_ && t.id == *selectedPosId_) {
                auto* label = new QLabel(QStringLiteral("🏪 %1 🔒").arg(t.displayName()), terminalArea_);
                label->setObjectName(QStringLiteral("terminalLabel"));
                layout->addWidget(label);
            }
        }
    }
    // Whether the safes button shows depends only on the current user's management permission.
    safesButton_->setVisible(AppPermissionService::canManageCashRegister(user));
}

void CashRegisterScreen::selectTab(int tab)
{
    tab_ = tab;
    tabs_->setCurrentIndex(tab);
    for (int i = 0; i < tabButtons_.size(); ++i) tabButtons_[i]->setChecked(i == tab);
}

QString CashRegisterScreen::summaryText(int card) const
{
    // QList::value gives null for an index out of range, so any card number is answered, and
    // out-of-range cards give an empty string.
    return summaryValues_.value(card) ? summaryValues_[card]->text() : QString();
}

QString CashRegisterScreen::metricText(const QString& key) const
{
    QLabel* label = metricValues_.value(key);
    return label ? label->text() : QString();
}

void CashRegisterScreen::rebuild()
{
    // Picks the spinner page while anything is loading and the content page otherwise.
    body_->setCurrentIndex(isBusy() ? 0 : 1);
    const QString cur = currency();
    const double values[] = {cash().morningBalance(), cash().endOfDayBalance(), cash().balanceDifference(),
                             expenses().totalExpenses(), cash().totalCardCharges()};
    for (int i = 0; i < 5; ++i) {
        QColor colour = summaryValues_[i]->property("baseColour").value<QColor>();
        // The difference card is green at zero or above and red below, and any negative value
        // turns red. E.g. a difference of -20 shows red, and expenses of 0 keep their purple base
        // colour.
        if (i == 2) colour = values[i] >= 0 ? kGreen : kRed;
        if (values[i] < 0) colour = kRed;
        summaryValues_[i]->setText(cashfig::money(values[i], cur));
        summaryValues_[i]->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    }
    dayChip_->setText(cash().selectedDate().date().toString(QStringLiteral("d/M/yyyy")));

    // Cash movements and expenses are merged into one list that feeds the metrics, recent
    // activity, the filtered list and the breakdown.
    const QList<cashfig::Entry> merged = cashfig::merge(cash().transactions(), expenses().depenses());
    metricValues_["count"]->setText(QString::number(merged.size()));
    for (const char* key : {"sale", "deposit", "extraction", "expense", "card_charge"})
        metricValues_[QLatin1String(key)]->setText(cashfig::money(cashfig::calculateTotal(merged, QLatin1String(key)), cur));
    metricValues_["net"]->setText(cashfig::money(cashfig::netFlow(merged), cur));

    QHash<qint64, QString> names;
    for (const User& u : users().users()) names.insert(u.id, u.username);
    // Recent activity shows at most the first five merged entries, with user ids shown as
    // usernames.
    recentModel_->reset(merged.mid(0, 5), names, cur);
    recentList_->setVisible(!merged.isEmpty());
    recentEmpty_->setVisible(merged.isEmpty());

    // The user filter offers the active users, by name in character order.
    QList<User> active;
    for (const User& u : users().users())
        if (u.isActive) active << u;
    // Sorted with QString's operator<, which compares by character code, not by locale.
    std::sort(active.begin(), active.end(), [](const User& a, const User& b) { return a.username < b.username; });
    userFilter_->clear();
    userFilter_->addItem(tr3("Tous", "All", "الكل") + QLatin1Char(' ') + tr3("Utilisateurs", "Users", "المستخدمين"));
    for (const User& u : active) userFilter_->addItem(u.username, u.id);
    // When the filtered user is no longer offered, findData gives -1, which is clamped to 0 so
    // "All" shows, while filters_.userId itself is kept.
    if (filters_.userId) userFilter_->setCurrentIndex(std::max(0, userFilter_->findData(*filters_.userId)));
    applyFilters();
    rebuildChart(merged);
}

void CashRegisterScreen::applyFilters()
{
    QHash<qint64, QString> names;
    for (const User& u : users().users()) names.insert(u.id, u.username);
    const QList<cashfig::Entry> merged = cashfig::merge(cash().transactions(), expenses().depenses());
    // Filtering runs over the merged list every time, so the filters apply to expenses as well as
    // cash movements.
    const QList<cashfig::Entry> shown = cashfig::applyFilters(merged, filters_);
    listModel_->reset(shown, names, currency());
    countBadge_->setText(QString::number(shown.size()));
    const bool active = filters_.isActive();
    list_->setVisible(!shown.isEmpty());
    listEmpty_->setVisible(shown.isEmpty());
    // The empty text tells a filtered-out list apart from a day with no entries.
    listEmpty_->setText(active ? tr3("Essayez une recherche ou un filtre différent", "Try a different search or filter",
                                     "جرب بحثاً أو فلتراً مختلفاً")
                               : tr3("Aucune transaction", "No transactions", "لا توجد معاملات"));
    clearFilters_->setVisible(active);
    // The date chip uses the app's locale, while dayChip_ in rebuild uses a fixed d/M/yyyy
    // pattern.
    dateChip_->setText(QLocale(AppLocalizations::of().localeName()).toString(cash().selectedDate().date(), QLocale::ShortFormat));
    fromChip_->setText(tr3("Du", "From", "من") + QLatin1Char(' ') + timeText(filters_.from));
    toChip_->setText(tr3("Au", "To", "إلى") + QLatin1Char(' ') + timeText(filters_.to));
    clientChip_->setText(filters_.clientName.value_or(tr3("Tous les clients", "All Clients", "جميع العملاء")));
    // A type key not found in the combo falls back to its first item.
    typeFilter_->setCurrentIndex(std::max(0, typeFilter_->findData(filters_.paymentType)));
}

void CashRegisterScreen::rebuildChart(const QList<cashfig::Entry>& merged)
{
    // One value per chart key, in chartKeys order. The colours array below has five entries and is
    // indexed the same way.
    const QList<double> values = cashfig::chartValues(cash().transactions(), expenses().depenses());
    const double max = *std::max_element(values.begin(), values.end());
    chart_->setVisible(max > 0);
    chartEmpty_->setVisible(max <= 0);
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(150);
    const QColor colours[] = {kGreen, kTeal, kRed, kPurple, kCyan};
    auto* series = new QStackedBarSeries;
    QStringList labels;
    for (int i = 0; i < values.size(); ++i) {
        auto* set = new QBarSet(cashfig::typeLabel(cashfig::chartKeys()[i]));
        // Each set holds its own value in its own category and zero elsewhere, so the stacked
        // series draws one coloured bar per type. E.g. values [10, 0, 5, …] give set 0 = [10, 0,
        // 0, …] and set 2 = [0, 0, 5, …].
        for (int j = 0; j < values.size(); ++j) *set << (i == j ? values[i] : 0.0);
        set->setColor(colours[i]);
        set->setBorderColor(colours[i]);
        series->append(set);
        labels << cashfig::typeLabel(cashfig::chartKeys()[i]);
    }
    series->setBarWidth(0.35);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    // The top leaves 20% headroom over the tallest bar, so a maximum of 500 gives 600. With no
    // data the axis runs from 0 to 1.
    y->setRange(0, max > 0 ? 1.2 * max : 1);
    y->setTickCount(6);
    y->setLabelFormat(QStringLiteral("%.0f"));
    y->setGridLineColor(QColor(0xEE, 0xEE, 0xEE));
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    // QChartView::setChart releases the previous chart without deleting it, so it is deleted here
    // after the new chart is in place.
    QChart* old = chart_->chart();
    chart_->setChart(chart);
    delete old;

    // The breakdown rows are rebuilt from scratch on every rebuild.
    while (QLayoutItem* item = breakdownLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto rows = cashfig::breakdown(merged);
    double grand = 0;
    for (const auto& r : rows) grand += r.second;
    // A zero grand total (no rows, or only zero sums) shows "No data available" and avoids
    // dividing by zero below.
    if (grand == 0) {
        auto* none = new QLabel(QStringLiteral("No data available"), breakdown_);
        none->setAlignment(Qt::AlignCenter);
        breakdownLayout_->addWidget(none);
        return;
    }
    const QHash<QString, QColor> colourOf = {{"sale", QColor(0x4C, 0xAF, 0x50)}, {"deposit", QColor(0x00, 0x96, 0x88)},
                                            {"extraction", QColor(0xF4, 0x43, 0x36)}, {"expense", QColor(0x9C, 0x27, 0xB0)},
                                            {"card_charge", QColor(0x00, 0x97, 0xA7)}};
    for (const auto& [key, total] : rows) {
        auto* row = new QWidget(breakdown_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 2, 0, 2);
        // Keys are matched in lower case; unknown keys get a default blue.
        const QColor colour = colourOf.value(key.toLower(), QColor(0x21, 0x96, 0xF3));
        h->addWidget(new QLabel(cashfig::capitalized(key), row), 2);
        auto* bar = new QProgressBar(row);
        bar->setRange(0, 1000);
        // The bar counts in tenths of a percent on a 0–1000 range; e.g. 30 of a grand total of 120
        // gives 250, shown as 25.0%.
        bar->setValue(int(std::round(1000 * total / grand)));
        bar->setTextVisible(false);
        bar->setFixedHeight(8);
        bar->setStyleSheet(QStringLiteral("QProgressBar { background: #EEEEEE; border: none; border-radius: 4px; }"
                                          "QProgressBar::chunk { background: %1; border-radius: 4px; }").arg(colour.name()));
        h->addWidget(bar, 3);
        auto* value = new QLabel(QStringLiteral("%1 (%2%)").arg(cashfig::money(total, currency()))
                                     .arg(QString::number(100 * total / grand, 'f', 1)), row);
        value->setObjectName(QStringLiteral("breakdownValue"));
        h->addWidget(value);
        breakdownLayout_->addWidget(row);
    }
}

CashOperationDialog* CashRegisterScreen::openDialog(CashOperationDialog::Kind kind)
{
    const int k = int(kind);
    // The dialog starts from the texts kept for this kind, so an entry that was never sent comes
    // back on reopening. textsEdited keeps them up to date.
    auto* dialog = new CashOperationDialog(kind, texts_[k], currency(), expenses().categories(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &CashOperationDialog::textsEdited, this, [this, k](const CashOperationDialog::Texts& t) {
        texts_[k] = t;
    });
    texts_[k].category.clear();
    // runOperation reads texts_[k], not the dialog, so it relies on textsEdited having stored the
    // latest entries.
    connect(dialog, &QDialog::accepted, this, [this, kind] { runOperation(kind); });
    dialog->open();
    emit dialogOpened(dialog);
    // Returned so callers can reach the dialog; it deletes itself when closed.
    return dialog;
}

void CashRegisterScreen::runOperation(CashOperationDialog::Kind kind)
{
    const int k = int(kind);
    const CashOperationDialog::Texts t = texts_[k];
    // Checks run in this order: terminal, logged-in user, parsable amount, then the checks of each
    // kind. Each failure shows a message and reports false.
    if (!selectedPosId_) {
        message(noTerminalText(), int(ui::MessageBar::Kind::Error));
        emit operationFinished(false);
        return;
    }
    const std::optional<User> user = users().currentUser();
    if (!user) {
        message(tr3("Veuillez vous connecter pour continuer.", "Please log in to continue.", "يرجى تسجيل الدخول للمتابعة."),
                int(ui::MessageBar::Kind::Error));
        // A missing user replaces the top screen with the login screen.
        if (AppNavigator* navigator = navigatorOf(this)) navigator->replaceTop(QStringLiteral("/login"));
        emit operationFinished(false);
        return;
    }
    const std::optional<double> amount = cashfig::parseAmount(t.amount);
    if (!amount) {
        message(tr3("Montant saisi invalide", "Invalid amount entered", "المبلغ المدخل غير صالح"), int(ui::MessageBar::Kind::Error));
        emit operationFinished(false);
        return;
    }
    const QString insufficient = tr3("Solde insuffisant pour le retrait", "Insufficient balance for extraction", "الرصيد غير كافٍ للسحب");
    // An empty description is sent as none.
    const std::optional<QString> description = t.description.isEmpty() ? std::nullopt : std::optional<QString>(t.description);
    QFuture<void> write;
    QString success;
    CashTransaction m;
    m.userId = user->id;
    m.transactionDate = QDateTime::currentDateTime();
    switch (kind) {
    case CashOperationDialog::Kind::Deposit:
        m.transactionType = QStringLiteral("deposit");
        m.amount = *amount;
        write = cash().addTransaction(m);
        success = tr3("Déposer de l'argent", "Deposit Money", "إيداع النقود");
        break;
    case CashOperationDialog::Kind::Extraction:
        // Checked against the last loaded current balance; e.g. a balance of 100 refuses an
        // extraction of 150.
        if (*amount > cash().currentBalance()) {
            message(insufficient, int(ui::MessageBar::Kind::Error));
            emit operationFinished(false);
            return;
        }
        m.transactionType = QStringLiteral("extraction");
        // Extractions are stored as negative amounts: 40 entered is stored as -40, and the chosen
        // reason becomes the description.
        m.amount = -*amount;
        m.description = t.reason;
        write = cash().addTransaction(m);
        success = tr3("Retirer de l'argent", "Extract Money", "سحب النقود");
        break;
    case CashOperationDialog::Kind::Expense: {
        if (t.category.isEmpty()) {
            message(tr3("Erreur : Category cannot be empty", "Error: Category cannot be empty", "خطأ: Category cannot be empty"),
                    int(ui::MessageBar::Kind::Error));
            emit operationFinished(false);
            return;
        }
        if (*amount > cash().currentBalance()) {
            message(insufficient, int(ui::MessageBar::Kind::Error));
            emit operationFinished(false);
            return;
        }
        // An expense needs the current depot; without one, the generic error is shown and nothing
        // is written.
        const std::optional<Depot> depot = AppProviders::instance().depotProvider().currentDepot();
        if (!depot) {
            message(genericText(), int(ui::MessageBar::Kind::Error));
            emit operationFinished(false);
            return;
        }
        Depense d;
        d.userId = user->id;
        d.category = t.category;
        d.amount = *amount;
        d.description = description;
        d.date = QDateTime::currentDateTime();
        d.depotId = depot->id;
        // The expense goes through the cash provider so that the expense and its till movement are
        // written together.
        write = cash().addExpense(d);
        success = tr3("Ajouter une dépense", "Add Expense", "إضافة مصروف");
        break;
    }
    case CashOperationDialog::Kind::Closure:
        // A closure sends the amount and description as entered, with no balance check.
        write = cash().closeDailyReceipt(user->id, *amount, description);
        success = tr3("Clôturer la recette", "Close Daily Receipt", "إغلاق الإيرادات اليومية");
        break;
    }
    // A closure's success shows only the operation name. Other kinds add the amount, e.g. the
    // deposit text followed by ": " and 50 formatted in the store currency.
    const QString successText = kind == CashOperationDialog::Kind::Closure
        ? success : success + QStringLiteral(": ") + cashfig::money(*amount, currency());
    QPointer<CashRegisterScreen> alive(this);
    write.then(quill::uiThread(), [alive, k, successText](QFuture<void> f) {
        if (!alive) return;
        if (quill::failureOf(f)) {
            // A failed write shows the cash provider's error, or the generic text if it has none.
            // The kept texts stay, so the user can retry.
            alive->message(cash().error().value_or(genericText()), int(ui::MessageBar::Kind::Error));
            emit alive->operationFinished(false);
            return;
        }
        // On success the kept entry for this kind is cleared, and success is reported only after
        // the reload has finished.
        alive->texts_[k] = CashOperationDialog::Texts();
        alive->message(successText, int(ui::MessageBar::Kind::Success));
        alive->loadData().then(quill::uiThread(), [alive] {
            if (alive) emit alive->operationFinished(true);
        });
    });
}

void CashRegisterScreen::selectDate()
{
    // Picking a date needs a terminal, just as exporting does.
    if (!selectedPosId_) {
        message(noTerminalText(), int(ui::MessageBar::Kind::Error));
        return;
    }
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr3("Sélectionner une date", "Select Date", "اختر التاريخ"));
    auto* v = new QVBoxLayout(dialog);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setLocale(QLocale(QLocale::French, QLocale::France));
    calendar->setMinimumDate(QDate(2000, 1, 1));
    // Days can be picked from 1 Jan 2000 up to today, never in the future.
    calendar->setMaximumDate(QDate::currentDate());
    calendar->setSelectedDate(cash().selectedDate().date());
    v->addWidget(calendar);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    v->addWidget(box);
    connect(dialog, &QDialog::accepted, this, [this, calendar] { pickDay(calendar->selectedDate()); });
    dialog->open();
    emit dialogOpened(dialog);
}

void CashRegisterScreen::pickDay(const QDate& day)
{
    // The expense range is set here and again inside loadData, and each call starts a load; the
    // ticket in DepenseProvider applies only the later one.
    cash().setSelectedDate(day);
    expenses().setDateRange(DepenseRange::ofDay(day));
    loadData();
}

ReportPreviewDialog* CashRegisterScreen::exportReport()
{
    if (!selectedPosId_) {
        message(noTerminalText(), int(ui::MessageBar::Kind::Error));
        return nullptr;
    }
    try {
        // The report needs the terminal's machine name. A selected terminal missing from the list
        // throws into the same failure message as a failed PDF.
        const auto terminal = std::find_if(terminals_.begin(), terminals_.end(),
                                           [this](const PosTerminal& t) { return t.id == *selectedPosId_; });
        if (terminal == terminals_.end()) throw std::runtime_error("The selected terminal is not listed");
        cashreport::DayReportInput in;
        in.storeName = StoreDetails::current().storeName;
        in.machineName = terminal->windowsMachineName;
        in.selectedDate = cash().selectedDate();
        in.transactions = cash().transactions();
        in.depenses = expenses().depenses();
        in.morningBalance = cash().morningBalance();
        in.endOfDayBalance = cash().endOfDayBalance();
        in.totalExpenses = expenses().totalExpenses();
        // The PDF is built on this thread from data that is already loaded; nothing is read again
        // for it.
        const QByteArray bytes = cashreport::dayReportPdf(in);
        auto* dialog = new ReportPreviewDialog(
            bytes, cashreport::dayReportFileName(in.storeName, in.machineName, in.selectedDate.date()), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        emit dialogOpened(dialog);
        return dialog;
    } catch (const std::exception&) {
        message(tr3("Échec de la génération du rapport PDF", "Failed to generate PDF report", "فشل في إنشاء تقرير PDF"),
                int(ui::MessageBar::Kind::Error));
        return nullptr;
    }
}
