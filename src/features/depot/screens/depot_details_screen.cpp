/*
 * Shows one depot: a title bar, six figure tiles, a filtered product list painted row by row by a
 * delegate, sales figures for a chosen period, the assigned staff and the depot's details. The
 * four panels are built once and moved between two arrangements by applyLayout: side by side from
 * 1100 px wide, and three tabs below that. Product and depot data come from app-wide providers
 * whose changed signals trigger the rebuild methods. Staff and stats loads run as futures
 * continued on the UI thread; a ticket counter makes late answers to an older request change
 * nothing. Assigning or removing staff and adjusting or transferring stock write through the
 * providers, then reload or show a message.
 */
#include "features/depot/screens/depot_details_screen.h"

#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/depot/models/depot_product_filter.h"
#include "features/depot/providers/depot_provider.h"
#include "features/depot/widgets/depot_dialogs.h"
#include "features/depot/widgets/depot_parts.h"
#include "features/depot/widgets/depot_sheets.h"
#include "features/product/providers/product_provider.h"
#include "core/utils/worker_task.h"
#include "features/transaction/providers/transaction_provider.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/badge.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"

#include <QPointer>
#include <QAbstractListModel>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

using depotui::mutedLabel;
using depotui::Tone;

namespace {

// Shorthands for the app-wide providers that hold depots, products and users, reached through the
// AppProviders singleton.
DepotProvider& depots() { return AppProviders::instance().depotProvider(); }
ProductProvider& products() { return AppProviders::instance().productProvider(); }
UserProvider& users() { return AppProviders::instance().userProvider(); }

// Stock level of one product, used for the row dot, the stock pill colour and the low and out
// counts.
enum class Level { ok, low, out };

// Out is tested first, so a product with stock 0 and alert 10 counts as out, not low. Stock 3 with
// alert 5 is low, stock 6 is ok, and a negative stock is out.
Level levelOf(const Product& p)
{
    if (p.stockQuantity <= 0) return Level::out;
    if (p.stockQuantity <= p.minStockAlert) return Level::low;
    return Level::ok;
}

// Low takes the warning tone resolved against the widget, out takes the theme's error colour, and
// ok falls through to a fixed green.
QColor levelColor(const QWidget* context, Level level)
{
    switch (level) {
    case Level::low: return depotui::toneColor(context, Tone::warning);
    case Level::out: return AppTheme::current().error;
    case Level::ok: break;
    }
    return QColor(0xFF179D43);
}

// A profit of exactly zero is drawn in the same green as a gain; only a negative profit turns red.
QColor profitColor(double profit) { return profit >= 0 ? QColor(0xFF179D43) : AppTheme::current().error; }

// The label is 4 px larger than the icon on each axis, e.g. 22 × 22 for the default 18 px icon,
// and the icon is centred in it.
QLabel* iconLabel(ui::Icon icon, const QColor& color, QWidget* parent, int size = 18)
{
    auto* l = new QLabel(parent);
    l->setPixmap(ui::pixmap(icon, color, size));
    l->setFixedSize(size + 4, size + 4);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

}  // namespace

// ------------------------------------------------------------ product lines

namespace {

// Room kept at the row's end for two 36 px round buttons with their gaps; the list header reserves
// the same width so its columns line up with the painted ones.
constexpr int kActionsWidth = 88;

// Columns in the proportions 5 : 2 : 2 : 2, then the actions.
struct LineGeometry
{
    // The four column cells and the two button circles of one row; set and transfer stay default
    // empty rects when adjusting is not allowed, so no point ever falls inside them.
    QRect product, stock, price, value, set, transfer;
};

// Strips 12 px on each side, matching the header's margins, takes off the actions width, and
// splits the rest into 11 units of at least 1 px. Example: a 1000 px row with actions gives inner
// 976, (976 − 88) / 11 = 80, so product spans 0–400, stock 400–560, price 560–720 and value
// 720–880; the 8 px remainder is left blank. The buttons sit at inner.left + 894 and + 934, each
// 36 px wide.
LineGeometry lineGeometry(const QRect& rect, bool mayAdjust, Qt::LayoutDirection direction)
{
    const QRect inner = rect.adjusted(12, 0, -12, 0);
    const int actions = mayAdjust ? kActionsWidth : 0;
    const int unit = std::max(1, (inner.width() - actions) / 11);
    // Builds a cell in left-to-right terms, then mirrors it inside the row for a right-to-left
    // layout, so one set of offsets serves both directions.
    auto logical = [&](int from, int span) {
        QRect r(inner.left() + from, inner.top(), span, inner.height());
        return QStyle::visualRect(direction, rect, r);
    };
    LineGeometry g;
    g.product = logical(0, unit * 5);
    g.stock = logical(unit * 5, unit * 2);
    g.price = logical(unit * 7, unit * 2);
    g.value = logical(unit * 9, unit * 2);
    if (mayAdjust) {
        const int left = inner.width() - actions;
        // Centres the 36 px circles vertically; in a 60 px row they start 12 px below the top.
        const int top = inner.top() + (inner.height() - 36) / 2;
        g.set = QStyle::visualRect(direction, rect, QRect(inner.left() + left + 6, top, 36, 36));
        g.transfer = QStyle::visualRect(direction, rect, QRect(inner.left() + left + 46, top, 36, 36));
    }
    return g;
}

// Paints each product row and turns clicks and tooltips on the row's two buttons into callbacks.
// paint, editorEvent and helpEvent all call lineGeometry with the same inputs, so the hit areas
// match what is drawn. mayAdjust is set by the screen in rebuildList each time it refreshes the
// list.
class ProductLineDelegate : public QStyledItemDelegate
{
public:
    ProductLineDelegate(DepotProductFilter* model, QWidget* view) : QStyledItemDelegate(view), model_(model), view_(view) {}

    // When false, no buttons are drawn, clicks are not consumed and no tooltips are shown; onSet
    // and onTransfer are called with the clicked row's product.
    bool mayAdjust = false;
    std::function<void(const Product&)> onSet;
    std::function<void(const Product&)> onTransfer;

    // A fixed 60 px height; the list is set to uniform item sizes, so every row uses it.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, 60}; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Product& product = model_->productAt(index);
        const LineGeometry g = lineGeometry(option.rect, mayAdjust, option.direction);
        const QColor text = AppTheme::current().onSurface;
        // The view's own palette is cleared by its style sheet: colours
        // follow the window's.
        const QWidget* context = view_->window();
        const QColor muted = adaptiveMutedText(context);
        // Every pen, brush, font and render hint change below is undone by the restore at the end,
        // so the next row starts from the view's painter state.
        p->save();
        // A faint tint marks the hovered row, and a 1 px line closes every row at its bottom edge.
        if (option.state & QStyle::State_MouseOver) p->fillRect(option.rect, withOpacity(AppTheme::current().primary, 0.04));
        p->setPen(QPen(adaptiveBorder(context), 1));
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        p->setRenderHint(QPainter::Antialiasing);

