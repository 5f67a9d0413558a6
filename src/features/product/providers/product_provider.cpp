/*
 * Keeps the product list model and the provider's state up to date by running every catalogue read
 * and write on worker threads and applying each answer back on the UI thread. Loads go through
 * runLoad, which gives each request a ticket so that only the newest request's answer reaches the
 * model. runPagedLoad adds a quick first-rows read on a small pool of its own, and its rows are
 * shown until the whole list arrives. Writes bracket their work with a write count, patch the one
 * affected row, log an audit entry and then start a quiet reload. Each continuation checks through
 * a QPointer that the provider still exists before touching it.
 */
#include "features/product/providers/product_provider.h"

#include "core/database/database_helper.h"
#include "core/database/sql_error.h"
#include "core/helpers/value_helpers.h"
#include "core/services/audit_service.h"
#include "core/services/online_sync/supabase_crud_mirror.h"
#include "features/depot/controllers/depot_products_reader.h"
#include "features/depot/controllers/stock_transfer_controller.h"
#include "features/depot/providers/depot_provider.h"
#include "core/utils/worker_task.h"

#include <QPointer>
#include <QDebug>
#include <stdexcept>

namespace {

// The rows shown first of a long list: enough to fill a tall window.
constexpr int kFirstRows = 200;

// The first rows are read on threads of their own: the whole list's read
// may keep every thread of the shared pool busy until it is through.
QThreadPool* firstRowsPool()
{
    // Built on the first call and kept for the rest of the program. With a maximum of two threads,
    // at most two first-rows reads run at once and further ones queue.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return pool;
}

// The exception's message, read as UTF-8.
QString textOf(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// Used inside worker lambdas to fail their future with this text; the message passes through
// std::string.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// The quantity of the warehouse row, read back after a write.
std::optional<double> depotQuantity(qint64 productId, qint64 depotId)
{
    // Only the first matching row's quantity counts. No row at all gives nullopt rather than zero,
    // so callers can tell a missing warehouse row from an empty one.
    const QList<QVariantMap> rows = ProductController::getStockByProductAndDepot(productId, depotId);
    if (rows.isEmpty()) return std::nullopt;
    return quill::d(rows.first().value(QStringLiteral("quantity")));
}

}  // namespace

ProductProvider::ProductProvider(QObject* parent) : QObject(parent)
{
}

// ------------------------------------------------------------------- loads

template <typename F>
QFuture<void> ProductProvider::runLoad(const ListQuery& query, bool clearError, bool visible, F&& fetch)
{
    // loadTicket_ grows with every load, and the continuation compares its own copy against it to
    // drop answers overtaken by a newer load. requested_ is set now, while shown_ changes only
    // when an answer is applied; showsRequestedList compares the two.
    const quint64 ticket = ++loadTicket_;
    requested_ = query;
    visibleLoad_ = visible;
    // Searches and the quiet reloads pass false, so an error left by an earlier load stays visible
    // through them.
    if (clearError) error_.reset();
    // Emitted before the work starts so that isLoading, through visibleLoad_, turns on at once.
    emit changed();
    // fetch runs on a worker thread and its list is applied in the continuation on the UI thread.
    return quill::runOnWorker(std::forward<F>(fetch))
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket, query](QFuture<QList<Product>> done) {
            // The provider was destroyed while the read ran; throwing quill::Gone ends the
            // continuation before any member is touched.
            if (!alive) throw quill::Gone();
            if (ticket != loadTicket_) return;  // a newer load was asked for
            // Marks this ticket as finished, so a first-rows answer arriving later in runPagedLoad
            // sees it is too late and leaves the model alone.
            finishedTicket_ = ticket;
            if (const std::exception_ptr failure = quill::failureOf(done)) {
                // A failed load keeps whatever rows were shown and only records the text. The
                // continuation returns normally, so the load's future completes without an
                // exception.
                error_ = quill::failureText(failure);
            } else {
                // The warehouse list's view takes a reset in less time than
                // the rows appended to its first ones.
                if (partial_ && shown_ == query && query.kind != ListQuery::depot) model_.extend(done.takeResult());
                else model_.reset(done.takeResult());
                // Once the whole list is in, shown_ names its query and partial_ is cleared. After
                // a failure both stay as they were.
                shown_ = query;
                partial_ = false;
            }
            // Reached only by the newest load; a dropped answer leaves the flag to the load that
            // superseded it.
            visibleLoad_ = false;
            emit changed();
        });
}

