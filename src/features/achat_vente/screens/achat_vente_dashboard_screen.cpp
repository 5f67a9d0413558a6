/*
 * Builds the purchases-and-sales dashboard: summary cards, server-side filters (type, client,
 * supplier, date range), a local search box, a chart, and a table of transactions with per-row
 * action buttons. All of it sits on a PageStack that also receives the sale and purchase entry
 * screens. Data comes from the shared AchatVenteProvider. Every filter change calls
 * loadFilteredTransactions, and the provider's changed() signal drives refresh(), which rebuilds
 * cards, combos, chart and table from the provider's lists. DashboardTransactionModel turns rows
 * into text and colours. ActionsDelegate paints and hit-tests the buttons from the model's action
 * list, which buildUi sets from the user's permissions.
 */
#include "features/achat_vente/screens/achat_vente_dashboard_screen.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "core/utils/worker_task.h"
#include "features/achat_vente/providers/achat_vente_provider.h"
#include "features/achat_vente/widgets/transaction_chart.h"
#include "features/auth/providers/user_provider.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/facturation/pdf/invoice_utils.h"
#include "features/pos/screens/achat_screen.h"
#include "features/pos/screens/vente_screen.h"
#include "features/product/widgets/page_stack.h"
#include "features/transaction/providers/transaction_provider.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/date_range_dialog.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/shimmer.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QString tr3(const char* fr, const char* en, const char* ar)
{
    // Same three-language helper as the entry checkout: the versions go to AppLocalizations, which
    // picks the one shown.
    return AppLocalizations::of().text(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

// The labels of stored words (types, statuses, payment methods).
QString lookup(const QString& key)
{
    // Static, so the table is built once; each stored word maps to its French, English and Arabic
    // labels.
    static const QHash<QString, std::array<const char*, 3>> words{
        {"all", {"Tous", "All", "الكل"}},
        {"achat", {"Achat", "Achat", "شراء"}},
        {"vente", {"Vente", "Vente", "بيع"}},
        {"sale", {"vente", "sale", "بيع"}},
        {"return", {"Retour", "Return", "إرجاع"}},
        {"payment", {"Paiement", "Payment", "دفع"}},
        {"prepaid_charge", {"Recharge carte", "Prepaid charge", "شحن البطاقة"}},
        {"completed", {"Terminée", "Completed", "مكتملة"}},
        {"pending", {"En attente", "Pending", "قيد الانتظار"}},
        {"confirmed", {"Confirmée", "Confirmed", "مؤكدة"}},
        {"cash", {"Espèces", "Cash", "نقدا"}},
        {"Cash", {"Espèces", "Cash", "نقدا"}},
        {"card", {"Carte", "Card", "بطاقة"}},
    };
    const auto found = words.constFind(key);
    // An unknown stored word is shown as stored: a status "refunded" appears untranslated.
    if (found == words.constEnd()) return key;
    return tr3((*found)[0], (*found)[1], (*found)[2]);
}

struct ActionLook
{
    ui::Icon icon;
    QColor color;
};

// Each action's icon and tint. The delegate also uses the tint at 10% opacity for the button
// background.
ActionLook look(DashboardTransactionModel::Action action)
{
    switch (action) {
    case DashboardTransactionModel::InvoiceAction: return {ui::Icon::receipt, QColor(0x2E, 0x7D, 0x32)};
    case DashboardTransactionModel::DeliveryAction: return {ui::Icon::truck, QColor(0x15, 0x65, 0xC0)};
    case DashboardTransactionModel::OrderAction: return {ui::Icon::order, QColor(0x6A, 0x1B, 0x9A)};
    case DashboardTransactionModel::ProformaAction: return {ui::Icon::file, QColor(0xEF, 0x6C, 0x00)};
    case DashboardTransactionModel::ShareAction: return {ui::Icon::email, QColor(0x00, 0x89, 0x7B)};
    case DashboardTransactionModel::DeleteAction: return {ui::Icon::trash, QColor(0xC6, 0x28, 0x28)};
    }
    // Reached only for a value outside the enum's cases.
    return {ui::Icon::receipt, Qt::black};
}

// Buttons are 28 px squares set 4 px apart. buttonRect, paint, sizeHint and editorEvent all derive
// their geometry from these two values.
constexpr int kButton = 28;
constexpr int kGap = 4;

// The row's action buttons, painted; a click reports the button.
class ActionsDelegate : public QStyledItemDelegate
{
public:
    // model_ supplies the action list; onClick receives the row and the action of a released
    // button.
    ActionsDelegate(DashboardTransactionModel* model, std::function<void(int, DashboardTransactionModel::Action)> onClick,
                    QObject* parent)
        : QStyledItemDelegate(parent), model_(model), onClick_(std::move(onClick))
    {
    }

    // The buttons run from the start of the cell, the right in Arabic.
    static QRect buttonRect(const QStyleOptionViewItem& option, int n)
    {
        const QRect& cell = option.rect;
        // The n-th button starts 4 + n·32 px from the leading edge. Button 2 sits at 68 px: its
        // left is cell.left()+68 left to right, and cell.right()−96 right to left. It is
        // vertically centred in the row.
        const int offset = 4 + n * (kButton + kGap);
        const int left = option.direction == Qt::RightToLeft ? cell.right() - offset - kButton : cell.left() + offset;
        return QRect(left, cell.center().y() - kButton / 2, kButton, kButton);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base paint draws the cell background and state first, and the buttons are drawn over
        // it.
        QStyledItemDelegate::paint(painter, option, index);
        // save/restore keeps the antialiasing hint from leaking into the next cell.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QList<DashboardTransactionModel::Action>& actions = model_->actions();
        for (int n = 0; n < actions.size(); ++n) {
            const ActionLook l = look(actions.at(n));
            const QRect r = buttonRect(option, n);
            QPainterPath path;
            path.addRoundedRect(r, 6, 6);
            painter->fillPath(path, withOpacity(l.color, 0.1));
            // The icon is inset 6 px on each side, so it fills 16 of the button's 28 px.
            ui::paintIcon(*painter, l.icon, QRectF(r).adjusted(6, 6, -6, -6), l.color);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Wide enough for every button plus margins: six actions need 8 + 6·32 = 200 px. The 40 px
        // height leaves 6 px above and below a button.
        return QSize(8 + int(model_->actions().size()) * (kButton + kGap), kButton + 12);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // Only the release acts, so a press that starts on a button and ends elsewhere does
        // nothing.
        if (event->type() != QEvent::MouseButtonRelease) return false;
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QList<DashboardTransactionModel::Action>& actions = model_->actions();
        // Hit-testing uses buttonRect with the same option as paint, so clicks land on what is
        // drawn in either direction.
        for (int n = 0; n < actions.size(); ++n)
            if (buttonRect(option, n).contains(at)) {
                onClick_(index.row(), actions.at(n));
                // Returning true consumes the event, so the view does not treat it as an edit or a
                // selection.
                return true;
            }
        return false;
    }

private:
    // Not owned: the model is parented to the screen and the delegate to the table.
    DashboardTransactionModel* model_;
    std::function<void(int, DashboardTransactionModel::Action)> onClick_;
};

// Adds one summary card to row and returns its value label, which refresh() fills later; the
// caption is fixed at creation.
QLabel* card(QWidget* parent, const QString& title, ui::Icon icon, const QColor& color, QHBoxLayout* row)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("dashboardCard"));
    frame->setStyleSheet(QStringLiteral("#dashboardCard { background: white; border-radius: 12px; border: 1px solid #e0e0e0; }"));
    auto* layout = new QHBoxLayout(frame);
    auto* badge = new QLabel(frame);
    badge->setPixmap(ui::pixmap(icon, color, 26));
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    // The badge is the card colour at 12% opacity; a 22 px radius on a 44 px square makes it
    // round.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 22px;").arg(cssColor(withOpacity(color, 0.12))));
    layout->addWidget(badge);
    auto* texts = new QVBoxLayout;
    auto* caption = new QLabel(title, frame);
    caption->setStyleSheet(QStringLiteral("color: grey;"));
    auto* value = new QLabel(frame);
    value->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    texts->addWidget(caption);
    texts->addWidget(value);
    layout->addLayout(texts, 1);
    // Stretch 1 shares the row equally among the cards.
    row->addWidget(frame, 1);
    return value;
}

}  // namespace

