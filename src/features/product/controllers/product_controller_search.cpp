#include "features/product/controllers/product_controller.h"

#include "core/database/pg_connection.h"
#include "core/database/pg_rows.h"
#include "core/services/error_logger.h"
#include "features/product/controllers/product_sql.h"
#include "features/product/utils/product_notes_barcodes.h"

#include <QDebug>

namespace {

// The products whose texts or whose levels' or variants' texts match the
// pattern, best name first. Each table is searched on its own, so that the
// trigram indexes of the searched columns serve the match; each arm keeps its
// first `limit` by name, which is all the union needs for its own first
// `limit`, and lets a common word be read in name order instead of in full.
QString matchingProducts(bool catalogueOnly)
{
    const QString stock = catalogueOnly
        ? QStringLiteral("JOIN product_depot_stock pds ON pds.product_id = p.id AND pds.depot_id = @depot_id ")
        : QString();
    const QString arm = QStringLiteral("(SELECT p.id, p.name FROM products p %1WHERE p.is_active = TRUE AND %2 "
                                       "ORDER BY p.name, p.id LIMIT @limit)");
    const QString own = QStringLiteral(
        "(p.name ILIKE @pattern ESCAPE '\\' OR p.sku ILIKE @pattern ESCAPE '\\' "
        "OR p.reference ILIKE @pattern ESCAPE '\\' OR p.barcode ILIKE @pattern ESCAPE '\\' "
        "OR p.notes ILIKE @pattern ESCAPE '\\')");
    const QString levels = QStringLiteral(
        "EXISTS (SELECT 1 FROM collisage_levels cl WHERE cl.product_id = p.id "
        "AND (cl.group_name ILIKE @pattern ESCAPE '\\' OR cl.barcode ILIKE @pattern ESCAPE '\\'))");
    const QString variants = QStringLiteral(
        "EXISTS (SELECT 1 FROM product_variants pv WHERE pv.product_id = p.id "
        "AND (pv.variant_value ILIKE @pattern ESCAPE '\\' OR pv.barcode ILIKE @pattern ESCAPE '\\'))");
    return QStringLiteral("SELECT id, name FROM (%1 UNION %2 UNION %3) matching ORDER BY name, id LIMIT @limit")
        .arg(arm.arg(stock, own), arm.arg(stock, levels), arm.arg(stock, variants));
}

}  // namespace

QList<Product> ProductController::searchProducts(const QString& query, const DepotScope& context, int limit,
                                                 bool depotCatalogueOnly)
{
    if (query.trimmed().isEmpty()) return {};
    const qint64 depotId = workingDepotId(context);
    auto connection = getConnection();
    try {
        return readProducts(
            *connection,
            QStringLiteral("WITH matching AS (%1) "
                           "SELECT %2 FROM matching m JOIN products p ON p.id = m.id "
                           "LEFT JOIN product_depot_stock pds ON p.id = pds.product_id AND pds.depot_id = @depot_id "
                           "ORDER BY p.name, p.id")
                .arg(matchingProducts(depotCatalogueOnly), productsql::columns(productsql::kDepotStock)),
            {{QStringLiteral("pattern"), containsPattern(query)},
             {QStringLiteral("limit"), limit},
             {QStringLiteral("depot_id"), depotId}});
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("searchProducts error: ") + QString::fromUtf8(error.what());
        qWarning().noquote() << QStringLiteral("Stack trace: ") + ErrorLogger::currentStackTrace();
        return {};
    }
}

std::optional<BarcodeMatch> ProductController::getProductByBarcode(const QString& barcode,
                                                                   const DepotScope& context)
{
    if (barcode.isEmpty()) return std::nullopt;
    const qint64 depotId = workingDepotId(context);
    auto connection = getConnection();
    const QVariantMap params{{QStringLiteral("barcode"), barcode}, {QStringLiteral("depot_id"), depotId}};
    const QString fromProducts = QStringLiteral(
        "FROM products p "
        "LEFT JOIN product_depot_stock pds ON p.id = pds.product_id AND pds.depot_id = @depot_id ");

    auto match = [&](const PgRows& rows, int level, std::optional<qint64> variantId) -> std::optional<BarcodeMatch> {
        auto product = firstWithLevelsAndVariants(*connection, rows);
        if (!product) return std::nullopt;
        return BarcodeMatch{std::move(*product), level, variantId};
    };

    // The product's own barcode.
    PgRows rows = connection->queryPrepared(
        QStringLiteral("SELECT %1 %2 WHERE p.is_active = true AND p.barcode = @barcode ORDER BY p.id LIMIT 1")
            .arg(productsql::columns(productsql::kDepotStock), fromProducts),
        params);
    if (!rows.isEmpty()) return match(rows, 0, std::nullopt);

    // An alternative code kept in the notes: only a whole listed code counts.
    // The notes that contain the code are found through the trigram index on
    // the notes; the one product is then read in full.
    QVariantMap notesParams = params;
    notesParams.insert(QStringLiteral("pattern"), containsPattern(barcode));
    const PgRows candidates = connection->query(
        QStringLiteral("SELECT p.id, p.notes FROM products p "
                       "WHERE p.is_active = true AND p.notes LIKE @pattern ESCAPE '\\' ORDER BY p.id"),
        notesParams);
    for (const PgRow& candidate : candidates) {
        const QString notes = candidate.text(1);
        if (!ProductNotesBarcodes::containsCode(notes, barcode)) continue;
        QVariantMap byId = params;
        byId.insert(QStringLiteral("id"), candidate.integer(0));
        rows = connection->queryPrepared(QStringLiteral("SELECT %1 %2 WHERE p.id = @id")
                                     .arg(productsql::columns(productsql::kDepotStock), fromProducts),
                                 byId);
        if (rows.isEmpty()) continue;
        return match(rows, ProductNotesBarcodes::resolveCollisageLevel(notes, barcode).value_or(0), std::nullopt);
    }

    // A packaging level's barcode.
    rows = connection->queryPrepared(
        QStringLiteral("SELECT %1, cl.level AS matched_level %2 "
                       "JOIN collisage_levels cl ON p.id = cl.product_id "
                       "WHERE cl.barcode = @barcode AND p.is_active = true ORDER BY p.id, cl.level LIMIT 1")
            .arg(productsql::columns(productsql::kDepotStock), fromProducts),
        params);
    if (!rows.isEmpty()) return match(rows, int(rows.row(0).integer(rows.requireColumn("matched_level"))), std::nullopt);

    // A variant's barcode: the product carries the variant's own stock.
    rows = connection->queryPrepared(
        QStringLiteral("SELECT %1, pv.id AS variant_id FROM products p "
                       "JOIN product_variants pv ON p.id = pv.product_id "
                       "WHERE pv.barcode = @barcode AND p.is_active = true ORDER BY p.id, pv.id LIMIT 1")
            .arg(productsql::columns(QStringLiteral("pv.stock_quantity"))),
        params);
    if (!rows.isEmpty()) return match(rows, 0, rows.row(0).integer(rows.requireColumn("variant_id")));
    return std::nullopt;
}
