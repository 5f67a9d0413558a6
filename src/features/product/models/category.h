#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

// A product category, one row of "categories".
class Category
{
public:
    qint64 id = 0;
    QString name;
    QString description;
    std::optional<QString> imagePath;
    bool isActive = true;

    // "image_path" may be missing or null; the other keys must be present
    // with values of their kind (std::invalid_argument otherwise).
    static Category fromMap(const QVariantMap& map);
    QVariantMap toMap() const;
    Category copyWith(std::optional<QString> newName = std::nullopt,
                      std::optional<QString> newDescription = std::nullopt,
                      std::optional<std::optional<QString>> newImagePath = std::nullopt,
                      std::optional<bool> newIsActive = std::nullopt) const;

    bool operator==(const Category&) const = default;
};
