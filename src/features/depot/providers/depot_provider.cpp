/*
 * Holds the warehouse list, the selected warehouse and the signed-in user's scope for the screens.
 * Loading and writing run on worker threads through DepotController, and the results are applied
 * on the UI thread. Each load takes a ticket from a counter, and an answer whose ticket is no
 * longer the latest is dropped. Writes go through runChange, which reloads the list after success
 * and records failures in error_, except deletion refusals. Continuations capture a QPointer and
 * throw quill::Gone when the provider has been destroyed before the answer arrives.
 */
#include "features/depot/providers/depot_provider.h"

#include "core/database/database_connection_messages.h"
#include "core/permissions/app_permission_service.h"
#include "features/auth/controllers/user_controller.h"
#include "core/utils/worker_task.h"

#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

namespace {

// Only an active warehouse matches. A missing id, an unknown id or an inactive warehouse all give
// nullopt.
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
        // Example: with [{5, inactive}, {3, active}, {8, active}] the main warehouse is 3. With
        // every warehouse inactive it is the first one in the list, here 5.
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
        // Unscoped users see every active warehouse. A scoped user sees only his own, and only
        // while it is active.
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
    // A non-administrator gets his own warehouse when it is active, else the main one. The scope
    // follows that choice, and both are cleared when the list is empty.
    if (user && !AppPermissionService::isAdmin(user->role)) {
        std::optional<Depot> depot = activeWithId(depots_, user->depotId);
        if (!depot) depot = mainDepot();
        scopedDepotId_ = depot ? std::optional<qint64>(depot->id) : std::nullopt;
        selected_ = depot;
    } else {
        scopedDepotId_.reset();
        // Administrators are not scoped. The preferred warehouse wins, then the previous
        // selection, then the main one, each only when active in the list.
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
        // The key joins id, role and warehouse, so a change of any one of them binds again.
        // Binding no user twice does nothing either.
        key = QStringLiteral("%1|%2|%3").arg(QString::number(user->id), user->role,
                                             user->depotId ? QString::number(*user->depotId) : QString());
    }
    if (key == boundUserKey_) return;
    boundUserKey_ = key;
    boundUser_ = user;
    const bool boundSomeone = user.has_value();
    // The lambda reads boundUser_ when it runs, not the user passed here, so a bind made before it
    // runs is the one applied.
    QTimer::singleShot(0, this, [this, boundSomeone] {
        // With no user the scope is cleared at once. With a user and an empty list, the list is
        // loaded first so the user's warehouse can be found.
        if (!depots_.isEmpty() || !boundSomeone) {
            applyUserScope(boundUser_);
            return;
        }
        // The user bound when the list arrives is the one scoped.
        loadDepotsAsync().then(quill::uiThread(), [this, alive = QPointer<QObject>(this)] {
            if (!alive) throw quill::Gone();
            applyUserScope(boundUser_);
        });
    });
}

void DepotProvider::setCurrentDepot(const Depot& depot)
{
    // A scoped user cannot switch to another warehouse. Unscoped users may pick any warehouse
    // given, including one not in the list.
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
    // The imposed warehouse outranks the previous selection. Either way, only an active one in the
    // new list is kept.
    const std::optional<qint64> wanted = scopedDepotId_ ? scopedDepotId_
        : (selected_ ? std::optional<qint64>(selected_->id) : std::nullopt);
    selected_ = activeWithId(depots_, wanted);
    if (!selected_) selected_ = mainDepot();
    // When the imposed warehouse has vanished or become inactive, the scope moves to the fallback
    // selection, or is cleared when there is none.
    if (scopedDepotId_ && !activeWithId(depots_, scopedDepotId_))
        scopedDepotId_ = selected_ ? std::optional<qint64>(selected_->id) : std::nullopt;
}

DepotProvider::DepotsAnswer DepotProvider::fetchDepots()
{
    DepotsAnswer answer;
    try {
        DepotController controller;
        // Failures are turned into text here, so the worker job itself never throws.
        controller.ensureDefaultDepot();
        answer.depots = controller.getAllDepots();
    } catch (const std::exception& failure) {
        answer.error = QString::fromUtf8(failure.what());
    }
    return answer;
}

quint64 DepotProvider::beginDepotsLoad()
{
    // The counter is bumped before the work starts, so a load asked for later always holds the
    // higher ticket.
    const quint64 ticket = ++depotsTicket_;
    isLoading_ = true;
    emit changed();
    return ticket;
}

void DepotProvider::applyDepots(quint64 ticket, DepotsAnswer answer)
{
    if (ticket != depotsTicket_) return;  // a newer load was asked for
    if (answer.error) {
        // On failure the previous list and selection stay as they were.
        error_ = DatabaseConnectionMessages::friendly(*answer.error);
    } else {
        depots_ = std::move(answer.depots);
        syncCurrentDepotWithList();
        error_.reset();
    }
    isLoading_ = false;
    emit changed();
}

