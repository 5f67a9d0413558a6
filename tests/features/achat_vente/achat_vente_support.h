/*
 * Sets up the shared database fixture for the purchase and sale tests. Each test truncates the
 * store's tables and inserts two warehouses, two products with stock, a carton level for milk, a
 * client, a supplier and an opening till deposit on terminal 1, keeping the new ids in members.
 * Static helpers run SQL through the suite's connection, read back stock, till sums and costs, and
 * build in-memory products and entry lines for the cart model. snapshot() turns the rows an
 * invoice touches into text, so a test can compare the store before a checkout with the store
 * after its deletion. settle() blocks on a future and turns its failure into text for equality
 * checks.
 */
#pragma once

#include "core/data/transaction_controller.h"
#include "core/utils/worker_task.h"
#include "features/achat_vente/models/entry_cart.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QFuture>
#include <gtest/gtest.h>

// A store with two warehouses, products in stock, a client, a supplier and
// a till (terminal 1); every test starts from it.
class EntryTest : public DatabaseTest
{
public:
    // Runs once per suite: the base suite's setup comes first, so initServiceSchema runs against
    // the database that setup prepared.
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        TransactionController().initServiceSchema();
    }

    // Ids of the rows SetUp inserts. They are zero until SetUp runs and are set again by each
    // SetUp, because RESTART IDENTITY starts the sequences over.
    qint64 main = 0, annexe = 0, milk = 0, water = 0, client = 0, supplier = 0;

