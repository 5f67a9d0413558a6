/*
 * Provides the category management screen: a searchable grid of category cards with add, edit and
 * delete actions, gated by the current user's permissions. Categories come from the shared
 * category provider; filtered() narrows them by the query and the inactive toggle and sorts them
 * by name, and refresh() shows the spinner, the empty or error page, or the card grid. Each card
 * is painted by a delegate that also turns clicks into edit or delete actions. Forms are pushed
 * onto a page stack, and the list reloads when a form is destroyed or after a successful delete.
 */
#include "features/product/screens/category_list_screen.h"

#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "core/utils/worker_task.h"
#include "features/auth/providers/user_provider.h"
#include "features/product/providers/category_provider.h"
#include "features/product/screens/category_form_screen.h"
#include "features/product/widgets/page_stack.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/spinner.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Checks the permission against whoever is the current user at call time, so painting and clicks
// reflect a change of user without rebuilding.
bool may(const char* key)
{
    return AppPermissionService::canForUser(AppProviders::instance().userProvider().currentUser(), QString::fromLatin1(key));
}

}  // namespace

// Minimal list model holding a snapshot of the filtered categories; it is only ever replaced whole
// through reset().
class CategoryCardModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;
    void reset(QList<Category> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const Category& at(int row) const { return rows_.at(row); }
    // A flat list: child queries under a valid parent have no rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) return {};
        // Only the name is exposed as a role; the delegate reads the full Category through at() to
        // paint the card.
        if (role == Qt::DisplayRole) return rows_.at(index.row()).name;
        return {};
    }

private:
    QList<Category> rows_;
};

namespace {

// Paints one category card; the edit and delete buttons are hit areas.
class CategoryCardDelegate : public QStyledItemDelegate
{
public:
    // The screen is the Qt parent, so the delegate lives as long as the screen.
    CategoryCardDelegate(CategoryCardModel* model, CategoryListScreen* screen) : QStyledItemDelegate(screen), model_(model), screen_(screen) {}

