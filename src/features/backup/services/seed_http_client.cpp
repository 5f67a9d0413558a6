/*
 * Performs blocking HTTP GETs, each attempt with its own network manager and local event loop, so
 * it runs on a worker thread. `get` accepts only http and https, and retries transport failures,
 * 429 and 5xx with doubling pauses. Other statuses come back as answers rather than errors. The
 * cancel flag is checked before each attempt, every 100 ms during a transfer and every 50 ms
 * during pauses, and a raised flag throws TransferCancelled.
 */
#include "features/backup/services/seed_http_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

// Either `transportFailed` with `error` set, or an `answer` holding the server's status, body and
// lower-cased headers.
struct Attempt
{
    bool transportFailed = false;
    QString error;
    SeedHttpClient::Answer answer;
};

Attempt fetchOnce(const QUrl& url, const SeedHttpClient::Options& options)
{
    Attempt attempt;
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // The transfer aborts when no data arrives for `timeoutMs`, not after a fixed total time.
    request.setTransferTimeout(options.timeoutMs);
    // Redirects are followed except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    for (const auto& [name, value] : options.headers) request.setRawHeader(name, value);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    bool tooLarge = false;
    QTimer cancelWatch;
    cancelWatch.setInterval(100);
    // With the reply as context, an abort ends the reply, which emits finished and quits the loop.
    QObject::connect(&cancelWatch, &QTimer::timeout, reply, [&] {
        if (isCancelled(options.cancel)) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
        // The cap is checked against bytes actually received, so a server that announces no length
        // is still stopped.
        if (received > options.maxBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        if (options.onBytes) options.onBytes(received, total);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    cancelWatch.start();
    // If the reply has already finished, its finished signal has already fired and exec would
    // never return.
    if (!reply->isFinished()) loop.exec();
    cancelWatch.stop();

    // Cancellation wins over any result, even a complete one.
    if (isCancelled(options.cancel)) {
        delete reply;
        throw TransferCancelled();
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (tooLarge) {
        attempt.transportFailed = true;
        attempt.error = QStringLiteral("The file is larger than %1 bytes").arg(options.maxBytes);
    } else if (status.isValid() && status.toInt() > 0) {
        attempt.answer.status = status.toInt();
        attempt.answer.body = reply->readAll();
        // Names are lower-cased so callers can look up "content-range" whatever case the server
        // used.
        for (const auto& [name, value] : reply->rawHeaderPairs()) attempt.answer.headers.insert(name.toLower(), value);
    } else {
        attempt.transportFailed = true;
        attempt.error = reply->errorString();
    }
    delete reply;
    return attempt;
}

void pause(int ms, const CancelFlag& cancel)
{
    // Waits in 50 ms steps, so the pause is rounded up to a multiple of 50 ms.
    for (int waited = 0; waited < ms; waited += 50) {
        if (isCancelled(cancel)) throw TransferCancelled();
        QThread::msleep(50);
    }
}

}  // namespace

SeedHttpClient::Answer SeedHttpClient::get(const QString& url, const Options& options)
{
    const QUrl address(url);
    if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")))
        throw std::runtime_error(QStringLiteral("Invalid address: %1").arg(url).toStdString());
    const int attempts = qMax(1, options.attempts);
    QString lastError;
    for (int n = 1; n <= attempts; ++n) {
        if (isCancelled(options.cancel)) throw TransferCancelled();
        Attempt attempt = fetchOnce(address, options);
        const int status = attempt.answer.status;
        const bool retryable = attempt.transportFailed || status == 429 || status >= 500;
        if (!retryable || n == attempts) {
            if (attempt.transportFailed)
                throw std::runtime_error(QStringLiteral("%1 (%2)").arg(attempt.error, url).toStdString());
            return attempt.answer;
        }
        lastError = attempt.error;
        // Pauses grow 300, 600, 1200 ms after attempts 1, 2, 3; the last attempt never pauses,
        // because it always returns or throws above.
        pause(300 * (1 << (n - 1)), options.cancel);
    }
    throw std::runtime_error(lastError.toStdString());
}
