#pragma once

#include "features/pos/services/pos_depot_stock_reader.h"

#include <QObject>
#include <optional>

// The per-warehouse stock of the products a tile grid shows, read for the
// whole list at once on a worker. The last list asked for wins.
class PosDepotStockProvider : public QObject
{
    Q_OBJECT
public:
    enum class State { idle, loading, failed, loaded };

    using QObject::QObject;

    // Reads the stock of these products unless it is the list read last.
    void load(const QList<qint64>& productIds);
    // Reads again, the same list (stock changed).
    void reload();
    State state() const { return state_; }
    // The rows of a product; none while loading or after a failure.
    const QList<PosDepotStock>* stocksOf(qint64 productId) const;

signals:
    void changed();

private:
    QList<qint64> ids_;
    QHash<qint64, QList<PosDepotStock>> stocks_;
    State state_ = State::idle;
    quint64 ticket_ = 0;
};
