#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class QNetworkAccessManager;
class QThreadPool;

// Product and variant pictures for the views that paint them: read from a
// file or downloaded (through a disk cache in the user's cache folder),
// decoded off the UI thread at the width the view asks for, and kept in the
// memory cache, so that painting never waits. A picture not in memory yet is
// fetched in the background and announced by ready(); one that cannot be
// read is remembered as failed until the cache is cleared.
class ProductImageCache : public QObject
{
    Q_OBJECT
public:
    enum class State { loading, ready, failed };

    static ProductImageCache& instance();
    // A network address when it begins with "http://" or "https://"
    // (written in lower case); anything else is a file path.
    static bool isNetworkPath(const QString& path);
    // The first entry that is not blank, as stored.
    static std::optional<QString> firstPath(const QStringList& paths);
    // The width a picture is decoded at: the given width cut to a whole
    // number, or 400 when it is absent, not finite or not positive.
    static int decodeHint(std::optional<double> size);

    // The picture at `path` decoded at most `width` pixels wide (0: as
    // stored). Gives the state; a ready picture is put in `pixmap`.
    State request(const QString& path, int width, QPixmap* pixmap = nullptr);
    // Forgets failures and the decoded pictures (the disk cache stays).
    void clear();
    QString diskCacheFolder() const { return diskFolder_; }

signals:
    // The picture of `path` at `width` can be requested again: it is ready
    // or has failed.
    void ready(const QString& path, int width);

private:
    explicit ProductImageCache(QObject* parent = nullptr);
    static QString keyOf(const QString& path, int width);
    void decode(const QString& key, const QString& path, int width, QByteArray data, bool fromFile);
    void finish(const QString& key, const QString& path, int width, const QImage& image);

    QNetworkAccessManager* network_ = nullptr;
    QThreadPool* pool_ = nullptr;
    QString diskFolder_;
    QSet<QString> running_;
    QSet<QString> failed_;
};
