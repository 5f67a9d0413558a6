/*
 * Tests the product area of the point of sale. It covers flattening products into display rows,
 * the table model and grid built from those rows, and which body the page area shows for loading,
 * error, view mode and flags. It also checks column counts by width, the depot selector's menu,
 * image path helpers and per-tile stock outlines. The helpers level, product and milk build
 * Product values in memory, so none of these tests touches the database. milk carries a stockless
 * variant, an unnamed unpriced level and a zero-factor level to reach those edge cases.
 */
#include "core/l10n/app_localizations.h"
#include "features/pos/models/pos_product_view_mode.h"
#include "ui/widgets/product_image_cache.h"
#include "features/pos/widgets/product_area/category_grid_view.h"
#include "features/pos/widgets/product_area/pos_depot_selector.h"
#include "features/pos/widgets/product_area/pos_favorites_grid.h"
#include "features/pos/widgets/product_area/pos_page_product_area.h"
#include "features/pos/widgets/product_area/pos_product_table_model.h"
#include "features/pos/widgets/product_area/pos_product_tiles.h"
#include "features/pos/widgets/product_area/pos_table_product_grid.h"
#include "features/pos/widgets/product_area/pos_tile_view.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QThreadPool>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Inserts only the keys whose values are valid, so a default QVariant leaves the key out:
// level({}, 4) has no group name and no price.
QVariantMap level(const QVariant& group, const QVariant& perGroup, const QVariant& price = {})
{
    QVariantMap m;
    if (group.isValid()) m.insert("groupName", group);
    if (perGroup.isValid()) m.insert("quantityPerGroup", perGroup);
    if (price.isValid()) m.insert("price", price);
    return m;
}

// Every helper product sells at 100 by the piece with no variants or levels; callers add those.
Product product(qint64 id, const QString& name, double stock, const QString& barcode = {})
{
    Product p;
    p.id = id;
    p.name = name;
    p.stockQuantity = stock;
    p.barcode = barcode;
    p.sellingPrice = 100;
    p.unitType = "piece";
    return p;
}

// Milk: 24 in stock, two variants, levels of 6, 4 and 0 per group (the last
// cannot be sold).
Product milk()
{
    Product p = product(1, "Lait", 24, "111");
    ProductVariant a, b;
    // The comma operator chains the assignments; 1L has no stock while 2L has 3.
    a.id = 11, a.variantType = "Taille", a.variantValue = "1L", a.stockQuantity = 0, a.price = 90;
    b.id = 12, b.variantType = "Taille", b.variantValue = "2L", b.stockQuantity = 3, b.price = 170;
    p.variants = {a, b};
    p.collisage = {level("Pack", 6, 500), level({}, 4), level("Palette", 0)};
    return p;
}

}  // namespace

TEST(PosProductTable, FlattensMainVariantAndLevelRowsWithStockPerOwnFactor)
{
    const QList<Product> products{milk(), product(2, "Eau", 5, "222")};
    // Seven rows: milk's main row, two variant rows and three level rows, then water's main row. A
    // level's stock is the main stock divided by its factor: 24 / 6 = 4 for Pack and 24 / 4 = 6
    // for the unnamed level, shown as "Level 2". A level without a price takes the product's 100.
    // Palette, with factor 0, is only checked as not sellable.
    const QList<PosDisplayRow> rows = flattenPosProductsForDisplay(products, QString());
    ASSERT_EQ(rows.size(), 7);
    struct Case { QString type; QString name; double stock; double price; int level; };
    const QList<Case> expected{{"main", "Lait", 24, 100, 0},       {"variant", "Taille: 1L", 0, 90, 0},
                               {"variant", "Taille: 2L", 3, 170, 0}, {"collisage", "Pack", 4, 500, 1},
                               {"collisage", "Level 2", 6, 100, 2},  {"collisage", "Palette", NAN, 100, 3},
                               {"main", "Eau", 5, 100, 0}};
    for (int n = 0; n < rows.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(rows[n].typeName(), expected[n].type);
        EXPECT_EQ(rows[n].displayName, expected[n].name);
        EXPECT_EQ(rows[n].level, expected[n].level);
        EXPECT_DOUBLE_EQ(rows[n].price, expected[n].price);
        // NaN marks a row whose stock is not compared; only sellable() is checked for it.
        if (std::isnan(expected[n].stock)) EXPECT_FALSE(rows[n].sellable());
        else EXPECT_DOUBLE_EQ(rows[n].stock, expected[n].stock);
    }
    // Level rows carry a dash placeholder instead of a barcode.
    EXPECT_EQ(rows[3].barcode, "\u2014");
    // The search text is trimmed and read without regard to case.
    EXPECT_EQ(flattenPosProductsForDisplay(products, "  LAIT ").size(), 6);
    EXPECT_EQ(flattenPosProductsForDisplay(products, "zzz").size(), 0);
}

