/*
 * Lists every selectable depot as a card in a grid, above five total tiles and a search field,
 * inside a stacked widget whose first page is that list. Opening a card pushes a
 * DepotDetailsScreen onto the same stack. All data comes from the shared DepotProvider: reload
 * loads the depots and then their overviews, and each provider change calls rebuild, which deletes
 * and recreates every card. Card menu actions are queued until the menu has returned, because a
 * rebuild can destroy the menu. Confirmations and forms run modally and are first announced
 * through dialogOpened. Delete and catalogue cleaning continue asynchronously on the UI thread,
 * with a QPointer check in case the screen has been destroyed in the meantime.
 */
#include "features/depot/screens/depot_management_screen.h"

#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "features/auth/providers/user_provider.h"
#include "features/depot/providers/depot_provider.h"
#include "core/utils/worker_task.h"
#include "features/depot/widgets/depot_parts.h"
#include "features/depot/widgets/depot_sheets.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/badge.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using depotui::mutedLabel;

namespace {

// Helpers that look up the app-wide providers on every call instead of caching them.
DepotProvider& depots() { return AppProviders::instance().depotProvider(); }
const std::optional<User>& currentUser() { return AppProviders::instance().userProvider().currentUser(); }

// A label above its value; the value in the error colour when alerting.
QWidget* figure(const QString& label, const QString& value, bool alert, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto* caption = mutedLabel(label, box);
    // The minimum width overrides a QLabel's text-based minimum, so narrow cards can shrink the
    // column instead of overflowing.
    caption->setMinimumWidth(10);
    column->addWidget(caption);
    auto* v = new QLabel(value, box);
    // The object name lets style rules or findChild pick out value labels apart from their
    // captions.
    v->setObjectName(QStringLiteral("figureValue"));
    v->setMinimumWidth(10);
    QFont f = v->font();
    f.setBold(true);
    v->setFont(f);
    // The colour is read from the current theme when the figure is built, so it stays fixed until
    // the card is rebuilt.
    if (alert) v->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(AppTheme::current().error)));
    column->addWidget(v);
    return box;
}

// A card that opens its warehouse when clicked anywhere but its buttons.
class ClickableCard : public QFrame
{
public:
    ClickableCard(std::function<void()> open, QWidget* parent) : QFrame(parent), open_(std::move(open))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The card opens only on a left-button release that is still inside it, so pressing and
        // dragging off the card cancels. The call is queued so this handler returns before any
        // work that may replace the card.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            QTimer::singleShot(0, this, open_);
        // The event is still passed on to QFrame so its default handling runs.
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> open_;
};

}  // namespace

