#include "features/product/utils/csv_reader.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// Each row as its line and cells, or its line and "!" for a malformed one.
QList<QPair<qint64, QStringList>> read(const QByteArray& text, char delimiter = ',')
{
    QList<QPair<qint64, QStringList>> out;
    for (const CsvReader::Row& row : CsvReader::parse(text, QLatin1Char(delimiter)))
        out << qMakePair(row.line, row.isMalformed() ? QStringList{"!"} : row.cells);
    return out;
}

using Rows = QList<QPair<qint64, QStringList>>;

}  // namespace

TEST(CsvReader, CellsQuotesAndLines)
{
    const struct {
        const char* name;
        QByteArray text;
        char delimiter;
        Rows rows;
    } cases[] = {
        {"quotes and delimiters", "a;\"b;c\";\"say \"\"hi\"\"\"\n1;2\n", ';',
         {{1, {"a", "b;c", "say \"hi\""}}, {2, {"1", "2"}}}},
        {"quoted line end spans lines", "\"two\nlines\",x\ny", ',', {{1, {"two\nlines", "x"}}, {3, {"y"}}}},
        {"cells stay texts, \\r stays", "0012\t a \r\n", '\t', {{1, {"0012", " a \r"}}}},
        {"CRLF after a closing quote", "\"a\",\"b\"\r\nc\r\n", ',', {{1, {"a", "b\r"}}, {2, {"c\r"}}}},
        {"a quote inside a cell is a character", "12\" pipe,x\n", ',', {{1, {"12\" pipe", "x"}}}},
        {"empty cells and lines", ",\n\n\"\"\n", ',', {{1, {"", ""}}, {2, {""}}, {3, {""}}}},
        {"byte order mark", "\xEF\xBB\xBFname,code\n", ',', {{1, {"name", "code"}}}},
        {"empty input", "", ',', {}},
        // A quote left open runs to the end of the file: its row alone fails
        // and the lines after it are rows again.
        {"unterminated quote", "h\nEau,\"12,5\nJus,3\nLait,4\n", ',',
         {{1, {"h"}}, {2, {"!"}}, {3, {"Jus", "3"}}, {4, {"Lait", "4"}}}},
        {"unterminated quote on the last line", "a,b\nc,\"d", ',', {{1, {"a", "b"}}, {2, {"!"}}}},
        // The open quote meets the next cell's opening quote: text after a
        // closing quote, so the row fails instead of swallowing the next line.
        {"stray quote before a quoted cell", "Eau,\"12,5\nJus,\"3,5\"\nLait,4\n", ',',
         {{1, {"!"}}, {2, {"Jus", "3,5"}}, {3, {"Lait", "4"}}}},
        {"text after a closing quote", "\"ab\"c,d\ne\n", ',', {{1, {"!"}}, {2, {"e"}}}},
        {"lines after a failed multi-line row keep their numbers", "\"a\nb\"x\nc\n\"d\ne\",f\ng\n", ',',
         {{1, {"!"}}, {2, {"b\"x"}}, {3, {"c"}}, {4, {"d\ne", "f"}}, {6, {"g"}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text, c.delimiter), c.rows) << c.name;
}

TEST(CsvReader, StreamsLargeInputsInChunks)
{
    // More than a chunk, with quoted cells across the chunk boundaries.
    QByteArray text;
    const int count = 100000;
    for (int n = 0; n < count; ++n) text += "\"cell, " + QByteArray::number(n) + "\n\"\"next\"\"\"," + QByteArray::number(n) + "\n";
    ASSERT_GT(text.size(), 2 << 20);
    QBuffer device(&text);
    device.open(QIODevice::ReadOnly);
    CsvReader reader(device, QLatin1Char(','));
    CsvReader::Row row;
    int n = 0;
    while (reader.next(row)) {
        ASSERT_EQ(row.cells, QStringList({QStringLiteral("cell, %1\n\"next\"").arg(n), QString::number(n)})) << n;
        ASSERT_EQ(row.line, 1 + 2 * n);
        ++n;
    }
    EXPECT_EQ(n, count);

    // A quote left open is given up after kMaxRowBytes, not at the end of a
    // large file, and reading goes on at the next line.
    QByteArray open = "\"open\n";
    const int lines = int(CsvReader::kMaxRowBytes / 20) + 1000;
    for (int k = 0; k < lines; ++k) open += "plain line number " + QByteArray::number(k % 10) + "\n";
    QBuffer device2(&open);
    device2.open(QIODevice::ReadOnly);
    CsvReader reader2(device2, QLatin1Char(','));
    ASSERT_TRUE(reader2.next(row));
    EXPECT_TRUE(row.isMalformed());
    EXPECT_EQ(row.line, 1);
    int rest = 0;
    while (reader2.next(row)) {
        ASSERT_FALSE(row.isMalformed()) << row.line;
        ++rest;
    }
    EXPECT_EQ(rest, lines);
}

TEST(CsvReader, RefusesTextThatIsNotUtf8)
{
    for (const QByteArray& text : {QByteArray("caf\xe9\n"), QByteArray("ok\ncaf\xc3"), QByteArray(3 << 20, 'a') + "\xff"}) {
        EXPECT_THROW(
            {
                QByteArray copy = text;
                QBuffer device(&copy);
                device.open(QIODevice::ReadOnly);
                CsvReader reader(device, QLatin1Char(','));
                while (reader.skip()) {}
            },
            CsvEncodingError);
    }
    EXPECT_EQ(read("caf\xc3\xa9,\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85\n"), (Rows{{1, {"café", "سلام"}}}));
}

TEST(CsvReader, DetectsTheDelimiter)
{
    EXPECT_EQ(CsvReader::detectDelimiter("\t\t\t,,,;;;"), QChar('\t'));
    EXPECT_EQ(CsvReader::detectDelimiter(",,,,;;;;"), QChar(','));
    EXPECT_EQ(CsvReader::detectDelimiter(",,,,;;;;;"), QChar(';'));
    EXPECT_EQ(CsvReader::detectDelimiter("nothing"), QChar('\t'));
    EXPECT_EQ(CsvReader::detectDelimiter(QString(1000, 'x') + ";;;"), QChar('\t'));
}
