/*
 * Tests the pieces behind the product list: the filter that decides which products are shown, the
 * counts over a list, saving a filter as a view, merging stored grid columns with the program's
 * own, EAN-13 codes, and two controller rules that need the database. The first four tests build
 * values in memory only. The last two run on the CatalogueTest fixture, whose helpers
 * (insertDepot, makeProduct) add depots and products before the controllers are called.
 */
#include "features/product/catalogue_test_support.h"
#include "features/product/controllers/category_controller.h"
#include "features/product/controllers/product_controller.h"
#include "features/product/utils/ean13.h"
#include "features/product/utils/product_grid_columns.h"
#include "features/product/utils/product_list_filter.h"


using productgrid::Layout;

namespace {

// Builds an unsaved product whose sku is the upper-cased name, with a stock and a low-stock alert
// threshold; every product in the filter test uses an alert of 5.
Product listed(const QString& name, double stock, double alert)
{
    Product p;
    p.name = name;
    p.sku = name.toUpper();
    p.stockQuantity = stock;
    p.minStockAlert = alert;
    return p;
}

}  // namespace

TEST(ProductListFilterTest, StockSearchCategoryAndExpiry)
{
    Product level = listed("Huile", 3, 5);
    // Only this product has packaging-level codes; level 2 holds a null barcode, so the filter has
    // to read past an empty level while searching the codes.
    level.collisage << QVariantMap{{"level", 1}, {"barcode", "CARTON-77"}} << QVariantMap{{"level", 2}, {"barcode", QVariant()}};
    level.categoryId = 4;
    // 23:00 on the 20th lies before the cutoff of midnight on the 21st, while the midnight product
    // below expires exactly at that cutoff and so fails the strictly-before test.
    level.expiryDate = QDateTime(QDate(2026, 12, 20), QTime(23, 0));
    const Product midnight = [] {
        Product p = listed("Lait", 5, 5);
        p.expiryDate = QDate(2026, 12, 21).startOfDay();
        return p;
    }();
    // Against an alert of 5 these cover zero stock, stock above the alert (6) and a negative stock
    // (-2).
    const Product out = listed("Sucre", 0, 5), plenty = listed("Riz", 6, 5), negative = listed("Sel", -2, 5);
    struct Case
    {
        const char* what;
        ProductListFilter filter;
        QList<bool> passes;  // level, midnight, out, plenty, negative
    };
    ProductListFilter low;
    low.lowStock = true;
    // The copy keeps lowStock set; with outOfStock added as well, a product passes when either
    // condition holds, so stock 0 joins 3 and 5.
    ProductListFilter both = low;
    both.outOfStock = true;
    ProductListFilter expiry;
    expiry.expiryBefore = QDate(2026, 12, 21).startOfDay();
    ProductListFilter sku;
    sku.search = "uc";  // SUCRE in capitals
    ProductListFilter levelCode;
    levelCode.search = "carton";
    ProductListFilter category;
    category.categoryId = 4;
    ProductListFilter blankAfter;
    // The trailing space stays part of the search text, so "Riz" does not match.
    blankAfter.search = "riz ";
    const QList<Case> cases = {
        {"low stock: 0 < stock <= alert", low, {true, true, false, false, false}},
        {"both stock filters", both, {true, true, true, false, false}},
        {"expiry strictly before", expiry, {true, false, false, false, false}},
        {"case-insensitive sku", sku, {false, false, true, false, false}},
        {"packaging level code", levelCode, {true, false, false, false, false}},
        {"category", category, {true, false, false, false, false}},
        {"search is not trimmed", blankAfter, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        const QList<Product> products{level, midnight, out, plenty, negative};
        for (int n = 0; n < products.size(); ++n)
            EXPECT_EQ(c.filter.passes(products.at(n)), c.passes.at(n)) << c.what << " #" << n;
    }
    // Counted at 09:00 on the 18th: low takes the stocks 3 and 5 (2 products), out takes only the
    // 0, and expiringSoon takes both products that have an expiry date, on the 20th and the 21st.
    const ProductListStats stats = ProductListStats::of({level, midnight, out, plenty, negative}, QDateTime(QDate(2026, 12, 18), QTime(9, 0)));
    EXPECT_EQ(stats.low, 2);
    EXPECT_EQ(stats.out, 1) << "a negative stock is neither low nor out";
    EXPECT_EQ(stats.expiringSoon, 2);
}

// The round trip has to keep the trailing space of the search and the exact expiry cutoff; a view
// whose expiryFilter does not parse gives no expiry limit and the category value -1.
TEST(ProductListFilterTest, SavedViewRoundTripAndDefaults)
{
    ProductListFilter f;
    f.search = "ab ";
    f.categoryId = 7;
    f.outOfStock = true;
    f.expiryBefore = QDate(2026, 12, 21).startOfDay();
    EXPECT_EQ(ProductListFilter::fromSavedView(f.toSavedView()), f);
    const ProductListFilter empty = ProductListFilter::fromSavedView({{"expiryFilter", "not a date"}});
    EXPECT_EQ(empty.categoryId, -1);
    EXPECT_FALSE(empty.expiryBefore);
}

TEST(ProductGridColumnsTest, StoredLayoutsMergeWithTheProgramColumns)
{
    // With no stored order and no stored hidden list, the layout is every known key in program
    // order, with the optional keys hidden.
    const Layout first = productgrid::merge(Layout::initial(), std::nullopt, std::nullopt, false);
    EXPECT_EQ(first.order, productgrid::knownKeys());
    EXPECT_EQ(first.hidden, productgrid::optionalKeys());

    // The unknown key "ghost" is dropped from both stored lists; the known keys keep their stored
    // order and the remaining program keys follow, so "image" comes third.
    const Layout two = productgrid::merge(Layout::initial(), QStringList{"barcode", "ghost", "name"}, QStringList{"ghost"}, false);
    EXPECT_EQ(two.order.mid(0, 3), (QStringList{"barcode", "name", "image"})) << "unknown keys dropped, the rest after";
    EXPECT_EQ(two.hidden, productgrid::optionalKeys()) << "optional keys the stored order does not name start hidden";

    // With the last flag set, every price key starts hidden.
    const Layout cashier = productgrid::merge(Layout::initial(), std::nullopt, std::nullopt, true);
    for (const QString& key : productgrid::priceKeys()) EXPECT_TRUE(cashier.isHidden(key)) << key.toStdString();
    EXPECT_EQ(productgrid::configurableFields(true).size(), 29);

    // "actions" was listed first but still ends the row, and "profit" does not appear with these
    // arguments.
    const QStringList ordered = productgrid::orderedColumns(productgrid::builtKeys(true), {"actions", "sellingPrice", "purchasePrice"}, true);
    EXPECT_EQ(ordered.first(), "sellingPrice");
    EXPECT_EQ(ordered.last(), "actions");
    EXPECT_FALSE(ordered.contains("profit"));
}

TEST(Ean13Test, RestrictedCodesCarryAValidCheckDigit)
{
    // The twelve digits followed by their check digit 1 make the 13-digit code in the comment.
    EXPECT_EQ(ean13::checkDigit("400638133393"), 1);  // 4006381333931
    // The seeds run from 0 to a 16-digit value, and each must still give 13 characters starting
    // with '2' and a valid check digit.
    for (quint64 seed : {0ULL, 1ULL, 99999999999ULL, 1734000000000123ULL}) {
        const QString code = ean13::restrictedCode(seed);
        EXPECT_EQ(code.size(), 13);
        EXPECT_EQ(code.at(0), QLatin1Char('2'));
        EXPECT_TRUE(ean13::isValid(code)) << code.toStdString();
    }
}

class ProductBarcodeCheckTest : public CatalogueTest
{
};

// The product has a main code, a level-1 code, a variant code and codes written into its notes as
// alternate and packaging-level barcodes. findTakenBarcode returns the first code in its list that
// is in use, skipping "free", and given a product id it ignores that product's own codes.
TEST_F(ProductBarcodeCheckTest, EveryKindOfCodeCountsExceptTheEditedProductsOwn)
{
    const qint64 depot = insertDepot("Main");
    Product a = makeProduct("Eau", "111", 0, {6});
    a.variants << ProductVariant{};
    a.variants.last().variantType = "Size";
    a.variants.last().variantValue = "L";
    a.variants.last().barcode = "VAR-1";
    a.notes = "fragile\n[ALT_BARCODES]:ALT-9|ALT-10\n[COLLISAGE_ALT_BARCODES]:1:LVL-ALT";
    const qint64 id = ProductController().addProduct(a, depot);

    for (const char* code : {"111", "111-L1", "VAR-1", "ALT-9", "LVL-ALT"}) {
        EXPECT_EQ(ProductController::findTakenBarcode({"free", code}), QString::fromLatin1(code)) << code;
        EXPECT_FALSE(ProductController::findTakenBarcode({code}, id)) << code << ": its own product";
    }
    // Fragments of codes and plain note words are not codes, so none of them counts as taken.
    EXPECT_FALSE(ProductController::findTakenBarcode({"ALT", "fragile", "ALT-1"})) << "parts of codes and note text";
    const QString fresh = ProductController::generateUniqueBarcode();
    EXPECT_TRUE(ean13::isValid(fresh));
    EXPECT_TRUE(fresh.startsWith(QLatin1Char('2')));
}

TEST_F(ProductBarcodeCheckTest, ACategoryInUseIsKept)
{
    const qint64 depot = insertDepot("Main");
    // Both categories start with id 0; the test then uses used.id and empty.id for the products
    // and the deletions.
    Category used{0, "Boissons", "", std::nullopt, true}, empty{0, "Vide", "", std::nullopt, true};
    CategoryController().addCategory(used, std::nullopt);
    CategoryController().addCategory(empty, std::nullopt);
    for (const char* code : {"A1", "A2"}) {
        Product p = makeProduct("P", code);
        p.categoryId = used.id;
        ProductController().addProduct(p, depot);
    }
    try {
        CategoryController().deleteCategory(used.id);
        FAIL() << "a category in use was deleted";
    } catch (const std::exception& error) {
        // The refusal message counts the two products added above.
        EXPECT_STREQ(error.what(), "This category is still used by 2 products");
    }
    EXPECT_TRUE(CategoryController().getCategoryById(used.id));
    CategoryController().deleteCategory(empty.id);
    EXPECT_FALSE(CategoryController().getCategoryById(empty.id));
}