// Builds page 0 of stack_: a header with title, refresh and add buttons, then a scroll area
// holding the intro, the total tiles, the search field and the content stack.
DepotManagementScreen::DepotManagementScreen(QWidget* parent) : QWidget(parent), stack_(new QStackedWidget(this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(stack_);
    auto* page = new QWidget(stack_);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(20, 14, 20, 0);
    pageLayout->setSpacing(12);

    auto* head = new QHBoxLayout;
    auto* title = new QLabel(tr3("Tous les dépôts", "All Depots", "جميع المستودعات"), page);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSize(tf.pointSize() + 6);
    title->setFont(tf);
    head->addWidget(title, 1);
    auto* refresh = new QToolButton(page);
    refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    refresh->setIconSize({20, 20});
    refresh->setAutoRaise(true);
    refresh->setToolTip(tr3("Actualise", "Refresh", "تحديث"));
    // Refresh only starts a provider reload; the screen is redrawn when the provider signals a
    // change.
    connect(refresh, &QToolButton::clicked, this, &DepotManagementScreen::reload);
    head->addWidget(refresh);
    addButton_ = new QPushButton(QStringLiteral("+  ") + tr3("Ajouter un dépôt", "Add Depot", "إضافة مستودع"), page);
    addButton_->setObjectName(QStringLiteral("addDepotButton"));
    // Calling openForm with no depot opens the form to create a new one.
    connect(addButton_, &QPushButton::clicked, this, [this] { openForm(); });
    head->addWidget(addButton_);
    pageLayout->addLayout(head);

    // Intro, figures, search and cards scroll as one list.
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSpacing(12);
    layout->addWidget(mutedLabel(tr3("Chaque dépôt a ses propres produits, son personnel et sa caisse.",
                                     "Each depot has its own products, staff and POS.",
                                     "لكل مستودع منتجاته وموظفوه ونقطة بيعه الخاصة."), body, 0));
    auto* kpiHost = new QWidget(body);
    kpiGrid_ = new QGridLayout(kpiHost);
    kpiGrid_->setContentsMargins(0, 0, 0, 0);
    kpiGrid_->setSpacing(10);
    // The order of these tiles matters: rebuild writes the totals into kpis_[0] to kpis_[4] by
    // position.
    const std::pair<ui::Icon, QString> tiles[] = {
        {ui::Icon::storefront, tr3("Tous les dépôts", "All Depots", "جميع المستودعات")},
        {ui::Icon::box, tr3("Produits", "Products", "المنتجات")},
        {ui::Icon::payments, tr3("Valeur du stock", "Stock value", "قيمة المخزون")},
        {ui::Icon::groups, tr3("Personnel", "Staff", "الموظفون")},
        {ui::Icon::lineChart, tr3("Ventes du jour", "Today's Sales", "مبيعات اليوم")},
    };
    for (const auto& [icon, label] : tiles) kpis_ << new DepotKpiTile(icon, label, kpiHost);
    layout->addWidget(kpiHost);
    search_ = new QLineEdit(body);
    search_->setClearButtonEnabled(true);
    search_->addAction(ui::icon(ui::Icon::search, adaptiveMutedText(this), 18), QLineEdit::LeadingPosition);
    search_->setPlaceholderText(tr3("Rechercher un dépôt…", "Search depots…", "ابحث عن مستودع…"));
    // Every keystroke rebuilds all cards immediately, with no delay.
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    layout->addWidget(search_);

    // Three pages: a spinner, a message and the card grid. Each rebuild picks exactly one of them.
    content_ = new QStackedWidget(body);
    busy_ = depotui::spinnerBox(content_);
    content_->addWidget(busy_);
    message_ = new ui::EmptyState(content_);
    message_->setMinimumHeight(260);
    content_->addWidget(message_);
    gridHost_ = new QWidget(content_);
    grid_ = new QGridLayout(gridHost_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(14);
    grid_->setAlignment(Qt::AlignTop);
    content_->addWidget(gridHost_);
    layout->addWidget(content_);
    layout->addStretch();
    scroll->setWidget(body);
    pageLayout->addWidget(scroll, 1);
    stack_->addWidget(page);

    // Each provider change redraws the totals and cards.
    connect(&depots(), &DepotProvider::changed, this, &DepotManagementScreen::rebuild);
    // Draws at once from whatever the provider already holds; the reload is queued so it starts
    // only after construction has finished.
    rebuild();
    QTimer::singleShot(0, this, &DepotManagementScreen::reload);
}

void DepotManagementScreen::reload()
{
    // Overviews are requested only after the depot list load has completed, and the request is
    // made on the UI thread.
    depots().loadDepotsAsync().then(quill::uiThread(), [] { depots().loadOverviews(); });
}

void DepotManagementScreen::setSearch(const QString& text) { search_->setText(text); }

// Card columns by width: for example 899 gives 1, 900 gives 2, and 1400 or more gives 3.
int DepotManagementScreen::columnsForWidth(int width) { return width >= 1400 ? 3 : width >= 900 ? 2 : 1; }

void DepotManagementScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The tile thresholds are the same as in rebuild. Cards are rebuilt only when a column count
    // actually changes; for example, going from 1100 to 1300 keeps 2 card columns and 5 tile
    // columns, so nothing is recreated.
    const int kpiColumns = event->size().width() >= 1000 ? 5 : event->size().width() >= 600 ? 3 : 2;
    if (columnsForWidth(event->size().width()) != columns_ || kpiColumns != kpiColumns_) rebuild();
}

bool DepotManagementScreen::canManage() const
{
    // Management also requires that the provider has no scoped depot id, even for users with the
    // permission.
    return AppPermissionService::canManageDepots(currentUser()) && !depots().scopedDepotId();
}

QString DepotManagementScreen::messageText() const
{
    // Returns an empty string unless the message page is the one showing.
    return content_->currentWidget() == message_ ? message_->message() : QString();
}

void DepotManagementScreen::snack(const QString& text, bool error)
{
    ui::MessageBar::show(this, text, error ? ui::MessageBar::Kind::Error : ui::MessageBar::Kind::Info);
}

QList<Depot> DepotManagementScreen::listedDepots() const
{
    // The match is a case-insensitive substring test on name, location or description. For
    // example, "  Nord " becomes "nord" and matches a depot named "Dépôt Nord"; an empty key keeps
    // every depot.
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
    DepotProvider& holder = depots();
    addButton_->setVisible(canManage());

    // The figures cover every selectable warehouse, whatever the search.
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
    kpis_[0]->setValue(QString::number(selectable.size()));
    kpis_[1]->setValue(QString::number(productCount));
    kpis_[2]->setValue(depotui::money(value));
    kpis_[3]->setValue(QString::number(staff));
    kpis_[4]->setValue(depotui::money(revenue));
    const int w = width();
    // Tiles are laid out in 5, 3 or 2 columns. With 3 columns the five tiles land at (0,0), (0,1),
    // (0,2), (1,0) and (1,1).
    const int kpiColumns = w >= 1000 ? 5 : w >= 600 ? 3 : 2;
    if (kpiColumns != kpiColumns_) {
        kpiColumns_ = kpiColumns;
        // removeWidget only detaches the tiles, so they are reused. Columns beyond the count get
        // stretch 0, so columns left over from a wider layout take no space.
        for (DepotKpiTile* t : kpis_) kpiGrid_->removeWidget(t);
        for (int n = 0; n < kpis_.size(); ++n) kpiGrid_->addWidget(kpis_[n], n / kpiColumns, n % kpiColumns);
        for (int c = 0; c < 5; ++c) kpiGrid_->setColumnStretch(c, c < kpiColumns ? 1 : 0);
    }

    // Every card, and with it its menu, is deleted here on each rebuild.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    columns_ = columnsForWidth(w);
    for (int c = 0; c < 3; ++c) grid_->setColumnStretch(c, c < columns_ ? 1 : 0);
    const QList<Depot> listed = listedDepots();
    // The spinner shows only while nothing has been loaded yet. A reload over existing data keeps
    // drawing cards from that data.
    if (holder.isLoading() && holder.depots().isEmpty()) {
        content_->setCurrentWidget(busy_);
        return;
    }
    // A load error takes over the page only when there are no depots; otherwise the cards from the
    // earlier data stay visible.
    if (holder.error() && holder.depots().isEmpty()) {
        auto* retry = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), tr3("Actualise", "Refresh", "تحديث"));
        connect(retry, &QPushButton::clicked, this, &DepotManagementScreen::reload);
        message_->present(ui::Icon::computer, QString(), *holder.error(), retry);
        content_->setCurrentWidget(message_);
        return;
    }
    // A search with no match shows the same message as an empty list.
    if (listed.isEmpty()) {
        message_->present(ui::Icon::storefront, QString(), tr3("Aucune donnée disponible", "No data available", "لا توجد بيانات متاحة"));
        content_->setCurrentWidget(message_);
        return;
    }
    message_->present(ui::Icon::storefront, QString());
    for (int n = 0; n < listed.size(); ++n) {
        const auto it = holder.overviews().constFind(listed[n].id);
        // A depot without an overview gets a null pointer, and card then shows zero figures.
        grid_->addWidget(card(listed[n], it == holder.overviews().constEnd() ? nullptr : &*it), n / columns_, n % columns_);
    }
    content_->setCurrentWidget(gridHost_);
}

