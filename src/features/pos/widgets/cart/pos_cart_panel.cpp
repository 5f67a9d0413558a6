/*
 * Builds the cart column for one sale window: a header with count and badge, a view switcher, a
 * stacked body showing either an empty state or a list view, and the totals. A PosCartLineModel
 * feeds the list view, and a PosCartLineDelegate draws the rows and reports presses on a line's
 * controls through onAction to perform. perform forwards each action to the sale provider or opens
 * a dialog. refresh runs after the provider and the model change and updates count, badge, body
 * page and totals. The chosen view mode lives in a process-wide value and in a stored preference.
 * applyViewMode restyles the buttons and reconfigures the view and delegate for that mode.
 */
#include "features/pos/widgets/cart/pos_cart_panel.h"

#include "core/l10n/app_localizations.h"
#include "core/services/shared_preferences_service.h"
#include "core/utils/worker_task.h"
#include "features/pos/providers/pos_sale_provider.h"
#include "features/pos/widgets/cart/pos_cart_line_model.h"
#include "features/pos/widgets/cart/pos_line_dialogs.h"
#include "features/pos/widgets/cart/pos_total_row.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/icons.h"

#include <QActionGroup>
#include <QDebug>
#include <QScopeGuard>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared by every panel in the process; empty until the first panel reads the preference or
// setViewMode sets it.
std::optional<PosCartViewMode> g_sharedViewMode;

QString modeLabel(PosCartViewMode mode)
{
    switch (mode) {
    case PosCartViewMode::list: return tr3("Liste", "List", "القائمة");
    case PosCartViewMode::table: return tr3("Tableau", "Table", "جدول");
    case PosCartViewMode::grid: return tr3("Grille", "Grid", "شبكة");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

ui::Icon modeIcon(PosCartViewMode mode)
{
    switch (mode) {
    case PosCartViewMode::list: return ui::Icon::dragHandle;
    case PosCartViewMode::table: return ui::Icon::layers;
    case PosCartViewMode::grid: return ui::Icon::dashboard;
    }
    return ui::Icon::dragHandle;
}

CartItemLayout layoutOf(PosCartViewMode mode)
{
    switch (mode) {
    case PosCartViewMode::list: return CartItemLayout::list;
    case PosCartViewMode::table: return CartItemLayout::table;
    case PosCartViewMode::grid: return CartItemLayout::grid;
    }
    return CartItemLayout::list;
}

QLabel* headerTitle(const QString& text, int width, Qt::Alignment align, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    // Bold and one point smaller, but never below 7: 9 pt becomes 8, 7.5 pt becomes 7.
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - 1));
    label->setFont(font);
    label->setAlignment(align | Qt::AlignVCenter);
    // A width of 0 leaves the label free to stretch in the header row.
    if (width > 0) label->setFixedWidth(width);
    return label;
}

}  // namespace

// These names are what the preference stores; viewModeFromName reads them back, and any other text
// gives the list.
QString poscart::viewModeName(PosCartViewMode mode)
{
    switch (mode) {
    case PosCartViewMode::list: return QStringLiteral("list");
    case PosCartViewMode::table: return QStringLiteral("table");
    case PosCartViewMode::grid: return QStringLiteral("grid");
    }
    return QStringLiteral("list");
}

PosCartViewMode poscart::viewModeFromName(const QString& name)
{
    if (name == QLatin1String("table")) return PosCartViewMode::table;
    if (name == QLatin1String("grid")) return PosCartViewMode::grid;
    return PosCartViewMode::list;
}

std::optional<PosCartViewMode> PosCartPanel::sharedViewMode()
{
    return g_sharedViewMode;
}

// After this, the next panel built reads the stored preference again.
void PosCartPanel::forgetSharedViewMode()
{
    g_sharedViewMode.reset();
}

