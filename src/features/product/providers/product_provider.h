#pragma once

#include "features/product/controllers/product_controller.h"

#include <QFuture>
#include <QObject>
#include <optional>

class DepotProvider;

// The product catalogue as the screens see it: the list last loaded, a
// loading flag, the last error text and the product last fetched by id. Loads
// never throw (their failure ends in error()); writes keep the error text and
// throw it on. A load asked for while another load or a write runs is dropped.
class ProductProvider : public QObject
{
    Q_OBJECT

public:
    explicit ProductProvider(QObject* parent = nullptr);

    const QList<Product>& products() const { return products_; }
    const std::optional<Product>& selectedProduct() const { return selectedProduct_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& error() const { return error_; }
    bool allDepots() const { return allDepots_; }
    ProductController& controller() { return controller_; }

    // Loads.
    void loadProducts(const DepotProvider* context, std::optional<bool> allDepots = std::nullopt);
    void loadDZDProducts(qint64 depotId, int limit = 50, bool skipOutOfStock = false);
    void searchProducts(const DepotProvider* context, const QString& query, bool depotCatalogueOnly = true);
    void getProductByCategory(const DepotProvider* context, qint64 categoryId);

    // Single reads.
    std::optional<Product> getProductById(const DepotProvider* context, qint64 id);
    static std::optional<Product> getProductByBarcode(const DepotProvider* context, const QString& barcode);
    QList<Product> getDailyPriceUpdateProducts(const DepotProvider* context);
    // The same count, asked on a worker; a failure counts none.
    static QFuture<qsizetype> countDailyPriceUpdateProducts(const DepotScope& scope);
    std::optional<QString> getCachedProductName(qint64 id) const;
    QList<Product> fetchInactiveProducts();

    // Writes.
    qint64 addProduct(const DepotProvider* context, Product& product);
    void updateProduct(const DepotProvider* context, const Product& product);
    // A product that other rows still refer to is deactivated instead.
    void deleteProduct(const DepotProvider* context, qint64 id);
    void reactivateProduct(const DepotProvider* context, Product& product);
    bool toggleFavorable(const DepotProvider* context, Product& product);

    // Stock of one product in one warehouse; quantities count units of `level`.
    void adjustStock(const DepotProvider* context, qint64 productId, const QString& changeType,
                     const QString& description, qint64 depotId, double quantity, int level = 0);
    void setDepotStock(const DepotProvider* context, qint64 productId, qint64 depotId, double quantity,
                       int level = 0);
    void transferStock(const DepotProvider* context, qint64 fromDepotId, int level, qint64 productId,
                       double quantity, qint64 toDepotId, std::optional<qint64> userId);
    // The stock in units of `level`; nothing when the warehouse has no row.
    std::optional<double> getStock(qint64 productId, qint64 depotId, int level);
    QList<QVariantMap> getStockHistory(qint64 productId, qint64 depotId);

signals:
    void changed();

private:
    template <typename F>
    void runLoad(bool clearError, F&& fetch);
    template <typename F>
    auto runWrite(F&& work) -> decltype(work());
    // The reloads that belong to a write: they run although the write holds
    // the loading flag, and a failure only ends in error().
    void reloadProducts(const DepotProvider* context);
    // The update and its audit entry, without the loading frame.
    void saveProduct(const DepotProvider* context, const Product& product);
    void reloadDepotProducts(qint64 depotId);

    ProductController controller_;
    QList<Product> products_;
    std::optional<Product> selectedProduct_;
    bool isLoading_ = false;
    std::optional<QString> error_;
    bool allDepots_ = false;
};
