/*
 * Builds the product side of a selling page: a search row with a back button, a search field, a
 * depot selector and three view-mode chips, above a stacked body holding a spinner page, an error
 * label, a favourites grid, a product table, a category grid and a product tile view. Host inputs
 * only store state and call updateBody, which picks a page in a fixed priority and refills only
 * the views whose stale flag is set. The chips never change the mode themselves; they emit
 * viewModeChanged and wait for setViewMode. Tile stock comes from a PosDepotStockProvider, and
 * changes to that stock and image-cache notices repaint the tile viewport.
 */
#include "features/pos/widgets/product_area/pos_page_product_area.h"

#include "core/l10n/app_localizations.h"
#include "features/pos/providers/pos_depot_stock_provider.h"
#include "ui/widgets/product_image_cache.h"
#include "features/pos/widgets/product_area/category_grid_view.h"
#include "features/pos/widgets/product_area/pos_depot_selector.h"
#include "features/pos/widgets/product_area/pos_favorites_grid.h"
#include "features/pos/widgets/product_area/pos_product_tiles.h"
#include "features/pos/widgets/product_area/pos_table_product_grid.h"
#include "features/pos/widgets/product_area/pos_tile_view.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/spinner.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString t3(const char* fr, const char* en, const char* ar)
{
    return AppLocalizations::of().text(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

// The chip order, and the label and icon rows in buildSearchRow and updateChips, follow this
// array; indexOf must map back to the same positions.
constexpr PosProductViewMode kModes[3] = {PosProductViewMode::categories, PosProductViewMode::list,
                                          PosProductViewMode::favorites};

// Any mode other than list or favorites maps to 0, the categories chip.
int indexOf(PosProductViewMode mode)
{
    return mode == PosProductViewMode::list ? 1 : mode == PosProductViewMode::favorites ? 2 : 0;
}

}  // namespace

// The thresholds are strict: exactly 1200 gives 6 columns, 701 gives 3, and 700 or below gives 2.
int PosPageProductArea::tileColumnsFor(int w)
{
    if (w > 1200) return 7;
    if (w > 900) return 6;
    if (w > 700) return 3;
    return 2;
}

PosPageProductArea::PosPageProductArea(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("posPageProductArea"));
    // Created first because the tile delegate is handed this provider when it is built.
    stock_ = new PosDepotStockProvider(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* row = new QWidget;
    // This must run before updateChips and updateBody, which use back_ and chips_.
    buildSearchRow(row);
    layout->addWidget(row);

    body_ = new QStackedWidget;
    spinnerPage_ = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinnerPage_);
    spinner_ = new ui::Spinner(36);
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("posProductError"));
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(AppTheme::current().error)));
    favorites_ = new PosFavoritesGrid;
    table_ = new PosTableProductGrid;
    categories_ = new CategoryGridView;
    tileModel_ = new PosProductListModel(this);
    tileDelegate_ = new PosProductTileDelegate(stock_, this);
    tiles_ = new PosTileView(&PosPageProductArea::tileColumnsFor, 0.85, 12);
    tiles_->setObjectName(QStringLiteral("posProductTiles"));
    tiles_->setModel(tileModel_);
    tiles_->setItemDelegate(tileDelegate_);
    // Pages are later chosen by pointer with setCurrentWidget, so this order only fixes the
    // stack's indexes.
    for (QWidget* page : {spinnerPage_, static_cast<QWidget*>(error_), static_cast<QWidget*>(favorites_),
                          static_cast<QWidget*>(table_), static_cast<QWidget*>(categories_), static_cast<QWidget*>(tiles_)})
        body_->addWidget(page);
    layout->addWidget(body_, 1);

    connect(tiles_, &PosTileView::tileSizeChanged, this, [this](QSize s) { tileDelegate_->setTileSize(s); });
    connect(tiles_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit productTapped(Product(tileModel_->productAt(index.row())));
    });
    // Activations emit only when no mouse button is held, which lets keyboard activation of a tile
    // count as a tap; mouse clicks are handled by the clicked connection above.
    connect(tiles_, &QListView::activated, this, [this](const QModelIndex& index) {
        if (index.isValid() && QApplication::mouseButtons() == Qt::NoButton)
            emit productTapped(Product(tileModel_->productAt(index.row())));
    });
    // Stock and images are drawn by the delegate, so any change only needs a repaint. Unlike the
    // favourites grid, image notices of every width repaint the tiles.
    connect(stock_, &PosDepotStockProvider::changed, tiles_->viewport(), [vp = tiles_->viewport()] { vp->update(); });
    connect(&ProductImageCache::instance(), &ProductImageCache::ready, tiles_->viewport(),
            [vp = tiles_->viewport()](const QString&, int) { vp->update(); });
    connect(favorites_, &PosFavoritesGrid::productTapped, this, &PosPageProductArea::productTapped);
    connect(categories_, &CategoryGridView::categoryTapped, this, &PosPageProductArea::categoryTapped);
    connect(table_, &PosTableProductGrid::rowAdded, this, &PosPageProductArea::rowAdded);
    connect(table_, &PosTableProductGrid::imageTapped, this, &PosPageProductArea::imageTapped);
    // Both run once so that the chips and the body match the default mode, categories with the
    // grid shown, before the host sets anything.
    updateChips();
    updateBody();
}

