// Times the transaction history over 500,000 transactions (with their
// lines): opening the screen until its first page is shown, moving to page
// 100, and filtering by one client, each through the screen's holder.
//
//   bench: history_open <median> ms
//   bench: history_open_with_figures <median> ms
//   bench: history_page100 <median> ms
//   bench: history_client_filter <median> ms

#include "bench_support.h"

#include "features/transaction/providers/transaction_history_provider.h"
#include "features/transaction/screens/transaction_history_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// Each generated transaction gets exactly one row in transaction_items, so the items table also
// ends up with 500,000 rows.
constexpr int kTransactions = 500000;
// Only every third transaction (g % 3 = 0) has a client, with id 1 + g % 2000, so each client
// holds about 166,666 / 2000 ≈ 83 transactions.
constexpr int kClients = 2000;
// Each measure takes this many samples and reports their median.
constexpr int kRounds = 15;

// Blocks through bench::waitUntil until the future reports finished, so a sample covers the whole
// asynchronous load the provider started.
void await(QFuture<void> future)
{
    bench::waitUntil([&] { return future.isFinished(); });
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::ScratchDatabase scratch(QStringLiteral("quill_bench_history"));
    auto c = scratch.open();
    // Client names run from 'Client 1' to 'Client 2000'.
    c->execute(QStringLiteral("INSERT INTO clients (name) SELECT 'Client ' || g FROM generate_series(1, %1) g").arg(kClients));
    // MIN(id) over an empty table yields NULL, which toLongLong turns into 0, so a depot named
    // Main is created only when none exists.
    qint64 depot = c->execute(QStringLiteral("SELECT MIN(id) FROM depots")).scalar().toLongLong();
    if (depot == 0)
        depot = c->execute(QStringLiteral("INSERT INTO depots (name) VALUES ('Main') RETURNING id")).scalar().toLongLong();
    // Dates step back one minute per row from a fixed timestamp. Every 50th row is a return of
    // -100, other multiples of 97 are 'achat', and every 11th row owes 50. For example, g = 33
    // gives client 34, cash payment (33 % 4 = 1), a total of 133, a paid amount of 83 and a debt
    // of 50.
    c->execute(QStringLiteral(
                   "INSERT INTO transactions (date_time, total_amount, subtotal, payment_method, status, client_id, "
                   "transaction_type, amount_paid, debt, depot_id) "
                   "SELECT TIMESTAMP '2026-12-01 12:00' - (g || ' minutes')::interval, "
                   "CASE WHEN g % 50 = 0 THEN -100 ELSE 100 + g % 900 END, CASE WHEN g % 50 = 0 THEN -100 ELSE 100 + g % 900 END, "
                   "CASE WHEN g % 4 = 0 THEN 'card' ELSE 'cash' END, 'completed', "
                   "CASE WHEN g % 3 = 0 THEN 1 + g % %1 END, "
                   "CASE WHEN g % 50 = 0 THEN 'return' WHEN g % 97 = 0 THEN 'achat' ELSE 'sale' END, "
                   "100 + g % 900 - CASE WHEN g % 11 = 0 THEN 50 ELSE 0 END, CASE WHEN g % 11 = 0 THEN 50 ELSE 0 END, @depot "
                   "FROM generate_series(1, %2) g")
                   .arg(kClients)
                   .arg(kTransactions),
               {{QStringLiteral("depot"), depot}});
    // One line per transaction: product 1 + id % 1000, quantity 1 to 3, and a total of 100 times
    // the quantity.
    c->execute(QStringLiteral("INSERT INTO transaction_items (transaction_id, product_id, quantity, unit_price, "
                              "total_price, unit_level) SELECT t.id, 1 + t.id % 1000, 1 + t.id % 3, 100, 100 * (1 + t.id % 3), 0 "
                              "FROM transactions t"));
    // Planner statistics are refreshed after the bulk inserts, so the timed queries are planned
    // against the filled tables.
    c->execute(QStringLiteral("ANALYZE transactions"));
    c->execute(QStringLiteral("ANALYZE transaction_items"));
    c->execute(QStringLiteral("ANALYZE clients"));

    // Open: a new screen until its first page is shown; then until the
    // figures over all 500,000 have followed.
    QList<double> open, figures;
    // A new screen is built each round, so no loaded page or figures carry over between samples.
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        auto* screen = new TransactionHistoryScreen(true);
        screen->resize(1280, 860);
        screen->show();
        // The first sample stops as soon as the model holds any row, that is, when the first page
        // is shown.
        bench::waitUntil([&] { return screen->provider()->model()->rowCount() > 0; });
        open << clock.nsecsElapsed() / 1e6;
        // The second sample uses the same clock, so it includes the open time plus the wait until
        // the provider stops loading.
        bench::waitUntil([&] { return !screen->provider()->isLoading(); });
        figures << clock.nsecsElapsed() / 1e6;
        // The screen is deleted before the next round starts.
        delete screen;
    }
    bench::report(QStringLiteral("history_open"), bench::median(open), QStringLiteral("ms"));
    bench::report(QStringLiteral("history_open_with_figures"), bench::median(figures), QStringLiteral("ms"));

    // One screen is kept for both the page and the filter timings.
    TransactionHistoryScreen screen(true);
    screen.resize(1280, 860);
    screen.show();
    // Both conditions are awaited, so the page timings never overlap the initial load.
    bench::waitUntil([&] { return screen.provider()->model()->rowCount() > 0 && !screen.provider()->isLoading(); });
    TransactionHistoryProvider* provider = screen.provider();
    QList<double> page100;
    for (int round = 0; round < kRounds; ++round) {
        // Each round first returns to page 0 untimed, so every sample is a jump from index 0 to
        // index 99, which is page 100.
        await(provider->setPage(0));
        page100 << bench::time(1, [&](int) { await(provider->setPage(99)); }).first();
        // A missed page is only reported on stderr; the sample is still counted.
        if (provider->page() != 99) std::fprintf(stderr, "page 100 not reached\n");
    }
    bench::report(QStringLiteral("history_page100"), bench::median(page100), QStringLiteral("ms"));

    QList<double> byClient = bench::time(kRounds, [&](int round) {
        TransactionHistoryProvider::Filter f;
        // The client ids differ in every round: round 0 gives 1, round 1 gives 138, and round 14
        // gives 1919, so no filter repeats the previous one.
        f.clientId = 1 + (round * 137) % kClients;
        await(provider->setFilter(f));
    });
    bench::report(QStringLiteral("history_client_filter"), bench::median(byClient), QStringLiteral("ms"));
    return 0;
}
