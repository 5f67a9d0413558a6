#pragma once

#include "core/models/client.h"
#include "core/models/service.h"
#include "features/product/models/product.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <utility>

// The store's client as the till needs it: who pays and what he owes or
// holds on the store card.
class PosClient
{
public:
    qint64 id = 0;
    QString name;
    std::optional<QString> phone;
    double discount = 0;  // 0 = none
    bool isPercentageDiscount = false;
    double debt = 0;
    double prepaidBalance = 0;

    // From a "clients" row; missing numbers read 0.
    static PosClient fromMap(const QVariantMap& row);
    static PosClient fromClient(const Client& client);
    QVariantMap toMap() const;
    PosClient copyWith(std::optional<double> debt, std::optional<double> prepaidBalance) const;

    bool operator==(const PosClient&) const = default;
};

// One line of a sale window's cart. `quantity` counts units of the line's
// packaging level (or the weight of a weighed product), `unitPrice` is the
// price of one such unit before the line's own discount.
//
// A service line (made by the service point of sale) holds a `service`
// instead of a product: it has no price rule and no stock; its total is
// quantity x unit price - `discount`, and it carries the customer's device
// information (a JSON object as text) and notes.
class PosCartLine
{
public:
    Product product;
    std::optional<Service> service;
    QString deviceInfo;  // "" when none
    QString notes;
    double discount = 0;  // an amount off a service line's total
    std::optional<int> durationMinutes;
    // Keys of a service line the till does not use, kept as they came.
    QVariantMap serviceExtras;
    double quantity = 1;
    double unitPrice = 0;
    double total = 0;  // quantity x the discounted unit price
    int level = 0;
    QString unitName;
    QString barcode;
    qint64 variantId = 0;  // 0 = none
    QString priceType = QStringLiteral("selling");
    double customPrice = 0;
    bool isDiscountApplied = false;
    double customDiscountPercentage = 0;
    double customDiscountAmount = 0;  // per unit, in money
    std::optional<qint64> depotId;
    bool weighed = false;  // made by the weight-or-price dialog

    bool isService() const { return service.has_value(); }
    // One field of a service line's device information.
    using DeviceField = std::pair<QString, QString>;
    // The device information text as fields: none for an empty text; a
    // JSON object of texts gives its fields ("brand", "model",
    // "device_name", "problem" first, then the others by name); any other
    // text is the one field "info" holding all of it, so nothing the
    // cashier typed is lost.
    static QList<DeviceField> parseDeviceInfo(const QString& text);
    // The fields as compact JSON text, in their order; "{}" for none.
    static QString encodeDeviceInfo(const QList<DeviceField>& fields);
    // The line's minutes: its own, else the service's estimate.
    int serviceDuration() const;

    // The unit price after the line discount: the percentage wins over the
    // amount; never below 0 here (a larger discount is refused when set).
    double discountedUnitPrice() const;
    // What the line adds to the sale: quantity x discounted unit price; a
    // service line's own total.
    double lineTotal() const { return isService() ? total : quantity * discountedUnitPrice(); }
    // Brings `total` in line with quantity, price and discount.
    void refreshTotal() { total = isService() ? quantity * unitPrice - discount : lineTotal(); }

    // The line's kind: "type" ("product" or "service"), else a service line
    // when the map has "service". A service line reads "unitPrice" or
    // "unit_price", and "total", "total_price" or "totalPrice"; a service
    // that cannot be read leaves the line a product line.
    static bool isServiceMap(const QVariantMap& map);
    static PosCartLine fromMap(const QVariantMap& map);
    // The keys of the shared cart line ("product", "quantity", "unitPrice",
    // "total", "level", ...); a weighed line carries only its nine keys. A
    // service line gives "type", "service", "serviceId", "quantity",
    // "unitPrice", "total", "discount", "notes", "deviceInfo",
    // "durationMinutes" and the service keys it came with.
    QVariantMap toMap() const;
    PosCartLine copyWith(std::optional<double> quantity, std::optional<double> unitPrice) const;

    // "priceType", "customPrice", "isDiscountApplied",
    // "customDiscountPercentage" and "customDiscountAmount".
    QVariantMap priceDetails() const;
    // The line's variant among the product's, or none.
    const ProductVariant* variant() const;
    // The unit of the line's packaging level: the product's unit type at
    // level 0, the level's "unitType" above.
    QString levelUnitName() const;
    // The unit price a price type gives the line: a custom price above 0
    // wins; else the variant's price, or the level's (purchase) price, or
    // the product's (purchase) price, replaced by the product's wholesale,
    // semi-wholesale, super-wholesale or TTC price when the type asks for
    // it and that price is above 0.
    double priceFor(const QString& type, double custom, bool isPurchase = false) const;
    // The same with the line's own price type and custom price.
    double priceRulePrice(bool isPurchase = false) const { return priceFor(priceType, customPrice, isPurchase); }
    // What one unit of a packaging level sells for: the level's own price,
    // else the pieces it holds at the piece price.
    static double levelPrice(const Product& product, int level);
};
