#pragma once

#include "features/product/models/category.h"

#include <QList>
#include <memory>
#include <optional>

class PgConnection;

// The SQL of "categories" and the category pictures, kept in the folder
// "category_images" of the documents folder as "category_<id><extension>".
class CategoryController
{
public:
    static std::shared_ptr<PgConnection> getConnection();
    static QString picturesDir();

    QList<Category> getAllCategories(bool includeInactive);
    std::optional<Category> getCategoryById(qint64 id);
    // Sets the category's id. `picture` is a file picked by the user.
    void addCategory(Category& category, const std::optional<QString>& picture);
    void updateCategory(const Category& category, const std::optional<QString>& picture);
    void deleteCategory(qint64 id);

private:
    static Category fromRow(const QVariantMap& row);
    static QString copyPicture(const QString& source, const QString& baseName);
    static void deletePicture(const std::optional<QString>& path);
};