PosPageProductArea::~PosPageProductArea() = default;

void PosPageProductArea::buildSearchRow(QWidget* row)
{
    const ThemeData& theme = AppTheme::current();
    const bool rtl = AppLocalizations::of().isRightToLeft();
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    back_ = new QToolButton;
    back_->setObjectName(QStringLiteral("posBackToCategories"));
    back_->setIcon(ui::icon(ui::Icon::arrowBack, theme.primary, 22, rtl));
    back_->setIconSize(QSize(22, 22));
    back_->setAutoRaise(true);
    back_->setFixedSize(40, 40);
    connect(back_, &QToolButton::clicked, this, &PosPageProductArea::backToCategories);
    h->addWidget(back_);

    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("posProductSearch"));
    search_->setPlaceholderText(t3("Rechercher des produits", "Search products", "البحث عن المنتجات"));
    search_->addAction(ui::icon(ui::Icon::search, adaptiveMutedText(this), 18), QLineEdit::LeadingPosition);
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(40);
    search_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // setSearchText raises the settingText property around its own setText, so only user edits
    // reach searchChanged.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!search_->property("settingText").toBool()) emit searchChanged(text);
    });
    h->addWidget(search_, 1);

    depots_ = new PosDepotSelector;
    connect(depots_, &PosDepotSelector::depotSelected, this, &PosPageProductArea::depotSelected);
    connect(depots_, &PosDepotSelector::showAllToggled, this, &PosPageProductArea::showAllToggled);
    h->addWidget(depots_);

    // Each row follows kModes and holds the French, English and Arabic label for one chip.
    const char* labels[3][3] = {{"Catégories", "Categories", "الفئات"},
                                {"Liste", "List", "القائمة"},
                                {"Favoris", "Favorites", "المفضلة"}};
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (int n = 0; n < 3; ++n) {
        auto* chip = new QToolButton;
        chip->setObjectName(QStringLiteral("posViewMode_") + posProductViewModeName(kModes[n]));
        chip->setText(t3(labels[n][0], labels[n][1], labels[n][2]));
        chip->setToolTip(chip->text());
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        chip->setIconSize(QSize(18, 18));
        chip->setMinimumHeight(36);
        chip->setCheckable(true);
        const PosProductViewMode mode = kModes[n];
        // mode is captured by value for each chip, so every lambda emits its own mode.
        connect(chip, &QToolButton::clicked, this, [this, mode] {
            updateChips();  // the host sets the mode; until then the chip shows the mode in force
            emit viewModeChanged(mode);
        });
        chips_[n] = chip;
        chips->addWidget(chip);
    }
    h->addLayout(chips);
}