    // Both icon squares are 28 pixels wide and sit in the card's bottom-right corner, delete 38
    // pixels and edit 72 pixels in from the right edge.
    static QRect editRect(const QRect& card) { return {card.right() - 72, card.bottom() - 36, 28, 28}; }
    static QRect deleteRect(const QRect& card) { return {card.right() - 38, card.bottom() - 36, 28, 28}; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Category& c = model_->at(index.row());
        const ThemeData& theme = AppTheme::current();
        // The same 6-pixel inset is applied in editorEvent, so the hit areas line up with the
        // painted icons.
        const QRect card = option.rect.adjusted(6, 6, -6, -6);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Inactive cards get an orange border and a grey fill to set them apart from active ones.
        p->setPen(QPen(c.isActive ? QColor(0xE0E0E0) : QColor(0xFF9800), 1.2));
        p->setBrush(c.isActive ? adaptiveSurface(option.widget) : QColor(0xF5F5F5));
        p->drawRoundedRect(card, 12, 12);
        const QRect image(card.left() + 12, card.top() + 12, 44, 44);
        // Categories without an image path, or whose file cannot be loaded, get a tinted square
        // with the category icon instead.
        const QPixmap picture = c.imagePath ? QPixmap(*c.imagePath) : QPixmap();
        if (!picture.isNull()) {
            p->drawPixmap(image, picture.scaled(image.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        } else {
            p->setPen(Qt::NoPen);
            p->setBrush(withOpacity(theme.primary, 0.12));
            p->drawRoundedRect(image, 8, 8);
            ui::paintIcon(*p, ui::Icon::category, QRectF(image).adjusted(10, 10, -10, -10), theme.primary);
        }
        const QString pill = c.isActive ? QStringLiteral("Active") : QStringLiteral("Inactive");
        const QColor pillColor = c.isActive ? QColor(0x2E7D32) : QColor(0xEF6C00);
        QFont small = option.font;
        small.setPointSizeF(small.pointSizeF() * 0.85);
        small.setBold(true);
        p->setFont(small);
        // The pill is 18 pixels wider than its text, giving 9 pixels of padding on each side, and
        // is right-aligned 12 pixels inside the card.
        const int pillWidth = QFontMetrics(small).horizontalAdvance(pill) + 18;
        const QRect pillRect(card.right() - 12 - pillWidth, card.top() + 14, pillWidth, 22);
        p->setPen(Qt::NoPen);
        p->setBrush(withOpacity(pillColor, 0.14));
        p->drawRoundedRect(pillRect, 11, 11);
        p->setPen(pillColor);
        p->drawText(pillRect, Qt::AlignCenter, pill);
        QFont bold = option.font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(c.isActive ? option.palette.text().color() : QColor(0x9E9E9E));
        const QRect nameRect(card.left() + 12, image.bottom() + 8, card.width() - 24, 40);
        // The name is elided to twice the box width less 20 pixels, so after word wrap it spans
        // roughly two lines within the 40-pixel box.
        p->drawText(nameRect, Qt::TextWordWrap, QFontMetrics(bold).elidedText(c.name, Qt::ElideRight, nameRect.width() * 2 - 20));
        p->setFont(option.font);
        p->setPen(QColor(0x757575));
        const QRect descRect(card.left() + 12, nameRect.bottom() + 2, card.width() - 24, 36);
        p->drawText(descRect, Qt::TextWordWrap, c.description.isEmpty() ? QStringLiteral("—") : c.description);
        // Each icon is painted only when the user holds that permission, matching what editorEvent
        // allows.
        if (may("products_products_categories_edit")) ui::paintIcon(*p, ui::Icon::pencil, QRectF(editRect(card)).adjusted(4, 4, -4, -4), theme.primary);
        if (may("products_products_categories_delete")) ui::paintIcon(*p, ui::Icon::trash, QRectF(deleteRect(card)).adjusted(4, 4, -4, -4), theme.error);
        p->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index) override
    {
        // Only a button release acts; other events go on to the default handling.
        if (event->type() != QEvent::MouseButtonRelease) return false;
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QRect card = option.rect.adjusted(6, 6, -6, -6);
        // A copy is taken because the actions below can reset the model and invalidate a reference
        // to its row.
        const Category c = model_->at(index.row());
        // A release on the delete icon asks to delete; a release anywhere else on the card opens
        // the edit form, each only when permitted.
        if (may("products_products_categories_delete") && deleteRect(card).contains(at)) screen_->confirmDelete(c);
        else if (may("products_products_categories_edit")) screen_->openForm(c);
        return true;
    }

private:
    CategoryCardModel* model_;
    CategoryListScreen* screen_;
};

}  // namespace

CategoryListScreen::CategoryListScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("categoryListScreen"));
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    const ThemeData& theme = AppTheme::current();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Forms are pushed over the list page on this stack, and closing a form returns to the list.
    pages_ = new PageStack(this);
    outer->addWidget(pages_);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(tr3(QStringLiteral("Gestion des catégories"), QStringLiteral("Category Management"), QStringLiteral("إدارة الفئات")));
    title->setStyleSheet(QStringLiteral("font-size:20px;font-weight:600;"));
    bar->addWidget(title, 1);
    auto* refresh = new QToolButton;
    refresh->setIcon(ui::icon(ui::Icon::refresh, theme.icon, 20));
    refresh->setToolTip(tr3(QStringLiteral("Rafraîchir"), QStringLiteral("Refresh"), QStringLiteral("إعادة تحميل")));
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, [this] { loadCategories(); });
    bar->addWidget(refresh);
    add_ = new QPushButton(ui::icon(ui::Icon::add, Qt::white, 18), tr3(QStringLiteral("Ajouter une catégorie"), QStringLiteral("Add Category"), QStringLiteral("إضافة فئة")));
    add_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:16px;padding:6px 14px;}").arg(theme.primary.name()));
    // The add button is shown only to users who may add categories.
    add_->setVisible(may("products_products_categories_add"));
    connect(add_, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    bar->addWidget(add_);
    column->addLayout(bar);
    auto* filters = new QHBoxLayout;
    search_ = new QLineEdit;
    search_->setPlaceholderText(QStringLiteral("Search categories..."));
    search_->addAction(ui::icon(ui::Icon::search, theme.icon, 18), QLineEdit::LeadingPosition);
    // Every keystroke re-filters the grid; there is no debounce.
    connect(search_, &QLineEdit::textChanged, this, &CategoryListScreen::setQuery);
    filters->addWidget(search_, 1);
    inactive_ = new QToolButton;
    inactive_->setCheckable(true);
    inactive_->setAutoRaise(true);
    connect(inactive_, &QToolButton::toggled, this, &CategoryListScreen::setShowInactive);
    filters->addWidget(inactive_);
    column->addLayout(filters);
    // The page order matters: refresh() and emptyText() rely on 0 being the spinner, 1 the empty
    // or error page and 2 the grid.
    body_ = new QStackedWidget;
    auto* spinner = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinner);
    spinnerLayout->addWidget(new ui::Spinner(40), 0, Qt::AlignCenter);
    spinnerLayout->addWidget(new QLabel(QStringLiteral("Loading categories...")), 0, Qt::AlignCenter);
    body_->addWidget(spinner);
    auto* emptyPage = new QWidget;
    auto* emptyLayout = new QVBoxLayout(emptyPage);
    empty_ = new QLabel;
    empty_->setAlignment(Qt::AlignCenter);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(empty_);
    clear_ = new QPushButton(QStringLiteral("Clear filters"));
    // Clearing the text and unchecking the toggle fire textChanged and toggled, which run setQuery
    // and setShowInactive and refresh the grid.
    connect(clear_, &QPushButton::clicked, this, [this] {
        search_->clear();
        inactive_->setChecked(false);
    });
    emptyLayout->addWidget(clear_, 0, Qt::AlignCenter);
    emptyLayout->addStretch(1);
    body_->addWidget(emptyPage);
    grid_ = new QListView;
    grid_->setViewMode(QListView::IconMode);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setMovement(QListView::Static);
    // Uniform sizes match the fixed grid size set in resizeEvent.
    grid_->setUniformItemSizes(true);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    model_ = new CategoryCardModel(this);
    grid_->setModel(model_);
    grid_->setItemDelegate(new CategoryCardDelegate(model_, this));
    body_->addWidget(grid_);
    column->addWidget(body_, 1);
    pages_->push(page);
    // A provider change only re-filters the data already held; it does not reload from the
    // provider.
    connect(&AppProviders::instance().categoryProvider(), &CategoryProvider::changed, this, &CategoryListScreen::refresh);
    loadCategories();
}