// Returns only the whole load's future; the first-rows read has no future that callers can wait
// on.
template <typename P, typename F>
QFuture<void> ProductProvider::runPagedLoad(const ListQuery& query, P&& firstRows, F&& fetch)
{
    // The same list read before stays on screen until the fresh one is in.
    if (shown_ == query && !partial_) return runLoad(query, true, true, std::forward<F>(fetch));
    // The first rows are asked for before the whole list, whose parts would
    // otherwise have the server's attention first.
    QFuture<QList<Product>> first = quill::runOnWorker(firstRowsPool(), std::forward<P>(firstRows));
    // runLoad increments loadTicket_, so it must run before the ticket is read on the next line.
    QFuture<void> whole = runLoad(query, true, true, std::forward<F>(fetch));
    // The first-rows continuation uses the whole load's ticket, so a newer load drops both answers
    // together.
    const quint64 ticket = loadTicket_;
    first.then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket, query](QFuture<QList<Product>> done) {
        if (!alive) throw quill::Gone();
        // Too late: a newer load was asked for, or the whole list is in.
        if (ticket != loadTicket_ || finishedTicket_ == ticket) return;
        // A failure here is the whole load's to report.
        if (quill::failureOf(done)) return;
        // The first rows replace whatever was shown; the whole list's answer later extends or
        // resets them.
        model_.reset(done.takeResult());
        shown_ = query;
        // Tells runLoad's continuation that these rows are the start of the same query, and keeps
        // isPartial true until the whole list is in.
        partial_ = true;
        emit changed();
    });
    return whole;
}

// A given allDepots is remembered for later loads and reloads, while nullopt keeps the last
// choice. The query records the current warehouse (-1 when there is none) and that choice.
// Switching either one counts as a different list, so its first rows are read again.
QFuture<void> ProductProvider::loadProducts(const DepotProvider* context, std::optional<bool> allDepots)
{
    if (allDepots) allDepots_ = *allDepots;
    const DepotScope scope = scopeOf(context);
    const bool all = allDepots_;
    ListQuery query{ListQuery::all};
    query.depotId = scope.currentDepotId.value_or(-1);
    query.allDepots = all;
    return runPagedLoad(
        query, [scope, all] { return ProductController().getAllProducts(scope, false, all, kFirstRows); },
        [scope, all] { return ProductController().getAllProducts(scope, false, all); });
}

// Warehouse lists of up to kFirstRows rows are read in one go, and longer ones are paged. For
// example, a limit of 50 goes straight to runLoad, while a limit of 1000 shows the first 200 rows
// until all 1000 are read.
QFuture<void> ProductProvider::loadDZDProducts(qint64 depotId, int limit, bool skipOutOfStock)
{
    const ListQuery query{ListQuery::depot, depotId, limit, skipOutOfStock};
    auto whole = [depotId, limit, skipOutOfStock] { return DepotProductsReader::read(depotId, limit, skipOutOfStock); };
    if (limit <= kFirstRows) return runLoad(query, true, true, whole);
    return runPagedLoad(
        query, [depotId, skipOutOfStock] { return DepotProductsReader::read(depotId, kFirstRows, skipOutOfStock); },
        whole);
}

QFuture<void> ProductProvider::searchProducts(const DepotProvider* context, const QString& query, bool depotCatalogueOnly)
{
    // An empty query starts nothing and leaves the list, the ticket and the error as they are.
    if (query.isEmpty()) return QtFuture::makeReadyFuture();
    const DepotScope scope = scopeOf(context);
    // The restriction to the warehouse's catalogue is dropped while the all-warehouses choice is
    // on. The search answers at most 100 products.
    const bool catalogueOnly = depotCatalogueOnly && !allDepots_;
    // The query holds only its kind, so any two searches compare equal as ListQuery values. The
    // earlier error is kept.
    return runLoad({ListQuery::search}, false, true, [query, scope, catalogueOnly] {
        return ProductController().searchProducts(query, scope, 100, catalogueOnly);
    });
}