QWidget* DepotManagementScreen::card(const Depot& depot, const DepotOverview* overview)
{
    DepotProvider& holder = depots();
    // The overview is copied, or a default-constructed one is used when none was found.
    const DepotOverview o = overview ? *overview : DepotOverview{};
    const bool main = holder.isMainDepot(depot);
    // The selected depot is drawn with a 2px primary-colour border; the others get a 1px outline.
    const bool selected = holder.selectedDepot() && holder.selectedDepot()->id == depot.id;
    const ThemeData& theme = AppTheme::current();

    auto* frame = new ClickableCard([this, depot] { openDetails(depot); }, gridHost_);
    frame->setObjectName(QStringLiteral("depotCard"));
    frame->setProperty("selectedDepot", selected);
    frame->setStyleSheet(QStringLiteral("QFrame#depotCard { background: %1; border: %2px solid %3; border-radius: 14px; }")
                             .arg(cssColor(adaptiveSurface(this)))
                             .arg(selected ? 2 : 1)
                             .arg(cssColor(selected ? theme.primary : depotui::outline(this))));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 14, 16, 10);
    layout->setSpacing(10);

    // Head: picture, name with its badge, place, menu.
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    auto* tile = new QLabel(frame);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(ui::pixmap(main ? ui::Icon::storefront : ui::Icon::factory,
                               main ? theme.primary : depotui::tertiary(this), 24));
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;")
                            .arg(cssColor(main ? depotui::primaryContainer(this) : depotui::tertiaryContainer(this))));
    head->addWidget(tile);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    auto* name = new QLabel(frame);
    name->setObjectName(QStringLiteral("depotName"));
    QFont nf = name->font();
    nf.setBold(true);
    nf.setPointSize(nf.pointSize() + 2);
    name->setFont(nf);
    name->setMinimumWidth(40);
    // Names longer than 260 pixels are cut with an ellipsis; the tooltip carries the full name.
    name->setText(QFontMetrics(nf).elidedText(depot.name, Qt::ElideRight, 260));
    name->setToolTip(depot.name);
    nameRow->addWidget(name);
    if (main) nameRow->addWidget(new ui::Pill(tr3("Dépôt principal", "Main depot", "المستودع الرئيسي"), theme.primary, frame));
    nameRow->addStretch();
    titles->addLayout(nameRow);
    // Shows the location if it is non-empty, otherwise the description, otherwise nothing. The pin
    // icon is hidden when this text is empty.
    const QString where = depot.location && !depot.location->isEmpty() ? *depot.location : depot.description.value_or(QString());
    auto* whereRow = new QHBoxLayout;
    whereRow->setSpacing(4);
    auto* pin = new QLabel(frame);
    pin->setPixmap(ui::pixmap(ui::Icon::target, adaptiveMutedText(this), 14));
    pin->setVisible(!where.isEmpty());
    whereRow->addWidget(pin);
    auto* whereLabel = mutedLabel(where, frame);
    whereLabel->setMinimumWidth(10);
    whereRow->addWidget(whereLabel, 0, Qt::AlignLeft);
    whereRow->addStretch(1);
    titles->addLayout(whereRow);
    head->addLayout(titles, 1);
    // The action menu exists only for users allowed to manage depots.
    if (canManage()) {
        auto* menuButton = new QToolButton(frame);
        menuButton->setObjectName(QStringLiteral("depotMenu"));
        menuButton->setText(QStringLiteral("⋮"));
        menuButton->setAutoRaise(true);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        menuButton->setStyleSheet(QStringLiteral("QToolButton { font-size: 16pt; font-weight: bold; padding: 0 6px; }"
                                                 "QToolButton::menu-indicator { image: none; }"));
        auto* menu = new QMenu(menuButton);
        // Each choice may rebuild the cards, menu included: it runs once the
        // menu has returned.
        auto later = [this](std::function<void()> f) {
            // The wrapped action only queues f, so f runs after the menu has closed and returned.
            return [this, f = std::move(f)] { QTimer::singleShot(0, this, f); };
        };
        menu->addAction(tr3("Modifier", "Edit", "تعديل"), this, later([this, depot] { openForm(depot); }))->setData("edit");
        menu->addAction(tr3("Nettoyer le catalogue", "Clean catalogue", "تنظيف الكتالوج"), this,
                        later([this, depot] { confirmCleanCatalogue(depot); }))->setData("clean");
        // The main depot gets no delete entry; confirmDelete still refuses it as well.
        if (!main) {
            QAction* del = menu->addAction(tr3("Supprimer", "Delete", "حذف"), this,
                                           later([this, depot] { confirmDelete(depot); }));
            del->setData("delete");
        }
        menuButton->setMenu(menu);
        head->addWidget(menuButton, 0, Qt::AlignTop);
    }
    layout->addLayout(head);

    auto* first = new QHBoxLayout;
    first->addWidget(figure(tr3("Produits", "Products", "المنتجات"), QString::number(o.productCount), false, frame), 1);
    first->addWidget(figure(tr3("Rupture de stock", "Out of Stock", "نفذ المخزون"), QString::number(o.outOfStockCount),
                            o.outOfStockCount > 0, frame), 1);
    first->addWidget(figure(tr3("Caisses", "POS", "نقاط البيع"), QString::number(o.terminalCount), false, frame), 1);
    layout->addLayout(first);
    auto* second = new QHBoxLayout;
    second->addWidget(figure(tr3("Valeur du stock", "Stock value", "قيمة المخزون"), depotui::money(o.stockValue), false, frame), 1);
    second->addWidget(figure(tr3("Ventes du jour", "Today's Sales", "مبيعات اليوم"),
                             depotui::money(o.revenueToday) + QStringLiteral(" · ") + QString::number(o.salesToday), false,
                             frame), 2);
    layout->addLayout(second);

    auto* divider = new QFrame(frame);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(cssColor(depotui::outline(this))));
    layout->addWidget(divider);

    // Foot: staff strip and the open button.
    auto* foot = new QHBoxLayout;
    foot->setSpacing(6);
    auto* badge = new QLabel(frame);
    badge->setPixmap(ui::pixmap(ui::Icon::people, adaptiveMutedText(this), 16));
    foot->addWidget(badge);
    foot->addWidget(mutedLabel(tr3("Personnel", "Staff", "الموظفون"), frame));
    if (o.staff.isEmpty()) {
        foot->addWidget(mutedLabel(tr3("Aucun personnel affecté", "No staff assigned", "لا يوجد موظفون معيّنون"), frame), 1);
    } else {
        auto* strip = new QHBoxLayout;
        // Negative spacing makes the avatars overlap.
        strip->setSpacing(-6);
        // Shows at most four avatars. A single member also gets their name, and more than four
        // adds a count; for example, 7 members give four avatars and "+3".
        for (int n = 0; n < std::min<qsizetype>(4, o.staff.size()); ++n) {
            const DepotStaffMember& m = o.staff[n];
            auto* avatar = new DepotAvatar(m.username,
                                           AppPermissionService::normalizeRole(m.role) == QLatin1String("admin"), 14, frame);
            avatar->setToolTip(QStringLiteral("%1 · %2").arg(m.username, m.role));
            strip->addWidget(avatar);
        }
        if (o.staff.size() == 1) {
            strip->addSpacing(12);
            strip->addWidget(new QLabel(o.staff.first().username, frame), 0, Qt::AlignLeft);
        }
        if (o.staff.size() > 4) {
            strip->addSpacing(12);
            strip->addWidget(mutedLabel(QStringLiteral("+%1").arg(QString::number(o.staff.size() - 4)), frame, 0));
        }
        foot->addSpacing(6);
        foot->addLayout(strip);
        foot->addStretch(1);
    }
    auto* open = new QPushButton(tr3("Ouvrir", "Open", "فتح"), frame);
    open->setObjectName(QStringLiteral("openDepot"));
    open->setProperty("flat", true);
    // Queued like the card click, so the button's handler finishes first.
    connect(open, &QPushButton::clicked, this, [this, depot] { QTimer::singleShot(0, this, [this, depot] { openDetails(depot); }); });
    foot->addWidget(open);
    layout->addLayout(foot);
    return frame;
}

