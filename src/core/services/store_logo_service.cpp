/*
 * Keeps the store logo as one file in the application support folder and returns its path.
 * resolveFile fills that file from a network address, downloading only when the source marker does
 * not already name it, or by copying a local file once. persist replaces the file with a picked
 * image, and remove deletes it with its marker. Downloads run a nested event loop with a
 * single-shot timer, so a call blocks its thread until the reply finishes or the timer aborts it.
 */
#include "core/services/store_logo_service.h"

#include "core/platform/platform_paths.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <stdexcept>

namespace {

constexpr int kDownloadTimeoutMs = 30000;

// A logo path that names something: trimmed, neither blank nor "null".
QString presentPath(const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("null")) return QString();
    return trimmed;
}

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

QString readMarker(const QString& path)
{
    QFile file(path);
    // A missing or unreadable marker reads as the empty text, which never equals an address, so
    // the logo is downloaded.
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

void writeFile(const QString& path, const QByteArray& data)
{
    // QSaveFile replaces the target only on commit. A short or failed write leaves the previous
    // file intact and throws with the file's error text.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        fail(QStringLiteral("Failed to write %1: %2").arg(path, file.errorString()));
}

}  // namespace

QString StoreLogoService::canonicalPath()
{
    return QDir(PlatformPaths::applicationSupportDir()).filePath(QStringLiteral("store_logo.png"));
}

QString StoreLogoService::sourceMarkerPath()
{
    return canonicalPath() + QStringLiteral(".source");
}

bool StoreLogoService::isNetworkPath(const QString& path)
{
    const QString trimmed = path.trimmed();
    return trimmed.startsWith(QLatin1String("http://")) || trimmed.startsWith(QLatin1String("https://"));
}

QString StoreLogoService::resolveFile(const QString& logoPath)
{
    const QString canonical = canonicalPath();
    if (isNetworkPath(logoPath)) {
        downloadIfNeeded(logoPath.trimmed(), canonical);
        // The returned file may be an earlier download when this request brought no usable body.
        return QFileInfo::exists(canonical) ? canonical : QString();
    }
    // A local logo already present is kept; the given path is copied only when no local logo
    // exists yet, so a different path does not replace it.
    if (QFileInfo::exists(canonical)) return canonical;
    const QString local = presentPath(logoPath);
    if (local.isEmpty() || !QFileInfo(local).isFile()) return QString();
    if (!QFile::copy(local, canonical)) fail(QStringLiteral("Failed to copy the logo %1").arg(local));
    return canonical;
}

QString StoreLogoService::persist(const QString& pickedFile)
{
    const QString canonical = canonicalPath();
    if (QFileInfo(pickedFile).absoluteFilePath() == QFileInfo(canonical).absoluteFilePath()) return canonical;
    if (!QFileInfo(pickedFile).isFile()) fail(QStringLiteral("Logo file not found: %1").arg(pickedFile));
    // QFile::copy does not overwrite, hence the staging copy and the removal of the old logo
    // before the rename. A failed copy leaves the current logo untouched.
    const QString staging = canonical + QStringLiteral(".new");
    QFile::remove(staging);
    if (!QFile::copy(pickedFile, staging)) fail(QStringLiteral("Failed to copy the logo %1").arg(pickedFile));
    QFile::remove(canonical);
    if (!QFile::rename(staging, canonical)) {
        QFile::remove(staging);
        fail(QStringLiteral("Failed to store the logo at %1").arg(canonical));
    }
    return canonical;
}

void StoreLogoService::remove(const QString& logoPath)
{
    const QString canonical = canonicalPath();
    if (QFileInfo::exists(canonical)) QFile::remove(canonical);
    if (QFileInfo::exists(sourceMarkerPath())) QFile::remove(sourceMarkerPath());
    const QString local = presentPath(logoPath);
    // Network paths and blank or "null" paths leave nothing further to delete.
    if (!local.isEmpty() && !isNetworkPath(local) && QFileInfo(local).isFile()) QFile::remove(local);
}

void StoreLogoService::downloadIfNeeded(const QString& address, const QString& canonical)
{
    const QString marker = canonical + QStringLiteral(".source");
    // With store_logo.png present and its marker holding the same trimmed address, no request is
    // made; any other address downloads again.
    if (QFileInfo::exists(canonical) && readMarker(marker) == address) return;

    // The manager owns the reply, so both are destroyed when the function returns.
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(address)};
    // Redirects are followed, except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(kDownloadTimeoutMs);
    // A reply that has already finished cannot quit a loop started afterwards, so the loop is
    // skipped then.
    if (!reply->isFinished()) loop.exec();
    timer.stop();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();

    if (timedOut) fail(QStringLiteral("Logo download timed out: %1").arg(address));
    // Status 0 with an error means no HTTP response arrived, and that throws. An HTTP error status
    // or an empty body returns quietly and keeps any existing logo.
    if (status == 0 && error != QNetworkReply::NoError)
        fail(QStringLiteral("Logo download failed: %1").arg(errorText));
    if (status != 200 || body.isEmpty()) return;
    writeFile(canonical, body);
    // The marker is written after the logo. If writing the marker fails, the next call sees a
    // mismatch and downloads again.
    writeFile(marker, address.toUtf8());
}
