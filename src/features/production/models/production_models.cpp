/*
 * Turns database rows, given as QVariantMap, into the production value types and computes recipe
 * costs. Integer keys go through requiredInt, which throws std::invalid_argument naming the key
 * when it is absent or not an integer, so one bad row fails the whole read. Text and dates fall
 * back to defaults instead of throwing. Order statuses are stored as fixed database words and
 * mapped both ways here.
 */
#include "features/production/models/production_models.h"

#include "core/helpers/value_helpers.h"

namespace {

qint64 requiredInt(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    if (!quill::isInteger(v)) throw std::invalid_argument(QStringLiteral("%1 must be an integer").arg(key).toStdString());
    return v.toLongLong();
}

// The fallback is used only when the value is null. A present but empty value yields its own text
// form.
QString text(const QVariantMap& map, const QString& key, const QString& fallback = {})
{
    const QVariant v = map.value(key);
    return v.isNull() ? fallback : quill::textForm(v);
}

double num(const QVariantMap& map, const QString& key)
{
    return quill::d(map.value(key));
}

}  // namespace

// Accepts a valid QDateTime as it is, or text in ISO form with milliseconds. Anything else, null
// included, becomes the current time rather than an invalid date.
QDateTime productionToDate(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid()) return value.toDateTime();
    const QDateTime parsed = QDateTime::fromString(quill::textForm(value), Qt::ISODateWithMs);
    return parsed.isValid() ? parsed : QDateTime::currentDateTime();
}

// Batches can be fractional: 25 wanted from 10 per batch gives 2.5. An output of 0 or below gives
// 0 instead of dividing by zero.
double productionBatches(double q, double output)
{
    return output > 0 ? q / output : 0;
}

RecipeComponent RecipeComponent::fromMap(const QVariantMap& map)
{
    RecipeComponent c;
    c.id = requiredInt(map, QStringLiteral("id"));
    c.recipeId = requiredInt(map, QStringLiteral("recipe_id"));
    c.rawProductId = requiredInt(map, QStringLiteral("raw_product_id"));
    c.rawProductName = text(map, QStringLiteral("raw_product_name"));
    c.rawProductSku = text(map, QStringLiteral("raw_product_sku"));
    c.rawProductUnit = text(map, QStringLiteral("raw_product_unit"), QStringLiteral("pcs"));
    c.quantityPerBatch = num(map, QStringLiteral("quantity_per_batch"));
    c.wastePercent = num(map, QStringLiteral("waste_percent"));
    c.unitCost = num(map, QStringLiteral("unit_cost"));
    return c;
}

ProductionRecipe ProductionRecipe::fromMap(const QVariantMap& map, const QList<RecipeComponent>& components)
{
    ProductionRecipe r;
    r.id = requiredInt(map, QStringLiteral("id"));
    r.code = text(map, QStringLiteral("code"));
    r.name = text(map, QStringLiteral("name"));
    r.finishedProductId = requiredInt(map, QStringLiteral("finished_product_id"));
    r.finishedProductName = text(map, QStringLiteral("finished_product_name"));
    r.finishedProductUnit = text(map, QStringLiteral("finished_product_unit"), QStringLiteral("pcs"));
    r.outputQuantity = num(map, QStringLiteral("output_quantity"));
    r.workshopType = text(map, QStringLiteral("workshop_type"));
    r.laborCost = num(map, QStringLiteral("labor_cost"));
    r.overheadCost = num(map, QStringLiteral("overhead_cost"));
    r.isActive = Product::parseBool(map.value(QStringLiteral("is_active")), true);
    r.components = components;
    return r;
}

// Worked example: an output of 10 per batch and a quantity of 25 give 2.5 batches. A component
// using 4 per batch with 5% waste at unit cost 2 then adds 4 × 2.5 × 1.05 × 2 = 21.
double ProductionRecipe::materialCostFor(double quantity) const
{
    const double batches = batchesFor(quantity);
    double cost = 0;
    for (const RecipeComponent& c : components) cost += c.requirementFor(batches) * c.unitCost;
    return cost;
}

double ProductionRecipe::totalCostFor(double quantity) const
{
    const double batches = batchesFor(quantity);
    return materialCostFor(quantity) + laborCost * batches + overheadCost * batches;
}

