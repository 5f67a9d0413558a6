#include "features/product/providers/product_provider.h"

#include "core/database/database_helper.h"
#include "core/database/sql_error.h"
#include "core/helpers/value_helpers.h"
#include "core/services/audit_service.h"
#include "core/services/online_sync/supabase_crud_mirror.h"
#include "features/depot/controllers/stock_transfer_controller.h"
#include "features/depot/providers/depot_provider.h"

#include <QDebug>
#include <QtConcurrent>
#include <QMetaObject>
#include <stdexcept>

namespace {

QString textOf(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

}  // namespace

ProductProvider::ProductProvider(QObject* parent) : QObject(parent)
{
}

template <typename F>
void ProductProvider::runLoad(bool clearError, F&& fetch)
{
    isLoading_ = true;
    if (clearError) error_.reset();
    emit changed();
    try {
        products_ = fetch();
    } catch (const std::exception& failure) {
        error_ = textOf(failure);
    }
    isLoading_ = false;
    emit changed();
}

template <typename F>
auto ProductProvider::runWrite(F&& work) -> decltype(work())
{
    isLoading_ = true;
    emit changed();
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            isLoading_ = false;
            emit changed();
        } else {
            auto result = work();
            isLoading_ = false;
            emit changed();
            return result;
        }
    } catch (const std::exception& failure) {
        error_ = textOf(failure);
        isLoading_ = false;
        emit changed();
        throw;
    }
}

void ProductProvider::reloadProducts(const DepotProvider* context)
{
    try {
        products_ = controller_.getAllProducts(scopeOf(context), false, allDepots_);
    } catch (const std::exception& failure) {
        error_ = textOf(failure);
    }
}

void ProductProvider::reloadDepotProducts(qint64 depotId)
{
    try {
        products_ = controller_.getProductsForDepot(depotId, 50, false);
    } catch (const std::exception& failure) {
        error_ = textOf(failure);
    }
}

void ProductProvider::loadProducts(const DepotProvider* context, std::optional<bool> allDepots)
{
    if (isLoading_) return;
    if (allDepots) allDepots_ = *allDepots;
    runLoad(true, [&] { return controller_.getAllProducts(scopeOf(context), false, allDepots_); });
}

void ProductProvider::loadDZDProducts(qint64 depotId, int limit, bool skipOutOfStock)
{
    if (isLoading_) return;
    runLoad(true, [&] { return controller_.getProductsForDepot(depotId, limit, skipOutOfStock); });
}

void ProductProvider::searchProducts(const DepotProvider* context, const QString& query, bool depotCatalogueOnly)
{
    if (isLoading_ || query.isEmpty()) return;
    runLoad(false, [&] {
        return controller_.searchProducts(query, scopeOf(context), 100, depotCatalogueOnly && !allDepots_);
    });
}

void ProductProvider::getProductByCategory(const DepotProvider* context, qint64 categoryId)
{
    if (isLoading_) return;
    runLoad(true, [&] { return controller_.getProductsByCategory(categoryId, scopeOf(context)); });
}

std::optional<Product> ProductProvider::getProductById(const DepotProvider* context, qint64 id)
{
    try {
        auto product = controller_.getProductById(id, scopeOf(context));
        if (product) {
            selectedProduct_ = product;
            emit changed();
        }
        return product;
    } catch (const std::exception& failure) {
        qWarning().noquote() << QStringLiteral("Error fetching product %1: %2").arg(id).arg(textOf(failure));
        return std::nullopt;
    }
}

std::optional<Product> ProductProvider::getProductByBarcode(const DepotProvider* context, const QString& barcode)
{
    const auto match = ProductController::getProductByBarcode(barcode, scopeOf(context));
    return match ? std::optional<Product>(match->product) : std::nullopt;
}

QFuture<qsizetype> ProductProvider::countDailyPriceUpdateProducts(const DepotScope& scope)
{
    return QtConcurrent::run([scope]() -> qsizetype {
        try {
            return ProductController().getAllProducts(scope, true).size();
        } catch (const std::exception& failure) {
            qWarning().noquote() << QStringLiteral("Error fetching daily price update products: ") + textOf(failure);
            return 0;
        }
    });
}

QList<Product> ProductProvider::getDailyPriceUpdateProducts(const DepotProvider* context)
{
    try {
        return controller_.getAllProducts(scopeOf(context), true);
    } catch (const std::exception& failure) {
        qWarning().noquote() << QStringLiteral("Error fetching daily price update products: ") + textOf(failure);
        return {};
    }
}

