#pragma once

#include "features/pos/models/pos_cart_line.h"

#include <QList>
#include <QString>
#include <optional>

// The reads the till makes before it stores a sale, and its client lookup.
// Instances hold no state; each thread works on its own connection.
class PosSaleController
{
public:
    // Why a checkout cannot write its cash movement: no terminal selected
    // for this PC, a terminal that is not stored, or one switched off. None
    // when the terminal is active.
    std::optional<QString> terminalProblem(std::optional<qint64> posId);

    struct Shortage
    {
        QString productName;
        double requested = 0;             // in units of the line's level
        std::optional<double> available;  // same units; none without a stock row
    };
    // The first line (in cart order) that its warehouse cannot serve. Lines
    // of one product from one warehouse are counted together, in base units.
    // A variant line is checked against its product's stock.
    std::optional<Shortage> firstShortage(const QList<PosCartLine>& lines, std::optional<qint64> currentDepotId);

    // Clients whose name or phone contains the text (all when empty), by name.
    QList<PosClient> searchClients(const QString& text, int limit = 50);
    std::optional<PosClient> getClientById(qint64 id);
};
