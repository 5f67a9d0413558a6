#pragma once

#include "features/product/models/product.h"

#include <QList>
#include <QDateTime>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "core/models/depot_scope.h"
class PgConnection;
class PgRows;

// What a scanned or typed code stands for: the product, the packaging level
// (0 for the product's own codes and its variants' codes) and, for a
// variant's code, the variant.
struct BarcodeMatch
{
    Product product;
    int level = 0;
    std::optional<qint64> variantId;
};

// The product SQL of the desktop installation. The `context` arguments are
// the warehouse state holder from which the working warehouse is taken (its
// current warehouse, else its main one); reads that need one fail when it has
// no warehouse at all.
class ProductController
{
public:
    static std::shared_ptr<PgConnection> getConnection();

    // Reads.
    // With a limit, only that many of the first products of the list.
    // The leading products of the period by revenue (at most 20), over the
    // lines of every transaction dated within it, each with its share of
    // the revenue and its margin.
    static QList<QVariantMap> getProductPerformance(const QDateTime& start, const QDateTime& end);
    QList<Product> getAllProducts(const DepotScope& context, bool dailyPriceUpdate, bool allDepots = false,
                                  std::optional<int> limit = std::nullopt);
    QList<Product> getProductsForDepot(qint64 depotId, int limit, bool skipOutOfStock);
    // `ctx` is an open transaction of the caller; without `context` the
    // product's stock reads 0.
    std::optional<Product> getProductById(qint64 id, const DepotScope& context = {},
                                          PgConnection* ctx = nullptr);
    QList<Product> getProductsByCategory(qint64 categoryId, const DepotScope& context);
    QList<Product> getInactiveProducts();

    // Writes; each runs in one transaction and mirrors after the commit.
    qint64 addProduct(Product& product, std::optional<qint64> depotId);
    void updateProduct(const DepotScope& context, const Product& product);
    void deleteProduct(const DepotScope& context, qint64 id);
    // Replaces the warehouse's stock with `quantity` counted in `level`.
    void setDepotStock(const DepotScope& context, qint64 productId, qint64 depotId, double quantity,
                       int level = 0);
    // Adds `quantity` counted in `level` to the warehouse's stock, or removes
    // it for "adjustment_remove" and "SALE", and records the change; refuses a
    // result below 0. The stock state holder's adjustment runs through it.
    void adjustStock(qint64 productId, const QString& changeType, const QString& description, qint64 depotId,
                     double quantity, int level = 0);
    // Every stock write takes the product row first, so that writers of one
    // product queue on it instead of deadlocking on its warehouse rows (the
    // total's trigger takes the product row after a warehouse row). Reads
    // only what the quantity conversion needs: the weighed flag and the level
    // factors in level order. None when the product does not exist.
    static std::optional<Product> lockForStockWrite(PgConnection& c, qint64 productId);

    // Search and barcode lookup. The search never fails on a statement error
    // (it logs and returns nothing).
    QList<Product> searchProducts(const QString& query, const DepotScope& context, int limit,
                                  bool depotCatalogueOnly = true);
    static std::optional<BarcodeMatch> getProductByBarcode(const QString& barcode, const DepotScope& context);
    // The first of the codes (trimmed, in order) that another product than
    // `exceptProductId` already uses as its barcode, a level's or a
    // variant's barcode, or among the alternative codes of its notes.
    static std::optional<QString> findTakenBarcode(const QStringList& codes,
                                                   std::optional<qint64> exceptProductId = std::nullopt);
    // A free EAN-13 code of the restricted-circulation range (20-29).
    static QString generateUniqueBarcode();

    // Stock history and inventory values.
    QList<QVariantMap> getStockHistory(qint64 productId, qint64 depotId);
    static QVariantMap getCollisageLevel(qint64 productId, int level);
    static QList<QVariantMap> getStockByProductAndDepot(qint64 productId, qint64 depotId);
    QList<QVariantMap> getDepotInventoryValues();
    QList<QVariantMap> getProductInventoryDetails();

    // The id of the working warehouse; throws when there is none.
    static qint64 workingDepotId(const DepotScope& context);
    // A product built from a row of the product column list.
    static Product productFromRow(const QVariantMap& row);
    static QVariantMap levelFromRow(const QVariantMap& row);
    // The text as a LIKE/ILIKE pattern that matches it literally anywhere.
    static QString containsPattern(const QString& text);

private:
    static bool allowAllDepots(const DepotScope& context, bool allDepots);
    static void attachCollisageAndVariants(PgConnection& connection, QList<Product>& products);
    static QList<Product> readProducts(PgConnection& connection, const QString& sql, const QVariantMap& params);
    // The products of a result of the product column list, in row order.
    static QList<Product> productsFromRows(const PgRows& rows);
    // The first product of a result with its levels and variants, read on
    // the same connection; nothing when the result is empty.
    static std::optional<Product> firstWithLevelsAndVariants(PgConnection& connection, const PgRows& rows);
};
