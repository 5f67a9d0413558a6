/*
 * Reads and writes the categories table over the shared database connection and keeps each
 * category's picture as a copy in the pictures folder. Adding copies the picked file under a
 * temporary name, inserts the row, then renames the copy after the new id and stores that path.
 * Updating copies straight to the id-based name and removes the old file when the path changes.
 * Each write is followed by a background mirror call, and deleting uses one statement that removes
 * only a category that no product uses.
 */
#include "features/product/controllers/category_controller.h"

#include "core/database/database_helper.h"
#include "core/helpers/value_helpers.h"
#include "core/platform/platform_paths.h"
#include "core/services/online_sync/supabase_crud_mirror.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace {

QString extensionOf(const QString& file)
{
    const QString suffix = QFileInfo(file).suffix();
    // The dot is kept: "photo.png" gives ".png", and a file with no suffix gives an empty string,
    // so its copy has no extension.
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

QVariant nullable(const std::optional<QString>& value)
{
    // An empty optional binds as SQL NULL, not as an empty string.
    return value ? QVariant(*value) : QVariant();
}

}  // namespace

std::shared_ptr<PgConnection> CategoryController::getConnection()
{
    return DatabaseHelper::getConnection();
}

QString CategoryController::picturesDir()
{
    const QString dir = QDir(PlatformPaths::documentsDir()).filePath(QStringLiteral("category_images"));
    // The folder is created if it is missing on every call, so callers can write into the returned
    // path right away.
    QDir().mkpath(dir);
    return dir;
}

Category CategoryController::fromRow(const QVariantMap& row)
{
    Category c;
    c.id = quill::i(row.value(QStringLiteral("id")));
    c.name = quill::s(row.value(QStringLiteral("name")));
    c.description = quill::s(row.value(QStringLiteral("description")));
    const QVariant image = row.value(QStringLiteral("image_path"));
    // A NULL image_path becomes an empty optional, which is kept apart from an empty text.
    c.imagePath = image.isNull() ? std::nullopt : std::optional<QString>(image.toString());
    c.isActive = row.value(QStringLiteral("is_active")).toBool();
    return c;
}

QString CategoryController::copyPicture(const QString& source, const QString& baseName)
{
    const QString target = QDir(picturesDir()).filePath(baseName + extensionOf(source));
    // Any file already at the target is removed first, because QFile::copy does not overwrite an
    // existing file.
    if (QFile::exists(target)) QFile::remove(target);
    QFile file(source);
    if (!file.copy(target)) {
        throw std::runtime_error(QStringLiteral("Failed to copy category image to %1: %2")
                                     .arg(target, file.errorString()).toStdString());
    }
    return target;
}

void CategoryController::deletePicture(const std::optional<QString>& path)
{
    // No path, or a file that is already gone, does nothing; a failed removal is only logged and
    // never undoes the database change made before it.
    if (!path || !QFile::exists(*path)) return;
    QFile file(*path);
    if (!file.remove())
        qWarning().noquote() << QStringLiteral("Error deleting category image: ") + file.errorString();
}

QList<Category> CategoryController::getAllCategories(bool includeInactive)
{
    auto connection = getConnection();
    QString sql = QStringLiteral("SELECT * FROM categories ");
    // Without includeInactive only active rows are returned, in whatever order the database gives,
    // since there is no ORDER BY.
    if (!includeInactive) sql += QStringLiteral("where is_active = true");
    QList<Category> out;
    for (const QVariantMap& row : connection->execute(sql).rows) out << fromRow(row);
    return out;
}

std::optional<Category> CategoryController::getCategoryById(qint64 id)
{
    auto connection = getConnection();
    const QueryResult rows = connection->execute(QStringLiteral("SELECT * FROM categories WHERE id = @id"),
                                                 {{QStringLiteral("id"), id}});
    // An unknown id gives an empty optional.
    if (rows.isEmpty()) return std::nullopt;
    return fromRow(rows.first());
}

