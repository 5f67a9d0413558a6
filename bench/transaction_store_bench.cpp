// Times storing a 20-line cash sale through TransactionController on a
// catalogue of 100,000 products, against the bare statements the sale
// amounts to (row with its final status, product locks, lines, stock, stock
// history and the sales document) sent as one script in one round trip on
// a connection of their own.
//
//   bench: transaction_store <median> ms
//   bench: transaction_store_bare <median> ms
//   bench: transaction_store ratio <r>

#include "bench_support.h"
#include "product_catalogue.h"

#include "core/data/transaction_controller.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

constexpr int kProducts = 100000;
constexpr int kLines = 20;
constexpr int kRounds = 40;

// The products of one round, spread over the catalogue; ours and the bare
// form never share a product.
QList<qint64> productsOf(int round, bool bare)
{
    QList<qint64> ids;
    for (int k = 0; k < kLines; ++k)
        ids << qint64(1 + ((round + 2) * 7919 + k * 4993 + (bare ? 50000 : 0)) % kProducts);
    return ids;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::ScratchDatabase scratch(QStringLiteral("quill_bench_transaction"));
    auto bare = scratch.open();
    bench::fillCatalogue(*bare, kProducts);
    const qint64 depot = bare->execute(QStringLiteral("SELECT MIN(id) FROM depots")).scalar().toLongLong();

    TransactionController controller;
    const auto ours = [&](int round) {
        Transaction t(0, QDateTime::currentDateTime(), 15.0 * kLines, 15.0 * kLines, 0, QStringLiteral("cash"),
                      QStringLiteral("completed"), QStringLiteral("sale"), 15.0 * kLines, 0);
        t.depotId = depot;
        QList<TransactionItem> items;
        for (qint64 id : productsOf(round, false)) {
            TransactionItem item(0, 0, 1, 15, 15, 0);
            item.productId = id;
            items << item;
        }
        controller.addTransaction(t, items);
    };
    const auto bareForm = [&](int round) {
        const QList<qint64> ids = productsOf(round, true);
        QStringList idTexts, lines, history, docLines;
        for (int k = 0; k < ids.size(); ++k) {
            const QString id = QString::number(ids[k]);
            idTexts << id;
            lines << QStringLiteral("(currval('transactions_id_seq'), %1, %2, 1, 15, 15, 0, -1)").arg(id).arg(depot);
            history << QStringLiteral("(%1, 'sale', 1, 0, 'Sale transaction ID ' || currval('transactions_id_seq'), %2)")
                           .arg(id)
                           .arg(depot);
            docLines << QStringLiteral("(currval('documents_id_seq'), %1, %2, 'Product #%2', 1, 15, 15, 15)").arg(k + 1).arg(id);
        }
        const QString in = idTexts.join(QLatin1Char(','));
        bare->executeScript(
            QStringLiteral("BEGIN;"
                           "INSERT INTO transactions (date_time, total_amount, subtotal, discount, payment_method, status, "
                           "amount_paid, debt, depot_id, transaction_type) VALUES (now(), 300, 300, 0, 'cash', 'completed', "
                           "300, 0, %1, 'sale');"
                           "SELECT id FROM products WHERE id IN (%2) ORDER BY id FOR NO KEY UPDATE;"
                           "INSERT INTO transaction_items (transaction_id, product_id, depot_id, quantity, unit_price, "
                           "total_price, unit_level, stock_change) VALUES %3;"
                           "UPDATE product_depot_stock SET quantity = quantity - 1 WHERE depot_id = %1 AND product_id IN (%2) "
                           "RETURNING quantity;"
                           "INSERT INTO stock_history (product_id, change_type, quantity, unit_level, description, depot_id) "
                           "VALUES %4;"
                           "INSERT INTO documents (document_type_id, document_number, document_date, due_date, party_type, "
                           "status, subtotal_ht, total_ttc, total_paid, payment_method, warehouse_id, legacy_transaction_id) "
                           "SELECT id, 'FV-2026-' || currval('transactions_id_seq'), now(), now() + interval '30 days', "
                           "'FOURNISSEUR', 'PAID', 300, 300, 300, 'cash', %1, currval('transactions_id_seq') "
                           "FROM document_types WHERE code = 'SALES_INVOICE';"
                           "INSERT INTO document_lines (document_id, line_number, product_id, product_name, quantity, "
                           "unit_price, subtotal_ht, total_ttc) VALUES %5;"
                           "INSERT INTO document_history (document_id, action, new_status, comments) VALUES "
                           "(currval('documents_id_seq'), 'CREATED', 'PAID', 'Projected');"
                           "COMMIT;")
                .arg(depot)
                .arg(in, lines.join(QLatin1Char(',')), history.join(QLatin1Char(',')), docLines.join(QLatin1Char(','))));
    };

    // The catalogue's load is written out before the timing starts.
    bare->execute(QStringLiteral("CHECKPOINT"));
    ours(-1);  // warm up
    bareForm(-1);
    // Round by round in turn, so that both sides meet the same disk.
    QList<double> oursTimes, bareTimes;
    for (int n = 0; n < kRounds; ++n) {
        oursTimes << bench::time(1, [&](int) { ours(n); }).first();
        bareTimes << bench::time(1, [&](int) { bareForm(n); }).first();
    }
    const double oursMs = bench::median(oursTimes);
    const double bareMs = bench::median(bareTimes);
    bench::report(QStringLiteral("transaction_store"), oursMs, QStringLiteral("ms"));
    bench::report(QStringLiteral("transaction_store_bare"), bareMs, QStringLiteral("ms"));
    bench::reportRatio(QStringLiteral("transaction_store"), oursMs, bareMs);
    return 0;
}