PosCartPanel::PosCartPanel(PosSaleProvider* sale, int window, QWidget* parent) : QWidget(parent), sale_(sale)
{
    setObjectName(QStringLiteral("posCartPanel"));
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // The run's view, else the stored one (read once, then kept for the run).
    if (!g_sharedViewMode)
        g_sharedViewMode = poscart::viewModeFromName(
            SharedPreferencesService::instance().getString(QLatin1String(poscart::kViewModeKey)).value_or(QString()));
    mode_ = *g_sharedViewMode;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 10, 10, 10);
    root->setSpacing(8);

    // Header: cart icon with the count badge, the title and the count text.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setFixedSize(34, 34);
    icon->setPixmap(ui::pixmap(ui::Icon::pointOfSale, AppTheme::current().primary, 26));
    icon->setAlignment(Qt::AlignCenter);
    // The badge is a child of the icon so it overlays it; refresh sets its text and moves it to
    // the icon's top-right corner.
    badge_ = new QLabel(icon);
    badge_->setObjectName(QStringLiteral("cartBadge"));
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setFixedHeight(16);
    badge_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; font-size: 10px;"
                                         " font-weight: 700; padding: 0 4px;")
                              .arg(AppTheme::current().error.name(), AppTheme::current().onError.name()));
    title_ = new QLabel(tr3("Panier", "Cart", "السلة"), this);
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() + 3);
    title_->setFont(titleFont);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("cartCount"));
    count_->setStyleSheet(QStringLiteral("color: %1;").arg(adaptiveMutedText(this).name()));
    header->addWidget(icon);
    header->addWidget(title_);
    header->addStretch(1);
    header->addWidget(count_);
    root->addLayout(header);

    // The view switcher.
    auto* switcher = new QHBoxLayout;
    switcher->setSpacing(4);
    // The buttons are appended in enum order, so modeButtons_ at int(mode) is that mode's button;
    // modeButton and applyViewMode rely on this.
    for (const PosCartViewMode mode : {PosCartViewMode::list, PosCartViewMode::table, PosCartViewMode::grid}) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("mode_") + poscart::viewModeName(mode));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolTip(modeLabel(mode));
        button->setIconSize(QSize(18, 18));
        button->setFixedSize(32, 30);
        connect(button, &QToolButton::clicked, this, [this, mode] { setViewMode(mode); });
        modeButtons_ << button;
        switcher->addWidget(button);
    }
    modeLabel_ = new QLabel(this);
    modeLabel_->setObjectName(QStringLiteral("modeLabel"));
    switcher->addSpacing(6);
    switcher->addWidget(modeLabel_);
    switcher->addStretch(1);
    root->addLayout(switcher);

    // Body: the empty state, or the lines.
    body_ = new QStackedWidget(this);
    // The empty state is page 0 and the frame page 1, matching refresh's setCurrentIndex.
    auto* empty = new ui::EmptyState(ui::Icon::pointOfSale, QString(),
                                     tr3("Aucun article dans le panier", "No items in cart", "لا توجد عناصر في السلة"),
                                     body_);
    empty->setObjectName(QStringLiteral("cartEmpty"));
    empty->setIconSize(64);
    body_->addWidget(empty);
    viewFrame_ = new QFrame(body_);
    viewFrame_->setObjectName(QStringLiteral("cartFrame"));
    auto* frameLayout = new QVBoxLayout(viewFrame_);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    tableHeader_ = new QWidget(viewFrame_);
    tableHeader_->setObjectName(QStringLiteral("cartTableHeader"));
    tableHeader_->setAttribute(Qt::WA_StyledBackground);
    {
        using namespace poscart;
        auto* row = new QHBoxLayout(tableHeader_);
        row->setContentsMargins(kGap, 6, kGap, 6);
        row->setSpacing(0);
        // The header spacing follows the delegate's table columns, built from the same poscart
        // constants: thumbnail plus gap, a stretching item column, quantity, price and the action
        // column.
        row->addSpacing(kThumb + kGap);
        row->addWidget(headerTitle(tr3("Article", "Item", "العنصر"), 0, Qt::AlignLeading, tableHeader_), 1);
        row->addSpacing(kGap);
        row->addWidget(headerTitle(tr3("Qté", "Qty", "الكمية"), kQtyColumn, Qt::AlignHCenter, tableHeader_));
        row->addSpacing(kGap);
        row->addWidget(headerTitle(tr3("Prix", "Price", "السعر"), kPriceColumn, Qt::AlignTrailing, tableHeader_));
        row->addSpacing(kActionColumn);
    }
    frameLayout->addWidget(tableHeader_);
    view_ = new QListView(viewFrame_);
    view_->setObjectName(QStringLiteral("cartLines"));
    view_->setFrameShape(QFrame::NoFrame);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view keeps no selection of its own; the selected line comes from the sale through
    // SelectedRole.
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Mouse tracking makes MouseMove reach the event filter even without a button held.
    view_->setMouseTracking(true);
    view_->viewport()->setAttribute(Qt::WA_Hover);
    view_->verticalScrollBar()->setSingleStep(24);
    view_->viewport()->installEventFilter(this);
    frameLayout->addWidget(view_, 1);
    body_->addWidget(viewFrame_);
    root->addWidget(body_, 1);

    // The model connects to changed here, before the panel's own connection below, so on each
    // change the model syncs first and refresh then reads the new row count.
    model_ = new PosCartLineModel(sale, window, this);
    delegate_ = new PosCartLineDelegate(layoutOf(mode_), view_);
    delegate_->setCurrency(sale ? sale->storeSettings().currency : QStringLiteral("DZD"));
    // When the provider is gone, the line's own depotId is used.
    delegate_->resolveDepot = [this](const PosCartLine& line) -> std::optional<qint64> {
        return sale_ ? sale_->resolveItemDepotId(line) : line.depotId;
    };
    delegate_->onAction = [this](int row, PosCartAction action, const QRect& global) { perform(row, action, global); };
    view_->setItemDelegate(delegate_);
    view_->setModel(model_);

    // Totals.
    auto* totals = new QFrame(this);
    totals->setObjectName(QStringLiteral("cartTotals"));
    auto* totalsLayout = new QVBoxLayout(totals);
    totalsLayout->setContentsMargins(12, 8, 12, 8);
    totalsLayout->setSpacing(2);
    subtotal_ = new PosTotalRow(tr3("Sous-total", "Subtotal", "المجموع الفرعي"), 0, false, false, totals);
    discount_ = new PosTotalRow(tr3("Remise", "Discount", "الخصم"), 0, true, false, totals);
    total_ = new PosTotalRow(tr3("Total", "Total", "الإجمالي"), 0, false, true, totals);
    subtotal_->setObjectName(QStringLiteral("subtotalRow"));
    discount_->setObjectName(QStringLiteral("discountRow"));
    total_->setObjectName(QStringLiteral("totalRow"));
    auto* rule = new QFrame(totals);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: %1;").arg(adaptiveBorder(this).name()));
    totalsLayout->addWidget(subtotal_);
    totalsLayout->addWidget(discount_);
    totalsLayout->addWidget(rule);
    totalsLayout->addWidget(total_);
    root->addWidget(totals);

    if (sale) {
        for (PosTotalRow* row : {subtotal_, discount_, total_}) row->setCurrency(sale->storeSettings().currency);
        connect(sale, &PosSaleProvider::changed, this, &PosCartPanel::refresh);
    }
    // Row insertions, removals and resets also refresh, so one sale change can run refresh more
    // than once.
    connect(model_, &QAbstractItemModel::rowsInserted, this, &PosCartPanel::refresh);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &PosCartPanel::refresh);
    connect(model_, &QAbstractItemModel::modelReset, this, &PosCartPanel::refresh);
    applyViewMode();
    refresh();
}

