/*
 * Reads and writes the production tables: recipes with their components, production orders with
 * their material consumptions, the stock movements they caused, active products and per-depot
 * stock. Each fetch runs a parent query and, where there are children, a second query whose rows
 * are grouped by parent id in a hash and attached to each parent. The create methods insert rows
 * and then reload through the matching fetch, so the returned value carries the joined names,
 * units and costs. completeOrder is the only method that changes stock: inside one transaction it
 * locks the order and the material stock rows, checks every requirement, then deducts materials,
 * books the finished goods and closes the order, recording history and movement rows through the
 * two insert helpers.
 */
#include "features/production/services/production_service.h"

#include "core/database/database_helper.h"
#include "core/database/pg_connection.h"
#include "core/helpers/value_helpers.h"
#include "features/product/controllers/product_controller.h"

namespace {

// Shared by createRecipe and completeOrder, since both refuse a recipe whose output quantity is
// not positive.
const QString kOutputMustBePositive = QStringLiteral("Output quantity must be greater than zero.");

// Parses the value's text form after trimming; anything that does not parse as a number gives 0,
// so an absent or malformed quantity or price counts as nothing rather than failing.
double textNumber(const QVariant& value)
{
    bool ok = false;
    const double n = quill::textForm(value).trimmed().toDouble(&ok);
    return ok ? n : 0;
}

}  // namespace

// Recipes come newest-updated first, with ties broken by higher id. Components are appended in id
// order, so each recipe keeps its components in insertion order. A recipe with no component rows
// gets an empty list, because QHash::value returns a default-constructed list.
QList<ProductionRecipe> ProductionService::fetchRecipes()
{
    auto c = DatabaseHelper::getConnection();
    const QueryResult recipes = c->execute(QStringLiteral(
        "SELECT r.*, p.name AS finished_product_name, p.sku AS finished_product_sku, "
        "p.unit_type AS finished_product_unit FROM production_recipes r "
        "JOIN products p ON p.id = r.finished_product_id ORDER BY r.updated_at DESC, r.id DESC"));
    // Loads every component of every recipe in one query instead of one query per recipe.
    // unit_cost is the raw product's current purchase price, read at fetch time.
    const QueryResult components = c->execute(QStringLiteral(
        "SELECT c.*, p.name AS raw_product_name, p.sku AS raw_product_sku, p.unit_type AS raw_product_unit, "
        "p.purchase_price AS unit_cost FROM production_recipe_components c "
        "JOIN products p ON p.id = c.raw_product_id ORDER BY c.id"));
    QHash<qint64, QList<RecipeComponent>> byRecipe;
    for (const QVariantMap& row : components.rows) {
        const RecipeComponent component = RecipeComponent::fromMap(row);
        byRecipe[component.recipeId] << component;
    }
    QList<ProductionRecipe> out;
    for (const QVariantMap& row : recipes.rows) {
        ProductionRecipe r = ProductionRecipe::fromMap(row);
        r.components = byRecipe.value(r.id);
        out << r;
    }
    return out;
}

// Built the same way as fetchRecipes: orders newest first, consumptions grouped by order id. The
// depot is a LEFT JOIN, so an order whose depot row is missing is still listed with an empty depot
// name.
QList<ProductionOrder> ProductionService::fetchOrders()
{
    auto c = DatabaseHelper::getConnection();
    const QueryResult orders = c->execute(QStringLiteral(
        "SELECT o.*, r.name AS recipe_name, p.name AS finished_product_name, p.unit_type AS finished_product_unit, "
        "d.name AS depot_name FROM production_orders o JOIN production_recipes r ON r.id = o.recipe_id "
        "JOIN products p ON p.id = o.finished_product_id LEFT JOIN depots d ON d.id = o.depot_id "
        "ORDER BY o.created_at DESC, o.id DESC"));
    const QueryResult consumptions = c->execute(QStringLiteral(
        "SELECT c.*, p.name AS product_name, p.unit_type AS unit FROM production_material_consumptions c "
        "JOIN products p ON p.id = c.product_id ORDER BY c.id"));
    QHash<qint64, QList<MaterialConsumption>> byOrder;
    for (const QVariantMap& row : consumptions.rows) {
        const MaterialConsumption m = MaterialConsumption::fromMap(row);
        byOrder[m.orderId] << m;
    }
    QList<ProductionOrder> out;
    for (const QVariantMap& row : orders.rows) {
        ProductionOrder o = ProductionOrder::fromMap(row);
        o.consumptions = byOrder.value(o.id);
        out << o;
    }
    return out;
}

