#include "features/depot/controllers/depot_products_reader.h"

#include "core/database/database_helper.h"
#include "core/database/pg_rows.h"
#include "features/product/controllers/product_controller.h"
#include "features/product/controllers/product_sql.h"
#include "features/product/models/product_variant.h"
#include "features/product/models/row_reading.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>
#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Below this many rows one connection reads faster than several would
// start up.
constexpr int kSplitFrom = 5000;
constexpr int kMaxParts = 4;

const QString kListed = QStringLiteral(
    "p.is_active = true AND (pds.quantity > 0 OR @skip_out_of_stock = false) "
    "AND (COALESCE(p.is_matiere_premiere, FALSE) = FALSE OR COALESCE(p.is_sallable, TRUE) = TRUE)");

// The products of one part (ids equal to `part` modulo `parts`), in list
// order. The sort key is the change time in microseconds, exact, so that
// the parts merge in the server's own order. A list read whole carries no
// part condition: the planner, which cannot size a modulo, would otherwise
// join every stock row before it sorts instead of walking the change-time
// index to the first rows.
QString productsSql(bool split)
{
    return QStringLiteral(
               "SELECT (EXTRACT(EPOCH FROM p.last_update) * 1000000)::bigint AS sort_key, %1 FROM products p "
               "JOIN product_depot_stock pds ON pds.product_id = p.id AND pds.depot_id = @depot_id "
               "WHERE %2 %3 ORDER BY p.last_update DESC, p.id DESC LIMIT @limit")
        .arg(productsql::columns(productsql::kDepotStock), kListed,
             split ? QStringLiteral("AND p.id % @parts = @part AND pds.product_id % @parts = @part") : QString());
}

// Levels and variants of a whole part: every one of its products that has a
// stock row in the warehouse (the rows of products left out are dropped).
const QString kPartLevels = QStringLiteral(
    "SELECT product_id, %1 FROM collisage_levels cl WHERE product_id % @parts = @part "
    "AND EXISTS (SELECT 1 FROM product_depot_stock pds WHERE pds.product_id = cl.product_id "
    "AND pds.depot_id = @depot_id) ORDER BY product_id, level");
const QString kPartVariants = QStringLiteral(
    "SELECT * FROM product_variants v WHERE product_id % @parts = @part "
    "AND EXISTS (SELECT 1 FROM product_depot_stock pds WHERE pds.product_id = v.product_id "
    "AND pds.depot_id = @depot_id) ORDER BY product_id, id");
// Those of a short list, by its ids.
const QString kListedLevels = QStringLiteral(
    "SELECT product_id, %1 FROM collisage_levels WHERE product_id = ANY(@ids::bigint[]) ORDER BY product_id, level");
const QString kListedVariants = QStringLiteral(
    "SELECT * FROM product_variants WHERE product_id = ANY(@ids::bigint[]) ORDER BY product_id, id");

struct Part
{
    QList<Product> products;
    QList<qint64> keys;
};

struct Request
{
    qint64 depotId = 0;
    int limit = 0;
    bool skipOutOfStock = false;
    int parts = 1;
};

QVariantMap partParams(const Request& r, int part)
{
    QVariantMap params{{QStringLiteral("depot_id"), r.depotId},
                       {QStringLiteral("skip_out_of_stock"), r.skipOutOfStock},
                       {QStringLiteral("limit"), r.limit}};
    if (r.parts > 1) {
        params.insert(QStringLiteral("parts"), r.parts);
        params.insert(QStringLiteral("part"), part);
    }
    return params;
}

void attach(PgConnection& c, Part& part, const QString& levelsSql, const QString& variantsSql, const QVariantMap& params)
{
    if (part.products.isEmpty()) return;
    QHash<qint64, qsizetype> position;
    position.reserve(part.products.size());
    for (qsizetype n = 0; n < part.products.size(); ++n) position.insert(part.products.at(n).id, n);

    for (const QVariantMap& row : c.execute(levelsSql.arg(productsql::kLevelColumns), params).rows) {
        const auto at = position.constFind(row.value(QStringLiteral("product_id")).toLongLong());
        if (at != position.constEnd()) part.products[at.value()].collisage << ProductController::levelFromRow(row);
    }
    const PgRows variants = c.query(variantsSql, params);
    if (variants.isEmpty()) return;
    const auto columns = ProductVariant::Columns::of(variants);
    RowReader reader;
    for (const PgRow& row : variants) {
        ProductVariant variant = ProductVariant::fromRow(row, columns, reader);
        const auto at = position.constFind(variant.productId);
        if (at != position.constEnd()) part.products[at.value()].variants << std::move(variant);
    }
}

Part readPart(PgConnection& c, const Request& r, int part)
{
    Part out;
    const QVariantMap params = partParams(r, part);
    const PgRows rows = c.query(productsSql(r.parts > 1), params);
    if (!rows.isEmpty()) {
        const Product::Columns columns = Product::Columns::of(rows);
        const int key = rows.requireColumn("sort_key");
        RowReader reader;
        out.products.reserve(rows.size());
        out.keys.reserve(rows.size());
        for (const PgRow& row : rows) {
            // A row without a change time comes first, as the server sorts it.
            out.keys << row.integerOr(key, std::numeric_limits<qint64>::max());
            out.products.emplace_back(Product::fromRow(row, columns, reader));
        }
    }
    if (r.parts > 1) {
        attach(c, out, kPartLevels, kPartVariants, params);
    } else if (!out.products.isEmpty()) {
        QVariantList ids;
        ids.reserve(out.products.size());
        for (const Product& p : out.products) ids << p.id;
        attach(c, out, kListedLevels, kListedVariants, {{QStringLiteral("ids"), ids}});
    }
    return out;
}