TEST(PosProductTable, ModelOffersAddOnlyWhereSellableAndStates)
{
    AppLocalizations::setActive("en");
    PosTableProductGrid grid;
    // The fatal tester checks the model's consistency on each change for the rest of the test.
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // No products gives empty, while products filtered to nothing give noMatch, a separate state.
    EXPECT_EQ(grid.shown(), PosTableProductGrid::Shown::empty);
    grid.setProducts({milk()}, "nothing");
    EXPECT_EQ(grid.shown(), PosTableProductGrid::Shown::noMatch);
    grid.setProducts({milk()}, QString());
    ASSERT_EQ(grid.shown(), PosTableProductGrid::Shown::table);
    PosProductTableModel* m = grid.model();
    // AddableRole on column 0 tells whether a row may be added to the cart.
    const auto addable = [m](int row) { return m->index(row, 0).data(PosProductTableModel::AddableRole).toBool(); };
    EXPECT_TRUE(addable(0));
    EXPECT_FALSE(addable(1));  // variant without stock
    EXPECT_FALSE(addable(5));  // a level holding no units: never infinite stock
    // An unsellable level shows a dash before the unit; prices use two decimals and the DZD
    // suffix.
    EXPECT_EQ(m->index(5, PosProductTableModel::StockColumn).data().toString(), "\u2014 piece");
    EXPECT_EQ(m->index(0, PosProductTableModel::PriceColumn).data().toString(), "100.00 DZD");
    // Allowing out-of-stock adds frees the stockless variant, but the zero-factor level stays
    // unaddable.
    grid.setAllowOutOfStockAdd(true);
    EXPECT_TRUE(addable(1));
    EXPECT_FALSE(addable(5));

    // Each rowAdded carries the row type at index 1, the level at 2 and an optional variant at 3.
    QSignalSpy added(&grid, &PosTableProductGrid::rowAdded);
    grid.activateCell(2, PosProductTableModel::ActionColumn);
    grid.activateCell(3, PosProductTableModel::ActionColumn);
    grid.activateCell(5, PosProductTableModel::ActionColumn);  // nothing
    grid.activateCell(4, PosProductTableModel::ImageColumn);   // no picture: the product itself
    // Row 5 emits nothing, so four activations give three signals; the image click on level row 4
    // adds the main product at level 0.
    ASSERT_EQ(added.size(), 3);
    EXPECT_EQ(added[0][1].toString(), "variant");
    EXPECT_EQ(added[0][3].value<std::optional<ProductVariant>>()->id, 12);
    EXPECT_EQ(added[1][1].toString(), "collisage");
    EXPECT_EQ(added[1][2].toInt(), 1);
    EXPECT_EQ(added[2][1].toString(), "main");
    EXPECT_EQ(added[2][2].toInt(), 0);
    // quantityText matches QString::number for whole and fractional quantities alike.
    for (double v : {12.0, 12.5, 3.0}) EXPECT_EQ(PosProductTableModel::quantityText(v), QString::number(v));
}

