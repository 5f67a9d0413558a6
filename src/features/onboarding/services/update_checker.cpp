/*
 * Checks a JSON version document for a newer app release. fetchVersionData retries askOnce, a
 * single blocking request that sorts the reply into answer, bad status, socket error, timeout or
 * other. fetchLatestAppUpdate caches a newer release for an hour in shared, mutex-guarded state,
 * and shouldNotifyForAppUpdate uses that state to report each new version once. The version
 * helpers compare the first three dot-separated numbers with the running version.
 */
#include "features/onboarding/services/update_checker.h"

#include "core/config/installation_settings.h"

#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

// There are at most two attempts; the pause before the second is kRetryPauseMs times the attempt
// number, which is 500 ms after the first.
constexpr int kTries = 2;
constexpr int kHeadTimeoutMs = 8000;
constexpr int kRetryPauseMs = 500;
// A cached release is reused for 3600 seconds from the last check.
constexpr qint64 kCacheSeconds = 3600;

// One instance is shared by every caller on any thread, and each access takes the mutex.
struct UpdateState
{
    QMutex mutex;
    std::optional<AppUpdateInfo> cached;
    QDateTime lastCheck;
    std::optional<QString> lastNotified;
};

UpdateState& state()
{
    static UpdateState s;
    return s;
}

struct TryOutcome
{
    // The kind starts as Other and changes only in the branches of askOnce that recognise a case.
    // Other carries error text; BadStatus and Timeout leave it empty.
    enum Kind { Answer, BadStatus, Socket, Timeout, Other } kind = Other;
    QVariantMap data;
    QString error;
};

// These failures mean the network or host is unreachable, and fetchVersionData gives up on them
// without retrying.
bool isSocketError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

// Blocks the calling thread in a local event loop until the reply finishes or the head times out.
TryOutcome askOnce(const QUrl& url)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("User-Agent", "Quillmark-App/" + currentAppVersion().toUtf8());
    request.setRawHeader("Cache-Control", "no-cache");
    QNetworkReply* reply = manager.get(request);

    // The limit holds until the head of the answer has arrived.
    QEventLoop loop;
    QTimer headTimer;
    headTimer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&headTimer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &headTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    headTimer.start(kHeadTimeoutMs);
    // The loop is skipped when the reply has already finished, since no quit would come.
    if (!reply->isFinished()) loop.exec();
    headTimer.stop();

    TryOutcome outcome;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A timeout takes precedence over any status, so an aborted reply is never parsed.
    if (timedOut || reply->error() == QNetworkReply::TimeoutError) {
        outcome.kind = TryOutcome::Timeout;
    } else if (status.isValid() && status.toInt() != 0) {
        if (status.toInt() != 200) {
            outcome.kind = TryOutcome::BadStatus;
        } else {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll(), &error);
            const QJsonObject object = doc.object();
            // Malformed JSON or a top-level array becomes Other with a FormatException message.
            if (error.error != QJsonParseError::NoError || !doc.isObject()) {
                outcome.error = QStringLiteral("FormatException: ") + error.errorString();
            } else {
                // Each of the three keys must hold a string. The first that does not ends the loop
                // with an error, and the kind stays Other.
                for (const char* key : {"version", "download_url", "changelog"}) {
                    const QJsonValue v = object.value(QLatin1String(key));
                    if (!v.isString()) {
                        outcome.error = QStringLiteral("\"%1\" is missing or not a text").arg(QLatin1String(key));
                        break;
                    }
                    outcome.data.insert(QLatin1String(key), v.toString());
                }
                if (outcome.error.isEmpty()) outcome.kind = TryOutcome::Answer;
            }
        }
    } else if (isSocketError(reply->error())) {
        outcome.kind = TryOutcome::Socket;
    } else {
        // Any remaining error carries Qt's error text, which fetchVersionData logs.
        outcome.error = reply->errorString();
    }
    return outcome;
}

}  // namespace

AppUpdateInfo AppUpdateInfo::fromMap(const QVariantMap& map)
{
    return {map.value(QStringLiteral("version")).toString(), map.value(QStringLiteral("download_url")).toString(),
            map.value(QStringLiteral("changelog")).toString()};
}

QVariantMap AppUpdateInfo::toMap() const
{
    return {{QStringLiteral("version"), version},
            {QStringLiteral("download_url"), downloadUrl},
            {QStringLiteral("changelog"), changelog}};
}

QString currentAppVersion()
{
    return QStringLiteral(QUILL_APP_VERSION);
}

QString appUpdateDocumentUrl()
{
    QString address = InstallationSettings::instance().updateCheckUrl().trimmed();
    if (address.isEmpty()) return QString();
    // An address that already names version.json is used as is. A folder address gains a slash if
    // needed, so both ".../updates" and ".../updates/" give ".../updates/version.json".
    if (QUrl(address).fileName() == QLatin1String("version.json")) return address;
    if (!address.endsWith(QLatin1Char('/'))) address += QLatin1Char('/');
    return address + QStringLiteral("version.json");
}

