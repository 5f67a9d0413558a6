#include "features/production/providers/production_provider.h"

ProductionProvider::ProductionProvider(QObject* parent) : QObject(parent) {}

void ProductionProvider::load(qint64 depotId)
{
    depotId_ = depotId;
    isLoading_ = true;
    emit changed();
    try {
        auto products = service_.fetchProducts();
        auto recipes = service_.fetchRecipes();
        auto orders = service_.fetchOrders();
        auto movements = service_.fetchMovements();
        auto stock = service_.fetchDepotStock(depotId);
        products_ = std::move(products);
        recipes_ = std::move(recipes);
        orders_ = std::move(orders);
        movements_ = std::move(movements);
        depotStock_ = std::move(stock);
        if (!selectedRecipeId_ && !recipes_.isEmpty()) selectedRecipeId_ = recipes_.first().id;
        error_.reset();
    } catch (const std::exception& failure) {
        error_ = QString::fromUtf8(failure.what());
    }
    isLoading_ = false;
    emit changed();
}

template <typename F>
std::optional<QString> ProductionProvider::runAction(F&& work)
{
    isSaving_ = true;
    emit changed();
    std::optional<QString> failure;
    try {
        work();
        load(depotId_);
    } catch (const ProductionException& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    isSaving_ = false;
    emit changed();
    return failure;
}

std::optional<QString> ProductionProvider::createRecipe(const QString& code, const QString& name,
                                                        const Product& finishedProduct, double outputQuantity,
                                                        const QString& workshopType, double laborCost,
                                                        double overheadCost, double expectedWastePercent,
                                                        const QString& notes,
                                                        const QList<RecipeComponentDraft>& components)
{
    if (components.isEmpty()) return QStringLiteral("At least one raw material is required.");
    qint64 created = 0;
    auto failure = runAction([&] {
        created = service_.createRecipe(code, name, finishedProduct, outputQuantity, workshopType, laborCost,
                                        overheadCost, expectedWastePercent, notes, components).id;
        selectedRecipeId_ = created;
    });
    return failure;
}

std::optional<QString> ProductionProvider::createOrder(const QString& notes, const ProductionRecipe& recipe,
                                                       double plannedQuantity)
{
    return runAction([&] { service_.createOrder(depotId_, notes, recipe, plannedQuantity); });
}

std::optional<QString> ProductionProvider::completeOrder(const ProductionOrder& order, double producedQuantity)
{
    const ProductionRecipe* recipe = nullptr;
    for (const ProductionRecipe& r : recipes_) {
        if (r.id == order.recipeId) recipe = &r;
    }
    if (!recipe) return QStringLiteral("Recipe was not found.");
    const ProductionRecipe copy = *recipe;
    return runAction([&] { service_.completeOrder(order, copy, producedQuantity); });
}

void ProductionProvider::updateSearch(const QString& text)
{
    searchQuery_ = text;
    emit changed();
}

std::optional<ProductionRecipe> ProductionProvider::selectedRecipe() const
{
    if (recipes_.isEmpty()) return std::nullopt;
    if (selectedRecipeId_) {
        for (const ProductionRecipe& r : recipes_) {
            if (r.id == *selectedRecipeId_) return r;
        }
    }
    return recipes_.first();
}

QList<Product> ProductionProvider::rawMaterialCandidates() const
{
    QList<Product> out;
    for (const Product& p : products_) {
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
    const QString q = searchQuery_.trimmed().toLower();
    if (q.isEmpty()) return recipes_;
    QList<ProductionRecipe> out;
    for (const ProductionRecipe& r : recipes_) {
        for (const QString& field : {r.code, r.name, r.finishedProductName, r.workshopType}) {
            if (field.toLower().contains(q)) { out << r; break; }
        }
    }
    return out;
}

QList<ProductionOrder> ProductionProvider::filteredOrders() const
{
    const QString q = searchQuery_.trimmed().toLower();
    if (q.isEmpty()) return orders_;
    QList<ProductionOrder> out;
    for (const ProductionOrder& o : orders_) {
        for (const QString& field : {o.number, o.recipeName, o.finishedProductName,
                                     ProductionOrderStatusX::dbValue(o.status)}) {
            if (field.toLower().contains(q)) { out << o; break; }
        }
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
    if (recipe.outputQuantity == 0) return 0;
    return recipe.totalCostFor(recipe.outputQuantity) / recipe.outputQuantity;
}

double ProductionProvider::completedCost() const
{
    double sum = 0;
    for (const ProductionOrder& o : orders_) sum += o.materialCost + o.laborCost + o.overheadCost;
    return sum;
}

double ProductionProvider::completedRevenue() const
{
    double sum = 0;
    for (const ProductionOrder& o : orders_) sum += o.expectedRevenue;
    return sum;
}

double ProductionProvider::completedOutput() const
{
    double sum = 0;
    for (const ProductionOrder& o : orders_) sum += o.producedQuantity;
    return sum;
}

int ProductionProvider::blockedOrderCount() const
{
    int n = 0;
    for (const ProductionOrder& o : orders_) n += o.status == ProductionOrderStatus::blocked;
    return n;
}

int ProductionProvider::activeOrderCount() const
{
    int n = 0;
    for (const ProductionOrder& o : orders_) {
        n += o.status == ProductionOrderStatus::ready || o.status == ProductionOrderStatus::blocked
             || o.status == ProductionOrderStatus::inProgress;
    }
    return n;
}
