/*
 * Stores, lists and deletes product image files in one folder under the application support
 * directory. File names carry the product id as a prefix, which is how getProductImages finds them
 * again.
 */
#include "core/utils/file_utils.h"

#include "core/platform/platform_paths.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

QString FileUtils::productImagesDir()
{
    return QDir(PlatformPaths::applicationSupportDir()).filePath(QStringLiteral("product_images"));
}

bool FileUtils::isProductImagePath(const QString& path)
{
    const QFileInfo info(path);
    // The parent folder is compared after cleanPath, so a relative path gives false, and so does a
    // file in a subfolder of the image folder.
    return info.isAbsolute()
        && QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(productImagesDir());
}

QString FileUtils::saveImage(const QString& file, const QString& productId)
{
    const QString folder = productImagesDir();
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error(QStringLiteral("Failed to access network share %1: cannot create the folder")
                                     .arg(folder).toStdString());
    }
    const QFileInfo source(file);
    // The source suffix is kept with its dot. A source without a suffix gives a name with no dot,
    // such as "42_<ms>".
    const QString extension = source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix();
    const QString target = QDir(folder).filePath(
        QStringLiteral("%1_%2%3").arg(productId, QString::number(QDateTime::currentMSecsSinceEpoch()), extension));
    QFile in(file);
    // The copy goes to a fresh millisecond-stamped name; if that name already exists, QFile::copy
    // fails and this throws.
    if (!in.copy(target)) {
        throw std::runtime_error(QStringLiteral("Failed to save image to %1: %2")
                                     .arg(target, in.errorString()).toStdString());
    }
    return target;
}

QStringList FileUtils::getProductImages(const QString& productId)
{
    const QDir folder(productImagesDir());
    if (!folder.exists()) return {};
    QStringList out;
    // The underscore is part of the prefix, so product "4" does not pick up the file
    // "42_<ms>.jpg".
    const QString prefix = productId + QLatin1Char('_');
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files, QDir::Name)) {
        if (info.fileName().startsWith(prefix)) out << info.absoluteFilePath();
    }
    return out;
}

void FileUtils::deleteImage(const QString& path)
{
    QFile file(path);
    // A missing file is logged as info and left alone, and a failed removal is only logged, so
    // callers never see an error.
    if (!file.exists()) {
        qInfo().noquote() << QStringLiteral("Image not found: ") + path;
        return;
    }
    if (!file.remove()) {
        qWarning().noquote() << QStringLiteral("Error deleting image %1: %2").arg(path, file.errorString());
    }
}
