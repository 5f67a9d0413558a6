/*
 * Runs the SQL behind the warehouse screens and keeps a remote copy in step: each write runs
 * locally first, then hands the ids of the rows it changed to SupabaseCrudMirror for mirroring in
 * the background. Every method takes its connection from getConnection, which on the first call of
 * a run adds depots.updated_at, guarded by a flag and mutex that all threads share.
 * ensureDefaultDepot and deleteDepot do their work inside one transaction, collect the touched ids
 * there, and queue the mirroring only after the transaction returns. If the transaction throws,
 * nothing is mirrored.
 */
#include "features/depot/controllers/depot_controller.h"

#include "core/database/database_helper.h"
#include "core/services/online_sync/supabase_crud_mirror.h"

#include <QDebug>
#include <atomic>
#include <mutex>

// Used both as the name of an inserted default warehouse and as the name that ensureDefaultDepot
// compares, without regard to case or surrounding spaces, when it looks for duplicates.
const QString DepotController::kDefaultDepotName = QStringLiteral("Main Depot");

namespace {

// The single mirror instance; every write below passes it the table and ids it changed, after the
// local statement has run.
SupabaseCrudMirror& mirror()
{
    return SupabaseCrudMirror::instance();
}

// An absent optional becomes an invalid QVariant, so description and location are bound with no
// value rather than as an empty text.
QVariant nullable(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// Collects one column of every row as 64-bit ids, for the RETURNING results below; a row without
// the column yields 0, since an invalid QVariant converts to 0.
QList<qint64> ids(const QueryResult& result, const QString& column = QStringLiteral("id"))
{
    QList<qint64> out;
    for (const QVariantMap& row : result.rows) out << row.value(column).toLongLong();
    return out;
}

// Older databases lack depots.updated_at, which the writes below set; the
// column is added once per run, by the first connection that asks.
std::atomic<bool> updatedAtEnsured{false};
// Together with the atomic flag, forms a double-checked lock: the flag is read without the lock on
// every call, and the mutex is taken only until the step has run once.
std::mutex updatedAtMutex;

}  // namespace

// The second flag check under the lock keeps two threads that both saw false from running the
// ALTER twice. If the ALTER throws, the flag stays false, the error reaches the caller, and the
// next call tries again.
std::shared_ptr<PgConnection> DepotController::getConnection()
{
    auto connection = DatabaseHelper::getConnection();
    if (!updatedAtEnsured.load()) {
        const std::lock_guard<std::mutex> lock(updatedAtMutex);
        if (!updatedAtEnsured.load()) {
            connection->execute(QStringLiteral(
                "ALTER TABLE depots ADD COLUMN IF NOT EXISTS updated_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP"));
            updatedAtEnsured.store(true);
        }
    }
    return connection;
}

// Only clears the flag; the next getConnection then runs the IF NOT EXISTS statement again, which
// is harmless on a table that already has the column.
void DepotController::forgetSchemaStep()
{
    updatedAtEnsured.store(false);
}

// getConnection is called outside the try, so an error there, including one from the column step,
// still throws; only errors from the SELECT become an empty list.
QList<Depot> DepotController::getAllDepots()
{
    auto connection = getConnection();
    try {
        const QueryResult result = connection->execute(
            QStringLiteral("SELECT * FROM depots WHERE is_active = true ORDER BY id ASC"));
        QList<Depot> depots;
        for (const QVariantMap& row : result.rows) depots << Depot::fromJson(row);
        return depots;
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("Get all depots error: ") + QString::fromUtf8(error.what());
        return {};
    }
}

// For example, with active depots 1 "Main Depot" and 4 " main depot" (nothing refers to 4), the
// first query finds 1 and changes nothing, then 4 is retired, so the result is [4] and depot 4 is
// mirrored after commit.
void DepotController::ensureDefaultDepot()
{
    auto connection = getConnection();
    const QList<qint64> touched = connection->transaction([](PgConnection& c) {
        QList<qint64> remembered;
        const QueryResult active = c.execute(QStringLiteral(
            "SELECT id FROM depots WHERE COALESCE(is_active, true) = true ORDER BY id LIMIT 1"));
        // A NULL is_active counts as active here, through COALESCE, although getAllDepots lists
        // only rows where is_active is true. When none is active, the lowest id is reactivated;
        // only an empty table gets a newly inserted default.
        if (active.isEmpty()) {
            const QueryResult any = c.execute(QStringLiteral("SELECT id FROM depots ORDER BY id LIMIT 1"));
            if (!any.isEmpty()) {
                const qint64 id = any.scalar().toLongLong();
                c.execute(QStringLiteral("UPDATE depots SET is_active = true, updated_at = CURRENT_TIMESTAMP "
                                         "WHERE id = @id"),
                          {{QStringLiteral("id"), id}});
                remembered << id;
            } else {
                const QueryResult inserted = c.execute(
                    QStringLiteral("INSERT INTO depots (name, description, location, is_active, created_at) "
                                   "VALUES (@name, 'Default depot', NULL, true, CURRENT_TIMESTAMP) RETURNING id"),
                    {{QStringLiteral("name"), kDefaultDepotName}});
                remembered << inserted.scalar().toLongLong();
            }
        }
        // A duplicate is retired only if its id is above the lowest active id, so the lowest one
        // survives even when it bears the default name. It must also have no users, no nonzero
        // stock, no transactions, no transfers and no terminals.
        const QueryResult retired = c.execute(
            QStringLiteral(
                "UPDATE depots SET is_active = false, updated_at = CURRENT_TIMESTAMP "
                "WHERE id IN (SELECT d.id FROM depots d "
                "  WHERE COALESCE(d.is_active, true) = true "
                "    AND LOWER(TRIM(d.name)) = LOWER(@name::text) "
                "    AND d.id > (SELECT MIN(m.id) FROM depots m WHERE COALESCE(m.is_active, true) = true) "
                "    AND NOT EXISTS (SELECT 1 FROM utilisateurs u WHERE u.depot_id = d.id) "
                "    AND NOT EXISTS (SELECT 1 FROM product_depot_stock s WHERE s.depot_id = d.id AND s.quantity <> 0) "
                "    AND NOT EXISTS (SELECT 1 FROM transactions t WHERE t.depot_id = d.id) "
                "    AND NOT EXISTS (SELECT 1 FROM stock_transfers st "
                "                    WHERE st.from_depot_id = d.id OR st.to_depot_id = d.id) "
                "    AND NOT EXISTS (SELECT 1 FROM pos_terminals pt WHERE pt.depot_id = d.id)) "
                "RETURNING id"),
            {{QStringLiteral("name"), kDefaultDepotName}});
        QList<qint64> retiredIds = ids(retired);
        // RETURNING gives no set order; sorting makes the retired depots mirror in ascending id
        // order, after any reactivated or inserted one.
        std::sort(retiredIds.begin(), retiredIds.end());
        remembered << retiredIds;
        return remembered;
    });
    for (qint64 id : touched) mirror().mirrorLocalRowInBackground(QStringLiteral("depots"), id);
}

// Keys are only the active depots from the first query; staff, sales and terminal rows for any
// other depot are skipped. The stock and staff queries throw on error, while failures of the sales
// and terminal queries are ignored, leaving those fields at the DepotOverview defaults.
QMap<qint64, DepotOverview> DepotController::getDepotOverviews()
{
    auto connection = getConnection();
    QMap<qint64, DepotOverview> overviews;
    // The product join keeps only active products, so stock rows of inactive ones come back with a
    // NULL p.id and are excluded by FILTER. A negative quantity counts as out of stock but adds
    // nothing to the value. For example, quantities 5 at price 2, -3 at price 10 and 0 give 3
    // products, 2 out of stock and a value of 10.
    const QueryResult stock = connection->execute(QStringLiteral(
        "SELECT d.id, "
        "COUNT(s.product_id) FILTER (WHERE p.id IS NOT NULL) AS products, "
        "COUNT(s.product_id) FILTER (WHERE p.id IS NOT NULL AND s.quantity <= 0) AS out_of_stock, "
        "COALESCE(SUM(GREATEST(s.quantity, 0) * COALESCE(p.purchase_price, 0)) "
        "  FILTER (WHERE p.id IS NOT NULL), 0) AS stock_value "
        "FROM depots d "
        "LEFT JOIN product_depot_stock s ON s.depot_id = d.id "
        "LEFT JOIN products p ON p.id = s.product_id AND COALESCE(p.is_active, true) = true "
        "WHERE d.is_active = true GROUP BY d.id"));
    for (const QVariantMap& row : stock.rows) {
        DepotOverview overview;
        overview.productCount = row.value(QStringLiteral("products")).toInt();
        overview.outOfStockCount = row.value(QStringLiteral("out_of_stock")).toInt();
        overview.stockValue = row.value(QStringLiteral("stock_value")).toDouble();
        overviews.insert(row.value(QStringLiteral("id")).toLongLong(), overview);
    }
    // Ordered by username, so each depot's staff list comes out alphabetical.
    const QueryResult staff = connection->execute(QStringLiteral(
        "SELECT id, username, role, depot_id FROM utilisateurs "
        "WHERE is_active = true AND depot_id IS NOT NULL ORDER BY username"));
    for (const QVariantMap& row : staff.rows) {
        auto it = overviews.find(row.value(QStringLiteral("depot_id")).toLongLong());
        if (it == overviews.end()) continue;
        it->staff << DepotStaffMember{row.value(QStringLiteral("id")).toLongLong(),
                                      row.value(QStringLiteral("username")).toString(),
                                      row.value(QStringLiteral("role")).toString()};
    }
    try {
        // "Today" starts at the server's midnight (CURRENT_DATE), and both 'sale' and 'vente'
        // count as sales.
        const QueryResult sales = connection->execute(QStringLiteral(
            "SELECT depot_id, COUNT(*) AS sales, COALESCE(SUM(total_amount), 0) AS revenue "
            "FROM transactions WHERE depot_id IS NOT NULL "
            "AND transaction_type IN ('sale', 'vente') AND date_time >= CURRENT_DATE "
            "GROUP BY depot_id"));
        for (const QVariantMap& row : sales.rows) {
            auto it = overviews.find(row.value(QStringLiteral("depot_id")).toLongLong());
            if (it == overviews.end()) continue;
            it->salesToday = row.value(QStringLiteral("sales")).toInt();
            it->revenueToday = row.value(QStringLiteral("revenue")).toDouble();
        }
    } catch (const std::exception&) {
    }
    try {
        const QueryResult terminals = connection->execute(QStringLiteral(
            "SELECT depot_id, COUNT(*) AS terminals FROM pos_terminals "
            "WHERE is_active = true AND depot_id IS NOT NULL GROUP BY depot_id"));
        for (const QVariantMap& row : terminals.rows) {
            auto it = overviews.find(row.value(QStringLiteral("depot_id")).toLongLong());
            if (it != overviews.end()) it->terminalCount = row.value(QStringLiteral("terminals")).toInt();
        }
    } catch (const std::exception&) {
    }
    return overviews;
}

// created_at comes from the client clock here, whereas ensureDefaultDepot uses the server's
// CURRENT_TIMESTAMP. Mirroring is queued only when RETURNING gave back an id, and errors are
// logged then rethrown.
void DepotController::createDepot(const QString& name, const std::optional<QString>& description,
                                  const std::optional<QString>& location)
{
    auto connection = getConnection();
    try {
        const QueryResult result = connection->execute(
            QStringLiteral("INSERT INTO depots (name, description, location, is_active, created_at) "
                           "VALUES (@name, @description, @location, true, @created_at) RETURNING id"),
            {{QStringLiteral("name"), name},
             {QStringLiteral("description"), nullable(description)},
             {QStringLiteral("location"), nullable(location)},
             {QStringLiteral("created_at"), QDateTime::currentDateTime()}});
        if (!result.isEmpty()) mirror().mirrorLocalRowInBackground(QStringLiteral("depots"), result.scalar().toLongLong());
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("Create depot error: ") + QString::fromUtf8(error.what());
        throw;
    }
}

// Overwrites every editable column, including is_active, so passing a Depot with isActive false
// deactivates it. The mirror call runs even if no row matched the id.
void DepotController::updateDepot(const Depot& depot)
{
    auto connection = getConnection();
    try {
        connection->execute(
            QStringLiteral("UPDATE depots SET name = @name, description = @description, location = @location, "
                           "is_active = @is_active, updated_at = CURRENT_TIMESTAMP WHERE id = @id"),
            {{QStringLiteral("id"), depot.id},
             {QStringLiteral("name"), depot.name},
             {QStringLiteral("description"), nullable(depot.description)},
             {QStringLiteral("location"), nullable(depot.location)},
             {QStringLiteral("is_active"), depot.isActive}});
        mirror().mirrorLocalRowInBackground(QStringLiteral("depots"), depot.id);
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("Update depot error: ") + QString::fromUtf8(error.what());
        throw;
    }
}

// The main depot is the lowest active id. Inside one transaction the method moves the stock,
// reassigns users and terminals, then deactivates the depot. For example, closing depot 7 with
// main 2 and product 30 at 12 adds 12 to depot 2's row (or creates it), sets depot 7's row to 0,
// records a 7→2 transfer of 12, and writes history of -12 at 7 and +12 at 2.
void DepotController::deleteDepot(qint64 id, bool moveStockToMain, std::optional<qint64> userId)
{
    auto connection = getConnection();
    // Carries the ids changed inside the transaction out of it, so the mirroring can run after the
    // transaction has returned.
    struct Moved
    {
        qint64 mainId = 0;
        QList<qint64> products, users, terminals;
    };
    Moved moved;
    try {
        moved = connection->transaction([&](PgConnection& c) {
            Moved m;
            const QVariant mainId = c.execute(QStringLiteral("SELECT MIN(id) FROM depots WHERE is_active = true")).scalar();
            // Refused before any write: when no depot is active, or when the target is itself the
            // main one.
            if (mainId.isNull() || mainId.toLongLong() == id) throw MainDepotDeletionException();
            m.mainId = mainId.toLongLong();
            const QVariantMap both{{QStringLiteral("id"), id}, {QStringLiteral("main"), m.mainId}};
            const QueryResult stock = c.execute(
                QStringLiteral("SELECT product_id, quantity FROM product_depot_stock "
                               "WHERE depot_id = @id AND quantity > 0"),
                {{QStringLiteral("id"), id}});
            // Only positive quantities count or move; rows at zero or below stay with the closed
            // depot. The exception carries the number of such products.
            if (!stock.isEmpty() && !moveStockToMain) throw DepotHasStockException(int(stock.size()));
            const QString description = QStringLiteral("Depot %1 closed: stock moved to depot %2").arg(QString::number(id), QString::number(m.mainId));
            for (const QVariantMap& row : stock.rows) {
                const qint64 productId = row.value(QStringLiteral("product_id")).toLongLong();
                const double quantity = row.value(QStringLiteral("quantity")).toDouble();
                QVariantMap params = both;
                params.insert(QStringLiteral("product_id"), productId);
                params.insert(QStringLiteral("quantity"), quantity);
                // Without a user, the transfer row is written with no user_id value.
                params.insert(QStringLiteral("user_id"), userId ? QVariant(*userId) : QVariant());
                params.insert(QStringLiteral("description"), description);
                c.execute(QStringLiteral(
                              "INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
                              "VALUES (@product_id, @main, @quantity) ON CONFLICT (product_id, depot_id) "
                              "DO UPDATE SET quantity = product_depot_stock.quantity + EXCLUDED.quantity"),
                          params);
                // The source row is set to zero rather than deleted, so it remains referable, for
                // example by pruneUnusedCatalogue.
                c.execute(QStringLiteral("UPDATE product_depot_stock SET quantity = 0 "
                                         "WHERE product_id = @product_id AND depot_id = @id"),
                          params);
                c.execute(QStringLiteral(
                              "INSERT INTO stock_transfers (from_depot_id, to_depot_id, product_id, quantity, "
                              "transfer_date, user_id) VALUES (@id, @main, @product_id, @quantity, "
                              "CURRENT_TIMESTAMP, @user_id)"),
                          params);
                // One row leaving the closed warehouse, one arriving at the main one.
                c.execute(QStringLiteral(
                              "INSERT INTO stock_history (product_id, change_type, quantity, change_date, "
                              "description, depot_id) VALUES "
                              "(@product_id, 'transfer', -@quantity, CURRENT_TIMESTAMP, @description, @id), "
                              "(@product_id, 'transfer', @quantity, CURRENT_TIMESTAMP, @description, @main)"),
                          params);
                m.products << productId;
            }
            // Users and terminals move to the main depot whether or not stock was moved.
            m.users = ids(c.execute(QStringLiteral("UPDATE utilisateurs SET depot_id = @main WHERE depot_id = @id "
                                                   "RETURNING id"), both));
            m.terminals = ids(c.execute(QStringLiteral("UPDATE pos_terminals SET depot_id = @main WHERE depot_id = @id "
                                                       "RETURNING id"), both));
            c.execute(QStringLiteral("UPDATE depots SET is_active = false, updated_at = CURRENT_TIMESTAMP "
                                     "WHERE id = @id"),
                      {{QStringLiteral("id"), id}});
            return m;
        });
    } catch (const DepotDeletionException&) {
        throw;
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("Delete depot error: ") + QString::fromUtf8(error.what());
        throw;
    }
    // Each moved product is mirrored on both sides, the emptied row of the closed depot and the
    // increased row of the main one.
    for (qint64 productId : moved.products) {
        mirror().mirrorProductDepotStockInBackground(productId, id);
        mirror().mirrorProductDepotStockInBackground(productId, moved.mainId);
    }
    mirror().mirrorLocalRowInBackground(QStringLiteral("depots"), id);
    for (qint64 user : moved.users) mirror().mirrorLocalRowInBackground(QStringLiteral("utilisateurs"), user);
    for (qint64 terminal : moved.terminals) mirror().mirrorLocalRowInBackground(QStringLiteral("pos_terminals"), terminal);
}

// Deletes only zero-quantity rows of this depot that have no stock history, no transfers and no
// sold items at this depot, and returns how many it deleted. Each deleted row's remote copy is
// queued for deletion. Errors are not caught.
int DepotController::pruneUnusedCatalogue(qint64 depotId)
{
    auto connection = getConnection();
    const QueryResult deleted = connection->execute(
        QStringLiteral(
            "DELETE FROM product_depot_stock s WHERE s.depot_id = @depot_id AND s.quantity = 0 "
            "AND NOT EXISTS (SELECT 1 FROM stock_history h "
            "                WHERE h.product_id = s.product_id AND h.depot_id = s.depot_id) "
            "AND NOT EXISTS (SELECT 1 FROM stock_transfers t WHERE t.product_id = s.product_id "
            "                AND (t.from_depot_id = s.depot_id OR t.to_depot_id = s.depot_id)) "
            "AND NOT EXISTS (SELECT 1 FROM transaction_items ti JOIN transactions tr ON tr.id = ti.transaction_id "
            "                WHERE ti.product_id = s.product_id AND tr.depot_id = s.depot_id) "
            "RETURNING s.product_id"),
        {{QStringLiteral("depot_id"), depotId}});
    for (qint64 productId : ids(deleted, QStringLiteral("product_id")))
        mirror().deleteRemoteProductDepotStockInBackground(productId, depotId);
    return int(deleted.size());
}