        const Level level = levelOf(product);
        const QColor levelInk = levelColor(context, level);
        const bool rtl = option.direction == Qt::RightToLeft;
        // Product: level dot, name and subtitle.
        QRect cell = g.product;
        // An 8 px dot at the start edge of the product cell, vertically centred: at the left
        // normally, at the right in right-to-left layout.
        const QRect dot(rtl ? cell.right() - 8 : cell.left(), cell.center().y() - 4, 8, 8);
        p->setPen(Qt::NoPen);
        p->setBrush(levelInk);
        p->drawEllipse(dot);
        // The name moves 18 px away from the dot, the 8 px dot plus a 10 px gap, on whichever side
        // the dot is.
        cell = rtl ? cell.adjusted(0, 0, -18, 0) : cell.adjusted(18, 0, 0, 0);
        // The subtitle is the SKU, then the barcode after a " · " separator only when it differs
        // from the SKU. SKU "A1" with barcode "A1" gives "A1"; an empty SKU with barcode "123"
        // gives "123" with no separator.
        QString subtitle;
        if (!product.sku.isEmpty()) subtitle = product.sku;
        if (!product.barcode.isEmpty() && product.barcode != product.sku)
            subtitle += (subtitle.isEmpty() ? QString() : QStringLiteral(" · ")) + product.barcode;
        QFont nameFont = option.font;
        nameFont.setWeight(QFont::DemiBold);
        const QFontMetrics nm(nameFont);
        const Qt::Alignment start = Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
        p->setFont(nameFont);
        p->setPen(text);
        // Without a subtitle the name is centred on one line; with one, the name and the subtitle
        // share the 60 px height as two lines.
        if (subtitle.isEmpty()) {
            p->drawText(cell.adjusted(0, 0, -8, 0), start, nm.elidedText(product.name, Qt::ElideRight, cell.width() - 8));
        } else {
            // The name line takes y 10 to 30 and the subtitle y 30 to 48 within the row, both 8 px
            // short of the cell's end.
            const QRect top(cell.left(), cell.top() + 10, cell.width() - 8, 20);
            const QRect bottom(cell.left(), cell.top() + 30, cell.width() - 8, 18);
            p->drawText(top, start, nm.elidedText(product.name, Qt::ElideRight, top.width()));
            QFont small = option.font;
            // The subtitle is one point smaller but never under 7 pt; a font sized in pixels
            // reports a point size of −1, which also ends at 7.
            small.setPointSize(std::max(7, small.pointSize() - 1));
            p->setFont(small);
            p->setPen(muted);
            p->drawText(bottom, start, QFontMetrics(small).elidedText(subtitle, Qt::ElideRight, bottom.width()));
        }
        // Stock: a tinted label.
        QFont bold = option.font;
        bold.setBold(true);
        p->setFont(bold);
        const QString stock = depotui::qty(product.stockQuantity) + QLatin1Char(' ') + product.unitType;
        const QFontMetrics bm(bold);
        // The pill is as wide as its text plus 18 px of padding, but at most the stock column
        // minus 8 px, where the text is then elided.
        const int pillWidth = std::min(g.stock.width() - 8, bm.horizontalAdvance(stock) + 18);
        // A 24 px pill anchored at the start edge of the stock column; a corner radius of 12 gives
        // it fully round ends.
        const QRect pill(rtl ? g.stock.right() - pillWidth : g.stock.left(), g.stock.center().y() - 12, pillWidth, 24);
        p->setPen(Qt::NoPen);
        p->setBrush(withOpacity(levelInk, 0.12));
        p->drawRoundedRect(pill, 12, 12);
        p->setPen(levelInk);
        // Amounts and quantities read left to right in every language.
        const int ltr = Qt::TextForceLeftToRight;
        p->drawText(pill, int(Qt::AlignCenter) | ltr, bm.elidedText(stock, Qt::ElideRight, pill.width() - 10));
        // Price and value.
        p->setFont(option.font);
        p->setPen(text);
        p->drawText(g.price, int(start) | ltr, depotui::money(product.sellingPrice));
        p->setPen(muted);
        // Value is stock times purchase price, and zero for an empty or negative stock, the same
        // rule rebuildFigures uses to sum the stock value tile.
        p->drawText(g.value, int(start) | ltr,
                    depotui::money(product.stockQuantity > 0 ? product.stockQuantity * product.purchasePrice : 0));
        if (mayAdjust) {
            const bool hoverRow = option.state & QStyle::State_MouseOver;
            // Each button pairs its circle, its icon and its ink: the primary colour for setting
            // the quantity, the tertiary tone for a transfer.
            for (const auto& [rect, icon, ink] : {std::tuple{g.set, ui::Icon::pencil, AppTheme::current().primary},
                                                  std::tuple{g.transfer, ui::Icon::swap, depotui::tertiary(context)}}) {
                // The hover circle is drawn only for the hovered row and only under the button the
                // cursor is on; the cursor comes from QCursor mapped into the view's coordinates.
                if (hoverRow && rect.contains(view_->mapFromGlobal(QCursor::pos()))) {
                    p->setPen(Qt::NoPen);
                    p->setBrush(withOpacity(AppTheme::current().primary, 0.10));
                    p->drawEllipse(rect);
                }
                // An 8 px inset leaves a 20 px icon inside the 36 px circle.
                ui::paintIcon(*p, icon, QRectF(rect.adjusted(8, 8, -8, -8)), ink);
            }
        }
        p->restore();
    }

    // Only a left-button release on a button acts, and only when adjusting is allowed. The product
    // is held by value in the deferred call, which runs after event handling has returned, and is
    // dropped if the view is gone by then. Returning true keeps the view from handling the release
    // itself.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (!mayAdjust || event->type() != QEvent::MouseButtonRelease) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        const LineGeometry g = lineGeometry(option.rect, mayAdjust, option.direction);
        const Product product = model_->productAt(index);
        const QPoint at = mouse->position().toPoint();
        if (g.set.contains(at) && onSet) {
            QTimer::singleShot(0, view_, [f = onSet, product] { f(product); });
            return true;
        }
        if (g.transfer.contains(at) && onTransfer) {
            QTimer::singleShot(0, view_, [f = onTransfer, product] { f(product); });
            return true;
        }
        return false;
    }

    // Over a button the tooltip names its action; anywhere else the base class handles the event
    // as usual.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (mayAdjust && event->type() == QEvent::ToolTip) {
            const LineGeometry g = lineGeometry(option.rect, mayAdjust, option.direction);
            if (g.set.contains(event->pos())) {
                QToolTip::showText(event->globalPos(), tr3("Définir la quantité", "Set Quantity", "تحديد الكمية"), view);
                return true;
            }
            if (g.transfer.contains(event->pos())) {
                QToolTip::showText(event->globalPos(), tr3("Transférer", "Transfer", "نقل"), view);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    // Neither pointer is owned here: the filter model and the delegate are both children of the
    // list view.
    DepotProductFilter* model_;
    QWidget* view_;
};

}  // namespace

// ------------------------------------------------------------------ screen

