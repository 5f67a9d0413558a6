// Reads, search and barcode lookup on the result path that builds products
// straight from the rows, against the map path that other callers keep.

#include "core/database/pg_rows.h"
#include "features/product/controllers/product_controller.h"
#include "features/product/controllers/product_sql.h"
#include "features/product/models/row_reading.h"
#include "features/product/utils/product_notes_barcodes.h"
#include "catalogue_test_support.h"

#include <stdexcept>

namespace {

// Checks that products read from result rows by Product::fromRow with a RowReader equal the ones
// the map path builds, using productFromRow, levelFromRow and ProductVariant::fromMap, by
// comparing their toMap output. The fixture adds two depots and stores products through
// ProductController. It then reads them back by id, as full lists, by text search and by barcode,
// with most calls scoped to the main depot through loadedDepots and scopeOf. readOne runs the
// controller's own column list with chosen columns swapped for SQL expressions, so single values
// can be fed to the row reader to see which kinds it accepts and which it refuses. Search results
// are compared through names, which keeps the returned order.
QStringList names(const QList<Product>& products)
{
    QStringList out;
    for (const Product& p : products) out << p.name;
    return out;
}

// The product column list of one product with some columns replaced by
// other expressions (each replacement names its column itself).
QString productRowSql(const QList<QPair<QString, QString>>& replaced)
{
    QString columns = productsql::columns(productsql::kDepotStock);
    // Each pair swaps a column reference inside the generated list. For example,
    // "p.daily_price_update" becomes "true AS daily_price_update", so the result still carries the
    // column name the reader looks up.
    for (const auto& [column, expression] : replaced) columns.replace(column, expression);
    // The join fixes depot 1, so the stock read comes from that depot's product_depot_stock row.
    return QStringLiteral("SELECT %1 FROM products p LEFT JOIN product_depot_stock pds "
                          "ON p.id = pds.product_id AND pds.depot_id = 1 WHERE p.id = @id").arg(columns);
}

}  // namespace

class ProductReadsTest : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        mainDepot = insertDepot("Main");
        otherDepot = insertDepot("Annex");
    }

    // The depot argument goes straight to addProduct; the tests pass a depot so the product's
    // stock is stored for it and read back later.
    qint64 add(Product p, std::optional<qint64> depot = std::nullopt) { return controller.addProduct(p, depot); }

    Product readOne(qint64 id, const QList<QPair<QString, QString>>& replaced)
    {
        const PgRows rows = connection()->query(productRowSql(replaced), {{"id", id}});
        // A missing id throws here, so a test can never pass on a default-built product.
        if (rows.isEmpty()) throw std::runtime_error("no row");
        RowReader reader;
        // Columns::of works out the column positions from the result, and fromRow reads the first
        // row by them. The refusals tested later are expected to surface from this call as
        // invalid_argument.
        return Product::fromRow(rows[0], Product::Columns::of(rows), reader);
    }

    ProductController controller;
    qint64 mainDepot = 0;
    qint64 otherDepot = 0;
};

