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
constexpr int kRounds = 80;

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
    // The load above is written out now, not while the writes are timed.
    bare->execute(QStringLiteral("CHECKPOINT"));
    const qint64 mainDepot = bare->execute(QStringLiteral("SELECT MIN(id) FROM depots")).scalar().toLongLong();
    const qint64 annexe = bare->execute(QStringLiteral("SELECT MAX(id) FROM depots")).scalar().toLongLong();

    // The bare statements run on a connection of their own, opened like
    // the controllers' and not the one that loaded the catalogue. A server
    // process pays a page fault the first time it touches each page of the
    // shared buffers; the loading session has touched them all, so its
    // single-row writes ran 1.6-2.1 times faster than the very same
    // statement on any other session, and the controllers looked slow.
    auto hand = scratch.open();
    ProductController controller;
    StockTransferController transfers;
    const DepotScope scope{};
    // Each round works on a product of its own, spread over the catalogue.
    const auto productOf = [](int round, int op) { return qint64(1 + (round * 997 + op * 31337) % kProducts); };
    const auto compare = [](const QString& op, const std::function<void(int)>& ours,
                            const std::function<void(int)>& bareForm) {
        ours(-1);  // warm up
        bareForm(-1);
        // Round by round in turn, so that both sides meet the same disk
        // (a checkpoint, another program's writes) rather than one of them
        // taking all the slow seconds.
        QList<double> oursTimes, bareTimes;
        for (int n = 0; n < kRounds; ++n) {
            oursTimes << bench::time(1, [&](int) { ours(n); }).first();
            bareTimes << bench::time(1, [&](int) { bareForm(n); }).first();
        }
        const double oursMs = bench::median(oursTimes);
        const double bareMs = bench::median(bareTimes);
        bench::report(QStringLiteral("write_") + op, oursMs, QStringLiteral("ms"));
        bench::reportRatio(QStringLiteral("write_") + op, oursMs, bareMs);
    };

    // The bare side of each figure is the one statement a hand-written
    // client would send for the same change with the same integrity: the
    // product row locked before its warehouse rows, the totals' trigger
    // left on, the history and transfer rows written, prepared like ours.
    compare(QStringLiteral("add"),
            [&](int n) { Product p = sampleProduct(n + 1000); controller.addProduct(p, mainDepot); },
            [&](int n) {
                hand->executePrepared(QStringLiteral(
                                          "WITH owner AS (INSERT INTO products (sku, name, description, barcode, "
                                          "category_id, purchase_price, selling_price, stock_quantity, creation_date, "
                                          "last_update) VALUES (@sku, @name, '', @barcode, 1, 80, 100, 0, now(), now()) "
                                          "RETURNING id) "
                                          "INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
                                          "SELECT id, @depot, 10 FROM owner RETURNING product_id"),
                                      {{QStringLiteral("sku"), QStringLiteral("BARE-%1").arg(n)},
                                       {QStringLiteral("name"), QStringLiteral("Bare %1").arg(n)},
                                       {QStringLiteral("barcode"), QStringLiteral("880%1").arg(n)},
                                       {QStringLiteral("depot"), mainDepot}});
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
                // The row rewritten and its packaging levels replaced by the
                // ones given, as an edit of the product form does.
                hand->executePrepared(
                    QStringLiteral("WITH updated AS (UPDATE products SET sku = @sku, name = @name, barcode = @barcode, "
                                   "description = '', category_id = 1, purchase_price = 80, selling_price = @price, "
                                   "last_update = now() WHERE id = @id RETURNING id), "
                                   "gone AS (DELETE FROM collisage_levels WHERE product_id = @id), "
                                   "levels AS (INSERT INTO collisage_levels (product_id, level, group_name, unit_type, "
                                   "quantity_per_group) SELECT id, 1, 'Box', 'box', 6 FROM updated) "
                                   "SELECT id FROM updated"),
                    {{QStringLiteral("sku"), QStringLiteral("BARE-U-%1").arg(n)},
                     {QStringLiteral("name"), QStringLiteral("Bare %1").arg(n)},
                     {QStringLiteral("barcode"), QStringLiteral("881%1").arg(n)},
                     {QStringLiteral("price"), 100.0 + n},
                     {QStringLiteral("id"), productOf(n + 2, 2)}});
            });

    compare(QStringLiteral("set_quantity"),
            [&](int n) { controller.setDepotStock(scope, productOf(n + 2, 3), mainDepot, 50 + n, 1); },
            [&](int n) {
                // Product row, then the warehouse row; the quantity counted
                // in level 1; the change from the former stock recorded.
                hand->executePrepared(
                    QStringLiteral("WITH p AS (SELECT id FROM products WHERE id = @p FOR NO KEY UPDATE), "
                                   "before AS (SELECT quantity FROM product_depot_stock WHERE product_id = @p "
                                   "AND depot_id = @d AND EXISTS (SELECT 1 FROM p) FOR NO KEY UPDATE), "
                                   "stock AS (INSERT INTO product_depot_stock AS s (product_id, depot_id, quantity) "
                                   "SELECT p.id, @d, @q * COALESCE((SELECT quantity_per_group FROM collisage_levels "
                                   "WHERE product_id = @p AND level = 1), 1) FROM p "
                                   "WHERE (SELECT COUNT(*) FROM before) >= 0 "
                                   "ON CONFLICT (product_id, depot_id) DO UPDATE SET quantity = EXCLUDED.quantity "
                                   "RETURNING s.quantity) "
                                   "INSERT INTO stock_history (product_id, change_type, quantity, change_date, "
                                   "description, unit_level, depot_id) SELECT @p, 'adjustment', "
                                   "stock.quantity - COALESCE((SELECT quantity FROM before), 0), now(), 'bare', 1, @d "
                                   "FROM stock RETURNING id"),
                    {{QStringLiteral("p"), productOf(n + 2, 4)}, {QStringLiteral("d"), mainDepot},
                     {QStringLiteral("q"), 300.0 + n}});
            });

    compare(QStringLiteral("adjust"),
            [&](int n) {
                controller.adjustStock(productOf(n + 2, 5), QStringLiteral("adjustment_remove"), QStringLiteral("bench"),
                                       mainDepot, 2, 1);
            },
            [&](int n) {
                // Product row first; a removal that would go below 0 writes
                // nothing; the change recorded.
                hand->executePrepared(
                    QStringLiteral("WITH p AS (SELECT id FROM products WHERE id = @p FOR NO KEY UPDATE), "
                                   "stock AS (UPDATE product_depot_stock s SET quantity = s.quantity - c.pieces "
                                   "FROM (SELECT p.id, @q * COALESCE((SELECT quantity_per_group FROM collisage_levels "
                                   "WHERE product_id = @p AND level = 1), 1) AS pieces FROM p) c "
                                   "WHERE s.product_id = c.id AND s.depot_id = @d AND s.quantity - c.pieces >= 0 "
                                   "RETURNING s.quantity, c.pieces) "
                                   "INSERT INTO stock_history (product_id, change_type, quantity, unit_level, "
                                   "description, depot_id, change_date) SELECT @p, 'adjustment_remove', -stock.pieces, "
                                   "1, 'bare', @d, now() FROM stock RETURNING id"),
                    {{QStringLiteral("p"), productOf(n + 2, 6)}, {QStringLiteral("d"), mainDepot},
                     {QStringLiteral("q"), 2.0}});
            });

    compare(QStringLiteral("transfer"),
            [&](int n) { transfers.transferStock(scope, productOf(n + 2, 7), mainDepot, annexe, 1, 2, 1); },
            [&](int n) {
                // Product row, then both warehouse rows in id order; the
                // source gives only what it holds; the transfer and its two
                // history rows recorded.
                hand->executePrepared(
                    QStringLiteral("WITH p AS (SELECT id FROM products WHERE id = @p FOR NO KEY UPDATE), "
                                   "held AS (SELECT depot_id, quantity FROM product_depot_stock WHERE product_id = @p "
                                   "AND depot_id IN (@from, @to) AND EXISTS (SELECT 1 FROM p) ORDER BY depot_id "
                                   "FOR NO KEY UPDATE), "
                                   "source AS (UPDATE product_depot_stock SET quantity = quantity - @q "
                                   "WHERE product_id = @p AND depot_id = @from AND quantity >= @q "
                                   "AND (SELECT COUNT(*) FROM held) > 0 RETURNING quantity), "
                                   "target AS (INSERT INTO product_depot_stock AS s (product_id, depot_id, quantity) "
                                   "SELECT @p, @to, @q FROM source ON CONFLICT (product_id, depot_id) "
                                   "DO UPDATE SET quantity = s.quantity + EXCLUDED.quantity), "
                                   "moved AS (INSERT INTO stock_transfers (from_depot_id, to_depot_id, product_id, "
                                   "quantity, user_id, transfer_date) SELECT @from, @to, @p, @q, 1, now() FROM source) "
                                   "INSERT INTO stock_history (product_id, change_type, quantity, change_date, "
                                   "description, unit_level, depot_id) SELECT @p, 'transfer', v.sign * @q, now(), 'bare', 0, "
                                   "v.depot FROM source, (VALUES (-1, @from::int8), (1, @to::int8)) AS v(sign, depot) "
                                   "RETURNING id"),
                    {{QStringLiteral("p"), productOf(n + 2, 8)}, {QStringLiteral("from"), mainDepot},
                     {QStringLiteral("to"), annexe}, {QStringLiteral("q"), 12.0}});
            });
    return 0;
}