DepotDetailsScreen::DepotDetailsScreen(const Depot& depot, QWidget* parent)
    : QWidget(parent), depot_(depot), rangeStart_(QDateTime::currentDateTime().addSecs(-2592000)),
      rangeEnd_(QDateTime::currentDateTime())
{
    // The stats period in the member initialisers starts 2592000 seconds, thirty days, before
    // construction and ends at construction.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(buildTitleBar());

    // The tiles are created here, but applyLayout places them in the grid once it knows how many
    // columns fit.
    kpiHost_ = new QWidget(this);
    kpiGrid_ = new QGridLayout(kpiHost_);
    kpiGrid_->setContentsMargins(0, 0, 0, 0);
    kpiGrid_->setSpacing(10);
    // The order of this array fixes the kpis_ indices 0 to 5 that rebuildFigures writes to.
    const std::pair<ui::Icon, QString> figures[] = {
        {ui::Icon::box, tr3("Produits", "Products", "المنتجات")},
        {ui::Icon::payments, tr3("Valeur du stock", "Stock value", "قيمة المخزون")},
        {ui::Icon::lowStock, tr3("Stock faible", "Low Stock", "مخزون منخفض")},
        {ui::Icon::pointOfSale, tr3("Rupture de stock", "Out of Stock", "نفذ المخزون")},
        {ui::Icon::groups, tr3("Personnel", "Staff", "الموظفون")},
        {ui::Icon::lineChart, tr3("Ventes totales", "Total Sales", "إجمالي المبيعات")},
    };
    for (const auto& [icon, label] : figures) kpis_ << new DepotKpiTile(icon, label, kpiHost_);
    layout->addWidget(kpiHost_);

    // The build methods return QWidget* but each creates a DepotPanel, so the casts hold. The
    // panels start as children of the screen until applyLayout moves them into a layout.
    productsPanel_ = static_cast<DepotPanel*>(buildProductsPanel());
    performancePanel_ = static_cast<DepotPanel*>(buildPerformancePanel());
    staffPanel_ = static_cast<DepotPanel*>(buildStaffPanel());
    infoPanel_ = static_cast<DepotPanel*>(buildInfoPanel());

    // bodyStack_ shows either the wide host, a products column with a 360 px side column, or the
    // tab widget.
    bodyStack_ = new QStackedWidget(this);
    wideHost_ = new QWidget(bodyStack_);
    wideLayout_ = new QHBoxLayout(wideHost_);
    wideLayout_->setContentsMargins(0, 0, 0, 0);
    wideLayout_->setSpacing(12);
    auto* side = new QScrollArea(wideHost_);
    side->setWidgetResizable(true);
    side->setFrameShape(QFrame::NoFrame);
    side->setFixedWidth(360);
    side->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* sideColumn = new QWidget(side);
    sideLayout_ = new QVBoxLayout(sideColumn);
    sideLayout_->setContentsMargins(0, 0, 4, 0);
    sideLayout_->setSpacing(12);
    // The trailing stretch keeps the side panels packed at the top, since applyLayout inserts them
    // at indices 0 to 2, ahead of it.
    sideLayout_->addStretch();
    side->setWidget(sideColumn);
    wideLayout_->addWidget(side);
    bodyStack_->addWidget(wideHost_);

    tabs_ = new QTabWidget(bodyStack_);
    tabs_->setDocumentMode(true);
    // Builds one tab page and returns its layout. Scrolling pages get a trailing stretch so panels
    // inserted at the front stay at the top. The product page does not scroll, because its list
    // view scrolls by itself.
    auto page = [this](const QString& title, bool scrolls) {
        QWidget* host;
        QWidget* content;
        if (scrolls) {
            auto* scroll = new QScrollArea(tabs_);
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            content = new QWidget(scroll);
            scroll->setWidget(content);
            host = scroll;
        } else {
            host = content = new QWidget(tabs_);
        }
        auto* l = new QVBoxLayout(content);
        l->setContentsMargins(0, 10, 0, 0);
        l->setSpacing(12);
        if (scrolls) l->addStretch();
        tabs_->addTab(host, title);
        return l;
    };
    tabProductsLayout_ = page(tr3("Stock de produits", "Product Stock", "مخزون المنتجات"), false);
    tabPerformanceLayout_ = page(tr3("Performance", "Performance", "الأداء"), true);
    tabStaffLayout_ = page(tr3("Personnel", "Staff", "الموظفون"), true);
    bodyStack_->addWidget(tabs_);
    layout->addWidget(bodyStack_, 1);

    // A product change refreshes the tiles and the list; a depot change refreshes the tiles and
    // the details panel.
    connect(&products(), &ProductProvider::changed, this, &DepotDetailsScreen::rebuild);
    connect(&depots(), &DepotProvider::changed, this, [this] {
        rebuildFigures();
        rebuildInfo();
    });
    // The first arrangement and placeholder content come from the current width and the empty
    // lists. The loads are queued for the event loop, so they start only after the constructor has
    // returned.
    applyLayout(width());
    rebuild();
    rebuildInfo();
    rebuildStats();
    rebuildStaff();
    QTimer::singleShot(0, this, &DepotDetailsScreen::loadAll);
}

// Child widgets, timers and the model are all parented, so Qt's ownership frees them.
DepotDetailsScreen::~DepotDetailsScreen() = default;

QWidget* DepotDetailsScreen::buildTitleBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* back = new QToolButton(bar);
    // The back arrow is mirrored in right-to-left layouts; clicking it only emits closed.
    back->setIcon(ui::icon(ui::Icon::arrowBack, AppTheme::current().onSurface, 22, layoutDirection() == Qt::RightToLeft));
    back->setIconSize({22, 22});
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, &DepotDetailsScreen::closed);
    row->addWidget(back);

    // A main depot gets a storefront tile and a badge; any other depot gets a factory tile and no
    // badge.
    const bool main = depots().isMainDepot(depot_);
    auto* tile = new QLabel(bar);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(ui::pixmap(main ? ui::Icon::storefront : ui::Icon::factory, AppTheme::current().primary, 22));
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(cssColor(depotui::primaryContainer(this))));
    row->addWidget(tile);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    auto* name = new QLabel(depot_.name, bar);
    name->setObjectName(QStringLiteral("depotName"));
    QFont f = name->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 5);
    name->setFont(f);
    nameRow->addWidget(name);
    if (main)
        nameRow->addWidget(new ui::Pill(tr3("Dépôt principal", "Main depot", "المستودع الرئيسي"), AppTheme::current().primary, bar));
    nameRow->addStretch();
    titles->addLayout(nameRow);
    // The location line appears only when a location is set and not empty.
    if (depot_.location && !depot_.location->isEmpty())
        titles->addWidget(mutedLabel(*depot_.location, bar), 0, Qt::AlignLeft);
    row->addLayout(titles, 1);

    auto* refresh = new QToolButton(bar);
    refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    refresh->setIconSize({20, 20});
    refresh->setAutoRaise(true);
    refresh->setToolTip(tr3("Actualise", "Refresh", "تحديث"));
    // Refresh repeats the full startup load of products, staff and stats.
    connect(refresh, &QToolButton::clicked, this, &DepotDetailsScreen::loadAll);
    row->addWidget(refresh);

    // Shown or hidden on each rebuildFigures call, according to whether the current user may
    // manage depots.
    assignButton_ = new QPushButton(ui::icon(ui::Icon::person, AppTheme::current().primary, 18),
                                    tr3("Assigner un utilisateur", "Assign User", "تعيين مستخدم"), bar);
    assignButton_->setObjectName(QStringLiteral("assignUserButton"));
    assignButton_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 8px; padding: 7px 14px; }")
                                     .arg(cssColor(withOpacity(AppTheme::current().primary, 0.14)), cssColor(AppTheme::current().primary)));
    connect(assignButton_, &QPushButton::clicked, this, &DepotDetailsScreen::assignUser);
    row->addWidget(assignButton_);
    return bar;
}