void PosCartPanel::setWindow(int window)
{
    model_->setWindow(window);
    // Called even when the model signals nothing, so the totals follow the new window.
    refresh();
}

int PosCartPanel::window() const
{
    return model_->window();
}

void PosCartPanel::setDepots(const QList<Depot>& depots)
{
    depots_ = depots;
    // applyViewMode hands the depots to the delegate again and recomputes the grid cell height,
    // which depends on whether depots exist.
    delegate_->setDepots(depots);
    // Row heights depend on whether a warehouse choice is drawn.
    applyViewMode();
}

QToolButton* PosCartPanel::modeButton(PosCartViewMode mode) const
{
    // QList::value gives nullptr for an index that is out of range.
    return modeButtons_.value(int(mode));
}

void PosCartPanel::setViewMode(PosCartViewMode mode)
{
    mode_ = mode;
    g_sharedViewMode = mode;
    SharedPreferencesService::instance().setString(QLatin1String(poscart::kViewModeKey), poscart::viewModeName(mode));
    applyViewMode();
}

void PosCartPanel::applyViewMode()
{
    // Returns until the constructor has created the delegate.
    if (!delegate_) return;
    const ThemeData& theme = AppTheme::current();
    for (int k = 0; k < modeButtons_.size(); ++k) {
        const bool on = k == int(mode_);
        QToolButton* button = modeButtons_.at(k);
        button->setChecked(on);
        button->setIcon(ui::icon(modeIcon(PosCartViewMode(k)), on ? theme.primary : adaptiveMutedText(this), 18));
        button->setStyleSheet(on ? QStringLiteral("QToolButton { background: %1; border-radius: 8px; border: none; }")
                                       .arg(cssColor(withOpacity(theme.primary, 0.14)))
                                 : QStringLiteral("QToolButton { border: none; border-radius: 8px; }"
                                                  " QToolButton:hover { background: %1; }")
                                       .arg(cssColor(withOpacity(theme.primary, 0.06))));
    }
    modeLabel_->setText(modeLabel(mode_));
    delegate_->setLayoutKind(layoutOf(mode_));
    delegate_->setDepots(depots_);

    const bool grid = mode_ == PosCartViewMode::grid;
    const bool table = mode_ == PosCartViewMode::table;
    view_->setViewMode(grid ? QListView::IconMode : QListView::ListMode);
    view_->setFlow(grid ? QListView::LeftToRight : QListView::TopToBottom);
    view_->setWrapping(grid);
    view_->setResizeMode(QListView::Adjust);
    view_->setMovement(QListView::Static);
    // A service card grows with its device information.
    view_->setUniformItemSizes(mode_ != PosCartViewMode::list);
    view_->setSpacing(0);
    // The grid size is cleared for every mode; layoutGrid sets it again only in grid mode.
    view_->setGridSize(QSize());
    tableHeader_->setVisible(table);
    tableHeader_->setStyleSheet(QStringLiteral("#cartTableHeader { background: %1; border-top-left-radius: 10px;"
                                               " border-top-right-radius: 10px; }")
                                    .arg(cssColor(withOpacity(theme.primary, theme.dark ? 0.28 : 0.14))));
    viewFrame_->setStyleSheet(table ? QStringLiteral("#cartFrame { border: 1px solid %1; border-radius: 10px; }")
                                          .arg(cssColor(withOpacity(adaptiveBorder(this), 0.35)))
                                    : QString());
    view_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    if (grid) layoutGrid();
    view_->doItemsLayout();
    view_->viewport()->update();
}

