/*
 * Converts till clients and cart lines to and from the variant maps the till passes around, and
 * holds a cart line's price and device-information rules. A line is a service line when it carries
 * a Service and a product line otherwise; fromMap, toMap and refreshTotal branch on that first.
 * Service lines keep unknown keys in serviceExtras, so a round trip through fromMap and toMap
 * gives them back. Weighed product lines are written without the price keys, and that absence
 * marks them as weighed when they are read again.
 */
#include "features/pos/models/pos_cart_line.h"

#include "core/helpers/value_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>
#include <stdexcept>

namespace {

// The first of the keys the map has.
QVariant firstOf(const QVariantMap& map, std::initializer_list<const char*> keys)
{
    // Keys are tried in the given order, so the first key present wins even if its value is null.
    // When no key is present the result is an invalid QVariant.
    for (const char* key : keys) {
        const QString name = QString::fromLatin1(key);
        if (map.contains(name)) return map.value(name);
    }
    return {};
}

const QStringList& serviceLineKeys()
{
    // The keys fromMap handles itself for a service line; every other key goes into serviceExtras.
    static const QStringList keys{
        QStringLiteral("type"),      QStringLiteral("service"),        QStringLiteral("quantity"),
        QStringLiteral("unitPrice"), QStringLiteral("unit_price"),     QStringLiteral("total"),
        QStringLiteral("total_price"), QStringLiteral("totalPrice"),   QStringLiteral("discount"),
        QStringLiteral("notes"),     QStringLiteral("deviceInfo"),     QStringLiteral("durationMinutes")};
    return keys;
}

}  // namespace

PosClient PosClient::fromMap(const QVariantMap& row)
{
    PosClient client;
    client.id = row.value(QStringLiteral("id")).toLongLong();
    client.name = row.value(QStringLiteral("name")).toString();
    const QVariant phone = row.value(QStringLiteral("phone"));
    // A null or missing phone leaves the optional empty rather than holding an empty text.
    if (phone.isValid() && !phone.isNull()) client.phone = phone.toString();
    client.discount = row.value(QStringLiteral("discount")).toDouble();
    client.isPercentageDiscount = row.value(QStringLiteral("is_percentage_discount")).toBool();
    client.debt = row.value(QStringLiteral("debt")).toDouble();
    client.prepaidBalance = row.value(QStringLiteral("prepaid_balance")).toDouble();
    return client;
}

PosClient PosClient::fromClient(const Client& c)
{
    PosClient client;
    client.id = c.id;
    client.name = c.name;
    client.phone = c.phone;
    client.discount = c.discount;
    client.isPercentageDiscount = c.isPercentageDiscount;
    client.debt = c.debt;
    client.prepaidBalance = c.prepaidBalance;
    return client;
}

QVariantMap PosClient::toMap() const
{
    // An empty phone is written as a null QVariant, the reverse of fromMap.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("phone"), phone ? QVariant(*phone) : QVariant()},
            {QStringLiteral("discount"), discount},
            {QStringLiteral("is_percentage_discount"), isPercentageDiscount},
            {QStringLiteral("debt"), debt},
            {QStringLiteral("prepaid_balance"), prepaidBalance}};
}

PosClient PosClient::copyWith(std::optional<double> newDebt, std::optional<double> newPrepaid) const
{
    // Each argument left empty keeps the current value.
    PosClient copy = *this;
    if (newDebt) copy.debt = *newDebt;
    if (newPrepaid) copy.prepaidBalance = *newPrepaid;
    return copy;
}

double PosCartLine::discountedUnitPrice() const
{
    if (!isDiscountApplied) return unitPrice;
    double price = unitPrice;
    // The percentage applies only when above 0; otherwise the amount applies. Example: a price of
    // 100 with 10% gives 90, with an amount of 15 gives 85, and with an amount of 120 gives -20,
    // clamped to 0.
    if (customDiscountPercentage > 0) price = unitPrice * (1 - customDiscountPercentage / 100.0);
    else if (customDiscountAmount > 0) price = unitPrice - customDiscountAmount;
    return std::max(0.0, price);
}

int PosCartLine::serviceDuration() const
{
    // A stored value, even 0, overrides the service's estimate. A line with neither gives 0.
    if (durationMinutes) return *durationMinutes;
    return service ? service->estimatedDurationMinutes() : 0;
}

QList<PosCartLine::DeviceField> PosCartLine::parseDeviceInfo(const QString& text)
{
    if (text.isEmpty()) return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Bad JSON, a non-object, or any value that is not text all fall back to one "info" field
    // holding the whole text. Example: "cracked screen" gives [("info", "cracked screen")].
    const QList<DeviceField> plain{{QStringLiteral("info"), text}};
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return plain;
    const QJsonObject object = doc.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (!it.value().isString()) return plain;
    QList<DeviceField> fields;
    const QStringList first{QStringLiteral("brand"), QStringLiteral("model"), QStringLiteral("device_name"),
                            QStringLiteral("problem")};
    // QJsonObject iterates its keys in sorted order, so after the four known keys the rest come
    // alphabetically, each once. Example: {"model":"A","color":"red","brand":"B"} gives brand,
    // model, color.
    for (const QString& key : first)
        if (object.contains(key)) fields.append({key, object.value(key).toString()});
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (!first.contains(it.key())) fields.append({it.key(), it.value().toString()});
    return fields;
}

