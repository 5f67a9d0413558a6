#include "core/services/phone_models_service.h"

#include "core/database/database_helper.h"
#include "core/database/pg_connection.h"

#include <QDebug>
#include <exception>

// Builds the phone catalogue from one joined query whose rows the SQL already sorts by brand and
// model name, so insertion order gives name order.
PhoneCatalogue PhoneModelsService::getAllBrandsWithModelsOptimized()
{
    try {
        // The LEFT JOIN keeps a brand with no models as one row whose model_name is null; that
        // null reads as an empty string and is skipped, leaving the brand an empty list.
        const QueryResult result = DatabaseHelper::getConnection()->execute(QStringLiteral(
            "SELECT b.name AS brand_name, m.name AS model_name FROM phone_brands b "
            "LEFT JOIN phone_models m ON m.brand_id = b.id "
            "ORDER BY b.name ASC, m.name ASC"));
        PhoneCatalogue catalogue;
        for (const QVariantMap& row : result.rows) {
            const QVariant brandValue = row.value(QStringLiteral("brand_name"));
            if (brandValue.isNull()) continue;
            const QString brand = brandValue.toString();
            // Only a brand's first row adds it to brands, so the repeats from its many model rows
            // collapse.
            if (!catalogue.models.contains(brand)) {
                catalogue.brands << brand;
                catalogue.models.insert(brand, {});
            }
            const QString model = row.value(QStringLiteral("model_name")).toString();
            if (!model.isEmpty()) catalogue.models[brand] << model;
        }
        return catalogue;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Error in optimized fetch: ") + QString::fromUtf8(e.what());
        return {};
    }
}
