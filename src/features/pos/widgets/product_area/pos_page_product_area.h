#pragma once

#include "features/depot/models/depot.h"
#include "features/pos/models/pos_product_view_mode.h"
#include "features/product/models/category.h"
#include "features/product/models/product.h"

#include <QWidget>
#include <optional>

class CategoryGridView;
class PosDepotSelector;
class PosDepotStockProvider;
class PosFavoritesGrid;
class PosProductListModel;
class PosProductTileDelegate;
class PosTableProductGrid;
class PosTileView;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
namespace ui {
class Spinner;
}

// The product side of a selling page: a search row (back arrow, search
// field, warehouse selector, view switcher) above the products in one of
// three views: the category grid or product tiles, the product table, or
// the favourites. It keeps no state of its own: the host sets every input
// and answers every signal (the selling screen, the purchase and sale entry
// screen).
class PosPageProductArea : public QWidget
{
    Q_OBJECT
public:
    explicit PosPageProductArea(QWidget* parent = nullptr);
    ~PosPageProductArea() override;

    // Inputs.
    // The window's search text; setting it does not emit searchChanged.
    void setSearchText(const QString& text);
    QString searchText() const;
    void setViewMode(PosProductViewMode mode);
    PosProductViewMode viewMode() const { return mode_; }
    // In the categories view: the category grid (true) or the product tiles.
    void setShowCategoryGrid(bool show);
    // The "Show all products" entry of the warehouse selector is ticked.
    void setShowAllProducts(bool on);
    // The warehouse selector offers "Show all products".
    void setShowAllOption(bool offered);
    // The table offers its add button on rows without stock (purchases).
    void setAllowOutOfStockAdd(bool allow);
    void setSelectedDepotId(std::optional<qint64> depotId);
    // The warehouses the selector offers (hidden with fewer than two).
    void setDepots(const QList<Depot>& depots);
    void setProducts(const QList<Product>& products);
    void setCategories(const QList<Category>& categories);
    // While the products load only a spinner shows; an error text shows in
    // red in place of the products (loading wins over an error).
    void setLoading(bool loading);
    void setErrorText(const std::optional<QString>& error);
    void setCurrency(const QString& currency);
    // The vertical scroll of the tile and favourites grids, shared by the
    // pages of a screen.
    int scrollPosition() const;
    void setScrollPosition(int position);
    // Reads the tiles' per-warehouse stock again (after a sale).
    void reloadStock();

    const QList<Product>& products() const { return products_; }
    // The favourites among the products, narrowed by the search text
    // (name, barcode or SKU).
    QList<Product> favoriteProducts() const;

    // Views, for the host's focus handling and for tests.
    QLineEdit* searchField() const { return search_; }
    QToolButton* backButton() const { return back_; }
    PosDepotSelector* depotSelector() const { return depots_; }
    QToolButton* viewModeChip(PosProductViewMode mode) const;
    PosTableProductGrid* productTable() const { return table_; }
    PosFavoritesGrid* favoritesGrid() const { return favorites_; }
    CategoryGridView* categoryGrid() const { return categories_; }
    PosTileView* productTiles() const { return tiles_; }
    PosProductListModel* productTileModel() const { return tileModel_; }
    PosDepotStockProvider* stockProvider() const { return stock_; }
    // The view in front: the spinner, the error text or one of the four.
    QWidget* currentBody() const;
    QLabel* errorLabel() const { return error_; }

    // More than 1200 window pixels: 7 tile columns, 900: 6, 700: 3, else 2.
    static int tileColumnsFor(int windowWidth);

signals:
    void searchChanged(const QString& text);
    void backToCategories();
    // Also for the chip of the mode shown.
    void viewModeChanged(PosProductViewMode mode);
    void depotSelected(qint64 depotId);
    void showAllToggled();
    void categoryTapped(const Category& category);
    void productTapped(const Product& product);
    // type "main", "variant" or "collisage"; level counted from 1 for a
    // packaging level; the variant of a variant row.
    void rowAdded(const Product& product, const QString& type, int level, const std::optional<ProductVariant>& variant);
    void imageTapped(const QString& path, bool isNetwork);

private:
    void buildSearchRow(QWidget* row);
    void updateBody();
    void updateChips();
    void loadTileStock();

    PosProductViewMode mode_ = PosProductViewMode::categories;
    bool showCategoryGrid_ = true;
    bool loading_ = false;
    std::optional<QString> errorText_;
    std::optional<qint64> depotId_;
    QList<Product> products_;
    // Which views hold the current products and search text.
    bool tableStale_ = true, favoritesStale_ = true, tilesStale_ = true;

    QToolButton* back_ = nullptr;
    QLineEdit* search_ = nullptr;
    PosDepotSelector* depots_ = nullptr;
    QToolButton* chips_[3] = {nullptr, nullptr, nullptr};
    QStackedWidget* body_ = nullptr;
    QWidget* spinnerPage_ = nullptr;
    ui::Spinner* spinner_ = nullptr;
    QLabel* error_ = nullptr;
    PosFavoritesGrid* favorites_ = nullptr;
    PosTableProductGrid* table_ = nullptr;
    CategoryGridView* categories_ = nullptr;
    PosTileView* tiles_ = nullptr;
    PosProductListModel* tileModel_ = nullptr;
    PosProductTileDelegate* tileDelegate_ = nullptr;
    PosDepotStockProvider* stock_ = nullptr;
};
