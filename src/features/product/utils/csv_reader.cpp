/*
 * Parses delimited text row by row from a device without loading it whole: fill() appends 1 MiB
 * chunks to buffer_ and checks them as UTF-8, while read() runs a small state machine from pos_ to
 * the end of one row. Quoted cells may span lines and escape quotes by doubling them. A malformed
 * row comes back with its error text and no cells, after which parsing resumes on a following
 * line. skip() walks a row the same way without building its cells; parse() and detectDelimiter()
 * are helpers for text that is already in memory.
 */
#include "features/product/utils/csv_reader.h"

#include <QBuffer>
#include <QIODevice>

namespace {

// Both the size of each device read and the consumed-byte threshold at which read() compacts the
// buffer.
constexpr qsizetype kChunkBytes = 1 << 20;

}  // namespace

CsvReader::CsvReader(QIODevice& device, QChar delimiter)
    : device_(device), delimiter_(delimiter.toLatin1())
{
}

bool CsvReader::next(Row& row)
{
    return read(&row);
}

bool CsvReader::skip()
{
    return read(nullptr);
}

// Only appends to buffer_, so offsets that read() holds into the current row stay valid across a
// refill.
bool CsvReader::fill()
{
    if (atEnd_) return false;
    const qsizetype old = buffer_.size();
    buffer_.resize(old + kChunkBytes);
    const qint64 got = device_.read(buffer_.data() + old, kChunkBytes);
    // A read error restores the buffer's size before throwing, so the bytes already buffered are
    // left as they were.
    if (got < 0) {
        buffer_.resize(old);
        throw std::runtime_error(QStringLiteral("Cannot read the file: %1").arg(device_.errorString()).toStdString());
    }
    buffer_.resize(old + got);
    // A sequence cut short by the end of the input shows up once one more
    // byte follows it.
    const QByteArrayView fresh = got > 0 ? QByteArrayView(buffer_.constData() + old, got) : QByteArrayView("\n");
    // The decoder state carries a multibyte sequence split between chunks; the decoded text in
    // scratch_ is only used to detect errors, and cells are decoded again from the raw bytes.
    scratch_.resize(validator_.requiredSpace(fresh.size()));
    validator_.appendToBuffer(scratch_.data(), fresh);
    if (validator_.hasError()) throw CsvEncodingError("not valid UTF-8 text");
    // End of input is remembered so later calls return false without reading the device again.
    if (got == 0) atEnd_ = true;
    return got > 0;
}

// Line numbering resumes at the line after the row's first line, however far the failed row ran.
void CsvReader::resumeAfterStartLine(qsizetype from, qsizetype resumeAt, qint64 startLine)
{
    line_ = startLine + 1;
    // An error after a line end inside a quoted cell resumes just past that line end, so the lines
    // that follow are parsed as rows again.
    if (resumeAt >= 0) {
        pos_ = resumeAt;
        return;
    }
    // Still on the row's first line: pass over the rest of it without
    // keeping it.
    qsizetype k = from;
    for (;;) {
        const qsizetype end = buffer_.indexOf('\n', k);
        if (end >= 0) {
            pos_ = end + 1;
            return;
        }
        // No line end anywhere in the rest of the buffer: those bytes are dropped and more are
        // read until one is found or the input ends.
        buffer_.clear();
        pos_ = k = 0;
        if (!fill()) return;
    }
}

