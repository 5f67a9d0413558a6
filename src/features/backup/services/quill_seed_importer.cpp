/*
 * Downloads a ready-made catalogue SQL file, checks it and runs it in one transaction against the
 * database. run fetches the bytes, checks their size and SHA-256 when these are given, saves a
 * copy to a temporary file, decodes the checked bytes as UTF-8 and hands the text to executeText.
 * executeText doubles stray apostrophes, nulls badly shaped date casts and splits the text into
 * statements. It then rewrites positional inserts into categories and products as named-column
 * inserts and refuses every other statement that refusal does not allow. One failure rolls
 * everything back; on success completeCatalogue moves the id sequences and seeds warehouse stock
 * before the commit.
 */
#include "features/backup/services/quill_seed_importer.h"

#include "core/database/database_helper.h"
#include "core/database/pg_connection.h"
#include "core/platform/platform_paths.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>
#include <QUrl>

namespace seedsql {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Positions are one-based, like column numbers in a source row; an out-of-range position gives
// none, for example position 5 of a four-value list.
std::optional<QString> valueAt(const QList<std::optional<QString>>& values, int oneBased)
{
    if (oneBased < 1 || oneBased > values.size()) return std::nullopt;
    return values.at(oneBased - 1);
}

QString trimmedAt(const QList<std::optional<QString>>& values, int oneBased)
{
    const std::optional<QString> v = valueAt(values, oneBased);
    return v ? v->trimmed() : QString();
}

// Unlike trimmedAt, this keeps the value's spacing and turns none into an empty string.
QString writtenAt(const QList<std::optional<QString>>& values, int oneBased)
{
    return valueAt(values, oneBased).value_or(QString());
}

// For example, ' 12 ' reads as 12, while '12a' and none give none.
std::optional<qint64> readsAsInteger(const std::optional<QString>& value)
{
    if (!value) return std::nullopt;
    bool ok = false;
    const qint64 n = value->trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

// An empty value, or an unquoted NULL in any letter case, becomes none. A value wrapped in single
// quotes loses them and has its doubled quotes undone, so 'O''Neil' gives O'Neil; anything else,
// such as 3.5, is kept as written.
std::optional<QString> finishValue(const QString& raw)
{
    const QString v = raw.trimmed();
    if (v.isEmpty() || v.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) return std::nullopt;
    if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\''))) {
        QString inner = v.mid(1, v.size() - 2);
        inner.replace(QLatin1String("''"), QLatin1String("'"));
        return inner;
    }
    return v;
}

// The statement with the text of every single-quoted literal emptied, so
// that keywords are only looked for in the statement itself.
QString maskLiterals(const QString& text)
{
    // The quotes themselves are kept, so 'abc' DO becomes '' DO; a doubled quote inside a literal
    // is skipped as part of its text.
    QString out;
    out.reserve(text.size());
    bool inLiteral = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inLiteral) {
            if (c == QLatin1Char('\'')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\'')) {
                    ++i;
                    continue;
                }
                inLiteral = false;
                out += c;
            }
            continue;
        }
        if (c == QLatin1Char('\'')) inLiteral = true;
        out += c;
    }
    return out;
}

}  // namespace

// Splits on semicolons outside literals and -- comments; text inside those is kept whole, so a ';'
// in a string or a comment does not end a statement. Empty pieces are dropped, so "a;;b" gives a
// and b.
QStringList splitStatements(const QString& text)
{
    QStringList out;
    QString current;
    bool inLiteral = false;
    bool inComment = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        if (inComment) {
            current += c;
            if (c == QLatin1Char('\n')) inComment = false;
        } else if (inLiteral) {
            current += c;
            if (c == QLatin1Char('\'')) {
                if (next == QLatin1Char('\'')) {
                    current += next;
                    ++i;
                } else {
                    inLiteral = false;
                }
            }
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            inComment = true;
            current += c;
        } else if (c == QLatin1Char('\'')) {
            inLiteral = true;
            current += c;
        } else if (c == QLatin1Char(';')) {
            const QString statement = current.trimmed();
            if (!statement.isEmpty()) out << statement;
            current.clear();
        } else {
            current += c;
        }
    }
    const QString rest = current.trimmed();
    // A trailing piece without a semicolon is kept unless it holds the done marker.
    if (!rest.isEmpty() && !rest.contains(QuillSeedImporter::kDoneMarker)) out << rest;
    return out;
}

// Only whole lines that start with -- are dropped; a comment after code on the same line stays.
QString removeCommentLines(const QString& statement)
{
    QStringList kept;
    for (const QString& line : statement.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("--"))) continue;
        kept << line;
    }
    return kept.join(QLatin1Char('\n')).trimmed();
}