// --- Model ------------------------------------------------------------------

DashboardTransactionModel::DashboardTransactionModel(QObject* parent) : QAbstractTableModel(parent) {}

void DashboardTransactionModel::reset(QList<Transaction> rows, const QList<Client>& clients,
                                      const QList<Fournisseur>& suppliers, const QString& currency)
{
    // Everything is swapped between the start and end of the reset, so attached views query every
    // row and column again.
    beginResetModel();
    rows_ = std::move(rows);
    clients_.clear();
    suppliers_.clear();
    // Only id-to-name pairs are kept, for the name columns. A duplicate id keeps the last name
    // seen.
    for (const Client& c : clients) clients_.insert(c.id, c.name);
    for (const Fournisseur& f : suppliers) suppliers_.insert(f.id, f.name);
    currency_ = currency;
    endResetModel();
}

int DashboardTransactionModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the root has rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

int DashboardTransactionModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DashboardTransactionModel::data(const QModelIndex& index, int role) const
{
    // A row beyond the list gives an empty value instead of an out-of-range read.
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Transaction& t = rows_.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case IdColumn: return QStringLiteral("#%1").arg(t.id);
        case TypeColumn: return lookup(t.transactionType);
        case DateColumn:
            // Dates use a fixed US English format whatever the active language.
            return QLocale(QLocale::English, QLocale::UnitedStates).toString(t.dateTime, QStringLiteral("MMM d, yyyy h:mm AP"));
        case ClientColumn:
            // An id missing from the client map yields an empty name; a row with no id at all
            // shows the "No client" text.
            return t.clientId ? clients_.value(*t.clientId) : tr3("Aucun client", "No client", "لا يوجد عميل");
        case SupplierColumn:
            return t.fournisseurId ? suppliers_.value(*t.fournisseurId)
                                   : tr3("Aucun fournisseur trouvé", "No suppliers found", "لم يتم العثور على موردين");
        case TotalColumn:
            // Totals use the active language's locale, exactly two decimals, and the currency
            // captured at the last reset.
            return QLocale(AppLocalizations::of().localeName()).toCurrencyString(t.totalAmount, currency_, 2);
        case StatusColumn: return lookup(t.status);
        case MethodColumn: return lookup(t.paymentMethod);
        }
    }
    if (role == Qt::ForegroundRole) {
        // Sales are green; every other type is blue.
        if (index.column() == TypeColumn)
            return QColor(t.transactionType == QLatin1String("vente") ? QColor(0x2E, 0x7D, 0x32) : QColor(0x15, 0x65, 0xC0));
        // Completed is green, pending is orange, and any other status is grey.
        if (index.column() == StatusColumn)
            return t.status == QLatin1String("completed") ? QColor(0x2E, 0x7D, 0x32)
                 : t.status == QLatin1String("pending")   ? QColor(0xEF, 0x6C, 0x00)
                                                          : QColor(Qt::gray);
        if ((index.column() == ClientColumn && !t.clientId) || (index.column() == SupplierColumn && !t.fournisseurId))
            return QColor(Qt::gray);
        // Id and total take the theme's primary colour, read each time data is asked for.
        if (index.column() == TotalColumn || index.column() == IdColumn) return AppTheme::current().primary;
    }
    // Only totals are right-aligned. The actions column has no data and is painted by the
    // delegate.
    if (role == Qt::TextAlignmentRole && index.column() == TotalColumn) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant DashboardTransactionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The screen hides the vertical header, so only horizontal display text is given.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case IdColumn: return QStringLiteral("#ID");
    case TypeColumn: return tr3("Type", "Type", "النوع");
    case DateColumn: return tr3("Date", "Date", "التاريخ");
    case ClientColumn: return tr3("Client", "Client", "العميل");
    case SupplierColumn: return tr3("Fournisseur", "Supplier", "المورد");
    case TotalColumn: return tr3("Total", "Total", "الإجمالي");
    case StatusColumn: return tr3("Statut", "Status", "الحالة");
    case MethodColumn: return tr3("Méthode de paiement", "Payment Method", "طريقة الدفع");
    case ActionsColumn: return tr3("Actions", "Actions", "الإجراءات");
    }
    return {};
}