QWidget* DepotDetailsScreen::buildProductsPanel()
{
    auto* panel = new DepotPanel(ui::Icon::box, tr3("Stock de produits", "Product Stock", "مخزون المنتجات"), this);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    search_ = new QLineEdit(panel);
    search_->setFixedWidth(340);
    search_->setClearButtonEnabled(true);
    search_->addAction(ui::icon(ui::Icon::search, adaptiveMutedText(this), 18), QLineEdit::LeadingPosition);
    search_->setPlaceholderText(tr3("Rechercher par nom, SKU ou code-barres…", "Search by name, SKU or barcode…",
                                    "ابحث بالاسم أو SKU أو الباركود…"));
    // Each keystroke restarts a 250 ms single-shot timer, so fast typing of "abc" reaches setQuery
    // once, with the whole text, after the pause.
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(250);
    connect(search_, &QLineEdit::textChanged, searchTimer_, qOverload<>(&QTimer::start));
    connect(searchTimer_, &QTimer::timeout, this, [this] { setQuery(search_->text()); });
    controls->addWidget(search_);
    chips_ = new QButtonGroup(panel);
    chips_->setExclusive(true);
    const QColor accent = AppTheme::current().primary;
    // Three exclusive chips whose ids 0, 1 and 2 match the screen's StockFilter values; their
    // texts and counts are filled in by rebuildFigures.
    for (int n = 0; n < 3; ++n) {
        auto* chip = new QPushButton(panel);
        chip->setCheckable(true);
        chip->setObjectName(QStringLiteral("stockFilter%1").arg(n));
        chip->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                           " border-radius: 12px; padding: 5px 12px; }"
                                           "QPushButton:checked { background: %3; color: %4; border: 1px solid %4; font-weight: bold; }")
                                .arg(cssColor(AppTheme::current().onSurface), cssColor(depotui::outline(this)),
                                     cssColor(withOpacity(accent, 0.12)), cssColor(accent)));
        chips_->addButton(chip, n);
        controls->addWidget(chip);
    }
    chips_->button(0)->setChecked(true);
    // A click goes through setStockFilter, which both filters the model and keeps the checked chip
    // in step.
    connect(chips_, &QButtonGroup::idClicked, this, [this](int id) { setStockFilter(StockFilter(id)); });
    controls->addStretch();
    panel->body()->addLayout(controls);
    countLine_ = mutedLabel(QString(), panel);
    panel->body()->addWidget(countLine_);

    auto* header = new QWidget(panel);
    header->setObjectName(QStringLiteral("productHeader"));
    header->setStyleSheet(QStringLiteral("QWidget#productHeader { background: %1; border-radius: 6px; }")
                              .arg(cssColor(adaptiveMutedSurface(this))));
    auto* columns = new QHBoxLayout(header);
    columns->setContentsMargins(12, 6, 12, 6);
    columns->setSpacing(0);
    // The weights 5 : 2 : 2 : 2 repeat the delegate's unit split, and the 12 px margins repeat its
    // inner inset, so the headings sit over the painted columns.
    const std::pair<QString, int> heads[] = {{tr3("Produit", "Product", "المنتج"), 5},
                                             {tr3("Stock", "Stock", "المخزون"), 2},
                                             {tr3("Prix", "Price", "السعر"), 2},
                                             {tr3("Valeur", "Value", "القيمة"), 2}};
    for (const auto& [text, weight] : heads) {
        auto* l = mutedLabel(text, header);
        QFont bf = l->font();
        bf.setBold(true);
        l->setFont(bf);
        columns->addWidget(l, weight);
    }
    // Kept at the actions width and hidden by rebuildList when buttons are not drawn, so the
    // heading columns keep matching the rows.
    actionsHeader_ = new QWidget(header);
    actionsHeader_->setFixedWidth(kActionsWidth);
    columns->addWidget(actionsHeader_);
    panel->body()->addWidget(header);

    // Pages in order: 0 the spinner, then the empty message, then the list; rebuildList picks the
    // spinner by index 0.
    listStack_ = new QStackedWidget(panel);
    listStack_->addWidget(depotui::spinnerBox(listStack_));
    emptyMessage_ = new ui::EmptyState(listStack_);
    listStack_->addWidget(emptyMessage_);
    list_ = new QListView(listStack_);
    list_->setObjectName(QStringLiteral("productLines"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // A filtering model over the product provider's model, owned by the list; the search text and
    // the stock filter are pushed into it.
    model_ = new DepotProductFilter(products().model(), list_);
    list_->setModel(model_);
    // The delegate is owned by the list; its callbacks open the modal sheets for a row's product.
    auto* delegate = new ProductLineDelegate(model_, list_);
    delegate->onSet = [this](const Product& p) { openSetQuantitySheet(p); };
    delegate->onTransfer = [this](const Product& p) { openTransferSheet(p); };
    list_->setItemDelegate(delegate);
    listStack_->addWidget(list_);
    panel->body()->addWidget(listStack_, 1);
    panel->setMinimumHeight(360);
    return panel;
}

QWidget* DepotDetailsScreen::buildPerformancePanel()
{
    auto* panel = new DepotPanel(ui::Icon::analytics, tr3("Performance", "Performance", "الأداء"), this);
    // The button's text is the period label, set by rebuildStats; clicking it opens the period
    // dialog.
    rangeButton_ = new QPushButton(ui::icon(ui::Icon::history, AppTheme::current().primary, 16), QString(), panel);
    rangeButton_->setObjectName(QStringLiteral("rangeButton"));
    rangeButton_->setProperty("flat", true);
    rangeButton_->setStyleSheet(QStringLiteral("QPushButton { padding: 3px 6px; font-size: 9pt; }"));
    connect(rangeButton_, &QPushButton::clicked, this, &DepotDetailsScreen::pickDateRange);
    panel->setTrailing(rangeButton_);

    statsStack_ = new QStackedWidget(panel);
    statsStack_->addWidget(depotui::spinnerBox(statsStack_));
    auto* lines = new QWidget(statsStack_);
    auto* column = new QVBoxLayout(lines);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Adds one row of icon, caption and bold value and returns the value label. When iconOut is
    // given, the icon label is handed back too, so the profit icon can be recoloured.
    auto line = [&](ui::Icon icon, const QString& label, QLabel** iconOut) {
        auto* row = new QHBoxLayout;
        auto* i = iconLabel(icon, AppTheme::current().primary, lines);
        if (iconOut) *iconOut = i;
        row->addWidget(i);
        row->addWidget(new QLabel(label, lines), 1);
        auto* value = new QLabel(lines);
        QFont f = value->font();
        f.setBold(true);
        value->setFont(f);
        row->addWidget(value);
        column->addLayout(row);
        return value;
    };
    countValue_ = line(ui::Icon::receipt, tr3("Nombre de transactions", "Transaction Count", "عدد المعاملات"), nullptr);
    salesValue_ = line(ui::Icon::payments, tr3("Ventes totales", "Total Sales", "إجمالي المبيعات"), nullptr);
    profitValue_ = line(ui::Icon::lineChart, tr3("Profit total", "Total Profit", "إجمالي الربح"), &profitIcon_);
    marginBar_ = new DepotShareBar(lines);
    column->addSpacing(4);
    column->addWidget(marginBar_);
    marginLabel_ = mutedLabel(QString(), lines);
    marginLabel_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    column->addWidget(marginLabel_);
    statsStack_->addWidget(lines);
    panel->body()->addWidget(statsStack_);
    return panel;
}

QWidget* DepotDetailsScreen::buildStaffPanel()
{
    // The panel's title is left empty here, because rebuildStaff writes it with the staff count.
    auto* panel = new DepotPanel(ui::Icon::people, QString(), this);
    staffAssign_ = new QPushButton(ui::icon(ui::Icon::person, AppTheme::current().primary, 18), QString(), panel);
    staffAssign_->setProperty("flat", true);
    staffAssign_->setToolTip(tr3("Assigner un utilisateur", "Assign User", "تعيين مستخدم"));
    connect(staffAssign_, &QPushButton::clicked, this, &DepotDetailsScreen::assignUser);
    panel->setTrailing(staffAssign_);
    staffStack_ = new QStackedWidget(panel);
    staffStack_->addWidget(depotui::spinnerBox(staffStack_));
    // The staff stack holds three pages: the spinner, the no-staff message and the rows.
    noStaff_ = mutedLabel(tr3("Aucun personnel affecté", "No staff assigned", "لا يوجد موظفون معيّنون"), staffStack_, 0);
    staffStack_->addWidget(noStaff_);
    staffRows_ = new QWidget(staffStack_);
    new QVBoxLayout(staffRows_);
    staffRows_->layout()->setContentsMargins(0, 0, 0, 0);
    staffRows_->layout()->setSpacing(8);
    staffStack_->addWidget(staffRows_);
    panel->body()->addWidget(staffStack_);
    return panel;
}

// The rows widget is looked up again by its object name "infoRows" in rebuildInfo, which refills
// it.
QWidget* DepotDetailsScreen::buildInfoPanel()
{
    auto* panel = new DepotPanel(ui::Icon::bookmark, tr3("Informations du dépôt", "Depot information", "معلومات المستودع"), this);
    auto* rows = new QWidget(panel);
    rows->setObjectName(QStringLiteral("infoRows"));
    new QVBoxLayout(rows);
    rows->layout()->setContentsMargins(0, 0, 0, 0);
    rows->layout()->setSpacing(6);
    panel->body()->addWidget(rows);
    return panel;
}

// ------------------------------------------------------------------- loads

void DepotDetailsScreen::loadAll()
{
    // The three loads start together and none waits for another; their futures are not kept.
    loadProducts();
    loadStaff();
    loadStats();
}

// No continuation is attached, so the screen redraws only through the provider's changed signal,
// connected in the constructor.
QFuture<void> DepotDetailsScreen::loadProducts()
{
    // The holder keeps a failed load's text itself and leaves the list as it was.
    return products().loadDZDProducts(depot_.id, 100000);
}

QFuture<void> DepotDetailsScreen::loadStaff()
{
    // The spinner shows at once. The ticket rises on each call, so if a second load starts before
    // the first answers, the first answer's data and page changes are ignored; its failure is
    // still reported.
    staffLoading_ = true;
    rebuildStaff();
    const quint64 ticket = ++staffTicket_;
    return DepotProvider::fetchUsers().then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](QFuture<QList<User>> done) {
            // If the screen was destroyed while waiting, throwing Gone ends the continuation
            // before anything touches this.
            if (!alive) throw quill::Gone();
        const std::exception_ptr failure = quill::failureOf(done);
        if (ticket == staffTicket_) {
            if (!failure) {
                QList<User> active, staff;
                // Inactive users are dropped from both lists. All active users are kept as
                // assignment candidates, and those whose depotId is this depot's become the staff,
                // sorted by username. The stable sort keeps the provider's order for equal names.
                for (const User& u : done.result()) {
                    if (!u.isActive) continue;
                    active << u;
                    if (u.depotId == depot_.id) staff << u;
                }
                std::stable_sort(staff.begin(), staff.end(),
                                 [](const User& a, const User& b) { return a.username < b.username; });
                activeUsers_ = active;
                staff_ = staff;
            }
            // Loading ends even on failure, and the previous staff lists are kept as they were.
            staffLoading_ = false;
            rebuildStaff();
            // The staff tile reads staff_.size(), so it is refreshed along with the rows.
            rebuildFigures();
        }
        // After the message, the failure is rethrown so that the returned future fails and callers
        // chaining on it see the error.
        if (failure) {
            showError(quill::failureText(failure));
            std::rethrow_exception(failure);
        }
    });
}