QFuture<void> DepotProvider::loadDepotsAsync()
{
    const quint64 ticket = beginDepotsLoad();
    // The future finishes after applyDepots has run on the UI thread, or after the answer has been
    // dropped as stale.
    return quill::runOnWorker(&DepotProvider::fetchDepots).then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](DepotsAnswer answer) {
            if (!alive) throw quill::Gone();
        applyDepots(ticket, std::move(answer));
    });
}

void DepotProvider::loadDepots()
{
    const quint64 ticket = beginDepotsLoad();
    // This blocks the calling thread until the worker returns, then applies the answer on that
    // same thread.
    applyDepots(ticket, QtConcurrent::run(&DepotProvider::fetchDepots).result());
}

QFuture<void> DepotProvider::loadOverviews()
{
    struct Answer
    {
        QMap<qint64, DepotOverview> overviews;
        std::optional<QString> error;
    };
    // Overviews have their own ticket and leave isLoading_ untouched, so they never cancel or
    // delay a list load.
    const quint64 ticket = ++overviewsTicket_;
    return quill::runOnWorker([] {
               Answer answer;
               try {
                   answer.overviews = DepotController().getDepotOverviews();
               } catch (const std::exception& failure) {
                   answer.error = QString::fromUtf8(failure.what());
               }
               return answer;
           })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](Answer answer) {
            if (!alive) throw quill::Gone();
            if (ticket != overviewsTicket_) return;
            // A failed figures load sets error_ and keeps the previous overviews.
            if (answer.error) {
                error_ = DatabaseConnectionMessages::friendly(*answer.error);
            } else {
                overviews_ = std::move(answer.overviews);
            }
            emit changed();
        });
}

template <typename F>
QFuture<void> DepotProvider::runChange(F&& work)
{
    isLoading_ = true;
    emit changed();
    // Each job builds its own DepotController on the worker thread.
    return quill::runOnWorker([work = std::forward<F>(work)] {
               DepotController controller;
               work(controller);
           })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](QFuture<void> done) -> QFuture<void> {
            if (!alive) throw quill::Gone();
            const std::exception_ptr failure = quill::failureOf(done);
            // On success the reload's future is returned, and unwrap makes the outer future finish
            // only after the new list is applied. applyDepots then clears isLoading_.
            if (!failure) return loadDepotsAsync();
            try {
                std::rethrow_exception(failure);
            } catch (const DepotDeletionException&) {
                // A refusal: the screen explains it or offers the move.
            } catch (const std::exception& e) {
                error_ = QString::fromUtf8(e.what());
            } catch (...) {
            }
            isLoading_ = false;
            emit changed();
            // Rethrowing makes the caller's future fail with the controller's own exception type.
            std::rethrow_exception(failure);
        })
        .unwrap();
}

QFuture<void> DepotProvider::createDepot(const QString& name, const std::optional<QString>& description,
                                         const std::optional<QString>& location)
{
    return runChange([name, description, location](DepotController& c) { c.createDepot(name, description, location); });
}

QFuture<void> DepotProvider::updateDepot(const Depot& depot)
{
    return runChange([depot](DepotController& c) { c.updateDepot(depot); });
}

QFuture<void> DepotProvider::deleteDepot(qint64 id, bool moveStockToMain, std::optional<qint64> userId)
{
    return runChange([id, moveStockToMain, userId](DepotController& c) { c.deleteDepot(id, moveStockToMain, userId); });
}

QFuture<int> DepotProvider::pruneUnusedCatalogue(qint64 depotId)
{
    return quill::runOnWorker([depotId] { return DepotController().pruneUnusedCatalogue(depotId); })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](int removed) {
            if (!alive) throw quill::Gone();
            // The count is passed on only after the overviews have been reloaded, so the screen
            // sees the new figures with it.
            return loadOverviews().then([removed] { return removed; });
        })
        .unwrap();
}

QFuture<QList<User>> DepotProvider::fetchUsers()
{
    return quill::runOnWorker([] { return UserController().getAllUsers(); });
}

void DepotProvider::handleTableChange(const QString& table, int)
{
    // Any other table is ignored, and so is the row count.
    if (table == QLatin1String("depots")) loadDepotsAsync();
}

DepotScope DepotProvider::scope() const
{
    DepotScope value;
    // currentDepotId falls back to the main warehouse through currentDepot. scopedDepotId stays
    // empty for unscoped users.
    if (const auto depot = currentDepot()) value.currentDepotId = depot->id;
    value.scopedDepotId = scopedDepotId_;
    return value;
}