// Only the 250 most recent movements are returned, newest first. The rows are the ones
// insertMovement writes, joined to their order number and product name.
QList<ProductionMovement> ProductionService::fetchMovements()
{
    QList<ProductionMovement> out;
    for (const QVariantMap& row : DatabaseHelper::getConnection()->execute(QStringLiteral(
             "SELECT m.created_at AS date, o.number AS order_number, p.name AS product_name, m.movement_type, "
             "m.quantity, p.unit_type AS unit, m.value FROM production_stock_movements m "
             "JOIN production_orders o ON o.id = m.order_id JOIN products p ON p.id = m.product_id "
             "ORDER BY m.created_at DESC, m.id DESC LIMIT 250")).rows)
        out << ProductionMovement::fromMap(row);
    return out;
}

// A NULL is_active counts as active through COALESCE, so only rows explicitly marked false are
// left out. Rows are sorted by name and mapped by ProductController::productFromRow, which expects
// this column list.
QList<Product> ProductionService::fetchProducts()
{
    QList<Product> out;
    for (const QVariantMap& row : DatabaseHelper::getConnection()->execute(QStringLiteral(
             "SELECT id, sku, reference, name, description, barcode, category_id, purchase_price, selling_price, "
             "stock_quantity, min_stock_alert, unit_type, brand, supplier_info, expiry_date, is_discounted, "
             "discount_percentage, tax_rate, image_paths, creation_date, last_update, tags, notes, "
             "daily_price_update, is_weighted, is_active, ttc_price, wholesale_price, semi_wholesale_price, "
             "super_wholesale_price, margin_percentage, margin_amount, is_matiere_premiere, is_sallable "
             "FROM products WHERE COALESCE(is_active, TRUE) = TRUE ORDER BY name")).rows)
        out << ProductController::productFromRow(row);
    return out;
}

// Maps product id to quantity for one depot. A product with no stock row in that depot is absent
// from the hash, which is why callers read it with value(id, 0).
QHash<qint64, double> ProductionService::fetchDepotStock(qint64 depotId)
{
    QHash<qint64, double> out;
    for (const QVariantMap& row : DatabaseHelper::getConnection()->execute(
             QStringLiteral("SELECT product_id, quantity FROM product_depot_stock WHERE depot_id = @depot_id"),
             {{QStringLiteral("depot_id"), depotId}}).rows)
        out.insert(quill::i(row.value(QStringLiteral("product_id"))), textNumber(row.value(QStringLiteral("quantity"))));
    return out;
}

