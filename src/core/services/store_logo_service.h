#pragma once

#include <QString>

// The store's logo as one local file, "store_logo.png" in the support
// folder, whatever the user picked or the store profile names. A network
// logo is downloaded there once; the address it came from is kept beside it
// in "store_logo.png.source". The operations block (a download may take up
// to 30 seconds): call them off the UI thread.
class StoreLogoService
{
public:
    StoreLogoService() = delete;

    static QString canonicalPath();
    static QString sourceMarkerPath();
    // Whether the trimmed path starts with "http://" or "https://".
    static bool isNetworkPath(const QString& path);

    // The local logo file once a logo is available (downloaded or copied
    // there), else the empty text. Throws when a download or copy fails.
    static QString resolveFile(const QString& logoPath);
    // Copies a picked image over the local logo file; returns its path.
    static QString persist(const QString& pickedFile);
    // Deletes the local logo file, its source marker and the local file
    // that the path names.
    static void remove(const QString& logoPath);

private:
    static void downloadIfNeeded(const QString& address, const QString& canonical);
};