QString PosCartLine::encodeDeviceInfo(const QList<DeviceField>& fields)
{
    // Written by hand so that the fields keep their order.
    const auto quoted = [](const QString& value) {
        // A one-element JSON array is serialised and its brackets are cut off, which leaves the
        // value as a quoted, escaped JSON string.
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(array.mid(1, array.size() - 2));
    };
    QStringList parts;
    for (const DeviceField& field : fields) parts << quoted(field.first) + QLatin1Char(':') + quoted(field.second);
    // An empty list gives "{}". Building the text by hand avoids QJsonObject, which would sort the
    // keys.
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

bool PosCartLine::isServiceMap(const QVariantMap& map)
{
    const QVariant type = map.value(QStringLiteral("type"));
    // A present type decides alone, so type "product" makes a product line even when the map has a
    // "service" key.
    if (type.isValid() && !type.isNull()) return type.toString() == QLatin1String("service");
    return map.contains(QStringLiteral("service"));
}

PosCartLine PosCartLine::fromMap(const QVariantMap& map)
{
    PosCartLine line;
    if (isServiceMap(map)) {
        const QVariant service = map.value(QStringLiteral("service"));
        // The service may arrive as a Service value or as its map. If Service::fromMap throws
        // std::invalid_argument, the service is dropped and the map is read as a product line
        // below.
        try {
            if (service.canConvert<Service>()) line.service = service.value<Service>();
            else line.service = Service::fromMap(service.toMap());
        } catch (const std::invalid_argument&) {
            line.service.reset();
        }
    }
    // Only the service fields are read here; the product part stays default.
    if (line.service) {
        line.quantity = quill::d(map.value(QStringLiteral("quantity")));
        line.unitPrice = quill::d(firstOf(map, {"unitPrice", "unit_price"}));
        line.total = quill::d(firstOf(map, {"total", "total_price", "totalPrice"}));
        line.discount = quill::d(map.value(QStringLiteral("discount")));
        line.notes = quill::s(map.value(QStringLiteral("notes")));
        line.deviceInfo = quill::s(map.value(QStringLiteral("deviceInfo")));
        const QVariant minutes = map.value(QStringLiteral("durationMinutes"));
        if (minutes.isValid() && !minutes.isNull()) line.durationMinutes = int(quill::i(minutes));
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (!serviceLineKeys().contains(it.key())) line.serviceExtras.insert(it.key(), it.value());
        // serviceId is dropped because toMap writes it afresh from the service's id.
        line.serviceExtras.remove(QStringLiteral("serviceId"));
        return line;
    }
    line.product = Product::fromMap(map.value(QStringLiteral("product")).toMap());
    line.quantity = map.value(QStringLiteral("quantity")).toDouble();
    line.unitPrice = map.value(QStringLiteral("unitPrice")).toDouble();
    line.total = map.value(QStringLiteral("total")).toDouble();
    line.level = map.value(QStringLiteral("level")).toInt();
    line.unitName = map.value(QStringLiteral("unitName")).toString();
    line.barcode = map.value(QStringLiteral("barcode")).toString();
    line.variantId = map.value(QStringLiteral("variantId")).toLongLong();
    // A map without priceType is taken as weighed, matching toMap, which leaves that key out of
    // weighed lines; priceType then defaults to "selling".
    line.weighed = !map.contains(QStringLiteral("priceType"));
    line.priceType = map.value(QStringLiteral("priceType"), QStringLiteral("selling")).toString();
    line.customPrice = map.value(QStringLiteral("customPrice")).toDouble();
    line.isDiscountApplied = map.value(QStringLiteral("isDiscountApplied")).toBool();
    line.customDiscountPercentage = map.value(QStringLiteral("customDiscountPercentage")).toDouble();
    line.customDiscountAmount = map.value(QStringLiteral("customDiscountAmount")).toDouble();
    const QVariant depot = map.value(QStringLiteral("depotId"));
    // A null depot leaves the line without one, so firstShortage falls back to the window's depot
    // for it.
    if (depot.isValid() && !depot.isNull()) line.depotId = depot.toLongLong();
    return line;
}

QVariantMap PosCartLine::toMap() const
{
    if (service) {
        // Starting from the extras lets the fixed keys below overwrite any stale copy of them.
        QVariantMap map = serviceExtras;
        map.insert(QStringLiteral("type"), QStringLiteral("service"));
        map.insert(QStringLiteral("service"), service->toMap());
        map.insert(QStringLiteral("serviceId"), service->id);
        map.insert(QStringLiteral("quantity"), quantity);
        map.insert(QStringLiteral("unitPrice"), unitPrice);
        map.insert(QStringLiteral("total"), total);
        map.insert(QStringLiteral("discount"), discount);
        map.insert(QStringLiteral("notes"), notes);
        map.insert(QStringLiteral("deviceInfo"), deviceInfo);
        map.insert(QStringLiteral("durationMinutes"), durationMinutes ? QVariant(*durationMinutes) : QVariant());
        return map;
    }
    QVariantMap map{{QStringLiteral("product"), product.toMap()},
                    {QStringLiteral("quantity"), quantity},
                    {QStringLiteral("unitPrice"), unitPrice},
                    {QStringLiteral("total"), total},
                    {QStringLiteral("level"), level},
                    {QStringLiteral("unitName"), unitName},
                    {QStringLiteral("barcode"), barcode},
                    {QStringLiteral("variantId"), variantId},
                    {QStringLiteral("depotId"), depotId ? QVariant(*depotId) : QVariant()}};
    // A weighed line stops here with nine keys. Its missing priceType is what marks it as weighed
    // when it is read back.
    if (weighed) return map;
    // The variant id is written a second time, under "variant".
    map.insert(QStringLiteral("variant"), variantId);
    map.insert(QStringLiteral("priceType"), priceType);
    map.insert(QStringLiteral("customPrice"), customPrice);
    map.insert(QStringLiteral("isDiscountApplied"), isDiscountApplied);
    map.insert(QStringLiteral("customDiscountPercentage"), customDiscountPercentage);
    map.insert(QStringLiteral("customDiscountAmount"), customDiscountAmount);
    return map;
}

PosCartLine PosCartLine::copyWith(std::optional<double> newQuantity, std::optional<double> newUnitPrice) const
{
    PosCartLine copy = *this;
    if (newQuantity) copy.quantity = *newQuantity;
    if (newUnitPrice) copy.unitPrice = *newUnitPrice;
    // The total is recomputed so it agrees with the new quantity or price. For a service line this
    // subtracts its discount once from the whole line.
    copy.refreshTotal();
    return copy;
}

const ProductVariant* PosCartLine::variant() const
{
    // The pointer points into product.variants and stays valid only while this line and its
    // product are unchanged. Ids below 1 and unknown ids give nullptr.
    if (variantId < 1) return nullptr;
    for (const ProductVariant& v : product.variants)
        if (v.id == variantId) return &v;
    return nullptr;
}

QString PosCartLine::levelUnitName() const
{
    // Levels are 1-based indexes into collisage. Level 0, an out-of-range level or a blank
    // unitType fall back to the product's unit.
    if (level > 0 && level <= product.collisage.size()) {
        const QString unit = product.collisage.at(level - 1).value(QStringLiteral("unitType")).toString();
        if (!unit.isEmpty()) return unit;
    }
    return product.unitType;
}

double PosCartLine::levelPrice(const Product& product, int level)
{
    if (level <= 0 || level > product.collisage.size()) return product.sellingPrice;
    const double own = product.collisage.at(level - 1).value(QStringLiteral("price")).toDouble();
    // A level without its own price above 0 is priced as its pieces at the selling price. Example:
    // if one unit of the level converts to 12 pieces at a selling price of 2, the level price is
    // 24.
    return own > 0 ? own : product.sellingPrice * product.convertToPieces(level, 1);
}

double PosCartLine::priceFor(const QString& type, double custom, bool isPurchase) const
{
    if (custom > 0) return custom;
    double base = 0;
    // A variant's price takes precedence over any level price, for purchase and sale alike.
    if (const ProductVariant* v = variant()) {
        base = v->price;
    } else if (level <= 0 || level > product.collisage.size()) {
        base = isPurchase ? product.purchasePrice : product.sellingPrice;
    } else if (isPurchase) {
        base = product.collisage.at(level - 1).value(QStringLiteral("purchasePrice")).toDouble();
    } else {
        base = levelPrice(product, level);
    }
    // A typed price above 0 replaces the base; "selling" and unknown types keep the base. The
    // typed prices are read from the product as they are, whatever the level or variant.
    double typed = 0;
    if (type == QLatin1String("wholesale")) typed = product.wholesalePrice;
    else if (type == QLatin1String("semi_wholesale")) typed = product.semiWholesalePrice;
    else if (type == QLatin1String("super_wholesale")) typed = product.superWholesalePrice;
    else if (type == QLatin1String("ttc")) typed = product.ttcPrice;
    return typed > 0 ? typed : base;
}

QVariantMap PosCartLine::priceDetails() const
{
    // The same five price keys that toMap writes for a non-weighed line.
    return {{QStringLiteral("priceType"), priceType},
            {QStringLiteral("customPrice"), customPrice},
            {QStringLiteral("isDiscountApplied"), isDiscountApplied},
            {QStringLiteral("customDiscountPercentage"), customDiscountPercentage},
            {QStringLiteral("customDiscountAmount"), customDiscountAmount}};
}
