/*
 * Four dialogs used by the product list. The column configurator edits copies of the grid's column
 * order and hidden set, and rebuilds its list after every change. The filter dialog pushes each
 * edit to its callback at once. The saved-views dialog reloads its list from SavedViewService
 * after each save or delete. The inactive-products dialog loads its rows asynchronously, switches
 * a stacked body between spinner, message and table, and removes a row once its reactivation
 * succeeds. Each dialog sets its layout direction from the current locale before building its
 * widgets.
 */
#include "features/product/widgets/product_list_dialogs.h"

#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "features/depot/providers/depot_provider.h"
#include "features/product/providers/product_provider.h"
#include "core/utils/worker_task.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/spinner.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared label for the cancel buttons, given in three languages to tr3.
QString cancelText()
{
    return tr3(QStringLiteral("Annuler"), QStringLiteral("Cancel"), QStringLiteral("إلغاء"));
}

// Mirrors the widget when the current localization reads right to left; call it before adding
// children so they inherit the direction.
void rtl(QWidget* w)
{
    w->setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

}  // namespace

// ------------------------------------------------------------ configurator

ColumnConfiguratorDialog::ColumnConfiguratorDialog(const productgrid::Layout& layout, bool cashier, QWidget* parent)
    : QDialog(parent), cashier_(cashier), hidden_(layout.hidden)
{
    rtl(this);
    setWindowTitle(tr3(QStringLiteral("Configurer les colonnes"), QStringLiteral("Configure Columns"),
                       QStringLiteral("تكوين الأعمدة")));
    // Builds order_ from the saved layout first, keeping only configurable keys and dropping
    // duplicates, then appends any configurable key the layout lacked. For example, saved order
    // [b, x, a] with configurable [a, b, c] gives [b, a, c].
    const QStringList configurable = productgrid::configurableFields(cashier);
    for (const QString& key : layout.order)
        if (configurable.contains(key) && !order_.contains(key)) order_ << key;
    for (const QString& key : configurable)
        if (!order_.contains(key)) order_ << key;

    auto* column = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("columnList"));
    // InternalMove lets rows be reordered by dragging; the rowsMoved connection below copies the
    // new order back into order_.
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setMinimumSize(460, 520);
    column->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    // Creates a button, wires it to a member slot of this dialog and appends it to the button row;
    // it returns the button so Apply can be made the default.
    auto add = [this, buttons](const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    add(tr3(QStringLiteral("Réinitialiser les colonnes"), QStringLiteral("Reset columns"), QStringLiteral("إعادة تعيين الأعمدة")),
        &ColumnConfiguratorDialog::resetColumns);
    add(tr3(QStringLiteral("Tout afficher"), QStringLiteral("Show all"), QStringLiteral("إظهار الكل")),
        &ColumnConfiguratorDialog::showAll);
    add(tr3(QStringLiteral("Masquer les colonnes extra"), QStringLiteral("Hide extra columns"),
            QStringLiteral("إخفاء الأعمدة الإضافية")),
        &ColumnConfiguratorDialog::hideExtra);
    // The stretch pushes Cancel and Apply to the far end, away from the three bulk actions.
    buttons->addStretch(1);
    add(cancelText(), &QDialog::reject);
    QPushButton* apply = add(tr3(QStringLiteral("Appliquer"), QStringLiteral("Apply"), QStringLiteral("تطبيق")), &QDialog::accept);
    apply->setDefault(true);
    column->addLayout(buttons);
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // fill() sets check states while it repopulates the list; without this guard every rebuilt
        // item would re-enter setChecked.
        if (filling_) return;
        setChecked(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
    });
    // Keeps order_ in step with drags, so a later fill() after a checkbox change does not undo the
    // user's reordering.
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this, [this] { order_ = currentOrder(); });
    fill();
}

// Reads the keys stored in UserRole in the list's visible order, which reflects any drag.
QStringList ColumnConfiguratorDialog::currentOrder() const
{
    QStringList out;
    for (int n = 0; n < list_->count(); ++n) out << list_->item(n)->data(Qt::UserRole).toString();
    return out;
}

