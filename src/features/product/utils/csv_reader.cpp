#include "features/product/utils/csv_reader.h"

QList<QStringList> CsvReader::parse(const QString& text, QChar delimiter)
{
    QList<QStringList> rows;
    if (text.isEmpty()) return rows;
    const QChar quote = QLatin1Char('"');
    const QChar newline = QLatin1Char('\n');
    QStringList row;
    QString cell;
    bool quoted = false;
    bool atCellStart = true;
    const qsizetype n = text.size();
    for (qsizetype k = 0; k < n; ++k) {
        const QChar c = text.at(k);
        if (quoted) {
            if (c == quote) {
                if (k + 1 < n && text.at(k + 1) == quote) {
                    cell += quote;
                    ++k;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        if (c == quote && atCellStart) {
            quoted = true;
            atCellStart = false;
        } else if (c == delimiter) {
            row << cell;
            cell.clear();
            atCellStart = true;
        } else if (c == newline) {
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            atCellStart = true;
        } else {
            cell += c;
            atCellStart = false;
        }
    }
    // A last line without its line end.
    if (!text.endsWith(newline) || quoted) {
        row << cell;
        rows << row;
    }
    return rows;
}

QChar CsvReader::detectDelimiter(const QString& text)
{
    const QString head = text.left(1000);
    const qsizetype tabs = head.count(QLatin1Char('\t'));
    const qsizetype commas = head.count(QLatin1Char(','));
    const qsizetype semicolons = head.count(QLatin1Char(';'));
    if (tabs >= commas && tabs >= semicolons) return QLatin1Char('\t');
    if (semicolons > commas) return QLatin1Char(';');
    return QLatin1Char(',');
}
