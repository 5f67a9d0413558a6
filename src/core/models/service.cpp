/*
 * Reads a service from a database row, writes it back as a keyed map, and computes its price to
 * the customer. The helpers check each column: a missing key and a null value both count as
 * absent, and a required or typed column holding the wrong kind of value throws
 * std::invalid_argument through unreadable. fromMap gathers the optional columns into a
 * ServiceOptions and hands them to the constructor, which derives the inherited SellableItem
 * fields from them; copyWith goes through the same constructor. toMap writes every key that
 * columns lists, with absent options as null.
 */
#include "core/models/service.h"

#include "core/helpers/value_helpers.h"
#include "core/models/date_values.h"

#include <stdexcept>

namespace {

// An invalid variant (the key is not in the row) and a null one (an SQL NULL) both mean absent.
bool present(const QVariantMap& row, const QString& key)
{
    const QVariant value = row.value(key);
    return value.isValid() && !value.isNull();
}

// Throws with the column name and the reason, for example "Service: 'name' is missing".
[[noreturn]] void unreadable(const QString& key, const char* what)
{
    throw std::invalid_argument(
        QStringLiteral("Service: '%1' %2").arg(key, QString::fromLatin1(what)).toStdString());
}

// Only a QString value passes; a number stored in a text column is rejected, not converted.
bool isText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString;
}

// Absence and a value that is not text throw with different reasons.
QString requiredText(const QVariantMap& row, const QString& key)
{
    if (!present(row, key)) unreadable(key, "is missing");
    const QVariant value = row.value(key);
    if (!isText(value)) unreadable(key, "is not a text");
    return value.toString();
}

// Absence gives none, but a present value that is not text still throws.
std::optional<QString> optionalText(const QVariantMap& row, const QString& key)
{
    if (!present(row, key)) return std::nullopt;
    const QVariant value = row.value(key);
    if (!isText(value)) unreadable(key, "is not a text");
    return value.toString();
}

// whenNull is the result for an absent column; a present value must already be a boolean, so 1 or
// "true" throws.
bool flag(const QVariantMap& row, const QString& key, bool whenNull)
{
    if (!present(row, key)) return whenNull;
    const QVariant value = row.value(key);
    if (value.typeId() != QMetaType::Bool) unreadable(key, "is not a boolean");
    return value.toBool();
}

// No type check here: any present value goes through quill::d.
std::optional<double> optionalNumber(const QVariantMap& row, const QString& key)
{
    return present(row, key) ? std::optional<double>(quill::d(row.value(key))) : std::nullopt;
}

// An integer where 0 means none.
std::optional<qint64> nonZero(const QVariantMap& row, const QString& key)
{
    const qint64 value = quill::i(row.value(key));
    return value == 0 ? std::nullopt : std::optional<qint64>(value);
}

// Absent gives none, which toMap writes back as null; a present list is converted element by
// element with quill::i.
std::optional<QList<qint64>> idList(const QVariantMap& row, const QString& key)
{
    if (!present(row, key)) return std::nullopt;
    QList<qint64> ids;
    for (const QVariant& element : row.value(key).toList()) ids << quill::i(element);
    return ids;
}

QStringList textList(const QVariant& value)
{
    QStringList texts;
    for (const QVariant& element : value.toList()) texts << quill::s(element);
    return texts;
}

// A set value is wrapped as its own type; none becomes an invalid QVariant, which the map holds as
// null.
template <typename T>
QVariant orNull(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Each id is copied into a QVariantList, so the column holds a plain list of integers.
QVariant idsOrNull(const std::optional<QList<qint64>>& ids)
{
    if (!ids) return {};
    QVariantList list;
    for (const qint64 id : *ids) list << id;
    return list;
}

}  // namespace

// Only the service's own fields come in as arguments; every inherited field is derived here. The
// purchase price is labour plus parts, with a missing cost taken as 0 (labour 1500 and no parts
// give 1500). The update time falls back to the creation time, and the item counts as discounted
// only when the default discount is above 0.
Service::Service(qint64 serviceId, const QString& serviceName, const QString& serviceDescription,
                 const QString& type, double price, int minutes, const QDateTime& created,
                 const ServiceOptions& options)
    : serviceType_(type), estimatedDurationMinutes_(minutes), options_(options)
{
    id = serviceId;
    name = serviceName;
    description = serviceDescription;
    categoryId = options.categoryId.value_or(0);
    purchasePrice = options.laborCost.value_or(0) + options.partsCost.value_or(0);
    sellingPrice = price;
    taxRate = options.taxRate;
    // A service carries no images.
    imagePaths.clear();
    creationDate = created;
    lastUpdate = options.lastUpdated.value_or(created);
    notes = options.notes;
    isDiscounted = options.defaultDiscountPercentage.value_or(0) > 0;
    discountPercentage = options.defaultDiscountPercentage.value_or(0);
    isActive = options.isActive;
}

