/*
 * Implements two screens over the shared depot, product and user providers. DepotDetailsScreen
 * lists one depot's products with a debounced search, stock-level filter chips, header figures,
 * staff and depot info, and per-row sheets to set or transfer stock. DepotManagementScreen shows
 * the selectable depots as cards with totals and per-card actions, and opens a DepotDetailsScreen
 * as a second page of its stack. Both constructors build their widgets, connect rebuild to the
 * providers' changed signals and draw once, then defer the actual loading to a zero-delay timer.
 * Each modal dialog is emitted through a signal before exec so tests can drive it.
 */
#include "features/depot/screens/depot_screens.h"

#include "core/bootstrap/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/depot/providers/depot_provider.h"
#include "features/depot/widgets/depot_sheets.h"
#include "features/product/providers/product_provider.h"
#include "ui/shell/message_bar.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Every read and write goes through these app-wide providers, so a change made from one screen
// reaches every screen connected to their changed signals.
DepotProvider& depots() { return AppProviders::instance().depotProvider(); }
ProductProvider& products() { return AppProviders::instance().productProvider(); }
const std::optional<User>& currentUser() { return AppProviders::instance().userProvider().currentUser(); }

// Copies the label's current font, bolds it and raises its point size by delta: a 9 pt default
// with delta 4 gives 13 pt.
QLabel* boldLabel(const QString& text, QWidget* parent, int delta = 4)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + delta);
    l->setFont(f);
    return l;
}

enum class Level { ok, low, out };

// Out wins over low: stock 0 with alert 5 is out, stock 3 with alert 5 is low, stock 6 is ok, and
// negative stock counts as out.
Level levelOf(const Product& p)
{
    if (p.stockQuantity <= 0) return Level::out;
    if (p.stockQuantity <= p.minStockAlert) return Level::low;
    return Level::ok;
}

}  // namespace

// ---------------------------------------------------------------- details

DepotDetailsScreen::DepotDetailsScreen(const Depot& depot, QWidget* parent)
    : QWidget(parent), depot_(depot), rangeStart_(QDateTime::currentDateTime().addSecs(-2592000)),
      rangeEnd_(QDateTime::currentDateTime())
{
    // The range defaults to the 2592000 seconds (thirty days) before construction up to
    // construction time; only setRange changes it, and rebuild merely displays it.
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* back = new QToolButton(this);
    back->setText(QStringLiteral("←"));
    // The back button only forwards to the closed signal; the owner decides which page to show and
    // deletes this screen.
    connect(back, &QToolButton::clicked, this, &DepotDetailsScreen::closed);
    title_ = boldLabel(QString(), this);
    auto* refresh = new QToolButton(this);
    refresh->setText(QStringLiteral("⟳"));
    refresh->setToolTip(tr3("Actualise", "Refresh", "تحديث"));
    connect(refresh, &QToolButton::clicked, this, &DepotDetailsScreen::loadAll);
    head->addWidget(back);
    head->addWidget(title_, 1);
    head->addWidget(refresh);
    layout->addLayout(head);
    figures_ = new QLabel(this);
    layout->addWidget(figures_);

    auto* filters = new QHBoxLayout;
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr3("Rechercher par nom, SKU ou code-barres…", "Search by name, SKU or barcode…",
                                    "ابحث بالاسم أو SKU أو الباركود…"));
    // Debounce: each keystroke restarts the single-shot 250 ms timer, so typing "abc" quickly
    // yields one setQuery and one rebuild after the pause.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(250);
    connect(search_, &QLineEdit::textChanged, timer, qOverload<>(&QTimer::start));
    connect(timer, &QTimer::timeout, this, [this] { setQuery(search_->text()); });
    filters->addWidget(search_, 1);
    const QStringList chips{tr3("Tous", "All", "الكل"), tr3("Stock faible", "Low Stock", "مخزون منخفض"),
                            tr3("Rupture de stock", "Out of Stock", "نفذ المخزون")};
    // The chip index is the filter value: 0 shows all, 1 only low stock, 2 only out of stock,
    // matching the checks in filtered.
    for (int n = 0; n < chips.size(); ++n) {
        auto* chip = new QPushButton(chips[n], this);
        connect(chip, &QPushButton::clicked, this, [this, n] { setStockFilter(n); });
        filters->addWidget(chip);
    }
    layout->addLayout(filters);

    table_ = new QTableWidget(this);
    // The fifth, untitled column holds the per-row action buttons; rebuild hides it when the user
    // may not adjust inventory.
    table_->setColumnCount(5);
    table_->setHorizontalHeaderLabels({tr3("Produit", "Product", "المنتج"), tr3("Stock", "Stock", "المخزون"),
                                       tr3("Prix", "Price", "السعر"), tr3("Valeur", "Value", "القيمة"), QString()});
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->verticalHeader()->setDefaultSectionSize(60);
    table_->verticalHeader()->hide();
    // Cells are read-only; quantities change only through the set-quantity and transfer sheets.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(table_, 1);

    auto* bottom = new QHBoxLayout;
    range_ = new QLabel(this);
    staff_ = new QLabel(this);
    info_ = new QLabel(this);
    for (QLabel* l : {range_, staff_, info_}) {
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignTop | Qt::AlignLeading);
        bottom->addWidget(l, 1);
    }
    layout->addLayout(bottom);
    // Both providers are shared, so changes made elsewhere also redraw this screen.
    connect(&products(), &ProductProvider::changed, this, &DepotDetailsScreen::rebuild);
    connect(&depots(), &DepotProvider::changed, this, &DepotDetailsScreen::rebuild);
    rebuild();
    // Deferred to the next event loop turn, so the constructor returns with a view drawn from
    // whatever the providers already hold.
    QTimer::singleShot(0, this, &DepotDetailsScreen::loadAll);
}