ProductionRecipe ProductionService::createRecipe(const QString& code, const QString& name,
                                                 const Product& finishedProduct, double outputQuantity,
                                                 const QString& workshopType, double laborCost, double overheadCost,
                                                 double expectedWastePercent, const QString& notes,
                                                 const QList<RecipeComponentDraft>& components)
{
    // A batch that yields nothing would make every cost and requirement 0.
    if (!(outputQuantity > 0)) throw ProductionException(kOutputMustBePositive);
    // The recipe row and its component rows are all written through the connection c that
    // transaction() hands to the lambda. The new id comes back from the lambda's return value.
    auto connection = DatabaseHelper::getConnection();
    const qint64 id = connection->transaction([&](PgConnection& c) {
        // RETURNING id yields the new key as the scalar, and the component rows below need it as
        // their recipe_id.
        const qint64 recipeId = c.execute(
            QStringLiteral("INSERT INTO production_recipes (code, name, finished_product_id, output_quantity, "
                           "workshop_type, labor_cost, overhead_cost, expected_waste_percent, notes) VALUES "
                           "(@code, @name, @finished_product_id, @output_quantity, @workshop_type, @labor_cost, "
                           "@overhead_cost, @expected_waste_percent, @notes) RETURNING id"),
            {{QStringLiteral("code"), code}, {QStringLiteral("name"), name},
             {QStringLiteral("finished_product_id"), finishedProduct.id},
             {QStringLiteral("output_quantity"), outputQuantity}, {QStringLiteral("workshop_type"), workshopType},
             {QStringLiteral("labor_cost"), laborCost}, {QStringLiteral("overhead_cost"), overheadCost},
             {QStringLiteral("expected_waste_percent"), expectedWastePercent}, {QStringLiteral("notes"), notes}})
            .scalar().toLongLong();
        // An empty component list is accepted and stores a recipe with no materials.
        for (const RecipeComponentDraft& draft : components) {
            c.execute(QStringLiteral("INSERT INTO production_recipe_components (recipe_id, raw_product_id, "
                                     "quantity_per_batch, waste_percent, notes) VALUES (@recipe_id, "
                                     "@raw_product_id, @quantity_per_batch, @waste_percent, @notes)"),
                      {{QStringLiteral("recipe_id"), recipeId}, {QStringLiteral("raw_product_id"), draft.product.id},
                       {QStringLiteral("quantity_per_batch"), draft.quantityPerBatch},
                       {QStringLiteral("waste_percent"), draft.wastePercent}, {QStringLiteral("notes"), draft.notes}});
        }
        return recipeId;
    });
    // Reloading through fetchRecipes fills in the finished product's name, SKU and unit and each
    // component's unit cost, which the insert alone does not return.
    for (const ProductionRecipe& r : fetchRecipes()) {
        if (r.id == id) return r;
    }
    throw std::runtime_error("Stored recipe was not found.");
}

// The order is stored as ready when the depot currently holds every component's requirement within
// MaterialRequirement::kTolerance, and as blocked otherwise. The status is a snapshot taken at
// creation and nothing here re-checks it later. The order number comes from the database function
// production_next_order_number().
ProductionOrder ProductionService::createOrder(qint64 depotId, const QString& notes, const ProductionRecipe& recipe,
                                               double plannedQuantity)
{
    // Read before the insert and outside any transaction, so stock can change between this check
    // and the stored status.
    const QHash<qint64, double> stock = fetchDepotStock(depotId);
    const double batches = recipe.batchesFor(plannedQuantity);
    bool ready = true;
    // One short component is enough to block the order. A component with no stock row in the depot
    // counts as 0 available.
    for (const RecipeComponent& c : recipe.components) {
        if (c.requirementFor(batches) > stock.value(c.rawProductId, 0) + MaterialRequirement::kTolerance) ready = false;
    }
    const qint64 id = DatabaseHelper::getConnection()->execute(
        QStringLiteral("INSERT INTO production_orders (number, recipe_id, finished_product_id, depot_id, "
                       "planned_quantity, status, notes) VALUES (production_next_order_number(), @recipe_id, "
                       "@finished_product_id, @depot_id, @planned_quantity, @status, @notes) RETURNING id"),
        {{QStringLiteral("recipe_id"), recipe.id}, {QStringLiteral("finished_product_id"), recipe.finishedProductId},
         {QStringLiteral("depot_id"), depotId}, {QStringLiteral("planned_quantity"), plannedQuantity},
         {QStringLiteral("status"), ProductionOrderStatusX::dbValue(ready ? ProductionOrderStatus::ready
                                                                          : ProductionOrderStatus::blocked)},
         {QStringLiteral("notes"), notes}}).scalar().toLongLong();
    // Reloaded so the caller gets the joined recipe, product and depot names.
    for (const ProductionOrder& o : fetchOrders()) {
        if (o.id == id) return o;
    }
    throw std::runtime_error("Stored production order was not found.");
}

