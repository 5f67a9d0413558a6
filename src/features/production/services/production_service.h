#pragma once

#include "features/production/models/production_models.h"

#include <QHash>
#include <QList>

class PgConnection;

// The SQL of production: recipes, orders, their completion and the
// production movements. Fails with ProductionException or the database error.
class ProductionService
{
public:
    QList<ProductionRecipe> fetchRecipes();
    QList<ProductionOrder> fetchOrders();
    QList<ProductionMovement> fetchMovements();
    QList<Product> fetchProducts();
    QHash<qint64, double> fetchDepotStock(qint64 depotId);

    ProductionRecipe createRecipe(const QString& code, const QString& name, const Product& finishedProduct,
                                  double outputQuantity, const QString& workshopType, double laborCost,
                                  double overheadCost, double expectedWastePercent, const QString& notes,
                                  const QList<RecipeComponentDraft>& components);
    // "ready" when the warehouse holds every material, "blocked" otherwise.
    ProductionOrder createOrder(qint64 depotId, const QString& notes, const ProductionRecipe& recipe,
                                double plannedQuantity);
    // Consumes the materials from the order's warehouse and adds the output.
    void completeOrder(const ProductionOrder& order, const ProductionRecipe& recipe, double producedQuantity);

private:
    static void insertStockHistory(PgConnection& c, qint64 depotId, const QString& description, qint64 productId,
                                   double quantity);
    static void insertMovement(PgConnection& c, qint64 depotId, const QString& movementType, qint64 orderId,
                               qint64 productId, double quantity, double value);
};