bool DepotManagementScreen::confirm(const QString& title, const QString& message, const QString& confirmLabel,
                                    bool destructive)
{
    // The box lives on the stack and exec blocks until it is closed.
    QMessageBox box(destructive ? QMessageBox::Warning : QMessageBox::Question, title, message, QMessageBox::NoButton, this);
    QPushButton* yes = box.addButton(confirmLabel, QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("confirmButton"));
    if (destructive)
        yes->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                               .arg(cssColor(AppTheme::current().error), cssColor(AppTheme::current().onError)));
    QPushButton* cancel = box.addButton(tr3("Annuler", "Cancel", "إلغاء"), QMessageBox::RejectRole);
    cancel->setProperty("flat", true);
    // Emitted before exec so that a listener can reach the box while it is modal.
    emit dialogOpened(&box);
    box.exec();
    // Returns true only when the confirm button was clicked; closing the box or pressing Cancel
    // returns false.
    return box.clickedButton() == yes;
}

void DepotManagementScreen::openForm(const std::optional<Depot>& existing)
{
    DepotFormDialog dialog(existing, this);
    emit dialogOpened(&dialog);
    // A cancelled form refreshes nothing. After saving, the form's title is shown as the message
    // and the overviews are reloaded.
    if (dialog.exec() != QDialog::Accepted) return;
    snack(existing ? tr3("Modifier le dépôt", "Edit Depot", "تعديل المستودع") : tr3("Ajouter un dépôt", "Add Depot", "إضافة مستودع"));
    depots().loadOverviews();
}