QFuture<void> ProductProvider::getProductByCategory(const DepotProvider* context, qint64 categoryId)
{
    const DepotScope scope = scopeOf(context);
    // Like searches, category lists are told apart only by kind, not by category id.
    return runLoad({ListQuery::category}, true, true,
                   [categoryId, scope] { return ProductController().getProductsByCategory(categoryId, scope); });
}

// Used after writes. It builds the same all-products query as loadProducts but with visible false,
// so isLoading does not turn on and the error is kept. It reloads the full list whatever list was
// on screen.
void ProductProvider::reloadProducts(const DepotScope& scope)
{
    const bool all = allDepots_;
    ListQuery query{ListQuery::all};
    query.depotId = scope.currentDepotId.value_or(-1);
    query.allDepots = all;
    // There are no first rows here, so the rows on screen stay until the whole answer replaces or
    // extends them.
    runLoad(query, false, false, [scope, all] { return ProductController().getAllProducts(scope, false, all); });
}

bool ProductProvider::showsDepot(qint64 depotId) const
{
    // True only when the rows held came from a load of this warehouse. A warehouse load still
    // running does not count, because shown_ changes only when an answer is applied.
    return shown_.kind == ListQuery::depot && shown_.depotId == depotId;
}

void ProductProvider::reloadDepotProducts(qint64 depotId)
{
    // The list on screen keeps its length; another list gives way to the
    // warehouse's first products.
    ListQuery query{ListQuery::depot, depotId, 50, false};
    // The copy keeps the shown limit and skipOutOfStock. A 1000-row warehouse list is therefore
    // read again as 1000 rows, in a single read without first rows.
    if (showsDepot(depotId)) query = shown_;
    runLoad(query, false, false, [query] {
        return DepotProductsReader::read(query.depotId, query.limit, query.skipOutOfStock);
    });
}

// ------------------------------------------------------------ single reads

QFuture<std::optional<Product>> ProductProvider::getProductById(const DepotProvider* context, qint64 id)
{
    const DepotScope scope = scopeOf(context);
    // Runs outside runLoad, so it takes no ticket and does not touch the list.
    return quill::runOnWorker([id, scope] { return ProductController().getProductById(id, scope); })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), id](QFuture<std::optional<Product>> done) -> std::optional<Product> {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(done)) {
                // A failure is logged and answered as nullopt, the same as a product that does not
                // exist; the returned future never fails.
                qWarning().noquote() << QStringLiteral("Error fetching product %1: %2")
                                            .arg(QString::number(id), quill::failureText(failure));
                return std::nullopt;
            }
            std::optional<Product> product = done.result();
            if (product) {
                // Only a found product replaces selectedProduct_; a missing one leaves the
                // previous selection in place.
                selectedProduct_ = product;
                emit changed();
            }
            return product;
        });
}

QFuture<std::optional<Product>> ProductProvider::getProductByBarcode(const DepotProvider* context, const QString& barcode)
{
    const DepotScope scope = scopeOf(context);
    // Static, with no continuation: nothing in the provider changes, and the caller gets the
    // worker's result directly.
    return quill::runOnWorker([barcode, scope]() -> std::optional<Product> {
        const auto match = ProductController::getProductByBarcode(barcode, scope);
        // Only the product part of the barcode match is passed on.
        return match ? std::optional<Product>(match->product) : std::nullopt;
    });
}

QFuture<qsizetype> ProductProvider::countDailyPriceUpdateProducts(const DepotScope& scope)
{
    // Runs the full daily-price read and keeps only its size; a failure is logged and counted as
    // zero.
    return quill::runOnWorker([scope]() -> qsizetype {
        try {
            return ProductController().getAllProducts(scope, true).size();
        } catch (const std::exception& failure) {
            qWarning().noquote() << QStringLiteral("Error fetching daily price update products: ") + textOf(failure);
            return 0;
        }
    });
}

QFuture<QList<Product>> ProductProvider::getDailyPriceUpdateProducts(const DepotProvider* context)
{
    const DepotScope scope = scopeOf(context);
    return quill::runOnWorker([scope]() -> QList<Product> {
        try {
            return ProductController().getAllProducts(scope, true);
        } catch (const std::exception& failure) {
            qWarning().noquote() << QStringLiteral("Error fetching daily price update products: ") + textOf(failure);
            // A failure is logged and answered with an empty list, so callers cannot tell it apart
            // from having no such products.
            return {};
        }
    });
}