std::optional<QString> ProductProvider::getCachedProductName(qint64 id) const
{
    if (id == -1) return std::nullopt;
    for (const Product& p : products_) {
        if (p.id == id) return p.name;
    }
    return std::nullopt;
}

QList<Product> ProductProvider::fetchInactiveProducts()
{
    isLoading_ = true;
    error_.reset();
    QList<Product> inactive;
    try {
        inactive = controller_.getInactiveProducts();
    } catch (const std::exception& failure) {
        error_ = QStringLiteral("Failed to reactivate Product: ") + textOf(failure);
        emit changed();
        isLoading_ = false;
        emit changed();
        throw;
    }
    isLoading_ = false;
    emit changed();
    return inactive;
}

qint64 ProductProvider::addProduct(const DepotProvider* context, Product& product)
{
    return runWrite([&] {
        const auto selected = context ? context->currentDepot() : std::nullopt;
        const qint64 id = controller_.addProduct(product, selected ? std::optional<qint64>(selected->id)
                                                                   : std::nullopt);
        AuditService::instance().log(QStringLiteral("create"), QStringLiteral("Created product ") + product.name,
                                     QString::number(id), QStringLiteral("product"), product.toMap());
        reloadProducts(context);
        return id;
    });
}

void ProductProvider::saveProduct(const DepotProvider* context, const Product& product)
{
    controller_.updateProduct(scopeOf(context), product);
    AuditService::instance().log(QStringLiteral("update"), QStringLiteral("Updated product ") + product.name,
                                 QString::number(product.id), QStringLiteral("product"), product.toMap());
}

void ProductProvider::updateProduct(const DepotProvider* context, const Product& product)
{
    runWrite([&] {
        saveProduct(context, product);
        reloadProducts(context);
    });
}

void ProductProvider::deleteProduct(const DepotProvider* context, qint64 id)
{
    runWrite([&] {
        try {
            controller_.deleteProduct(scopeOf(context), id);
            AuditService::instance().log(QStringLiteral("delete"), QStringLiteral("Deleted product #%1").arg(id),
                                         QString::number(id), QStringLiteral("product"));
        } catch (const SqlError& error) {
            // Rows that still name the product: keep it, inactive.
            if (!error.isForeignKeyViolation()) throw;
            auto product = getProductById(context, id);
            if (!product) fail(QStringLiteral("Product %1 could not be deactivated: it can no longer be read").arg(id));
            product->isActive = false;
            saveProduct(context, *product);
        }
        reloadProducts(context);
    });
}

void ProductProvider::reactivateProduct(const DepotProvider* context, Product& product)
{
    isLoading_ = true;
    error_.reset();
    emit changed();
    try {
        product.isActive = true;
        controller_.updateProduct(scopeOf(context), product);
        reloadProducts(context);
    } catch (const std::exception& failure) {
        error_ = QStringLiteral("Failed to reactivate Product: ") + textOf(failure);
        emit changed();
        isLoading_ = false;
        emit changed();
        throw;
    }
    isLoading_ = false;
    emit changed();
}

bool ProductProvider::toggleFavorable(const DepotProvider* context, Product& product)
{
    const QStringList tagsBefore = product.tags;
    product.toggleFavorableTag();
    try {
        controller_.updateProduct(scopeOf(context), product);
        const bool now = product.isFavorable();
        AuditService::instance().log(
            QStringLiteral("update"),
            now ? QStringLiteral("Marked product %1 as Favorable").arg(product.name)
                : QStringLiteral("Removed Favorable from product %1").arg(product.name),
            QString::number(product.id), QStringLiteral("product"),
            {{QStringLiteral("tags"), product.tags}});
        for (Product& listed : products_) {
            if (listed.id == product.id) {
                listed = product;
                break;
            }
        }
        emit changed();
        return now;
    } catch (const std::exception& failure) {
        product.tags = tagsBefore;
        error_ = textOf(failure);
        emit changed();
        throw;
    }
}