// --- Screen -----------------------------------------------------------------

AchatVenteDashboardScreen::AchatVenteDashboardScreen(QWidget* parent)
    : QWidget(parent), provider_(AppProviders::instance().achatVenteProvider())
{
    setObjectName(QStringLiteral("achatVenteDashboard"));
    // The direction is set once, from the active language. The delegate mirrors its buttons by the
    // direction it receives.
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    buildUi();
    // Every provider change, including one after a failed load, runs refresh() again.
    connect(&provider_, &AchatVenteProvider::changed, this, &AchatVenteDashboardScreen::refresh);
    // The first refresh shows whatever the provider already holds; loading starts at first show.
    refresh();
}

bool AchatVenteDashboardScreen::isValidEmail(const QString& address)
{
    static const QRegularExpression pattern(QStringLiteral("^[\\w.-]+@([\\w-]+\\.)+[\\w-]{2,4}$"));
    return pattern.match(address).hasMatch();
}

AchatVenteDashboardScreen::Figures AchatVenteDashboardScreen::figures(const QList<Transaction>& transactions)
{
    Figures f;
    f.count = int(transactions.size());
    // Revenue counts only sales. count covers every row, and statuses other than completed and
    // pending fall in neither counter.
    f.revenue = AchatVenteProvider::totalRevenue(transactions);
    for (const Transaction& t : transactions) {
        if (t.status == QLatin1String("completed")) ++f.completed;
        if (t.status == QLatin1String("pending")) ++f.pending;
    }
    return f;
}

QList<Transaction> AchatVenteDashboardScreen::filterTransactions(const QList<Transaction>& transactions,
                                                                 const QString& query)
{
    // An empty query keeps the whole list. Otherwise a row stays when its id contains the query,
    // or its customerInfo contains it ignoring case: "12" keeps ids 12, 112 and 1203.
    if (query.isEmpty()) return transactions;
    QList<Transaction> kept;
    const QString lower = query.toLower();
    for (const Transaction& t : transactions)
        if (QString::number(t.id).contains(query) || (t.customerInfo && t.customerInfo->toLower().contains(lower)))
            kept << t;
    return kept;
}

QString AchatVenteDashboardScreen::money(double value) const
{
    // Uses the store's currency as it is at call time.
    return QLocale(AppLocalizations::of().localeName()).toCurrencyString(value, StoreDetails::current().currency, 2);
}