TEST_F(ProductReadsTest, RowsBecomeTheSameProductsAsTheirMaps)
{
    // The product exercises each kind of column: a nullable reference, a timestamp with 120 ms,
    // tags, notes carrying an alternative code, unit and flags, and a variant with fractional
    // stock, price and an image.
    Product p = makeProduct("Café", "C1", 4, {6, 12});
    p.reference = std::nullopt;
    p.description = "Moulu";
    p.expiryDate = QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59, 120));
    p.tags = QStringList{"promo", "Favorable"};
    p.notes = ProductNotesBarcodes::compose({"ALT-1"}, {}, "Fragile");
    p.unitType = "kg";
    p.dailyPriceUpdate = true;
    p.isWeighted = true;
    p.ttcPrice = 119.5;
    p.marginAmount = 20;
    ProductVariant v;
    v.variantType = "Taille";
    v.variantValue = "250g";
    v.barcode = "C1-250";
    v.stockQuantity = 2.5;
    v.price = 60;
    v.imagePaths = QStringList{"a.png"};
    p.variants << v;
    const qint64 id = add(p, mainDepot);
    // The stored image list has blank pieces and leading spaces. The check on imagePaths shows
    // empty pieces dropped and spaces kept. ttc_price is set NULL to show it reads as 0.
    sql("UPDATE products SET image_paths = ', a.png, , b.png', ttc_price = NULL WHERE id = @id", {{"id", id}});
    // Every level 2 loses its price, code and purchase price, and this product is the only one
    // stored. Both paths must then agree that price and barcode stay invalid while purchasePrice
    // reads as 0.
    sql("UPDATE collisage_levels SET price = NULL, barcode = NULL, purchase_price = NULL WHERE level = 2");

    const QueryResult asMaps = sql(productRowSql({}), {{"id", id}});
    ASSERT_EQ(asMaps.size(), 1);
    // The reference product is built by hand from the map path: levels in level order and variants
    // as their rows come. The by-id read and the list read are both compared with it.
    Product expected = ProductController::productFromRow(asMaps.first());
    for (const QVariantMap& row : sql("SELECT level, group_name, unit_type, quantity_per_group, barcode, price, "
                                      "purchase_price FROM collisage_levels WHERE product_id = @id ORDER BY level",
                                      {{"id", id}}).rows)
        expected.collisage << ProductController::levelFromRow(row);
    for (const QVariantMap& row : sql("SELECT * FROM product_variants WHERE product_id = @id", {{"id", id}}).rows)
        expected.variants << ProductVariant::fromMap(row);

    auto depots = loadedDepots(mainDepot);
    const auto byId = controller.getProductById(id, scopeOf(depots.get()));
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->toMap(), expected.toMap());
    EXPECT_EQ(byId->imagePaths, QStringList({" a.png", " b.png"}));
    EXPECT_EQ(byId->ttcPrice, 0);
    EXPECT_FALSE(byId->reference.has_value());
    // The expiry keeps its milliseconds through the row path.
    EXPECT_EQ(byId->expiryDate, p.expiryDate);
    ASSERT_EQ(byId->collisage.size(), 2);
    EXPECT_FALSE(byId->collisage[1].value("price").isValid());
    EXPECT_FALSE(byId->collisage[1].value("barcode").isValid());
    EXPECT_EQ(byId->collisage[1].value("purchasePrice").toDouble(), 0);

    // The list read fills levels and variants for all listed products together and must give the
    // same product as the single read.
    const auto all = controller.getAllProducts(scopeOf(depots.get()), false);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first().toMap(), expected.toMap());
}

TEST_F(ProductReadsTest, RowReadingRulesAndRefusals)
{
    const qint64 id = add(makeProduct("Thé", "T1", 3), mainDepot);
    // daily_price_update: a boolean as it is, an integer true only when 1.
    const struct { const char* expression; bool expected; } daily[] = {
        {"true", true}, {"false", false}, {"1", true}, {"0", false}, {"2", false}, {"NULL::int", false},
    };
    // Each expression replaces the column for one read of the same stored product, so one row
    // covers every case.
    for (const auto& c : daily) {
        const Product p = readOne(id, {{"p.daily_price_update", QString("%1 AS daily_price_update").arg(c.expression)}});
        EXPECT_EQ(p.dailyPriceUpdate, c.expected) << c.expression;
    }
    // The raw-material and sellable flags read loose values like parseBool.
    const struct { const char* expression; bool raw; bool sellable; } flags[] = {
        {"NULL::boolean", false, true}, {"'T'", true, true}, {"' 0 '", false, false},
        {"'yes'", false, true}, {"7", true, true}, {"0", false, false},
    };
    // Both flags get the same expression. NULL and the unrecognised 'yes' give raw false and
    // sellable true. ' 0 ' reads as false and 7 as true.
    for (const auto& c : flags) {
        const Product p = readOne(id, {{"p.is_matiere_premiere", QString("%1 AS is_matiere_premiere").arg(c.expression)},
                                       {"p.is_sallable", QString("%1 AS is_sallable").arg(c.expression)}});
        EXPECT_EQ(p.isMatierePremiere, c.raw) << c.expression;
        EXPECT_EQ(p.isSallable, c.sellable) << c.expression;
    }
    // These columns have fallbacks for NULL: is_active reads true, unit_type empty and
    // margin_amount 0.
    const Product loose = readOne(id, {{"p.is_active", "NULL::boolean AS is_active"},
                                       {"p.unit_type", "NULL::text AS unit_type"},
                                       {"p.margin_amount", "NULL::float8 AS margin_amount"}});
    EXPECT_TRUE(loose.isActive);
    EXPECT_TRUE(loose.unitType.isEmpty());
    EXPECT_EQ(loose.marginAmount, 0);
    // Stock is not replaced and still comes from the depot join: the 3 given at add.
    EXPECT_EQ(loose.stockQuantity, 3);

    // A NULL where a value is required, or a value of another kind, fails.
    for (const auto& [column, expression] : QList<QPair<QString, QString>>{
             {"p.purchase_price", "NULL::float8 AS purchase_price"},
             {"p.category_id", "NULL::int AS category_id"},
             {"p.creation_date", "NULL::timestamp AS creation_date"},
             {"p.is_weighted", "NULL::boolean AS is_weighted"},
             {"p.selling_price", "'12' AS selling_price"},
             {"p.is_discounted", "1 AS is_discounted"},
             {"p.last_update", "'soon'::text AS last_update"}})
        EXPECT_THROW(readOne(id, {{column, expression}}), std::invalid_argument) << expression.toStdString();
}

