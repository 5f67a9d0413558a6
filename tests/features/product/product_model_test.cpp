/*
 * Tests the Product and Category models: reading from and writing to value maps, the rules for
 * loosely typed map values, the conversion of packaging levels to pieces, the favourite tag,
 * generated references and articles, and the copying of product images into the product images
 * folder. Product tests need no database; the image test writes real files into
 * FileUtils::productImagesDir().
 */
#include "core/utils/file_utils.h"
#include "features/product/models/category.h"
#include "features/product/models/product.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(ProductModel, EmptyMapGivesDefaults)
{
    // One second of slack so that dates set to the current time inside fromMap still compare as
    // not earlier.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const Product p = Product::fromMap({});
    EXPECT_EQ(p.id, -1);
    EXPECT_EQ(p.categoryId, 0);
    EXPECT_EQ(p.unitType, "piece");
    EXPECT_TRUE(p.name.isEmpty());
    EXPECT_FALSE(p.reference.has_value());
    EXPECT_FALSE(p.expiryDate.has_value());
    EXPECT_EQ(p.stockQuantity, 0);
    EXPECT_TRUE(p.isActive);
    EXPECT_TRUE(p.isSallable);
    EXPECT_FALSE(p.isMatierePremiere);
    EXPECT_GE(p.creationDate, before);
    EXPECT_GE(p.lastUpdate, before);
    EXPECT_TRUE(p.imagePaths.isEmpty() && p.tags.isEmpty() && p.collisage.isEmpty() && p.variants.isEmpty());
}

TEST(ProductModel, ReadingRules)
{
    // Image paths are split on commas, and empty or blank pieces are dropped, but the kept pieces
    // are not trimmed: " b.png" keeps its space. Dates are read with either a 'T' or a space
    // between date and time.
    const Product p = Product::fromMap({
        {"image_paths", ",a.png, , b.png"},
        {"stock_quantity", "12.5"},
        {"created_at", "2024-03-01T10:00:00"},
        {"updated_at", "2024-03-02 11:30:00"},
        {"is_matiere_premiere", "T"},
        {"is_sallable", " 0 "},
    });
    EXPECT_EQ(p.imagePaths, QStringList({"a.png", " b.png"}));
    EXPECT_DOUBLE_EQ(p.stockQuantity, 12.5);
    EXPECT_EQ(p.creationDate, QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    EXPECT_EQ(p.lastUpdate, QDateTime(QDate(2024, 3, 2), QTime(11, 30)));
    EXPECT_TRUE(p.isMatierePremiere);
    EXPECT_FALSE(p.isSallable);
    // An unparsable stock reads as 0, while string values for selling_price or is_weighted are
    // refused with invalid_argument.
    EXPECT_EQ(Product::fromMap({{"stock_quantity", "abc"}}).stockQuantity, 0);
    EXPECT_THROW(Product::fromMap({{"selling_price", "12"}}), std::invalid_argument);
    EXPECT_THROW(Product::fromMap({{"is_weighted", "true"}}), std::invalid_argument);
}

TEST(ProductModel, ToMapReadsBack)
{
    Product p;
    p.id = 7;
    p.name = "Lait";
    p.reference = "PRD-1";
    // The milliseconds (600) have to survive the trip through the map.
    p.expiryDate = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 600));
    p.tags = {"promo", "Favorable"};
    p.imagePaths = {"/x/1.png"};
    p.collisage << QVariantMap{{"level", 1}, {"quantityPerGroup", 6.0}};
    ProductVariant v;
    v.id = 3;
    v.productId = 7;
    v.variantValue = "L";
    v.createdAt = v.lastUpdate = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    p.variants << v;
    p.ttcPrice = 119;
    p.isSallable = false;
    const QVariantMap map = p.toMap();
    // toMap writes 36 keys, and reading it back and writing again gives the same map, variants
    // included.
    EXPECT_EQ(map.size(), 36);
    const Product back = Product::fromMap(map);
    EXPECT_EQ(back.toMap(), map);
    EXPECT_EQ(back.variants.first(), v);
}

TEST(ProductModel, ParseBool)
{
    // A string is trimmed before it is read, so " 0 " counts as false even with the default set to
    // true. An unknown word such as "yes" takes the default, any nonzero number is true, and a
    // null value is false.
    EXPECT_TRUE(Product::parseBool(QString("T")));
    EXPECT_FALSE(Product::parseBool(QString(" 0 "), true));
    EXPECT_TRUE(Product::parseBool(QString("yes"), true));
    EXPECT_FALSE(Product::parseBool(QString("yes")));
    EXPECT_TRUE(Product::parseBool(2.5, true));
    EXPECT_TRUE(Product::parseBool(7));
    EXPECT_FALSE(Product::parseBool(QVariant()));
}