// Completion produces producedQuantity, not the planned quantity. Batches, material requirements,
// labor and overhead are all scaled from what was actually made.
void ProductionService::completeOrder(const ProductionOrder& order, const ProductionRecipe& recipe,
                                      double producedQuantity)
{
    // Written as !(x > 0) so that NaN is rejected as well as zero and negatives.
    if (!(producedQuantity > 0)) throw ProductionException(QStringLiteral("Produced quantity must be greater than zero."));
    if (!(recipe.outputQuantity > 0)) throw ProductionException(kOutputMustBePositive);
    // Called before the transaction starts, since the inserts below add rows to stock_history.
    DatabaseHelper::repairSerialIdSequences({QStringLiteral("stock_history")});
    auto connection = DatabaseHelper::getConnection();
    connection->transaction([&](PgConnection& c) {
        // FOR UPDATE locks the order row until the transaction ends, so a second completion of the
        // same order waits and then sees the completed status and throws.
        const QueryResult status = c.execute(
            QStringLiteral("SELECT status FROM production_orders WHERE id = @id FOR UPDATE"),
            {{QStringLiteral("id"), order.id}});
        if (status.isEmpty()) throw ProductionException(QStringLiteral("Production order was not found."));
        const QString current = quill::s(status.scalar());
        // Any other status, including blocked, may be completed, as long as the stock check below
        // passes.
        if (current == QLatin1String("completed") || current == QLatin1String("cancelled"))
            throw ProductionException(QStringLiteral("This production order is already closed."));

        const double batches = recipe.batchesFor(producedQuantity);
        struct Draft { RecipeComponent component; double quantity; double unitCost; };
        QList<Draft> drafts;
        // In this first pass every material is checked, and its stock row locked, before anything
        // is deducted. A shortage on a later component therefore throws before an earlier one has
        // been touched.
        for (const RecipeComponent& component : recipe.components) {
            const QueryResult row = c.execute(
                QStringLiteral("SELECT quantity FROM product_depot_stock WHERE product_id = @product_id "
                               "AND depot_id = @depot_id FOR UPDATE"),
                {{QStringLiteral("product_id"), component.rawProductId}, {QStringLiteral("depot_id"), order.depotId}});
            // A missing stock row means nothing of that material is in the depot. Example:
            // required 12.5 with 10 available fails with "Flour: missing 2.50 kg".
            const double available = row.isEmpty() ? 0 : textNumber(row.scalar());
            const double required = component.requirementFor(batches);
            if (required > available + MaterialRequirement::kTolerance) {
                // One arg() for all three: a name holding "%2" must come out as typed.
                throw ProductionException(QStringLiteral("%1: missing %2 %3")
                                              .arg(component.rawProductName,
                                                   QString::number(required - available, 'f', 2),
                                                   component.rawProductUnit));
            }
            // unitCost is the purchase price captured when the recipe was fetched, not re-read
            // inside this transaction.
            drafts << Draft{component, required, component.unitCost};
        }

        double materialCost = 0;
        // This second pass applies the drafts. Consumption is written as a negative quantity in
        // both stock_history and the movements, and its value is quantity times unit cost, e.g.
        // 12.5 × 2.0 = 25.
        for (const Draft& d : drafts) {
            const qint64 productId = d.component.rawProductId;
            c.execute(QStringLiteral("UPDATE product_depot_stock SET quantity = quantity - @quantity "
                                     "WHERE product_id = @product_id AND depot_id = @depot_id"),
                      {{QStringLiteral("quantity"), d.quantity}, {QStringLiteral("product_id"), productId},
                       {QStringLiteral("depot_id"), order.depotId}});
            const double total = d.quantity * d.unitCost;
            c.execute(QStringLiteral("INSERT INTO production_material_consumptions (order_id, product_id, quantity, "
                                     "unit_cost, total_cost) VALUES (@order_id, @product_id, @quantity, "
                                     "@unit_cost, @total_cost)"),
                      {{QStringLiteral("order_id"), order.id}, {QStringLiteral("product_id"), productId},
                       {QStringLiteral("quantity"), d.quantity}, {QStringLiteral("unit_cost"), d.unitCost},
                       {QStringLiteral("total_cost"), total}});
            insertStockHistory(c, order.depotId, QStringLiteral("Production ") + order.number
                                   + QStringLiteral(" material consumption"), productId, -d.quantity);
            insertMovement(c, order.depotId, QStringLiteral("consumed"), order.id, productId, -d.quantity, total);
            // The sum becomes the order's material_cost.
            materialCost += total;
        }

        // The upsert adds the output to an existing stock row for the finished product, or creates
        // the row when the depot had none.
        c.execute(QStringLiteral("INSERT INTO product_depot_stock (product_id, depot_id, quantity) VALUES "
                                 "(@product_id, @depot_id, @quantity) ON CONFLICT (product_id, depot_id) "
                                 "DO UPDATE SET quantity = product_depot_stock.quantity + EXCLUDED.quantity"),
                  {{QStringLiteral("product_id"), order.finishedProductId},
                   {QStringLiteral("depot_id"), order.depotId}, {QStringLiteral("quantity"), producedQuantity}});
        insertStockHistory(c, order.depotId, QStringLiteral("Production ") + order.number
                               + QStringLiteral(" finished goods receipt"), order.finishedProductId, producedQuantity);
        // Revenue is the current selling price times the quantity produced, e.g. 3.5 × 40 = 140. A
        // missing product or an unparsable price gives 0.
        const QueryResult price = c.execute(QStringLiteral("SELECT selling_price FROM products WHERE id = @id"),
                                            {{QStringLiteral("id"), order.finishedProductId}});
        const double revenue = (price.isEmpty() ? 0 : textNumber(price.scalar())) * producedQuantity;
        insertMovement(c, order.depotId, QStringLiteral("produced"), order.id, order.finishedProductId,
                       producedQuantity, revenue);
        // Labor and overhead are per-batch recipe costs, scaled by the batches actually produced,
        // e.g. a labor cost of 20 over 2 batches gives 40. completed_at takes the database clock.
        c.execute(QStringLiteral("UPDATE production_orders SET status = 'completed', produced_quantity = @produced, "
                                 "material_cost = @material, labor_cost = @labor, overhead_cost = @overhead, "
                                 "expected_revenue = @revenue, completed_at = CURRENT_TIMESTAMP WHERE id = @id"),
                  {{QStringLiteral("produced"), producedQuantity}, {QStringLiteral("material"), materialCost},
                   {QStringLiteral("labor"), recipe.laborCost * batches},
                   {QStringLiteral("overhead"), recipe.overheadCost * batches},
                   {QStringLiteral("revenue"), revenue}, {QStringLiteral("id"), order.id}});
    });
}

