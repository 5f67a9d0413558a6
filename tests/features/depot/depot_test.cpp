/*
 * Tests the warehouse model, DepotController and DepotProvider against a test database. The model
 * test covers JSON defaults and copyWith. The controller tests cover the default warehouse rule,
 * deletion with stock transfer, per-warehouse overviews and pruning of empty stock rows. The
 * provider tests cover how a user's role fixes the current warehouse, how refusals and failures
 * surface, how overlapping loads resolve and how an older depots table is upgraded.
 */
#include "features/depot/controllers/depot_controller.h"
#include "features/depot/providers/depot_provider.h"
#include "features/product/controllers/product_controller.h"
#include "features/product/catalogue_test_support.h"

namespace {

QList<qint64> ids(const QList<Depot>& depots)
{
    QList<qint64> out;
    for (const Depot& d : depots) out << d.id;
    return out;
}

}  // namespace

TEST(DepotModel, JsonAndCopy)
{
    // The id arrives as a double, as JSON numbers do; a null name and a null is_active fall back
    // to an empty name and to active.
    const Depot d = Depot::fromJson({{"id", 4.0}, {"name", QVariant()}, {"is_active", QVariant()},
                                     {"created_at", "2024-05-06T07:08:09"}, {"location", "Oran"}});
    EXPECT_EQ(d.id, 4);
    EXPECT_EQ(d.name, "");
    EXPECT_TRUE(d.isActive);
    EXPECT_EQ(d.location, "Oran");
    EXPECT_FALSE(d.description.has_value());
    EXPECT_EQ(d.createdAt, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    // A round trip through toJson gives an equal value.
    EXPECT_EQ(Depot::fromJson(d.toJson()), d);
    // std::nullopt in the third place leaves the location as it was, while the given description
    // and the inactive flag replace theirs.
    const Depot renamed = d.copyWith("B", std::optional<QString>("desc"), std::nullopt, false);
    EXPECT_EQ(renamed.id, d.id);
    EXPECT_EQ(renamed.location, "Oran");
    EXPECT_EQ(renamed.description, "desc");
    EXPECT_FALSE(renamed.isActive);
    // A string id is rejected, not converted.
    EXPECT_THROW(Depot::fromJson({{"id", "4"}}), std::invalid_argument);
    EXPECT_EQ(QString::fromUtf8(DepotHasStockException(3).what()), "This depot still holds stock for 3 products.");
}

class DepotControllerTest : public CatalogueTest
{
protected:
    qint64 addProduct(const QString& barcode, qint64 depot, double stock)
    {
        Product p = makeProduct(barcode, barcode, stock);
        return ProductController().addProduct(p, depot);
    }
    qint64 insertUser(const QString& name, std::optional<qint64> depot, const QString& role = "cashier")
    {
        // A missing depot is bound as a null QVariant, so the user has no warehouse.
        return sql("INSERT INTO utilisateurs (username, password_hash, role, depot_id) VALUES (@u, 'x', @r, @d) "
                   "RETURNING id",
                   {{"u", name}, {"r", role}, {"d", depot ? QVariant(*depot) : QVariant()}}).scalar().toLongLong();
    }
    DepotController controller;
};

TEST_F(DepotControllerTest, AnActiveWarehouseAlwaysExists)
{
    // On an empty table the controller creates one active warehouse with the default name and
    // description.
    controller.ensureDefaultDepot();
    const auto created = controller.getAllDepots();
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created.first().name, "Main Depot");
    EXPECT_EQ(created.first().description, "Default depot");

    const qint64 second = insertDepot("Second");
    sql("UPDATE depots SET is_active = false");
    // With every warehouse inactive, the lowest id is switched back on instead of a new row being
    // added, and Second stays off.
    controller.ensureDefaultDepot();
    EXPECT_EQ(ids(controller.getAllDepots()), QList<qint64>({created.first().id})) << "lowest id reactivated";
    EXPECT_EQ(sql("SELECT COUNT(*) FROM depots").scalar().toInt(), 2);

    // Unused duplicates of the default warehouse are retired; used ones stay.
    sql("UPDATE depots SET is_active = true WHERE id = @d", {{"d", second}});
    // Name matching ignores case and surrounding spaces. The copy with a user assigned stays
    // active, and the unused one is deactivated.
    const qint64 unused = insertDepot("  main DEPOT ");
    const qint64 staffed = insertDepot("Main Depot");
    insertUser("ali", staffed);
    controller.ensureDefaultDepot();
    EXPECT_EQ(ids(controller.getAllDepots()), QList<qint64>({created.first().id, second, staffed}));
    EXPECT_FALSE(sql("SELECT is_active FROM depots WHERE id = @d", {{"d", unused}}).scalar().toBool());
}