int CategoryListScreen::columnsForWidth(int width)
{
    // For example, a width of 1200 gives 4 columns and 700 gives 2.
    return width >= 1400 ? 5 : width >= 1100 ? 4 : width >= 800 ? 3 : 2;
}

QFuture<void> CategoryListScreen::loadCategories()
{
    // The spinner shows and any old error is cleared before the request starts.
    loading_ = true;
    error_.reset();
    refresh();
    QPointer<CategoryListScreen> alive(this);
    // The guard lets the continuation exit quietly if the screen is gone by the time loading
    // finishes.
    return AppProviders::instance().categoryProvider().loadCategories(true).then(quill::uiThread(), [alive] {
        if (!alive) return;
        alive->loading_ = false;
        // Whatever error the provider reports after loading decides whether refresh() shows the
        // error page.
        alive->error_ = AppProviders::instance().categoryProvider().error();
        alive->refresh();
    });
}

void CategoryListScreen::setQuery(const QString& query)
{
    query_ = query;
    refresh();
}

void CategoryListScreen::setShowInactive(bool on)
{
    showInactive_ = on;
    // When called from the toggle this changes nothing, since setChecked with the current state
    // emits nothing; when called directly it keeps the button in sync.
    inactive_->setChecked(on);
    refresh();
}

QList<Category> CategoryListScreen::filtered() const
{
    QList<Category> out;
    // Matching ignores case: "bev" finds a category named "Beverages".
    const QString q = query_.toLower();
    for (const Category& c : AppProviders::instance().categoryProvider().categories()) {
        // Inactive categories show only when the toggle is on; an empty query matches every
        // category.
        const bool search = q.isEmpty() || c.name.toLower().contains(q) || c.description.toLower().contains(q);
        if (search && (showInactive_ || c.isActive)) out << c;
    }
    // The stable sort keeps provider order among names that differ only in case.
    std::stable_sort(out.begin(), out.end(), [](const Category& a, const Category& b) { return a.name.toLower() < b.name.toLower(); });
    return out;
}

QString CategoryListScreen::emptyText() const
{
    // Returns text only while the empty or error page is showing, and an empty string otherwise.
    return body_->currentIndex() == 1 ? empty_->text() : QString();
}