// Decides whether a quote inside a literal is text rather than the literal's end. A quote at the
// very end of the text, or one followed by , ) : or ; ends the literal.
bool isLikelyApostrophe(const QString& text, qsizetype quoteIndex)
{
    const qsizetype at = quoteIndex + 1;
    if (at >= text.size()) return false;
    const QChar next = text.at(at);
    if (next == QLatin1Char(',') || next == QLatin1Char(')') || next == QLatin1Char(':') || next == QLatin1Char(';'))
        return false;
    // A non-blank character right after the quote means the literal goes on; for example, in
    // 'Children's' the quote before s is kept as text.
    if (!isBlank(next)) return true;
    qsizetype k = at;
    while (k < text.size() && text.at(k).isSpace()) ++k;
    // A prefix test on what follows the blanks; only the first few
    // characters matter.
    const QString rest = text.mid(k, 8).toUpper();
    static const QStringList closers = {QStringLiteral("NULL"), QStringLiteral("FALSE"), QStringLiteral("TRUE"),
                                        QStringLiteral("NOT"),  QStringLiteral("AND"),   QStringLiteral("OR"),
                                        QStringLiteral("WHERE"), QStringLiteral("ON"),   QStringLiteral("AS"),
                                        QStringLiteral(","),    QStringLiteral(")"),     QStringLiteral(";")};
    // After the blanks, a closing word or sign ends the literal: ' AND x' ends it, while ' books'
    // does not.
    for (const QString& word : closers)
        if (rest.startsWith(word)) return false;
    return true;
}

// Walks the text with the same literal and comment states as splitStatements. Every quote inside a
// literal that isLikelyApostrophe judges to be text is doubled, so 'Children's' becomes
// 'Children''s'; quotes that are already doubled are copied unchanged.
QString repairUnescapedQuotes(const QString& text)
{
    QString out;
    // Leaves room for about one added quote per 64 characters, which limits reallocation.
    out.reserve(text.size() + text.size() / 64);
    bool inLiteral = false;
    bool inComment = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        if (inComment) {
            out += c;
            if (c == QLatin1Char('\n')) inComment = false;
        } else if (inLiteral) {
            if (c != QLatin1Char('\'')) {
                out += c;
            } else if (next == QLatin1Char('\'')) {
                out += QLatin1String("''");
                ++i;
            } else if (isLikelyApostrophe(text, i)) {
                out += QLatin1String("''");
            } else {
                out += c;
                inLiteral = false;
            }
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            inComment = true;
            out += c;
        } else {
            if (c == QLatin1Char('\'')) inLiteral = true;
            out += c;
        }
    }
    return out;
}

bool isValidDateLiteral(const QString& text)
{
    // Only the shape is tested: 2024-05-01 and 01/05/2024 pass, while 2024-5-1 and empty text do
    // not.
    static const QRegularExpression shape(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}|\\d{2}/\\d{2}/\\d{4})$"));
    return shape.match(text).hasMatch();
}

QString sanitizeDateLiterals(const QString& text)
{
    // Each 'text'::date cast whose text fails the shape test is replaced by NULL::date and logged;
    // casts that pass are left as they are.
    static const QRegularExpression cast(QStringLiteral("'([^']*)'::date"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    auto it = cast.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (isValidDateLiteral(m.captured(1))) continue;
        // Copies the untouched text between the previous replacement and this match; skipped valid
        // casts are carried along inside these slices.
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QLatin1String("NULL::date");
        last = m.capturedEnd();
        qInfo().noquote() << QStringLiteral("[QuillSeedImporter] Sanitized invalid date literal: '%1' → NULL").arg(m.captured(1));
    }
    // last stays 0 only when nothing was replaced, and then the input is returned as is.
    if (last == 0) return text;
    out += QStringView(text).mid(last);
    return out;
}

// Splits a VALUES list on commas outside quotes and passes each piece through finishValue.
// Whitespace outside quotes is dropped, so 1, 'a, b', NULL gives 1, a, b as one value, and none. A
// trailing empty piece is not added, so x, gives one value while ,x gives none and x.
QList<std::optional<QString>> parseValueList(const QString& list)
{
    QList<std::optional<QString>> values;
    QString current;
    bool inQuote = false;
    const qsizetype n = list.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = list.at(i);
        if (inQuote) {
            current += c;
            if (c == QLatin1Char('\'')) {
                if (i + 1 < n && list.at(i + 1) == QLatin1Char('\'')) {
                    current += QLatin1Char('\'');
                    ++i;
                } else {
                    inQuote = false;
                }
            }
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) continue;
        if (c == QLatin1Char(',')) {
            values << finishValue(current);
            current.clear();
            continue;
        }
        if (c == QLatin1Char('\'')) inQuote = true;
        current += c;
    }
    if (!current.isEmpty()) values << finishValue(current);
    return values;
}