void CategoryController::addCategory(Category& category, const std::optional<QString>& picture)
{
    auto connection = getConnection();
    std::optional<QString> copied;
    if (picture) {
        // The temporary name uses the current time in milliseconds because the id is not known
        // until the insert returns it.
        copied = copyPicture(*picture,
                             QStringLiteral("category_temp_%1").arg(QDateTime::currentMSecsSinceEpoch()));
    }
    const QueryResult inserted = connection->execute(
        QStringLiteral("INSERT INTO categories (name, description, image_path, is_active) "
                       "VALUES (@name, @description, @image_path, @is_active) RETURNING id"),
        {{QStringLiteral("name"), category.name},
         {QStringLiteral("description"), category.description},
         {QStringLiteral("image_path"), nullable(copied ? copied : category.imagePath)},
         {QStringLiteral("is_active"), category.isActive}});
    // If the insert returns no row, the category's own id is kept.
    const qint64 id = inserted.isEmpty() ? category.id : inserted.scalar().toLongLong();
    // Example: id 17 and a copy "category_temp_<ms>.jpg" become "category_17.jpg", and the row is
    // updated to point at it; with no positive id the temporary copy stays as the path.
    if (copied && id > 0) {
        const QString target = QDir(picturesDir()).filePath(QStringLiteral("category_%1%2").arg(id).arg(extensionOf(*copied)));
        if (QFile::exists(target)) QFile::remove(target);
        // A failed rename throws after the row is already inserted, so the row keeps the temporary
        // path.
        if (!QFile::rename(*copied, target))
            throw std::runtime_error(QStringLiteral("Failed to rename category image to %1").arg(target).toStdString());
        connection->execute(QStringLiteral("UPDATE categories SET image_path = @image_path WHERE id = @id"),
                            {{QStringLiteral("image_path"), target}, {QStringLiteral("id"), id}});
        category.imagePath = target;
    } else if (copied) {
        category.imagePath = copied;
    }
    category.id = id;
    SupabaseCrudMirror::instance().mirrorLocalRowInBackground(QStringLiteral("categories"), id);
}

void CategoryController::updateCategory(const Category& category, const std::optional<QString>& picture)
{
    auto connection = getConnection();
    std::optional<QString> stored;
    // The copy goes straight to "category_<id>" plus the picked file's extension and replaces any
    // earlier file with that exact name.
    if (picture) stored = copyPicture(*picture, QStringLiteral("category_%1").arg(category.id));
    connection->execute(
        QStringLiteral("UPDATE categories SET name = @name, description = @description, image_path = @image_path, "
                       "is_active = @is_active WHERE id = @id"),
        {{QStringLiteral("id"), category.id},
         {QStringLiteral("name"), category.name},
         {QStringLiteral("description"), category.description},
         {QStringLiteral("image_path"), nullable(stored ? stored : category.imagePath)},
         {QStringLiteral("is_active"), category.isActive}});
    // The old file is deleted only when its path differs from the new one; with the same extension
    // the old picture was already overwritten in place, and deleting that path would remove the
    // new picture.
    if (stored && category.imagePath != stored) deletePicture(category.imagePath);
    SupabaseCrudMirror::instance().mirrorLocalRowInBackground(QStringLiteral("categories"), category.id);
}

void CategoryController::deleteCategory(qint64 id)
{
    // The category is read first so its picture path is still known after the row is gone.
    const auto category = getCategoryById(id);
    auto connection = getConnection();
    // Products name their category without a foreign key: a category still
    // in use is kept, and the refusal says how many products use it.
    const QueryResult outcome = connection->execute(
        QStringLiteral("WITH used AS (SELECT count(*) AS n FROM products WHERE category_id = @id), "
                       "gone AS (DELETE FROM categories WHERE id = @id AND (SELECT n FROM used) = 0 RETURNING id) "
                       "SELECT (SELECT n FROM used) AS used, (SELECT count(*) FROM gone) AS deleted"),
        {{QStringLiteral("id"), id}});
    const qint64 used = outcome.isEmpty() ? 0 : outcome.first().value(QStringLiteral("used")).toLongLong();
    // Example: 3 products using the category throw "still used by 3 products", and both the row
    // and its picture are kept.
    if (used > 0) {
        throw std::runtime_error(
            (used == 1 ? QStringLiteral("This category is still used by 1 product")
                       : QStringLiteral("This category is still used by %1 products").arg(used))
                .toStdString());
    }
    // Only after the statement succeeds is the local picture removed and the remote delete queued.
    if (category) deletePicture(category->imagePath);
    SupabaseCrudMirror::instance().deleteRemoteRowInBackground(QStringLiteral("categories"), id);
}