QToolButton* PosPageProductArea::viewModeChip(PosProductViewMode mode) const
{
    // indexOf never returns a value outside 0 to 2, so this always yields one of the three chips
    // built in buildSearchRow.
    return chips_[indexOf(mode)];
}

void PosPageProductArea::updateChips()
{
    const ThemeData& theme = AppTheme::current();
    const QColor muted = adaptiveMutedText(this);
    // The icon order matches kModes: grid, table rows, star.
    const ui::Icon icons[3] = {ui::Icon::gridView, ui::Icon::tableRows, ui::Icon::star};
    for (int n = 0; n < 3; ++n) {
        QToolButton* chip = chips_[n];
        // Only the chip whose mode equals mode_ is checked and highlighted; the others get the
        // muted outline and a hover tint.
        const bool on = kModes[n] == mode_;
        chip->setChecked(on);
        chip->setIcon(ui::icon(icons[n], on ? theme.primary : muted, 18));
        chip->setStyleSheet(
            on ? QStringLiteral("QToolButton { background: %1; border: 1.5px solid %2; border-radius: 18px;"
                                " padding: 0 12px; color: %2; font-weight: 800; }")
                     .arg(cssColor(withOpacity(theme.primary, 0.12)), cssColor(theme.primary))
               : QStringLiteral("QToolButton { background: transparent; border: 1px solid %1; border-radius: 18px;"
                                " padding: 0 12px; color: %2; }"
                                "QToolButton:hover { background: %3; }")
                     .arg(cssColor(withOpacity(theme.divider, 0.8)), cssColor(muted),
                          cssColor(withOpacity(theme.primary, 0.06))));
    }
}

void PosPageProductArea::setSearchText(const QString& text)
{
    // setText is skipped when the text is already equal, so no textChanged fires; the stale flags
    // and updateBody run either way.
    if (search_->text() != text) {
        search_->setProperty("settingText", true);
        search_->setText(text);
        search_->setProperty("settingText", false);
    }
    // The tiles are not marked stale because the tile model is filled without the search text,
    // while the table filters by it and the favourites are narrowed by it.
    tableStale_ = favoritesStale_ = true;
    updateBody();
}

QString PosPageProductArea::searchText() const
{
    return search_->text();
}

void PosPageProductArea::setViewMode(PosProductViewMode mode)
{
    // There is no early return for the same mode, so the chips are redrawn on every call, which
    // also resets a chip clicked before the host answered.
    mode_ = mode;
    updateChips();
    updateBody();
}

void PosPageProductArea::setShowCategoryGrid(bool show)
{
    showCategoryGrid_ = show;
    updateBody();
}

void PosPageProductArea::setShowAllProducts(bool on)
{
    depots_->setShowAllProducts(on);
}

void PosPageProductArea::setShowAllOption(bool offered)
{
    depots_->setShowAllOption(offered);
}

void PosPageProductArea::setAllowOutOfStockAdd(bool allow)
{
    table_->setAllowOutOfStockAdd(allow);
}

void PosPageProductArea::setSelectedDepotId(std::optional<qint64> depotId)
{
    depotId_ = depotId;
    depots_->setSelectedDepotId(depotId);
    tileDelegate_->setCurrentDepotId(depotId);
    // The selector, the tile delegate and a tile repaint all follow the new depot; a nullopt is
    // passed on unchanged.
    tiles_->viewport()->update();
}

void PosPageProductArea::setDepots(const QList<Depot>& depots)
{
    depots_->setDepots(depots);
}

void PosPageProductArea::setProducts(const QList<Product>& products)
{
    products_ = products;
    // All three views must be refilled, but only the one in front is refilled now; the others are
    // refilled when their mode is next shown.
    tableStale_ = favoritesStale_ = tilesStale_ = true;
    updateBody();
}