void PosCartPanel::layoutGrid()
{
    if (mode_ != PosCartViewMode::grid) return;
    // Before the viewport has a width, 400 is assumed.
    const int offered = view_->viewport()->width() > 0 ? view_->viewport()->width() : 400;
    // U = offered - 20, at least 160; 4 columns from 760, 3 from 520, else 2.
    const int usable = std::max(160, offered - 20);
    const int columns = usable >= 760 ? 4 : usable >= 520 ? 3 : 2;
    // Example: viewport 600 gives usable 580, hence 3 columns and tile (580 - 20) / 3 = 186; the
    // cell is 196 wide, adding the 10-pixel gap.
    const int tile = (usable - (columns - 1) * 10) / columns;
    delegate_->setTileWidth(tile);
    const QSize cell(tile + 10, PosCartLineDelegate::gridTileHeight(!depots_.isEmpty()) + 10);
    // Set only on a change, since setting it relayouts the view.
    if (view_->gridSize() != cell) view_->setGridSize(cell);
}

bool PosCartPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The controls of a line light up under the pointer: repaint the line
    // the pointer moves over.
    if (watched == view_->viewport() && event->type() == QEvent::MouseMove) {
        const QModelIndex under = view_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Only the row under the pointer repaints, not the whole viewport.
        if (under.isValid()) view_->viewport()->update(view_->visualRect(under));
    }
    if (watched == view_->viewport() && event->type() == QEvent::Resize && mode_ == PosCartViewMode::grid) {
        const QSize before = view_->gridSize();
        layoutGrid();
        // The items are laid out again only when the cell size actually changed.
        if (view_->gridSize() != before) view_->doItemsLayout();
    }
    return QWidget::eventFilter(watched, event);
}

void PosCartPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    const ThemeData& theme = AppTheme::current();
    // The key combines the primary colour and the dark flag, so palette changes that leave both
    // alone do not restyle.
    const QString key = theme.primary.name() + (theme.dark ? QStringLiteral("d") : QStringLiteral("l"));
    if (key == styledFor_) return;
    styledFor_ = key;
    applyViewMode();
}

QString PosCartPanel::countText() const
{
    const int n = model_->rowCount();
    // The plural is used only above one, so 0 and 1 take the singular word.
    return QString::number(n) + QLatin1Char(' ')
           + (n > 1 ? tr3("Articles", "Items", "عناصر") : tr3("Article", "Item", "عنصر"));
}

void PosCartPanel::refresh()
{
    // Returns until the totals rows exist.
    if (!total_) return;
    const int n = model_->rowCount();
    count_->setText(countText());
    badge_->setText(QString::number(n));
    badge_->adjustSize();
    // A 16-pixel minimum keeps a one-digit badge as wide as it is tall, matching its 8-pixel
    // radius.
    badge_->setMinimumWidth(16);
    badge_->move(badge_->parentWidget()->width() - badge_->width(), 0);
    body_->setCurrentIndex(n == 0 ? 0 : 1);
    const int w = model_->window();
    // With no provider or no window, the totals keep their last amounts.
    if (!sale_ || w < 0) return;
    subtotal_->setAmount(sale_->subtotal(w));
    // The discount is shown as a negative amount.
    discount_->setAmount(-sale_->discount(w));
    total_->setAmount(sale_->total(w));
}

// Reads the line from the provider rather than the model and returns a pointer into the provider's
// list, valid only until that cart changes.
const PosCartLine* PosCartPanel::lineAt(int row) const
{
    const int w = model_->window();
    if (!sale_ || w < 0 || row < 0 || row >= sale_->window(w).cart.size()) return nullptr;
    return &sale_->window(w).cart.at(row);
}

QRect PosCartPanel::actionRect(int row, PosCartAction action) const
{
    if (row < 0 || row >= model_->rowCount()) return {};
    const QRect rect = view_->visualRect(model_->index(row));
    // Uses the same hit geometry the delegate draws with, for the row's current rectangle, layout,
    // direction and depot setting.
    return PosCartLineDelegate::hitRect(PosCartLineDelegate::hits(delegate_->layoutKind(), rect, model_->lineAt(row),
                                                                  view_->layoutDirection(), !depots_.isEmpty()),
                                        action);
}