void AchatVenteDashboardScreen::buildUi()
{
    const ThemeData& theme = AppTheme::current();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The dashboard is page 0 of stack_. openEntry pushes entry screens above it and returns to
    // index 0 when they close.
    stack_ = new PageStack(this);
    outer->addWidget(stack_);
    auto* page = new QWidget(stack_);
    stack_->addWidget(page);
    auto* root = new QVBoxLayout(page);
    root->setContentsMargins(0, 0, 0, 0);

    auto* bar = new QFrame(page);
    bar->setObjectName(QStringLiteral("dashboardAppBar"));
    bar->setStyleSheet(QStringLiteral("#dashboardAppBar { background: %1; } #dashboardAppBar QLabel { color: white; }")
                           .arg(cssColor(theme.primary)));
    auto* barLayout = new QHBoxLayout(bar);
    auto* icon = new QLabel(bar);
    icon->setPixmap(ui::pixmap(ui::Icon::dashboard, Qt::white, 22));
    barLayout->addWidget(icon);
    auto* title = new QLabel(tr3("Tableau de bord des achats et ventes", "Purchase & Sale Dashboard",
                                 "لوحة تحكم الشراء والبيع"), bar);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    barLayout->addWidget(title);
    barLayout->addStretch();
    auto* dates = new QPushButton(ui::icon(ui::Icon::calendar, Qt::white, 20), QString(), bar);
    dates->setObjectName(QStringLiteral("dashboardDates"));
    dates->setFlat(true);
    dates->setToolTip(tr3("Sélectionner une plage de dates", "Select Date Range", "اختر نطاق التاريخ"));
    connect(dates, &QPushButton::clicked, this, &AchatVenteDashboardScreen::selectDateRange);
    auto* reload = new QPushButton(ui::icon(ui::Icon::refresh, Qt::white, 20), QString(), bar);
    reload->setObjectName(QStringLiteral("dashboardRefresh"));
    reload->setFlat(true);
    reload->setToolTip(tr3("Rafraîchir", "Refresh", "إعادة تحميل"));
    // The refresh button reloads with the current filters, so the database is queried again rather
    // than just the view being redrawn.
    connect(reload, &QPushButton::clicked, this, &AchatVenteDashboardScreen::loadFilteredTransactions);
    barLayout->addWidget(dates);
    barLayout->addWidget(reload);
    root->addWidget(bar);

    loadingPage_ = new QWidget(page);
    loadingPage_->setObjectName(QStringLiteral("dashboardLoading"));
    auto* loadingLayout = new QVBoxLayout(loadingPage_);
    loadingLayout->setContentsMargins(16, 16, 16, 16);
    // The placeholder takes the body's place while the provider reports loading; refresh() swaps
    // the two.
    shimmer_ = new ui::Shimmer(3, 100, loadingPage_);
    shimmer_->setObjectName(QStringLiteral("dashboardShimmer"));
    loadingLayout->addWidget(shimmer_);
    loadingLayout->addStretch();
    root->addWidget(loadingPage_, 1);

    scroll_ = new QScrollArea(page);
    scroll_->setObjectName(QStringLiteral("dashboardBody"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll_);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    scroll_->setWidget(body);
    root->addWidget(scroll_, 1);

    auto* cards = new QHBoxLayout;
    // refresh() writes cards_ by index: 0 is the count, 1 revenue, 2 completed and 3 pending.
    cards_[0] = card(body, QStringLiteral("Total Transactions"), ui::Icon::receipt, QColor(0x1E, 0x88, 0xE5), cards);
    cards_[1] = card(body, QStringLiteral("Total Revenue"), ui::Icon::money, QColor(0x43, 0xA0, 0x47), cards);
    cards_[2] = card(body, QStringLiteral("Completed"), ui::Icon::checkCircle, QColor(0x43, 0xA0, 0x47), cards);
    cards_[3] = card(body, QStringLiteral("Pending"), ui::Icon::hourglass, QColor(0xFB, 0x8C, 0x00), cards);
    cards_[1]->setObjectName(QStringLiteral("dashboardRevenue"));
    cards_[0]->setObjectName(QStringLiteral("dashboardCount"));
    layout->addLayout(cards);

    auto* filters = new QFrame(body);
    filters->setObjectName(QStringLiteral("dashboardFilters"));
    filters->setStyleSheet(QStringLiteral("#dashboardFilters { background: white; border-radius: 12px; border: 1px solid #e0e0e0; }"));
    auto* filterLayout = new QVBoxLayout(filters);
    search_ = new QLineEdit(filters);
    search_->setObjectName(QStringLiteral("dashboardSearch"));
    search_->setPlaceholderText(QStringLiteral("Search by ID or customer..."));
    search_->addAction(ui::icon(ui::Icon::search, Qt::gray, 18), QLineEdit::LeadingPosition);
    // Search only filters the rows already loaded; it never reloads.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        searchQuery_ = text;
        refresh();
    });
    filterLayout->addWidget(search_);
    auto* drops = new QHBoxLayout;
    type_ = new QComboBox(filters);
    type_->setObjectName(QStringLiteral("dashboardType"));
    for (const char* key : {"all", "achat", "vente"}) type_->addItem(lookup(QString::fromLatin1(key)), QString::fromLatin1(key));
    // Type is a server-side filter, so choosing one reloads. "all" sends no type.
    connect(type_, &QComboBox::activated, this, [this](int) {
        selectedType_ = type_->currentData().toString();
        loadFilteredTransactions();
    });
    client_ = new QComboBox(filters);
    client_->setObjectName(QStringLiteral("dashboardClient"));
    client_->setPlaceholderText(tr3("Client", "Client", "العميل"));
    connect(client_, &QComboBox::activated, this, [this](int index) {
        // The combo's index matches provider_.clients() because refreshFilters adds the clients in
        // that order. The whole record is kept as the selection.
        if (index >= 0 && index < provider_.clients().size()) selectedClient_ = provider_.clients().at(index);
        // Repopulating first shows the clear button before the reload starts.
        refreshFilters();
        loadFilteredTransactions();
    });
    clearClient_ = new QPushButton(QStringLiteral("✕"), filters);
    clearClient_->setFlat(true);
    clearClient_->setStyleSheet(QStringLiteral("color: #C62828;"));
    connect(clearClient_, &QPushButton::clicked, this, [this] {
        // Clearing drops the client filter and reloads every client's transactions.
        selectedClient_.reset();
        refreshFilters();
        loadFilteredTransactions();
    });
    supplier_ = new QComboBox(filters);
    supplier_->setObjectName(QStringLiteral("dashboardSupplier"));
    supplier_->setPlaceholderText(tr3("Fournisseur", "Supplier", "المورد"));
    connect(supplier_, &QComboBox::activated, this, [this](int index) {
        // Same index correspondence as the client combo, here against provider_.fournisseurs().
        if (index >= 0 && index < provider_.fournisseurs().size()) selectedFournisseur_ = provider_.fournisseurs().at(index);
        refreshFilters();
        loadFilteredTransactions();
    });
    clearSupplier_ = new QPushButton(QStringLiteral("✕"), filters);
    clearSupplier_->setFlat(true);
    clearSupplier_->setStyleSheet(QStringLiteral("color: #C62828;"));
    connect(clearSupplier_, &QPushButton::clicked, this, [this] {
        selectedFournisseur_.reset();
        refreshFilters();
        loadFilteredTransactions();
    });
    drops->addWidget(type_, 1);
    drops->addWidget(client_, 1);
    drops->addWidget(clearClient_);
    drops->addWidget(supplier_, 1);
    drops->addWidget(clearSupplier_);
    filterLayout->addLayout(drops);
    layout->addWidget(filters);

    chart_ = new TransactionChart(body, 200);
    layout->addWidget(chart_);

    auto* section = new QHBoxLayout;
    auto* receipt = new QLabel(body);
    receipt->setPixmap(ui::pixmap(ui::Icon::receipt, theme.primary, 20));
    section->addWidget(receipt);
    auto* heading = new QLabel(QStringLiteral("Transactions"), body);
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    section->addWidget(heading);
    section->addStretch();
    dateChip_ = new QPushButton(body);
    dateChip_->setObjectName(QStringLiteral("dashboardDateChip"));
    dateChip_->hide();
    // The chip shows the active date range; clicking it removes both bounds and reloads.
    connect(dateChip_, &QPushButton::clicked, this, [this] {
        startDate_.reset();
        endDate_.reset();
        loadFilteredTransactions();
    });
    section->addWidget(dateChip_);
    layout->addLayout(section);

    model_ = new DashboardTransactionModel(this);
    table_ = new QTableView(body);
    table_->setObjectName(QStringLiteral("dashboardTable"));
    table_->setModel(model_);
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setMinimumHeight(320);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Buttons appear only in the actions column; the delegate reports the row and action back to
    // runAction.
    table_->setItemDelegateForColumn(DashboardTransactionModel::ActionsColumn,
                                     new ActionsDelegate(model_, [this](int row, DashboardTransactionModel::Action a) {
                                         runAction(row, a);
                                     }, table_));
    layout->addWidget(table_, 1);
    empty_ = new ui::EmptyState(ui::Icon::receipt, tr3("Aucune transaction trouvée", "No transactions found", "لم يتم العثور على معاملات"),
                                QStringLiteral("Try adjusting your filters or create a new transaction"), body);
    layout->addWidget(empty_);
    layout->addSpacing(80);

    // The entry buttons float over the list.
    const std::optional<User>& user = AppProviders::instance().userProvider().currentUser();
    // The entry buttons exist only with the create permission. The user is read once here, so a
    // later change of user does not rebuild them.
    if (AppPermissionService::canForUser(user, QStringLiteral("achat_achat_create_add"))) {
        auto* fabs = new QVBoxLayout;
        auto* sale = new QPushButton(ui::icon(ui::Icon::pointOfSale, Qt::white, 20),
                                     tr3("Facture de vente", "Sale Invoice", "فاتورة البيع"), page);
        sale->setObjectName(QStringLiteral("dashboardSaleInvoice"));
        sale->setStyleSheet(QStringLiteral("QPushButton { background: #43A047; color: white; padding: 10px 18px; border-radius: 20px; font-weight: bold; }"));
        auto* purchase = new QPushButton(ui::icon(ui::Icon::box, Qt::white, 20),
                                         tr3("Facture d'achat", "Purchase Invoice", "فاتورة الشراء"), page);
        purchase->setObjectName(QStringLiteral("dashboardPurchaseInvoice"));
        purchase->setStyleSheet(QStringLiteral("QPushButton { background: #1E88E5; color: white; padding: 10px 18px; border-radius: 20px; font-weight: bold; }"));
        connect(sale, &QPushButton::clicked, this, [this] { openEntry(false); });
        connect(purchase, &QPushButton::clicked, this, [this] { openEntry(true); });
        auto* row = new QHBoxLayout;
        row->addStretch();
        fabs->addWidget(sale);
        fabs->addWidget(purchase);
        row->addLayout(fabs);
        row->setContentsMargins(16, 8, 16, 16);
        root->addLayout(row);
    }
    QList<DashboardTransactionModel::Action> actions;
    // Export permission grants the four documents and e-mail sharing; deletion needs an admin role
    // or the cancel permission. With neither, the list is empty and the column shows no buttons.
    if (AppPermissionService::canForUser(user, QStringLiteral("achat_achat_export_view")))
        actions << DashboardTransactionModel::InvoiceAction << DashboardTransactionModel::DeliveryAction
                << DashboardTransactionModel::OrderAction << DashboardTransactionModel::ProformaAction
                << DashboardTransactionModel::ShareAction;
    if ((user && AppPermissionService::isAdmin(user->role))
        || AppPermissionService::canForUser(user, QStringLiteral("achat_achat_cancel_edit")))
        actions << DashboardTransactionModel::DeleteAction;
    // The delegate reads this same list for painting, sizing and click handling.
    model_->setActions(actions);
}

void AchatVenteDashboardScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Fading and the first loads happen on the first show only; later shows keep the data already
    // there.
    if (started_) return;
    started_ = true;
    // The body fades in once; the effect goes when it is done, so that the
    // table and the chart paint directly again.
    // (On the scrolled body, so that it fades over the viewport's own
    // background.)
    QWidget* body = scroll_->widget();
    auto* effect = new QGraphicsOpacityEffect(body);
    effect->setOpacity(0);
    body->setGraphicsEffect(effect);
    // The animation is parented to the screen and deleted when stopped. The finished handler
    // clears fade_, so isFadingIn() turns false.
    fade_ = new QPropertyAnimation(effect, "opacity", this);
    fade_->setDuration(1000);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(fade_, &QPropertyAnimation::finished, this, [this] {
        fade_ = nullptr;
        scroll_->widget()->setGraphicsEffect(nullptr);
    });
    fade_->start(QAbstractAnimation::DeleteWhenStopped);
    // The width at first show picks the source: 900 px or more reads the local database, and
    // narrower windows read the hosted copy.
    if (width() >= 900) {
        provider_.loadTransactions();
        provider_.loadClients();
        provider_.loadFournisseurs();
    } else {
        provider_.loadTransactionsFromCloudForMobile();
        provider_.loadClientsFromCloudForMobile();
        provider_.loadFournisseursFromCloudForMobile();
    }
}

