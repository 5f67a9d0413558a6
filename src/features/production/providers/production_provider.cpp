/*
 * Holds the production screen's state and runs its reads and writes off the UI thread. load
 * fetches products, recipes, orders, movements and depot stock on a worker with its own
 * ProductionService. It then applies the snapshot to the list models on the UI thread. Actions go
 * through runAction, which runs the write on a worker and then reloads; its future resolves to no
 * text on success or to the failure text. Counters of running loads and actions, plus a load
 * ticket, keep stale results from being applied, and changed is emitted whenever any of them
 * moves.
 */
#include "features/production/providers/production_provider.h"

#include "features/production/services/production_service.h"
#include "core/utils/worker_task.h"

#include <QPointer>
#include <QPromise>
#include <QtConcurrent>
#include <memory>

namespace {

// A ProductionException gives its QString message; any other exception gives what() read as UTF-8.
QString failureText(const std::exception& failure)
{
    if (const auto* p = dynamic_cast<const ProductionException*>(&failure)) return p->message();
    return QString::fromUtf8(failure.what());
}

}  // namespace

// A snapshot with error set carries no data, because a failed read resets it to empty.
struct ProductionProvider::Snapshot
{
    QList<Product> products;
    QList<ProductionRecipe> recipes;
    QList<ProductionOrder> orders;
    QList<ProductionMovement> movements;
    QHash<qint64, double> stock;
    std::optional<QString> error;
};

ProductionProvider::ProductionProvider(QObject* parent)
    : QObject(parent), recipes_(this), orders_(this), materials_(this), movements_(this), recipeResults_(this),
      orderResults_(this)
{
    // Only recipes and orders get a search proxy; materials and movements are not filtered.
    recipeResults_.setSourceModel(&recipes_);
    orderResults_.setSourceModel(&orders_);
}

QFuture<void> ProductionProvider::load(qint64 depotId)
{
    depotId_ = depotId;
    // Each load takes a new ticket. When loads overlap, only the latest one's snapshot is applied,
    // while every load still decrements the running count.
    const quint64 ticket = ++loadTicket_;
    ++loadsRunning_;
    emit changed();
    // The worker's own connection: the reads never wait on the UI thread's session.
    return quill::runOnWorker([depotId] {
               Snapshot s;
               try {
                   ProductionService service;
                   s.products = service.fetchProducts();
                   s.recipes = service.fetchRecipes();
                   s.orders = service.fetchOrders();
                   s.movements = service.fetchMovements();
                   s.stock = service.fetchDepotStock(depotId);
               } catch (const std::exception& failure) {
                   // Drops any lists fetched before the failure, so a partial read is never
                   // applied.
                   s = Snapshot{};
                   s.error = failureText(failure);
               }
               return s;
           })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](Snapshot snapshot) {
            // A provider destroyed before the read returns is not touched; the continuation throws
            // quill::Gone instead.
            if (!alive) throw quill::Gone();
            --loadsRunning_;
            if (ticket == loadTicket_) apply(std::move(snapshot));
            emit changed();
        });
}

void ProductionProvider::apply(Snapshot s)
{
    // On failure only the error is recorded. Products, stock and every model stay as the last good
    // load left them.
    if (s.error) {
        // The lists keep what the last good load gave.
        error_ = s.error;
        return;
    }
    products_ = std::move(s.products);
    depotStock_ = std::move(s.stock);
    recipes_.apply(std::move(s.recipes));
    orders_.apply(std::move(s.orders));
    movements_.apply(std::move(s.movements));
    // The materials list is rebuilt from the products flagged as raw materials, each paired with
    // availableStock for its id.
    QList<MaterialRow> materials;
    for (const Product& p : products_) {
        if (p.isMatierePremiere)
            materials << MaterialRow{p.id, p.name, p.sku, p.unitType, p.purchasePrice, p.minStockAlert,
                                     availableStock(p.id)};
    }
    materials_.apply(std::move(materials));
    // Picks the first recipe only when none is selected yet. An existing selection is kept even if
    // that recipe is gone; in that case selectedRecipe falls back to the first row.
    if (!selectedRecipeId_ && !recipes_.rows().isEmpty()) selectedRecipeId_ = recipes_.rows().first().id;
    error_.reset();
}

