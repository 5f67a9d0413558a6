/*
 * Rewrites "@name" parameters into the server's "$1", "$2", ... in one pass over the text, copying
 * quoted literals and names, comments, dollar-quoted bodies and "::" casts unchanged. Each
 * distinct name gets a number by first appearance and is listed in NamedSql::names. The two
 * identifier functions accept only plain ASCII names and wrap them in double quotes.
 */
#include "core/database/named_params.h"

#include "core/database/sql_error.h"

#include <QRegularExpression>

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The dollar-quote tag starting at pos ("$$" or "$tag$"), or an empty text.
QString dollarTagAt(const QString& sql, qsizetype pos)
{
    if (sql.at(pos) != QLatin1Char('$')) return QString();
    qsizetype j = pos + 1;
    // "$$" is the anonymous tag; a named tag needs a name start after the dollar, so "$1" is not a
    // tag and falls through to be copied as text.
    if (j < sql.size() && sql.at(j) == QLatin1Char('$')) return QStringLiteral("$$");
    if (j >= sql.size() || !isNameStart(sql.at(j))) return QString();
    while (j < sql.size() && isNameChar(sql.at(j))) ++j;
    // The tag includes both dollars: for "$fn$" at pos the result is mid(pos, 4), and the caller
    // looks for the same four characters as the closing tag.
    if (j < sql.size() && sql.at(j) == QLatin1Char('$')) return sql.mid(pos, j - pos + 1);
    return QString();
}

}  // namespace

NamedSql translateNamedParameters(const QString& sql)
{
    NamedSql out;
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype k = 0;
    while (k < n) {
        const QChar c = sql.at(k);
        const QChar next = k + 1 < n ? sql.at(k + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted literal or name; a doubled quote stays inside.
            qsizetype j = k + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    // A doubled quote such as 'it''s' is an escaped quote, so both characters are
                    // skipped and the literal goes on.
                    if (j + 1 < n && sql.at(j + 1) == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            // For an unterminated quote j is n, so the rest of the text is copied as the literal;
            // qMin keeps j + 1 from passing the end.
            j = qMin(j + 1, n);
            out.sql += sql.mid(k, j - k);
            k = j;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // The line comment stops before the newline, which the plain-character branch then
            // copies.
            qsizetype j = sql.indexOf(QLatin1Char('\n'), k);
            j = j < 0 ? n : j;
            out.sql += sql.mid(k, j - k);
            k = j;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            qsizetype j = sql.indexOf(QStringLiteral("*/"), k + 2);
            j = j < 0 ? n : j + 2;
            out.sql += sql.mid(k, j - k);
            k = j;
        } else if (c == QLatin1Char('$') && !dollarTagAt(sql, k).isEmpty()) {
            const QString tag = dollarTagAt(sql, k);
            // The search starts after the opening tag so it cannot match the opening tag itself;
            // an unclosed body runs to the end of the text.
            qsizetype j = sql.indexOf(tag, k + tag.size());
            j = j < 0 ? n : j + tag.size();
            out.sql += sql.mid(k, j - k);
            k = j;
        } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
            // A cast: copy the operator and the type name that follows.
            qsizetype j = k + 2;
            while (j < n && (isNameChar(sql.at(j)) || sql.at(j) == QLatin1Char('.'))) ++j;
            out.sql += sql.mid(k, j - k);
            k = j;
        } else if (c == QLatin1Char('@') && isNameStart(next)
                   && (k == 0 || !isNameChar(sql.at(k - 1)))) {
            qsizetype j = k + 1;
            while (j < n && isNameChar(sql.at(j))) ++j;
            const QString name = sql.mid(k + 1, j - k - 1);
            // A repeated name reuses its number: "@id OR parent = @id" gives "$1 OR parent = $1"
            // with names holding "id" once.
            qsizetype index = out.names.indexOf(name);
            if (index < 0) {
                out.names << name;
                index = out.names.size() - 1;
            }
            out.sql += QLatin1Char('$') + QString::number(index + 1);
            k = j;
        } else {
            out.sql += c;
            ++k;
        }
    }
    return out;
}

bool isSafeIdentifier(const QString& name)
{
    // The name must start with an ASCII letter or underscore and continue with ASCII letters,
    // digits or underscores; an empty name does not match.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

QString quoteIdentifier(const QString& name)
{
    if (!isSafeIdentifier(name)) throw SqlError(QStringLiteral("Unsafe SQL identifier: %1").arg(name));
    // Only names without quotes get here, so no embedded quote needs doubling; the quotes keep the
    // name's letter case as written.
    return QLatin1Char('"') + name + QLatin1Char('"');
}