TEST_F(ProductReadsTest, ListsGetTheirOwnLevelsAndVariants)
{
    auto depots = loadedDepots(mainDepot);
    QList<qint64> ids;
    for (int n = 0; n < 4; ++n) {
        // Odd n get three levels and even n none, and product n gets n variants. So P0 has
        // neither, and P3 has three levels and three variants.
        Product p = makeProduct(QString("P%1").arg(n), QString("B%1").arg(n), n, n % 2 ? QList<double>{6, 4, 2} : QList<double>{});
        for (int k = 0; k < n; ++k) {
            ProductVariant v;
            v.variantValue = QString("V%1-%2").arg(n).arg(k);
            v.barcode = v.variantValue;
            p.variants << v;
        }
        ids << add(p, mainDepot);
    }
    const auto all = controller.getAllProducts(scopeOf(depots.get()), false);
    // The list comes back in the reverse of insertion order, P3 first.
    ASSERT_EQ(names(all), QStringList({"P3", "P2", "P1", "P0"}));
    for (const Product& p : all) {
        // The number is taken back from the name, so each product is checked against what it was
        // given whatever its position.
        const int n = p.name.mid(1).toInt();
        ASSERT_EQ(p.collisage.size(), n % 2 ? 3 : 0) << n;
        // Levels come back numbered 1 to 3 in order, and each variant carries its own product's
        // id. This shows rows fetched for the whole list are not mixed between products.
        for (int k = 0; k < p.collisage.size(); ++k) EXPECT_EQ(p.collisage[k]["level"].toInt(), k + 1);
        ASSERT_EQ(p.variants.size(), n) << n;
        for (const ProductVariant& v : p.variants) {
            EXPECT_EQ(v.productId, p.id);
            EXPECT_TRUE(v.variantValue.startsWith(QString("V%1-").arg(n)));
        }
    }
    // All four were added active, so the inactive list stays empty.
    EXPECT_TRUE(controller.getInactiveProducts().isEmpty());
}