TEST_F(DepotControllerTest, DeletingDeactivatesAndMovesToTheMainWarehouse)
{
    // Main, inserted first, is the warehouse the controller refuses to delete.
    const qint64 main = insertDepot("Main");
    const qint64 closing = insertDepot("Closing");
    const qint64 a = addProduct("A", closing, 5);
    const qint64 b = addProduct("B", closing, 2);
    const qint64 c = addProduct("C", closing, 1);
    sql("INSERT INTO product_depot_stock (product_id, depot_id, quantity) VALUES (@p, @d, 10)", {{"p", a}, {"d", main}});
    const qint64 zero = addProduct("Z", closing, 0);
    const qint64 user = insertUser("sara", closing);
    const qint64 terminal = sql("INSERT INTO pos_terminals (ip_address, windows_machine_name, depot_id) "
                                "VALUES ('10.0.0.2', 'PC2', @d) RETURNING id", {{"d", closing}}).scalar().toLongLong();

    EXPECT_THROW(controller.deleteDepot(main), MainDepotDeletionException);
    // Without the move flag the deletion is refused. Only the three products with stock are
    // counted, and the user is not reassigned.
    try {
        controller.deleteDepot(closing);
        FAIL() << "stock must refuse the deletion";
    } catch (const DepotHasStockException& refused) {
        EXPECT_EQ(refused.productCount(), 3);
    }
    EXPECT_EQ(sql("SELECT depot_id FROM utilisateurs WHERE id = @u", {{"u", user}}).scalar().toLongLong(), closing);

    // With the move flag each positive quantity goes to Main: A adds 5 to its 10 there, and B and
    // C get new rows. Z gets none, and the closing warehouse's rows stay at zero.
    controller.deleteDepot(closing, true, user);
    EXPECT_EQ(depotStock(a, main), 15);
    EXPECT_EQ(depotStock(b, main), 2);
    EXPECT_EQ(depotStock(c, main), 1);
    EXPECT_EQ(depotStock(a, closing), 0);
    EXPECT_TRUE(hasStockRow(a, closing));
    EXPECT_FALSE(hasStockRow(zero, main));
    // Moving between warehouses leaves the product's store-wide total unchanged.
    EXPECT_EQ(storeTotal(a), 15);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM stock_transfers").scalar().toInt(), 3);
    EXPECT_EQ(sql("SELECT quantity FROM stock_transfers WHERE product_id = @p", {{"p", a}}).scalar().toDouble(), 5);
    // Each moved product leaves one transfer and two history rows, with the outflow of -5 at the
    // closing warehouse first.
    const auto rows = history(a);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["quantity"].toDouble(), -5);
    EXPECT_EQ(rows[0]["depot_id"].toLongLong(), closing);
    EXPECT_EQ(rows[1]["depot_id"].toLongLong(), main);
    EXPECT_EQ(rows[1]["description"].toString(), QString("Depot %1 closed: stock moved to depot %2").arg(closing).arg(main));
    // The closed warehouse's users and terminals move to Main, and the closed warehouse leaves the
    // active list.
    EXPECT_EQ(sql("SELECT depot_id FROM utilisateurs WHERE id = @u", {{"u", user}}).scalar().toLongLong(), main);
    EXPECT_EQ(sql("SELECT depot_id FROM pos_terminals WHERE id = @t", {{"t", terminal}}).scalar().toLongLong(), main);
    EXPECT_FALSE(sql("SELECT is_active FROM depots WHERE id = @d", {{"d", closing}}).scalar().toBool());
    EXPECT_EQ(ids(controller.getAllDepots()), QList<qint64>({main}));

    // Main stays undeletable even once marked inactive.
    sql("UPDATE depots SET is_active = false");
    EXPECT_THROW(controller.deleteDepot(main), MainDepotDeletionException);
}

