/*
 * Runs the checks the till makes before a sale is stored, and looks up clients. terminalProblem
 * turns a missing, unknown or inactive terminal into a message for the cashier. firstShortage
 * walks the cart against product_depot_stock and reads the stock once per product and warehouse.
 * searchClients and getClientById share one column list, so both fill PosClient from the same row
 * shape. Each call gets its connection from DatabaseHelper::getConnection and keeps nothing
 * between calls.
 */
#include "features/pos/controllers/pos_sale_controller.h"

#include "core/database/database_helper.h"
#include "features/pos/controllers/pos_controller.h"

#include <QHash>

std::optional<QString> PosSaleController::terminalProblem(std::optional<qint64> posId)
{
    // An absent or non-positive id is refused before any lookup, so no query runs for it.
    if (!posId || *posId < 1)
        return QStringLiteral("Cash register: no valid POS terminal (select a POS in Cash register or fix POS "
                              "activation).");
    // The unknown case and the switched-off case are told apart, so the second message can name
    // the terminal by its display name.
    const std::optional<PosTerminal> terminal = PosController().getPosTerminalById(*posId);
    if (!terminal) return QStringLiteral("Cash register: POS terminal %1 does not exist.").arg(*posId);
    if (!terminal->isActive)
        return QStringLiteral("Cash register: POS terminal %1 is not activated.").arg(terminal->displayName());
    return std::nullopt;
}

std::optional<PosSaleController::Shortage> PosSaleController::firstShortage(const QList<PosCartLine>& lines,
                                                                              std::optional<qint64> currentDepotId)
{
    auto connection = DatabaseHelper::getConnection();
    QHash<QString, std::optional<double>> stock;  // "<product>:<depot>" -> base units
    QHash<QString, double> needed;
    for (const PosCartLine& line : lines) {
        // The line's own warehouse wins over the window's. With neither, the key ends in "-" and
        // no query runs, so the line counts as having no stock row.
        const std::optional<qint64> depot = line.depotId ? line.depotId : currentDepotId;
        const QString key = QString::number(line.product.id) + QLatin1Char(':')
                            + (depot ? QString::number(*depot) : QStringLiteral("-"));
        // Each key is read once. Later lines of the same product and warehouse reuse the cached
        // value, including a cached none.
        if (!stock.contains(key)) {
            std::optional<double> quantity;
            if (depot) {
                const QueryResult row = connection->execute(
                    QStringLiteral("SELECT quantity FROM product_depot_stock WHERE product_id = @p AND depot_id = @d"),
                    {{QStringLiteral("p"), line.product.id}, {QStringLiteral("d"), *depot}});
                if (!row.isEmpty()) quantity = row.scalar().toDouble();
            }
            stock.insert(key, quantity);
        }
        // Quantities are summed in base units per key, so lines of 3 and 4 boxes of one product
        // from one warehouse are checked as one demand against the same stock.
        needed[key] += line.product.stockPieces(line.level, line.quantity);
        const std::optional<double> available = stock.value(key);
        // Converts back to the line's units for the report; a weighed product is already in base
        // units. Example: if one box converts to 12 pieces, 30 pieces in stock and a line of 3
        // boxes (36 needed) give requested 3 and available 2.5.
        const double perUnit = line.product.isWeighted ? 1.0 : line.product.convertToPieces(line.level, 1.0);
        // No stock row counts as a shortage. The 1e-9 margin keeps float rounding from flagging an
        // exact match.
        if (!available || needed.value(key) > *available + 1e-9) {
            Shortage shortage;
            shortage.productName = line.product.name;
            shortage.requested = line.quantity;
            // A per-unit factor of 0 would divide by zero, so the raw base figure is reported
            // then.
            if (available) shortage.available = perUnit > 0 ? *available / perUnit : *available;
            return shortage;
        }
    }
    return std::nullopt;
}

namespace {
// Nulls become 0 or FALSE so that PosClient::fromMap reads numbers. The trailing space lets each
// caller append its WHERE clause.
const QString kClientColumns = QStringLiteral(
    "SELECT id, name, phone, COALESCE(discount, 0) AS discount, "
    "COALESCE(is_percentage_discount, FALSE) AS is_percentage_discount, COALESCE(debt, 0) AS debt, "
    "COALESCE(prepaid_balance, 0) AS prepaid_balance FROM clients ");
}

QList<PosClient> PosSaleController::searchClients(const QString& text, int limit)
{
    // An empty trimmed text matches every client through @q = ''. Otherwise the name or phone must
    // contain the text, case-insensitively, or the id must equal it exactly. Ties on name are
    // ordered by id.
    const QString query = text.trimmed();
    const QueryResult rows = DatabaseHelper::getConnection()->execute(
        kClientColumns
            + QStringLiteral("WHERE @q = '' OR name ILIKE @pattern OR COALESCE(phone, '') ILIKE @pattern "
                             "OR id::text = @q ORDER BY name, id LIMIT @limit"),
        {{QStringLiteral("q"), query},
         {QStringLiteral("pattern"), QLatin1Char('%') + query + QLatin1Char('%')},
         {QStringLiteral("limit"), limit}});
    QList<PosClient> clients;
    for (const QVariantMap& row : rows.rows) clients << PosClient::fromMap(row);
    return clients;
}

std::optional<PosClient> PosSaleController::getClientById(qint64 id)
{
    const QueryResult rows = DatabaseHelper::getConnection()->execute(kClientColumns + QStringLiteral("WHERE id = @id"),
                                                                      {{QStringLiteral("id"), id}});
    if (rows.isEmpty()) return std::nullopt;
    return PosClient::fromMap(rows.first());
}
