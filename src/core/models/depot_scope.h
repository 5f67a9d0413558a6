#pragma once

#include <QtGlobal>
#include <optional>

// The warehouse a piece of data access works in, taken from the signed-in
// user's warehouse choice: the working warehouse, and the one warehouse the
// user is held to when he may not choose. A plain value, safe to hand to a
// worker thread.
struct DepotScope
{
    std::optional<qint64> currentDepotId;
    std::optional<qint64> scopedDepotId;

    bool operator==(const DepotScope&) const = default;
};