void DepotManagementScreen::confirmDelete(const Depot& depot)
{
    // The same refusal text is used both for the local check and for the provider's refusal.
    const QString mainRefused = tr3("Le dépôt principal ne peut pas être supprimé.", "The main depot cannot be deleted.",
                                    "لا يمكن حذف المستودع الرئيسي.");
    // The main depot is refused before any confirmation is asked.
    if (depots().isMainDepot(depot)) {
        snack(mainRefused, true);
        return;
    }
    if (!confirm(tr3("Confirmer la suppression", "Confirm Delete", "تأكيد الحذف"),
                 tr3("Êtes-vous sûr de vouloir supprimer le dépôt %1 ?", "Are you sure you want to delete depot %1?",
                     "هل أنت متأكد من حذف المستودع %1؟").arg(depot.name),
                 tr3("Supprimer", "Delete", "حذف"), true))
        return;
    // If the screen has been destroyed, throwing Gone stops the continuation before it touches the
    // screen. A main-depot refusal shows its message, a depot that still holds stock leads to the
    // move-and-delete offer with the provider's product count, and any other failure shows its
    // text.
    depots().deleteDepot(depot.id).then(quill::uiThread(), [this, alive = QPointer<QObject>(this), depot, mainRefused](QFuture<void> done) {
            if (!alive) throw quill::Gone();
        if (const std::exception_ptr failure = quill::failureOf(done)) {
            try {
                std::rethrow_exception(failure);
            } catch (const MainDepotDeletionException&) {
                snack(mainRefused, true);
            } catch (const DepotHasStockException& refused) {
                offerMoveStockAndDelete(depot, refused.productCount());
            } catch (...) {
                snack(quill::failureText(failure), true);
            }
            return;
        }
        // On success the overviews are reloaded first, so the message appears after the figures
        // have been refreshed.
        depots().loadOverviews().then(quill::uiThread(), [this, alive = QPointer<QObject>(this)] {
            if (!alive) throw quill::Gone();
            snack(tr3("Supprimer", "Delete", "حذف"));
        });
    });
}

