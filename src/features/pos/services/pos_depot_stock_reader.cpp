#include "features/pos/services/pos_depot_stock_reader.h"

#include "core/database/database_helper.h"
#include "core/database/pg_connection.h"
#include "core/database/pg_rows.h"

QHash<qint64, QList<PosDepotStock>> PosDepotStockReader::read(const QList<qint64>& productIds)
{
    QHash<qint64, QList<PosDepotStock>> stocks;
    if (productIds.isEmpty()) return stocks;
    // The ids become one array literal, for example {3,17,42}. It is bound as a single parameter
    // and cast to bigint[], so any number of products takes one query.
    QString ids;
    ids.reserve(productIds.size() * 8 + 2);
    ids += QLatin1Char('{');
    for (qsizetype n = 0; n < productIds.size(); ++n) {
        if (n) ids += QLatin1Char(',');
        ids += QString::number(productIds.at(n));
    }
    ids += QLatin1Char('}');
    const PgRows rows = DatabaseHelper::getConnection()->query(
        QStringLiteral("SELECT pds.product_id, pds.depot_id, pds.quantity, d.name "
                       "FROM product_depot_stock pds JOIN depots d ON pds.depot_id = d.id "
                       "WHERE pds.product_id = ANY(@ids::bigint[]) ORDER BY pds.product_id, d.id"),
        {{QStringLiteral("ids"), ids}});
    stocks.reserve(productIds.size());
    for (int n = 0; n < rows.size(); ++n) {
        const PgRow row = rows.row(n);
        // Rows arrive sorted by product and then by warehouse id, so each product's list keeps
        // that order. A missing quantity reads as 0.
        stocks[row.integer(0)].append({row.integer(1), row.numberOr(2, 0), row.text(3)});
    }
    return stocks;
}
