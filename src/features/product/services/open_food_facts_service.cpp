/*
 * Looks products up in the public product databases and maps their JSON answers to the product
 * form's fields. Each lookup builds an Attempt holding an ordered list of addresses, a per-address
 * time-out, an `accept` test and a `done` callback; start() defers the first request to the event
 * loop, and tryNext() walks the list until `accept` takes an answer. The addresses and time-out
 * come from one shared Config, read at the moment a lookup begins, so setConfig() only affects
 * later lookups. extractProduct() and normalize() do the JSON interpretation for both barcode
 * lookups and name searches.
 */
#include "features/product/services/open_food_facts_service.h"

#include "core/config/installation_settings.h"
#include "core/helpers/value_helpers.h"
#include "features/product/models/model_values.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <memory>

// Sent as the User-Agent header on every request that tryNext() issues.
const QByteArray OpenFoodFactsService::kUserAgent = "Quillmark/1.0 (contact@quillmark.dz)";

namespace {

// Value of the page_size parameter sent to both search addresses.
constexpr int kSearchPageSize = 20;   // the services accept 1 to 50

// Built from defaultConfig() on first use, so the installation settings are read once; setConfig()
// overwrites this one instance for every later lookup.
OpenFoodFactsService::Config& currentConfig()
{
    static OpenFoodFactsService::Config config = OpenFoodFactsService::defaultConfig();
    return config;
}

QString host(bool beauty)
{
    const auto& c = currentConfig();
    QString base = beauty ? c.beautyBaseUrl : c.foodBaseUrl;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
}

// Percent-encodes everything except unreserved characters, so a space becomes %20 and an "&" or
// "=" in the search terms cannot split the query.
QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QUrl withQuery(const QString& address, const QList<QPair<QString, QString>>& items)
{
    QStringList pairs;
    for (const auto& [key, value] : items) pairs << encoded(key) + QLatin1Char('=') + encoded(value);
    return QUrl(address + QLatin1Char('?') + pairs.join(QLatin1Char('&')));
}

// Returns the first key whose value is non-blank after trimming, or nothing, which lets callers
// choose their own fallback with value_or().
std::optional<QString> firstNonEmpty(const QVariantMap& map, const QStringList& keys)
{
    for (const QString& key : keys) {
        const QString text = quill::s(map.value(key)).trimmed();
        if (!text.isEmpty()) return text;
    }
    return std::nullopt;
}

// GETs the addresses one after the other, each bounded by the time-out, and
// hands every JSON object answered with status 200 to `accept` until it
// returns true; `done(false)` when none was accepted.
struct Attempt
{
    QList<QUrl> addresses;
    int timeoutMs = 0;
    std::function<bool(const QVariantMap&)> accept;
    std::function<void(bool)> done;
    // A QPointer, so it turns null when the receiver is destroyed; tryNext() and finish() check it
    // to drop the lookup.
    QPointer<QObject> receiver;
    QNetworkAccessManager* manager = new QNetworkAccessManager;   // owns the replies
};

// Deleting the manager later also takes any replies it still owns; when the receiver is gone,
// `done` is not called at all.
void finish(const std::shared_ptr<Attempt>& attempt, bool accepted)
{
    attempt->manager->deleteLater();
    if (attempt->receiver) attempt->done(accepted);
}

// Each call issues at most one request and returns, so moving to the next address happens from the
// reply's finished signal rather than by deep recursion; an empty address list finishes with false
// at once.
void tryNext(std::shared_ptr<Attempt> attempt, int index)
{
    if (!attempt->receiver || index >= attempt->addresses.size()) {
        finish(attempt, false);
        return;
    }
    QNetworkRequest request(attempt->addresses.at(index));
    request.setRawHeader("User-Agent", OpenFoodFactsService::kUserAgent);
    request.setRawHeader("Accept", "application/json");
    QNetworkReply* reply = attempt->manager->get(request);
    // Parented to the reply so it dies with it; on expiry abort() makes the reply finish with an
    // error, which moves on to the next address. A fresh timer per request makes the time-out
    // apply to each address separately.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    timer->start(attempt->timeoutMs);
    QObject::connect(reply, &QNetworkReply::finished, reply, [attempt, reply, index] {
        // Deletion is deferred, so the reply stays readable for the rest of this handler.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        bool accepted = false;
        // A transport error, a status other than 200 (such as 404), a body that is not a JSON
        // object, or a rejection by `accept` all fall through to the next address.
        if (reply->error() == QNetworkReply::NoError && status == 200) {
            const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
            if (document.isObject()) accepted = attempt->accept(document.object().toVariantMap());
        }
        if (accepted)
            finish(attempt, true);
        else
            tryNext(attempt, index + 1);
    });
}

void start(std::shared_ptr<Attempt> attempt)
{
    // Deferring the first request keeps the promise that answers never arrive inside the calling
    // function, even for an empty address list.
    QTimer::singleShot(0, attempt->manager, [attempt] { tryNext(attempt, 0); });
}

}  // namespace

