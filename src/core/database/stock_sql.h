#pragma once

#include <QString>

namespace stocksql {

// An SQL expression for a quantity counted in a packaging level as base
// pieces: a weighed product keeps it as it is; any other is multiplied by
// the factors of its first `level` levels in level order (a missing factor
// counts as 1). The same rule as the database's stock_pieces(), written out
// so that a prepared statement plans it once instead of the server planning
// that function's body on every call. The arguments are SQL expressions.
inline QString pieces(const QString& productId, const QString& weighted, const QString& level,
                      const QString& quantity)
{
    return QStringLiteral(
               "(CASE WHEN %2 OR %3 <= 0 THEN %4 ELSE %4 * COALESCE((SELECT "
               "stock_factor_product(COALESCE(f.quantity_per_group, 1)) FROM (SELECT l.quantity_per_group "
               "FROM collisage_levels l WHERE l.product_id = %1 ORDER BY l.level LIMIT GREATEST(%3, 0)) f), 1) END)")
        .arg(productId, weighted, level, quantity);
}

}  // namespace stocksql
