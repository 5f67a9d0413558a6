#pragma once

#include "features/depot/controllers/depot_controller.h"
#include "features/depot/models/depot.h"
#include "core/models/depot_scope.h"

#include <QMap>
#include <QObject>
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

    // Never throw: failures end in error().
    void loadDepots();
    void loadOverviews();

    // Rethrow their failures (and deletion refusals, which leave error() alone).
    void createDepot(const QString& name, const std::optional<QString>& description,
                     const std::optional<QString>& location);
    void updateDepot(const Depot& depot);
    void deleteDepot(qint64 id, bool moveStockToMain = false, std::optional<qint64> userId = std::nullopt);
    int pruneUnusedCatalogue(qint64 depotId);

public slots:
    // Changed rows reported by the sync engine: "depots" reloads the list.
    void handleTableChange(const QString& table, int rowCount);

signals:
    void changed();

private:
    void syncCurrentDepotWithList();
    template <typename F>
    void runChange(F&& work);

    DepotController controller_;
    QList<Depot> depots_;
    std::optional<Depot> selected_;
    bool isLoading_ = false;
    std::optional<QString> error_;
    QMap<qint64, DepotOverview> overviews_;
    std::optional<qint64> scopedDepotId_;
    std::optional<QString> boundUserKey_;
    std::optional<DepotUserScope> boundUser_;
};

// The scope of a warehouse holder, or no warehouse at all without one.
inline DepotScope scopeOf(const DepotProvider* depots)
{
    return depots ? depots->scope() : DepotScope{};
}
