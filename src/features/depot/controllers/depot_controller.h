#pragma once

#include "features/depot/models/depot.h"

#include <QList>
#include <QMap>
#include <memory>
#include <optional>

class PgConnection;

// The SQL of the "depots" table: the list, the guaranteed default warehouse,
// creation, edits, deletion (deactivation, with the move of users, terminals
// and optionally stock to the main warehouse), the warehouse figures and
// the pruning of unused catalogue rows.
class DepotController
{
public:
    static const QString kDefaultDepotName;

    // The connection of the calling thread; the first call of a run also
    // adds the columns the statements below rely on.
    static std::shared_ptr<PgConnection> getConnection();
    // Runs the column step again at the next getConnection (a database that
    // was swapped or altered under a running program).
    static void forgetSchemaStep();

    // The active warehouses by ascending id; empty when the query fails.
    QList<Depot> getAllDepots();
    // Makes sure an active warehouse exists and retires unused duplicates of
    // the default one.
    void ensureDefaultDepot();
    QMap<qint64, DepotOverview> getDepotOverviews();
    void createDepot(const QString& name, const std::optional<QString>& description,
                     const std::optional<QString>& location);
    void updateDepot(const Depot& depot);
    // Throws MainDepotDeletionException or DepotHasStockException when refused.
    void deleteDepot(qint64 id, bool moveStockToMain = false, std::optional<qint64> userId = std::nullopt);
    // Removes the warehouse's zero stock rows that nothing refers to.
    int pruneUnusedCatalogue(qint64 depotId);
};