TEST(ProductModel, ConvertToPiecesMultipliesTheLevels)
{
    Product p;
    // With no packaging levels the quantity comes back unchanged.
    EXPECT_EQ(p.convertToPieces(2, 3), 3);
    p.collisage << QVariantMap{{"level", 1}, {"quantityPerGroup", 6}}
                << QVariantMap{{"level", 2}, {"quantityPerGroup", "x"}};
    // Level 1 multiplies 3 by 6 to give 18; the level-2 factor "x" does not parse and leaves that
    // result as it is.
    EXPECT_EQ(p.convertToPieces(2, 3), 18);
    EXPECT_EQ(p.convertToPieces(0, 3), 3);
    p.collisage[0]["quantityPerGroup"] = 10;
    p.collisage[1]["quantityPerGroup"] = 12;
    // Level 2 multiplies through both levels: 2 × 10 × 12 = 240.
    EXPECT_EQ(p.convertToPieces(2, 2), 240);
    p.isWeighted = true;
    // A weighted product keeps its quantity as it is at any level.
    EXPECT_EQ(p.stockPieces(2, 1.5), 1.5);
}

TEST(ProductModel, FavouritesAndReference)
{
    Product p;
    // The tag is found whatever its case and surrounding spaces.
    p.tags = {"promo", "  FAVORABLE "};
    EXPECT_TRUE(p.isFavorable());
    // Toggling removes the matching tag and returns false; toggling again appends "Favorable" and
    // returns true.
    EXPECT_FALSE(p.toggleFavorableTag());
    EXPECT_EQ(p.tags, QStringList({"promo"}));
    EXPECT_TRUE(p.toggleFavorableTag());
    EXPECT_EQ(p.tags, QStringList({"promo", "Favorable"}));
    const QString ref = Product::generateUniqueReference();
    EXPECT_EQ(ref.size(), 17);
    EXPECT_TRUE(ref.startsWith("PRD-"));
    // An article is an unsaved product (id -1) whose description is the amount followed by the
    // currency code.
    const Product article = Product::article("DZD-500", 500);
    EXPECT_EQ(article.id, -1);
    EXPECT_EQ(article.description, "500 DZD");
    EXPECT_EQ(article.sellingPrice, 500);
}

TEST(ProductModel, SaveImagesKeepsAddressesAndDropsStaleFiles)
{
    QTemporaryDir picked;
    const QString local = picked.filePath("photo.png");
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("png");
    f.close();
    QDir().mkpath(FileUtils::productImagesDir());
    // A file named for product 41 that the new image list will not keep, so saveImages must remove
    // it.
    const QString stale = QDir(FileUtils::productImagesDir()).filePath("41_1.png");
    QFile s(stale);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.close();

    Product p;
    p.id = 41;
    // A web address is stored as it is, while the local file is copied into the images folder and
    // the copy's path is stored.
    p.saveImages({"https://img.example/a.jpg", local});
    ASSERT_EQ(p.imagePaths.size(), 2);
    EXPECT_EQ(p.imagePaths.first(), "https://img.example/a.jpg");
    EXPECT_TRUE(QFile::exists(p.imagePaths.last()));
    EXPECT_FALSE(QFile::exists(stale));
    // Saving again keeps the stored copy as it is.
    const QStringList saved = p.imagePaths;
    p.saveImages(saved);
    EXPECT_EQ(p.imagePaths, saved);

    // A failed copy undoes the copies of the call and keeps the list.
    EXPECT_THROW(p.saveImages({local, picked.filePath("missing.png")}), std::runtime_error);
    EXPECT_EQ(p.imagePaths, saved);
    // Only the copy made by the earlier save remains in the folder.
    EXPECT_EQ(FileUtils::getProductImages("41").size(), 1);

    p.deleteAllImages();
    EXPECT_TRUE(p.imagePaths.isEmpty());
    EXPECT_TRUE(FileUtils::getProductImages("41").isEmpty());
}

TEST(CategoryModel, Maps)
{
    const Category c = Category::fromMap({{"id", 3}, {"name", "Fruits"}, {"description", ""}, {"is_active", true}});
    EXPECT_FALSE(c.imagePath.has_value());
    // An empty description survives the map round trip, but a map without a description key is
    // refused.
    EXPECT_EQ(Category::fromMap(c.toMap()), c);
    EXPECT_THROW(Category::fromMap({{"id", 3}, {"name", "x"}, {"is_active", true}}), std::invalid_argument);
}
