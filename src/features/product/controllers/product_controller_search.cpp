#include "features/product/controllers/product_controller.h"

#include "core/database/pg_connection.h"
#include "core/services/error_logger.h"
#include "features/product/controllers/product_sql.h"
#include "features/product/utils/product_notes_barcodes.h"

#include <QDebug>

QList<Product> ProductController::searchProducts(const QString& query, const DepotScope& context, int limit,
                                                 bool depotCatalogueOnly)
{
    if (query.trimmed().isEmpty()) return {};
    const qint64 depotId = workingDepotId(context);
    auto connection = getConnection();
    try {
        QStringList tests;
        for (const char* column : {"p.name", "p.sku", "p.reference", "p.barcode", "p.notes", "cl.group_name",
                                   "cl.barcode", "pv.variant_value", "pv.barcode"}) {
            tests << QStringLiteral("%1 ILIKE @pattern ESCAPE '\\'").arg(QLatin1String(column));
        }
        const QueryResult found = connection->execute(
            QStringLiteral(
                "WITH matching AS (SELECT DISTINCT p.id, p.name FROM products p "
                "LEFT JOIN product_depot_stock pds ON p.id = pds.product_id AND pds.depot_id = @depot_id "
                "LEFT JOIN collisage_levels cl ON p.id = cl.product_id "
                "LEFT JOIN product_variants pv ON p.id = pv.product_id "
                "WHERE p.is_active = TRUE AND (@catalogue_only = FALSE OR pds.product_id IS NOT NULL) "
                "AND (%1)) "
                "SELECT id, name FROM matching ORDER BY name LIMIT @limit")
                .arg(tests.join(QStringLiteral(" OR "))),
            {{QStringLiteral("pattern"), containsPattern(query)},
             {QStringLiteral("limit"), limit},
             {QStringLiteral("depot_id"), depotId},
             {QStringLiteral("catalogue_only"), depotCatalogueOnly}});
        if (found.isEmpty()) return {};
        QVariantList ids;
        for (const QVariantMap& row : found.rows) ids << row.value(QStringLiteral("id"));
        return readProducts(
            *connection,
            QStringLiteral("SELECT %1 FROM products p "
                           "LEFT JOIN product_depot_stock pds ON p.id = pds.product_id AND pds.depot_id = @depot_id "
                           "WHERE p.id = ANY(@ids) AND p.is_active = TRUE ORDER BY p.name")
                .arg(productsql::columns(productsql::kDepotStock)),
            {{QStringLiteral("ids"), ids}, {QStringLiteral("depot_id"), depotId}});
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

    auto finish = [&](const QVariantMap& row, int level, std::optional<qint64> variantId) {
        QList<Product> one{productFromRow(row)};
        attachCollisageAndVariants(*connection, one);
        return BarcodeMatch{one.first(), level, variantId};
    };

    // The product's own barcode.
    QueryResult rows = connection->execute(
        QStringLiteral("SELECT %1 %2 WHERE p.is_active = true AND p.barcode = @barcode ORDER BY p.id LIMIT 1")
            .arg(productsql::columns(productsql::kDepotStock), fromProducts),
        params);
    if (!rows.isEmpty()) return finish(rows.first(), 0, std::nullopt);

    // An alternative code kept in the notes: only a whole listed code counts.
    // The candidates are found on the notes alone, then the one product is read.
    const QueryResult candidates = connection->execute(
        QStringLiteral("SELECT p.id, p.notes FROM products p "
                       "WHERE p.is_active = true AND strpos(p.notes, @barcode) > 0 ORDER BY p.id"),
        params);
    for (const QVariantMap& candidate : candidates.rows) {
        const QString notes = candidate.value(QStringLiteral("notes")).toString();
        if (!ProductNotesBarcodes::containsCode(notes, barcode)) continue;
        QVariantMap byId = params;
        byId.insert(QStringLiteral("id"), candidate.value(QStringLiteral("id")));
        rows = connection->execute(QStringLiteral("SELECT %1 %2 WHERE p.id = @id")
                                       .arg(productsql::columns(productsql::kDepotStock), fromProducts),
                                   byId);
        if (rows.isEmpty()) continue;
        return finish(rows.first(), ProductNotesBarcodes::resolveCollisageLevel(notes, barcode).value_or(0),
                      std::nullopt);
    }

    // A packaging level's barcode.
    rows = connection->execute(
        QStringLiteral("SELECT %1, cl.level AS matched_level %2 "
                       "JOIN collisage_levels cl ON p.id = cl.product_id "
                       "WHERE cl.barcode = @barcode AND p.is_active = true ORDER BY p.id, cl.level LIMIT 1")
            .arg(productsql::columns(productsql::kDepotStock), fromProducts),
        params);
    if (!rows.isEmpty())
        return finish(rows.first(), rows.first().value(QStringLiteral("matched_level")).toInt(), std::nullopt);

    // A variant's barcode: the product carries the variant's own stock.
    rows = connection->execute(
        QStringLiteral("SELECT %1, pv.id AS variant_id FROM products p "
                       "JOIN product_variants pv ON p.id = pv.product_id "
                       "WHERE pv.barcode = @barcode AND p.is_active = true ORDER BY p.id, pv.id LIMIT 1")
            .arg(productsql::columns(QStringLiteral("pv.stock_quantity"))),
        params);
    if (!rows.isEmpty())
        return finish(rows.first(), 0, rows.first().value(QStringLiteral("variant_id")).toLongLong());
    return std::nullopt;
}
