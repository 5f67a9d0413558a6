#pragma once

#include "features/product/controllers/product_controller.h"
#include "features/product/providers/product_list_model.h"

#include <QFuture>
#include <QObject>
#include <optional>

class DepotProvider;

// The product catalogue as the screens see them: the list last loaded (an
// item model), a loading flag, the last error text and the product last
// fetched by id.
//
// Every read and write runs on a worker thread with that thread's own
// connection; the warehouse scope is taken on the calling thread first.
// Results are applied on the holder's thread, then changed() is emitted. Of
// overlapping loads the one asked for last decides the list. Loads never
// fail (their failure ends in error()); writes keep the error text and fail
// their future with it. A write puts its change into the one row it touches
// at once, then reloads the list in the background without raising the
// loading flag, so the list stays on screen meanwhile.
class ProductProvider : public QObject
{
    Q_OBJECT

public:
    explicit ProductProvider(QObject* parent = nullptr);

    ProductListModel* model() { return &model_; }
    const QList<Product>& products() const { return model_.products(); }
    const std::optional<Product>& selectedProduct() const { return selectedProduct_; }
    // A visible load or a write is running.
    bool isLoading() const { return visibleLoad_ || writesRunning_ > 0; }
    const std::optional<QString>& error() const { return error_; }
    bool allDepots() const { return allDepots_; }
    // The list holds only the first rows of a long load still running; the
    // rest are appended once read.
    bool isPartial() const { return partial_; }
    // The rows held are those of the load asked for last (its first rows
    // while it runs, or the same list read before).
    bool showsRequestedList() const { return shown_ == requested_; }
    ProductController& controller() { return controller_; }

    // Loads. The futures finish once the answer is applied, or dropped for
    // a newer load.
    QFuture<void> loadProducts(const DepotProvider* context, std::optional<bool> allDepots = std::nullopt);
    QFuture<void> loadDZDProducts(qint64 depotId, int limit = 50, bool skipOutOfStock = false);
    QFuture<void> searchProducts(const DepotProvider* context, const QString& query, bool depotCatalogueOnly = true);
    QFuture<void> getProductByCategory(const DepotProvider* context, qint64 categoryId);

    // Single reads.
    QFuture<std::optional<Product>> getProductById(const DepotProvider* context, qint64 id);
    static QFuture<std::optional<Product>> getProductByBarcode(const DepotProvider* context, const QString& barcode);
    QFuture<QList<Product>> getDailyPriceUpdateProducts(const DepotProvider* context);
    // The same count, from a plain scope; a failure counts none.
    static QFuture<qsizetype> countDailyPriceUpdateProducts(const DepotScope& scope);
    std::optional<QString> getCachedProductName(qint64 id) const;
    QFuture<QList<Product>> fetchInactiveProducts();

    // The product performance rows of the period (ProductController::getProductPerformance).
    static QFuture<QList<QVariantMap>> loadProductPerformance(const QDateTime& start, const QDateTime& end);

    // Writes.
    QFuture<qint64> addProduct(const DepotProvider* context, const Product& product);
    QFuture<void> updateProduct(const DepotProvider* context, const Product& product);
    // A product that other rows still refer to is deactivated instead; the
    // future answers true when the product was deleted, false when it was
    // only deactivated.
    QFuture<bool> deleteProduct(const DepotProvider* context, qint64 id);
    QFuture<void> reactivateProduct(const DepotProvider* context, const Product& product);
    // The new favourite state; the listed row takes the new tags.
    QFuture<bool> toggleFavorable(const DepotProvider* context, const Product& product);

    // Stock of one product in one warehouse; quantities count units of `level`.
    QFuture<void> adjustStock(const DepotProvider* context, qint64 productId, const QString& changeType,
                              const QString& description, qint64 depotId, double quantity, int level = 0);
    QFuture<void> setDepotStock(const DepotProvider* context, qint64 productId, qint64 depotId, double quantity,
                                int level = 0);
    QFuture<void> transferStock(const DepotProvider* context, qint64 fromDepotId, int level, qint64 productId,
                                double quantity, qint64 toDepotId, std::optional<qint64> userId);
    // The stock in units of `level`; nothing when the warehouse has no row.
    QFuture<std::optional<double>> getStock(qint64 productId, qint64 depotId, int level);
    QFuture<QList<QVariantMap>> getStockHistory(qint64 productId, qint64 depotId);

signals:
    void changed();

private:
    // What the list holds, so that a write reloads the same list.
    struct ListQuery
    {
        enum Kind { none, all, depot, search, category } kind = none;
        qint64 depotId = 0;
        int limit = 50;
        bool skipOutOfStock = false;
        bool allDepots = false;

        bool operator==(const ListQuery&) const = default;
    };

    template <typename F>
    QFuture<void> runLoad(const ListQuery& query, bool clearError, bool visible, F&& fetch);
    // A long list: its first rows are read at the same time and shown while
    // the whole list loads, unless the same list is already shown.
    template <typename P, typename F>
    QFuture<void> runPagedLoad(const ListQuery& query, P&& firstRows, F&& fetch);
    void beginWrite();
    void endWrite();
    // The quiet reloads that follow a write.
    void reloadProducts(const DepotScope& scope);
    void reloadDepotProducts(qint64 depotId);
    bool showsDepot(qint64 depotId) const;

    ProductController controller_;
    ProductListModel model_;
    std::optional<Product> selectedProduct_;
    std::optional<QString> error_;
    bool allDepots_ = false;
    ListQuery shown_;
    ListQuery requested_;
    bool partial_ = false;
    quint64 loadTicket_ = 0;
    quint64 finishedTicket_ = 0;
    bool visibleLoad_ = false;
    int writesRunning_ = 0;
};