QFuture<std::optional<QString>> ProductionProvider::runAction(std::function<qint64(ProductionService&)> work,
                                                              std::function<void(qint64)> done)
{
    ++actionsRunning_;
    emit changed();
    // The promise is shared so the nested continuations can resolve it after runAction has
    // returned.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    QFuture<std::optional<QString>> result = promise->future();
    struct Outcome
    {
        qint64 value = 0;
        std::optional<QString> failure;
    };
    quill::runOnWorker([work = std::move(work)] {
        Outcome outcome;
        try {
            ProductionService service;
            outcome.value = work(service);
        } catch (const std::exception& failure) {
            outcome.failure = failureText(failure);
        }
        return outcome;
    }).then(quill::uiThread(), [this, alive = QPointer<QObject>(this), promise, done = std::move(done)](Outcome outcome) {
        // Whoever waits hears of a holder that went away meanwhile.
        auto gone = [promise] {
            promise->setException(std::make_exception_ptr(quill::Gone()));
            promise->finish();
        };
        // On this path actionsRunning_ is not decremented, since the provider no longer exists.
        if (!alive) return gone();
        auto finish = [this, promise](const std::optional<QString>& failure) {
            --actionsRunning_;
            emit changed();
            promise->addResult(failure);
            promise->finish();
        };
        // A failed write resolves with its text and skips both done and the reload.
        if (outcome.failure) return finish(outcome.failure);
        // done runs before the reload, so createRecipe's new selection is already in place when
        // apply checks selectedRecipeId_.
        if (done) done(outcome.value);
        // A failed reload is not a failed action: it ends in error() like any load.
        load(depotId_).then(quill::uiThread(), [alive, finish, gone](QFuture<void>) {
            if (!alive) return gone();
            finish(std::nullopt);
        });
    });
    return result;
}

QFuture<std::optional<QString>> ProductionProvider::createRecipe(
    const QString& code, const QString& name, const Product& finishedProduct, double outputQuantity,
    const QString& workshopType, double laborCost, double overheadCost, double expectedWastePercent,
    const QString& notes, const QList<RecipeComponentDraft>& components)
{
    // Rejected before any worker starts, so the running count is untouched and changed is not
    // emitted.
    if (components.isEmpty())
        return QtFuture::makeReadyFuture(std::optional<QString>(QStringLiteral("At least one raw material is required.")));
    return runAction(
        [=](ProductionService& service) {
            return service.createRecipe(code, name, finishedProduct, outputQuantity, workshopType, laborCost,
                                        overheadCost, expectedWastePercent, notes, components).id;
        },
        [this](qint64 id) { selectedRecipeId_ = id; });
}

QFuture<std::optional<QString>> ProductionProvider::createOrder(const QString& notes, const ProductionRecipe& recipe,
                                                                double plannedQuantity)
{
    // Captures the depot now, so a later load for another depot does not redirect the order.
    const qint64 depotId = depotId_;
    return runAction([=](ProductionService& service) {
        return service.createOrder(depotId, notes, recipe, plannedQuantity).id;
    });
}

QFuture<std::optional<QString>> ProductionProvider::completeOrder(const ProductionOrder& order, double producedQuantity)
{
    std::optional<ProductionRecipe> recipe;
    for (const ProductionRecipe& r : recipes_.rows()) {
        if (r.id == order.recipeId) recipe = r;
    }
    // Only loaded recipes are searched. An order whose recipe is not among them fails with a
    // message, and no worker runs.
    if (!recipe) return QtFuture::makeReadyFuture(std::optional<QString>(QStringLiteral("Recipe was not found.")));
    return runAction([order, recipe = *recipe, producedQuantity](ProductionService& service) {
        service.completeOrder(order, recipe, producedQuantity);
        return order.id;
    });
}

void ProductionProvider::updateSearch(const QString& text)
{
    // The raw text is kept; the proxies and the filtered lists each trim and lower-case it
    // themselves.
    searchQuery_ = text;
    recipeResults_.setQuery(text);
    orderResults_.setQuery(text);
    emit changed();
}