std::optional<QString> ProductProvider::getCachedProductName(qint64 id) const
{
    // -1 is answered with nullopt without searching.
    if (id == -1) return std::nullopt;
    // Searches only the rows now held by the model, one by one. A product outside the current list
    // gives nullopt even if it exists.
    for (const Product& p : model_.products()) {
        if (p.id == id) return p.name;
    }
    return std::nullopt;
}

QFuture<QList<Product>> ProductProvider::fetchInactiveProducts()
{
    // Counted as a write so that isLoading turns on, but beginWrite is not used, so no changed()
    // is emitted at the start.
    ++writesRunning_;
    error_.reset();
    return quill::runOnWorker([] { return ProductController().getInactiveProducts(); })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](QFuture<QList<Product>> done) {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(done)) {
                error_ = QStringLiteral("Failed to reactivate Product: ") + quill::failureText(failure);
                emit changed();
                endWrite();
                // The error is recorded and the loading count dropped, then the failure is passed
                // on so the returned future fails too.
                std::rethrow_exception(failure);
            }
            endWrite();
            return done.result();
        });
}

// Static and stateless: the rows go straight to the caller.
QFuture<QList<QVariantMap>> ProductProvider::loadProductPerformance(const QDateTime& start, const QDateTime& end)
{
    return quill::runOnWorker([start, end] { return ProductController::getProductPerformance(start, end); });
}

// ------------------------------------------------------------------ writes

void ProductProvider::beginWrite()
{
    // writesRunning_ is a count, so overlapping writes keep isLoading on until the last one ends.
    // Each write's continuation calls endWrite on both its failure and success paths.
    ++writesRunning_;
    emit changed();
}

void ProductProvider::endWrite()
{
    --writesRunning_;
    emit changed();
}

QFuture<qint64> ProductProvider::addProduct(const DepotProvider* context, const Product& product)
{
    // The selected warehouse's id goes to the controller's addProduct. A null context or a context
    // with no selection passes nullopt.
    const auto selected = context ? context->currentDepot() : std::nullopt;
    const std::optional<qint64> depotId = selected ? std::optional<qint64>(selected->id) : std::nullopt;
    const DepotScope scope = scopeOf(context);
    beginWrite();
    return quill::runOnWorker([product, depotId] {
               // A copy receives the id that the controller answers, so the continuation has the
               // stored product with its id.
               Product stored = product;
               stored.id = ProductController().addProduct(stored, depotId);
               return stored;
           })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), scope](QFuture<Product> done) {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(done)) {
                error_ = quill::failureText(failure);
                endWrite();
                std::rethrow_exception(failure);
            }
            const Product added = done.result();
            AuditService::instance().log(QStringLiteral("create"), QStringLiteral("Created product ") + added.name,
                                         QString::number(added.id), QStringLiteral("product"), added.toMap());
            // Only the all-products list gets the new row on top at once; other lists wait for the
            // reload.
            if (shown_.kind == ListQuery::all) model_.prepend(added);
            endWrite();
            // endWrite runs first, so the quiet reload that follows does not keep isLoading on,
            // unless another write is still running.
            reloadProducts(scope);
            return added.id;
        });
}

QFuture<void> ProductProvider::updateProduct(const DepotProvider* context, const Product& product)
{
    const DepotScope scope = scopeOf(context);
    beginWrite();
    return quill::runOnWorker([scope, product] { ProductController().updateProduct(scope, product); })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), scope, product](QFuture<void> done) {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(done)) {
                error_ = quill::failureText(failure);
                endWrite();
                std::rethrow_exception(failure);
            }
            AuditService::instance().log(QStringLiteral("update"), QStringLiteral("Updated product ") + product.name,
                                         QString::number(product.id), QStringLiteral("product"), product.toMap());
            // Only a row already listed is patched; a product not in the list is left to the
            // reload.
            const int row = model_.rowOf(product.id);
            if (row >= 0) {
                // The listed stock is the figure of the list's own read.
                Product listed = product;
                listed.stockQuantity = model_.at(row).stockQuantity;
                // A product saved as inactive leaves the list at once instead of being replaced.
                if (product.isActive) model_.replace(listed);
                else model_.remove(product.id);
            }
            endWrite();
            reloadProducts(scope);
        });
}