TEST_F(DepotControllerTest, OverviewsAndPruning)
{
    const qint64 main = insertDepot("Main");
    const qint64 a = addProduct("A", main, 4);
    const qint64 minus = addProduct("M", main, 0);
    sql("UPDATE product_depot_stock SET quantity = -2 WHERE product_id = @p", {{"p", minus}});
    const qint64 off = addProduct("O", main, 9);
    sql("UPDATE products SET is_active = false WHERE id = @p", {{"p", off}});
    insertUser("zed", main);
    insertUser("amel", main);
    sql("INSERT INTO transactions (transaction_type, total_amount, depot_id) VALUES ('vente', 250, @d), "
        "('sale', 50, @d), ('achat', 999, @d)", {{"d", main}});
    sql("INSERT INTO pos_terminals (ip_address, windows_machine_name, depot_id) VALUES ('1', 'A', @d)", {{"d", main}});

    // The inactive O is left out, so two products count and M at -2 is the one out of stock. The
    // value 4 × 80 shows that the negative quantity adds nothing.
    const auto overviews = controller.getDepotOverviews();
    ASSERT_TRUE(overviews.contains(main));
    const DepotOverview o = overviews.value(main);
    EXPECT_EQ(o.productCount, 2);
    EXPECT_EQ(o.outOfStockCount, 1);
    EXPECT_EQ(o.stockValue, 4 * 80.0);
    ASSERT_EQ(o.staff.size(), 2);
    // Staff are ordered by username, not by insertion.
    EXPECT_EQ(o.staff.first().username, "amel");
    // Both sale spellings count towards today's figures, 250 + 50 = 300, while the purchase does
    // not.
    EXPECT_EQ(o.salesToday, 2);
    EXPECT_EQ(o.revenueToday, 300);
    EXPECT_EQ(o.terminalCount, 1);

    // Pruning removes only zero rows that nothing refers to.
    sql("UPDATE product_depot_stock SET quantity = 0 WHERE product_id = @p", {{"p", a}});
    // A now sits at zero with nothing pointing at it; U is named in stock history and S in a sale
    // line.
    const qint64 used = addProduct("U", main, 0);
    sql("INSERT INTO stock_history (product_id, change_type, quantity, depot_id) VALUES (@p, 'x', 1, @d)",
        {{"p", used}, {"d", main}});
    const qint64 sold = addProduct("S", main, 0);
    const qint64 tx = sql("SELECT id FROM transactions LIMIT 1").scalar().toLongLong();
    sql("INSERT INTO transaction_items (transaction_id, product_id, quantity) VALUES (@t, @p, 1)", {{"t", tx}, {"p", sold}});
    // Only A's row goes; the referenced rows and M's negative row stay, and the return value
    // counts the removed rows.
    EXPECT_EQ(controller.pruneUnusedCatalogue(main), 1);
    EXPECT_FALSE(hasStockRow(a, main));
    EXPECT_TRUE(hasStockRow(used, main));
    EXPECT_TRUE(hasStockRow(sold, main));
    EXPECT_TRUE(hasStockRow(minus, main));
}

class DepotProviderTest : public CatalogueTest
{
protected:
    // Binding may load asynchronously, so events are pumped and the test waits until loading ends.
    void bind(DepotProvider& p, std::optional<DepotUserScope> user)
    {
        p.bindUser(user);
        processEvents();
        ASSERT_TRUE(waitFor([&] { return !p.isLoading(); }));
    }
};

TEST_F(DepotProviderTest, ACashierIsHeldToHisWarehouse)
{
    const qint64 main = insertDepot("Main");
    const qint64 second = insertDepot("Second");
    const qint64 third = insertDepot("Third");
    DepotProvider depots;
    int notified = 0;
    QObject::connect(&depots, &DepotProvider::changed, [&] { ++notified; });

    // A cashier bound to Third gets it as the current warehouse and as the only choice.
    bind(depots, DepotUserScope{7, "cashier", third});
    EXPECT_EQ(depots.depots().size(), 3) << "an empty list is loaded first";
    EXPECT_EQ(depots.currentDepot()->id, third);
    EXPECT_EQ(ids(depots.selectableDepots()), QList<qint64>({third}));
    // Choosing another warehouse is ignored while the cashier is scoped.
    depots.setCurrentDepot(depots.depots().first());
    EXPECT_EQ(depots.currentDepot()->id, third);

    const int before = notified;
    depots.bindUser(DepotUserScope{7, "cashier", third});
    processEvents();
    EXPECT_EQ(notified, before) << "the same binding does nothing";

    // His warehouse is deleted while he is bound: he moves to the main one.
    await(depots.deleteDepot(third));
    EXPECT_EQ(depots.currentDepot()->id, main);
    EXPECT_EQ(depots.scopedDepotId(), main);

    // A cashier without a warehouse falls back to the main one.
    bind(depots, DepotUserScope{8, "cashier", std::nullopt});
    EXPECT_EQ(depots.currentDepot()->id, main);

    // An administrator chooses freely; the warehouse picked at login is kept.
    depots.applyUserScope(DepotUserScope{1, "admin", std::nullopt}, depots.depots().at(1));
    EXPECT_FALSE(depots.scopedDepotId().has_value());
    EXPECT_EQ(depots.currentDepot()->id, second);
    EXPECT_EQ(depots.selectableDepots().size(), 2);
    // Deleting the current warehouse falls back to main for an administrator too.
    await(depots.deleteDepot(second));
    EXPECT_EQ(depots.currentDepot()->id, main);
}