void PosPageProductArea::setCategories(const QList<Category>& categories)
{
    categories_->setCategories(categories);
}

void PosPageProductArea::setLoading(bool loading)
{
    loading_ = loading;
    updateBody();
}

void PosPageProductArea::setErrorText(const std::optional<QString>& error)
{
    // An error shows only while loading_ is false; passing nullopt lets the products show again.
    errorText_ = error;
    updateBody();
}

void PosPageProductArea::setCurrency(const QString& currency)
{
    table_->setCurrency(currency);
    favorites_->setCurrency(currency);
    tileDelegate_->setCurrency(currency);
    tiles_->viewport()->update();
}

int PosPageProductArea::scrollPosition() const
{
    // Only the favourites grid and the tiles keep a shared scroll; any other page, including the
    // table, reads the tiles' scroll bar.
    if (body_->currentWidget() == favorites_) return favorites_->view()->verticalScrollBar()->value();
    return tiles_->verticalScrollBar()->value();
}

void PosPageProductArea::setScrollPosition(int position)
{
    if (body_->currentWidget() == favorites_)
        favorites_->view()->verticalScrollBar()->setValue(position);
    else
        tiles_->verticalScrollBar()->setValue(position);
}

void PosPageProductArea::reloadStock()
{
    // This is ignored unless the tiles are in front; otherwise the stock is only loaded again when
    // the tiles are next refilled.
    if (body_->currentWidget() == tiles_) stock_->reload();
}

QList<Product> PosPageProductArea::favoriteProducts() const
{
    // For example, a search of "  ab " trims to "ab" and keeps a favourable product whose name,
    // barcode or SKU contains "AB" in any case; an empty search keeps every favourable product.
    const QString q = search_->text().trimmed();
    QList<Product> found;
    for (const Product& p : products_) {
        if (!p.isFavorable()) continue;
        if (!q.isEmpty() && !p.name.contains(q, Qt::CaseInsensitive) && !p.barcode.contains(q, Qt::CaseInsensitive)
            && !p.sku.contains(q, Qt::CaseInsensitive))
            continue;
        found.append(p);
    }
    return found;
}

QWidget* PosPageProductArea::currentBody() const
{
    return body_->currentWidget();
}

void PosPageProductArea::loadTileStock()
{
    // Stock is asked for the ids now in the tile model, so this call must follow the model's
    // setProducts.
    stock_->load(tileModel_->productIds());
}

void PosPageProductArea::updateBody()
{
    // The back arrow shows only while the categories mode is showing product tiles rather than the
    // category grid.
    back_->setVisible(mode_ == PosProductViewMode::categories && !showCategoryGrid_);
    QWidget* shown = nullptr;
    // The order of this chain sets the priority: loading beats an error, an error beats any view,
    // and in categories mode the grid beats the tiles when showCategoryGrid_ is set.
    if (loading_) {
        shown = spinnerPage_;
    } else if (errorText_) {
        error_->setText(*errorText_);
        shown = error_;
    } else if (mode_ == PosProductViewMode::favorites) {
        // Refilling only when stale avoids rebuilding the favourites on every mode switch.
        if (favoritesStale_) {
            favorites_->setProducts(favoriteProducts());
            favoritesStale_ = false;
        }
        shown = favorites_;
    } else if (mode_ == PosProductViewMode::list) {
        if (tableStale_) {
            // The table receives the raw, untrimmed search text and does its own filtering with
            // it.
            table_->setProducts(products_, search_->text());
            tableStale_ = false;
        }
        shown = table_;
    } else if (showCategoryGrid_) {
        shown = categories_;
    } else {
        if (tilesStale_) {
            tileModel_->setProducts(products_);
            tilesStale_ = false;
            // Stock is loaded after the model is refilled, so the requested ids match the new
            // tiles.
            loadTileStock();
        }
        shown = tiles_;
    }
    if (body_->currentWidget() != shown) body_->setCurrentWidget(shown);
}
