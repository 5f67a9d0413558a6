/*
 * Renders a cash-movement description from Markdown into a styled QTextDocument, shown either by
 * this read-only browser or painted directly by list delegates. withHardBreaks first joins the
 * lines of each paragraph with Unicode line separators. styledDocument then loads the
 * GitHub-flavoured Markdown and walks every block to set line height, spacing, colour and heading
 * fonts. The widget keeps the source text and rebuilds its document through restyle whenever
 * palette or font change. Its height follows the laid-out document at the current width.
 */
#include "features/cash/widgets/cash_description_markdown.h"

#include "ui/theme/app_theme.h"

#include <QAbstractTextDocumentLayout>
#include <cmath>
#include <QEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

namespace {
// Proportional line height for every block: each line is 135% of its natural height.
constexpr double kLineHeightPercent = 135;
}

namespace {
// A line that opens a block of its own (list item, heading, quote, table
// row, code fence) is never joined to its neighbours.
bool startsBlock(const QString& line)
{
    // Matches leading whitespace, then a bullet followed by a space, a number with "." or ")" and
    // a space, or a line starting with #, >, |, ``` or ~~~.
    static const QRegularExpression block(QStringLiteral(R"(^\s*([-*+]\s|\d+[.)]\s|#|>|\||```|~~~))"));
    return block.match(line).hasMatch();
}
}  // namespace

QString CashTransactionDescriptionMarkdown::withHardBreaks(const QString& markdown)
{
    // Lines of one paragraph are joined by a line separator, which the
    // layout breaks on; the Markdown reader would otherwise make each hard
    // break a paragraph of its own, with paragraph spacing.
    const QStringList lines = QString(markdown).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    QString out;
    // Example: "a\nb\n\nc" gives "a", U+2028, "b", then a newline, an empty line, a newline and
    // "c". Only the blank line stays a paragraph break.
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (i + 1 < lines.size()) {
            const QString& next = lines[i + 1];
            // A line is joined to the next one only when both lines have text and neither line
            // opens its own block.
            const bool join = !line.trimmed().isEmpty() && !next.trimmed().isEmpty() && !startsBlock(line)
                              && !startsBlock(next);
            if (join) {
                while (line.endsWith(QLatin1Char(' ')) || line.endsWith(QLatin1Char('\\'))) line.chop(1);
                out += line + QChar(QChar::LineSeparator);
                continue;
            }
        }
        out += line;
        // No newline is added after the last line, so the output never ends with an extra newline.
        if (i + 1 < lines.size()) out += QLatin1Char('\n');
    }
    return out;
}

std::unique_ptr<QTextDocument> CashTransactionDescriptionMarkdown::styledDocument(const QString& markdown, bool compact,
                                                                            const QFont& base, const QColor& text)
{
    auto doc = std::make_unique<QTextDocument>();
    // The compact form uses 10 px type, 14 px indents and 4 px spacing; the full form uses 13 px,
    // 22 px and 8 px.
    const int size = compact ? 10 : 13;
    QFont font = base;
    font.setPixelSize(size);
    doc->setDefaultFont(font);
    doc->setDocumentMargin(0);
    doc->setIndentWidth(compact ? 14 : 22);
    doc->setMarkdown(withHardBreaks(markdown), QTextDocument::MarkdownDialectGitHub);
    // The compact colour is the given colour at 85% opacity.
    const QColor colour = compact ? withOpacity(text, 0.85) : text;
    const int spacing = compact ? 4 : 8;

    QTextCursor cursor(doc.get());
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        format.setLineHeight(kLineHeightPercent, QTextBlockFormat::ProportionalHeight);
        format.setTopMargin(0);
        // Items of one list sit close together; blocks are spaced apart.
        const bool sameList = block.textList() && block.next().isValid() && block.next().textList() == block.textList();
        // The last block gets no bottom margin, so nothing adds empty space under the text.
        format.setBottomMargin(block.next().isValid() && !sameList ? spacing : 0);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
        cursor.setPosition(block.position());
        // Selects the block's text without its trailing block separator, so the merged character
        // format covers exactly that block.
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        QTextCharFormat chars;
        chars.setForeground(colour);
        if (format.headingLevel() > 0) {
            // Headings stay small: a third-level heading is the body size
            // plus one, extra bold; the others keep the body size.
            chars.setFontPointSize(0);
            QFont heading = font;
            heading.setPixelSize(format.headingLevel() == 3 ? size + 1 : size);
            heading.setWeight(format.headingLevel() == 3 ? QFont::ExtraBold : QFont::Bold);
            chars.setFont(heading, QTextCharFormat::FontPropertiesSpecifiedOnly);
        }
        cursor.mergeCharFormat(chars);
        if (QTextList* list = block.textList()) {
            QTextListFormat lf = list->format();
            // Every list is indented one step, which is the document's indent width (14 px or 22
            // px).
            lf.setIndent(1);
            list->setFormat(lf);
        }
    }
    return doc;
}

CashTransactionDescriptionMarkdown::CashTransactionDescriptionMarkdown(const QString& markdown, bool compact,
                                                                       QWidget* parent)
    : QTextBrowser(parent), markdown_(markdown), compact_(compact)
{
    setObjectName(QStringLiteral("cashDescriptionMarkdown"));
    setFrameShape(QFrame::NoFrame);
    setReadOnly(true);
    setOpenLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    restyle();
}

void CashTransactionDescriptionMarkdown::restyle()
{
    // The compact form passes the full text colour because styledDocument already applies 85%
    // opacity; the full form is dimmed here to 78% instead.
    const QColor text = compact_ ? palette().color(QPalette::Text)
                                 : withOpacity(palette().color(QPalette::Text), 0.78);
    std::unique_ptr<QTextDocument> doc = styledDocument(markdown_, compact_, font(), text);
    doc->setParent(this);
    QTextDocument* previous = ownDocument_;
    ownDocument_ = doc.release();
    setDocument(ownDocument_);
    // The old document is deleted only after setDocument has switched to the new one, so the
    // browser never holds a freed document. On the first call it is null.
    delete previous;
    updateGeometry();
}

QSize CashTransactionDescriptionMarkdown::sizeHint() const
{
    QTextDocument* doc = QTextBrowser::document();
    // Before the widget is laid out its viewport has no width, so the ideal width of the text is
    // used instead.
    const qreal width = viewport()->width() > 0 ? viewport()->width() : doc->idealWidth();
    doc->setTextWidth(width);
    // Setting the text width changes the shared document even in this const method. The 2 px added
    // to the height keep the last line from being clipped.
    return {int(std::ceil(doc->idealWidth())), int(std::ceil(doc->size().height())) + 2};
}

QSize CashTransactionDescriptionMarkdown::minimumSizeHint() const
{
    // A minimum width of zero lets layouts narrow the text, which then wraps and grows taller.
    return {0, sizeHint().height()};
}

void CashTransactionDescriptionMarkdown::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    const int h = sizeHint().height();
    // The height depends on the width, so each resize fixes the height again. The second resize
    // event that follows finds an equal height and stops there.
    if (h != height()) setFixedHeight(h);
}

void CashTransactionDescriptionMarkdown::changeEvent(QEvent* event)
{
    QTextBrowser::changeEvent(event);
    // Colour and font are built into the document, so a change of either needs a rebuilt document.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) restyle();
}