std::optional<ProductionRecipe> ProductionProvider::selectedRecipe() const
{
    const QList<ProductionRecipe>& recipes = recipes_.rows();
    if (recipes.isEmpty()) return std::nullopt;
    if (selectedRecipeId_) {
        for (const ProductionRecipe& r : recipes) {
            if (r.id == *selectedRecipeId_) return r;
        }
    }
    return recipes.first();
}

QList<Product> ProductionProvider::rawMaterialCandidates() const
{
    QList<Product> out;
    for (const Product& p : products_) {
        // Candidates for new recipes skip ids below 1, which rawMaterialsForTab keeps.
        if (p.id >= 1 && p.isMatierePremiere) out << p;
    }
    return out;
}

QList<Product> ProductionProvider::finishedProductCandidates() const
{
    QList<Product> out;
    for (const Product& p : products_) {
        if (p.id >= 1 && !p.isMatierePremiere) out << p;
    }
    return out;
}

QList<Product> ProductionProvider::rawMaterialsForTab() const
{
    QList<Product> out;
    for (const Product& p : products_) {
        if (p.isMatierePremiere) out << p;
    }
    return out;
}

QList<ProductionRecipe> ProductionProvider::filteredRecipes() const
{
    // Normalized the same way as setQuery, since matches expects a trimmed, lower-case query.
    const QString q = searchQuery_.trimmed().toLower();
    QList<ProductionRecipe> out;
    for (int n = 0; n < recipes_.rowCount(); ++n) {
        if (recipes_.matches(n, q)) out << recipes_.at(n);
    }
    return out;
}

QList<ProductionOrder> ProductionProvider::filteredOrders() const
{
    const QString q = searchQuery_.trimmed().toLower();
    QList<ProductionOrder> out;
    for (int n = 0; n < orders_.rowCount(); ++n) {
        if (orders_.matches(n, q)) out << orders_.at(n);
    }
    return out;
}

QList<MaterialRequirement> ProductionProvider::requirementsFor(const ProductionRecipe& recipe,
                                                               double plannedQuantity) const
{
    const double batches = recipe.batchesFor(plannedQuantity);
    QList<MaterialRequirement> out;
    for (const RecipeComponent& c : recipe.components)
        out << MaterialRequirement{c, c.requirementFor(batches), availableStock(c.rawProductId)};
    return out;
}

double ProductionProvider::recipeUnitCost(const ProductionRecipe& recipe) const
{
    // The cost of one batch spread over its output. For example, a batch of 10 costing 8.4 in
    // materials, 100 in labor and 20 in overhead gives 128.4 / 10 = 12.84. An output of 0 returns
    // 0 instead of dividing by zero.
    if (recipe.outputQuantity == 0) return 0;
    return recipe.totalCostFor(recipe.outputQuantity) / recipe.outputQuantity;
}

double ProductionProvider::completedCost() const
{
    double sum = 0;
    for (const ProductionOrder& o : orders_.rows()) sum += o.materialCost + o.laborCost + o.overheadCost;
    return sum;
}

double ProductionProvider::completedRevenue() const
{
    double sum = 0;
    for (const ProductionOrder& o : orders_.rows()) sum += o.expectedRevenue;
    return sum;
}

double ProductionProvider::completedOutput() const
{
    double sum = 0;
    for (const ProductionOrder& o : orders_.rows()) sum += o.producedQuantity;
    return sum;
}

int ProductionProvider::blockedOrderCount() const
{
    int n = 0;
    // The comparison's bool adds 1 for each blocked order.
    for (const ProductionOrder& o : orders_.rows()) n += o.status == ProductionOrderStatus::blocked;
    return n;
}

// Active means ready, blocked or in progress; draft, completed and cancelled orders are not
// counted.
int ProductionProvider::activeOrderCount() const
{
    int n = 0;
    for (const ProductionOrder& o : orders_.rows()) {
        n += o.status == ProductionOrderStatus::ready || o.status == ProductionOrderStatus::blocked
             || o.status == ProductionOrderStatus::inProgress;
    }
    return n;
}