void PosCartPanel::perform(int row, PosCartAction action, const QRect& globalRect)
{
    const PosCartLine* line = lineAt(row);
    const int w = model_->window();
    if (!line) return;
    switch (action) {
    case PosCartAction::None: return;
    case PosCartAction::Select: sale_->selectLine(w, row); return;
    // What happens when the quantity reaches 0 is left to the provider.
    case PosCartAction::Minus: sale_->updateQuantity(w, row, line->quantity - 1); return;
    case PosCartAction::Plus: sale_->updateQuantity(w, row, line->quantity + 1); return;
    case PosCartAction::Remove: sale_->removeFromCart(w, row); return;
    case PosCartAction::Ttc:
        // Toggles between "ttc" and "selling"; any other type becomes "ttc".
        sale_->commitPriceType(w, row, line->priceType == QLatin1String("ttc") ? QStringLiteral("selling")
                                                                                : QStringLiteral("ttc"));
        return;
    case PosCartAction::Quantity: editQuantity(row); return;
    case PosCartAction::Price: line->isService() ? editServicePrice(row) : editPrice(row); return;
    case PosCartAction::Edit: editService(row); return;
    case PosCartAction::Total: editTotal(row); return;
    case PosCartAction::Depot: chooseDepot(row, globalRect); return;
    }
}

void PosCartPanel::editQuantity(int row)
{
    const PosCartLine* line = lineAt(row);
    if (!line) return;
    const int w = model_->window();
    // The window key is kept because windows may close while the modal dialog runs; the window is
    // found again by key afterwards.
    const quint64 key = sale_->window(w).key;
    PosQuantityDialog dialog(*line, sale_->storeSettings().currency, this);
    if (dialog.exec() != QDialog::Accepted || !sale_) return;
    const int now = sale_->windowIndexOfKey(key);
    if (now < 0 || row >= sale_->window(now).cart.size()) return;
    const PosCartLine current = sale_->window(now).cart.at(row);
    // The unit or variant changes before the quantity. If the cart shrank, changeLineUnit merged
    // the line into another, and the dialog's quantity is not applied.
    if (dialog.level() != current.level || dialog.variantId() != current.variantId) {
        const qsizetype lines = sale_->window(now).cart.size();
        if (!sale_->changeLineUnit(now, row, dialog.level(), dialog.variantId())) return;
        // Joined to an equal line: that line's quantity now holds both.
        if (sale_->window(now).cart.size() != lines) return;
    }
    if (dialog.quantity() != current.quantity) sale_->updateQuantity(now, row, dialog.quantity());
}

void PosCartPanel::editPrice(int row)
{
    const PosCartLine* line = lineAt(row);
    if (!line) return;
    const int w = model_->window();
    const quint64 key = sale_->window(w).key;
    PosPriceDialog dialog(*line, sale_->storeSettings().currency, false, this);
    // A price type chosen in the dialog is committed at once, before the dialog closes, to the
    // window found by key.
    connect(&dialog, &PosPriceDialog::priceTypeChosen, this, [this, key, row](const QString& type) {
        const int now = sale_ ? sale_->windowIndexOfKey(key) : -1;
        if (now >= 0) sale_->commitPriceType(now, row, type);
    });
    if (dialog.exec() != QDialog::Accepted || !sale_) return;
    const int now = sale_->windowIndexOfKey(key);
    if (now < 0 || row >= sale_->window(now).cart.size()) return;
    const PosCartLine current = sale_->window(now).cart.at(row);
    QVariantMap values = dialog.details(current);
    // The line's price for the chosen price type and custom price.
    const double price = current.priceFor(values.value(QStringLiteral("priceType")).toString(),
                                          values.value(QStringLiteral("customPrice")).toDouble());
    // A discount larger than the price leaves the line free, never below 0.
    if (values.value(QStringLiteral("customDiscountAmount")).toDouble() > price)
        values.insert(QStringLiteral("customDiscountAmount"), price);
    sale_->setLinePrice(now, row, price, values);
}

