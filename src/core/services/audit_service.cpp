/*
 * Keeps the audit trail as a JSON Lines file. log captures the current actor under a mutex, then
 * queues the building, appending and trimming of one entry onto a single-thread pool; loadEntries
 * reads the file back on that same pool, so reads and writes run one at a time in the order they
 * were queued. Entries are serialised by a hand-written JSON writer that keeps the chosen field
 * order and writes either compact or two-space indented output. Reading skips unparsable lines
 * with a warning, while fromMap rejects values of the wrong type. The Markdown export and display
 * helpers are static and touch no file.
 */
#include "core/services/audit_service.h"

#include "core/constants/store_details.h"
#include "core/helpers/value_helpers.h"
#include "core/platform/platform_paths.h"
#include "core/services/error_logger.h"
#include "core/models/user.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutexLocker>
#include <QPromise>
#include <QSaveFile>
#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

// The file name only; filePath joins it to the documents folder.
const QString kFileName = QStringLiteral("audit_log.jsonl");

QString isoLocal(const QDateTime& time)
{
    // The C locale fixes digits and separators whatever the user's locale; the text carries
    // milliseconds but no offset, so fromMap reads it back as local time.
    return QLocale::c().toString(time.toLocalTime(), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

// A JSON scalar (string, number, bool, null) exactly as Qt writes it.
QByteArray jsonScalar(const QJsonValue& value)
{
    // QJsonDocument serialises only arrays and objects, so the value is wrapped in a one-element
    // array and the brackets are cut off: abc becomes ["abc"] and then "abc".
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

// Qt sorts object keys and knows only compact or four-space output; the
// audit file and the exports need their own key order and two spaces.
void writeJson(QByteArray& out, const QJsonValue& value, int indent, int level)
{
    // A negative indent means compact output, with no newlines or spaces added.
    const auto newline = [&](int depth) {
        if (indent < 0) return;
        out += '\n';
        out += QByteArray(depth * indent, ' ');
    };
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // Empty containers are written as {} or [] with nothing inside, even when indenting.
        if (object.isEmpty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        // QJsonObject iterates its keys in sorted order, so objects written here come out sorted
        // by key.
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!first) out += ',';
            first = false;
            newline(level + 1);
            out += jsonScalar(it.key());
            out += indent < 0 ? ":" : ": ";
            writeJson(out, it.value(), indent, level + 1);
        }
        // The closing brace goes back to the parent's indentation level.
        newline(level);
        out += '}';
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out += "[]";
            return;
        }
        out += '[';
        for (qsizetype n = 0; n < array.size(); ++n) {
            if (n > 0) out += ',';
            newline(level + 1);
            writeJson(out, array.at(n), indent, level + 1);
        }
        newline(level);
        out += ']';
    } else {
        out += jsonScalar(value);
    }
}

QByteArray toJson(const QJsonValue& value, int indent)
{
    QByteArray out;
    writeJson(out, value, indent, 0);
    return out;
}