QFuture<void> DepotDetailsScreen::loadStats()
{
    // While loading, the stats panel shows its spinner and the sales tile shows "…".
    figuresLoading_ = true;
    rebuildStats();
    rebuildFigures();
    const quint64 ticket = ++statsTicket_;
    // The worker gets a provider pointer and copies of the id and period, and nothing that reaches
    // this.
    TransactionProvider* sales = &AppProviders::instance().transactionProvider();
    const qint64 depotId = depot_.id;
    const QDateTime from = rangeStart_, to = rangeEnd_;
    // getDepotStats runs on a worker thread; its map comes back on the UI thread.
    return quill::runOnWorker([sales, depotId, from, to] { return sales->getDepotStats(depotId, from, to); })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](QFuture<QVariantMap> done) {
            if (!alive) throw quill::Gone();
            const std::exception_ptr failure = quill::failureOf(done);
            // An older period's answer that arrives late changes nothing.
            if (ticket == statsTicket_) {
                // A failed load keeps the previous figures on screen.
                if (!failure) figures_ = done.result();
                figuresLoading_ = false;
                rebuildStats();
                rebuildFigures();
            }
            if (failure) {
                showError(quill::failureText(failure));
                std::rethrow_exception(failure);
            }
        });
}

// ------------------------------------------------------------ period, list

