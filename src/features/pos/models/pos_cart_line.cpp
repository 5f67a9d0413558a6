#include "features/pos/models/pos_cart_line.h"

#include <algorithm>

PosClient PosClient::fromMap(const QVariantMap& row)
{
    PosClient client;
    client.id = row.value(QStringLiteral("id")).toLongLong();
    client.name = row.value(QStringLiteral("name")).toString();
    const QVariant phone = row.value(QStringLiteral("phone"));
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
    PosClient copy = *this;
    if (newDebt) copy.debt = *newDebt;
    if (newPrepaid) copy.prepaidBalance = *newPrepaid;
    return copy;
}

double PosCartLine::discountedUnitPrice() const
{
    if (!isDiscountApplied) return unitPrice;
    double price = unitPrice;
    if (customDiscountPercentage > 0) price = unitPrice * (1 - customDiscountPercentage / 100.0);
    else if (customDiscountAmount > 0) price = unitPrice - customDiscountAmount;
    return std::max(0.0, price);
}

PosCartLine PosCartLine::fromMap(const QVariantMap& map)
{
    PosCartLine line;
    line.product = Product::fromMap(map.value(QStringLiteral("product")).toMap());
    line.quantity = map.value(QStringLiteral("quantity")).toDouble();
    line.unitPrice = map.value(QStringLiteral("unitPrice")).toDouble();
    line.total = map.value(QStringLiteral("total")).toDouble();
    line.level = map.value(QStringLiteral("level")).toInt();
    line.unitName = map.value(QStringLiteral("unitName")).toString();
    line.barcode = map.value(QStringLiteral("barcode")).toString();
    line.variantId = map.value(QStringLiteral("variantId")).toLongLong();
    line.weighed = !map.contains(QStringLiteral("priceType"));
    line.priceType = map.value(QStringLiteral("priceType"), QStringLiteral("selling")).toString();
    line.customPrice = map.value(QStringLiteral("customPrice")).toDouble();
    line.isDiscountApplied = map.value(QStringLiteral("isDiscountApplied")).toBool();
    line.customDiscountPercentage = map.value(QStringLiteral("customDiscountPercentage")).toDouble();
    line.customDiscountAmount = map.value(QStringLiteral("customDiscountAmount")).toDouble();
    const QVariant depot = map.value(QStringLiteral("depotId"));
    if (depot.isValid() && !depot.isNull()) line.depotId = depot.toLongLong();
    return line;
}

QVariantMap PosCartLine::toMap() const
{
    QVariantMap map{{QStringLiteral("product"), product.toMap()},
                    {QStringLiteral("quantity"), quantity},
                    {QStringLiteral("unitPrice"), unitPrice},
                    {QStringLiteral("total"), total},
                    {QStringLiteral("level"), level},
                    {QStringLiteral("unitName"), unitName},
                    {QStringLiteral("barcode"), barcode},
                    {QStringLiteral("variantId"), variantId},
                    {QStringLiteral("depotId"), depotId ? QVariant(*depotId) : QVariant()}};
    if (weighed) return map;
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
    copy.refreshTotal();
    return copy;
}

const ProductVariant* PosCartLine::variant() const
{
    if (variantId < 1) return nullptr;
    for (const ProductVariant& v : product.variants)
        if (v.id == variantId) return &v;
    return nullptr;
}

QString PosCartLine::levelUnitName() const
{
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
    return own > 0 ? own : product.sellingPrice * product.convertToPieces(level, 1);
}

double PosCartLine::priceFor(const QString& type, double custom, bool isPurchase) const
{
    if (custom > 0) return custom;
    double base = 0;
    if (const ProductVariant* v = variant()) {
        base = v->price;
    } else if (level <= 0 || level > product.collisage.size()) {
        base = isPurchase ? product.purchasePrice : product.sellingPrice;
    } else if (isPurchase) {
        base = product.collisage.at(level - 1).value(QStringLiteral("purchasePrice")).toDouble();
    } else {
        base = levelPrice(product, level);
    }
    double typed = 0;
    if (type == QLatin1String("wholesale")) typed = product.wholesalePrice;
    else if (type == QLatin1String("semi_wholesale")) typed = product.semiWholesalePrice;
    else if (type == QLatin1String("super_wholesale")) typed = product.superWholesalePrice;
    else if (type == QLatin1String("ttc")) typed = product.ttcPrice;
    return typed > 0 ? typed : base;
}

QVariantMap PosCartLine::priceDetails() const
{
    return {{QStringLiteral("priceType"), priceType},
            {QStringLiteral("customPrice"), customPrice},
            {QStringLiteral("isDiscountApplied"), isDiscountApplied},
            {QStringLiteral("customDiscountPercentage"), customDiscountPercentage},
            {QStringLiteral("customDiscountAmount"), customDiscountAmount}};
}
