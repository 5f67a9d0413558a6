/*
 * Renders audit log entries into an A4 PDF held in memory. A QPdfWriter at 72 dpi, so one device
 * unit is one point, feeds a Renderer that draws a title header on each page and lays out each
 * entry as a QTextDocument inside a rounded box. An entry taller than the space left is cut at
 * line bottoms and continued in a new box on the next page. exportToPdf runs render on a worker
 * thread and hands back either the bytes or the thrown exception through a QFuture.
 */
#include "ui/reports/audit_pdf_export.h"

#include "core/constants/store_details.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPromise>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// Page margin, box padding, gap between boxes, corner radius and gap under the header divider, all
// in points because the writer draws at 72 dpi.
constexpr qreal kMargin = 36;
constexpr qreal kPadding = 10;
constexpr qreal kBoxGap = 12;
constexpr qreal kRadius = 6;
constexpr qreal kBodyGap = 12;

const QColor kMuted(0x61, 0x61, 0x61);
const QColor kDivider(0xBD, 0xBD, 0xBD);
const QColor kBorder(0xE0, 0xE0, 0xE0);

// One styled paragraph for layoutParagraphs. The brace lists in drawEntry and drawHeader depend on
// the field order: text, size, bold, colour, gap above, direction.
struct Paragraph
{
    QString text;
    qreal pointSize = 10;
    bool bold = false;
    QColor color = Qt::black;
    qreal gapAbove = 0;
    // Structured lines stay left to right; free text follows its own script.
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

// Builds a QTextDocument laid out against the PDF device at the given width, one block per
// paragraph. The first paragraph restyles the document's existing empty block instead of inserting
// a new one, so no blank block sits at the top.
std::unique_ptr<QTextDocument> layoutParagraphs(const QList<Paragraph>& paragraphs, qreal width,
                                                QPaintDevice* device)
{
    auto document = std::make_unique<QTextDocument>();
    document->documentLayout()->setPaintDevice(device);
    document->setDocumentMargin(0);
    document->setTextWidth(width);
    QTextCursor cursor(document.get());
    bool first = true;
    for (const Paragraph& p : paragraphs) {
        QTextBlockFormat block;
        block.setTopMargin(p.gapAbove);
        block.setLayoutDirection(p.direction);
        QTextCharFormat chars;
        QFont font;
        font.setPointSizeF(p.pointSize);
        font.setBold(p.bold);
        chars.setFont(font);
        chars.setForeground(p.color);
        if (first) {
            cursor.setBlockFormat(block);
            cursor.setBlockCharFormat(chars);
            first = false;
        } else {
            cursor.insertBlock(block, chars);
        }
        QString text = p.text;
        // Newlines become line separators so a multi-line text stays in one block and keeps that
        // block's format and top gap.
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        cursor.insertText(text, chars);
    }
    return document;
}

// The bottoms of the document's lines, top to bottom: where a box may be
// cut between pages.
QList<qreal> lineBottoms(QTextDocument& document)
{
    QList<qreal> bottoms;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int n = 0; n < layout->lineCount(); ++n) {
            const QTextLine line = layout->lineAt(n);
            // Line y values are relative to their block, so the block's own position is added to
            // get document coordinates.
            bottoms << layout->position().y() + line.y() + line.height();
        }
    }
    return bottoms;
}

class Renderer
{
public:
    Renderer(QPdfWriter& writer, const QString& headerLine) : writer_(writer), headerLine_(headerLine)
    {
        // Beginning the painter opens the first page. The header is drawn at once, so the first
        // page also starts with it.
        if (!painter_.begin(&writer_)) throw std::runtime_error("Cannot start the PDF document");
        // The paint rect excludes the page margins, so width_ and height_ are the usable area and
        // the painter's origin is its top-left corner.
        const QRectF area = writer_.pageLayout().paintRect(QPageLayout::Point);
        width_ = area.width();
        height_ = area.height();
        drawHeader();
    }

    void finish() { painter_.end(); }

    // Drawn at the current y, just under the header, with no box around it.
    void drawEmptyNote()
    {
        auto note = layoutParagraphs({{QStringLiteral("No audit entries."), 11}}, width_, &writer_);
        painter_.save();
        painter_.translate(0, y_);
        note->drawContents(&painter_);
        painter_.restore();
    }