// The required columns are checked first, so a row lacking name or service_type, or a readable
// created_at, throws before any option is read.
Service Service::fromMap(const QVariantMap& row)
{
    const QString name = requiredText(row, QStringLiteral("name"));
    const QString type = requiredText(row, QStringLiteral("service_type"));
    const std::optional<QString> description = optionalText(row, QStringLiteral("description"));
    const std::optional<QDateTime> created = authvalues::parseDateTime(row.value(QStringLiteral("created_at")));
    if (!created) unreadable(QStringLiteral("created_at"), "is not a date-time");

    ServiceOptions o;
    o.isActive = flag(row, QStringLiteral("is_active"), true);
    o.notes = optionalText(row, QStringLiteral("notes")).value_or(QString());
    // last_updated is checked only when present; an absent one leaves the option empty, and the
    // constructor then uses created_at.
    if (present(row, QStringLiteral("last_updated"))) {
        o.lastUpdated = authvalues::parseDateTime(row.value(QStringLiteral("last_updated")));
        if (!o.lastUpdated) unreadable(QStringLiteral("last_updated"), "is not a date-time");
    }
    o.laborCost = optionalNumber(row, QStringLiteral("labor_cost"));
    o.partsCost = optionalNumber(row, QStringLiteral("parts_cost"));
    o.taxRate = quill::d(row.value(QStringLiteral("tax_rate")));
    o.isDiscountable = flag(row, QStringLiteral("is_discountable"), true);
    o.defaultDiscountPercentage = optionalNumber(row, QStringLiteral("default_discount_percentage"));
    // A category, warranty or buffer time of 0 is read as none; toMap writes a missing category
    // back as 0, so it reads back the same way.
    o.categoryId = nonZero(row, QStringLiteral("category_id"));
    // Without a tags column the list stays empty, whereas available_days below stays none.
    if (present(row, QStringLiteral("tags"))) o.tags = textList(row.value(QStringLiteral("tags")));
    if (const auto days = nonZero(row, QStringLiteral("warranty_days"))) o.warrantyDays = int(*days);
    o.warrantyTerms = optionalText(row, QStringLiteral("warranty_terms"));
    o.isPackage = flag(row, QStringLiteral("is_package"), false);
    o.packageServiceIds = idList(row, QStringLiteral("package_service_ids"));
    o.packageDiscount = optionalNumber(row, QStringLiteral("package_discount"));
    o.requiredPartIds = idList(row, QStringLiteral("required_part_ids"));
    o.partsIncluded = flag(row, QStringLiteral("parts_included"), false);
    o.requiresTechnician = flag(row, QStringLiteral("requires_technician"), false);
    o.requiredSkills = optionalText(row, QStringLiteral("required_skills"));
    o.requiresAppointment = flag(row, QStringLiteral("requires_appointment"), false);
    if (const auto buffer = nonZero(row, QStringLiteral("buffer_time_minutes"))) o.bufferTimeMinutes = int(*buffer);
    if (present(row, QStringLiteral("available_days")))
        o.availableDays = textList(row.value(QStringLiteral("available_days")));
    o.availableHoursStart = optionalText(row, QStringLiteral("available_hours_start"));
    o.availableHoursEnd = optionalText(row, QStringLiteral("available_hours_end"));

    // id, base_price and the duration are read through quill without the type checks used above.
    return Service(quill::i(row.value(QStringLiteral("id"))), name, description.value_or(QString()), type,
                   quill::d(row.value(QStringLiteral("base_price"))),
                   int(quill::i(row.value(QStringLiteral("estimated_duration_minutes")))), *created, o);
}

