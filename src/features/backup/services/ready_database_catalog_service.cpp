/*
 * Builds the list of installable ready-made database files. Each entry, either a full http(s)
 * address or a bare name resolved against the configured folder, is reduced to a single ".sql"
 * file name and deduplicated without regard to case. Every surviving file is then probed over HTTP
 * in parallel on a local thread pool. A probe learns the size from a one-byte range request and
 * tries "<url>.sha256" for a checksum. Files whose probe fails are dropped, and the rest are
 * sorted by display name.
 */
#include "features/backup/services/ready_database_catalog_service.h"

#include "core/config/installation_settings.h"
#include "features/backup/services/seed_http_client.h"

#include <QDebug>
#include <QFuture>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent>
#include <algorithm>

namespace {

// Returns a copy of `file` with size and checksum filled in, or nullopt when the server answers
// anything but 200 or 206, or the request throws; a missing or unreadable checksum only leaves
// `sha256` empty.
std::optional<ReadyDatabaseFile> probe(const ReadyDatabaseFile& file)
{
    try {
        SeedHttpClient::Options options;
        options.timeoutMs = 15000;
        options.attempts = 3;
        // Asking for the first byte only makes a 206 answer carry the total in "content-range",
        // e.g. "bytes 0-0/52431" gives 52431, without downloading the file.
        options.headers = {{"Range", "bytes=0-0"}};
        const SeedHttpClient::Answer answer = SeedHttpClient::get(file.url, options);
        if (answer.status != 200 && answer.status != 206) return std::nullopt;
        ReadyDatabaseFile kept = file;
        kept.sizeBytes = ReadyDatabaseCatalogService::contentLength(answer.headers.value("content-range"),
                                                                    answer.headers.value("content-length"));
        // A server that ignored the range sent the whole file: its length is
        // the size.
        if (answer.status == 200 && !answer.headers.contains("content-range")) kept.sizeBytes = answer.body.size();
        SeedHttpClient::Options sumOptions;
        sumOptions.timeoutMs = 15000;
        sumOptions.attempts = 1;
        // A checksum body over 4096 bytes aborts the transfer and throws, which the inner catch
        // turns into "no checksum".
        sumOptions.maxBytes = 4096;
        try {
            const SeedHttpClient::Answer sum = SeedHttpClient::get(file.url + QStringLiteral(".sha256"), sumOptions);
            // Only 64 hex digits at the very start count, as in "<hash>  <name>" lines; the
            // capture is lower-cased so later comparisons ignore case.
            static const QRegularExpression hex(QStringLiteral("^\\s*([0-9a-fA-F]{64})\\b"));
            if (sum.status == 200)
                if (const QRegularExpressionMatch m = hex.match(QString::fromLatin1(sum.body)); m.hasMatch())
                    kept.sha256 = m.captured(1).toLower();
        } catch (const std::exception&) {
            // No checksum offered: the size stands for it.
        }
        return kept;
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("[ReadyDatabaseCatalog] reachability %1 failed: %2")
                                    .arg(file.url, QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

}  // namespace

// Removes ".sql" in any case, turns each run of "_" or "-" into one space and upper-cases the
// first letter of each word, leaving the other letters as they are: "MAKTABA_v2.SQL" gives
// "MAKTABA V2".
QString ReadyDatabaseFile::displayName() const
{
    QString base = name.trimmed();
    if (base.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive)) base.chop(4);
    static const QRegularExpression separators(QStringLiteral("[_-]+"));
    base.replace(separators, QStringLiteral(" "));
    QStringList words;
    // SkipEmptyParts means every word has at least one character, so `word[0]` always exists.
    for (QString word : base.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        word[0] = word.at(0).toUpper();
        words << word;
    }
    return words.join(QLatin1Char(' '));
}

// Function-local static: built on the first call and initialised only once, even when first calls
// arrive concurrently.
ReadyDatabaseCatalogService& ReadyDatabaseCatalogService::instance()
{
    static ReadyDatabaseCatalogService service;
    return service;
}

QStringList ReadyDatabaseCatalogService::catalogueFiles()
{
    return {QStringLiteral("alimentations.sql"), QStringLiteral("maktaba.sql"), QStringLiteral("quincaillerie.sql")};
}

QString ReadyDatabaseCatalogService::location()
{
    QString value = InstallationSettings::instance().value(kLocationKey).trimmed();
    if (!value.isEmpty() && !value.endsWith(QLatin1Char('/'))) value += QLatin1Char('/');
    return value;
}

std::optional<qint64> ReadyDatabaseCatalogService::contentLength(const QByteArray& contentRange,
                                                                 const QByteArray& contentLengthHeader)
{
    // Takes the digits after the last "/", as in "bytes 0-0/52431"; a "*" total does not match,
    // and a zero total falls through to "content-length".
    static const QRegularExpression total(QStringLiteral("/(\\d+)\\s*$"));
    if (const QRegularExpressionMatch m = total.match(QString::fromLatin1(contentRange)); m.hasMatch()) {
        const qint64 n = m.captured(1).toLongLong();
        if (n > 0) return n;
    }
    bool ok = false;
    const qint64 length = contentLengthHeader.trimmed().toLongLong(&ok);
    // Nullopt when the header is absent or not a number.
    if (ok) return length;
    return std::nullopt;
}

QList<ReadyDatabaseFile> ReadyDatabaseCatalogService::fetch() const
{
    return fetch(catalogueFiles(), location());
}

QList<ReadyDatabaseFile> ReadyDatabaseCatalogService::fetch(const QStringList& entries, const QString& location) const
{
    // Lower-cased name → file, in the order first seen.
    QList<QPair<QString, ReadyDatabaseFile>> files;
    for (const QString& raw : entries) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty()) continue;
        const bool isAddress = entry.startsWith(QLatin1String("http://")) || entry.startsWith(QLatin1String("https://"));
        QString name;
        // For addresses the name is the last path segment, without the query; an address ending in
        // "/" yields an empty name and uses the fallback below.
        if (isAddress) name = QUrl(entry).fileName(QUrl::FullyEncoded);
        if (name.isEmpty()) {
            // Fallback: the text after the last "/" (the whole entry when there is none), cut at
            // the first "?".
            name = entry.mid(entry.lastIndexOf(QLatin1Char('/')) + 1);
            name = name.left(name.indexOf(QLatin1Char('?')) < 0 ? name.size() : name.indexOf(QLatin1Char('?')));
        }
        // Decoding before the checks means an escaped "%2F" becomes "/" and is rejected like a
        // literal one.
        name = QUrl::fromPercentEncoding(name.toUtf8()).trimmed();
        // Only names ending in ".sql" that are a single segment with no ".." are kept; anything
        // else is skipped silently.
        if (!name.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive) || name.contains(QLatin1String(".."))
            || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
            continue;
        QString url;
        if (isAddress) url = entry;
        else if (!location.isEmpty()) url = QUrl(location).resolved(QUrl(QString::fromLatin1(QUrl::toPercentEncoding(name)))).toString();
        else continue;
        ReadyDatabaseFile file{name, url, std::nullopt, {}};
        const QString key = name.toLower();
        // A later duplicate replaces the earlier file's data but keeps the earlier position.
        auto it = std::find_if(files.begin(), files.end(), [&](const auto& e) { return e.first == key; });
        if (it != files.end()) it->second = file;
        else files.append({key, file});
    }

    // Every probe at once, on threads of their own (the caller is a worker
    // of the shared pool already); the step ends when all have answered.
    QThreadPool pool;
    // One thread per file so all probes run at once; qMax keeps the count at least 1 for an empty
    // list.
    pool.setMaxThreadCount(qMax(1, int(files.size())));
    QList<QFuture<std::optional<ReadyDatabaseFile>>> probes;
    for (const auto& entry : files) probes << QtConcurrent::run(&pool, [file = entry.second] { return probe(file); });
    QList<ReadyDatabaseFile> reachable;
    // `result()` blocks until each probe ends; reading in submission order keeps first-seen order
    // going into the sort.
    for (auto& future : probes)
        if (const std::optional<ReadyDatabaseFile> file = future.result()) reachable << *file;
    // Stable sorting keeps first-seen order among equal display names, such as "a_b.sql" and
    // "a-b.sql", which both show as "A B".
    std::stable_sort(reachable.begin(), reachable.end(), [](const ReadyDatabaseFile& a, const ReadyDatabaseFile& b) {
        return a.displayName().toLower() < b.displayName().toLower();
    });
    return reachable;
}