// Parts are handed out one at a time to the caller and to helpers on the
// worker pool. The caller reads whatever no helper has taken, so the list
// comes even when no worker is free; it then waits only for parts already
// under way, and ends the snapshot's transaction after them.
struct Shared
{
    Request request;
    QString snapshot;
    QList<Part> results;
    QMutex mutex;
    QWaitCondition settled;
    int next = 0;
    int running = 0;
    std::exception_ptr failure;

    int claim()
    {
        QMutexLocker lock(&mutex);
        if (failure || next >= request.parts) return -1;
        ++running;
        return next++;
    }
    void finish(int part, Part result)
    {
        QMutexLocker lock(&mutex);
        results[part] = std::move(result);
        if (--running == 0) settled.wakeAll();
    }
    void fail(std::exception_ptr error)
    {
        QMutexLocker lock(&mutex);
        if (!failure) failure = error;
        if (--running == 0) settled.wakeAll();
    }
};

// The settings of a transaction that reads parts.
void splitSettings(PgConnection& c)
{
    c.execute(QStringLiteral("SET LOCAL max_parallel_workers_per_gather = 0"));
    // The planner takes a part (a modulo) for a few rows and would look
    // each of its thousands of stock rows up by index; one hash join reads
    // them in half the time.
    c.execute(QStringLiteral("SET LOCAL enable_nestloop = off"));
}

// The transaction settings of a part's connection: the leader's own, or a
// helper's with the leader's snapshot. A snapshot id is spliced
// (SET TRANSACTION takes no parameter): only the server's own form passes.
void prepare(PgConnection& c, const QString& snapshot, bool split)
{
    c.execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
    if (!snapshot.isEmpty()) {
        static const QRegularExpression form(QStringLiteral("^[0-9A-F]+-[0-9A-F]+(-[0-9]+)?$"));
        if (!form.match(snapshot).hasMatch()) throw std::runtime_error("Unexpected snapshot id");
        c.execute(QStringLiteral("SET TRANSACTION SNAPSHOT '%1'").arg(snapshot));
    }
    // A part sorts in memory; the parts are the parallelism.
    c.execute(QStringLiteral("SET LOCAL work_mem = '32MB'"));
    if (split) splitSettings(c);
}

void help(const std::shared_ptr<Shared>& shared)
{
    int part = shared->claim();
    if (part < 0) return;
    try {
        auto connection = DatabaseHelper::getConnection();
        connection->transaction([&](PgConnection& c) {
            prepare(c, shared->snapshot, true);
            while (part >= 0) {
                Part result = readPart(c, shared->request, part);
                shared->finish(part, std::move(result));
                part = shared->claim();
            }
        });
    } catch (...) {
        // The part taken last was not finished.
        if (part >= 0) shared->fail(std::current_exception());
    }
}

QList<Product> merge(QList<Part>& parts, int limit)
{
    qsizetype total = 0;
    for (const Part& p : parts) total += p.products.size();
    QList<Product> out;
    out.reserve(std::min<qsizetype>(total, limit));
    std::vector<qsizetype> at(parts.size(), 0);
    while (out.size() < limit) {
        int best = -1;
        for (int k = 0; k < parts.size(); ++k) {
            if (at[k] >= parts[k].products.size()) continue;
            if (best < 0) {
                best = k;
                continue;
            }
            const qint64 key = parts[k].keys[at[k]], bestKey = parts[best].keys[at[best]];
            if (key > bestKey || (key == bestKey && parts[k].products[at[k]].id > parts[best].products[at[best]].id))
                best = k;
        }
        if (best < 0) break;
        out.push_back(std::move(parts[best].products[at[best]++]));
    }
    return out;
}

}  // namespace

int DepotProductsReader::partsFor(int rows)
{
    if (rows < kSplitFrom) return 1;
    return std::clamp(QThread::idealThreadCount(), 1, kMaxParts);
}

QList<Product> DepotProductsReader::read(qint64 depotId, int limit, bool skipOutOfStock)
{
    if (limit <= 0) return {};
    auto shared = std::make_shared<Shared>();
    shared->request = {depotId, limit, skipOutOfStock, 1};

    auto connection = DatabaseHelper::getConnection();
    connection->transaction([&](PgConnection& c) {
        prepare(c, QString(), false);
        // The warehouse's row count (in the snapshot all parts share) decides
        // whether a long list is worth splitting; a short one is read whole.
        qint64 rows = limit;
        if (partsFor(limit) > 1) {
            rows = c.execute(QStringLiteral("SELECT COUNT(*) FROM product_depot_stock WHERE depot_id = @depot_id"),
                             {{QStringLiteral("depot_id"), depotId}})
                       .scalar()
                       .toLongLong();
        }
        shared->request.parts = partsFor(int(std::min<qint64>(rows, limit)));
        shared->results.resize(shared->request.parts);
        if (shared->request.parts > 1) {
            shared->snapshot = c.execute(QStringLiteral("SELECT pg_export_snapshot()")).scalar().toString();
            splitSettings(c);
            for (int n = 1; n < shared->request.parts; ++n)
                QThreadPool::globalInstance()->start([shared] { help(shared); });
        }
        for (int part = shared->claim(); part >= 0; part = shared->claim()) {
            try {
                Part result = readPart(c, shared->request, part);
                shared->finish(part, std::move(result));
            } catch (...) {
                shared->fail(std::current_exception());
            }
        }
        QMutexLocker lock(&shared->mutex);
        while (shared->running > 0) shared->settled.wait(&shared->mutex);
        if (shared->failure) std::rethrow_exception(shared->failure);
    });
    return merge(shared->results, limit);
}
