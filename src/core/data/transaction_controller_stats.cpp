/*
 * Reporting queries over sales, purchases, returns and service jobs; every method only reads. Each
 * public method builds one SQL statement with an inclusive date range from range(), runs it
 * through getConnection()->execute, and passes the rows through typed() or typedList() so counts
 * come back as integers and sums as reals. kLinePieces is spliced into every query that needs a
 * cost, so all cost figures share one conversion of line quantities into base units before
 * multiplying by purchase_price. getSalesSummary gets all its figures in one round trip, using
 * CTEs and JSON arrays. The service methods share kServiceGainColumns and withGains.
 */
#include "core/data/transaction_controller.h"

#include "core/helpers/value_helpers.h"

#include <stdexcept>

namespace {

// A line's quantity in base units (`ti` a transaction_items row, `p` its
// product): multiplied by the factor of every packaging level up to the
// line's, as the stock counts it; a weighed product is counted as it is.
const QString kLinePieces = QStringLiteral(
    "(CASE WHEN ti.unit_level > 0 AND NOT COALESCE(p.is_weighted, FALSE) THEN ti.quantity * "
    "(WITH RECURSIVE f(level, factor) AS (SELECT 0, 1::float8 UNION ALL SELECT f.level + 1, f.factor * "
    "COALESCE((SELECT l.quantity_per_group FROM collisage_levels l WHERE l.product_id = ti.product_id "
    "AND l.level = f.level + 1 ORDER BY l.id LIMIT 1), 1) FROM f WHERE f.level < ti.unit_level) "
    "SELECT factor FROM f ORDER BY level DESC LIMIT 1) ELSE ti.quantity END)");

// Gives the text form that every query casts back with ::timestamp, so both sides of the
// comparison use the same representation.
QString iso(const QDateTime& when)
{
    return transactionvalues::isoText(when);
}

// Both bounds are applied inclusively by the callers' SQL (>= start, <= end), so a row stamped
// exactly at end is counted.
QVariantMap range(const QDateTime& start, const QDateTime& end)
{
    return {{QStringLiteral("start_date"), iso(start)}, {QStringLiteral("end_date"), iso(end)}};
}

// An empty optional becomes a null QVariant, which the SQL tests with "@x IS NULL" to switch that
// filter off entirely.
QVariant textOrNull(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

// Counts as integers and sums as reals, whatever the driver gave.
QVariantMap typed(const QVariantMap& row, const QStringList& integers, const QStringList& reals)
{
    // Starts from a copy, so columns not listed pass through untouched; a listed key missing from
    // the row is still inserted, with whatever quill::i or quill::d makes of an invalid QVariant.
    QVariantMap out = row;
    for (const QString& key : integers) out.insert(key, quill::i(row.value(key)));
    for (const QString& key : reals) out.insert(key, quill::d(row.value(key)));
    return out;
}

// Expects a json_agg column that the driver delivers as a list of maps; each element is retyped on
// its own, and a value that is not a list yields an empty result.
QList<QVariantMap> typedList(const QVariant& json, const QStringList& integers, const QStringList& reals)
{
    QList<QVariantMap> out;
    for (const QVariant& entry : json.toList()) out << typed(entry.toMap(), integers, reals);
    return out;
}

// Wraps the maps so the list can be stored as a value inside a QVariantMap result.
QVariantList asVariantList(const QList<QVariantMap>& maps)
{
    QVariantList out;
    for (const QVariantMap& m : maps) out << m;
    return out;
}

}  // namespace

QVariantMap TransactionController::getDepotStats(qint64 depotId, const QDateTime& start, const QDateTime& end)
{
    // Older rows call a sale "sale", newer ones "vente": both are sales.
    // A transaction without product lines has no known cost and adds no
    // profit.
    QVariantMap params = range(start, end);
    // depot_id is the only extra parameter; the type, date and depot filters all live in the SQL
    // below.
    params.insert(QStringLiteral("depot_id"), depotId);
    // The lateral subquery gives each transaction its line count and cost, where cost = base units
    // × purchase_price (a missing price counts as 0). Example: 2 cartons at unit_level 2, level
    // factors 6 and 4, price 0.5 → 2 × 24 = 48 pieces → cost 24; a 30 total then adds 6 profit.
    const QueryResult result = getConnection()->execute(
        QStringLiteral("SELECT COUNT(*) AS transaction_count, SUM(t.total_amount) AS total_sales, "
                       "SUM(CASE WHEN c.lines > 0 THEN t.total_amount - c.cost ELSE 0 END) AS total_profit "
                       "FROM transactions t CROSS JOIN LATERAL (SELECT COUNT(p.id) AS lines, "
                       "COALESCE(SUM(")
            + kLinePieces
            + QStringLiteral(" * COALESCE(p.purchase_price, 0)), 0) AS cost FROM transaction_items ti "
                             "JOIN products p ON p.id = ti.product_id WHERE ti.transaction_id = t.id) c "
                             "WHERE t.depot_id = @depot_id AND t.date_time >= @start_date::timestamp "
                             "AND t.date_time <= @end_date::timestamp AND t.transaction_type IN ('vente', 'sale')"),
        params);
    // These defaults are returned unchanged when the driver gives no row.
    QVariantMap stats{{QStringLiteral("transaction_count"), 0},
                      {QStringLiteral("total_sales"), 0.0},
                      {QStringLiteral("total_profit"), 0.0}};
    if (result.rows.isEmpty()) return stats;
    const QVariantMap& row = result.rows.first();
    // The count is narrowed to int for the map; sales and profit stay reals.
    stats[QStringLiteral("transaction_count")] = int(quill::i(row.value(QStringLiteral("transaction_count"))));
    stats[QStringLiteral("total_sales")] = quill::d(row.value(QStringLiteral("total_sales")));
    stats[QStringLiteral("total_profit")] = quill::d(row.value(QStringLiteral("total_profit")));
    return stats;
}

QVariantMap TransactionController::getSalesSummary(const QDateTime& start, const QDateTime& end,
                                                   const std::optional<QString>& paymentMethod,
                                                   const QStringList& transactionTypes)
{
    // Blank or whitespace-only entries are dropped and the rest are trimmed; an empty list
    // disables the type filter through the cardinality(...) = 0 test.
    QVariantList types;
    for (const QString& type : transactionTypes)
        if (!type.trimmed().isEmpty()) types << type.trimmed();
    QVariantMap params = range(start, end);
    params.insert(QStringLiteral("method"), textOrNull(paymentMethod));
    params.insert(QStringLiteral("types"), types);
    // tx holds the filtered transactions (IS DISTINCT FROM also keeps rows whose status is NULL).
    // lines holds their items with base units, and products_sold holds per-product totals. The
    // outer SELECT has no FROM, so it always yields exactly one row of scalar subqueries.
    // total_items_sold counts lines, while total_units_sold sums base units. Note that
    // products_sold.units_sold sums the raw quantities.
    const QueryResult result = getConnection()->execute(
        QStringLiteral(
            "WITH tx AS (SELECT id, total_amount, discount, debt, amount_paid, payment_method, date_time "
            "FROM transactions WHERE date_time >= @start_date::timestamp AND date_time <= @end_date::timestamp "
            "AND (@method::text IS NULL OR payment_method = @method::text) "
            "AND (cardinality(@types::text[]) = 0 OR transaction_type = ANY(@types::text[])) "
            "AND status IS DISTINCT FROM 'cancelled'), "
            "lines AS (SELECT ti.product_id, p.name, p.barcode, ti.quantity, ti.total_price, ")
            + kLinePieces
            + QStringLiteral(
                " AS units, COALESCE(p.purchase_price, 0) AS unit_cost FROM transaction_items ti "
                "JOIN tx ON tx.id = ti.transaction_id JOIN products p ON p.id = ti.product_id), "
                "products_sold AS (SELECT product_id, MIN(name) AS name, MIN(barcode) AS barcode, "
                "SUM(quantity) AS units_sold, COALESCE(SUM(total_price), 0) AS revenue, "
                "COALESCE(SUM(units * unit_cost), 0) AS cost FROM lines GROUP BY product_id) "
                "SELECT (SELECT COUNT(*) FROM tx) AS transaction_count, "
                "(SELECT COALESCE(SUM(total_amount), 0) FROM tx) AS total_sales, "
                "(SELECT COALESCE(AVG(total_amount), 0) FROM tx) AS avg_transaction, "
                "(SELECT COALESCE(SUM(discount), 0) FROM tx) AS total_discounts, "
                "(SELECT COALESCE(SUM(debt), 0) FROM tx) AS total_debt, "
                "(SELECT COALESCE(SUM(amount_paid), 0) FROM tx) AS total_paid, "
                "(SELECT COALESCE(SUM(units * unit_cost), 0) FROM lines) AS total_purchase_cost, "
                "(SELECT COUNT(*) FROM lines) AS total_items_sold, "
                "(SELECT COALESCE(SUM(units), 0) FROM lines) AS total_units_sold, "
                "(SELECT COALESCE(json_agg(b ORDER BY b.amount DESC, b.method), '[]') FROM (SELECT payment_method "
                "AS method, COUNT(*) AS count, COALESCE(SUM(total_amount), 0) AS amount FROM tx "
                "GROUP BY payment_method) b) AS payment_breakdown, "
                "(SELECT COALESCE(json_agg(x ORDER BY x.revenue DESC, x.product_id), '[]') FROM (SELECT product_id, "
                "name, barcode, units_sold, revenue, cost, revenue - cost AS profit, CASE WHEN revenue > 0 THEN "
                "(revenue - cost) / revenue * 100 ELSE 0 END AS profit_margin FROM products_sold "
                "ORDER BY revenue DESC, product_id LIMIT 10) x) AS top_products, "
                "(SELECT COALESCE(json_agg(h ORDER BY h.hour), '[]') FROM (SELECT EXTRACT(HOUR FROM date_time)::int "
                "AS hour, COUNT(*) AS transaction_count, COALESCE(SUM(total_amount), 0) AS sales FROM tx "
                "GROUP BY 1) h) AS hourly_distribution"),
        params);
    // Safe to take the first row, because the query above always returns one row, even when tx is
    // empty.
    QVariantMap row = result.first();
    QVariantMap out = typed(row,
                            {QStringLiteral("transaction_count"), QStringLiteral("total_items_sold")},
                            {QStringLiteral("total_sales"), QStringLiteral("avg_transaction"),
                             QStringLiteral("total_discounts"), QStringLiteral("total_debt"),
                             QStringLiteral("total_paid"), QStringLiteral("total_purchase_cost"),
                             QStringLiteral("total_units_sold")});
    const qint64 count = out.value(QStringLiteral("transaction_count")).toLongLong();
    const double sales = out.value(QStringLiteral("total_sales")).toDouble();
    const double cost = out.value(QStringLiteral("total_purchase_cost")).toDouble();
    const qint64 items = out.value(QStringLiteral("total_items_sold")).toLongLong();
    // Profit is what the sales bring over their cost; a margin is a share
    // of the figure it is a margin of (sales for the margin, cost for the
    // markup).
    const double profit = sales - cost;
    out.insert(QStringLiteral("total_profit"), profit);
    // Holds the same figure as total_profit, under a second key.
    out.insert(QStringLiteral("expected_profit"), profit);
    out.insert(QStringLiteral("profit_margin_percentage"), sales > 0 ? profit / sales * 100 : 0.0);
    out.insert(QStringLiteral("markup_percentage"), cost > 0 ? profit / cost * 100 : 0.0);
    out.insert(QStringLiteral("avg_profit_per_transaction"), count >= 1 ? profit / double(count) : 0.0);
    out.insert(QStringLiteral("avg_items_per_transaction"), count >= 1 ? double(items) / double(count) : 0.0);
    // The JSON sub-lists are retyped field by field; the keys of each entry match the column names
    // the SQL built for it.
    out.insert(QStringLiteral("payment_breakdown"),
               asVariantList(typedList(row.value(QStringLiteral("payment_breakdown")), {QStringLiteral("count")},
                                       {QStringLiteral("amount")})));
    out.insert(QStringLiteral("top_products"),
               asVariantList(typedList(row.value(QStringLiteral("top_products")), {QStringLiteral("product_id")},
                                       {QStringLiteral("units_sold"), QStringLiteral("revenue"), QStringLiteral("cost"),
                                        QStringLiteral("profit"), QStringLiteral("profit_margin")})));
    out.insert(QStringLiteral("hourly_distribution"),
               asVariantList(typedList(row.value(QStringLiteral("hourly_distribution")),
                                       {QStringLiteral("hour"), QStringLiteral("transaction_count")},
                                       {QStringLiteral("sales")})));
    return out;
}

QList<QVariantMap> TransactionController::getSalesTrend(const QDateTime& start, const QDateTime& end,
                                                        const QString& interval,
                                                        const std::optional<QString>& paymentMethod)
{
    // The interval is passed to date_trunc as text, so only these three names are accepted.
    // Anything else throws std::invalid_argument before any query runs.
    if (interval != QLatin1String("hour") && interval != QLatin1String("day") && interval != QLatin1String("month"))
        throw std::invalid_argument(("Invalid interval: " + interval).toStdString());
    QVariantMap params = range(start, end);
    params.insert(QStringLiteral("interval"), interval);
    params.insert(QStringLiteral("method"), textOrNull(paymentMethod));
    // Returns count negatively whatever the sign of their stored amount or cost (-abs). Example
    // for one day: a sale of 100 costing 60 and a return of 30 costing 18 give net 70 and gain 70
    // − 42 = 28. A transaction without lines drops out of the inner lateral join, and its period
    // then takes cost 0 through the LEFT JOIN. Only periods that have a transaction appear; there
    // is no zero filling.
    const QueryResult rows = getConnection()->execute(
        QStringLiteral(
            "WITH tx AS (SELECT id, date_trunc(@interval::text, date_time) AS period, "
            "transaction_type = 'return' AS is_return, total_amount FROM transactions "
            "WHERE date_time >= @start_date::timestamp AND date_time <= @end_date::timestamp "
            "AND transaction_type IN ('sale', 'vente', 'return') "
            "AND (@method::text IS NULL OR payment_method = @method::text)), "
            "sales AS (SELECT period, SUM(CASE WHEN is_return THEN -abs(total_amount) ELSE total_amount END) AS net "
            "FROM tx GROUP BY period), "
            "costs AS (SELECT tx.period, SUM(CASE WHEN tx.is_return THEN -abs(c.cost) ELSE c.cost END) AS cost "
            "FROM tx JOIN LATERAL (SELECT ")
            + kLinePieces
            + QStringLiteral(" * COALESCE(p.purchase_price, 0) AS cost FROM transaction_items ti JOIN products p "
                             "ON p.id = ti.product_id WHERE ti.transaction_id = tx.id) c ON TRUE GROUP BY tx.period) "
                             "SELECT s.period, COALESCE(s.net, 0) AS net_sales, "
                             "COALESCE(s.net, 0) - COALESCE(c.cost, 0) AS total_gain "
                             "FROM sales s LEFT JOIN costs c ON c.period = s.period ORDER BY s.period"),
        params);
    // The period column keeps the driver's type; only the two money columns are converted.
    QList<QVariantMap> out;
    for (const QVariantMap& row : rows.rows)
        out << typed(row, {}, {QStringLiteral("net_sales"), QStringLiteral("total_gain")});
    return out;
}

QList<QVariantMap> TransactionController::getTopProducts(const QDateTime& start, const QDateTime& end)
{
    // Every transaction type in the range is counted, grouped per product. total_quantity sums raw
    // line quantities, while total_gain subtracts the base-unit cost. The result is capped at 20,
    // and revenue ties are ordered by product_id so the order is stable.
    const QueryResult rows = getConnection()->execute(
        QStringLiteral("SELECT ti.product_id, MIN(p.name) AS name, COALESCE(SUM(ti.total_price), 0) AS total_revenue, "
                       "COALESCE(SUM(ti.quantity), 0) AS total_quantity, COALESCE(SUM(ti.total_price), 0) - "
                       "COALESCE(SUM(")
            + kLinePieces
            + QStringLiteral(" * COALESCE(p.purchase_price, 0)), 0) AS total_gain FROM transaction_items ti "
                             "JOIN transactions t ON t.id = ti.transaction_id JOIN products p ON p.id = ti.product_id "
                             "WHERE t.date_time >= @start_date::timestamp AND t.date_time <= @end_date::timestamp "
                             "GROUP BY ti.product_id ORDER BY total_revenue DESC, ti.product_id LIMIT 20"),
        range(start, end));
    QList<QVariantMap> out;
    for (const QVariantMap& row : rows.rows)
        out << typed(row, {QStringLiteral("product_id")},
                     {QStringLiteral("total_revenue"), QStringLiteral("total_quantity"), QStringLiteral("total_gain")});
    return out;
}

QList<QVariantMap> TransactionController::getTopClients(const QDateTime& start, const QDateTime& end)
{
    // Only sales with a client count. The LEFT JOIN keeps a client_id that has no clients row,
    // with a NULL name. The top 5 are kept, with spend ties broken by client_id.
    const QueryResult rows = getConnection()->execute(
        QStringLiteral("SELECT t.client_id, MIN(c.name) AS name, COALESCE(SUM(t.total_amount), 0) AS total_spent, "
                       "COUNT(*) AS transaction_count FROM transactions t LEFT JOIN clients c ON c.id = t.client_id "
                       "WHERE t.client_id IS NOT NULL AND t.transaction_type IN ('sale', 'vente') "
                       "AND t.date_time >= @start_date::timestamp AND t.date_time <= @end_date::timestamp "
                       "GROUP BY t.client_id ORDER BY total_spent DESC, t.client_id LIMIT 5"),
        range(start, end));
    QList<QVariantMap> out;
    for (const QVariantMap& row : rows.rows)
        out << typed(row, {QStringLiteral("client_id"), QStringLiteral("transaction_count")},
                     {QStringLiteral("total_spent")});
    return out;
}

QList<QVariantMap> TransactionController::getPaymentMethodDistribution(const QDateTime& start, const QDateTime& end)
{
    // Groups all transactions in the range regardless of type or status. A NULL payment_method
    // forms its own group, and the rows come in no set order.
    const QueryResult rows = getConnection()->execute(
        QStringLiteral("SELECT payment_method, COALESCE(SUM(total_amount), 0) AS total_sales FROM transactions "
                       "WHERE date_time >= @start_date::timestamp AND date_time <= @end_date::timestamp "
                       "GROUP BY payment_method"),
        range(start, end));
    QList<QVariantMap> out;
    for (const QVariantMap& row : rows.rows) out << typed(row, {}, {QStringLiteral("total_sales")});
    return out;
}

// ---------------------------------------------------------------------------
// Service work.

QList<QVariantMap> TransactionController::getServiceTransactionHistory(const std::optional<QDateTime>& start,
                                                                       const std::optional<QDateTime>& end,
                                                                       const std::optional<QString>& status)
{
    // Each filter is off when its parameter is null. Here service_id, client_id and technician_id
    // are always passed null, so only the date and status filters can take effect. The LEFT JOINs
    // keep jobs whose service, client, technician or transaction is missing, with NULL names. Rows
    // are newest first, ties by id, capped at 500.
    const QueryResult rows = getConnection()->execute(
        QStringLiteral(
            "SELECT sh.id, sh.service_id, s.name AS service_name, sh.transaction_id, sh.client_id, "
            "c.name AS client_name, sh.technician_id, u.username AS technician_name, sh.service_date, sh.status, "
            "sh.price_charged, sh.actual_duration_minutes, sh.device_info, sh.problem_description, sh.appointment_id, "
            "sh.warranty_expiry_date, sh.created_at, t.payment_method, t.amount_paid, t.debt "
            "FROM service_history sh LEFT JOIN services s ON s.id = sh.service_id "
            "LEFT JOIN clients c ON c.id = sh.client_id LEFT JOIN utilisateurs u ON u.id = sh.technician_id "
            "LEFT JOIN transactions t ON t.id = sh.transaction_id "
            "WHERE (@start_date::timestamp IS NULL OR sh.service_date >= @start_date::timestamp) "
            "AND (@end_date::timestamp IS NULL OR sh.service_date <= @end_date::timestamp) "
            "AND (@status::text IS NULL OR sh.status = @status::text) "
            "AND (@service_id::int8 IS NULL OR sh.service_id = @service_id::int8) "
            "AND (@client_id::int8 IS NULL OR sh.client_id = @client_id::int8) "
            "AND (@technician_id::int8 IS NULL OR sh.technician_id = @technician_id::int8) "
            "ORDER BY sh.service_date DESC, sh.id DESC LIMIT 500"),
        {{QStringLiteral("start_date"), start ? QVariant(iso(*start)) : QVariant()},
         {QStringLiteral("end_date"), end ? QVariant(iso(*end)) : QVariant()},
         {QStringLiteral("status"), textOrNull(status)},
         {QStringLiteral("service_id"), QVariant()},
         {QStringLiteral("client_id"), QVariant()},
         {QStringLiteral("technician_id"), QVariant()}});
    // Rows are returned as the driver typed them, with no retyping.
    return rows.rows;
}

namespace {

// The cost is estimated from the service catalogue's labor_cost + parts_cost per job (missing
// parts count 0), not from the job itself. A job counts as warranty work when its status is
// 'warranty_claim' or its flag is true. The fragment expects the aliases sh and s, and it must sit
// between a SELECT list and FROM.
const QString kServiceGainColumns = QStringLiteral(
    "COUNT(*) AS service_count, COALESCE(SUM(sh.price_charged), 0) AS total_revenue, "
    "COALESCE(SUM(COALESCE(s.labor_cost, 0) + COALESCE(s.parts_cost, 0)), 0) AS estimated_cost, "
    "COUNT(*) FILTER (WHERE sh.status = 'warranty_claim' OR sh.is_warranty_service IS TRUE) AS warranty_jobs");

// Example: 4 jobs with revenue 300 and estimated cost 120 give gross_profit 180 and an average of
// 75 under averageKey. Zero jobs give an average of 0.
QVariantMap withGains(const QVariantMap& row, const QString& averageKey)
{
    QVariantMap out = typed(row, {QStringLiteral("service_count"), QStringLiteral("warranty_jobs")},
                            {QStringLiteral("total_revenue"), QStringLiteral("estimated_cost")});
    const qint64 count = out.value(QStringLiteral("service_count")).toLongLong();
    const double revenue = out.value(QStringLiteral("total_revenue")).toDouble();
    out.insert(QStringLiteral("gross_profit"), revenue - out.value(QStringLiteral("estimated_cost")).toDouble());
    out.insert(averageKey, count >= 1 ? revenue / double(count) : 0.0);
    return out;
}

}  // namespace

QList<QVariantMap> TransactionController::getServiceGainByTechnician(const QDateTime& start, const QDateTime& end)
{
    // Jobs with no technician form one group, named 'Unassigned'. The order is revenue, then job
    // count, then technician_id.
    const QueryResult rows = getConnection()->execute(
        QStringLiteral("SELECT sh.technician_id, COALESCE(MIN(u.username), 'Unassigned') AS technician_name, ")
            + kServiceGainColumns
            + QStringLiteral(" FROM service_history sh LEFT JOIN services s ON s.id = sh.service_id "
                             "LEFT JOIN utilisateurs u ON u.id = sh.technician_id "
                             "WHERE sh.service_date >= @start_date::timestamp AND sh.service_date <= @end_date::timestamp "
                             "GROUP BY sh.technician_id ORDER BY total_revenue DESC, service_count DESC, "
                             "sh.technician_id"),
        range(start, end));
    QList<QVariantMap> out;
    for (const QVariantMap& row : rows.rows) {
        QVariantMap entry = withGains(row, QStringLiteral("avg_ticket"));
        // The id is retyped only when present, so the unassigned group keeps a null technician_id.
        if (!row.value(QStringLiteral("technician_id")).isNull())
            entry.insert(QStringLiteral("technician_id"), quill::i(row.value(QStringLiteral("technician_id"))));
        out << entry;
    }
    return out;
}

QVariantMap TransactionController::getServiceGainSummary(const QDateTime& start, const QDateTime& end)
{
    QVariantMap params = range(start, end);
    // Passed null, so the technician filter in the query never applies from this method.
    params.insert(QStringLiteral("technician_id"), QVariant());
    // The aggregate has no GROUP BY, so it returns one row even when no job matches;
    // COUNT(DISTINCT ...) skips jobs with no transaction.
    const QueryResult rows = getConnection()->execute(
        QStringLiteral("SELECT COUNT(DISTINCT sh.transaction_id) AS transaction_count, ") + kServiceGainColumns
            + QStringLiteral(" FROM service_history sh LEFT JOIN services s ON s.id = sh.service_id "
                             "WHERE sh.service_date >= @start_date::timestamp AND sh.service_date <= @end_date::timestamp "
                             "AND (@technician_id::int8 IS NULL OR sh.technician_id = @technician_id::int8)"),
        params);
    QVariantMap out = withGains(rows.first(), QStringLiteral("avg_service_ticket"));
    out.insert(QStringLiteral("transaction_count"), quill::i(rows.first().value(QStringLiteral("transaction_count"))));
    return out;
}