void ProductProvider::adjustStock(const DepotProvider* context, qint64 productId, const QString& changeType,
                                  const QString& description, qint64 depotId, double quantity, int level)
{
    error_.reset();
    try {
        if (!(quantity > 0)) fail(QStringLiteral("Quantity must be positive"));
        auto connection = DatabaseHelper::getConnection();
        const QVariant historyId = connection->transaction([&](PgConnection& c) {
            const auto product = controller_.getProductById(productId, scopeOf(context), &c);
            if (!product) fail(QStringLiteral("Product %1 not found").arg(productId));
            const double pieces = product->stockPieces(level, quantity);
            const QVariantMap pair{{QStringLiteral("product_id"), productId}, {QStringLiteral("depot_id"), depotId}};
            if (c.execute(QStringLiteral("SELECT 1 FROM product_depot_stock "
                                         "WHERE product_id = @product_id AND depot_id = @depot_id"),
                          pair).isEmpty()) {
                c.execute(QStringLiteral("INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
                                         "VALUES (@product_id, @depot_id, 0)"),
                          pair);
            }
            const bool removal = changeType == QLatin1String("SALE") || changeType == QLatin1String("adjustment_remove");
            const double change = removal ? -pieces : pieces;
            QVariantMap params = pair;
            params.insert(QStringLiteral("stock_change"), change);
            const QueryResult updated = c.execute(
                QStringLiteral("UPDATE product_depot_stock SET quantity = quantity + @stock_change "
                               "WHERE product_id = @product_id AND depot_id = @depot_id RETURNING quantity"),
                params);
            if (updated.isEmpty())
                fail(QStringLiteral("No stock entry for product %1 in depot %2").arg(productId).arg(depotId));
            const double result = updated.scalar().toDouble();
            if (result < 0) {
                fail(QStringLiteral("Insufficient stock for product %1 in depot %2: %3")
                         .arg(productId).arg(depotId).arg(quill::textForm(result)));
            }
            return c.execute(
                QStringLiteral("INSERT INTO stock_history (product_id, change_type, quantity, unit_level, description, "
                               "depot_id, change_date) VALUES (@product_id, @change_type, @quantity, @unit_level, "
                               "@description, @depot_id, @change_date) RETURNING id"),
                {{QStringLiteral("product_id"), productId},
                 {QStringLiteral("change_type"), changeType},
                 {QStringLiteral("quantity"), change},
                 {QStringLiteral("unit_level"), level},
                 {QStringLiteral("description"), description},
                 {QStringLiteral("depot_id"), depotId},
                 {QStringLiteral("change_date"), QDateTime::currentDateTime()}}).scalar();
        });
        SupabaseCrudMirror::instance().mirrorProductDepotStockInBackground(productId, depotId);
        if (!historyId.isNull())
            SupabaseCrudMirror::instance().mirrorLocalRowInBackground(QStringLiteral("stock_history"), historyId.toLongLong());
    } catch (const std::exception& failure) {
        error_ = QStringLiteral("Failed to adjust stock: ") + textOf(failure);
        emit changed();
        throw;
    }
    QMetaObject::invokeMethod(this, [this, depotId] { loadDZDProducts(depotId); }, Qt::QueuedConnection);
}

void ProductProvider::setDepotStock(const DepotProvider* context, qint64 productId, qint64 depotId, double quantity,
                                    int level)
{
    runWrite([&] {
        controller_.setDepotStock(scopeOf(context), productId, depotId, quantity, level);
        error_.reset();
        reloadDepotProducts(depotId);
    });
}

void ProductProvider::transferStock(const DepotProvider* context, qint64 fromDepotId, int level, qint64 productId,
                                    double quantity, qint64 toDepotId, std::optional<qint64> userId)
{
    runWrite([&] {
        StockTransferController().transferStock(scopeOf(context), productId, fromDepotId, toDepotId, userId, quantity, level);
        error_.reset();
        reloadDepotProducts(fromDepotId);
    });
}

std::optional<double> ProductProvider::getStock(qint64 productId, qint64 depotId, int level)
{
    try {
        const QList<QVariantMap> rows = ProductController::getStockByProductAndDepot(productId, depotId);
        if (rows.isEmpty()) return std::nullopt;
        double quantity = quill::d(rows.first().value(QStringLiteral("quantity")));
        if (level > 0) {
            const auto product = controller_.getProductById(productId);
            if (product) quantity /= product->convertToPieces(level, 1.0);
        }
        return quantity;
    } catch (const std::exception& failure) {
        fail(QStringLiteral("Error fetching stock for product %1 in depot %2: %3")
                 .arg(productId).arg(depotId).arg(textOf(failure)));
    }
}

QList<QVariantMap> ProductProvider::getStockHistory(qint64 productId, qint64 depotId)
{
    return controller_.getStockHistory(productId, depotId);
}