void DepotDetailsScreen::loadAll()
{
    // Products load first; a failure there is reported and swallowed, so the staff list still
    // loads. Staff are active users whose depotId is this depot, sorted by username.
    loadProducts();
    try {
        QStringList names;
        QList<User> staff;
        // If fetching users throws, the handler below shows the error and the staff label keeps
        // its previous text.
        for (const User& u : UserController().getAllUsers()) {
            if (u.isActive && u.depotId == depot_.id) staff << u;
        }
        std::sort(staff.begin(), staff.end(), [](const User& a, const User& b) { return a.username < b.username; });
        for (const User& u : staff) names << QStringLiteral("%1 · %2").arg(u.username, u.role);
        staff_->setText(QStringLiteral("<b>%1</b><br>%2")
                            .arg(tr3("Personnel · %1", "Staff · %1", "الموظفون · %1").arg(staff.size()),
                                 names.isEmpty() ? tr3("Aucun personnel affecté", "No staff assigned",
                                                       "لا يوجد موظفون معيّنون")
                                                 : names.join(QStringLiteral("<br>")).toHtmlEscaped()));
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
    // Final redraw so figures and table reflect the freshly loaded products.
    rebuild();
}

void DepotDetailsScreen::loadProducts()
{
    try {
        // Errors are shown in the message bar and not rethrown, so loadAll and the sheet callbacks
        // carry on after a failed reload.
        products().loadDZDProducts(depot_.id, 100000);
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void DepotDetailsScreen::setRange(const QDate& first, const QDate& last)
{
    // Start of the first day to end of the last day, so both ends are inclusive: 1 to 31 March
    // covers all of both days.
    rangeStart_ = first.startOfDay();
    rangeEnd_ = last.endOfDay();
    rebuild();
}

void DepotDetailsScreen::setQuery(const QString& text)
{
    query_ = text;
    rebuild();
}

void DepotDetailsScreen::setStockFilter(int filter)
{
    filter_ = filter;
    rebuild();
}

QList<Product> DepotDetailsScreen::filtered() const
{
    // Trimmed and lowercased, then matched as a substring of name, SKU or barcode: " AB " matches
    // SKU "xab1". An empty query passes every product, and filter values other than 1 or 2 pass
    // every stock level.
    const QString q = query_.trimmed().toLower();
    QList<Product> out;
    for (const Product& p : products().products()) {
        if (!q.isEmpty() && !p.name.toLower().contains(q) && !p.sku.toLower().contains(q)
            && !p.barcode.toLower().contains(q))
            continue;
        if (filter_ == 1 && levelOf(p) != Level::low) continue;
        if (filter_ == 2 && levelOf(p) != Level::out) continue;
        out << p;
    }
    return out;
}

void DepotDetailsScreen::rebuild()
{
    // Header figures use all loaded products regardless of search or filter; only the table uses
    // filtered.
    const bool main = depots().isMainDepot(depot_);
    title_->setText(depot_.name + (main ? QStringLiteral("  · ") + tr3("Dépôt principal", "Main depot", "المستودع الرئيسي")
                                        : QString()));
    const QList<Product>& all = products().products();
    int low = 0, out = 0;
    double value = 0;
    for (const Product& p : all) {
        // Each comparison adds 1 when true and 0 when false.
        low += levelOf(p) == Level::low;
        out += levelOf(p) == Level::out;
        // Negative stock is clamped to zero: stock -2 at price 10 adds 0, stock 3 at price 10 adds
        // 30.
        value += std::max(0.0, p.stockQuantity) * p.purchasePrice;
    }
    figures_->setText(QStringLiteral("%1: %2    %3: %4    %5: %6    %7: %8")
                          .arg(tr3("Produits", "Products", "المنتجات")).arg(all.size())
                          .arg(tr3("Valeur du stock", "Stock value", "قيمة المخزون"), depotui::money(value))
                          .arg(tr3("Stock faible", "Low Stock", "مخزون منخفض")).arg(low)
                          .arg(tr3("Rupture de stock", "Out of Stock", "نفذ المخزون")).arg(out));
    range_->setText(QStringLiteral("<b>%1</b><br>%2 – %3")
                        .arg(tr3("Performance", "Performance", "الأداء"),
                             rangeStart_.toString(QStringLiteral("dd/MM/yyyy")),
                             rangeEnd_.toString(QStringLiteral("dd/MM/yyyy"))));
    // A missing or empty optional shows as a dash.
    auto orDash = [](const std::optional<QString>& v) { return v && !v->isEmpty() ? *v : QStringLiteral("—"); };
    info_->setText(QStringLiteral("<b>%1</b><br>%2: %3<br>%4: %5<br>%6: %7<br>%8: %9")
                       .arg(tr3("Informations du dépôt", "Depot information", "معلومات المستودع"),
                            tr3("Nom", "Name", "الاسم"), depot_.name.toHtmlEscaped(),
                            tr3("Emplacement", "Location", "الموقع"), orDash(depot_.location).toHtmlEscaped(),
                            tr3("Description", "Description", "الوصف"), orDash(depot_.description).toHtmlEscaped(),
                            tr3("Créé le", "Created on", "تاريخ الإنشاء"))
                       .arg(depot_.createdAt.toString(QStringLiteral("dd/MM/yyyy"))));

    // Checked on every rebuild, so the action column follows whichever user is currently signed
    // in.
    const bool mayAdjust = AppPermissionService::canAdjustInventory(currentUser());
    const QList<Product> shown = filtered();
    table_->setColumnHidden(4, !mayAdjust);
    // Each rebuild replaces every row's items and action widgets from scratch.
    table_->setRowCount(shown.size());
    for (int r = 0; r < shown.size(); ++r) {
        const Product& p = shown[r];
        QString subtitle = p.sku;
        // SKU "A1" with barcode "999" gives "A1 · 999"; a barcode equal to the SKU is shown once,
        // and an empty SKU leaves just the barcode without a separator.
        if (!p.barcode.isEmpty() && p.barcode != p.sku) subtitle += (subtitle.isEmpty() ? QString() : QStringLiteral(" · ")) + p.barcode;
        table_->setItem(r, 0, new QTableWidgetItem(subtitle.isEmpty() ? p.name : p.name + QStringLiteral("\n") + subtitle));
        auto* stock = new QTableWidgetItem(depotui::qty(p.stockQuantity) + QLatin1Char(' ') + p.unitType);
        const Level level = levelOf(p);
        stock->setForeground(level == Level::ok ? QColor(0xFF179D43)
                             : level == Level::low ? depotui::warningColor(this) : depotui::dangerColor(this));
        table_->setItem(r, 1, stock);
        table_->setItem(r, 2, new QTableWidgetItem(depotui::money(p.sellingPrice)));
        table_->setItem(r, 3, new QTableWidgetItem(depotui::money(std::max(0.0, p.stockQuantity) * p.purchasePrice)));
        if (mayAdjust) {
            auto* actions = new QWidget(table_);
            auto* row = new QHBoxLayout(actions);
            row->setContentsMargins(2, 2, 2, 2);
            auto* set = new QToolButton(actions);
            set->setText(QStringLiteral("✎"));
            set->setToolTip(tr3("Définir la quantité", "Set Quantity", "تحديد الكمية"));
            auto* move = new QToolButton(actions);
            move->setText(QStringLiteral("⇄"));
            move->setToolTip(tr3("Transférer", "Transfer", "نقل"));
            // The product is captured by value, so the sheet works on that row's snapshot even
            // after the table is rebuilt.
            connect(set, &QToolButton::clicked, this, [this, p] { openSetQuantitySheet(p); });
            connect(move, &QToolButton::clicked, this, [this, p] { openTransferSheet(p); });
            row->addWidget(set);
            row->addWidget(move);
            table_->setCellWidget(r, 4, actions);
        }
    }
}

void DepotDetailsScreen::openSetQuantitySheet(const Product& product)
{
    const QString done = tr3("Stock mis à jour", "Stock updated", "تم تحديث المخزون");
    // The callback runs when the sheet submits: it writes the depot stock, reloads this depot's
    // products and reports success. Exceptions from setDepotStock are not caught here and leave
    // the callback to the sheet.
    SetQuantitySheet sheet(product, [this, product, done](double quantity, int level) {
        products().setDepotStock(&depots(), product.id, depot_.id, quantity, level);
        loadProducts();
        showSuccess(done);
    }, this);
    // Emitted before exec so a listener can act on the sheet while it is modal; the sheet lives on
    // the stack, so the pointer is valid only until exec returns.
    emit sheetOpened(&sheet);
    sheet.exec();
}

void DepotDetailsScreen::openTransferSheet(const Product& product)
{
    // Possible targets are active depots other than this one; with none, the sheet is never
    // opened.
    QList<Depot> targets;
    for (const Depot& d : depots().depots()) {
        if (d.isActive && d.id != depot_.id) targets << d;
    }
    if (targets.isEmpty()) {
        showError(tr3("Aucun autre dépôt vers lequel transférer.", "There is no other depot to transfer to.",
                      "لا يوجد مستودع آخر للتحويل إليه."));
        return;
    }
    StockTransferSheet sheet(product, depot_, targets, [this, product, targets](qint64 target, double quantity, int level) {
        const auto& user = currentUser();
        // Without a signed-in user the callback throws before any transfer, and the exception
        // leaves to the sheet.
        if (!user) throw std::runtime_error("User not authenticated");
        products().transferStock(&depots(), depot_.id, level, product.id, quantity, target, user->id);
        loadProducts();
        QString name;
        // The target's name comes from the captured targets list and stays empty if the id is not
        // found there.
        for (const Depot& d : targets) {
            if (d.id == target) name = d.name;
        }
        showSuccess(tr3("%1 transféré(s) vers %2", "%1 transferred to %2", "تم تحويل %1 إلى %2")
                        .arg(depotui::qty(quantity), name));
    }, this);
    emit sheetOpened(&sheet);
    sheet.exec();
}

void DepotDetailsScreen::showError(const QString& text)
{
    // Both message helpers go through MessageBar and differ only in kind.
    MessageBar::show(this, text, MessageBar::Kind::Error);
}

void DepotDetailsScreen::showSuccess(const QString& text)
{
    MessageBar::show(this, text, MessageBar::Kind::Info);
}

// ------------------------------------------------------------- management

DepotManagementScreen::DepotManagementScreen(QWidget* parent) : QWidget(parent), stack_(new QStackedWidget(this))
{
    // Page 0 of the stack is the depot list; openDetails adds details pages, and closing one
    // returns to index 0.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(stack_);
    auto* page = new QWidget(stack_);
    auto* layout = new QVBoxLayout(page);
    auto* head = new QHBoxLayout;
    head->addWidget(boldLabel(tr3("Tous les dépôts", "All Depots", "جميع المستودعات"), page, 6), 1);
    auto* refresh = new QToolButton(page);
    refresh->setText(QStringLiteral("⟳"));
    refresh->setToolTip(tr3("Actualise", "Refresh", "تحديث"));
    // Refresh only reloads provider data; the changed signal connected below performs the redraw.
    connect(refresh, &QToolButton::clicked, this, &DepotManagementScreen::reload);
    head->addWidget(refresh);
    auto* add = new QPushButton(tr3("Ajouter un dépôt", "Add Depot", "إضافة مستودع"), page);
    // The object name lets the button be found with findChild.
    add->setObjectName(QStringLiteral("addDepotButton"));
    connect(add, &QPushButton::clicked, this, [this] { openForm(); });
    addButton_ = add;
    head->addWidget(add);
    layout->addLayout(head);
    layout->addWidget(new QLabel(tr3("Chaque dépôt a ses propres produits, son personnel et sa caisse.",
                                     "Each depot has its own products, staff and POS.",
                                     "لكل مستودع منتجاته وموظفوه ونقطة بيعه الخاصة."), page));
    kpis_ = new QLabel(page);
    layout->addWidget(kpis_);
    search_ = new QLineEdit(page);
    search_->setPlaceholderText(tr3("Rechercher un dépôt…", "Search depots…", "ابحث عن مستودع…"));
    // Rebuilds on every keystroke, with no debounce, unlike the details screen.
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    layout->addWidget(search_);
    auto* scroll = new QScrollArea(page);
    // Resizable so gridHost_ follows the viewport width and the cards fill it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    gridHost_ = new QWidget(scroll);
    grid_ = new QGridLayout(gridHost_);
    // Top alignment keeps a few cards at the top instead of spreading them down the area.
    grid_->setAlignment(Qt::AlignTop);
    scroll->setWidget(gridHost_);
    message_ = new QLabel(page);
    message_->setAlignment(Qt::AlignCenter);
    layout->addWidget(message_);
    layout->addWidget(scroll, 1);
    stack_->addWidget(page);
    connect(&depots(), &DepotProvider::changed, this, &DepotManagementScreen::rebuild);
    rebuild();
    QTimer::singleShot(0, this, &DepotManagementScreen::reload);
}

// Depots load before overviews; neither call redraws directly, the rebuild comes from the changed
// connection.
void DepotManagementScreen::reload()
{
    depots().loadDepots();
    depots().loadOverviews();
}

void DepotManagementScreen::setSearch(const QString& text)
{
    // setText emits textChanged, so this rebuilds just as typing does.
    search_->setText(text);
}

int DepotManagementScreen::columnsForWidth(int width)
{
    // 1400 or wider gives 3 columns, 900 to 1399 gives 2, narrower gives 1.
    return width >= 1400 ? 3 : width >= 900 ? 2 : 1;
}

void DepotManagementScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only when the column band changes, so resizes within a band keep the existing
    // cards.
    if (columnsForWidth(event->size().width()) != columns_) rebuild();
}

bool DepotManagementScreen::canManage() const
{
    // Managing needs the permission and no scoped depot; while the provider is scoped, the add
    // button and card menus are hidden.
    return AppPermissionService::canManageDepots(currentUser()) && !depots().scopedDepotId();
}

QList<Depot> DepotManagementScreen::listedDepots() const
{
    // Case-insensitive substring match over name, location and description; absent optional fields
    // are skipped, and an empty key lists every selectable depot.
    const QString key = search_->text().trimmed().toLower();
    QList<Depot> out;
    for (const Depot& d : depots().selectableDepots()) {
        if (key.isEmpty() || d.name.toLower().contains(key) || (d.location && d.location->toLower().contains(key))
            || (d.description && d.description->toLower().contains(key)))
            out << d;
    }
    return out;
}

void DepotManagementScreen::rebuild()
{
    // Totals cover all selectable depots, ignoring the search; a depot without an overview still
    // counts as a depot but adds nothing to the other figures.
    DepotProvider& holder = depots();
    addButton_->setVisible(canManage());
    const QList<Depot> selectable = holder.selectableDepots();
    int productCount = 0, staff = 0;
    double value = 0, revenue = 0;
    for (const Depot& d : selectable) {
        const auto it = holder.overviews().constFind(d.id);
        if (it == holder.overviews().constEnd()) continue;
        productCount += it->productCount;
        staff += it->staff.size();
        value += it->stockValue;
        revenue += it->revenueToday;
    }
    kpis_->setText(QStringLiteral("%1: %2   ·   %3: %4   ·   %5: %6   ·   %7: %8   ·   %9: %10")
                       .arg(tr3("Tous les dépôts", "All Depots", "جميع المستودعات")).arg(selectable.size())
                       .arg(tr3("Produits", "Products", "المنتجات")).arg(productCount)
                       .arg(tr3("Valeur du stock", "Stock value", "قيمة المخزون"), depotui::money(value))
                       .arg(tr3("Personnel", "Staff", "الموظفون")).arg(staff)
                       .arg(tr3("Ventes du jour", "Today's Sales", "مبيعات اليوم"), depotui::money(revenue)));

    // takeAt(0) until null empties the grid; deleting each widget destroys the old card with its
    // menu and buttons, which would otherwise stay under gridHost_.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Uses the current width, so before the first show this may be 1; resizeEvent rebuilds once
    // the band differs.
    columns_ = columnsForWidth(width());
    const QList<Depot> listed = listedDepots();
    message_->hide();
    // Loading and error messages appear only while no depots are known; with depots already
    // loaded, a running or failed reload still shows the cards.
    if (holder.isLoading() && holder.depots().isEmpty()) {
        message_->setText(QStringLiteral("…"));
        message_->show();
        return;
    }
    if (holder.error() && holder.depots().isEmpty()) {
        message_->setText(*holder.error());
        message_->show();
        return;
    }
    if (listed.isEmpty()) {
        message_->setText(tr3("Aucune donnée disponible", "No data available", "لا توجد بيانات متاحة"));
        message_->show();
        return;
    }
    // Row-major placement: with 3 columns, index 4 lands in row 1, column 1. A depot without an
    // overview gets a null pointer.
    for (int n = 0; n < listed.size(); ++n) {
        const auto it = holder.overviews().constFind(listed[n].id);
        grid_->addWidget(card(listed[n], it == holder.overviews().constEnd() ? nullptr : &*it), n / columns_, n % columns_);
    }
}

QWidget* DepotManagementScreen::card(const Depot& depot, const DepotOverview* overview)
{
    DepotProvider& holder = depots();
    // Copied at once, so the card does not depend on the provider's map; a missing overview gives
    // default-constructed figures.
    const DepotOverview o = overview ? *overview : DepotOverview{};
    auto* frame = new QFrame(gridHost_);
    frame->setObjectName(QStringLiteral("depotCard"));
    frame->setFrameShape(QFrame::StyledPanel);
    // The thicker border marks the provider's current depot, and only while the provider is
    // scoped.
    const bool selected = holder.currentDepot() && holder.currentDepot()->id == depot.id && holder.scopedDepotId();
    frame->setLineWidth(selected ? 2 : 1);
    auto* layout = new QVBoxLayout(frame);
    auto* head = new QHBoxLayout;
    const bool main = holder.isMainDepot(depot);
    head->addWidget(boldLabel(depot.name + (main ? QStringLiteral("  [") + tr3("Dépôt principal", "Main depot", "المستودع الرئيسي") + QStringLiteral("]") : QString()), frame, 2), 1);
    if (canManage()) {
        auto* menuButton = new QToolButton(frame);
        menuButton->setText(QStringLiteral("⋮"));
        menuButton->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(menuButton);
        menu->addAction(tr3("Modifier", "Edit", "تعديل"), this, [this, depot] { openForm(depot); });
        menu->addAction(tr3("Nettoyer le catalogue", "Clean catalogue", "تنظيف الكتالوج"), this,
                        [this, depot] { confirmCleanCatalogue(depot); });
        // The main depot gets no delete entry; confirmDelete refuses it as well.
        if (!main) menu->addAction(tr3("Supprimer", "Delete", "حذف"), this, [this, depot] { confirmDelete(depot); });
        menuButton->setMenu(menu);
        head->addWidget(menuButton);
    }
    layout->addLayout(head);
    // Shows the location when it is non-empty, otherwise the description, otherwise an empty line.
    const QString where = depot.location && !depot.location->isEmpty() ? *depot.location : depot.description.value_or(QString());
    layout->addWidget(new QLabel(where, frame));
    auto* figures = new QLabel(frame);
    figures->setText(QStringLiteral("%1: %2   %3: %4   %5: %6\n%7: %8   %9: %10 · %11")
                         .arg(tr3("Produits", "Products", "المنتجات")).arg(o.productCount)
                         .arg(tr3("Rupture de stock", "Out of Stock", "نفذ المخزون")).arg(o.outOfStockCount)
                         .arg(tr3("Caisses", "POS", "نقاط البيع")).arg(o.terminalCount)
                         .arg(tr3("Valeur du stock", "Stock value", "قيمة المخزون"), depotui::money(o.stockValue))
                         .arg(tr3("Ventes du jour", "Today's Sales", "مبيعات اليوم"), depotui::money(o.revenueToday))
                         .arg(o.salesToday));
    layout->addWidget(figures);
    QStringList staff;
    // At most four usernames: with six staff the card shows four names followed by "+2".
    for (int n = 0; n < std::min<qsizetype>(4, o.staff.size()); ++n) staff << o.staff[n].username;
    if (o.staff.size() > 4) staff << QStringLiteral("+%1").arg(o.staff.size() - 4);
    auto* foot = new QHBoxLayout;
    foot->addWidget(new QLabel(tr3("Personnel", "Staff", "الموظفون") + QStringLiteral(": ")
                                   + (staff.isEmpty() ? tr3("Aucun personnel affecté", "No staff assigned", "لا يوجد موظفون معيّنون")
                                                      : staff.join(QStringLiteral(", "))), frame), 1);
    auto* open = new QPushButton(tr3("Ouvrir", "Open", "فتح"), frame);
    connect(open, &QPushButton::clicked, this, [this, depot] { openDetails(depot); });
    foot->addWidget(open);
    layout->addLayout(foot);
    return frame;
}

bool DepotManagementScreen::confirm(const QString& title, const QString& message, const QString& confirmLabel,
                                    bool destructive)
{
    // Returns true only when the confirm button was clicked; Cancel or closing the box returns
    // false.
    QMessageBox box(destructive ? QMessageBox::Warning : QMessageBox::Question, title, message, QMessageBox::NoButton, this);
    QPushButton* yes = box.addButton(confirmLabel, QMessageBox::AcceptRole);
    box.addButton(tr3("Annuler", "Cancel", "إلغاء"), QMessageBox::RejectRole);
    // Emitted before exec so a listener can press a button on the still-open box.
    emit dialogOpened(&box);
    box.exec();
    return box.clickedButton() == yes;
}

void DepotManagementScreen::openForm(const std::optional<Depot>& existing)
{
    // Nothing is saved here; after the dialog is accepted the screen shows a message and reloads
    // overviews, and a rejected dialog changes nothing.
    DepotFormDialog dialog(existing, this);
    emit dialogOpened(&dialog);
    if (dialog.exec() != QDialog::Accepted) return;
    MessageBar::show(this, existing ? tr3("Modifier le dépôt", "Edit Depot", "تعديل المستودع")
                                    : tr3("Ajouter un dépôt", "Add Depot", "إضافة مستودع"));
    depots().loadOverviews();
}

void DepotManagementScreen::confirmDelete(const Depot& depot)
{
    const QString mainRefused = tr3("Le dépôt principal ne peut pas être supprimé.", "The main depot cannot be deleted.",
                                    "لا يمكن حذف المستودع الرئيسي.");
    // The main depot is refused before asking, and again if deleteDepot throws
    // MainDepotDeletionException.
    if (depots().isMainDepot(depot)) {
        MessageBar::show(this, mainRefused, MessageBar::Kind::Error);
        return;
    }
    if (!confirm(tr3("Confirmer la suppression", "Confirm Delete", "تأكيد الحذف"),
                 tr3("Êtes-vous sûr de vouloir supprimer le dépôt %1 ?", "Are you sure you want to delete depot %1?",
                     "هل أنت متأكد من حذف المستودع %1؟").arg(depot.name),
                 tr3("Supprimer", "Delete", "حذف"), true))
        return;
    // The first attempt is a plain delete. If the depot still holds stock, the user may confirm
    // moving it all to the main depot, and deleteDepot is retried with the move flag and the user
    // id when signed in. Handlers are tried in order, so the two specific ones stay ahead of
    // std::exception.
    try {
        depots().deleteDepot(depot.id);
        depots().loadOverviews();
        MessageBar::show(this, tr3("Supprimer", "Delete", "حذف"));
    } catch (const MainDepotDeletionException&) {
        MessageBar::show(this, mainRefused, MessageBar::Kind::Error);
    } catch (const DepotHasStockException& refused) {
        const auto main = depots().mainDepot();
        // Without a main depot there is nowhere to move the stock, so this returns with no
        // message.
        if (!main) return;
        if (!confirm(tr3("Ce dépôt contient encore du stock", "This depot still has stock", "لا يزال هذا المستودع يحتوي على مخزون"),
                     tr3("%1 contient encore du stock pour %2 produits. Tout déplacer vers %3 et supprimer le dépôt ? "
                         "Chaque déplacement est enregistré comme un transfert de stock.",
                         "%1 still holds stock for %2 products. Move all of it to %3 and delete the depot? "
                         "Each move is recorded as a stock transfer.",
                         "لا يزال %1 يحتوي على مخزون لـ %2 منتج. نقل كل المخزون إلى %3 وحذف المستودع؟ يُسجَّل كل نقل كتحويل مخزون.")
                         .arg(depot.name).arg(refused.productCount()).arg(main->name),
                     tr3("Déplacer le stock et supprimer", "Move stock and delete", "نقل المخزون والحذف"), true))
            return;
        try {
            const auto& user = currentUser();
            depots().deleteDepot(depot.id, true, user ? std::optional<qint64>(user->id) : std::nullopt);
            depots().loadOverviews();
            MessageBar::show(this, tr3("Stock déplacé vers %1 ; %2 a été supprimé", "Stock moved to %1; %2 was deleted",
                                       "تم نقل المخزون إلى %1 وحذف %2").arg(main->name, depot.name));
        } catch (const std::exception& e) {
            MessageBar::show(this, QString::fromUtf8(e.what()), MessageBar::Kind::Error);
        }
    } catch (const std::exception& e) {
        MessageBar::show(this, QString::fromUtf8(e.what()), MessageBar::Kind::Error);
    }
}

void DepotManagementScreen::confirmCleanCatalogue(const Depot& depot)
{
    if (!confirm(tr3("Nettoyer le catalogue", "Clean catalogue", "تنظيف الكتالوج"),
                 tr3("Retirer de %1 les produits sans stock qui n'y ont jamais été achetés, vendus ou transférés ?",
                     "Remove from %1 the products that have no stock there and were never bought, sold or transferred there?",
                     "إزالة المنتجات من %1 التي لا مخزون لها فيه ولم تُشترَ أو تُبَع أو تُنقل إليه أبدًا؟").arg(depot.name),
                 tr3("Nettoyer le catalogue", "Clean catalogue", "تنظيف الكتالوج"), false))
        return;
    try {
        // Returns how many products were removed, shown in the message; overviews are not reloaded
        // here.
        const int n = depots().pruneUnusedCatalogue(depot.id);
        MessageBar::show(this, tr3("%1 produits retirés du dépôt", "%1 products removed from the depot",
                                   "تمت إزالة %1 منتج من المستودع").arg(n));
    } catch (const std::exception& e) {
        MessageBar::show(this, QString::fromUtf8(e.what()), MessageBar::Kind::Error);
    }
}

void DepotManagementScreen::openDetails(const Depot& depot)
{
    // deleteLater defers destroying the previous details page until control returns to the event
    // loop.
    if (details_) details_->deleteLater();
    details_ = new DepotDetailsScreen(depot, stack_);
    stack_->addWidget(details_);
    stack_->setCurrentWidget(details_);
    // On close: back to the list page, schedule deletion, clear the pointer and reload overviews
    // so the cards show any stock changes made on the details page.
    connect(details_, &DepotDetailsScreen::closed, this, [this] {
        stack_->setCurrentIndex(0);
        details_->deleteLater();
        details_ = nullptr;
        depots().loadOverviews();
    });
}