TEST(PosProductArea, BodyFollowsLoadingErrorModeAndFlags)
{
    AppLocalizations::setActive("en");
    PosPageProductArea area;
    area.resize(1000, 700);
    Product fav = product(3, "Café", 0, "333");
    // Café has a tag padded with spaces and an SKU; it is the one product counted as a favourite
    // below.
    fav.tags = {" favorable "};
    fav.sku = "SKU-9";
    area.setProducts({milk(), fav});
    area.setViewMode(PosProductViewMode::list);
    EXPECT_EQ(area.currentBody(), static_cast<QWidget*>(area.productTable()));
    area.setErrorText(QString("Boom"));
    EXPECT_EQ(area.currentBody(), static_cast<QWidget*>(area.errorLabel()));
    area.setLoading(true);
    EXPECT_NE(area.currentBody(), static_cast<QWidget*>(area.errorLabel()));  // loading wins
    area.setLoading(false);
    // std::nullopt clears the error so the mode decides the body again.
    area.setErrorText(std::nullopt);
    area.setViewMode(PosProductViewMode::favorites);
    EXPECT_EQ(area.currentBody(), static_cast<QWidget*>(area.favoritesGrid()));
    EXPECT_EQ(area.favoriteProducts().size(), 1);
    area.setSearchText("sku-9");  // the SKU counts for the favourites
    EXPECT_EQ(area.favoriteProducts().size(), 1);
    area.setSearchText("nomatch");
    // A search that matches no favourite leaves the favourites grid in its empty state.
    EXPECT_TRUE(area.favoritesGrid()->showsEmptyState());
    area.setViewMode(PosProductViewMode::categories);
    // In categories mode the flag picks the category grid, with no back button, or the tiles, with
    // one.
    area.setShowCategoryGrid(true);
    EXPECT_EQ(area.currentBody(), static_cast<QWidget*>(area.categoryGrid()));
    EXPECT_TRUE(area.backButton()->isHidden());
    area.setShowCategoryGrid(false);
    EXPECT_EQ(area.currentBody(), static_cast<QWidget*>(area.productTiles()));
    EXPECT_FALSE(area.backButton()->isHidden());

    // Typing reports the text; setting it from the host does not.
    QSignalSpy search(&area, &PosPageProductArea::searchChanged);
    // setSearchText from the host emits nothing; only the field's own text change emits, once,
    // with its text.
    area.setSearchText("abc");
    area.searchField()->setText("lait");
    ASSERT_EQ(search.size(), 1);
    EXPECT_EQ(search[0][0].toString(), "lait");
    // The chip of the mode shown reports again.
    QSignalSpy modes(&area, &PosPageProductArea::viewModeChanged);
    area.viewModeChip(PosProductViewMode::categories)->click();
    EXPECT_EQ(modes.size(), 1);
    // The tiles' stock read answers before the fixture goes.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

TEST(PosProductArea, ColumnThresholdsAndNames)
{
    struct Case { int width, tiles, favorites, categories; };
    // Boundary pairs show where counts change: 1401/1400 moves favourites 8 to 7, 701/700 moves
    // tiles 3 to 2, 560/559 moves categories 3 to 2.
    for (const Case& c : QList<Case>{{1401, 7, 8, 7}, {1400, 7, 7, 7}, {1200, 6, 7, 5}, {1100, 6, 6, 5},
                                     {901, 6, 6, 4}, {701, 3, 5, 3}, {700, 2, 3, 3}, {560, 2, 3, 3}, {559, 2, 3, 2}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(PosPageProductArea::tileColumnsFor(c.width), c.tiles);
        EXPECT_EQ(PosFavoritesGrid::columnsFor(c.width), c.favorites);
        EXPECT_EQ(CategoryGridView::columnsFor(c.width), c.categories);
    }
    EXPECT_EQ(posProductViewModeFromName("favorites"), PosProductViewMode::favorites);
    // The name "grid" also maps to the categories mode.
    EXPECT_EQ(posProductViewModeFromName("grid"), PosProductViewMode::categories);
    EXPECT_EQ(posProductViewModeName(PosProductViewMode::list), "list");
}

TEST(PosProductArea, DepotSelectorOffersWarehousesAndShowAll)
{
    PosDepotSelector selector;
    Depot a, b;
    a.id = 1, a.name = "Main";
    b.id = 2, b.name = "Annexe";
    selector.setDepots({a});
    // A single depot is not offered.
    EXPECT_FALSE(selector.isOffered());
    selector.setDepots({a, b});
    selector.setSelectedDepotId(9);
    selector.setShowAllOption(true);
    selector.setShowAllProducts(true);
    EXPECT_TRUE(selector.isOffered());
    // With the unknown id 9 selected, the text still begins with the first depot's name.
    EXPECT_TRUE(selector.text().startsWith("Main"));
    QMenu* menu = selector.buildMenu();
    QStringList values;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) values << action->data().toString();
    // Items carry "depot:<id>" per depot and "show_all" last; separators are skipped, and show-all
    // is checked because it was turned on.
    EXPECT_EQ(values, QStringList({"depot:1", "depot:2", "show_all"}));
    EXPECT_TRUE(menu->actions().last()->isChecked());
    QSignalSpy depots(&selector, &PosDepotSelector::depotSelected);
    QSignalSpy all(&selector, &PosDepotSelector::showAllToggled);
    // Only "depot:2" emits depotSelected and only "show_all" toggles; "depot:x" and "other" emit
    // nothing.
    for (const char* value : {"depot:2", "depot:x", "show_all", "other"}) selector.choose(value);
    ASSERT_EQ(depots.size(), 1);
    EXPECT_EQ(depots[0][0].toLongLong(), 2);
    EXPECT_EQ(all.size(), 1);
}

TEST(PosProductArea, PicturePathsAndTileStock)
{
    EXPECT_TRUE(ProductImageCache::isNetworkPath("https://x/y.png"));
    // The network check is case sensitive: an upper-case scheme is not a network path.
    EXPECT_FALSE(ProductImageCache::isNetworkPath("HTTPS://x/y.png"));
    // Blank and whitespace-only entries are skipped, but the path found comes back untrimmed.
    EXPECT_EQ(ProductImageCache::firstPath({"", "   ", " a.png"}), std::optional<QString>(" a.png"));
    EXPECT_FALSE(ProductImageCache::firstPath({"  "}).has_value());
    // No hint or an infinite one gives 400; a finite hint is truncated, 40.7 to 40.
    EXPECT_EQ(ProductImageCache::decodeHint(std::nullopt), 400);
    EXPECT_EQ(ProductImageCache::decodeHint(40.7), 40);
    EXPECT_EQ(ProductImageCache::decodeHint(INFINITY), 400);
    // A local path through category_images becomes that folder on the named server's share; an
    // empty server name gives an empty path.
    EXPECT_EQ(PosCategoryListModel::sharePath("C:\\Users\\pc\\Documents\\category_images\\a.png", "srv"),
              "\\\\srv\\category_images\\a.png");
    EXPECT_EQ(PosCategoryListModel::sharePath("a.png", ""), "");

    Product p = product(1, "Lait", 0);
    p.minStockAlert = 5;
    using O = PosTileStock::Outline;
    struct Case { QList<PosDepotStock> rows; double q; O outline; int others; };
    // PosTileStock::of reads the row for depot 1 (the last argument) and lists the other rows.
    // With minStockAlert 5: 5 is low, 6 neutral, 0 and -2 out. A depot 2 row alone leaves depot 1
    // at 0, out, with one other depot; no rows is out.
    for (const Case& c : QList<Case>{{{{1, 5, "Main"}, {2, 3, "B"}, {3, 1, "C"}}, 5, O::low, 2},
                                     {{{1, 6, "Main"}}, 6, O::neutral, 0},
                                     {{{1, 0, "Main"}}, 0, O::out, 0},
                                     {{{1, -2, "Main"}}, -2, O::out, 0},
                                     {{{2, 7, "B"}}, 0, O::out, 1},
                                     {{}, 0, O::out, 0}}) {
        const PosTileStock s = PosTileStock::of(p, &c.rows, false, 1);
        EXPECT_DOUBLE_EQ(s.quantity, c.q);
        EXPECT_EQ(s.outline, c.outline);
        EXPECT_EQ(s.otherDepots.size(), c.others);
    }
    EXPECT_EQ(PosTileStock::of(p, nullptr, false, 1).outline, O::neutral);  // still reading
    // With no rows and the third argument true, the outline is out instead of neutral.
    EXPECT_EQ(PosTileStock::of(p, nullptr, true, 1).outline, O::out);
}