void DepotManagementScreen::offerMoveStockAndDelete(const Depot& depot, int productCount)
{
    const auto main = depots().mainDepot();
    // Without a main depot there is nowhere to move the stock, so the method returns without a
    // message.
    if (!main) return;
    if (!confirm(tr3("Ce dépôt contient encore du stock", "This depot still has stock", "لا يزال هذا المستودع يحتوي على مخزون"),
                 tr3("%1 contient encore du stock pour %2 produits. Tout déplacer vers %3 et supprimer le dépôt ? "
                     "Chaque déplacement est enregistré comme un transfert de stock.",
                     "%1 still holds stock for %2 products. Move all of it to %3 and delete the depot? "
                     "Each move is recorded as a stock transfer.",
                     "لا يزال %1 يحتوي على مخزون لـ %2 منتج. نقل كل المخزون إلى %3 وحذف المستودع؟ يُسجَّل كل نقل كتحويل مخزون.")
                     .arg(depot.name, QString::number(productCount), main->name),
                 tr3("Déplacer le stock et supprimer", "Move stock and delete", "نقل المخزون والحذف"), true))
        return;
    // The current user's id is passed when someone is logged in; otherwise nullopt is passed.
    const auto& user = currentUser();
    // The success text is built before the async call so the continuation can capture it.
    const QString done = tr3("Stock déplacé vers %1 ; %2 a été supprimé", "Stock moved to %1; %2 was deleted",
                             "تم نقل المخزون إلى %1 وحذف %2")
                             .arg(main->name, depot.name);
    depots()
        .deleteDepot(depot.id, true, user ? std::optional<qint64>(user->id) : std::nullopt)
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), done](QFuture<void> deleted) {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(deleted)) {
                snack(quill::failureText(failure), true);
                return;
            }
            depots().loadOverviews().then(quill::uiThread(), [this, alive = QPointer<QObject>(this), done] {
                if (!alive) throw quill::Gone();
                snack(done);
            });
        });
}