void AchatVenteDashboardScreen::loadFilteredTransactions()
{
    AchatVenteProvider::Filter f;
    f.startDate = startDate_;
    f.endDate = endDate_;
    if (selectedClient_) f.clientId = selectedClient_->id;
    if (selectedFournisseur_) f.fournisseurId = selectedFournisseur_->id;
    // The combo's "all" means no type filter at all.
    if (selectedType_ != QLatin1String("all")) f.transactionType = selectedType_;
    // The same 900 px rule, read again now, so a resized window can switch source.
    if (width() >= 900) provider_.loadTransactions(f);
    else provider_.loadTransactionsFromCloudForMobile(f);
}

void AchatVenteDashboardScreen::refreshFilters()
{
    // Signals are blocked while the combos are cleared and refilled, so clear() and
    // setCurrentIndex() notify nobody.
    QSignalBlocker a(client_), b(supplier_);
    client_->clear();
    for (const Client& c : provider_.clients()) client_->addItem(c.name, c.id);
    // A selected client no longer in the list gives findData −1. The combo is left blank while the
    // filter stays.
    client_->setCurrentIndex(selectedClient_ ? client_->findData(selectedClient_->id) : -1);
    supplier_->clear();
    for (const Fournisseur& f : provider_.fournisseurs()) supplier_->addItem(f.name, f.id);
    supplier_->setCurrentIndex(selectedFournisseur_ ? supplier_->findData(selectedFournisseur_->id) : -1);
    clearClient_->setVisible(selectedClient_.has_value());
    clearSupplier_->setVisible(selectedFournisseur_.has_value());
}

void AchatVenteDashboardScreen::refresh()
{
    // Cards summarise everything loaded, before the search applies; the chart and table show only
    // the searched rows.
    const Figures f = figures(provider_.transactions());
    cards_[0]->setText(QString::number(f.count));
    cards_[1]->setText(money(f.revenue));
    cards_[2]->setText(QString::number(f.completed));
    cards_[3]->setText(QString::number(f.pending));
    // The loading page and the body are shown alternately from the provider's flag.
    loadingPage_->setVisible(provider_.isLoading());
    scroll_->setVisible(!provider_.isLoading());
    refreshFilters();
    const QList<Transaction> visible = filterTransactions(provider_.transactions(), searchQuery_);
    chart_->setTransactions(visible);
    // The model is rebuilt from scratch on each change, with name maps from the provider's current
    // lists.
    model_->reset(visible, provider_.clients(), provider_.fournisseurs(), StoreDetails::current().currency);
    table_->resizeColumnsToContents();
    // An empty result swaps the table for the empty-state message.
    table_->setVisible(!visible.isEmpty());
    empty_->setVisible(visible.isEmpty());
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // With only a start bound, the chip reads the start date, " - " and the cross; the format is
    // fixed US English.
    dateChip_->setVisible(startDate_ || endDate_);
    dateChip_->setText((startDate_ ? us.toString(startDate_->date(), QStringLiteral("MMM d, yyyy")) : QString())
                       + QStringLiteral(" - ")
                       + (endDate_ ? us.toString(endDate_->date(), QStringLiteral("MMM d, yyyy")) : QString())
                       + QStringLiteral("  ✕"));
}

bool AchatVenteDashboardScreen::isFadingIn() const
{
    // True from first show until the fade finishes.
    return fade_ != nullptr;
}