void DepotDetailsScreen::setRange(const QDate& first, const QDate& last)
{
    // The period covers whole days, from the first day's start of day to the last day's end of
    // day, so a single-day pick still spans that full day. Only the label and the stats view are
    // refreshed; the caller must call loadStats.
    rangeStart_ = first.startOfDay();
    rangeEnd_ = last.endOfDay();
    rebuildStats();
}

QString DepotDetailsScreen::rangeLabel() const
{
    // The label shows both ends as day/month/year, joined by an en dash.
    return rangeStart_.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" – ")
           + rangeEnd_.toString(QStringLiteral("dd/MM/yyyy"));
}

void DepotDetailsScreen::pickDateRange()
{
    // sheetOpened is emitted before the modal run so that listeners see the dialog; cancelling
    // leaves the period and the figures unchanged.
    DepotRangeDialog dialog(rangeStart_.date(), rangeEnd_.date(), this);
    emit sheetOpened(&dialog);
    if (dialog.exec() != QDialog::Accepted) return;
    setRange(dialog.first(), dialog.last());
    loadStats();
}

// The query is kept, pushed into the filter model and followed by a list refresh for the count
// line and the page choice.
void DepotDetailsScreen::setQuery(const QString& text)
{
    query_ = text;
    model_->setQuery(text);
    rebuildList();
}

// The chip ids, the screen's StockFilter and the model's filter are converted by plain int casts,
// so their values must stay equal.
static_assert(int(DepotDetailsScreen::allStock) == DepotProductFilter::all
              && int(DepotDetailsScreen::lowStock) == DepotProductFilter::low
              && int(DepotDetailsScreen::outOfStock) == DepotProductFilter::out);

void DepotDetailsScreen::setStockFilter(StockFilter filter)
{
    filter_ = filter;
    // Checking the chip here keeps the chips in step when the filter is set from code rather than
    // by a click.
    if (QAbstractButton* chip = chips_->button(int(filter))) chip->setChecked(true);
    model_->setStockFilter(DepotProductFilter::StockFilter(filter));
    rebuildList();
}

// Copies the products currently passing the filter, in the model's row order.
QList<Product> DepotDetailsScreen::filtered() const
{
    QList<Product> out;
    const int rows = model_->rowCount();
    out.reserve(rows);
    for (int n = 0; n < rows; ++n) out << model_->productAt(model_->index(n, 0));
    return out;
}

// Empty unless the empty-message page is the one showing.
QString DepotDetailsScreen::emptyText() const { return listStack_->currentWidget() == emptyMessage_ ? emptyMessage_->message() : QString(); }

QString DepotDetailsScreen::countLine() const { return countLine_->text(); }

QString DepotDetailsScreen::marginText() const { return marginLabel_->text(); }

// The permission is read from the current user on each call, so a rebuild picks up a change of
// user or role.
bool DepotDetailsScreen::mayManage() const { return AppPermissionService::canManageDepots(users().currentUser()); }

bool DepotDetailsScreen::mayAdjust() const { return AppPermissionService::canAdjustInventory(users().currentUser()); }

// ----------------------------------------------------------------- drawing

int DepotDetailsScreen::kpiColumnsForWidth(int width) { return width >= 1100 ? 6 : width >= 640 ? 3 : 2; }

// The base handler runs first, then the new width decides the tile columns and the body
// arrangement.
void DepotDetailsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyLayout(event->size().width());
}

void DepotDetailsScreen::applyLayout(int width)
{
    // kpiColumnsForWidth gives 6 columns from 1100 px, 3 from 640 px and 2 below. Six tiles in 3
    // columns fill rows 0 and 1; in 2 columns they take three rows. Unused columns get zero
    // stretch so they take no space.
    const int columns = kpiColumnsForWidth(width);
    if (columns != kpiColumns_) {
        kpiColumns_ = columns;
        for (DepotKpiTile* tile : kpis_) kpiGrid_->removeWidget(tile);
        for (int n = 0; n < kpis_.size(); ++n) kpiGrid_->addWidget(kpis_[n], n / columns, n % columns);
        for (int c = 0; c < 6; ++c) kpiGrid_->setColumnStretch(c, c < columns ? 1 : 0);
    }
    const bool wide = width >= 1100;
    // Nothing moves when the arrangement is unchanged and the panels already sit in a layout. On
    // the first call the panels are still children of the screen, so they are always placed.
    if (wide == wide_ && bodyStack_->count() && productsPanel_->parentWidget() != this) return;
    wide_ = wide;
    // Each panel is removed from every layout that might hold it; removeWidget does nothing on a
    // layout that does not, so the arrangement need not be known.
    for (QWidget* panel : {static_cast<QWidget*>(productsPanel_), static_cast<QWidget*>(performancePanel_),
                           static_cast<QWidget*>(staffPanel_), static_cast<QWidget*>(infoPanel_)}) {
        for (QLayout* l : {static_cast<QLayout*>(wideLayout_), static_cast<QLayout*>(sideLayout_),
                           static_cast<QLayout*>(tabProductsLayout_), static_cast<QLayout*>(tabPerformanceLayout_),
                           static_cast<QLayout*>(tabStaffLayout_)})
            l->removeWidget(panel);
    }
    // Wide puts the products panel on the left with stretch and stacks the others in the side
    // column. Narrow gives three tabs, with the details panel under the performance panel.
    if (wide) {
        wideLayout_->insertWidget(0, productsPanel_, 1);
        sideLayout_->insertWidget(0, performancePanel_);
        sideLayout_->insertWidget(1, staffPanel_);
        sideLayout_->insertWidget(2, infoPanel_);
        bodyStack_->setCurrentWidget(wideHost_);
    } else {
        tabProductsLayout_->addWidget(productsPanel_);
        tabPerformanceLayout_->insertWidget(0, performancePanel_);
        tabPerformanceLayout_->insertWidget(1, infoPanel_);
        tabStaffLayout_->insertWidget(0, staffPanel_);
        bodyStack_->setCurrentWidget(tabs_);
    }
    // Moving a widget to a new parent hides it in Qt, so each panel is shown again.
    for (QWidget* panel : {static_cast<QWidget*>(productsPanel_), static_cast<QWidget*>(performancePanel_),
                           static_cast<QWidget*>(staffPanel_), static_cast<QWidget*>(infoPanel_)})
        panel->show();
}

// Called on every product change, and once from the constructor.
void DepotDetailsScreen::rebuild()
{
    rebuildFigures();
    rebuildList();
}

