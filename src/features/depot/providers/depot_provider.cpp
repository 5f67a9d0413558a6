#include "features/depot/providers/depot_provider.h"

#include "core/database/database_connection_messages.h"
#include "core/permissions/app_permission_service.h"

#include <QTimer>

namespace {

std::optional<Depot> activeWithId(const QList<Depot>& depots, std::optional<qint64> id)
{
    if (!id) return std::nullopt;
    for (const Depot& depot : depots) {
        if (depot.isActive && depot.id == *id) return depot;
    }
    return std::nullopt;
}

}  // namespace

DepotProvider::DepotProvider(QObject* parent) : QObject(parent)
{
}

std::optional<Depot> DepotProvider::mainDepot() const
{
    std::optional<Depot> main;
    for (const Depot& depot : depots_) {
        if (depot.isActive && (!main || depot.id < main->id)) main = depot;
    }
    if (!main && !depots_.isEmpty()) main = depots_.first();
    return main;
}

std::optional<Depot> DepotProvider::currentDepot() const
{
    return selected_ ? selected_ : mainDepot();
}

QList<Depot> DepotProvider::selectableDepots() const
{
    QList<Depot> out;
    for (const Depot& depot : depots_) {
        if (depot.isActive && (!scopedDepotId_ || depot.id == *scopedDepotId_)) out << depot;
    }
    return out;
}

bool DepotProvider::isMainDepot(const Depot& depot) const
{
    const auto main = mainDepot();
    return main && main->id == depot.id;
}

void DepotProvider::applyUserScope(const std::optional<DepotUserScope>& user,
                                   const std::optional<Depot>& preferred)
{
    if (user && !AppPermissionService::isAdmin(user->role)) {
        std::optional<Depot> depot = activeWithId(depots_, user->depotId);
        if (!depot) depot = mainDepot();
        scopedDepotId_ = depot ? std::optional<qint64>(depot->id) : std::nullopt;
        selected_ = depot;
    } else {
        scopedDepotId_.reset();
        std::optional<Depot> depot = activeWithId(depots_, preferred ? std::optional<qint64>(preferred->id) : std::nullopt);
        if (!depot) depot = activeWithId(depots_, selected_ ? std::optional<qint64>(selected_->id) : std::nullopt);
        if (!depot) depot = mainDepot();
        selected_ = depot;
    }
    emit changed();
}

void DepotProvider::bindUser(const std::optional<DepotUserScope>& user)
{
    std::optional<QString> key;
    if (user) {
        key = QStringLiteral("%1|%2|%3").arg(user->id).arg(user->role)
                  .arg(user->depotId ? QString::number(*user->depotId) : QString());
    }
    if (key == boundUserKey_) return;
    boundUserKey_ = key;
    boundUser_ = user;
    const bool boundSomeone = user.has_value();
    QTimer::singleShot(0, this, [this, boundSomeone] {
        if (!depots_.isEmpty() || !boundSomeone) {
            applyUserScope(boundUser_);
            return;
        }
        loadDepots();
        applyUserScope(boundUser_);
    });
}

void DepotProvider::setCurrentDepot(const Depot& depot)
{
    if (scopedDepotId_ && *scopedDepotId_ != depot.id) return;
    isLoading_ = true;
    emit changed();
    selected_ = depot;
    error_.reset();
    isLoading_ = false;
    emit changed();
}

void DepotProvider::syncCurrentDepotWithList()
{
    const std::optional<qint64> wanted = scopedDepotId_ ? scopedDepotId_
        : (selected_ ? std::optional<qint64>(selected_->id) : std::nullopt);
    selected_ = activeWithId(depots_, wanted);
    if (!selected_) selected_ = mainDepot();
    if (scopedDepotId_ && !activeWithId(depots_, scopedDepotId_))
        scopedDepotId_ = selected_ ? std::optional<qint64>(selected_->id) : std::nullopt;
}

void DepotProvider::loadDepots()
{
    isLoading_ = true;
    emit changed();
    try {
        controller_.ensureDefaultDepot();
        depots_ = controller_.getAllDepots();
        syncCurrentDepotWithList();
        error_.reset();
    } catch (const std::exception& failure) {
        error_ = DatabaseConnectionMessages::friendly(QString::fromUtf8(failure.what()));
    }
    isLoading_ = false;
    emit changed();
}

void DepotProvider::loadOverviews()
{
    try {
        overviews_ = controller_.getDepotOverviews();
    } catch (const std::exception& failure) {
        error_ = DatabaseConnectionMessages::friendly(QString::fromUtf8(failure.what()));
    }
    emit changed();
}

template <typename F>
void DepotProvider::runChange(F&& work)
{
    isLoading_ = true;
    emit changed();
    try {
        work();
    } catch (const DepotDeletionException&) {
        isLoading_ = false;
        emit changed();
        throw;
    } catch (const std::exception& failure) {
        error_ = QString::fromUtf8(failure.what());
        isLoading_ = false;
        emit changed();
        throw;
    }
    loadDepots();
}

void DepotProvider::createDepot(const QString& name, const std::optional<QString>& description,
                                const std::optional<QString>& location)
{
    runChange([&] { controller_.createDepot(name, description, location); });
}

void DepotProvider::updateDepot(const Depot& depot)
{
    runChange([&] { controller_.updateDepot(depot); });
}

void DepotProvider::deleteDepot(qint64 id, bool moveStockToMain, std::optional<qint64> userId)
{
    runChange([&] { controller_.deleteDepot(id, moveStockToMain, userId); });
}

int DepotProvider::pruneUnusedCatalogue(qint64 depotId)
{
    const int removed = controller_.pruneUnusedCatalogue(depotId);
    loadOverviews();
    return removed;
}

void DepotProvider::handleTableChange(const QString& table, int)
{
    if (table == QLatin1String("depots")) loadDepots();
}

DepotScope DepotProvider::scope() const
{
    DepotScope value;
    if (const auto depot = currentDepot()) value.currentDepotId = depot->id;
    value.scopedDepotId = scopedDepotId_;
    return value;
}
