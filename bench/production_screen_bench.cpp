// Opens the production screen on 3,000 recipes and 3,000 orders and types a
// search into it, one character at a time. Prints:
//
//   bench: production_open <ms> ms        until the recipe list is drawn
//   bench: production_keystroke <ms> ms   median, each until the filtered list is drawn
//   bench: production_stall <ms> ms       longest time the event loop could not answer
//
// Runs against the server given by QUILL_TEST_PGHOST, QUILL_TEST_PGPORT,
// QUILL_TEST_PGUSER and QUILL_TEST_PGPASSWORD (scripts/bench.sh sets them).

#include "bench_support.h"

#include "features/production/screens/production_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTextStream>

namespace {

// This fills the scratch database. It ensures a depot exists and makes one category, 40 raw
// materials and 200 finished goods, each stocked at 50 in the lowest-id depot. It then adds the
// given number of recipes with three components each, and the given number of orders spread over
// four statuses.
void seed(PgConnection& c, int recipes, int orders)
{
    // A depot is inserted only when the table is empty. The min(id) query that follows then picks
    // either that new depot or an existing one.
    c.executeScript(QStringLiteral(
        "INSERT INTO depots (name, is_active) SELECT 'Atelier', TRUE WHERE NOT EXISTS (SELECT 1 FROM depots);"));
    const qint64 depot = c.execute(QStringLiteral("SELECT min(id) FROM depots")).scalar().toLongLong();
    const qint64 category =
        c.execute(QStringLiteral("INSERT INTO categories (name) VALUES ('Atelier') RETURNING id")).scalar().toLongLong();
    // 40 raw materials and 200 finished products.
    c.execute(QStringLiteral(
        "INSERT INTO products (sku, name, category_id, unit_type, purchase_price, selling_price, min_stock_alert, "
        "is_matiere_premiere, is_active) "
        "SELECT 'RAW-' || g, 'Raw material ' || g, @c, 'kg', 10 + g, 0, 5, TRUE, TRUE FROM generate_series(1, 40) g"),
              {{QStringLiteral("c"), category}});
    c.execute(QStringLiteral(
        "INSERT INTO products (sku, name, category_id, unit_type, purchase_price, selling_price, min_stock_alert, "
        "is_matiere_premiere, is_active) "
        "SELECT 'FIN-' || g, 'Finished good ' || g, @c, 'pcs', 0, 100 + g, 0, FALSE, TRUE FROM generate_series(1, 200) g"),
              {{QStringLiteral("c"), category}});
    // ON CONFLICT leaves any stock row that already exists untouched.
    c.execute(QStringLiteral(
        "INSERT INTO product_depot_stock (product_id, depot_id, quantity) SELECT id, @d, 50 FROM products "
        "ON CONFLICT (product_id, depot_id) DO NOTHING"), {{QStringLiteral("d"), depot}});
    // Recipe g makes FIN-(1 + g % 200). So g = 1 uses FIN-2, and g = 200 wraps to FIN-1.
    c.execute(QStringLiteral(
        "INSERT INTO production_recipes (code, name, finished_product_id, output_quantity, workshop_type, labor_cost, "
        "overhead_cost, expected_waste_percent, notes) "
        "SELECT 'BOM-' || g, 'Recipe ' || g, (SELECT id FROM products WHERE sku = 'FIN-' || (1 + g % 200)), 10, "
        "'Workshop ' || (g % 7), 50, 30, 0, '' FROM generate_series(1, @n) g"), {{QStringLiteral("n"), recipes}});
    // Three materials per recipe.
    c.execute(QStringLiteral(
        "INSERT INTO production_recipe_components (recipe_id, raw_product_id, quantity_per_batch, waste_percent, notes) "
        "SELECT r.id, (SELECT id FROM products WHERE sku = 'RAW-' || (1 + (r.id + k) % 40)), 1 + k, 5, '' "
        "FROM production_recipes r CROSS JOIN generate_series(0, 2) k"));
    // Order g uses recipe BOM-(1 + g % r) and status index 1 + g % 4 into the 1-based array. So g
    // = 1 is 'blocked', and g = 4 is 'ready'.
    c.execute(QStringLiteral(
        "INSERT INTO production_orders (number, recipe_id, finished_product_id, depot_id, planned_quantity, status, notes) "
        "SELECT 'PO-' || g, r.id, r.finished_product_id, @d, 20, "
        "(ARRAY['ready','blocked','in_progress','draft'])[1 + g % 4], '' "
        "FROM generate_series(1, @n) g JOIN production_recipes r ON r.code = 'BOM-' || (1 + g % @r)"),
              {{QStringLiteral("d"), depot}, {QStringLiteral("n"), orders}, {QStringLiteral("r"), recipes}});
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    // Exit code 2 marks a missing server setting, apart from the exit code 1 of a wrong count.
    if (qEnvironmentVariableIsEmpty("QUILL_TEST_PGPORT")) {
        QTextStream(stderr) << "Set QUILL_TEST_PGPORT (and host, user, password) to a PostgreSQL server.\n";
        return 2;
    }
    // The scratch database object lives until main returns, so the screen reads it for the whole
    // run.
    bench::ScratchDatabase db(QStringLiteral("quill_bench_production"));
    seed(*db.open(), 3000, 3000);

    // The stall meter starts before the screen is built, so the open is counted along with the
    // typing.
    bench::StallMeter stalls;
    QElapsedTimer timer;
    timer.start();
    ProductionScreen screen;
    screen.resize(1280, 900);
    screen.show();
    QListView* recipes = screen.list(0);
    // Opening counts as done once the provider has stopped loading and the recipe model holds at
    // least one row.
    bench::waitUntil([&] { return !screen.provider().isLoading() && recipes->model()->rowCount() > 0; });
    // A forced repaint makes the open figure include drawing the list, not only filling its model.
    recipes->viewport()->repaint();
    bench::report(QStringLiteral("production_open"), timer.nsecsElapsed() / 1e6, QStringLiteral("ms"));
    // The open figure is printed before this check, so a wrong count still reports a time but
    // exits with 1.
    if (recipes->model()->rowCount() != 3000) {
        QTextStream(stderr) << "expected 3000 recipes, got " << recipes->model()->rowCount() << "\n";
        return 1;
    }

    auto* search = screen.findChild<QLineEdit*>(QStringLiteral("search"));
    const QString typed = QStringLiteral("recipe 29");
    QList<double> keystrokes;
    // "recipe 29" has 9 characters, so this gives 9 timings: "r", "re", up to the full text. The
    // report takes their median.
    for (int n = 1; n <= typed.size(); ++n) {
        timer.restart();
        search->setText(typed.left(n));
        // Processing queued events lets the filtering that setText triggers run before the timed
        // repaint.
        QCoreApplication::processEvents();
        recipes->viewport()->repaint();
        keystrokes << timer.nsecsElapsed() / 1e6;
    }
    bench::report(QStringLiteral("production_keystroke"), bench::median(keystrokes), QStringLiteral("ms"));
    // The longest stall covers both the opening of the screen and all nine keystrokes.
    bench::report(QStringLiteral("production_stall"), stalls.longestStallMs(), QStringLiteral("ms"));
    // "recipe 29", "recipe 290".."recipe 299", "recipe 2900".."recipe 2999": 111.
    if (recipes->model()->rowCount() != 111) {
        QTextStream(stderr) << "expected 111 matches, got " << recipes->model()->rowCount() << "\n";
        return 1;
    }
    return 0;
}