void DepotDetailsScreen::rebuildFigures()
{
    // Both assign buttons follow the manage permission, re-read on every call.
    const bool manage = mayManage();
    assignButton_->setVisible(manage);
    staffAssign_->setVisible(manage);

    // Counts run over the provider's whole list, not the filtered rows. With stocks 0, 3 and 10,
    // alerts of 5 and a purchase price of 2: one out, one low, and a stock value of (3 + 10) × 2 =
    // 26.
    const QList<Product>& all = products().products();
    int low = 0, out = 0;
    double value = 0;
    for (const Product& p : all) {
        const Level level = levelOf(p);
        low += level == Level::low;
        out += level == Level::out;
        if (p.stockQuantity > 0) value += p.stockQuantity * p.purchasePrice;
    }
    // Counts over the first rows of a load would mislead until all are in.
    const bool partial = products().isPartial();
    const QString pending = QStringLiteral("…");
    kpis_[0]->setValue(partial ? pending : QString::number(all.size()));
    kpis_[1]->setValue(partial ? pending : depotui::money(value));
    kpis_[2]->setValue(partial ? pending : QString::number(low), !partial && low > 0 ? Tone::warning : Tone::normal);
    kpis_[3]->setValue(partial ? pending : QString::number(out), !partial && out > 0 ? Tone::danger : Tone::normal);
    // The staff tile counts the last loaded staff list, and the sales tile reads total_sales from
    // the last stats answer.
    kpis_[4]->setValue(QString::number(staff_.size()));
    kpis_[5]->setValue(figuresLoading_ ? QStringLiteral("…")
                                       : depotui::money(figures_.value(QStringLiteral("total_sales")).toDouble()));

    // Chip counts show "…" while the product list is partial, like the tiles above.
    auto count = [&](qsizetype n) { return partial ? pending : QString::number(n); };
    chips_->button(0)->setText(tr3("Tous", "All", "الكل") + QStringLiteral(" · %1").arg(count(all.size())));
    chips_->button(1)->setText(tr3("Stock faible", "Low Stock", "مخزون منخفض") + QStringLiteral(" · %1").arg(count(low)));
    chips_->button(2)->setText(tr3("Rupture de stock", "Out of Stock", "نفذ المخزون") + QStringLiteral(" · %1").arg(count(out)));
}

// The count line reads "shown of total", with the total as "…" while the list is partial.
void DepotDetailsScreen::rebuildList()
{
    const QList<Product>& all = products().products();
    const bool adjust = mayAdjust();
    const int shown = model_->rowCount();
    countLine_->setText(tr3("%1 sur %2 produits", "%1 of %2 products", "%1 من %2 منتج")
                            .arg(QString::number(shown),
                                 products().isPartial() ? QStringLiteral("…") : QString::number(all.size())));
    actionsHeader_->setVisible(adjust);
    // The delegate's flag follows the adjust permission, alongside the actions header.
    auto* delegate = static_cast<ProductLineDelegate*>(list_->itemDelegate());
    delegate->mayAdjust = adjust;
    // A reload after a change keeps the list on screen; only a list still
    // empty waits behind the progress indicator.
    // Another screen's list held by the holder is not shown meanwhile.
    if (products().isLoading() && (all.isEmpty() || !products().showsRequestedList())) {
        listStack_->setCurrentIndex(0);
    } else if (shown == 0 && !products().isLoading()) {
        emptyMessage_->present(ui::Icon::box, QString(), all.isEmpty() ? tr3("Aucun produit dans ce dépôt pour le moment",
                                                                  "No products in this depot yet",
                                                                  "لا توجد منتجات في هذا المستودع بعد")
                                                            : tr3("Aucun produit ne correspond à vos filtres",
                                                                  "No products match your filters",
                                                                  "لا توجد منتجات مطابقة للفلاتر"));
        listStack_->setCurrentWidget(emptyMessage_);
    } else {
        listStack_->setCurrentWidget(list_);
    }
}

void DepotDetailsScreen::rebuildInfo()
{
    // The old rows are deleted with their layout items, then rebuilt from depot_.
    QWidget* rows = infoPanel_->findChild<QWidget*>(QStringLiteral("infoRows"));
    while (QLayoutItem* item = rows->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A missing or empty value shows an em dash. An invalid creation time formats to an empty
    // string, so it also shows the dash.
    auto orDash = [](const std::optional<QString>& v) { return v && !v->isEmpty() ? *v : QStringLiteral("—"); };
    std::vector<std::tuple<ui::Icon, QString, QString>> info{
        {ui::Icon::storefront, tr3("Nom", "Name", "الاسم"), orDash(depot_.name)},
        {ui::Icon::target, tr3("Emplacement", "Location", "الموقع"), orDash(depot_.location)},
        {ui::Icon::receipt, tr3("Description", "Description", "الوصف"), orDash(depot_.description)},
        {ui::Icon::history, tr3("Créé le", "Created on", "تاريخ الإنشاء"),
         orDash(depot_.createdAt.toString(QStringLiteral("dd/MM/yyyy")))},
        {ui::Icon::dashboard, tr3("Statut", "Status", "الحالة"),
         depot_.isActive ? tr3("Actif", "Active", "نشط") : tr3("Inactif", "Inactive", "غير نشط")}};
    // A main depot gets one extra row with a check mark.
    if (depots().isMainDepot(depot_))
        info.emplace_back(ui::Icon::bookmark, tr3("Dépôt principal", "Main depot", "المستودع الرئيسي"), QStringLiteral("✓"));
    for (const auto& [icon, label, text] : info) {
        auto* row = new QWidget(rows);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(iconLabel(icon, adaptiveMutedText(this), row, 16));
        auto* caption = mutedLabel(label, row, 0);
        caption->setFixedWidth(110);
        h->addWidget(caption);
        auto* v = new QLabel(text, row);
        v->setWordWrap(true);
        // Hugs its text so that Latin values stand beside their label in Arabic too.
        h->addWidget(v, 0, Qt::AlignLeft);
        h->addStretch(1);
        rows->layout()->addWidget(row);
        // Widgets added to an already visible parent stay hidden until shown.
        row->show();
    }
}

void DepotDetailsScreen::rebuildStats()
{
    // The period label and the page update first; the values below come from the last figures_,
    // even while the spinner shows.
    rangeButton_->setText(rangeLabel());
    statsStack_->setCurrentIndex(figuresLoading_ ? 0 : 1);
    const double sales = figures_.value(QStringLiteral("total_sales")).toDouble();
    const double profit = figures_.value(QStringLiteral("total_profit")).toDouble();
    countValue_->setText(QString::number(figures_.value(QStringLiteral("transaction_count")).toLongLong()));
    salesValue_->setText(depotui::money(sales));
    profitValue_->setText(depotui::money(profit));
    const QColor ink = profitColor(profit);
    profitValue_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(ink)));
    profitIcon_->setPixmap(ui::pixmap(ui::Icon::lineChart, ink, 18));
    // The margin is profit over sales, with zero sales giving 0 rather than a division. Sales 2000
    // and profit 300 give 0.15, a bar share of 0.15 and the text "15.0 %". A loss gives a negative
    // share and red ink.
    const double margin = sales == 0 ? 0 : profit / sales;
    marginBar_->setShare(margin);
    marginLabel_->setText(QString::number(margin * 100, 'f', 1) + QStringLiteral(" %"));
}

