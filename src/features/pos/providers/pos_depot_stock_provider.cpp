/*
 * Reads the per-warehouse stock rows of a list of product ids on a worker and keeps them by
 * product id. state_ goes from idle to loading, then to loaded or failed. Each read takes a new
 * ticket, and an answer is applied only if its ticket is still the latest and the object still
 * lives.
 */
#include "features/pos/providers/pos_depot_stock_provider.h"

#include "core/utils/worker_task.h"

#include <QDebug>
#include <QPointer>

void PosDepotStockProvider::load(const QList<qint64>& productIds)
{
    // The same list is read again only when the state is idle or failed. A failed read can
    // therefore be retried by asking for the same list once more.
    if (productIds == ids_ && state_ != State::idle && state_ != State::failed) return;
    ids_ = productIds;
    reload();
}

void PosDepotStockProvider::reload()
{
    const quint64 ticket = ++ticket_;
    state_ = State::loading;
    // Old rows are dropped and changed() goes out at once, so stocksOf answers null for the whole
    // time the read runs.
    stocks_.clear();
    emit changed();
    // An empty list needs no worker and becomes loaded with no rows.
    if (ids_.isEmpty()) {
        state_ = State::loaded;
        emit changed();
        return;
    }
    // The ids are copied into the task, so a later load() that replaces ids_ cannot change what
    // this read looks up.
    quill::runOnWorker([ids = ids_] { return PosDepotStockReader::read(ids); })
        .then(quill::uiThread(),
              [this, alive = QPointer<QObject>(this), ticket](QHash<qint64, QList<PosDepotStock>> stocks) {
                  if (!alive || ticket != ticket_) return;
                  stocks_ = std::move(stocks);
                  state_ = State::loaded;
                  emit changed();
              })
        .onFailed(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](const std::exception& error) {
            if (!alive || ticket != ticket_) return;
            qWarning().noquote() << "Error reading warehouse stock:" << error.what();
            state_ = State::failed;
            emit changed();
        });
}

const QList<PosDepotStock>* PosDepotStockProvider::stocksOf(qint64 productId) const
{
    if (state_ != State::loaded) return nullptr;
    // A product without rows gets a pointer to one shared empty list, which is not null. Null thus
    // means only "not loaded", while the empty list means "no stock rows".
    static const QList<PosDepotStock> none;
    const auto found = stocks_.constFind(productId);
    return found == stocks_.constEnd() ? &none : &found.value();
}
