#pragma once

#include "features/backup/services/seed_http_client.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class PgConnection;

// The outcome of one seed import.
struct SeedResult
{
    bool success = false;
    QString message;
    qint64 durationMs = 0;
    int executed = 0;
    int failed = 0;
    bool cancelled = false;

    // "SeedResult(true, "…", 3s, exec: 10, failed: 0)", for diagnostics.
    QString toString() const;
};

// Fills the store database with a ready-made product catalogue published as
// a SQL file. The file is downloaded, checked (size and checksum when they
// are known, the end marker when asked), repaired (unescaped apostrophes,
// impossible date casts), its positional inserts are rewritten into this
// schema's columns, and only catalogue statements run, one by one, inside
// one transaction on a connection of its own: a failed or cancelled import
// changes nothing. Products that had no warehouse rows get their opening
// stock in the main warehouse. Never throws.
class QuillSeedImporter
{
public:
    static inline const QString kDoneMarker = QStringLiteral("__QUILLMARK_SEED_DONE__");

    struct Options
    {
        bool requireDoneMarker = true;
        // What the catalogue announced for the file; checked before anything runs.
        std::optional<qint64> expectedSize;
        QString expectedSha256;
        CancelFlag cancel;
        // Bytes of the download, then statements run out of the total.
        std::function<void(qint64 done, qint64 total)> onCount;
    };

    // Blocking: call it on a worker. `onProgress` receives "downloading",
    // "executing", "cleaning_up" and "done", each before its stage.
    static SeedResult run(const std::function<void(const QString&)>& onProgress, const QString& url,
                          const Options& options);
    static SeedResult run(const std::function<void(const QString&)>& onProgress, const QString& url)
    {
        return run(onProgress, url, Options());
    }

    // "quillmark_<last segment>" in the temporary folder, or
    // "quillmark_quillmark_seed_tmp.sql" when the segment is not a plain
    // ".sql" file name.
    static QString temporaryPath(const QString& url);

    // Runs the text of a seed file on `connection`, in one transaction.
    static SeedResult executeText(PgConnection& connection, const QString& text, const Options& options);
};

// The text steps of the importer, kept apart for their tests.
namespace seedsql {

QStringList splitStatements(const QString& text);
// Drops every line that begins with "--" after leading white space; trimmed.
QString removeCommentLines(const QString& statement);
QString repairUnescapedQuotes(const QString& text);
bool isLikelyApostrophe(const QString& text, qsizetype quoteIndex);
QString sanitizeDateLiterals(const QString& text);
bool isValidDateLiteral(const QString& text);
QList<std::optional<QString>> parseValueList(const QString& list);

// A positional single-row insert into categories or products: the rewritten
// statement, an empty text when it must be skipped, or nothing when the
// statement is not such an insert.
std::optional<QString> adaptPositionalInsert(const QString& statement);
QString rewriteCategoryInsert(const QList<std::optional<QString>>& values);
QString rewriteProductInsert(const QList<std::optional<QString>>& values);

// Whether a seed file's statement may run: catalogue inserts that leave
// existing rows alone, the import's own temporary table, run-time settings
// and counter settings. Empty when it may, else the reason.
QString refusal(const QString& statement);

QString sqlLiteral(const QString& text);
QString sqlNum(const std::optional<QString>& value, const QString& fallback = QStringLiteral("0"));
QString sqlBool(const std::optional<QString>& value, bool defaultTrue = false);
QString sqlDate(const std::optional<QString>& value);

}  // namespace seedsql