void CategoryListScreen::refresh()
{
    inactive_->setIcon(ui::icon(showInactive_ ? ui::Icon::visibilityOff : ui::Icon::visibility,
                                showInactive_ ? QColor(0xFF9800) : QColor(0x9E9E9E), 20));
    inactive_->setToolTip(showInactive_ ? QStringLiteral("Hide inactive") : QStringLiteral("Show inactive"));
    // While loading, only the toggle's icon and tooltip update and the spinner stays in front.
    if (loading_) {
        body_->setCurrentIndex(0);
        return;
    }
    if (error_) {
        empty_->setText(tr3(QStringLiteral("Erreur : "), QStringLiteral("Error: "), QStringLiteral("خطأ: ")) + *error_);
        clear_->hide();
        body_->setCurrentIndex(1);
        return;
    }
    const QList<Category> shown = filtered();
    if (shown.isEmpty()) {
        // The inactive toggle counts as a filter, so with it on an empty result offers Clear
        // filters rather than the create hint.
        const bool filtering = !query_.isEmpty() || showInactive_;
        empty_->setText(filtering ? QStringLiteral("No categories found\nTry adjusting your search or filters")
                                  : tr3(QStringLiteral("Aucune catégorie trouvée"), QStringLiteral("No categories found"),
                                        QStringLiteral("لم يتم العثور على فئات"))
                            + QStringLiteral("\nCreate your first category to get started"));
        // The clear button shows only when there is a filter to undo.
        clear_->setVisible(filtering);
        body_->setCurrentIndex(1);
        return;
    }
    model_->reset(shown);
    body_->setCurrentIndex(2);
    // Recomputes the grid cell size now that the grid page is showing; the null event tells
    // resizeEvent to skip the base handler.
    resizeEvent(nullptr);
}

void CategoryListScreen::resizeEvent(QResizeEvent* event)
{
    if (event) QWidget::resizeEvent(event);
    // The column count follows the window width rather than the screen's own width whenever a
    // window exists.
    const int columns = columnsForWidth(window() ? window()->width() : width());
    // For example, a 1008-pixel viewport with 4 columns gives 250-pixel cells, 217 pixels high;
    // cells never go below 160 pixels wide.
    const int cell = std::max(160, (grid_->viewport()->width() - 8) / columns);
    grid_->setGridSize(QSize(cell, int(cell / 1.15)));
}

void CategoryListScreen::openForm(const std::optional<Category>& category)
{
    auto* form = new CategoryFormScreen(category);
    QPointer<CategoryListScreen> alive(this);
    // The list reloads when the form is destroyed, whether or not it saved; the guard covers the
    // list being destroyed first.
    connect(form, &QObject::destroyed, this, [alive] {
        if (alive) alive->loadCategories();
    });
    pages_->push(form);
}

void CategoryListScreen::confirmDelete(const Category& category)
{
    QMessageBox box(QMessageBox::Warning, tr3(QStringLiteral("Confirmer la suppression"), QStringLiteral("Confirm Delete"), QStringLiteral("تأكيد الحذف")),
                    QStringLiteral("Are you sure you want to delete \"%1\"?").arg(category.name), QMessageBox::NoButton, this);
    box.setInformativeText(category.isActive
                               ? QStringLiteral("This category is currently active. Deleting it may affect products associated with it.")
                               : QStringLiteral("This category is inactive and can be safely deleted."));
    box.addButton(tr3(QStringLiteral("Annuler"), QStringLiteral("Cancel"), QStringLiteral("إلغاء")), QMessageBox::RejectRole);
    QPushButton* yes = box.addButton(tr3(QStringLiteral("Supprimer"), QStringLiteral("Delete"), QStringLiteral("حذف")), QMessageBox::AcceptRole);
    // Receivers get the box before exec() blocks.
    emit dialogOpened(&box);
    box.exec();
    // Closing the dialog in any other way counts as Cancel.
    if (box.clickedButton() != yes) return;
    QPointer<CategoryListScreen> alive(this);
    CategoryProvider& provider = AppProviders::instance().categoryProvider();
    // The name is copied because the category reference may not outlive the asynchronous delete.
    const QString name = category.name;
    provider.deleteCategory(category.id).then(quill::uiThread(), [alive, &provider, name] {
        if (!alive) return;
        if (const auto& error = provider.error()) {
            // A category products still use is refused with their number.
            ui::MessageBar::show(alive, QStringLiteral("Failed to delete category: ") + *error, ui::MessageBar::Kind::Error);
            return;
        }
        ui::MessageBar::show(alive, name + QStringLiteral(" deleted successfully"), ui::MessageBar::Kind::Success);
        // A successful delete reloads the list from the provider.
        alive->loadCategories();
    });
}
