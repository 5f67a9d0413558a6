// Times the single-row catalogue and stock writes through the controllers on
// a catalogue of 100,000 products, against the bare statement(s) making the
// same change on a connection of their own.
//
//   bench: write_<op> <median> ms
//   bench: write_<op> ratio <r>

#include "bench_support.h"

#include "features/depot/controllers/stock_transfer_controller.h"
#include "features/product/controllers/product_controller.h"

#include <QCoreApplication>

namespace {

constexpr int kProducts = 100000;
constexpr int kRounds = 40;

Product sampleProduct(int n)
{
    Product p;
    p.name = QStringLiteral("Bench product %1").arg(n);
    p.sku = QStringLiteral("BENCH-%1").arg(n);
    p.barcode = QStringLiteral("990%1").arg(n);
    p.categoryId = 1;
    p.purchasePrice = 80;
    p.sellingPrice = 100;
    p.stockQuantity = 10;
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::ScratchDatabase scratch(QStringLiteral("quill_bench_stock"));
    auto bare = scratch.open();
    bare->executeScript(QStringLiteral(
        "INSERT INTO categories (name) VALUES ('Bench');"
        "INSERT INTO depots (name, is_active) VALUES ('Main', true), ('Annexe', true);"
        "INSERT INTO products (sku, name, description, barcode, category_id, purchase_price, selling_price) "
        "SELECT 'SKU-' || g, 'Product ' || g, '', 'B' || g, 1, 80, 100 FROM generate_series(1, %1) g;"
        "INSERT INTO collisage_levels (product_id, level, group_name, unit_type, quantity_per_group) "
        "SELECT id, 1, 'Box', 'box', 6 FROM products;"
        "INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
        "SELECT p.id, d.id, 1000000 FROM products p CROSS JOIN depots d;"
        "ANALYZE;").arg(kProducts));
    const qint64 mainDepot = bare->execute(QStringLiteral("SELECT MIN(id) FROM depots")).scalar().toLongLong();
    const qint64 annexe = bare->execute(QStringLiteral("SELECT MAX(id) FROM depots")).scalar().toLongLong();

    ProductController controller;
    StockTransferController transfers;
    const DepotScope scope{};
    // Each round works on a product of its own, spread over the catalogue.
    const auto productOf = [](int round, int op) { return qint64(1 + (round * 997 + op * 31337) % kProducts); };
    const auto compare = [](const QString& op, const std::function<void(int)>& ours,
                            const std::function<void(int)>& bareForm) {
        ours(-1);  // warm up
        bareForm(-1);
        const double oursMs = bench::median(bench::time(kRounds, ours));
        const double bareMs = bench::median(bench::time(kRounds, bareForm));
        bench::report(QStringLiteral("write_") + op, oursMs, QStringLiteral("ms"));
        bench::reportRatio(QStringLiteral("write_") + op, oursMs, bareMs);
    };

    compare(QStringLiteral("add"),
            [&](int n) { Product p = sampleProduct(n + 1000); controller.addProduct(p, mainDepot); },
            [&](int n) {
                bare->execute(QStringLiteral(
                                  "INSERT INTO products (sku, name, description, barcode, category_id, "
                                  "purchase_price, selling_price, stock_quantity) VALUES (@sku, @name, '', @barcode, 1, "
                                  "80, 100, 10) RETURNING id"),
                              {{QStringLiteral("sku"), QStringLiteral("BARE-%1").arg(n)},
                               {QStringLiteral("name"), QStringLiteral("Bare %1").arg(n)},
                               {QStringLiteral("barcode"), QStringLiteral("880%1").arg(n)}});
            });

    compare(QStringLiteral("update"),
            [&](int n) {
                Product p = sampleProduct(n);
                p.id = productOf(n + 2, 1);
                p.sellingPrice = 100 + n;
                p.collisage << QVariantMap{{QStringLiteral("level"), 1}, {QStringLiteral("groupName"), QStringLiteral("Box")},
                                           {QStringLiteral("unitType"), QStringLiteral("box")},
                                           {QStringLiteral("quantityPerGroup"), 6}};
                controller.updateProduct(scope, p);
            },
            [&](int n) {
                bare->execute(QStringLiteral("UPDATE products SET name = @name, selling_price = @price, "
                                             "last_update = now() WHERE id = @id"),
                              {{QStringLiteral("name"), QStringLiteral("Bare %1").arg(n)},
                               {QStringLiteral("price"), 100.0 + n},
                               {QStringLiteral("id"), productOf(n + 2, 2)}});
            });

    compare(QStringLiteral("set_quantity"),
            [&](int n) { controller.setDepotStock(scope, productOf(n + 2, 3), mainDepot, 50 + n, 1); },
            [&](int n) {
                bare->execute(QStringLiteral("INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
                                             "VALUES (@p, @d, @q) ON CONFLICT (product_id, depot_id) "
                                             "DO UPDATE SET quantity = EXCLUDED.quantity"),
                              {{QStringLiteral("p"), productOf(n + 2, 4)}, {QStringLiteral("d"), mainDepot},
                               {QStringLiteral("q"), 300.0 + n}});
            });

    compare(QStringLiteral("adjust"),
            [&](int n) {
                controller.adjustStock(productOf(n + 2, 5), QStringLiteral("adjustment_remove"), QStringLiteral("bench"),
                                       mainDepot, 2, 1);
            },
            [&](int n) {
                bare->execute(QStringLiteral("UPDATE product_depot_stock SET quantity = quantity - @q "
                                             "WHERE product_id = @p AND depot_id = @d RETURNING quantity"),
                              {{QStringLiteral("p"), productOf(n + 2, 6)}, {QStringLiteral("d"), mainDepot},
                               {QStringLiteral("q"), 12.0}});
            });

    compare(QStringLiteral("transfer"),
            [&](int n) { transfers.transferStock(scope, productOf(n + 2, 7), mainDepot, annexe, 1, 2, 1); },
            [&](int n) {
                bare->execute(QStringLiteral(
                                  "WITH source AS (UPDATE product_depot_stock SET quantity = quantity - @q "
                                  "WHERE product_id = @p AND depot_id = @from AND quantity >= @q RETURNING quantity) "
                                  "INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
                                  "SELECT @p, @to, @q FROM source ON CONFLICT (product_id, depot_id) "
                                  "DO UPDATE SET quantity = product_depot_stock.quantity + EXCLUDED.quantity"),
                              {{QStringLiteral("p"), productOf(n + 2, 8)}, {QStringLiteral("from"), mainDepot},
                               {QStringLiteral("to"), annexe}, {QStringLiteral("q"), 12.0}});
            });
    return 0;
}