namespace ProductionOrderStatusX {

// Matches the exact database word, case included. Unknown or empty text falls back to draft.
ProductionOrderStatus fromDb(const QString& text)
{
    for (auto s : {ProductionOrderStatus::draft, ProductionOrderStatus::ready, ProductionOrderStatus::blocked,
                   ProductionOrderStatus::inProgress, ProductionOrderStatus::completed,
                   ProductionOrderStatus::cancelled}) {
        if (dbValue(s) == text) return s;
    }
    return ProductionOrderStatus::draft;
}

QString dbValue(ProductionOrderStatus status)
{
    switch (status) {
    case ProductionOrderStatus::draft: return QStringLiteral("draft");
    case ProductionOrderStatus::ready: return QStringLiteral("ready");
    case ProductionOrderStatus::blocked: return QStringLiteral("blocked");
    case ProductionOrderStatus::inProgress: return QStringLiteral("in_progress");
    case ProductionOrderStatus::completed: return QStringLiteral("completed");
    case ProductionOrderStatus::cancelled: return QStringLiteral("cancelled");
    }
    // Reached only for a value outside the enumerators, which also maps to draft.
    return QStringLiteral("draft");
}

}  // namespace ProductionOrderStatusX

MaterialConsumption MaterialConsumption::fromMap(const QVariantMap& map)
{
    MaterialConsumption c;
    c.id = requiredInt(map, QStringLiteral("id"));
    c.orderId = requiredInt(map, QStringLiteral("order_id"));
    // The product id is checked to be an integer but not kept, since the struct has no field for
    // it.
    requiredInt(map, QStringLiteral("product_id"));
    c.productName = text(map, QStringLiteral("product_name"));
    c.unit = text(map, QStringLiteral("unit"), QStringLiteral("pcs"));
    c.quantity = num(map, QStringLiteral("quantity"));
    c.totalCost = num(map, QStringLiteral("total_cost"));
    return c;
}

ProductionOrder ProductionOrder::fromMap(const QVariantMap& map, const QList<MaterialConsumption>& consumptions)
{
    ProductionOrder o;
    o.id = requiredInt(map, QStringLiteral("id"));
    o.number = text(map, QStringLiteral("number"));
    o.recipeId = requiredInt(map, QStringLiteral("recipe_id"));
    o.recipeName = text(map, QStringLiteral("recipe_name"));
    o.finishedProductId = requiredInt(map, QStringLiteral("finished_product_id"));
    o.finishedProductName = text(map, QStringLiteral("finished_product_name"));
    o.finishedProductUnit = text(map, QStringLiteral("finished_product_unit"), QStringLiteral("pcs"));
    // A null depot id means depot 1. Any other value must be an integer, or the read throws.
    o.depotId = map.value(QStringLiteral("depot_id")).isNull() ? 1 : requiredInt(map, QStringLiteral("depot_id"));
    o.plannedQuantity = num(map, QStringLiteral("planned_quantity"));
    o.producedQuantity = num(map, QStringLiteral("produced_quantity"));
    // An unrecognized status reads as draft through fromDb.
    o.status = ProductionOrderStatusX::fromDb(text(map, QStringLiteral("status")));
    o.createdAt = productionToDate(map.value(QStringLiteral("created_at")));
    o.materialCost = num(map, QStringLiteral("material_cost"));
    o.laborCost = num(map, QStringLiteral("labor_cost"));
    o.overheadCost = num(map, QStringLiteral("overhead_cost"));
    o.expectedRevenue = num(map, QStringLiteral("expected_revenue"));
    o.consumptions = consumptions;
    return o;
}

// Movements read no integer key, so requiredInt never throws here.
ProductionMovement ProductionMovement::fromMap(const QVariantMap& map)
{
    ProductionMovement m;
    m.date = productionToDate(map.value(QStringLiteral("date")));
    m.orderNumber = text(map, QStringLiteral("order_number"));
    m.productName = text(map, QStringLiteral("product_name"));
    m.movementType = text(map, QStringLiteral("movement_type"));
    m.quantity = num(map, QStringLiteral("quantity"));
    m.unit = text(map, QStringLiteral("unit"), QStringLiteral("pcs"));
    m.value = num(map, QStringLiteral("value"));
    return m;
}
