/*
 * Loads product images from local files or http(s) addresses and keeps them, decoded to a
 * requested width, in the application-wide pixmap cache under a key of width and path. request
 * answers at once from that cache, from the set of failed keys or from the set of running keys;
 * otherwise it starts a download through a disk cache, or a file read, and decodes on a two-thread
 * pool. finish runs on the UI thread, stores the pixmap or records the failure, and emits ready,
 * after which callers ask request again for the result.
 */
#include "ui/widgets/product_image_cache.h"

#include "core/utils/worker_task.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPixmapCache>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent>
#include <cmath>

namespace {

// Decodes at most `width` pixels wide, never larger than stored.
QImage readScaled(QImageReader& reader, int width)
{
    // A width of zero or less decodes at full stored size.
    if (width > 0) {
        const QSize stored = reader.size();
        if (stored.isValid() && stored.width() > width)
            reader.setScaledSize(QSize(width, qMax(1, int(std::lround(double(stored.height()) * width / stored.width())))));
    }
    QImage image = reader.read();
    // A second, smooth scale for readers that ignore the scaled size.
    if (!image.isNull() && width > 0 && image.width() > width)
        image = image.scaledToWidth(width, Qt::SmoothTransformation);
    return image;
}

}  // namespace

ProductImageCache& ProductImageCache::instance()
{
    // Created on first call and owned by the application object, which must already exist.
    static auto* cache = new ProductImageCache(qApp);
    return *cache;
}

ProductImageCache::ProductImageCache(QObject* parent) : QObject(parent)
{
    network_ = new QNetworkAccessManager(this);
    auto* disk = new QNetworkDiskCache(this);
    diskFolder_ = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/product_images");
    QDir().mkpath(diskFolder_);
    disk->setCacheDirectory(diskFolder_);
    // Disk cache capped at 200 MiB; transfers that stall for 15 s are aborted.
    disk->setMaximumCacheSize(qint64(200) * 1024 * 1024);
    network_->setCache(disk);
    network_->setTransferTimeout(15000);
    pool_ = new QThreadPool(this);
    pool_->setMaxThreadCount(2);
    // Thumbnails of a long list: room for a few thousand of them.
    if (QPixmapCache::cacheLimit() < 64 * 1024) QPixmapCache::setCacheLimit(64 * 1024);
}

bool ProductImageCache::isNetworkPath(const QString& path)
{
    return path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
}

std::optional<QString> ProductImageCache::firstPath(const QStringList& paths)
{
    for (const QString& path : paths)
        if (!path.trimmed().isEmpty()) return path;
    return std::nullopt;
}

int ProductImageCache::decodeHint(std::optional<double> size)
{
    // Missing, NaN, infinite or below 1 gives 400; otherwise truncated, so 120.7 gives 120.
    if (!size || !std::isfinite(*size) || *size < 1) return 400;
    return int(*size);
}

QString ProductImageCache::keyOf(const QString& path, int width)
{
    // E.g. "300|" followed by the path, so each width of the same image is cached separately.
    return QString::number(width) + QLatin1Char('|') + path;
}

ProductImageCache::State ProductImageCache::request(const QString& path, int width, QPixmap* pixmap)
{
    // A blank path fails at once and is not recorded in failed_.
    if (path.trimmed().isEmpty()) return State::failed;
    const QString key = keyOf(path, width);
    QPixmap found;
    if (QPixmapCache::find(key, &found)) {
        if (pixmap) *pixmap = found;
        return State::ready;
    }
    // Failures are not retried until clear forgets them.
    if (failed_.contains(key)) return State::failed;
    // A key already loading starts no second load; the caller waits for ready.
    if (running_.contains(key)) return State::loading;
    running_.insert(key);
    if (isNetworkPath(path)) {
        QNetworkRequest request{QUrl(path)};
        // PreferCache serves the disk copy when present, even if it is stale.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = network_->get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply, key, path, width] {
            reply->deleteLater();
            // A failed download finishes with a null image, which marks the key failed.
            if (reply->error() != QNetworkReply::NoError) {
                finish(key, path, width, QImage());
                return;
            }
            decode(key, path, width, reply->readAll(), false);
        });
    } else {
        decode(key, path, width, QByteArray(), true);
    }
    return State::loading;
}

void ProductImageCache::decode(const QString& key, const QString& path, int width, QByteArray data, bool fromFile)
{
    // The bytes are moved into the worker; file reads also happen there, off the UI thread.
    quill::runOnWorker(pool_, [path, width, data = std::move(data), fromFile]() mutable {
        if (fromFile) {
            QImageReader reader(path);
            reader.setAutoTransform(true);
            return readScaled(reader, width);
        }
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        return readScaled(reader, width);
    }).then(quill::uiThread(), [alive = QPointer<ProductImageCache>(this), key, path, width](const QImage& image) {
        if (alive) alive->finish(key, path, width, image);
    });
}

void ProductImageCache::finish(const QString& key, const QString& path, int width, const QImage& image)
{
    running_.remove(key);
    if (image.isNull())
        failed_.insert(key);
    else
        QPixmapCache::insert(key, QPixmap::fromImage(image));
    // Emitted for failures too, so listeners must call request to learn the outcome.
    emit ready(path, width);
}

void ProductImageCache::clear()
{
    failed_.clear();
    // Empties the whole application-wide pixmap cache; running_ is kept, so loads in flight still
    // finish and store their result.
    QPixmapCache::clear();
}