bool CsvReader::read(Row* row)
{
    if (!started_) {
        started_ = true;
        // Reads until at least three bytes are present (or the input ends) so that a UTF-8 byte
        // order mark can be recognized and skipped.
        while (buffer_.size() < 3 && fill()) {}
        if (buffer_.startsWith("\xEF\xBB\xBF")) pos_ = 3;
    }
    // Compacting only between rows keeps the cell offsets of the row being read valid.
    if (pos_ >= kChunkBytes) {
        buffer_.remove(0, pos_);
        pos_ = 0;
    }
    // False only when no byte is left at the start of a row, so input ending in a line end yields
    // no extra empty row.
    if (pos_ >= buffer_.size() && !fill()) return false;

    const qsizetype start = pos_;
    const qint64 startLine = line_;
    qsizetype resumeAt = -1;   // after the first line end inside a quoted cell
    if (row) {
        row->cells.clear();
        row->error.clear();
        row->line = startLine;
    }
    enum State { CellStart, Plain, Quoted, QuoteSeen, AfterQuote } state = CellStart;
    qsizetype cellBegin = start;
    qsizetype i = start;

    // Plain cells are decoded straight from the buffer slice; quoted cells come from cell_, which
    // holds the unescaped content plus any whitespace after the closing quote, so `"a""b" ,x`
    // gives the first cell `a"b ` with its trailing space.
    auto endCell = [&] {
        if (!row) return;
        if (state == CellStart || state == Plain)
            row->cells << QString::fromUtf8(buffer_.constData() + cellBegin, i - cellBegin);
        else
            row->cells << QString::fromUtf8(cell_);
    };
    // Returns true so the caller gets a row that carries the error instead of an end of input.
    auto malformed = [&](const QString& message) {
        if (row) {
            row->cells.clear();
            row->error = message;
        }
        resumeAfterStartLine(i, resumeAt, startLine);
        return true;
    };

    for (;;) {
        if (i >= buffer_.size() && !fill()) break;
        // The length is measured from the row's start across refills; a row still inside quotes
        // when it passes the limit is reported as an unterminated quote.
        if (i - start > kMaxRowBytes) {
            return malformed(state == Quoted || state == QuoteSeen
                                 ? QStringLiteral("Unterminated quote: the quoted cell is never closed")
                                 : QStringLiteral("Row longer than %1 bytes").arg(kMaxRowBytes));
        }
        const char c = buffer_.at(i);
        switch (state) {
        case Quoted:
            if (c == '"') {
                state = QuoteSeen;
            } else {
                if (c == '\n') {
                    ++line_;
                    // Only the first line end inside quotes is kept as the resume point for error
                    // recovery.
                    if (resumeAt < 0) resumeAt = i + 1;
                }
                if (row) cell_ += c;
            }
            ++i;
            continue;
        case QuoteSeen:
            // A doubled quote is a literal quote; any other character means the quote closed the
            // cell and is handled as AfterQuote.
            if (c == '"') {
                if (row) cell_ += '"';
                state = Quoted;
                ++i;
                continue;
            }
            state = AfterQuote;
            [[fallthrough]];
        case AfterQuote:
            if (c == delimiter_ || c == '\n') break;
            if (c == ' ' || c == '\t' || c == '\r') {
                if (row) cell_ += c;
                ++i;
                continue;
            }
            // Anything other than whitespace, a delimiter or a line end after a closing quote
            // makes the row malformed, e.g. `"ab"c`.
            return malformed(QStringLiteral("Text after a closing quote"));
        case CellStart:
            // A quote opens quoting only as the cell's first byte; `a"b` stays a plain cell that
            // includes the quote.
            if (c == '"') {
                state = Quoted;
                cell_.clear();
                ++i;
                continue;
            }
            break;
        case Plain:
            break;
        }
        if (c == delimiter_) {
            endCell();
            state = CellStart;
            cellBegin = ++i;
            continue;
        }
        if (c == '\n') {
            endCell();
            ++line_;
            pos_ = i + 1;
            return true;
        }
        state = Plain;
        ++i;
    }
    // The end of the input ends the last row.
    if (state == Quoted) return malformed(QStringLiteral("Unterminated quote: the quoted cell is never closed"));
    endCell();
    pos_ = i;
    return true;
}

QList<CsvReader::Row> CsvReader::parse(const QByteArray& text, QChar delimiter)
{
    QByteArray copy = text;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    CsvReader reader(device, delimiter);
    QList<Row> rows;
    Row row;
    while (reader.next(row)) rows << row;
    return rows;
}

QChar CsvReader::detectDelimiter(const QString& text)
{
    // Counts are taken over the first 1000 characters; ties favour tab, then comma over semicolon.
    // For "a;b,c" the counts are 0, 1 and 1, giving a comma; text without any of the three gives
    // tab.
    const QString head = text.left(1000);
    const qsizetype tabs = head.count(QLatin1Char('\t'));
    const qsizetype commas = head.count(QLatin1Char(','));
    const qsizetype semicolons = head.count(QLatin1Char(';'));
    if (tabs >= commas && tabs >= semicolons) return QLatin1Char('\t');
    if (semicolons > commas) return QLatin1Char(';');
    return QLatin1Char(',');
}
