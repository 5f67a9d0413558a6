/*
 * Converts a category between its map form and its fields. fromMap reads each key strictly and
 * throws std::invalid_argument naming the key when a value is missing or of the wrong kind; toMap
 * writes the same five keys back, and copyWith returns a copy with only the given fields changed.
 */
#include "features/product/models/category.h"

#include "features/product/models/model_values.h"

#include <stdexcept>

using namespace productvalues;

namespace {

// Only a value held as a QString passes, so an empty text is accepted. A number, or the invalid
// QVariant that a missing key yields, throws.
QString requireText(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        throw std::invalid_argument(QStringLiteral("Invalid value for \"%1\": not a text").arg(key).toStdString());
    return value.toString();
}

}  // namespace

Category Category::fromMap(const QVariantMap& map)
{
    Category c;
    c.id = requireInt(map, QStringLiteral("id"));
    c.name = requireText(map, QStringLiteral("name"));
    c.description = requireText(map, QStringLiteral("description"));
    const QVariant image = map.value(QStringLiteral("image_path"));
    c.imagePath = isNull(image) ? std::nullopt : std::optional<QString>(image.toString());
    // The null check comes first because boolOr would otherwise return its fallback true for a
    // missing key. boolOr still throws when the value is not a bool.
    if (isNull(map.value(QStringLiteral("is_active"))))
        throw std::invalid_argument("Invalid value for \"is_active\": missing");
    c.isActive = boolOr(map, QStringLiteral("is_active"), true);
    return c;
}

QVariantMap Category::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("description"), description},
        {QStringLiteral("image_path"), imagePath ? QVariant(*imagePath) : QVariant()},
        {QStringLiteral("is_active"), isActive},
    };
}

Category Category::copyWith(std::optional<QString> newName, std::optional<QString> newDescription,
                            std::optional<std::optional<QString>> newImagePath, std::optional<bool> newIsActive) const
{
    Category copy = *this;
    if (newName) copy.name = *newName;
    if (newDescription) copy.description = *newDescription;
    // The nested optional lets a caller clear the image. An outer value holding nullopt sets
    // imagePath to nothing, while an absent outer value keeps the current path.
    if (newImagePath) copy.imagePath = *newImagePath;
    if (newIsActive) copy.isActive = *newIsActive;
    return copy;
}