// Clears and recreates every row from order_ and hidden_; it is the only place rows are made, so
// the widget always mirrors those two lists.
void ColumnConfiguratorDialog::fill()
{
    filling_ = true;
    list_->clear();
    for (const QString& key : order_) {
        auto* item = new QListWidgetItem(ui::icon(ui::Icon::dragHandle, AppTheme::current().icon, 18),
                                         productgrid::title(key), list_);
        item->setData(Qt::UserRole, key);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setCheckState(hidden_.contains(key) ? Qt::Unchecked : Qt::Checked);
    }
    filling_ = false;
}

void ColumnConfiguratorDialog::setChecked(const QString& key, bool checked)
{
    // Unchecking "name" is ignored. Because fill() then rebuilds from hidden_, the box is shown
    // checked again. Duplicates are not added to hidden_.
    if (checked) hidden_.removeAll(key);
    else if (key != QLatin1String("name") && !hidden_.contains(key)) hidden_ << key;
    fill();
}

void ColumnConfiguratorDialog::resetColumns()
{
    // Restores the default order for the cashier or non-cashier field set and hides the optional
    // keys.
    order_ = productgrid::configurableFields(cashier_);
    hidden_ = productgrid::optionalKeys();
    fill();
}

void ColumnConfiguratorDialog::showAll()
{
    hidden_.clear();
    fill();
}

void ColumnConfiguratorDialog::hideExtra()
{
    hidden_ = productgrid::optionalKeys();
    fill();
}

productgrid::Layout ColumnConfiguratorDialog::result() const
{
    // Pairs the on-screen order with the hidden keys. If "name" is neither hidden nor present, it
    // is put first so the grid always has that column.
    productgrid::Layout out{currentOrder(), hidden_};
    if (!out.hidden.contains(QStringLiteral("name")) && !out.order.contains(QStringLiteral("name")))
        out.order.prepend(QStringLiteral("name"));
    return out;
}

// ------------------------------------------------------------ filters

