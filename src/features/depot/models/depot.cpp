/*
 * Converts warehouses between QVariantMap rows and Depot values, derives modified copies and
 * hashes, and builds the messages of the deletion refusals. fromJson is lenient: nulls become
 * absent optionals, a null is_active counts as active, and an unreadable created_at becomes the
 * current time.
 */
#include "features/depot/models/depot.h"

#include "core/helpers/value_helpers.h"
#include "features/product/models/model_values.h"

#include <QHash>

namespace {

std::optional<QString> optionalText(const QVariant& value)
{
    // Whatever productvalues::isNull counts as null becomes an absent value. Anything else keeps
    // its text form.
    if (productvalues::isNull(value)) return std::nullopt;
    return value.toString();
}

}  // namespace

Depot Depot::fromJson(const QVariantMap& map)
{
    const QVariant id = map.value(QStringLiteral("id"));
    if (!quill::isNumber(id)) throw std::invalid_argument("Invalid value for \"id\": not a number");
    Depot depot;
    // Ids may arrive as any numeric variant. Going through double makes 7 and 7.0 both give 7, and
    // 7.9 is cut to 7.
    depot.id = qint64(id.toDouble());
    depot.name = quill::s(map.value(QStringLiteral("name")));
    depot.description = optionalText(map.value(QStringLiteral("description")));
    depot.location = optionalText(map.value(QStringLiteral("location")));
    const QVariant active = map.value(QStringLiteral("is_active"));
    depot.isActive = productvalues::isNull(active) ? true : active.toBool();
    // Falling back to the current time means two reads of the same row without a valid created_at
    // can differ in createdAt, and therefore in == and qHash.
    depot.createdAt = productvalues::parseDateTime(map.value(QStringLiteral("created_at")))
                          .value_or(QDateTime::currentDateTime());
    return depot;
}

QVariantMap Depot::toJson() const
{
    // Absent optionals are written as null variants, and createdAt is written as ISO text with
    // milliseconds.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("description"), description ? QVariant(*description) : QVariant()},
        {QStringLiteral("location"), location ? QVariant(*location) : QVariant()},
        {QStringLiteral("is_active"), isActive},
        {QStringLiteral("created_at"), createdAt.toString(Qt::ISODateWithMs)},
    };
}

Depot Depot::copyWith(const QString& newName, std::optional<std::optional<QString>> newDescription,
                      std::optional<std::optional<QString>> newLocation,
                      std::optional<bool> newIsActive) const
{
    Depot copy = *this;
    copy.name = newName;
    // The outer optional chooses between keeping and replacing. Passing std::optional<QString>()
    // inside it clears the description, while the default outer nullopt leaves it as it is.
    if (newDescription) copy.description = *newDescription;
    if (newLocation) copy.location = *newLocation;
    if (newIsActive) copy.isActive = *newIsActive;
    return copy;
}

size_t qHash(const Depot& depot, size_t seed)
{
    // Absent optionals hash as an empty string, so an absent description and an empty one hash
    // alike, while == still tells them apart.
    return qHashMulti(seed, depot.id, depot.name, depot.description.value_or(QString()),
                      depot.location.value_or(QString()), depot.isActive, depot.createdAt);
}

MainDepotDeletionException::MainDepotDeletionException()
    : DepotDeletionException("The main depot cannot be deleted.")
{
}

// With 3 products the message reads "This depot still holds stock for 3 products."; the count
// stays available to the screen through productCount().
DepotHasStockException::DepotHasStockException(int productCount)
    : DepotDeletionException(QStringLiteral("This depot still holds stock for %1 products.")
                                 .arg(productCount).toStdString()),
      productCount_(productCount)
{
}