void AchatVenteDashboardScreen::selectDateRange()
{
    ui::DateRangeDialog::Texts texts;
    texts.help = tr3("Sélectionner une plage de dates", "Select Date Range", "اختر نطاق التاريخ");
    texts.startDate = tr3("Date de début", "Start Date", "تاريخ البدء");
    texts.endDate = tr3("Date de fin", "End Date", "تاريخ الانتهاء");
    texts.cancel = tr3("Annuler", "Cancel", "إلغاء");
    texts.save = tr3("Enregistrer", "Save", "حفظ");
    // The dialog deletes itself on close; its selectable range ends at today.
    auto* dialog = new ui::DateRangeDialog(QDate(2000, 1, 1), QDate::currentDate(), texts, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLocale(QLocale(AppLocalizations::of().localeName()));
    // The stored end is the midnight after the last day.
    if (startDate_ && endDate_) dialog->setRange(startDate_->date(), endDate_->addDays(-1).date());
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // The start is the midnight that opens its day, so the whole first day is included.
        startDate_ = QDateTime(dialog->start(), QTime(0, 0));
        // The midnight that ends the last day.
        endDate_ = QDateTime(dialog->end(), QTime(0, 0)).addDays(1);
        loadFilteredTransactions();
    });
    dialog->open();
}

void AchatVenteDashboardScreen::openEntry(bool purchase)
{
    // Only one entry screen at a time; a second click while one is open does nothing.
    if (entry_) return;
    // The concrete screen depends on purchase; both are handled as CommonTransactionScreen for the
    // close signal.
    CommonTransactionScreen* screen = purchase ? static_cast<CommonTransactionScreen*>(new AchatScreen(stack_))
                                               : static_cast<CommonTransactionScreen*>(new VenteScreen(stack_));
    entry_ = screen;
    // Pages the entry screen opens (the product form) go on the same stack.
    stack_->push(screen);
    connect(screen, &CommonTransactionScreen::closeRequested, this, [this, screen] {
        // Closing returns to the dashboard and reloads, so the invoice just entered appears.
        stack_->close(screen);
        stack_->setCurrentIndex(0);
        entry_ = nullptr;
        loadFilteredTransactions();
    });
}

void AchatVenteDashboardScreen::runAction(int row, DashboardTransactionModel::Action action)
{
    // The row is checked again because the model may have been reset between painting and the
    // click.
    if (row < 0 || row >= model_->rowCount()) return;
    // Copied by value because the later continuation outlives this model row.
    const Transaction t = model_->at(row);
    if (action == DashboardTransactionModel::ShareAction) {
        shareInvoice(t);
        return;
    }
    if (action == DashboardTransactionModel::DeleteAction) {
        deleteTransaction(t);
        return;
    }
    // Any remaining action is a document, with proforma as the fallback for the last one.
    const invoicing::Kind kind = action == DashboardTransactionModel::InvoiceAction ? invoicing::Kind::invoice
                               : action == DashboardTransactionModel::DeliveryAction ? invoicing::Kind::delivery
                               : action == DashboardTransactionModel::OrderAction    ? invoicing::Kind::order
                                                                                     : invoicing::Kind::proforma;
    QPointer<AchatVenteDashboardScreen> self(this);
    AppProviders::instance().transactionProvider().loadTransactionItems(t.id).then(
        quill::uiThread(), [self, kind, t](const QList<TransactionItem>& items) {
            // If the screen is gone when the items arrive, nothing is shown.
            if (!self) return;
            invoicing::shareFromView(self, kind, t, items, AppLocalizations::of().localeName());
        });
}