TEST_F(DepotProviderTest, RefusalsAndFailures)
{
    DepotProvider depots;
    // The synchronous load creates the default warehouse on an empty table.
    depots.loadDepots();
    ASSERT_EQ(depots.depots().size(), 1) << "an empty table gets the default warehouse";
    EXPECT_TRUE(depots.isMainDepot(depots.depots().first()));
    // A refused deletion throws to the caller but sets no error and leaves loading off.
    EXPECT_THROW(await(depots.deleteDepot(depots.mainDepot()->id)), MainDepotDeletionException);
    EXPECT_FALSE(depots.error().has_value());
    EXPECT_FALSE(depots.isLoading());

    await(depots.createDepot("Annexe", std::nullopt, QString("Blida")));
    ASSERT_EQ(depots.depots().size(), 2);
    EXPECT_EQ(depots.depots().last().location, "Blida");
    Depot renamed = depots.depots().last();
    renamed.name = "Annexe 2";
    await(depots.updateDepot(renamed));
    EXPECT_EQ(depots.depots().last().name, "Annexe 2");

    // A change to another table does not reload. The row inserted behind the provider stays unseen
    // until the depots table is reported.
    depots.handleTableChange("products", 3);
    sql("INSERT INTO depots (name) VALUES ('From the cloud')");
    EXPECT_EQ(depots.depots().size(), 2);
    depots.handleTableChange("depots", 1);
    ASSERT_TRUE(waitFor([&] { return depots.depots().size() == 3; }));

    await(depots.loadOverviews());
    EXPECT_EQ(depots.overviews().size(), 3);
    // There are no empty stock rows to remove, so pruning returns 0.
    EXPECT_EQ(await(depots.pruneUnusedCatalogue(depots.mainDepot()->id)), 0);

    // A failing change keeps its text and fails the future with it.
    Depot ghost = depots.depots().last();
    // A name made of NUL characters makes the update fail; the provider keeps the error text and
    // still clears loading.
    ghost.name = QString(20, QChar(0));
    EXPECT_THROW(await(depots.updateDepot(ghost)), std::exception);
    EXPECT_TRUE(depots.error().has_value());
    EXPECT_FALSE(depots.isLoading());
}

TEST_F(DepotProviderTest, TheLoadAskedForLastDecidesTheList)
{
    insertDepot("One");
    DepotProvider depots;
    // The first load starts before Two exists and the second after it. Whatever order they finish
    // in, only the later request's result may set the list.
    QFuture<void> first = depots.loadDepotsAsync();
    insertDepot("Two");
    QFuture<void> second = depots.loadDepotsAsync();
    await(second);
    await(first);
    EXPECT_EQ(depots.depots().size(), 2) << "the older answer never replaces the newer one";
    EXPECT_FALSE(depots.isLoading());
}

TEST_F(DepotProviderTest, AnOlderDatabaseWithoutUpdatedAtLoadsItsWarehouses)
{
    insertDepot("Old");
    // Dropping the column and clearing the controller's remembered schema step makes the next load
    // run that step again; it must re-add updated_at and still read the row.
    sql("ALTER TABLE depots DROP COLUMN updated_at");
    DepotController::forgetSchemaStep();
    DepotProvider depots;
    await(depots.loadDepotsAsync());
    EXPECT_FALSE(depots.error().has_value()) << depots.error().value_or(QString()).toStdString();
    ASSERT_EQ(depots.depots().size(), 1);
    EXPECT_EQ(depots.depots().first().name, "Old");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM information_schema.columns WHERE table_name = 'depots' "
                  "AND column_name = 'updated_at'").scalar().toInt(), 1);
}