// A missing key and a null value count alike, so an explicit JSON null takes the same path as an
// omitted field.
bool absent(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

QString textField(const QVariantMap& map, const QString& key, const QString& fallback = QString())
{
    const QVariant value = map.value(key);
    if (absent(value)) return fallback;
    // Only a real string is accepted; a number in a text field throws rather than being converted.
    if (value.typeId() != QMetaType::QString) throw std::invalid_argument(key.toStdString() + " is not a text");
    return value.toString();
}

std::optional<qint64> integerField(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (absent(value)) return std::nullopt;
    // Values that the helper accepts as integers are read through toLongLong.
    if (quill::isInteger(value)) return value.toLongLong();
    // A double with a whole value, such as 7.0, is accepted as 7; 7.5, NaN or infinity throws.
    if (value.typeId() == QMetaType::Double) {
        const double number = value.toDouble();
        if (std::isfinite(number) && std::floor(number) == number) return static_cast<qint64>(number);
    }
    throw std::invalid_argument(key.toStdString() + " is not an integer");
}

qint64 microsecondsNow()
{
    using namespace std::chrono;
    // Wall-clock microseconds since the Unix epoch, used as the entry id.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

QList<QByteArray> splitLines(const QByteArray& data)
{
    QList<QByteArray> lines = data.split('\n');
    // A file ending in a newline would otherwise leave an empty last element; only that one is
    // removed, and blank lines elsewhere stay for the caller to skip.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

}  // namespace

QVariantMap AuditLogEntry::toMap() const
{
    // actorId becomes an invalid QVariant when absent and createdAt ISO text, the forms that
    // fromMap reads back.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("action"), action},
        {QStringLiteral("entityType"), entityType},
        {QStringLiteral("entityId"), entityId},
        {QStringLiteral("description"), description},
        {QStringLiteral("actorName"), actorName},
        {QStringLiteral("actorId"), actorId ? QVariant(*actorId) : QVariant()},
        {QStringLiteral("createdAt"), isoLocal(createdAt)},
        {QStringLiteral("details"), details},
    };
}

AuditLogEntry AuditLogEntry::fromMap(const QVariantMap& map)
{
    AuditLogEntry entry;
    entry.id = textField(map, QStringLiteral("id"));
    entry.action = textField(map, QStringLiteral("action"));
    entry.entityType = textField(map, QStringLiteral("entityType"));
    entry.entityId = textField(map, QStringLiteral("entityId"));
    entry.description = textField(map, QStringLiteral("description"));
    // A missing actor name falls back to System, matching the field's default; the other text
    // fields fall back to empty.
    entry.actorName = textField(map, QStringLiteral("actorName"), QStringLiteral("System"));
    entry.actorId = integerField(map, QStringLiteral("actorId"));

    const QVariant created = map.value(QStringLiteral("createdAt"));
    if (!absent(created) && created.typeId() != QMetaType::QString)
        throw std::invalid_argument("createdAt is not a text");
    // An absent or unparsable createdAt does not throw: the entry is still loaded, stamped with
    // the time it was read.
    const QDateTime parsed = absent(created) ? QDateTime()
                                             : QDateTime::fromString(created.toString(), Qt::ISODateWithMs);
    entry.createdAt = parsed.isValid() ? parsed.toLocalTime() : QDateTime::currentDateTime();

    const QVariant details = map.value(QStringLiteral("details"));
    if (!absent(details)) {
        // details must be an object; an array or a string here throws.
        if (details.typeId() != QMetaType::QVariantMap) throw std::invalid_argument("details is not an object");
        entry.details = details.toMap();
    }
    return entry;
}

QByteArray AuditLogEntry::toJsonLine() const
{
    // A list of pairs rather than a QJsonObject, so the top-level keys keep this order in the
    // file; the nested details object is still written sorted by key.
    const QList<std::pair<QString, QJsonValue>> fields = {
        {QStringLiteral("id"), id},
        {QStringLiteral("action"), action},
        {QStringLiteral("entityType"), entityType},
        {QStringLiteral("entityId"), entityId},
        {QStringLiteral("description"), description},
        {QStringLiteral("actorName"), actorName},
        {QStringLiteral("actorId"), actorId ? QJsonValue(*actorId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("createdAt"), isoLocal(createdAt)},
        {QStringLiteral("details"), QJsonObject::fromVariantMap(details)},
    };
    QByteArray line = "{";
    for (const auto& [key, value] : fields) {
        // A size above 1 means a field already follows the opening brace, so a comma is needed.
        if (line.size() > 1) line += ',';
        // Each value is written compact, with an indent of -1, keeping the whole entry on one
        // line.
        line += jsonScalar(key) + ':' + toJson(value, -1);
    }
    line += '}';
    return line;
}

AuditService& AuditService::instance()
{
    static AuditService service;
    return service;
}

AuditService::AuditService()
{
    // With one thread, the pool works as a serial queue: tasks run one at a time, in the order
    // they were started.
    worker_.setMaxThreadCount(1);
}

void AuditService::setCurrentUser(const std::optional<User>& user)
{
    Actor next;
    if (user) {
        // The username comes first, then the email, then System when both are empty; the id is
        // kept even when the name falls back.
        next.name = !user->username.isEmpty() ? user->username
                    : !user->email.isEmpty()  ? user->email
                                              : QStringLiteral("System");
        next.id = user->id;
    }
    // The lock guards only the swap, so the name is worked out outside it.
    QMutexLocker locker(&actorLock_);
    actor_ = next;
}

AuditService::Actor AuditService::actor() const
{
    QMutexLocker locker(&actorLock_);
    return actor_;
}

QFuture<void> AuditService::log(const QString& action, const QString& description, const QString& entityId,
                                const QString& entityType, const QVariantMap& details)
{
    // The actor is read now, on the calling thread, so a later setCurrentUser cannot change whom
    // this entry is attributed to.
    const Actor who = actor();
    // Shared so that the queued lambda's copy and this function reach the same promise.
    auto done = std::make_shared<QPromise<void>>();
    QFuture<void> future = done->future();
    done->start();
    // A bare promise, not QtConcurrent::run: waiting on a QtConcurrent future
    // may run its task on the waiting thread, out of turn.
    worker_.start([=] {
        // Errors derived from std::exception are logged as warnings with a stack trace rather than
        // passed to the caller through the future.
        try {
            const QString path = ensureFile();
            AuditLogEntry entry;
            entry.id = QString::number(microsecondsNow());
            entry.action = action;
            entry.entityType = entityType;
            entry.entityId = entityId;
            entry.description = description;
            entry.actorName = who.name;
            entry.actorId = who.id;
            entry.createdAt = QDateTime::currentDateTime();
            entry.details = details;
            append(entry, path);
            // Trimming after each append keeps at most maxEntries lines: the 501st entry pushes
            // out the oldest one.
            trimFileIfNeeded(path);
        } catch (const std::exception& error) {
            qWarning().noquote() << QStringLiteral("AuditService.log failed: ") + QString::fromUtf8(error.what())
                                        + QLatin1Char('\n') + ErrorLogger::currentStackTrace();
        }
        // Reached after success and after a caught error, so a waiting caller is released either
        // way.
        done->finish();
    });
    return future;
}

QFuture<QList<AuditLogEntry>> AuditService::loadEntries()
{
    auto promise = std::make_shared<QPromise<QList<AuditLogEntry>>>();
    QFuture<QList<AuditLogEntry>> future = promise->future();
    promise->start();
    worker_.start([promise] {
        try {
            promise->addResult(readEntries());
        } catch (...) {
            // Any exception, std or not, is stored in the future and rethrown to whoever reads its
            // result.
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

QString AuditService::filePath()
{
    return PlatformPaths::documentsDir() + QLatin1Char('/') + kFileName;
}

QString AuditService::ensureFile()
{
    const QString path = filePath();
    // Creates the documents folder when needed; the result is not checked, so a failure shows up
    // when the file is opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!QFile::exists(path)) {
        QFile file(path);
        // Append mode creates an empty file without truncating one that appeared in the meantime.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            throw std::runtime_error("Cannot create " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    return path;
}

void AuditService::append(const AuditLogEntry& entry, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw std::runtime_error("Cannot open " + path.toStdString() + ": " + file.errorString().toStdString());
    const QByteArray line = entry.toJsonLine() + '\n';
    // A short write or a failed flush throws, and log turns that into a warning.
    if (file.write(line) != line.size() || !file.flush())
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

void AuditService::trimFileIfNeeded(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    // The whole file is read into memory, at most about maxEntries lines plus the one just added.
    QList<QByteArray> lines = splitLines(file.readAll());
    file.close();
    // At 500 lines or fewer the file is left untouched.
    if (lines.size() <= maxEntries) return;

    lines = lines.mid(lines.size() - maxEntries);
    // Written aside and swapped in, so that a crash mid-write cannot leave
    // a truncated trail behind.
    QSaveFile out(path);
    // The trailing newline restores the one-entry-per-line form that append and splitLines expect.
    if (!out.open(QIODevice::WriteOnly) || out.write(lines.join('\n') + '\n') < 0 || !out.commit())
        throw std::runtime_error("Cannot rewrite " + path.toStdString() + ": " + out.errorString().toStdString());
}

QList<AuditLogEntry> AuditService::readEntries()
{
    // ensureFile creates an empty file when none exists, so a first read gives no entries instead
    // of an error.
    const QString path = ensureFile();
    if (!QFile::exists(path)) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + path.toStdString() + ": " + file.errorString().toStdString());

    QList<AuditLogEntry> entries;
    for (const QByteArray& raw : splitLines(file.readAll())) {
        // Trimming also drops a carriage return left by CRLF line endings.
        const QByteArray line = raw.trimmed();
        if (line.isEmpty()) continue;
        QString problem;
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            problem = parseError.errorString();
        } else if (!document.isObject()) {
            problem = QStringLiteral("not a JSON object");
        } else {
            try {
                // Prepending reverses the file order, so the last entry appended comes first.
                entries.prepend(AuditLogEntry::fromMap(document.object().toVariantMap()));
            } catch (const std::invalid_argument& error) {
                problem = QString::fromUtf8(error.what());
            }
        }
        if (!problem.isEmpty())
            qWarning().noquote() << QStringLiteral("AuditService: skipped malformed audit line: ") + problem;
    }
    return entries;
}

QString AuditService::displayTime(const QDateTime& time)
{
    // The bullet is literal text, and MMM gives the C locale's English month abbreviations.
    return QLocale::c().toString(time.toLocalTime(), QStringLiteral("dd MMM yyyy • HH:mm"));
}

QString AuditService::detailsJson(const QVariantMap& details)
{
    // An indent of 2 gives two-space nesting, and an empty map gives {}.
    return QString::fromUtf8(toJson(QJsonObject::fromVariantMap(details), 2));
}

QString AuditService::exportToMarkdown(const QList<AuditLogEntry>& entries)
{
    QString text;
    // Each call appends its text and one newline; with no argument it adds a blank line.
    const auto line = [&text](const QString& content = QString()) { text += content + QLatin1Char('\n'); };
    line(QStringLiteral("# Quillmark Audit Trail"));
    line();
    line(QStringLiteral("- **Exported:** ") + displayTime(QDateTime::currentDateTime()));
    line(QStringLiteral("- **Store:** ") + StoreDetails::current().storeName);
    line(QStringLiteral("- **Entries:** ") + QString::number(entries.size()));
    line();
    line(QStringLiteral("---"));
    line();
    // With no entries, the placeholder is returned with its trailing newline, unlike the non-empty
    // case.
    if (entries.isEmpty()) {
        line(QStringLiteral("_No audit entries._"));
        return text;
    }
    for (const AuditLogEntry& entry : entries) {
        line(QStringLiteral("## ") + entry.action + QStringLiteral(" — ") + entry.entityType);
        line();
        line(QStringLiteral("- **Date:** ") + displayTime(entry.createdAt));
        line(QStringLiteral("- **Actor:** ") + entry.actorName);
        line(QStringLiteral("- **Entity ID:** ") + entry.entityId);
        line(QStringLiteral("- **Description:** ") + entry.description);
        line();
        line(QStringLiteral("```json"));
        line(detailsJson(entry.details));
        line(QStringLiteral("```"));
        line();
        line(QStringLiteral("---"));
        line();
    }
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    return text;
}

QString AuditService::defaultExportBaseName()
{
    // The C locale and a format without colons give the same digits on every system and a name
    // usable on Windows.
    return QStringLiteral("audit_trail_")
           + QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyyMMdd_HHmmss"));
}