ProductFilterDialog::ProductFilterDialog(const ProductListFilter& filter,
                                         std::function<void(const ProductListFilter&)> changed, QWidget* parent)
    : QDialog(parent), filter_(filter), changed_(std::move(changed))
{
    // The dialog keeps its own filter_ copy; each checkbox, date or clear action edits it and
    // sends the whole filter to changed_ straight away, not only on Apply.
    rtl(this);
    setWindowTitle(tr3(QStringLiteral("Filtres"), QStringLiteral("Filters"), QStringLiteral("الفلاتر")));
    auto* column = new QVBoxLayout(this);
    low_ = new QCheckBox(tr3(QStringLiteral("Stock faible"), QStringLiteral("Low Stock"), QStringLiteral("مخزون منخفض")), this);
    column->addWidget(low_);
    column->addWidget(new QLabel(QStringLiteral("Products below minimum alert level"), this));
    out_ = new QCheckBox(tr3(QStringLiteral("Rupture de stock"), QStringLiteral("Out of Stock"), QStringLiteral("نفذ المخزون")), this);
    column->addWidget(out_);
    column->addWidget(new QLabel(QStringLiteral("Products with zero quantity"), this));
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto* expiryRow = new QHBoxLayout;
    expiry_ = new QToolButton(this);
    expiry_->setIcon(ui::icon(ui::Icon::calendar, AppTheme::current().icon, 18));
    expiry_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    expiry_->setAutoRaise(true);
    clearExpiry_ = new QToolButton(this);
    // The clear-expiry button is shown only while a date is set, as managed by refresh().
    clearExpiry_->setText(QStringLiteral("✕"));
    clearExpiry_->setAutoRaise(true);
    expiryRow->addWidget(expiry_, 1);
    expiryRow->addWidget(clearExpiry_);
    column->addLayout(expiryRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* clear = new QPushButton(tr3(QStringLiteral("Effacer"), QStringLiteral("Clear"), QStringLiteral("مسح")), this);
    auto* apply = new QPushButton(tr3(QStringLiteral("Appliquer"), QStringLiteral("Apply"), QStringLiteral("تطبيق")), this);
    buttons->addWidget(clear);
    buttons->addWidget(apply);
    column->addLayout(buttons);

    connect(low_, &QCheckBox::toggled, this, [this](bool on) {
        filter_.lowStock = on;
        changed_(filter_);
    });
    connect(out_, &QCheckBox::toggled, this, [this](bool on) {
        filter_.outOfStock = on;
        changed_(filter_);
    });
    connect(clearExpiry_, &QToolButton::clicked, this, [this] { setExpiry(std::nullopt); });
    // Opens a modal calendar limited to today through 730 days ahead. Activating a day, by
    // double-click or Enter, accepts the picker and stores that day's start as expiryBefore;
    // closing it any other way leaves the filter unchanged.
    connect(expiry_, &QToolButton::clicked, this, [this] {
        QDialog picker(this);
        auto* layout = new QVBoxLayout(&picker);
        auto* calendar = new QCalendarWidget(&picker);
        calendar->setMinimumDate(QDate::currentDate());
        calendar->setMaximumDate(QDate::currentDate().addDays(730));
        layout->addWidget(calendar);
        connect(calendar, &QCalendarWidget::activated, &picker, &QDialog::accept);
        if (picker.exec() == QDialog::Accepted) setExpiry(calendar->selectedDate().startOfDay());
    });
    // Clear both resets every filter, which notifies changed_, and closes the dialog as accepted.
    connect(clear, &QPushButton::clicked, this, [this] {
        clearAll();
        accept();
    });
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

// Passing std::nullopt removes the expiry limit; either way changed_ is notified before the labels
// are refreshed.
void ProductFilterDialog::setExpiry(const std::optional<QDateTime>& expiry)
{
    filter_.expiryBefore = expiry;
    changed_(filter_);
    refresh();
}

void ProductFilterDialog::clearAll()
{
    filter_.lowStock = filter_.outOfStock = false;
    filter_.expiryBefore.reset();
    changed_(filter_);
    refresh();
}

void ProductFilterDialog::refresh()
{
    // Blocks the checkboxes' signals so setting them from filter_ does not fire toggled and call
    // changed_ a second time.
    const QSignalBlocker a(low_), b(out_);
    low_->setChecked(filter_.lowStock);
    out_->setChecked(filter_.outOfStock);
    // With a date set, the button shows it in ISO form (yyyy-MM-dd); otherwise it shows the
    // optional-date prompt.
    expiry_->setText(filter_.expiryBefore
                         ? QStringLiteral("Expires Before: ") + filter_.expiryBefore->date().toString(Qt::ISODate)
                         : tr3(QStringLiteral("Date d'expiration (facultatif)"), QStringLiteral("Expiry Date (Optional)"),
                               QStringLiteral("تاريخ انتهاء الصلاحية (اختياري)")));
    clearExpiry_->setVisible(filter_.expiryBefore.has_value());
}

// ------------------------------------------------------------ saved views

SavedViewsDialog::SavedViewsDialog(QVariantMap currentFilters, QWidget* parent)
    : QDialog(parent), current_(std::move(currentFilters))
{
    rtl(this);
    setWindowTitle(QStringLiteral("Saved Product Views"));
    setMinimumWidth(520);
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    name_ = new QLineEdit(this);
    name_->setPlaceholderText(QStringLiteral("View name"));
    auto* save = new QPushButton(ui::icon(ui::Icon::bookmark, AppTheme::current().icon, 18), QStringLiteral("Save"), this);
    row->addWidget(name_, 1);
    row->addWidget(save);
    column->addLayout(row);
    empty_ = new QLabel(QStringLiteral("No saved views yet"), this);
    column->addWidget(empty_);
    list_ = new QListWidget(this);
    list_->setMinimumHeight(260);
    column->addWidget(list_, 1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    column->addWidget(close, 0, Qt::AlignRight);
    connect(save, &QPushButton::clicked, this, &SavedViewsDialog::saveCurrent);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Clicking a row picks that view by its position, which matches views_ because refreshViews
    // fills both in the same order.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
    refreshViews();
}

void SavedViewsDialog::refreshViews()
{
    // Reloads the "products" views from the service on every call, so views_ and the list always
    // agree with what was last stored.
    views_ = SavedViewService::loadViews(QStringLiteral("products"));
    list_->clear();
    for (const SavedView& view : views_) {
        auto* item = new QListWidgetItem(list_);
        // Each row is a custom widget with an icon, the name and save date, and a delete button.
        // The item's size hint is copied from it so the list gives the row enough height.
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 4, 8, 4);
        auto* icon = new QLabel(row);
        icon->setPixmap(ui::pixmap(ui::Icon::bookmark, AppTheme::current().primary, 20));
        layout->addWidget(icon);
        const QDate day = view.createdAt.date();
        // The name is HTML-escaped because the label renders rich text. Day and month are printed
        // without zero padding, in day/month/year order.
        auto* text = new QLabel(QStringLiteral("<b>%1</b><br><small>Saved %2/%3/%4</small>")
                                    .arg(view.name.toHtmlEscaped())
                                    .arg(day.day())
                                    .arg(day.month())
                                    .arg(day.year()),
                                row);
        layout->addWidget(text, 1);
        auto* remove = new QToolButton(row);
        remove->setIcon(ui::icon(ui::Icon::trash, AppTheme::current().error, 18));
        remove->setAutoRaise(true);
        // The id is copied into the lambda so the button still deletes the right view after views_
        // is reloaded.
        const QString id = view.id;
        connect(remove, &QToolButton::clicked, this, [this, id] { deleteView(id); });
        layout->addWidget(remove);
        item->setSizeHint(row->sizeHint());
        list_->setItemWidget(item, row);
    }
    // Exactly one of the empty-state label and the list is visible at a time.
    empty_->setVisible(views_.isEmpty());
    list_->setVisible(!views_.isEmpty());
}

void SavedViewsDialog::saveCurrent()
{
    // A name that is blank after trimming saves nothing; a non-blank name is stored as typed,
    // without trimming.
    if (name_->text().trimmed().isEmpty()) return;
    SavedViewService::saveView(current_, name_->text(), QStringLiteral("products"));
    name_->clear();
    refreshViews();
}

void SavedViewsDialog::deleteView(const QString& id)
{
    SavedViewService::deleteView(id, QStringLiteral("products"));
    refreshViews();
}

void SavedViewsDialog::choose(int position)
{
    // Out-of-range positions are ignored, leaving chosen_ empty and the dialog open.
    if (position < 0 || position >= views_.size()) return;
    chosen_ = views_.at(position).filters;
    accept();
}

// ------------------------------------------------------------ inactive

namespace {

// Read-only view over the dialog's products_ list, which it holds by pointer and never copies.
// Columns 0 to 3 show name, SKU, barcode and stock; column 4 shows only a centred reactivate icon.
class InactiveModel : public QAbstractTableModel
{
public:
    explicit InactiveModel(const QList<Product>* products, QObject* parent) : QAbstractTableModel(parent), products_(products) {}
    // Data lives in the shared list, so a model reset is enough for views to re-read its current
    // size and contents.
    void refresh()
    {
        beginResetModel();
        endResetModel();
    }
    // A valid parent gets zero rows, which keeps the model flat as a table.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(products_->size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) return {};
        if (role == Qt::DecorationRole && index.column() == 4) return ui::icon(ui::Icon::refresh, QColor(0x2E7D32), 20);
        if (role == Qt::TextAlignmentRole && index.column() == 4) return int(Qt::AlignCenter);
        // Only the display role carries text, so column 4 shows its icon with no text.
        if (role != Qt::DisplayRole) return {};
        const Product& p = products_->at(index.row());
        switch (index.column()) {
        case 0: return p.name;
        case 1: return p.sku;
        case 2: return p.barcode;
        case 3: return p.stockQuantity;
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        switch (section) {
        case 0: return tr3(QStringLiteral("Nom du produit"), QStringLiteral("Product Name"), QStringLiteral("اسم المنتج"));
        case 1: return QStringLiteral("SKU");
        case 2: return tr3(QStringLiteral("Code-barres"), QStringLiteral("Barcode"), QStringLiteral("الباركود"));
        case 3: return tr3(QStringLiteral("Quantité en stock"), QStringLiteral("Stock Quantity"), QStringLiteral("كمية المخزون"));
        default: return tr3(QStringLiteral("Actions"), QStringLiteral("Actions"), QStringLiteral("الإجراءات"));
        }
    }

private:
    const QList<Product>* products_;
};

}  // namespace

InactiveProductsDialog::InactiveProductsDialog(QWidget* parent) : QDialog(parent)
{
    rtl(this);
    setObjectName(QStringLiteral("inactiveProductsDialog"));
    setWindowTitle(tr3(QStringLiteral("Inactif"), QStringLiteral("Inactive"), QStringLiteral("غير نشط")));
    // Sizes to three quarters of the parent window's width, at least 700, and six tenths of its
    // height; a 1200×800 window gives 900×480.
    if (parent && parent->window()) resize(std::max(700, parent->window()->width() * 3 / 4), parent->window()->height() * 6 / 10);
    auto* column = new QVBoxLayout(this);
    body_ = new QStackedWidget(this);
    // Stack pages: 0 is the spinner, then the message label, then the table. rebuild() selects the
    // spinner by index 0, so it must be added first.
    auto* spinner = new ui::Spinner(40);
    body_->addWidget(spinner);
    message_ = new QLabel;
    message_->setAlignment(Qt::AlignCenter);
    body_->addWidget(message_);
    table_ = new QTableView;
    model_ = new InactiveModel(&products_, this);
    table_->setModel(model_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setDefaultSectionSize(50);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setFixedHeight(40);
    for (auto [c, w] : {std::pair{0, 200}, {1, 120}, {2, 150}, {3, 100}, {4, 100}}) table_->setColumnWidth(c, w);
    // Any click in the actions column, column 4, reactivates that row.
    connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == 4) reactivate(index.row());
    });
    body_->addWidget(table_);
    column->addWidget(body_, 1);
    auto* cancel = new QPushButton(cancelText(), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(cancel, 0, Qt::AlignRight);

    // The fetch answers later on the UI thread; the QPointer lets each callback return early if
    // the dialog was destroyed meanwhile.
    QPointer<InactiveProductsDialog> alive(this);
    AppProviders::instance().productProvider().fetchInactiveProducts()
        .then(quill::uiThread(), [this, alive](const QList<Product>& products) {
            if (!alive) return;
            products_ = products;
            loading_ = false;
            rebuild();
        })
        .onFailed(quill::uiThread(), [this, alive](const std::exception& error) {
            if (!alive) return;
            error_ = QString::fromUtf8(error.what());
            loading_ = false;
            rebuild();
        });
    // loading_ is still true here, so this first rebuild shows the spinner until the fetch
    // answers.
    rebuild();
}

QString InactiveProductsDialog::stateText() const
{
    // Gives the message shown to the user, or an empty string while the spinner or table is
    // showing.
    return body_->currentWidget() == message_ ? message_->text() : QString();
}

void InactiveProductsDialog::rebuild()
{
    if (loading_) {
        body_->setCurrentIndex(0);
        return;
    }
    // An error takes precedence over any products; an empty result without an error shows the
    // "none found" text instead of an empty table.
    if (error_ || products_.isEmpty()) {
        message_->setText(error_ ? *error_ : QStringLiteral("No inactive products found"));
        body_->setCurrentWidget(message_);
        return;
    }
    // The model reads products_ directly, so it is reset before the table page is shown.
    static_cast<InactiveModel*>(model_)->refresh();
    body_->setCurrentWidget(table_);
}

void InactiveProductsDialog::reactivate(int row)
{
    if (row < 0 || row >= products_.size()) return;
    // Copied by value so the success handler can still find and name the product after products_
    // has changed.
    const Product product = products_.at(row);
    QPointer<InactiveProductsDialog> alive(this);
    AppProviders& p = AppProviders::instance();
    // The success bar is anchored to the parent when there is one, because this dialog closes
    // itself once the last product is reactivated.
    QWidget* anchor = parentWidget() ? parentWidget() : this;
    QPointer<QWidget> bar(anchor);
    p.productProvider().reactivateProduct(&p.depotProvider(), product)
        .then(quill::uiThread(), [this, alive, product, bar] {
            if (!alive) return;
            // Removes by id rather than by row, since the row may have moved while the request
            // ran.
            products_.removeIf([&product](const Product& x) { return x.id == product.id; });
            rebuild();
            if (products_.isEmpty()) accept();
            if (bar) ui::MessageBar::show(bar, QStringLiteral("Reactivated: ") + product.name, ui::MessageBar::Kind::Success);
        })
        .onFailed(quill::uiThread(), [alive](const std::exception& error) {
            // Failures are reported on the dialog itself and only while it still exists.
            if (alive)
                ui::MessageBar::show(alive, QStringLiteral("Failed to reactivate: ") + QString::fromUtf8(error.what()),
                                     ui::MessageBar::Kind::Error);
        });
}
