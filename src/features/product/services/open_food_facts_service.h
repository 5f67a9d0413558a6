#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

// Looks products up in the public Open Food Facts database (or Open Beauty
// Facts for cosmetics) and turns the answer into the product form's fields:
// "name", "description", "brand", "unit_type", "tags", "supplier_info",
// "image_url" (text or null) and "barcode". Never fails: every failure
// answers nothing. Answers arrive on the event loop, never inside the call.
class OpenFoodFactsService
{
public:
    struct Config
    {
        QString foodBaseUrl = QStringLiteral("https://world.openfoodfacts.org");
        QString beautyBaseUrl = QStringLiteral("https://world.openbeautyfacts.org");
        int barcodeTimeoutMs = 12000;   // per address
        int searchTimeoutMs = 15000;    // per address
    };
    static const QByteArray kUserAgent;

    // The public addresses unless the installation settings name others
    // ("product_lookup/food_base_url", "product_lookup/beauty_base_url").
    static Config defaultConfig();
    // The configuration in force: defaultConfig() until set.
    static Config config();
    static void setConfig(const Config& config);

    using ProductCallback = std::function<void(std::optional<QVariantMap>)>;
    using ListCallback = std::function<void(QList<QVariantMap>)>;

    // `receiver` bounds the lifetime of the lookup: the answer is dropped
    // when it is destroyed first.
    static void fetchProductByBarcode(const QString& barcode, bool beauty, QObject* receiver, ProductCallback done);
    static void searchProductsByName(const QString& query, bool beauty, QObject* receiver, ListCallback done);

    static std::optional<QVariantMap> extractProduct(const QVariantMap& answer);
    static QVariantMap normalize(const QVariantMap& product);
};
