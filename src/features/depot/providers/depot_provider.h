#pragma once

#include "features/depot/controllers/depot_controller.h"
#include "features/depot/models/depot.h"
#include "core/models/depot_scope.h"
#include "core/models/user.h"

#include <QFuture>
#include <QMap>
#include <QObject>
#include <exception>
#include <optional>

// What the warehouse scope needs to know of the signed-in user.
struct DepotUserScope
{
    qint64 id = 0;
    QString role;                   // normalised
    std::optional<qint64> depotId;  // the user's own warehouse
};

// The warehouses as the desktop screens see them: the active list, the
// current warehouse, the main one (the active one with the lowest id), and
// the scope of the signed-in user: an administrator chooses freely, anyone
// else is held to his own warehouse, or to the main one when his is missing
// or inactive.
//
// The SQL runs on worker threads (each with its own connection); results are
// applied on the thread of the holder, then changed() is emitted. Of two
// overlapping loads the one asked for last decides the list, whichever
// finishes first. Writes answer a future that fails with the controller's
// exception (deletion refusals keep their type).
class DepotProvider : public QObject
{
    Q_OBJECT

public:
    explicit DepotProvider(QObject* parent = nullptr);

    const QList<Depot>& depots() const { return depots_; }
    std::optional<Depot> currentDepot() const;
    // The warehouse chosen or imposed by the scope; none falls back to the main one.
    const std::optional<Depot>& selectedDepot() const { return selected_; }
    std::optional<Depot> mainDepot() const;
    QList<Depot> selectableDepots() const;
    bool isMainDepot(const Depot& depot) const;
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& error() const { return error_; }
    const QMap<qint64, DepotOverview>& overviews() const { return overviews_; }
    std::optional<qint64> scopedDepotId() const { return scopedDepotId_; }
    // The working and imposed warehouse as a plain value for data access.
    DepotScope scope() const;

    // Stores the user and applies the scope on the event loop, after the
    // current task (loading the list first when it is empty). Binding the
    // same id, role and warehouse again does nothing.
    void bindUser(const std::optional<DepotUserScope>& user);
    void applyUserScope(const std::optional<DepotUserScope>& user,
                        const std::optional<Depot>& preferred = std::nullopt);
    // Ignored when the user is held to another warehouse.
    void setCurrentDepot(const Depot& depot);

    // Never fail: failures end in error(). The future finishes once the
    // answer is applied (or dropped for a newer load).
    QFuture<void> loadDepotsAsync();
    QFuture<void> loadOverviews();
    // The same load, waited for: for callers that read the list right after.
    void loadDepots();

    // Fail with the controller's failure (deletion refusals leave error() alone).
    // The list is reloaded before the future finishes.
    QFuture<void> createDepot(const QString& name, const std::optional<QString>& description,
                              const std::optional<QString>& location);
    QFuture<void> updateDepot(const Depot& depot);
    QFuture<void> deleteDepot(qint64 id, bool moveStockToMain = false, std::optional<qint64> userId = std::nullopt);
    // The number of stock rows removed; the figures are reloaded first.
    QFuture<int> pruneUnusedCatalogue(qint64 depotId);

    // Every user, read on a worker, for the warehouse staff screens.
    static QFuture<QList<User>> fetchUsers();

public slots:
    // Changed rows reported by the sync engine: "depots" reloads the list.
    void handleTableChange(const QString& table, int rowCount);

signals:
    void changed();

private:
    struct DepotsAnswer
    {
        QList<Depot> depots;
        std::optional<QString> error;
    };
    static DepotsAnswer fetchDepots();
    quint64 beginDepotsLoad();
    void applyDepots(quint64 ticket, DepotsAnswer answer);
    void syncCurrentDepotWithList();
    template <typename F>
    QFuture<void> runChange(F&& work);

    QList<Depot> depots_;
    std::optional<Depot> selected_;
    bool isLoading_ = false;
    std::optional<QString> error_;
    QMap<qint64, DepotOverview> overviews_;
    std::optional<qint64> scopedDepotId_;
    std::optional<QString> boundUserKey_;
    std::optional<DepotUserScope> boundUser_;
    quint64 depotsTicket_ = 0;
    quint64 overviewsTicket_ = 0;
};

// The scope of a warehouse holder, or no warehouse at all without one.
inline DepotScope scopeOf(const DepotProvider* depots)
{
    return depots ? depots->scope() : DepotScope{};
}