OpenFoodFactsService::Config OpenFoodFactsService::defaultConfig()
{
    Config config;
    const InstallationSettings& settings = InstallationSettings::instance();
    // Blank or whitespace-only settings keep the public default addresses.
    const QString food = settings.value(QStringLiteral("product_lookup/food_base_url")).trimmed();
    const QString beauty = settings.value(QStringLiteral("product_lookup/beauty_base_url")).trimmed();
    if (!food.isEmpty()) config.foodBaseUrl = food;
    if (!beauty.isEmpty()) config.beautyBaseUrl = beauty;
    return config;
}

OpenFoodFactsService::Config OpenFoodFactsService::config()
{
    return currentConfig();
}

void OpenFoodFactsService::setConfig(const Config& config)
{
    currentConfig() = config;
}

std::optional<QVariantMap> OpenFoodFactsService::extractProduct(const QVariantMap& answer)
{
    // The answer counts as a success for a numeric status of 1 or the text "success" or "ok".
    const QVariant status = answer.value(QStringLiteral("status"));
    const bool accepted = (quill::isNumber(status) && status.toDouble() == 1)
        || (status.typeId() == QMetaType::QString
            && (status.toString() == QLatin1String("success") || status.toString() == QLatin1String("ok")));
    const QVariant product = answer.value(QStringLiteral("product"));
    if (product.typeId() != QMetaType::QVariantMap) return std::nullopt;
    // A non-empty product map is taken even without a success status; with a success status an
    // empty map is returned too. For example, {"status":0,"product":{}} gives nothing, while
    // {"status":"success","product":{}} gives an empty map.
    if (accepted || !product.toMap().isEmpty()) return product.toMap();
    return std::nullopt;
}

QVariantMap OpenFoodFactsService::normalize(const QVariantMap& product)
{
    const QString brand = quill::s(product.value(QStringLiteral("brands"))).trimmed();
    QString name = firstNonEmpty(product, {QStringLiteral("product_name"), QStringLiteral("product_name_fr"),
                                           QStringLiteral("product_name_en"), QStringLiteral("generic_name")})
                       .value_or(QString());
    // Brand "Acme" and name "Cola" give "Acme - Cola"; with no name the result stays empty and the
    // brand is not used in its place.
    if (!name.isEmpty() && !brand.isEmpty()) name = brand + QStringLiteral(" - ") + name;

    QString unit;
    const QString quantity = quill::s(product.value(QStringLiteral("quantity"))).trimmed();
    // Quantity "1.5 l" gives the unit "l"; a quantity without a space, such as "500g", falls back
    // to product_quantity_unit, and an empty result becomes "piece".
    if (quantity.contains(QLatin1Char(' ')))
        unit = quantity.split(QLatin1Char(' '), Qt::SkipEmptyParts).last().trimmed();
    else
        unit = quill::s(product.value(QStringLiteral("product_quantity_unit")));
    if (unit.isEmpty()) unit = QStringLiteral("piece");

    QStringList tags;
    // Categories "Drinks, ,Sodas" become the tags "Drinks, Sodas": each entry is trimmed and blank
    // entries are dropped.
    for (const QString& entry : quill::s(product.value(QStringLiteral("categories"))).split(QLatin1Char(','))) {
        if (!entry.trimmed().isEmpty()) tags << entry.trimmed();
    }
    QString countries = quill::s(product.value(QStringLiteral("countries")));
    // Every "en:" prefix is removed, so "en:france,en:spain" becomes "france,spain".
    countries.remove(QStringLiteral("en:"));

    const QVariant code = product.value(QStringLiteral("code"));
    const auto image = firstNonEmpty(product, {QStringLiteral("image_front_url"), QStringLiteral("image_url"),
                                               QStringLiteral("image_small_url")});
    return {
        {QStringLiteral("name"), name},
        {QStringLiteral("description"),
         firstNonEmpty(product, {QStringLiteral("generic_name"), QStringLiteral("ingredients_text")}).value_or(QString())},
        {QStringLiteral("brand"), brand},
        {QStringLiteral("unit_type"), unit},
        {QStringLiteral("tags"), tags.join(QStringLiteral(", "))},
        {QStringLiteral("supplier_info"), countries.trimmed()},
        {QStringLiteral("image_url"), image ? QVariant(*image) : QVariant()},
        {QStringLiteral("barcode"), code.isNull() ? quill::s(product.value(QStringLiteral("_id"))) : quill::s(code)},
    };
}