// Name, price, tax, discount, category, notes, active flag and dates come from the inherited
// fields; the rest comes from the options. A missing default discount is written as 0, which the
// discount flag and getTotalPrice treat the same as none.
QVariantMap Service::toMap() const
{
    // QVariantMap sorts its keys; the column order lives in the statements
    // that write them.
    QVariantMap map;
    // An id of 0 is left out of the map altogether rather than written.
    if (id != 0) map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("description"), description);
    map.insert(QStringLiteral("service_type"), serviceType_);
    map.insert(QStringLiteral("base_price"), sellingPrice);
    map.insert(QStringLiteral("estimated_duration_minutes"), estimatedDurationMinutes_);
    map.insert(QStringLiteral("is_active"), isActive);
    map.insert(QStringLiteral("notes"), notes);
    map.insert(QStringLiteral("created_at"), authvalues::isoText(creationDate));
    map.insert(QStringLiteral("last_updated"), authvalues::isoText(lastUpdate));
    map.insert(QStringLiteral("labor_cost"), orNull(options_.laborCost));
    map.insert(QStringLiteral("parts_cost"), orNull(options_.partsCost));
    map.insert(QStringLiteral("tax_rate"), taxRate);
    map.insert(QStringLiteral("is_discountable"), options_.isDiscountable);
    map.insert(QStringLiteral("default_discount_percentage"), discountPercentage);
    map.insert(QStringLiteral("category_id"), categoryId);
    map.insert(QStringLiteral("tags"), options_.tags);
    map.insert(QStringLiteral("warranty_days"), orNull(options_.warrantyDays));
    map.insert(QStringLiteral("warranty_terms"), orNull(options_.warrantyTerms));
    map.insert(QStringLiteral("is_package"), options_.isPackage);
    map.insert(QStringLiteral("package_service_ids"), idsOrNull(options_.packageServiceIds));
    map.insert(QStringLiteral("package_discount"), orNull(options_.packageDiscount));
    map.insert(QStringLiteral("required_part_ids"), idsOrNull(options_.requiredPartIds));
    map.insert(QStringLiteral("parts_included"), options_.partsIncluded);
    map.insert(QStringLiteral("requires_technician"), options_.requiresTechnician);
    map.insert(QStringLiteral("required_skills"), orNull(options_.requiredSkills));
    map.insert(QStringLiteral("requires_appointment"), options_.requiresAppointment);
    map.insert(QStringLiteral("buffer_time_minutes"), orNull(options_.bufferTimeMinutes));
    // available_days keeps none apart from an empty list: none becomes null, while an empty list
    // stays a list.
    map.insert(QStringLiteral("available_days"), options_.availableDays ? QVariant(*options_.availableDays) : QVariant());
    map.insert(QStringLiteral("available_hours_start"), orNull(options_.availableHoursStart));
    map.insert(QStringLiteral("available_hours_end"), orNull(options_.availableHoursEnd));
    return map;
}

// Built once, on the first call. A new column must be added both here and in toMap, or the two
// lists fall out of step.
const QStringList& Service::columns()
{
    static const QStringList names{
        QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("description"), QStringLiteral("service_type"),
        QStringLiteral("base_price"), QStringLiteral("estimated_duration_minutes"), QStringLiteral("is_active"),
        QStringLiteral("notes"), QStringLiteral("created_at"), QStringLiteral("last_updated"),
        QStringLiteral("labor_cost"), QStringLiteral("parts_cost"), QStringLiteral("tax_rate"),
        QStringLiteral("is_discountable"), QStringLiteral("default_discount_percentage"),
        QStringLiteral("category_id"), QStringLiteral("tags"), QStringLiteral("warranty_days"),
        QStringLiteral("warranty_terms"), QStringLiteral("is_package"), QStringLiteral("package_service_ids"),
        QStringLiteral("package_discount"), QStringLiteral("required_part_ids"), QStringLiteral("parts_included"),
        QStringLiteral("requires_technician"), QStringLiteral("required_skills"),
        QStringLiteral("requires_appointment"), QStringLiteral("buffer_time_minutes"),
        QStringLiteral("available_days"), QStringLiteral("available_hours_start"),
        QStringLiteral("available_hours_end")};
    return names;
}

// Rebuilds through the constructor, so the inherited category, purchase price, tax, notes,
// discount and active flag are derived again from the options. A change made directly to those
// public fields of this object is not carried over.
Service Service::copyWith(std::optional<bool> active, std::optional<QDateTime> updated) const
{
    ServiceOptions o = options_;
    if (active) o.isActive = *active;
    if (updated) o.lastUpdated = *updated;
    return Service(id, name, description, serviceType_, sellingPrice, estimatedDurationMinutes_, creationDate, o);
}

// Example: a base of 1000 with a package discount of 10 gives 900. A default discount of 5 on a
// discountable service then gives 855, and a tax rate of 0.19 gives 1017.45. The discount uses
// discountPercentage whether or not isDiscounted is set.
double Service::getTotalPrice() const
{
    double price = sellingPrice;
    if (options_.isPackage && options_.packageDiscount) price *= 1 - *options_.packageDiscount / 100.0;
    if (options_.isDiscountable) price *= 1 - discountPercentage / 100.0;
    return price * (1 + taxRate);
}
