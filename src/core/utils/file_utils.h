#pragma once

#include <QString>
#include <QStringList>

// Product image files in the product-images folder (on Windows installations
// the share of the database server; here a folder of the application's
// support folder).
class FileUtils
{
public:
    // The product-images folder.
    static QString productImagesDir();
    // Whether the path names a file inside the product-images folder.
    static bool isProductImagePath(const QString& path);

    // Copies the file as "<productId>_<epoch ms><extension>" and returns the
    // new path. Throws std::runtime_error "Failed to access network share
    // <folder>: <cause>" or "Failed to save image to <target>: <cause>".
    static QString saveImage(const QString& file, const QString& productId);
    // The files whose name begins with "<productId>_"; empty on any failure.
    static QStringList getProductImages(const QString& productId);
    // Deletes the file when it exists; never fails.
    static void deleteImage(const QString& path);
};