void DepotManagementScreen::confirmCleanCatalogue(const Depot& depot)
{
    if (!confirm(tr3("Nettoyer le catalogue", "Clean catalogue", "تنظيف الكتالوج"),
                 tr3("Retirer de %1 les produits sans stock qui n'y ont jamais été achetés, vendus ou transférés ?",
                     "Remove from %1 the products that have no stock there and were never bought, sold or transferred there?",
                     "إزالة المنتجات من %1 التي لا مخزون لها فيه ولم تُشترَ أو تُبَع أو تُنقل إليه أبدًا؟").arg(depot.name),
                 tr3("Nettoyer le catalogue", "Clean catalogue", "تنظيف الكتالوج"), false))
        return;
    // The future's result is the number of products removed, which goes into the success message.
    depots().pruneUnusedCatalogue(depot.id).then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](QFuture<int> done) {
            if (!alive) throw quill::Gone();
        if (const std::exception_ptr failure = quill::failureOf(done)) {
            snack(quill::failureText(failure), true);
            return;
        }
        snack(tr3("%1 produits retirés du dépôt", "%1 products removed from the depot", "تمت إزالة %1 منتج من المستودع")
                  .arg(QString::number(done.result())));
    });
}

// Only one details screen exists at a time: any earlier one is scheduled for deletion before the
// new one is added to stack_.
void DepotManagementScreen::openDetails(const Depot& depot)
{
    if (details_) details_->deleteLater();
    details_ = new DepotDetailsScreen(depot, stack_);
    stack_->addWidget(details_);
    stack_->setCurrentWidget(details_);
    // On close the list page comes back, the details screen is deleted later, and the overviews
    // are reloaded so the cards show any changes made inside it.
    connect(details_, &DepotDetailsScreen::closed, this, [this] {
        stack_->setCurrentIndex(0);
        details_->deleteLater();
        details_ = nullptr;
        depots().loadOverviews();
    });
}
