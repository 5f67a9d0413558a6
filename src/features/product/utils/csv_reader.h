#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// A small CSV reader: one delimiter, "\n" alone ends a line, the double
// quote opens and closes a quoted cell (where "" stands for one quote and
// delimiters and line ends are kept). Cells stay texts.
class CsvReader
{
public:
    CsvReader() = delete;

    static QList<QStringList> parse(const QString& text, QChar delimiter);
    // Tab when it occurs at least as often as comma and semicolon in the
    // first 1000 characters, else semicolon when more frequent than comma,
    // else comma.
    static QChar detectDelimiter(const QString& text);
};