public:
    void SetUp() override
    {
        // RESTART IDENTITY restarts each test's ids, and CASCADE also clears tables that reference
        // these. Document and stock history are listed so that no earlier test's rows leak into
        // snapshot() or the sums.
        sql("TRUNCATE document_history, document_lines, documents, stock_history, product_depot_stock, "
            "collisage_levels, transaction_items, transactions, products, clients, fournisseurs, "
            "cash_register_transactions, depots RESTART IDENTITY CASCADE");
        main = sql("INSERT INTO depots (name) VALUES ('Main') RETURNING id").scalar().toLongLong();
        annexe = sql("INSERT INTO depots (name) VALUES ('Annexe') RETURNING id").scalar().toLongLong();
        // Milk costs 90 and sells at 120, water costs 20 and sells at 30; these costs are where
        // the average-cost cases start.
        milk = product("Lait", 90, 120);
        water = product("Eau", 20, 30);
        // Milk also comes in boxes of 12.
        sql("INSERT INTO collisage_levels (product_id, level, group_name, quantity_per_group, purchase_price) "
            "VALUES (@p, 1, 'Carton', 12, 1080)", {{"p", milk}});
        // Stock is 10 milk and 50 water in main and 5 water in the annexe, which the shortage and
        // two-warehouse cases build on.
        stock(milk, main, 10);
        stock(water, main, 50);
        stock(water, annexe, 5);
        client = sql("INSERT INTO clients (name, debt, balance) VALUES ('Ali', 0, 0) RETURNING id").scalar().toLongLong();
        supplier = sql("INSERT INTO fournisseurs (name, debt, balance) VALUES ('Grossiste', 0, 0) RETURNING id")
                       .scalar().toLongLong();
        // The till starts the day with 1000.
        sql("INSERT INTO cash_register_transactions (user_id, transaction_type, amount, balance_after, "
            "transaction_date, pos_id) VALUES (1, 'deposit', 1000, 1000, now(), 1)");
    }

    // Every helper goes through this one connection, with the @name placeholders filled from
    // params.
    static QueryResult sql(const QString& text, const QVariantMap& params = {})
    {
        return connection()->execute(text, params);
    }
    // Returns the id the INSERT hands back; the category id is the same for every product made
    // here.
    static qint64 product(const QString& name, double purchasePrice, double sellingPrice)
    {
        return sql("INSERT INTO products (name, category_id, purchase_price, selling_price) VALUES (@n, 1, @c, @s) "
                   "RETURNING id", {{"n", name}, {"c", purchasePrice}, {"s", sellingPrice}})
            .scalar().toLongLong();
    }
    static void stock(qint64 product, qint64 depot, double quantity)
    {
        sql("INSERT INTO product_depot_stock (product_id, depot_id, quantity) VALUES (@p, @d, @q)",
            {{"p", product}, {"d", depot}, {"q", quantity}});
    }
    // Quantity of one product in one warehouse, the figure the stock checks compare.
    static double stockOf(qint64 product, qint64 depot)
    {
        return sql("SELECT quantity FROM product_depot_stock WHERE product_id = @p AND depot_id = @d",
                   {{"p", product}, {"d", depot}}).scalar().toDouble();
    }
    // Sums every terminal-1 movement, so it reads 1000 after SetUp and moves with each sale or
    // till-paid purchase; COALESCE gives 0 when there are no rows.
    static double till()
    {
        return sql("SELECT COALESCE(SUM(amount), 0) FROM cash_register_transactions WHERE pos_id = 1").scalar().toDouble();
    }
    // The product's current purchase price, which is the average cost a purchase recomputes.
    static double cost(qint64 product)
    {
        return sql("SELECT purchase_price FROM products WHERE id = @p", {{"p", product}}).scalar().toDouble();
    }
    static double value(const QString& query, const QVariantMap& params = {})
    {
        return sql(query, params).scalar().toDouble();
    }
    // Every row of what an invoice changes and its deletion restores (the
    // products' stock only: their average cost is what purchasing taught).
    static QString snapshot()
    {
        QString text;
        // Each query is ordered, so equal data always gives equal text between two calls.
        for (const char* query : {"SELECT id, stock_quantity FROM products ORDER BY id",
                                  "SELECT * FROM product_depot_stock ORDER BY product_id, depot_id",
                                  "SELECT * FROM clients ORDER BY id", "SELECT * FROM fournisseurs ORDER BY id",
                                  "SELECT * FROM transactions ORDER BY id",
                                  "SELECT * FROM transaction_items ORDER BY id"}) {
            for (const QVariantMap& r : sql(query).rows) {
                QStringList cells;
                // Cells are key=value pairs in QVariantMap's sorted key order, so a row's text
                // does not depend on the query's column order.
                for (auto it = r.cbegin(); it != r.cend(); ++it) cells << it.key() + "=" + it.value().toString();
                text += cells.join(",") + "\n";
            }
            // A separator after each table keeps an empty table visible in the text and keeps one
            // table's rows apart from the next table's.
            text += "--\n";
        }
        // The till's sum closes the text, so cash movements count in the comparison too.
        return text + QString::number(till());
    }

    // A product as the entry screen holds it.
    static Product held(qint64 id, const QString& name, double purchasePrice, double sellingPrice)
    {
        // Only id, name and the two prices are set; every other field keeps Product's defaults.
        Product p;
        p.id = id;
        p.name = name;
        p.purchasePrice = purchasePrice;
        p.sellingPrice = sellingPrice;
        return p;
    }
    // Level 0 is the base unit; a higher level selects packaging, such as milk's carton at level
    // 1.
    static EntryLine line(const Product& product, double quantity, double unitPrice, qint64 depot, int level = 0)
    {
        EntryLine l;
        l.product = product;
        l.quantity = quantity;
        l.unitPrice = unitPrice;
        l.level = level;
        l.depotId = depot;
        return l;
    }
};

// Waits for the future; its failure's text, or empty.
template <typename T>
QString settle(QFuture<T> future)
{
    // If the future has not finished within 15 seconds the test is marked failed but goes on, and
    // the failure is read anyway.
    EXPECT_TRUE(waitFor([&] { return future.isFinished(); }, 15000));
    // A null exception pointer means the future succeeded, which yields the empty string.
    const std::exception_ptr failure = quill::failureOf(future);
    return failure ? quill::failureText(failure) : QString();
}