void PosCartPanel::editTotal(int row)
{
    const PosCartLine* line = lineAt(row);
    if (!line) return;
    const int w = model_->window();
    const quint64 key = sale_->window(w).key;
    PosTotalDialog dialog(line->lineTotal(), sale_->storeSettings().currency, this);
    if (dialog.exec() != QDialog::Accepted || !sale_) return;
    const int now = sale_->windowIndexOfKey(key);
    if (now >= 0) sale_->updateTotalPrice(now, row, dialog.total());
}

void PosCartPanel::editServicePrice(int row)
{
    const PosCartLine* line = lineAt(row);
    if (!line || !line->isService()) return;
    const quint64 key = sale_->window(model_->window()).key;
    PosServicePriceDialog dialog(line->unitPrice, sale_->storeSettings().currency, this);
    if (dialog.exec() != QDialog::Accepted || !sale_) return;
    const int now = sale_->windowIndexOfKey(key);
    if (now >= 0) sale_->updateUnitPrice(now, row, dialog.unitPrice());
}

void PosCartPanel::editService(int row)
{
    const PosCartLine* line = lineAt(row);
    // editingService_ blocks a second request while the catalogue loads or the dialog is open.
    if (!line || !line->isService() || !sale_ || editingService_) return;
    const quint64 key = sale_->window(model_->window()).key;
    const qint64 serviceId = line->service->id;
    editingService_ = true;
    // The dialog opens once the catalogue is read, never on a half-read one.
    quill::whenDone(
        sale_->loadPhoneCatalogue(), this,
        [this, key, row, serviceId](const PhoneCatalogue& catalogue) {
            // The guard clears the flag on every return from this callback.
            const auto done = qScopeGuard([this] { editingService_ = false; });
            if (!sale_) return;
            const int w = sale_->windowIndexOfKey(key);
            if (w < 0 || row >= sale_->window(w).cart.size()) return;
            const PosCartLine current = sale_->window(w).cart.at(row);
            // While the catalogue loaded, lines may have moved, so the row must still hold the
            // same service.
            if (!current.isService() || current.service->id != serviceId) return;
            PosServiceEditDialog dialog(current, catalogue, sale_->storeSettings().currency, this);
            if (dialog.exec() != QDialog::Accepted || !sale_) return;
            const int now = sale_->windowIndexOfKey(key);
            if (now < 0 || row >= sale_->window(now).cart.size()) return;
            const QString info = dialog.deviceInfo(), notes = dialog.notes();
            // Price, device information and notes are saved in the sale before the signals tell
            // listeners.
            sale_->updateUnitPrice(now, row, dialog.unitPrice());
            sale_->setLineDeviceInfo(now, row, info);
            sale_->setLineNotes(now, row, notes);
            emit deviceInfoChanged(row, info);
            emit notesChanged(row, notes);
        },
        [this](const QString& error) {
            // The error path clears the flag too, so a later edit can try again.
            editingService_ = false;
            qWarning().noquote() << "Error loading phone data: " + error;
        });
}

void PosCartPanel::chooseDepot(int row, const QRect& globalRect)
{
    const PosCartLine* line = lineAt(row);
    if (!line || depots_.isEmpty()) return;
    const int w = model_->window();
    const std::optional<qint64> current = sale_->resolveItemDepotId(*line);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("depotMenu"));
    auto* group = new QActionGroup(&menu);
    for (const Depot& depot : depots_) {
        QAction* action = menu.addAction(depot.name);
        action->setCheckable(true);
        // The line's resolved depot is shown checked; the action group makes the choices
        // exclusive.
        action->setChecked(current && *current == depot.id);
        action->setData(depot.id);
        group->addAction(action);
    }
    // With a control rectangle, the menu is at least as wide as the control and opens below it;
    // otherwise it opens at the cursor.
    if (globalRect.isValid()) menu.setMinimumWidth(globalRect.width());
    QAction* chosen = menu.exec(globalRect.isValid() ? globalRect.bottomLeft() : QCursor::pos());
    if (!chosen || !sale_) return;
    // The chosen depot's id comes from the action's data.
    sale_->changeItemDepot(w, row, chosen->data().toLongLong());
}
