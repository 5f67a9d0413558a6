#pragma once

#include "features/production/models/production_list_models.h"
#include "features/production/models/production_models.h"
#include "features/production/services/production_service.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <functional>
#include <optional>

// The production data of one warehouse for the production screen: products,
// recipes, orders, movements and the warehouse's stock, with the searches,
// requirements and overview figures derived from them. Reads and writes run
// on a worker with its own connection; their results are applied here, on
// the UI thread, and then changed() is emitted.
class ProductionProvider : public QObject
{
    Q_OBJECT

public:
    explicit ProductionProvider(QObject* parent = nullptr);

    bool isLoading() const { return loadsRunning_ > 0; }
    bool isSaving() const { return actionsRunning_ > 0; }
    const QString& searchQuery() const { return searchQuery_; }
    const std::optional<QString>& error() const { return error_; }
    qint64 depotId() const { return depotId_; }
    std::optional<qint64> selectedRecipeId() const { return selectedRecipeId_; }
    void selectRecipe(qint64 id) { selectedRecipeId_ = id; }

    QList<Product> products() const { return products_; }
    QList<ProductionRecipe> recipes() const { return recipes_.rows(); }
    QList<ProductionOrder> orders() const { return orders_.rows(); }
    QList<ProductionMovement> movements() const { return movements_.rows(); }

    // The four lists of the screen; the recipe and order results follow the search.
    RecipeListModel* recipeModel() { return &recipes_; }
    OrderListModel* orderModel() { return &orders_; }
    MaterialListModel* materialModel() { return &materials_; }
    MovementListModel* movementModel() { return &movements_; }
    QAbstractItemModel* recipeResults() { return &recipeResults_; }
    QAbstractItemModel* orderResults() { return &orderResults_; }

    // Never fails: a failed read ends in error(). When several loads overlap,
    // the one asked for last is applied. The future ends once this load's
    // answer has been applied or dropped for a newer one.
    QFuture<void> load(qint64 depotId);
    // Each ends with the text to show on failure, nothing on success, after
    // the reload that follows a success.
    QFuture<std::optional<QString>> createRecipe(const QString& code, const QString& name,
                                                 const Product& finishedProduct, double outputQuantity,
                                                 const QString& workshopType, double laborCost, double overheadCost,
                                                 double expectedWastePercent, const QString& notes,
                                                 const QList<RecipeComponentDraft>& components);
    QFuture<std::optional<QString>> createOrder(const QString& notes, const ProductionRecipe& recipe,
                                                double plannedQuantity);
    QFuture<std::optional<QString>> completeOrder(const ProductionOrder& order, double producedQuantity);
    void updateSearch(const QString& text);

    std::optional<ProductionRecipe> selectedRecipe() const;
    QList<Product> rawMaterialCandidates() const;
    QList<Product> finishedProductCandidates() const;
    QList<Product> rawMaterialsForTab() const;
    QList<ProductionRecipe> filteredRecipes() const;
    QList<ProductionOrder> filteredOrders() const;
    QList<MaterialRequirement> requirementsFor(const ProductionRecipe& recipe, double plannedQuantity) const;
    double availableStock(qint64 productId) const { return depotStock_.value(productId, 0); }
    double recipeUnitCost(const ProductionRecipe& recipe) const;

    double completedCost() const;
    double completedRevenue() const;
    double completedProfit() const { return completedRevenue() - completedCost(); }
    double completedOutput() const;
    int blockedOrderCount() const;
    int activeOrderCount() const;

signals:
    void changed();

private:
    struct Snapshot;
    // Runs work(service) on a worker; on success runs done(result) here and reloads.
    QFuture<std::optional<QString>> runAction(std::function<qint64(ProductionService&)> work,
                                              std::function<void(qint64)> done = {});
    void apply(Snapshot snapshot);

    int loadsRunning_ = 0;
    int actionsRunning_ = 0;
    quint64 loadTicket_ = 0;
    QString searchQuery_;
    std::optional<QString> error_;
    qint64 depotId_ = 1;
    std::optional<qint64> selectedRecipeId_;
    QList<Product> products_;
    QHash<qint64, double> depotStock_;
    RecipeListModel recipes_;
    OrderListModel orders_;
    MaterialListModel materials_;
    MovementListModel movements_;
    ProductionSearchProxy recipeResults_;
    ProductionSearchProxy orderResults_;
};