void AchatVenteDashboardScreen::shareInvoice(const Transaction& transaction)
{
    const bool sale = transaction.transactionType == QLatin1String("vente");
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("shareInvoiceDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr3("Partager la facture", "Share Invoice", "مشاركة الفاتورة"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QStringLiteral("Transaction #%1").arg(transaction.id), dialog));
    layout->addWidget(new QLabel(tr3("Sélectionnez un destinataire ou entrez un email",
                                     "Select a recipient or enter an email", "اختر مستلمًا أو أدخل بريدًا إلكترونيًا"),
                                 dialog));
    auto* recipients = new QComboBox(dialog);
    recipients->setObjectName(QStringLiteral("shareRecipient"));
    recipients->setPlaceholderText(sale ? tr3("Client", "Client", "العميل") : tr3("Fournisseur", "Supplier", "المورد"));
    const QString none = tr3("Aucun email fourni", "No email provided", "لم يتم توفير بريد إلكتروني");
    // Shared by the combo and send handlers; entry i holds the name and e-mail of combo item i.
    auto names = std::make_shared<QList<std::pair<QString, QString>>>();  // name, e-mail
    if (sale)
        for (const Client& c : provider_.clients()) names->append({c.name, c.email.value_or(QString())});
    else
        for (const Fournisseur& f : provider_.fournisseurs()) names->append({f.name, f.email.value_or(QString())});
    for (const auto& [name, email] : *names)
        recipients->addItem(name + QStringLiteral(" (") + (email.isEmpty() ? none : email) + QStringLiteral(")"));
    // No recipient is selected at first, so the address stays empty until one is picked or typed.
    recipients->setCurrentIndex(-1);
    layout->addWidget(recipients);
    auto* address = new QLineEdit(dialog);
    address->setObjectName(QStringLiteral("shareEmail"));
    address->setPlaceholderText(tr3("Email personnalisé", "Custom Email", "بريد إلكتروني مخصص"));
    layout->addWidget(address);
    connect(recipients, &QComboBox::activated, dialog, [names, address](int index) {
        // Picking a recipient copies its e-mail into the field. A recipient with no e-mail leaves
        // the field empty, and the send check then refuses it.
        if (index >= 0 && index < names->size()) address->setText(names->at(index).second);
    });
    auto* box = new QDialogButtonBox(dialog);
    box->addButton(tr3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    QPushButton* send = box->addButton(tr3("Envoyer", "Send", "إرسال"), QDialogButtonBox::ActionRole);
    send->setObjectName(QStringLiteral("shareSend"));
    connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(box);
    QPointer<QDialog> alive(dialog);
    // The address field is what gets sent; the combo only supplies the name.
    connect(send, &QPushButton::clicked, dialog, [this, dialog, alive, address, recipients, names, sale, transaction] {
        const QString email = address->text().trimmed();
        // An empty address and a malformed one get different messages; neither closes the dialog.
        if (email.isEmpty()) {
            ui::MessageBar::show(dialog, tr3("Veuillez entrer une adresse email valide", "Please enter a valid email address",
                                         "الرجاء إدخال عنوان بريد إلكتروني صالح"), ui::MessageBar::Kind::Error);
            return;
        }
        if (!isValidEmail(email)) {
            ui::MessageBar::show(dialog, tr3("Veuillez entrer un email valide", "Please enter a valid email",
                                         "يرجى إدخال بريد إلكتروني صالح"), ui::MessageBar::Kind::Error);
            return;
        }
        const int chosen = recipients->currentIndex();
        // A typed address with no recipient chosen uses the generic "Client" or "Supplier" as the
        // name.
        const QString name = chosen >= 0 && chosen < names->size() ? names->at(chosen).first
                                                                    : (sale ? QStringLiteral("Client") : QStringLiteral("Supplier"));
        QPointer<AchatVenteDashboardScreen> self(this);
        AppProviders::instance().transactionProvider().loadTransactionItems(transaction.id).then(
            quill::uiThread(), [self, alive, transaction, email, name](const QList<TransactionItem>& items) {
                // The dialog deletes itself on close, so both it and the screen are checked again
                // after the item load.
                if (!self || !alive) return;
                invoicing::shareWithEmailFromView(alive, transaction, items, email, name)
                    .then(quill::uiThread(), [self, alive](QFuture<void> done) {
                        // On a failed send the dialog stays open; only success closes it and shows
                        // the confirmation on the screen.
                        if (!self || !alive || quill::failureOf(done)) return;
                        alive->accept();
                        ui::MessageBar::show(self, tr3("Facture envoyée avec succès", "Invoice sent successfully",
                                                   "تم إرسال الفاتورة بنجاح"), ui::MessageBar::Kind::Success);
                    });
            });
    });
    dialog->open();
}

void AchatVenteDashboardScreen::deleteTransaction(const Transaction& transaction)
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("deleteTransactionDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr3("Confirmer la suppression", "Confirm Delete", "تأكيد الحذف"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QStringLiteral("Transaction #%1").arg(transaction.id), dialog));
    layout->addWidget(new QLabel(tr3("Êtes-vous sûr de vouloir supprimer cette transaction ?",
                                     "Are you sure you want to delete this transaction?",
                                     "هل أنت متأكد من أنك تريد حذف هذه المعاملة؟"), dialog));
    auto* total = new QLabel(QStringLiteral("Total: ") + money(transaction.totalAmount), dialog);
    total->setStyleSheet(QStringLiteral("background: #eeeeee; padding: 8px; border-radius: 6px;"));
    layout->addWidget(total);
    auto* box = new QDialogButtonBox(dialog);
    box->addButton(tr3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    QPushButton* remove = box->addButton(tr3("Supprimer", "Delete", "حذف"), QDialogButtonBox::AcceptRole);
    remove->setObjectName(QStringLiteral("deleteConfirm"));
    remove->setStyleSheet(QStringLiteral("QPushButton { background: #C62828; color: white; padding: 6px 14px; }"));
    connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(box);
    // The deletion starts only on confirmation, with the transaction captured by value when the
    // dialog was built.
    connect(dialog, &QDialog::accepted, this, [this, transaction] {
        AppProviders& providers = AppProviders::instance();
        const std::optional<User>& user = providers.userProvider().currentUser();
        QPointer<AchatVenteDashboardScreen> self(this);
        // With no signed-in user, the id passed is 0.
        provider_.deleteTransaction(transaction, providers.transactionProvider(), providers.cashRegisterProvider(),
                                    user ? user->id : 0)
            .then(quill::uiThread(), [self](QFuture<void> done) {
                // Failures are logged and, if the screen still exists, shown to the user; success
                // does nothing further here.
                if (const std::exception_ptr failure = quill::failureOf(done)) {
                    qWarning().noquote() << "Error deleting transaction:" << quill::failureText(failure);
                    if (self) ui::MessageBar::show(self, quill::failureText(failure), ui::MessageBar::Kind::Error);
                }
            });
    });
    dialog->open();
}