QFuture<bool> ProductProvider::deleteProduct(const DepotProvider* context, qint64 id)
{
    const DepotScope scope = scopeOf(context);
    beginWrite();
    // The deactivated product when rows still name it, else none.
    return quill::runOnWorker([scope, id]() -> std::optional<Product> {
               ProductController controller;
               try {
                   // A plain delete is tried first. Only a foreign-key violation falls through to
                   // deactivation; any other SQL error fails the write.
                   controller.deleteProduct(scope, id);
                   return std::nullopt;
               } catch (const SqlError& error) {
                   if (!error.isForeignKeyViolation()) throw;
               }
               // The product is read back and saved with isActive false. If it can no longer be
               // read, the write fails with a message instead.
               auto product = controller.getProductById(id, scope);
               if (!product) fail(QStringLiteral("Product %1 could not be deactivated: it can no longer be read").arg(id));
               product->isActive = false;
               controller.updateProduct(scope, *product);
               return product;
           })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), scope, id](QFuture<std::optional<Product>> done) {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(done)) {
                error_ = quill::failureText(failure);
                endWrite();
                std::rethrow_exception(failure);
            }
            const std::optional<Product> deactivated = done.result();
            // The audit entry is an update for a deactivation and a delete for a real deletion.
            if (deactivated) {
                AuditService::instance().log(QStringLiteral("update"),
                                             QStringLiteral("Updated product ") + deactivated->name,
                                             QString::number(id), QStringLiteral("product"), deactivated->toMap());
            } else {
                AuditService::instance().log(QStringLiteral("delete"), QStringLiteral("Deleted product #%1").arg(id),
                                             QString::number(id), QStringLiteral("product"));
            }
            // Either way the row leaves the list at once.
            model_.remove(id);
            endWrite();
            reloadProducts(scope);
            // true means deleted; false means only deactivated.
            return !deactivated.has_value();
        });
}

QFuture<void> ProductProvider::reactivateProduct(const DepotProvider* context, const Product& product)
{
    const DepotScope scope = scopeOf(context);
    // Any earlier error is cleared before the write starts.
    error_.reset();
    beginWrite();
    // A copy with isActive set is written, and the caller's product is left as given.
    Product active = product;
    active.isActive = true;
    return quill::runOnWorker([scope, active] { ProductController().updateProduct(scope, active); })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), scope](QFuture<void> done) {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(done)) {
                error_ = QStringLiteral("Failed to reactivate Product: ") + quill::failureText(failure);
                emit changed();
                endWrite();
                std::rethrow_exception(failure);
            }
            // The model is not patched here; the reactivated product appears through the reload.
            endWrite();
            reloadProducts(scope);
        });
}

QFuture<bool> ProductProvider::toggleFavorable(const DepotProvider* context, const Product& product)
{
    const DepotScope scope = scopeOf(context);
    Product toggled = product;
    // The tags are toggled on a copy before the write, so the answer is the state that was
    // actually written.
    toggled.toggleFavorableTag();
    // There is no beginWrite here, so isLoading is unchanged while this write runs.
    return quill::runOnWorker([scope, toggled] { ProductController().updateProduct(scope, toggled); })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), toggled](QFuture<void> done) {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(done)) {
                error_ = quill::failureText(failure);
                emit changed();
                std::rethrow_exception(failure);
            }
            const bool now = toggled.isFavorable();
            AuditService::instance().log(
                QStringLiteral("update"),
                (now ? QStringLiteral("Marked product %1 as Favorable") : QStringLiteral("Removed Favorable from product %1"))
                    .arg(toggled.name),
                QString::number(toggled.id), QStringLiteral("product"), {{QStringLiteral("tags"), toggled.tags}});
            // The listed row takes the toggled copy whole, including the stockQuantity it was
            // passed with. No reload follows.
            model_.replace(toggled);
            emit changed();
            return now;
        });
}

// ------------------------------------------------------------------- stock