TEST_F(ProductReadsTest, SearchFindsThroughEveryTableOnceInNameOrder)
{
    auto depots = loadedDepots(mainDepot);
    Product byName = makeProduct("Lait entier", "L1", 1);
    add(byName, mainDepot);
    Product byLevel = makeProduct("Biscuit", "B1", 1, {6});
    // Biscuit's name lacks the word; only its level's group name holds it.
    byLevel.collisage[0]["groupName"] = "Pack lait";
    add(byLevel, mainDepot);
    Product byVariant = makeProduct("Yaourt", "Y1", 1);
    ProductVariant v;
    v.variantValue = "Au lait";
    v.barcode = "YV-1";
    byVariant.variants << v;
    add(byVariant, mainDepot);
    // Found by its own name, its level's name and its variant: listed once.
    Product everywhere = makeProduct("Chocolat au lait", "CH1", 1, {12});
    everywhere.collisage[0]["groupName"] = "Carton lait";
    // The same variant, value "Au lait" and code YV-1, is reused here, so a search by that code
    // must find two products.
    everywhere.variants << v;
    add(everywhere, mainDepot);
    Product byNotes = makeProduct("Zeste", "Z1", 1);
    byNotes.notes = ProductNotesBarcodes::compose({"LAIT-77"}, {}, "");
    add(byNotes, mainDepot);
    // Its name matches, but it is stocked in the other depot, so the scoped searches leave it out.
    add(makeProduct("Lait ailleurs", "LA", 1), otherDepot);

    const QStringList found = names(controller.searchProducts("LAIT", scopeOf(depots.get()), 100));
    // Upper-case input finds lower-case text. The five hits come in name order, and Chocolat au
    // lait appears once although its name, level and variant all match.
    EXPECT_EQ(found, QStringList({"Biscuit", "Chocolat au lait", "Lait entier", "Yaourt", "Zeste"}));
    // A limit of 2 keeps the first two names of that same order.
    EXPECT_EQ(names(controller.searchProducts("lait", scopeOf(depots.get()), 2)), QStringList({"Biscuit", "Chocolat au lait"}));
    // With false as the fourth argument the count becomes 6, so the product from the other depot
    // joins the five.
    EXPECT_EQ(controller.searchProducts("lait", scopeOf(depots.get()), 100, false).size(), 6);
    EXPECT_EQ(names(controller.searchProducts("yv-1", scopeOf(depots.get()), 100)), QStringList({"Chocolat au lait", "Yaourt"}));
    EXPECT_EQ(names(controller.searchProducts("B1-L1", scopeOf(depots.get()), 100)), QStringList({"Biscuit"}));
    // B1-L1 and SKU-Z1 are not set in this test; makeProduct derives them from the barcodes B1 and
    // Z1. Search finds each on its one product.
    EXPECT_EQ(names(controller.searchProducts("SKU-Z1", scopeOf(depots.get()), 100)), QStringList({"Zeste"}));
    EXPECT_TRUE(controller.searchProducts("introuvable", scopeOf(depots.get()), 100).isEmpty());

    const auto chocolate = controller.searchProducts("chocolat", scopeOf(depots.get()), 100);
    ASSERT_EQ(chocolate.size(), 1);
    // A found product comes with its level, its variant and its main-depot stock of 1.
    EXPECT_EQ(chocolate.first().collisage.size(), 1);
    EXPECT_EQ(chocolate.first().variants.size(), 1);
    EXPECT_EQ(chocolate.first().stockQuantity, 1);
}

TEST_F(ProductReadsTest, BarcodeLookupTakesNotesCodesWholeAndPatternCharactersLiterally)
{
    auto depots = loadedDepots(mainDepot);
    Product a = makeProduct("Alpha", "A-1", 5);
    // The product codes contain LIKE pattern characters and a backslash, and PK_1 is filed under
    // level 1.
    a.notes = ProductNotesBarcodes::compose({"50%_OFF", "X\\Y"}, {{1, {"PK_1"}}}, "");
    const qint64 alpha = add(a, mainDepot);
    Product b = makeProduct("Beta", "B-1", 2);
    // Beta carries similar text only as free notes, outside any code section.
    b.notes = "commande 50%_OFFERT";
    add(b, mainDepot);

    // Product codes answer with level 0 and a level code with its level number. Each hit also
    // carries the main-depot stock of 5.
    const struct { const char* code; int level; } hits[] = {{"50%_OFF", 0}, {"X\\Y", 0}, {"PK_1", 1}};
    for (const auto& hit : hits) {
        const auto match = ProductController::getProductByBarcode(hit.code, scopeOf(depots.get()));
        ASSERT_TRUE(match) << hit.code;
        EXPECT_EQ(match->product.id, alpha) << hit.code;
        EXPECT_EQ(match->level, hit.level) << hit.code;
        EXPECT_EQ(match->product.stockQuantity, 5) << hit.code;
    }
    // Each miss would match under prefix or pattern rules. 50% is a prefix. 50__OFF and PKX1 would
    // need _ to match any character, X is only part of X\Y, and a lone % or _ would be a wildcard.
    // 50%_OFFERT sits in Beta's free text. So lookup matches whole codes from the code sections
    // only.
    for (const char* miss : {"50%", "50__OFF", "PKX1", "X", "%", "_", "50%_OFFERT"})
        EXPECT_FALSE(ProductController::getProductByBarcode(miss, scopeOf(depots.get()))) << miss;
}