// Takes the caller's open connection so the row is written with the rest of completeOrder's work.
// change_type is always 'production', and the sign of quantity tells consumption from receipt.
void ProductionService::insertStockHistory(PgConnection& c, qint64 depotId, const QString& description,
                                           qint64 productId, double quantity)
{
    c.execute(QStringLiteral("INSERT INTO stock_history (product_id, change_type, quantity, description, depot_id) "
                             "VALUES (@product_id, 'production', @quantity, @description, @depot_id)"),
              {{QStringLiteral("product_id"), productId}, {QStringLiteral("quantity"), quantity},
               {QStringLiteral("description"), description}, {QStringLiteral("depot_id"), depotId}});
}

// Records one consumed or produced line with its value. These rows are what fetchMovements lists
// in the production history.
void ProductionService::insertMovement(PgConnection& c, qint64 depotId, const QString& movementType, qint64 orderId,
                                       qint64 productId, double quantity, double value)
{
    c.execute(QStringLiteral("INSERT INTO production_stock_movements (order_id, product_id, depot_id, movement_type, "
                             "quantity, value) VALUES (@order_id, @product_id, @depot_id, @movement_type, "
                             "@quantity, @value)"),
              {{QStringLiteral("order_id"), orderId}, {QStringLiteral("product_id"), productId},
               {QStringLiteral("depot_id"), depotId}, {QStringLiteral("movement_type"), movementType},
               {QStringLiteral("quantity"), quantity}, {QStringLiteral("value"), value}});
}
