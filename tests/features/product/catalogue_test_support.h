/*
 * Provides the database fixture and helpers that the catalogue and warehouse tests use. Once per
 * suite it runs DatabaseTest's setup and then applies the upgrade scripts, in the listed order,
 * inside one transaction callback on the shared connection. Before each test it waits for pooled
 * work to finish and then empties the tables. Static helpers run statements and read back depot
 * stock, product totals and stock history. makeProduct and loadedDepots build unsaved products and
 * a loaded DepotProvider, while await and processEvents let tests drive asynchronous code by
 * turning the Qt event loop.
 */
#pragma once

// Shared by the catalogue and warehouse tests: a database with the base
// schema and the upgrade scripts, emptied before every test, and small
// builders of products and warehouses.

#include "core/database/pg_connection.h"
#include "core/utils/assets.h"
#include "features/depot/providers/depot_provider.h"
#include "features/product/models/product.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QFuture>
#include <QThreadPool>
#include <gtest/gtest.h>

class CatalogueTest : public DatabaseTest
{
public:
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        connection()->transaction([](PgConnection& c) {
            for (const char* script : {"assets/data/migrate_2.8.0_to_2.8.1.sql", "assets/data/migrate_2.8.1_to_2.8.2.sql",
                                       "assets/data/migrate_2.9.2_to_2.9.3.sql", "assets/data/migrate_2.9.3_to_2.9.4.sql",
                                       "assets/data/migrate_2.9.5_to_2.9.6.sql", "assets/data/migrate_2.9.6_to_2.9.7.sql",
                                       "assets/data/migrate_2.9.7_to_2.9.8.sql", "assets/data/migrate_2.9.8_to_2.9.9.sql",
                                       "assets/data/migrate_2.10.8_to_2.10.9.sql",
                                       "assets/data/migrate_2.10.6_to_2.10.7.sql"})
                c.executeScript(Assets::readText(QString::fromLatin1(script)));
        });
    }

protected:
    void SetUp() override
    {
        // Work a previous test left on the workers (a background reload, the
        // logout's session close) must not hold locks the truncation needs.
        QThreadPool::globalInstance()->waitForDone();
        // RESTART IDENTITY resets the sequences so ids are predictable: the first category a test
        // inserts gets id 1, which is the categoryId that makeProduct assigns. CASCADE also
        // empties any table that references these.
        connection()->execute(QStringLiteral(
            "TRUNCATE stock_history, stock_transfers, price_history, product_depot_stock, collisage_levels, "
            "product_variants, transaction_items, transactions, products, categories, pos_terminals, "
            "utilisateurs, depots RESTART IDENTITY CASCADE"));
    }

    // Every helper below goes through the suite's shared connection, and parameters bind by their
    // @-prefixed names.
    static QueryResult sql(const QString& statement, const QVariantMap& params = {})
    {
        return connection()->execute(statement, params);
    }

    static qint64 insertDepot(const QString& name, bool active = true)
    {
        // RETURNING gives the new depot's id as the single scalar.
        return sql(QStringLiteral("INSERT INTO depots (name, is_active) VALUES (@n, @a) RETURNING id"),
                   {{QStringLiteral("n"), name}, {QStringLiteral("a"), active}}).scalar().toLongLong();
    }

    static double depotStock(qint64 productId, qint64 depotId)
    {
        // Reads the single quantity cell; use hasStockRow when a test must know whether the row
        // exists at all.
        return sql(QStringLiteral("SELECT quantity FROM product_depot_stock WHERE product_id = @p AND depot_id = @d"),
                   {{QStringLiteral("p"), productId}, {QStringLiteral("d"), depotId}}).scalar().toDouble();
    }

    static bool hasStockRow(qint64 productId, qint64 depotId)
    {
        // True as soon as the query yields any row.
        return !sql(QStringLiteral("SELECT 1 FROM product_depot_stock WHERE product_id = @p AND depot_id = @d"),
                    {{QStringLiteral("p"), productId}, {QStringLiteral("d"), depotId}}).isEmpty();
    }

    static double storeTotal(qint64 productId)
    {
        // Reads the product-level total from products.stock_quantity, as opposed to a per-depot
        // quantity.
        return sql(QStringLiteral("SELECT stock_quantity FROM products WHERE id = @p"), {{QStringLiteral("p"), productId}})
            .scalar().toDouble();
    }

    static QList<QVariantMap> history(qint64 productId)
    {
        // Every column of each history row for the product, oldest id first.
        return sql(QStringLiteral("SELECT * FROM stock_history WHERE product_id = @p ORDER BY id"),
                   {{QStringLiteral("p"), productId}}).rows;
    }

    // A product with levels of `factors` (level 1 first), not stored.
    static Product makeProduct(const QString& name, const QString& barcode, double stock = 0,
                               const QList<double>& factors = {})
    {
        Product p;
        p.name = name;
        p.barcode = barcode;
        // The SKU comes from the barcode, so barcode 123 gives SKU-123.
        p.sku = QStringLiteral("SKU-") + barcode;
        p.categoryId = 1;
        p.purchasePrice = 80;
        p.sellingPrice = 100;
        p.stockQuantity = stock;
        for (int n = 0; n < factors.size(); ++n) {
            // Factor index n becomes level n+1. With factors {6, 24} and barcode X, level 1 has
            // barcode X-L1, quantityPerGroup 6 and price 600, and level 2 has X-L2, 24 and 2400.
            p.collisage << QVariantMap{{QStringLiteral("level"), n + 1},
                                       {QStringLiteral("groupName"), QStringLiteral("Group %1").arg(n + 1)},
                                       {QStringLiteral("unitType"), QStringLiteral("box")},
                                       {QStringLiteral("quantityPerGroup"), factors.at(n)},
                                       {QStringLiteral("barcode"), QStringLiteral("%1-L%2").arg(barcode).arg(n + 1)},
                                       {QStringLiteral("price"), 100.0 * factors.at(n)}};
        }
        return p;
    }

    // A warehouse holder loaded from the database, on `current` when given.
    static std::unique_ptr<DepotProvider> loadedDepots(std::optional<qint64> current = std::nullopt)
    {
        auto depots = std::make_unique<DepotProvider>();
        depots->loadDepots();
        if (current) {
            // If no loaded depot has that id, the current depot stays whatever loadDepots chose.
            for (const Depot& d : depots->depots()) {
                if (d.id == *current) depots->setCurrentDepot(d);
            }
        }
        return depots;
    }

    static void processEvents()
    {
        // Three passes also deliver events that handlers post during the earlier passes.
        for (int n = 0; n < 3; ++n) QCoreApplication::processEvents();
    }

    // Runs the event loop until the future has finished, then answers its
    // result or throws its failure.
    template <typename T>
    static T await(QFuture<T> future, int timeoutMs = 10000)
    {
        // waitFor keeps checking until the future reports finished or timeoutMs runs out. A
        // timeout throws rather than returning a default value.
        if (!waitFor([&] { return future.isFinished(); }, timeoutMs))
            throw std::runtime_error("the future did not finish in time");
        if constexpr (std::is_void_v<T>) {
            // For QFuture, waitForFinished and result() rethrow an exception stored in the future,
            // and this is how failures reach the test.
            future.waitForFinished();
        } else {
            return future.result();
        }
    }
};