    void drawEntry(const AuditLogEntry& entry)
    {
        QList<Paragraph> paragraphs = {
            {entry.action + QStringLiteral(" — ") + entry.entityType, 11, true, Qt::black, 0, Qt::LayoutDirectionAuto},
            {AuditService::displayTime(entry.createdAt), 9, false, kMuted, 4},
            {QStringLiteral("Actor: ") + entry.actorName + QStringLiteral(" • ID: ") + entry.entityId, 9, false,
             Qt::black, 4},
            {entry.description, 10, false, Qt::black, 4, Qt::LayoutDirectionAuto},
        };
        // The details paragraph appears only when there are details, in a smaller size with a
        // wider gap above.
        if (!entry.details.isEmpty())
            paragraphs << Paragraph{AuditService::detailsJson(entry.details), 8, false, Qt::black, 6};
        // The content is laid out narrower by twice the padding so it fits inside the box's
        // border.
        auto content = layoutParagraphs(paragraphs, width_ - 2 * kPadding, &writer_);
        const qreal total = content->size().height();
        const QList<qreal> bottoms = lineBottoms(*content);

        // A box that fits on a fresh page is not split.
        const qreal whole = total + 2 * kPadding;
        // The y_ > bodyTop_ test skips the break when the page holds nothing yet. A box taller
        // than a whole page body is not moved; it is split from where it stands.
        if (y_ + whole > height_ && y_ > bodyTop_ && whole <= height_ - bodyTop_) newPage();
        qreal offset = 0;
        while (true) {
            // Room for content on this page once the box's top and bottom padding are taken off.
            const qreal room = height_ - y_ - 2 * kPadding;
            qreal cut = total;
            // When the rest does not fit, the cut goes at the lowest line bottom inside the room,
            // so no line is split. For example, offset 0, room 500 and line bottoms 240, 480 and
            // 720 give cut 480, and the next box starts at 480.
            if (total - offset > room) {
                cut = offset;
                for (const qreal bottom : bottoms) {
                    if (bottom > offset && bottom <= offset + room) cut = bottom;
                }
                if (cut <= offset) cut = std::min(total, offset + room);  // one line taller than a page
                // A leftover under half a point is drawn in this box instead of opening a new page
                // for a nearly empty box.
                if (total - cut < 0.5) cut = total;
            }
            const qreal boxHeight = cut - offset + 2 * kPadding;
            painter_.save();
            painter_.setPen(QPen(kBorder, 1));
            painter_.setBrush(Qt::NoBrush);
            painter_.drawRoundedRect(QRectF(0.5, y_ + 0.5, width_ - 1, boxHeight - 1), kRadius, kRadius);
            // Shifting the painter up by offset and clipping to the slice from offset to cut draws
            // only this part of the content, starting at the box's top padding.
            painter_.translate(kPadding, y_ + kPadding - offset);
            content->drawContents(&painter_, QRectF(0, offset, width_ - 2 * kPadding, cut - offset));
            painter_.restore();
            y_ += boxHeight + kBoxGap;
            offset = cut;
            // After the last slice the loop ends without a new page; otherwise each further slice
            // starts on a fresh page below its header.
            if (offset >= total) break;
            newPage();
        }
    }

private:
    void newPage()
    {
        // A writer that cannot add a page aborts the whole render through this exception.
        if (!writer_.newPage()) throw std::runtime_error("Cannot add a page to the PDF document");
        drawHeader();
    }

    void drawHeader()
    {
        auto header = layoutParagraphs({{QStringLiteral("Quillmark Audit Trail"), 18, true},
                                        {headerLine_, 9, false, kMuted, 4}},
                                       width_, &writer_);
        header->drawContents(&painter_);
        const qreal dividerY = header->size().height() + 8;
        painter_.save();
        painter_.setPen(QPen(kDivider, 1));
        painter_.drawLine(QPointF(0, dividerY), QPointF(width_, dividerY));
        painter_.restore();
        // Both the drawing position and the body top are reset to just below the divider;
        // drawEntry compares y_ with bodyTop_ to tell whether a page is still empty.
        y_ = bodyTop_ = dividerY + 1 + kBodyGap;
    }

    QPdfWriter& writer_;
    QString headerLine_;
    QPainter painter_;
    qreal width_ = 0;
    qreal height_ = 0;
    qreal y_ = 0;
    qreal bodyTop_ = 0;
};

}  // namespace

// The writer and the renderer live in an inner scope, so both are gone before the buffer's bytes
// are read.
QByteArray AuditPdfExport::render(const QList<AuditLogEntry>& entries, const QString& storeName,
                                  const QDateTime& exportedAt)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);  // one device unit per point
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Point));
        writer.setTitle(QStringLiteral("Quillmark Audit Trail"));
        writer.setCreator(QStringLiteral("Quillmark"));

        // The header line joins the store name, the export time and the count of all entries, and
        // it is repeated on every page.
        const QString headerLine = storeName + QStringLiteral(" • Exported ") + AuditService::displayTime(exportedAt)
                                   + QStringLiteral(" • ") + QString::number(entries.size())
                                   + QStringLiteral(" entries");
        Renderer renderer(writer, headerLine);
        // An empty list still yields a one-page PDF with the header and a note.
        if (entries.isEmpty()) renderer.drawEmptyNote();
        for (const AuditLogEntry& entry : entries) renderer.drawEntry(entry);
        renderer.finish();
    }
    return buffer.data();
}

QFuture<QByteArray> AuditPdfExport::exportToPdf(const QList<AuditLogEntry>& entries)
{
    // The entries are captured by value, so the worker keeps its own list after the caller
    // returns.
    return QtConcurrent::run([entries](QPromise<QByteArray>& promise) {
        try {
            // The store details are reloaded on the worker before its name is read for the header.
            StoreDetails::initialize();
            promise.addResult(render(entries, StoreDetails::current().storeName, QDateTime::currentDateTime()));
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}