void OpenFoodFactsService::fetchProductByBarcode(const QString& barcode, bool beauty, QObject* receiver,
                                                 ProductCallback done)
{
    auto attempt = std::make_shared<Attempt>();
    attempt->receiver = receiver;
    const QString code = barcode.trimmed();
    // Shared by `accept`, which stores the normalized product, and `done`, which reports it,
    // because the two callbacks run at different times.
    auto found = std::make_shared<std::optional<QVariantMap>>();
    // A blank barcode leaves the address list empty, so the callback receives nothing on the next
    // event-loop pass.
    if (!code.isEmpty()) {
        const QString base = host(beauty);
        // The v3 address is tried first; the v0 ".json" address is requested only when v3 fails,
        // times out or yields no product.
        attempt->addresses = {QUrl(base + QStringLiteral("/api/v3/product/") + encoded(code)),
                              QUrl(base + QStringLiteral("/api/v0/product/") + encoded(code) + QStringLiteral(".json"))};
    }
    attempt->timeoutMs = currentConfig().barcodeTimeoutMs;
    attempt->accept = [found](const QVariantMap& answer) {
        const auto product = extractProduct(answer);
        if (product) *found = normalize(*product);
        return product.has_value();
    };
    attempt->done = [found, done](bool) { done(*found); };
    start(attempt);
}

void OpenFoodFactsService::searchProductsByName(const QString& query, bool beauty, QObject* receiver,
                                                ListCallback done)
{
    auto attempt = std::make_shared<Attempt>();
    attempt->receiver = receiver;
    const QString terms = query.trimmed();
    const QString pageSize = QString::number(kSearchPageSize);
    // Terms shorter than two characters after trimming leave the address list empty and report an
    // empty list.
    if (terms.size() >= 2) {
        const QString base = host(beauty);
        attempt->addresses = {
            withQuery(base + QStringLiteral("/api/v2/search"),
                      {{QStringLiteral("search_terms"), terms}, {QStringLiteral("page_size"), pageSize},
                       {QStringLiteral("page"), QStringLiteral("1")}, {QStringLiteral("json"), QStringLiteral("1")}}),
            withQuery(base + QStringLiteral("/cgi/search.pl"),
                      {{QStringLiteral("search_terms"), terms}, {QStringLiteral("search_simple"), QStringLiteral("1")},
                       {QStringLiteral("action"), QStringLiteral("process")}, {QStringLiteral("json"), QStringLiteral("1")},
                       {QStringLiteral("page_size"), pageSize}}),
        };
    }
    attempt->timeoutMs = currentConfig().searchTimeoutMs;
    auto hits = std::make_shared<QList<QVariantMap>>();
    attempt->accept = [hits](const QVariantMap& answer) {
        const QVariant products = answer.value(QStringLiteral("products"));
        if (products.typeId() != QMetaType::QVariantList) return false;
        QSet<QString> seen;
        // Each answer replaces hits left by an earlier one, so only a single address's results are
        // reported.
        hits->clear();
        for (const QVariant& item : products.toList()) {
            if (item.typeId() != QMetaType::QVariantMap) continue;
            const QVariantMap hit = normalize(item.toMap());
            const QString name = hit.value(QStringLiteral("name")).toString();
            if (name.isEmpty()) continue;
            const QString barcode = hit.value(QStringLiteral("barcode")).toString();
            // Duplicates are dropped by barcode, or by lower-cased name when the barcode is empty,
            // so "Cola" and "cola" without codes count once; hits without a name are skipped.
            const QString key = barcode.isEmpty() ? QStringLiteral("name:") + name.toLower()
                                                  : QStringLiteral("code:") + barcode;
            if (seen.contains(key)) continue;
            seen.insert(key);
            *hits << hit;
        }
        // An answer with no usable hit is rejected, so the second search address gets its chance.
        return !hits->isEmpty();
    };
    attempt->done = [hits, done](bool) { done(*hits); };
    start(attempt);
}