void DepotDetailsScreen::rebuildStaff()
{
    // The title counts staff_, which during a load still holds the previous list.
    staffPanel_->setTitle(tr3("Personnel · %1", "Staff · %1", "الموظفون · %1").arg(QString::number(staff_.size())));
    auto* rows = staffRows_->layout();
    // All rows are deleted on every call, including before a load shows the spinner.
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (staffLoading_) {
        staffStack_->setCurrentIndex(0);
        return;
    }
    if (staff_.isEmpty()) {
        staffStack_->setCurrentWidget(noStaff_);
        return;
    }
    // The remove button is added only for users who may manage depots; each row captures its user
    // by value.
    const bool manage = mayManage();
    for (const User& u : staff_) {
        auto* row = new QWidget(staffRows_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        const bool admin = AppPermissionService::isAdmin(u.role);
        h->addWidget(new DepotAvatar(u.username, admin, 18, row));
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        auto* name = new QLabel(u.username, row);
        QFont f = name->font();
        f.setWeight(QFont::DemiBold);
        name->setFont(f);
        names->addWidget(name, 0, Qt::AlignLeft);
        auto* mail = mutedLabel(u.email, row);
        mail->setMinimumWidth(10);
        names->addWidget(mail, 0, Qt::AlignLeft);
        h->addLayout(names, 1);
        h->addWidget(new ui::Pill(u.role, admin ? AppTheme::current().primary : depotui::tertiary(this), row));
        if (manage) {
            auto* remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("removeUser"));
            remove->setAutoRaise(true);
            remove->setText(QStringLiteral("✕"));
            remove->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: bold; }").arg(cssColor(AppTheme::current().error)));
            remove->setToolTip(tr3("Supprimer l'utilisateur", "Remove User", "إزالة المستخدم"));
            // The row is rebuilt by the removal: act after the click has returned.
            connect(remove, &QToolButton::clicked, this, [this, u] {
                // The user is held by value in the queued call, so the deleted row's data is not
                // needed when removeUser runs.
                QTimer::singleShot(0, this, [this, u] { removeUser(u); });
            });
            h->addWidget(remove);
        }
        rows->addWidget(row);
        row->show();
    }
    staffStack_->setCurrentWidget(staffRows_);
}

// -------------------------------------------------------------- staff flow

QList<User> DepotDetailsScreen::assignCandidates() const
{
    // Candidates are the active users from the last staff load who are not already in this depot,
    // sorted by username.
    QList<User> out;
    for (const User& u : activeUsers_) {
        if (u.depotId != depot_.id) out << u;
    }
    std::stable_sort(out.begin(), out.end(), [](const User& a, const User& b) { return a.username < b.username; });
    return out;
}

void DepotDetailsScreen::assignUser()
{
    // The dialog gets the candidates and the provider's full depot list; nothing happens if it is
    // cancelled or no user was chosen.
    DepotAssignUserDialog dialog(assignCandidates(), depots().depots(), this);
    emit sheetOpened(&dialog);
    if (dialog.exec() != QDialog::Accepted || !dialog.chosen()) return;
    const QString done = tr3("Utilisateur affecté au dépôt", "User assigned to the depot", "تم تعيين المستخدم للمستودع");
    // A failed write shows its error and stops. Otherwise staff are reloaded, and the success
    // message follows only when the reload succeeds, because a continuation without a QFuture
    // parameter does not run after a failure.
    users().assignUserToDepot(dialog.chosen()->id, depot_.id)
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), done](QFuture<void> written) {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(written)) {
                showError(quill::failureText(failure));
                return;
            }
            loadStaff().then(quill::uiThread(), [this, alive, done] {
                if (!alive) throw quill::Gone();
                showSuccess(done);
            });
        });
}

void DepotDetailsScreen::removeUser(const User& user)
{
    // The box has custom buttons, and only a click on Remove proceeds; Cancel, Escape or closing
    // the box all leave the user assigned.
    QMessageBox box(QMessageBox::Question, tr3("Supprimer l'utilisateur", "Remove User", "إزالة المستخدم"),
                    tr3("Êtes-vous sûr de vouloir supprimer cet utilisateur du dépôt ?",
                        "Are you sure you want to remove this user from the depot?",
                        "هل أنت متأكد من إزالة هذا المستخدم من المستودع؟"),
                    QMessageBox::NoButton, this);
    QPushButton* yes = box.addButton(tr3("Supprimer", "Remove", "إزالة"), QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("confirmRemove"));
    yes->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                           .arg(cssColor(AppTheme::current().error), cssColor(AppTheme::current().onError)));
    QPushButton* cancel = box.addButton(tr3("Annuler", "Cancel", "إلغاء"), QMessageBox::RejectRole);
    cancel->setProperty("flat", true);
    emit sheetOpened(&box);
    box.exec();
    if (box.clickedButton() != yes) return;
    // After the removal the staff are reloaded; no success message is shown.
    users().removeUserFromDepot(user.id).then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](QFuture<void> written) {
        if (!alive) throw quill::Gone();
        if (const std::exception_ptr failure = quill::failureOf(written)) {
            showError(quill::failureText(failure));
            return;
        }
        loadStaff();
    });
}

// ------------------------------------------------------------------ sheets

void DepotDetailsScreen::openSetQuantitySheet(const Product& product)
{
    // The sheet's callback receives the new quantity and the level, writes them through the
    // product provider for this depot, and returns the future, adding a success message when the
    // write completes.
    const QString done = tr3("Stock mis à jour", "Stock updated", "تم تحديث المخزون");
    // The holder puts the new quantity into the product's row and reloads
    // the warehouse's list itself, in the background.
    SetQuantitySheet sheet(product, [this, product, done](double quantity, int level) {
        return products().setDepotStock(&depots(), product.id, depot_.id, quantity, level).then(quill::uiThread(), [this, alive = QPointer<QObject>(this), done] {
            if (!alive) throw quill::Gone();
            showSuccess(done);
        });
    }, this);
    emit sheetOpened(&sheet);
    sheet.exec();
}

void DepotDetailsScreen::openTransferSheet(const Product& product)
{
    // Targets are the active depots other than this one; with none, an error is shown and no sheet
    // opens.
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
        const auto& user = users().currentUser();
        // Without a signed-in user the callback throws before anything is written.
        if (!user) throw std::runtime_error("User not authenticated");
        QString name;
        // The target's name comes from the offered list; an id not in that list leaves it empty in
        // the message.
        for (const Depot& d : targets) {
            if (d.id == target) name = d.name;
        }
        // The message shows the formatted quantity and the target depot's name.
        const QString done = tr3("%1 transféré(s) vers %2", "%1 transferred to %2", "تم تحويل %1 إلى %2")
                                 .arg(depotui::qty(quantity), name);
        return products().transferStock(&depots(), depot_.id, level, product.id, quantity, target, user->id)
            .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), done] {
            if (!alive) throw quill::Gone();
            showSuccess(done);
        });
    }, this);
    emit sheetOpened(&sheet);
    sheet.exec();
}

// Both messages appear in the message bar over this screen, as an error or as information.
void DepotDetailsScreen::showError(const QString& text) { ui::MessageBar::show(this, text, ui::MessageBar::Kind::Error); }

void DepotDetailsScreen::showSuccess(const QString& text) { ui::MessageBar::show(this, text, ui::MessageBar::Kind::Info); }