std::optional<QVariantMap> fetchVersionData()
{
    const QString address = appUpdateDocumentUrl();
    // With no configured address there is no check at all.
    if (address.isEmpty()) return std::nullopt;
    const QUrl url(address);
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        const TryOutcome outcome = askOnce(url);
        switch (outcome.kind) {
        case TryOutcome::Answer:
            return outcome.data;
        // A missing connection is not retried.
        case TryOutcome::Socket:
            qDebug().noquote() << "No internet connection for update check";
            return std::nullopt;
        case TryOutcome::Timeout:
            qDebug().noquote() << QStringLiteral("Update check timeout (attempt %1/%2)").arg(QString::number(attempt), QString::number(kTries));
            break;
        case TryOutcome::Other:
            qDebug().noquote() << QStringLiteral("Update check error (attempt %1): %2").arg(QString::number(attempt), outcome.error);
            break;
        case TryOutcome::BadStatus:
            // A non-200 status is retried without a log line.
            break;
        }
        // There is no pause after the last attempt.
        if (attempt < kTries) QThread::msleep(kRetryPauseMs * attempt);
    }
    return std::nullopt;
}

std::optional<AppUpdateInfo> fetchLatestAppUpdate(bool forceRefresh)
{
    UpdateState& s = state();
    if (!forceRefresh) {
        QMutexLocker lock(&s.mutex);
        // The cache is used only while it holds a release and is younger than kCacheSeconds; a
        // forced refresh always asks the server.
        if (s.cached && s.lastCheck.isValid() && s.lastCheck.secsTo(QDateTime::currentDateTime()) < kCacheSeconds)
            return s.cached;
    }
    const std::optional<QVariantMap> data = fetchVersionData();
    QMutexLocker lock(&s.mutex);
    // lastCheck moves even when the request failed, and in that case the earlier cached release,
    // if any, is returned.
    s.lastCheck = QDateTime::currentDateTime();
    if (!data) return s.cached;
    const AppUpdateInfo info = AppUpdateInfo::fromMap(*data);
    // A version equal to or older than the running one clears the cache, so no update is offered.
    if (!isNewerAppVersion(info.version)) {
        s.cached.reset();
        return std::nullopt;
    }
    s.cached = info;
    return info;
}

bool shouldNotifyForAppUpdate()
{
    const std::optional<AppUpdateInfo> release = fetchLatestAppUpdate(true);
    UpdateState& s = state();
    QMutexLocker lock(&s.mutex);
    if (!release) {
        s.lastNotified.reset();
        return false;
    }
    // Each version is reported once. Finding the same release again returns false, while a newer
    // one, or the same one after a check that found none, returns true.
    if (s.lastNotified != release->version) {
        s.lastNotified = release->version;
        return true;
    }
    return false;
}

std::optional<AppUpdateInfo> cachedAppUpdate()
{
    UpdateState& s = state();
    QMutexLocker lock(&s.mutex);
    return s.cached;
}

QList<int> parseAppVersion(const QString& text)
{
    QString t = text.trimmed().toLower();
    // A leading "v" is dropped, so "v1.2" parses as [1, 2, 0].
    if (t.startsWith(QLatin1Char('v'))) t.remove(0, 1);
    QList<int> numbers;
    for (const QString& part : t.split(QLatin1Char('.'))) {
        bool ok = false;
        const int n = part.toInt(&ok, 10);
        // A part that is not a plain number counts as 0, so "1.2.3-beta" gives [1, 2, 0].
        numbers << (ok ? n : 0);
    }
    while (numbers.size() < 3) numbers << 0;
    return numbers;
}

int compareAppVersions(const QString& version)
{
    const QList<int> announced = parseAppVersion(version);
    const QList<int> running = parseAppVersion(currentAppVersion());
    for (int n = 0; n < 3; ++n) {
        if (announced[n] > running[n]) return 1;
        if (announced[n] < running[n]) return -1;
    }
    return 0;
}

bool isNewerAppVersion(const QString& version)
{
    return compareAppVersions(version) > 0;
}

QString shapeChangelog(const QString& changelog)
{
    // Blank text is returned unchanged.
    if (changelog.trimmed().isEmpty()) return changelog;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = changelog.split(lineBreak);
    // A single line is prefixed as is, without trimming. With several lines, blank ones are
    // dropped and the rest trimmed, so "a\n\n b" becomes "• a\n• b".
    if (lines.size() == 1) return QStringLiteral("• ") + changelog;
    QStringList shaped;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty()) shaped << QStringLiteral("• ") + line.trimmed();
    return shaped.join(QLatin1Char('\n'));
}

// Clears all three parts of the shared state under the lock, so the next check starts with no
// cache and no notified version.
void resetAppUpdateStateForTesting()
{
    UpdateState& s = state();
    QMutexLocker lock(&s.mutex);
    s.cached.reset();
    s.lastCheck = QDateTime();
    s.lastNotified.reset();
}
