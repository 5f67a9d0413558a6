#pragma once

#include "features/production/models/production_models.h"
#include "features/production/services/production_service.h"

#include <QHash>
#include <QObject>
#include <optional>

// The production data of one warehouse for the production screen: products,
// recipes, orders, movements and the warehouse's stock, with the searches,
// requirements and overview figures derived from them.
class ProductionProvider : public QObject
{
    Q_OBJECT

public:
    explicit ProductionProvider(QObject* parent = nullptr);

    bool isLoading() const { return isLoading_; }
    bool isSaving() const { return isSaving_; }
    const QString& searchQuery() const { return searchQuery_; }
    const std::optional<QString>& error() const { return error_; }
    qint64 depotId() const { return depotId_; }
    std::optional<qint64> selectedRecipeId() const { return selectedRecipeId_; }
    void selectRecipe(qint64 id) { selectedRecipeId_ = id; }

    QList<Product> products() const { return products_; }
    QList<ProductionRecipe> recipes() const { return recipes_; }
    QList<ProductionOrder> orders() const { return orders_; }
    QList<ProductionMovement> movements() const { return movements_; }

    // Never throws: a failed read ends in error().
    void load(qint64 depotId);
    // Each gives back the text to show on failure, nothing on success.
    std::optional<QString> createRecipe(const QString& code, const QString& name, const Product& finishedProduct,
                                        double outputQuantity, const QString& workshopType, double laborCost,
                                        double overheadCost, double expectedWastePercent, const QString& notes,
                                        const QList<RecipeComponentDraft>& components);
    std::optional<QString> createOrder(const QString& notes, const ProductionRecipe& recipe, double plannedQuantity);
    std::optional<QString> completeOrder(const ProductionOrder& order, double producedQuantity);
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
    template <typename F>
    std::optional<QString> runAction(F&& work);

    ProductionService service_;
    bool isLoading_ = false;
    bool isSaving_ = false;
    QString searchQuery_;
    std::optional<QString> error_;
    qint64 depotId_ = 1;
    std::optional<qint64> selectedRecipeId_;
    QList<Product> products_;
    QList<ProductionRecipe> recipes_;
    QList<ProductionOrder> orders_;
    QList<ProductionMovement> movements_;
    QHash<qint64, double> depotStock_;
};