QFuture<void> ProductProvider::adjustStock(const DepotProvider* /*context*/, qint64 productId, const QString& changeType,
                                           const QString& description, qint64 depotId, double quantity, int level)
{
    // The context is unused; the warehouse comes from depotId alone.
    error_.reset();
    return quill::runOnWorker([=] {
               // Checked on the worker, so a zero, negative or NaN quantity fails the future like
               // any other error. The negated test is what makes NaN fail as well.
               if (!(quantity > 0)) fail(QStringLiteral("Quantity must be positive"));
               ProductController().adjustStock(productId, changeType, description, depotId, quantity, level);
               // The quantity is read back after the write, and a missing row counts as 0.
               return depotQuantity(productId, depotId).value_or(0.0);
           })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), productId, depotId](QFuture<double> done) {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(done)) {
                error_ = QStringLiteral("Failed to adjust stock: ") + quill::failureText(failure);
                emit changed();
                std::rethrow_exception(failure);
            }
            // The row takes the new figure at once only while this warehouse's list is shown. The
            // reload follows either way, and when another list was shown, it switches the list to
            // this warehouse's first 50 products.
            if (showsDepot(depotId)) model_.setStock(productId, done.result());
            reloadDepotProducts(depotId);
        });
}

QFuture<void> ProductProvider::setDepotStock(const DepotProvider* context, qint64 productId, qint64 depotId,
                                             double quantity, int level)
{
    const DepotScope scope = scopeOf(context);
    beginWrite();
    return quill::runOnWorker([=] {
               ProductController().setDepotStock(scope, productId, depotId, quantity, level);
               return depotQuantity(productId, depotId);
           })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), productId, depotId](QFuture<std::optional<double>> done) {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(done)) {
                error_ = quill::failureText(failure);
                endWrite();
                std::rethrow_exception(failure);
            }
            // A successful write clears any earlier error.
            error_.reset();
            // Unlike adjustStock, a missing row leaves the listed figure as it was.
            if (const std::optional<double> now = done.result(); now && showsDepot(depotId))
                model_.setStock(productId, *now);
            endWrite();
            reloadDepotProducts(depotId);
        });
}

QFuture<void> ProductProvider::transferStock(const DepotProvider* context, qint64 fromDepotId, int level,
                                             qint64 productId, double quantity, qint64 toDepotId,
                                             std::optional<qint64> userId)
{
    const DepotScope scope = scopeOf(context);
    beginWrite();
    return quill::runOnWorker([=] {
               StockTransferController().transferStock(scope, productId, fromDepotId, toDepotId, userId, quantity, level);
               // Only the source warehouse's figure is read back; the destination's rows are left
               // for a later load.
               return depotQuantity(productId, fromDepotId);
           })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), productId, fromDepotId](QFuture<std::optional<double>> done) {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(done)) {
                error_ = quill::failureText(failure);
                endWrite();
                std::rethrow_exception(failure);
            }
            error_.reset();
            if (const std::optional<double> now = done.result(); now && showsDepot(fromDepotId))
                model_.setStock(productId, *now);
            endWrite();
            // The quiet reload is of the source warehouse.
            reloadDepotProducts(fromDepotId);
        });
}

QFuture<std::optional<double>> ProductProvider::getStock(qint64 productId, qint64 depotId, int level)
{
    return quill::runOnWorker([=]() -> std::optional<double> {
        try {
            // With no warehouse row, the answer is nullopt before the product is read.
            std::optional<double> quantity = depotQuantity(productId, depotId);
            if (!quantity) return std::nullopt;
            // Level 0 answers the stored quantity. A higher level divides it by
            // product->convertToPieces(level, 1.0); for example, 120 with a factor of 12 gives 10.
            // A product that cannot be read leaves the quantity undivided.
            if (level > 0) {
                const auto product = ProductController().getProductById(productId);
                if (product) *quantity /= product->convertToPieces(level, 1.0);
            }
            return quantity;
        } catch (const std::exception& failure) {
            // Any failure is rethrown with the product and warehouse named in the text, so the
            // future fails with it.
            fail(QStringLiteral("Error fetching stock for product %1 in depot %2: %3")
                     .arg(QString::number(productId), QString::number(depotId), textOf(failure)));
        }
    });
}

QFuture<QList<QVariantMap>> ProductProvider::getStockHistory(qint64 productId, qint64 depotId)
{
    return quill::runOnWorker([=] { return ProductController().getStockHistory(productId, depotId); });
}
