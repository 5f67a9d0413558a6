/*
 * Declares the production value types read from the database: recipes with their raw-material
 * components, orders with their consumptions, and stock movements. It also declares the draft and
 * requirement types used when creating recipes and planning orders. Costs derive from batches,
 * which are the planned quantity divided by the recipe's output per batch. Each component's
 * requirement is scaled up by its waste percentage. The defaulted equality operators compare every
 * field, and the list models use them to detect changed rows.
 */
#pragma once

#include "features/product/models/product.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <stdexcept>

// The failure of a production action; its text is shown as it is.
class ProductionException : public std::runtime_error
{
public:
    // The QString is kept next to the std::string so callers get the text back without converting
    // from what().
    explicit ProductionException(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Readers of the production rows. An integer key that is absent or not an
// integer makes the read throw std::invalid_argument.
QDateTime productionToDate(const QVariant& value);

// Batches of a recipe yielding `output` per batch for a quantity `q`:
// fractional, 0 when the output is not positive.
double productionBatches(double q, double output);

struct RecipeComponent
{
    qint64 id = 0;
    qint64 recipeId = 0;
    qint64 rawProductId = 0;
    QString rawProductName;
    QString rawProductSku;
    QString rawProductUnit = QStringLiteral("pcs");
    double quantityPerBatch = 0;
    double wastePercent = 0;
    double unitCost = 0;

    static RecipeComponent fromMap(const QVariantMap& map);
    // What `batches` batches consume, waste included.
    double requirementFor(double batches) const { return quantityPerBatch * batches * (1 + wastePercent / 100); }
    bool operator==(const RecipeComponent&) const = default;
};

struct ProductionRecipe
{
    qint64 id = 0;
    QString code;
    QString name;
    qint64 finishedProductId = 0;
    QString finishedProductName;
    QString finishedProductUnit = QStringLiteral("pcs");
    double outputQuantity = 0;
    QString workshopType;
    double laborCost = 0;
    double overheadCost = 0;
    bool isActive = true;
    QList<RecipeComponent> components;

    static ProductionRecipe fromMap(const QVariantMap& map, const QList<RecipeComponent>& components = {});
    // Delegates to productionBatches. A recipe whose output is 0 or less therefore needs 0
    // batches, and every cost derived from it is 0.
    double batchesFor(double quantity) const { return productionBatches(quantity, outputQuantity); }
    double materialCostFor(double quantity) const;
    double totalCostFor(double quantity) const;
    bool operator==(const ProductionRecipe&) const = default;
};

enum class ProductionOrderStatus { draft, ready, blocked, inProgress, completed, cancelled };

namespace ProductionOrderStatusX {
ProductionOrderStatus fromDb(const QString& text);
QString dbValue(ProductionOrderStatus status);
}  // namespace ProductionOrderStatusX

struct MaterialConsumption
{
    qint64 id = 0;
    qint64 orderId = 0;
    QString productName;
    QString unit = QStringLiteral("pcs");
    double quantity = 0;
    double totalCost = 0;

    static MaterialConsumption fromMap(const QVariantMap& map);
    bool operator==(const MaterialConsumption&) const = default;
};

struct ProductionOrder
{
    qint64 id = 0;
    QString number;
    qint64 recipeId = 0;
    QString recipeName;
    qint64 finishedProductId = 0;
    QString finishedProductName;
    QString finishedProductUnit = QStringLiteral("pcs");
    // Depot 1 is the default, which matches fromMap when the row has no depot.
    qint64 depotId = 1;
    double plannedQuantity = 0;
    double producedQuantity = 0;
    ProductionOrderStatus status = ProductionOrderStatus::draft;
    QDateTime createdAt;
    double materialCost = 0;
    double laborCost = 0;
    double overheadCost = 0;
    double expectedRevenue = 0;
    QList<MaterialConsumption> consumptions;

    static ProductionOrder fromMap(const QVariantMap& map, const QList<MaterialConsumption>& consumptions = {});
    // Expected revenue minus the three cost parts. The result is negative when the costs exceed
    // the revenue.
    double profit() const { return expectedRevenue - (materialCost + laborCost + overheadCost); }
    // Completed and cancelled orders are closed; the other four statuses are open.
    bool isClosed() const
    {
        return status == ProductionOrderStatus::completed || status == ProductionOrderStatus::cancelled;
    }
    bool operator==(const ProductionOrder&) const = default;
};

struct ProductionMovement
{
    QDateTime date;
    QString orderNumber;
    QString productName;
    QString movementType;  // "consumed" or "produced"
    double quantity = 0;
    QString unit = QStringLiteral("pcs");
    double value = 0;

    static ProductionMovement fromMap(const QVariantMap& map);
    bool operator==(const ProductionMovement&) const = default;
};

// A raw-material line of a recipe being created.
struct RecipeComponentDraft
{
    Product product;
    double quantityPerBatch = 0;
    double wastePercent = 0;
    QString notes;
};

struct MaterialRequirement
{
    RecipeComponent component;
    double required = 0;
    double available = 0;

    // Shortfalls up to this size count as covered, which absorbs rounding in the fractional
    // requirements. For example, required 5 and available 4.99995 leave 0.00005 short, and the
    // material still counts as available.
    static constexpr double kTolerance = 0.0001;
    // Never negative: a surplus gives 0.
    double shortage() const { return required - available > 0 ? required - available : 0; }
    bool isAvailable() const { return shortage() <= kTolerance; }
};
