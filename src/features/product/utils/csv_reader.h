#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <stdexcept>

class QIODevice;

// The input is not UTF-8 text.
class CsvEncodingError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A CSV reader that streams its input: it holds one chunk of the file and
// the row being read, never the whole file.
//
// One delimiter; "\n" alone ends a line ("\r" stays in the cell). A cell
// that starts with the double quote is quoted: inside it "" stands for one
// quote, and delimiters and line ends belong to the cell, so a quoted cell
// may span lines (the row is then numbered by the line it starts on). A
// quote elsewhere in a cell is an ordinary character.
//
// A row is malformed when
//   - its closing quote is followed by anything but blanks, the delimiter, a
//     line end or the end of the input: that quote was not the closing one
//     the cell meant, and the cell has swallowed text that was not its own;
//   - a quote is still open at the end of the input, or after the row has
//     grown past kMaxRowBytes (no real row comes near it): an unterminated
//     quote.
// A malformed row comes back with an error and no cells, and reading goes on
// at the line after the one the row started on, so that one stray quote
// costs its own row and never the rest of the file.
//
// Every byte is checked as UTF-8 once, as it is read; a UTF-8 byte order
// mark at the start is dropped.
class CsvReader
{
public:
    struct Row
    {
        QStringList cells;
        qint64 line = 0;   // 1-based number of the line the row starts on
        QString error;     // set for a malformed row, whose cells are empty
        bool isMalformed() const { return !error.isEmpty(); }
    };

    static constexpr qsizetype kMaxRowBytes = 1 << 20;

    // The device is open for reading; the delimiter is an ASCII character.
    CsvReader(QIODevice& device, QChar delimiter);

    // The next row; false at the end of the input. Throws CsvEncodingError.
    bool next(Row& row);
    // Passes over the next row without decoding its cells (for counting).
    bool skip();

    // Every row of a small text.
    static QList<Row> parse(const QByteArray& text, QChar delimiter);
    // Tab when it occurs at least as often as comma and semicolon in the
    // first 1000 characters, else semicolon when more frequent than comma,
    // else comma.
    static QChar detectDelimiter(const QString& text);

private:
    bool read(Row* row);
    bool fill();
    void resumeAfterStartLine(qsizetype from, qsizetype resumeAt, qint64 startLine);

    QIODevice& device_;
    char delimiter_;
    QByteArray buffer_;   // from the start of the row being read
    qsizetype pos_ = 0;   // next byte of buffer_
    qint64 line_ = 1;     // line of the byte at pos_
    bool atEnd_ = false;
    bool started_ = false;
    QStringDecoder validator_{QStringDecoder::Utf8};
    QString scratch_;
    QByteArray cell_;
};