// Doubles each quote and wraps the text, so O'Neil gives 'O''Neil'.
QString sqlLiteral(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString sqlNum(const std::optional<QString>& value, const QString& fallback)
{
    // Only a plain decimal or exponent number passes, such as -3, 2., .5 or 1e3; anything else,
    // none included, gives the fallback.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!value) return fallback;
    const QString v = value->trimmed();
    return number.match(v).hasMatch() ? v : fallback;
}

QString sqlBool(const std::optional<QString>& value, bool defaultTrue)
{
    const QString v = value ? value->trimmed().toUpper() : QString();
    // Empty text or none gives the default; otherwise only 1, TRUE, T or YES in any letter case
    // give TRUE, so 'no' and '0' give FALSE.
    if (v.isEmpty()) return defaultTrue ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    static const QStringList yes = {QStringLiteral("1"), QStringLiteral("TRUE"), QStringLiteral("T"), QStringLiteral("YES")};
    return yes.contains(v) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

QString sqlDate(const std::optional<QString>& value)
{
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    static const QRegularExpression dmy(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$"));
    if (!value) return QStringLiteral("NULL");
    const QString v = value->trimmed();
    if (v.isEmpty()) return QStringLiteral("NULL");
    // The ISO shape is a prefix test, so 2024-05-01 10:00 is kept, while the d/m/y shape must be
    // the whole value; anything else becomes NULL.
    if (iso.match(v).hasMatch() || dmy.match(v).hasMatch()) return sqlLiteral(v);
    return QStringLiteral("NULL");
}

QString rewriteCategoryInsert(const QList<std::optional<QString>>& values)
{
    // Maps a positional categories row (id, name, description, image path, active) onto named
    // columns. A row with fewer than two values, an id that does not read as an integer or a blank
    // name gives an empty string, which executeText skips; a missing active flag defaults to TRUE.
    if (values.size() < 2) return {};
    const std::optional<qint64> id = readsAsInteger(values.at(0));
    const QString name = trimmedAt(values, 2);
    if (!id || name.isEmpty()) return {};
    return QStringLiteral("INSERT INTO categories (id, name, description, image_path, is_active) VALUES (%1, %2, %3, %4, %5) "
                          "ON CONFLICT DO NOTHING")
        .arg(QString::number(*id), sqlLiteral(name), sqlLiteral(writtenAt(values, 3)), sqlLiteral(writtenAt(values, 4)),
             sqlBool(valueAt(values, 5), true));
}

QString rewriteProductInsert(const QList<std::optional<QString>>& values)
{
    // A row with fewer than 14 values gives an empty string and is skipped.
    if (values.size() < 14) return {};
    const auto orElse = [](const QString& text, const QString& fallback) { return text.isEmpty() ? fallback : text; };
    // A blank SKU becomes SCH- plus the first value, so a row starting with 17 gives SCH-17;
    // reference, name and barcode then fall back to that SKU.
    const QString sku = orElse(trimmedAt(values, 2), QStringLiteral("SCH-") + writtenAt(values, 1));
    const QString reference = orElse(trimmedAt(values, 3), sku);
    const QString name = orElse(trimmedAt(values, 4), sku);
    const QString barcode = orElse(trimmedAt(values, 6), sku);

    QString categoryName;
    // The category name comes from position 36 when the row is that long and the value is not
    // blank, else from position 22, else from a fixed default.
    if (values.size() >= 36 && !trimmedAt(values, 36).isEmpty()) categoryName = trimmedAt(values, 36);
    else if (values.size() >= 22 && !trimmedAt(values, 22).isEmpty()) categoryName = trimmedAt(values, 22);
    else categoryName = QStringLiteral("Articles Scolaires & Bureau");
    const QString byName = QStringLiteral("(SELECT MIN(id) FROM categories WHERE lower(name) = lower(%1))").arg(sqlLiteral(categoryName));
    QString category = byName;
    // When position 7 holds an integer, that id is used if such a category exists, otherwise the
    // lookup by name; both subqueries run in the database at insert time.
    if (const std::optional<qint64> id = readsAsInteger(valueAt(values, 7)))
        category = QStringLiteral("COALESCE((SELECT id FROM categories WHERE id = %1), %2)").arg(QString::number(*id), byName);

    QString notes = writtenAt(values, 23);
    // A notes value of {} counts as no notes.
    if (notes == QLatin1String("{}")) notes.clear();

    const QStringList columns = {
        sqlLiteral(sku),
        sqlLiteral(reference),
        sqlLiteral(name),
        sqlLiteral(writtenAt(values, 5)),
        sqlLiteral(barcode),
        category,
        sqlNum(valueAt(values, 8)),
        sqlNum(valueAt(values, 9)),
        sqlNum(valueAt(values, 10)),
        sqlNum(valueAt(values, 11), QStringLiteral("5")),
        sqlLiteral(orElse(trimmedAt(values, 12), QStringLiteral("Unité"))),
        sqlLiteral(orElse(trimmedAt(values, 13), QStringLiteral("Générique"))),
        sqlLiteral(writtenAt(values, 14)),
        sqlDate(valueAt(values, 15)),
        sqlBool(valueAt(values, 16)),
        sqlNum(valueAt(values, 17)),
        sqlNum(valueAt(values, 18)),
        sqlLiteral(writtenAt(values, 19)),
        sqlLiteral(writtenAt(values, 22)),
        sqlLiteral(notes),
        sqlBool(valueAt(values, 24)),
        sqlBool(valueAt(values, 25)),
        sqlBool(valueAt(values, 28), true),
        sqlNum(valueAt(values, 29)),
        sqlNum(valueAt(values, 30)),
        sqlNum(valueAt(values, 31)),
        sqlNum(valueAt(values, 32)),
        sqlNum(valueAt(values, 33)),
        sqlNum(valueAt(values, 34)),
    };
    // ON CONFLICT (reference) DO NOTHING makes a product whose reference already exists a no-op,
    // so running the same file twice does not add it twice.
    return QStringLiteral("INSERT INTO products (sku, reference, name, description, barcode, category_id, purchase_price, "
                          "selling_price, stock_quantity, min_stock_alert, unit_type, brand, supplier_info, expiry_date, "
                          "is_discounted, discount_percentage, tax_rate, image_paths, tags, notes, daily_price_update, "
                          "is_weighted, is_active, ttc_price, wholesale_price, semi_wholesale_price, super_wholesale_price, "
                          "margin_percentage, margin_amount) VALUES (")
           + columns.join(QStringLiteral(", ")) + QStringLiteral(") ON CONFLICT (reference) DO NOTHING");
}

std::optional<QString> adaptPositionalInsert(const QString& statement)
{
    static const QRegularExpression positional(
        QStringLiteral("^INSERT\\s+INTO\\s+\"?(categories|products)\"?\\s+VALUES\\s*\\((.*)\\)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Only an INSERT into categories or products with no column list matches. Anything else gives
    // none and goes on to refusal, while an empty string means the row was unusable.
    const QRegularExpressionMatch m = positional.match(statement.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const QList<std::optional<QString>> values = parseValueList(m.captured(2));
    if (m.captured(1).compare(QLatin1String("categories"), Qt::CaseInsensitive) == 0) return rewriteCategoryInsert(values);
    return rewriteProductInsert(values);
}

QString refusal(const QString& statement)
{
    // Returns why a statement may not run, or an empty string when it may. Rules are matched on
    // the statement with literals emptied, whitespace collapsed and letters upper-cased, so words
    // inside strings can neither satisfy nor trip a rule.
    const QString masked = maskLiterals(statement).simplified().toUpper();
    // Any $ outside literals is refused; masking only empties single-quoted text, so dollar-quoted
    // bodies are kept out by this test instead.
    if (masked.contains(QLatin1Char('$'))) return QStringLiteral("dollar-quoted bodies are not allowed");
    static const QRegularExpression insert(
        QStringLiteral("^INSERT INTO (?:\"?PUBLIC\"?\\.)?\"?([A-Z_][A-Z0-9_]*)\"? ?(?:\\([^)]*\\))? ?(VALUES|SELECT)\\b"));
    static const QRegularExpression doNothing(QStringLiteral("\\bON CONFLICT\\b[^;]*\\bDO NOTHING$"));
    static const QRegularExpression seenTable(QStringLiteral(
        "^(DELETE FROM \"?_IMPORT_SEEN_BARCODES\"?\\b|TRUNCATE (TABLE )?\"?_IMPORT_SEEN_BARCODES\"?$)"));
    static const QRegularExpression set(QStringLiteral("^SET (?:SESSION |LOCAL )?([A-Z_][A-Z0-9_.]*)\\b"));
    static const QRegularExpression counter(QStringLiteral("^SELECT (?:PG_CATALOG\\.)?(SETVAL|SET_CONFIG) ?\\("));

    // An insert is allowed only into the catalogue tables, optionally qualified with public, and
    // only when the statement ends with ON CONFLICT … DO NOTHING. Inserts into the seen-barcodes
    // table need neither, and an insert into any other table is refused by its name.
    if (const QRegularExpressionMatch m = insert.match(masked); m.hasMatch()) {
        const QString table = m.captured(1);
        if (table == QLatin1String("_IMPORT_SEEN_BARCODES")) return {};
        static const QStringList catalogue = {QStringLiteral("CATEGORIES"), QStringLiteral("PRODUCTS"),
                                              QStringLiteral("PRODUCT_DEPOT_STOCK")};
        if (!catalogue.contains(table)) return QStringLiteral("inserts into %1 are not allowed").arg(table.toLower());
        if (!doNothing.match(masked).hasMatch())
            return QStringLiteral("an insert must end with ON CONFLICT … DO NOTHING");
        return {};
    }
    // Clearing the seen-barcodes table, by DELETE or by TRUNCATE, is allowed.
    if (seenTable.match(masked).hasMatch()) return {};
    // SET is allowed except for ROLE, AUTHORIZATION and SESSION. For example, SET SESSION
    // AUTHORIZATION x captures AUTHORIZATION and is refused, while SET search_path passes.
    if (const QRegularExpressionMatch m = set.match(masked); m.hasMatch()) {
        const QString name = m.captured(1);
        if (name == QLatin1String("ROLE") || name == QLatin1String("AUTHORIZATION") || name == QLatin1String("SESSION"))
            return QStringLiteral("changing the role is not allowed");
        return {};
    }
    if (const QRegularExpressionMatch m = counter.match(masked); m.hasMatch()) {
        // Only the call itself: nothing after its closing parenthesis.
        int depth = 0;
        qsizetype close = -1;
        // The walk starts at the call's opening parenthesis, which ends the match, and finds the
        // matching close; parentheses inside literals were already masked. So SELECT setval('s',
        // 5) passes, while SELECT setval('s', 5), 1 is refused because text follows the call.
        for (qsizetype i = m.capturedEnd() - 1; i < masked.size(); ++i) {
            if (masked.at(i) == QLatin1Char('(')) ++depth;
            else if (masked.at(i) == QLatin1Char(')') && --depth == 0) {
                close = i;
                break;
            }
        }
        if (close < 0 || !masked.mid(close + 1).trimmed().isEmpty()) return QStringLiteral("only a single setval or set_config call is allowed");
        // The role test for set_config reads the raw statement in lower case, so the words in its
        // literal arguments count, as in set_config('role', …).
        const QString lower = statement.toLower();
        if (m.captured(1) == QLatin1String("SET_CONFIG") && (lower.contains(QLatin1String("role")) || lower.contains(QLatin1String("authorization"))))
            return QStringLiteral("changing the role is not allowed");
        return {};
    }
    return QStringLiteral("this kind of statement is not allowed in a catalogue file");
}

}  // namespace seedsql

// ---------------------------------------------------------------------------

namespace {

// Carries a message meant for the user; run catches it together with the other std::exception
// types and returns it as the result message.
class SeedFailure : public std::runtime_error
{
public:
    explicit SeedFailure(const QString& message) : std::runtime_error(message.toStdString()) {}
};

bool isTransactionControlOrTemp(const QString& upper)
{
    // executeText runs everything in its own transaction and creates the seen-barcodes table
    // itself, so the file's own transaction statements and temp-table statements are skipped. On
    // the upper-cased text, BEGIN and COMMIT match when bare or when followed by a space.
    static const QStringList prefixes = {QStringLiteral("BEGIN "), QStringLiteral("COMMIT "),
                                         QStringLiteral("START TRANSACTION"), QStringLiteral("CREATE TEMP TABLE"),
                                         QStringLiteral("CREATE TEMPORARY TABLE")};
    if (upper == QLatin1String("BEGIN") || upper == QLatin1String("COMMIT")) return true;
    for (const QString& prefix : prefixes)
        if (upper.startsWith(prefix)) return true;
    return false;
}

void warnOnFailure(PgConnection& connection, const QString& sql, const QString& warning)
{
    // Used only before the transaction starts, where a failed statement is logged and otherwise
    // ignored.
    try {
        connection.execute(sql);
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("[QuillSeedImporter] Warning: %1: %2").arg(warning, QString::fromUtf8(error.what()));
    }
}

// One block of the completion inside a savepoint, so that its failure
// leaves the import itself standing.
template <typename F>
void completionBlock(PgConnection& connection, const QString& warning, F&& work)
{
    // Every block reuses the same savepoint name, and each block releases it or rolls back to it
    // before the next block starts. A failure of the rollback itself is not caught here.
    connection.execute(QStringLiteral("SAVEPOINT seed_completion"));
    try {
        work();
        connection.execute(QStringLiteral("RELEASE SAVEPOINT seed_completion"));
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("[QuillSeedImporter] Warning: %1: %2").arg(warning, QString::fromUtf8(error.what()));
        connection.execute(QStringLiteral("ROLLBACK TO SAVEPOINT seed_completion"));
    }
}

void completeCatalogue(PgConnection& connection)
{
    completionBlock(connection, QStringLiteral("could not bump serials"), [&] {
        // Moves each id sequence to at least the highest id, or to 1 for an empty table, so that
        // later inserts using the sequence do not collide with ids written explicitly, as category
        // rows are.
        for (const char* table : {"categories", "products"}) {
            connection.execute(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'id'), "
                                              "GREATEST((SELECT COALESCE(MAX(id), 0) FROM %1), 1))")
                                   .arg(QLatin1String(table)));
        }
    });
    completionBlock(connection, QStringLiteral("depot stock sync failed"), [&] {
        // Products without any warehouse row take their opening stock into
        // the main warehouse (the lowest active id) and get an empty row in
        // the others. The total is set back to 0 first: the warehouse rows'
        // trigger adds each row's quantity to it again.
        const QVariant main = connection
                                  .execute(QStringLiteral("SELECT MIN(id) FROM depots WHERE is_active IS NOT FALSE"))
                                  .scalar();
        // With no active warehouse the stock step does nothing.
        if (main.isNull()) return;
        // The set of products is fixed before any warehouse rows are added, so the rows this block
        // inserts do not change it.
        connection.execute(QStringLiteral(
            "CREATE TEMP TABLE _seed_opening_stock ON COMMIT DROP AS "
            "SELECT p.id, COALESCE(p.stock_quantity, 0) AS quantity FROM products p "
            "WHERE NOT EXISTS (SELECT 1 FROM product_depot_stock s WHERE s.product_id = p.id)"));
        // Only non-zero quantities are reset, since a zero has nothing to add back.
        connection.execute(QStringLiteral("UPDATE products p SET stock_quantity = 0 FROM _seed_opening_stock o "
                                          "WHERE p.id = o.id AND o.quantity <> 0"));
        // For example, 12 units with warehouses 1 and 3 active, 1 being the main one, give the
        // rows (p, 1, 12) and (p, 3, 0).
        connection.execute(QStringLiteral("INSERT INTO product_depot_stock (product_id, depot_id, quantity) "
                                          "SELECT o.id, d.id, CASE WHEN d.id = @main THEN o.quantity ELSE 0 END "
                                          "FROM _seed_opening_stock o CROSS JOIN depots d WHERE d.is_active IS NOT FALSE "
                                          "ON CONFLICT (product_id, depot_id) DO NOTHING"),
                           {{QStringLiteral("main"), main}});
        // History rows are written only for non-zero opening stock, all booked to the main
        // warehouse.
        connection.execute(QStringLiteral("INSERT INTO stock_history (product_id, change_type, quantity, unit_level, "
                                          "description, depot_id) SELECT o.id, 'import', o.quantity, 0, "
                                          "'Ready-made catalogue', @main FROM _seed_opening_stock o WHERE o.quantity <> 0"),
                           {{QStringLiteral("main"), main}});
        connection.execute(QStringLiteral("DROP TABLE _seed_opening_stock"));
    });
}

void deleteFile(const QString& path)
{
    // Tries twice, 500 ms apart; a missing file counts as done, and a second failure only logs a
    // warning.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!QFile::exists(path) || QFile::remove(path)) return;
        if (attempt == 0) QThread::msleep(500);
    }
    qWarning().noquote() << QStringLiteral("[QuillSeedImporter] Warning: could not delete temp seed file.");
}

}  // namespace

QString SeedResult::toString() const
{
    return QStringLiteral("SeedResult(%1, \"%2\", %3s, exec: %4, failed: %5)")
        .arg(success ? QStringLiteral("true") : QStringLiteral("false"), message, QString::number(durationMs / 1000),
             QString::number(executed), QString::number(failed));
}

QString QuillSeedImporter::temporaryPath(const QString& url)
{
    // Only a plain file name is taken from the address, so that nothing it
    // holds can lead the file out of the temporary folder.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    // A name that is not a plain .sql file name, for example one with a space, a leading dot or
    // '..', is replaced by a fixed name; the result is always prefixed with quillmark_ inside the
    // platform temporary folder.
    QString segment = QUrl(url).fileName(QUrl::FullyDecoded);
    if (!segment.toLower().endsWith(QLatin1String(".sql")) || !plain.match(segment).hasMatch()
        || segment.contains(QLatin1String("..")))
        segment = QStringLiteral("quillmark_seed_tmp.sql");
    return PlatformPaths::temporaryDir() + QStringLiteral("/quillmark_") + segment;
}

SeedResult QuillSeedImporter::executeText(PgConnection& connection, const QString& text, const Options& options)
{
    if (text.trimmed().isEmpty()) throw SeedFailure(QStringLiteral("Fichier SQL vide."));
    const bool hasMarker = text.contains(kDoneMarker);
    // When the caller requires the marker, a file without it is rejected before anything runs.
    if (options.requireDoneMarker && !hasMarker)
        throw SeedFailure(QStringLiteral("Fichier SQL corrompu ou incomplet (marqueur de fin absent)."));
    // Quotes are repaired before dates are sanitized, so the date pattern sees literals whose
    // apostrophes are already doubled.
    const QString repaired = seedsql::sanitizeDateLiterals(seedsql::repairUnescapedQuotes(text));

    // Both setup statements run before the transaction and only warn on failure. DMY makes the
    // dd/mm/yyyy dates that sanitizing lets through read day first.
    warnOnFailure(connection, QStringLiteral("SET DateStyle = 'ISO, DMY'"), QStringLiteral("could not set DateStyle"));
    // The file's own CREATE TEMP TABLE statements are skipped later, so the table its inserts use
    // is the one created here; PRESERVE ROWS keeps it for the session.
    warnOnFailure(connection,
                  QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS _import_seen_barcodes (barcode TEXT PRIMARY KEY) "
                                 "ON COMMIT PRESERVE ROWS"),
                  QStringLiteral("could not pre-create temp table"));

    SeedResult result;
    const QStringList statements = seedsql::splitStatements(repaired);
    // Everything from here runs in one transaction; any exception, cancellation included, rolls it
    // back and is rethrown.
    connection.begin();
    try {
        qint64 seen = 0;
        for (const QString& raw : statements) {
            ++seen;
            if (isCancelled(options.cancel)) throw TransferCancelled();
            // Progress is reported every 50 statements and at the last one, so 120 statements
            // report 50, 100 and 120; skipped statements count too.
            if (options.onCount && (seen % 50 == 0 || seen == statements.size())) options.onCount(seen, statements.size());
            if (raw.isEmpty() || raw.contains(kDoneMarker)) continue;
            QString statement = seedsql::removeCommentLines(raw);
            if (statement.isEmpty()) continue;
            if (isTransactionControlOrTemp(statement.toUpper())) continue;
            // A rewritten insert bypasses refusal because its text is built here. An empty rewrite
            // marks an unusable row and is skipped without counting as failed.
            if (const std::optional<QString> rewritten = seedsql::adaptPositionalInsert(statement)) {
                if (rewritten->isEmpty()) continue;
                statement = *rewritten;
            } else if (const QString why = seedsql::refusal(statement); !why.isEmpty()) {
                ++result.failed;
                qWarning().noquote() << QStringLiteral("[QuillSeedImporter] Failed statement (#%1): refused: %2")
                                            .arg(result.failed)
                                            .arg(why);
                // A refused statement stops the run before anything after it executes; success is
                // then false and the transaction is rolled back.
                break;
            }
            try {
                connection.execute(statement, {}, 120000);
                ++result.executed;
            } catch (const std::exception& error) {
                ++result.failed;
                qWarning().noquote() << QStringLiteral("[QuillSeedImporter] Failed statement (#%1): %2")
                                            .arg(result.failed)
                                            .arg(QString::fromUtf8(error.what()));
                // The transaction is lost with it: nothing after it counts.
                break;
            }
        }
        // Success needs at least one executed statement and no failure, so a file made only of
        // skipped statements is rolled back.
        result.success = result.executed >= 1 && result.failed == 0;
        if (result.success) {
            // Completion runs inside the same transaction before the commit, each of its blocks
            // guarded by a savepoint.
            completeCatalogue(connection);
            connection.commit();
            result.message = QStringLiteral("%1 statements executed successfully (%2 failed)")
                                 .arg(result.executed)
                                 .arg(result.failed);
        } else {
            connection.rollback();
            result.message = QStringLiteral("Execution partially failed: %1 succeeded, %2 failed")
                                 .arg(result.executed)
                                 .arg(result.failed);
        }
    } catch (...) {
        try {
            // A failing rollback is swallowed, so the original exception reaches the caller.
            connection.rollback();
        } catch (...) {
        }
        throw;
    }
    return result;
}

SeedResult QuillSeedImporter::run(const std::function<void(const QString&)>& onProgress, const QString& url,
                                  const Options& options)
{
    QElapsedTimer clock;
    clock.start();
    // Stages are reported as downloading, executing, cleaning_up and done. Errors and cancellation
    // come back as a SeedResult rather than as an exception.
    const auto report = [&](const QString& stage) {
        if (onProgress) onProgress(stage);
    };
    const QString path = temporaryPath(url);
    bool written = false;
    try {
        report(QStringLiteral("downloading"));
        qInfo().noquote() << QStringLiteral("[QuillSeedImporter] Downloading %1").arg(url);
        SeedHttpClient::Options http;
        http.timeoutMs = 180000;
        http.attempts = 4;
        http.cancel = options.cancel;
        // The same count callback receives download byte progress; executeText gets a copy without
        // it, so it is not also fed statement counts.
        if (options.onCount) http.onBytes = options.onCount;
        const SeedHttpClient::Answer answer = SeedHttpClient::get(url, http);
        // An empty 200 answer and a non-200 status both fail, each with its own message.
        if (answer.status == 200 && answer.body.isEmpty())
            throw SeedFailure(QStringLiteral("Échec du téléchargement : fichier vide (%1).").arg(url));
        if (answer.status != 200)
            throw SeedFailure(QStringLiteral("Échec du téléchargement : HTTP %1 pour %2").arg(answer.status).arg(url));
        // What the catalogue announced is checked before anything runs.
        if (options.expectedSize && *options.expectedSize > 0 && answer.body.size() != *options.expectedSize)
            throw SeedFailure(QStringLiteral("Échec du téléchargement : taille inattendue (%1 octets au lieu de %2) pour %3")
                                  .arg(answer.body.size())
                                  .arg(*options.expectedSize)
                                  .arg(url));
        // The expected hash is trimmed and lower-cased before comparison with the lower-case hex
        // digest, so an upper-case or padded value still matches.
        const bool checksummed = !options.expectedSha256.isEmpty();
        if (checksummed
            && QCryptographicHash::hash(answer.body, QCryptographicHash::Sha256).toHex()
                   != options.expectedSha256.trimmed().toLower().toLatin1())
            throw SeedFailure(QStringLiteral("Échec du téléchargement : somme de contrôle incorrecte pour %1").arg(url));

        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw SeedFailure(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
        // written is set as soon as the file opens, so every later failure deletes the file, even
        // one left partly written.
        written = true;
        file.write(answer.body);
        file.flush();
        file.close();
        qInfo().noquote() << QStringLiteral("[QuillSeedImporter] Saved %1 bytes from HTTP %2 to %3")
                                 .arg(answer.body.size())
                                 .arg(answer.status)
                                 .arg(path);

        report(QStringLiteral("executing"));
        // The checked bytes themselves are run: another import of the same
        // address may rewrite or remove the file meanwhile.
        auto decode = QStringDecoder(QStringDecoder::Utf8);
        const QString text = decode(answer.body);
        if (decode.hasError()) throw SeedFailure(QStringLiteral("The SQL file is not valid UTF-8."));

        Options run = options;
        // Without a size or checksum, only the end marker shows that the
        // whole file arrived.
        const bool verified = checksummed || (options.expectedSize && *options.expectedSize > 0);
        // For example, with neither a size nor a hash the marker becomes required, even when the
        // caller did not ask for it.
        run.requireDoneMarker = options.requireDoneMarker || !verified;
        run.onCount = nullptr;
        // A fresh connection carries the import's transaction and is closed once executeText
        // returns.
        std::shared_ptr<PgConnection> connection = DatabaseHelper::getNewFreshConnection();
        SeedResult result = executeText(*connection, text, run);
        connection->close();

        report(QStringLiteral("cleaning_up"));
        // The temporary file is deleted on success too; only the decoded bytes in memory were ever
        // run.
        deleteFile(path);
        result.durationMs = clock.elapsed();
        report(QStringLiteral("done"));
        return result;
    } catch (const TransferCancelled&) {
        // Cancellation is reported through the cancelled flag and a fixed message, not as an
        // error.
        if (written) deleteFile(path);
        SeedResult result;
        result.cancelled = true;
        result.message = QStringLiteral("Cancelled");
        result.durationMs = clock.elapsed();
        return result;
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("[QuillSeedImporter] Error: %1").arg(QString::fromUtf8(error.what()));
        if (written) deleteFile(path);
        SeedResult result;
        result.message = QStringLiteral("Exception: ") + QString::fromUtf8(error.what());
        result.durationMs = clock.elapsed();
        return result;
    }
}
