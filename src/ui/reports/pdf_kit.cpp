/*
 * Gathers the building blocks for PDF reports: font loading from bundled assets with fallback
 * lists for Latin and Arabic, French money and date text, Code 128 and QR images made with zint,
 * and FlowPage, which stacks blocks on a single page as tall as its content. Each block is first
 * measured with height and then painted at the y that the earlier heights add up to, so height
 * must run before paint. Separate helpers paginate HTML onto A4 pages, with optional section
 * headers and page numbers. Others read a finished PDF back as images, printer output, page text
 * or page sizes.
 */
#include "ui/reports/pdf_kit.h"

#include "core/utils/assets.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDateTime>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <zint.h>

namespace pdf {

// Asset paths are tried in order and the first one that loads wins.
const QStringList& latinFaceAssets()
{
    static const QStringList paths = {QStringLiteral("assets/fonts_mobile/Roboto-Regular.ttf"),
                                      QStringLiteral("assets/fonts/Roboto/static/Roboto-Regular.ttf")};
    return paths;
}

// The bold lists have no regular fallback, so a missing bold asset leaves the bold family empty
// rather than failing.
const QStringList& latinBoldFaceAssets()
{
    static const QStringList paths = {QStringLiteral("assets/fonts/Roboto/static/Roboto-Bold.ttf")};
    return paths;
}

// The Latin Roboto files come last, so Faces::load can still succeed when no Arabic asset is
// present.
const QStringList& arabicFaceAssets()
{
    static const QStringList paths = {
        QStringLiteral("assets/fonts/Amiri/Amiri-Regular.ttf"), QStringLiteral("assets/fonts/Cairo/Cairo-Regular.ttf"),
        // The face the program ships: its shaped letters keep their text
        // in the PDF, so Arabic names can be searched and copied.
        QStringLiteral("assets/fonts/NotoNaskhArabic/NotoNaskhArabic-Regular.ttf"),
        QStringLiteral("assets/fonts_mobile/Roboto-Regular.ttf"),
        QStringLiteral("assets/fonts/Roboto/static/Roboto-Regular.ttf")};
    return paths;
}

const QStringList& arabicBoldFaceAssets()
{
    static const QStringList paths = {QStringLiteral("assets/fonts/Amiri/Amiri-Bold.ttf"),
                                      QStringLiteral("assets/fonts/NotoNaskhArabic/NotoNaskhArabic-Bold.ttf")};
    return paths;
}

// Registers the first usable font in assetPaths with QFontDatabase and returns its first family
// name. Results are cached per path under a mutex, so each asset is read and registered once
// across threads. A path already in the cache returns at once, even if an earlier path in the list
// failed. On failure only the last error is kept, and it is written to lastError when one is
// given.
std::optional<QString> loadPdfFont(const QStringList& assetPaths, QString* lastError)
{
    static QMutex mutex;
    static QHash<QString, QString> families;  // asset path -> registered family
    QMutexLocker lock(&mutex);
    // This message survives only when assetPaths is empty.
    QString error = QStringLiteral("no font asset given");
    for (const QString& path : assetPaths) {
        if (const auto known = families.constFind(path); known != families.constEnd()) return *known;
        if (!Assets::exists(path)) {
            error = QStringLiteral("Unable to load asset ") + path;
            continue;
        }
        const int id = QFontDatabase::addApplicationFontFromData(Assets::read(path));
        // A negative id means the font data was rejected.
        const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (names.isEmpty()) {
            error = QStringLiteral("Not a usable font: ") + path;
            continue;
        }
        families.insert(path, names.first());
        return names.first();
    }
    if (lastError) *lastError = error;
    return std::nullopt;
}

// The regular Latin and Arabic faces are required, and a missing one throws with errorPrefix plus
// the reason. The bold faces are optional and stay empty when missing; font then uses the regular
// face with bold set.
Faces Faces::load(const QString& errorPrefix, bool withBold)
{
    Faces faces;
    QString error;
    const auto latin = loadPdfFont(latinFaceAssets(), &error);
    if (!latin) throw std::runtime_error((errorPrefix + error).toStdString());
    const auto arabic = loadPdfFont(arabicFaceAssets(), &error);
    if (!arabic) throw std::runtime_error((errorPrefix + error).toStdString());
    faces.latin = *latin;
    faces.arabic = *arabic;
    if (withBold) {
        faces.latinBold = loadPdfFont(latinBoldFaceAssets()).value_or(QString());
        faces.arabicBold = loadPdfFont(arabicBoldFaceAssets()).value_or(QString());
    }
    return faces;
}

// Chooses the face by whether the text has any character from U+0600 to U+06FF. Arabic text that
// also contains a letter below U+0250 gets the Latin face as a second family. All other text gets
// one family with font merging turned off, so no system font fills in missing glyphs. For example,
// a name mixing Arabic and Latin letters gets both faces, while "Total" gets the Latin face alone.
QFont Faces::font(const QString& text, qreal pointSize, bool bold) const
{
    const bool arabicText = hasArabic(text);
    QString family = arabicText ? arabic : latin;
    if (bold && !(arabicText ? arabicBold : latinBold).isEmpty()) family = arabicText ? arabicBold : latinBold;
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    const bool latinLetters = arabicText && std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        // Below U+0250 covers Basic Latin through Latin Extended-B. Digits and punctuation are not
        // letters, so on their own they do not add the Latin face.
        return c.isLetter() && c.unicode() < 0x0250;
    });
    if (latinLetters) {
        // An Arabic text with Latin words: the Latin face draws what the
        // Arabic face has no letter for, and nothing else does.
        f.setFamilies({family, bold && !latinBold.isEmpty() ? latinBold : latin});
        return f;
    }
    // The chosen face draws the whole text; no other face fills in.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

// Latin comes first and Arabic second, with merging left on, for HTML documents whose text mixes
// scripts; each character takes the first face in the list that has it.
QFont Faces::mixedFont(qreal pointSize, bool bold) const
{
    QFont f;
    f.setFamilies({latin, arabic});
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

// Only the basic Arabic block counts; presentation forms and supplement blocks do not make a text
// Arabic here.
bool hasArabic(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
}

Qt::LayoutDirection directionOf(const QString& text)
{
    return hasArabic(text) ? Qt::RightToLeft : Qt::LeftToRight;
}

QString frenchMoney(double amount, const QString& currency)
{
    const qint64 cents = std::llround(amount * 100.0);
    const bool negative = cents < 0;
    const qint64 absolute = negative ? -cents : cents;
    const QString whole = QString::number(absolute / 100);
    QString grouped;
    for (int i = 0; i < whole.size(); ++i) {
        // A separator goes before each digit, except the first, when the digits from it to the end
        // number a multiple of three; for "1234567" that is before the 2 and before the 5.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += QChar(0x202F);
        grouped += whole.at(i);
    }
    QString text = (negative ? QStringLiteral("-") : QString()) + grouped + QLatin1Char(',') +
                   QStringLiteral("%1").arg(absolute % 100, 2, 10, QLatin1Char('0'));
    if (!currency.isEmpty()) text += QChar(0x00A0) + currency;
    return text;
}

QString frenchDateTime(const QDateTime& when)
{
    // Day first, two-digit year, 24-hour clock.
    return QLocale(QLocale::French, QLocale::France).toString(when, QStringLiteral("dd/MM/yy HH:mm"));
}

// Uses the shortest form that reads back to the same value, and adds ".0" to whole numbers: 3
// prints as 3.0, while 2.5 and exponent forms stay as they are. The checks for 'n' and 'i' leave
// nan and inf untouched.
QString quantityText(double quantity)
{
    QString text = QString::number(quantity, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')) &&
        !text.contains(QLatin1Char('i')))
        text += QStringLiteral(".0");
    return text;
}

namespace {

// The symbol's modules as a picture, `scale` pixels per module, with
// `quiet` modules of white around it.
QImage encode(int symbology, const QString& text, int height, int scale, int quiet)
{
    // Empty text gives a null image rather than an empty symbol.
    const QByteArray data = text.toUtf8();
    if (data.isEmpty()) return {};
    // ZBarcode_Delete frees the symbol on every return path.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol) return {};
    symbol->symbology = symbology;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    // Only Code 128 is given a bar height; QR keeps zint's own setting.
    if (symbology == BARCODE_CODE128) symbol->height = float(height);
    const int result =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    // Warnings below ZINT_ERROR still give a usable symbol; errors give a null image.
    if (result >= ZINT_ERROR) return {};

    const int columns = symbol->width;
    const int rows = symbol->rows;
    if (columns <= 0 || rows <= 0) return {};
    // A linear symbol is one row of modules drawn `height` modules tall.
    const bool linear = symbology == BARCODE_CODE128;
    const int drawnRows = linear ? height : rows;
    // Linear symbols get the quiet zone only at the sides. Code128Image with moduleHeight 50 and a
    // 100-module symbol gives 200×100 pixels, while a 21×21 QR at scale 4 with a quiet zone of 4
    // gives (21 + 8) × 4 = 116 pixels square.
    QImage image((columns + 2 * quiet) * scale, (drawnRows + (linear ? 0 : 2 * quiet)) * scale,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const int top = linear ? 0 : quiet;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // zint packs each row's modules eight to a byte, lowest bit first. For a linear symbol
            // each set module is drawn as one bar of the full drawn height.
            const bool set = (symbol->encoded_data[row][column >> 3] >> (column & 7)) & 1;
            if (!set) continue;
            const int y = linear ? 0 : (top + row) * scale;
            const int h = linear ? drawnRows * scale : scale;
            painter.drawRect((quiet + column) * scale, y, scale, h);
        }
    }
    painter.end();
    return image;
}

}  // namespace

QImage code128Image(const QString& text, int moduleHeight)
{
    // Two pixels per module and no quiet zone; moduleHeight is the bar height in modules.
    return encode(BARCODE_CODE128, text, moduleHeight, 2, 0);
}

QImage qrImage(const QString& text, int scale)
{
    // The scale is raised to at least one pixel per module, and the QR symbol gets a four-module
    // quiet zone on every side.
    return encode(BARCODE_QRCODE, text, 0, std::max(1, scale), 4);
}

QString escape(const QString& text)
{
    return text.toHtmlEscaped();
}

// ---------------------------------------------------------------------------
// The flow page.

struct FlowPage::Block
{
    virtual ~Block() = default;
    // FlowPage calls height at the content width before paint. Several blocks cache their layout
    // and sizes in height and paint from them, so paint without an earlier height draws nothing or
    // uses stale sizes.
    virtual qreal height(QPaintDevice* device, qreal width) = 0;
    virtual void paint(QPainter& painter, qreal x, qreal y, qreal width) = 0;
};

namespace {

Qt::Alignment horizontal(Align align)
{
    // Start maps to left and End to right whatever the text direction.
    switch (align) {
    case Align::Center: return Qt::AlignHCenter;
    case Align::End: return Qt::AlignRight;
    case Align::Start: break;
    }
    return Qt::AlignLeft;
}

// One wrapped paragraph in one face, laid out for a width.
class Paragraph
{
public:
    Paragraph(QString text, QFont font, Qt::Alignment align, Qt::LayoutDirection direction, int maxLines)
        : text_(std::move(text)), font_(std::move(font)), align_(align), direction_(direction), maxLines_(maxLines)
    {
    }

    // Builds a new QTextLayout on each call and stacks lines at the given width until the text
    // runs out or maxLines is reached; maxLines of zero or less means no limit, and text past the
    // limit is not drawn. Empty text still reports one line of the font's height, so blank cells
    // and rows keep their space.
    qreal layout(QPaintDevice* device, qreal width)
    {
        // Because it is held by shared_ptr, copies of a Paragraph share one layout until one of
        // them lays out again.
        layout_ = std::make_shared<QTextLayout>(text_, font_, device);
        QTextOption option(align_);
        option.setTextDirection(direction_);
        // Words wrap at spaces, and a word longer than the width breaks anywhere.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout_->setTextOption(option);
        layout_->beginLayout();
        qreal y = 0;
        int count = 0;
        while (true) {
            if (maxLines_ > 0 && count >= maxLines_) break;
            QTextLine line = layout_->createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
            ++count;
        }
        layout_->endLayout();
        height_ = text_.isEmpty() ? QFontMetricsF(font_, device).height() : y;
        return height_;
    }

    void paint(QPainter& painter, QPointF at) const
    {
        if (layout_) layout_->draw(&painter, at);
    }

    qreal naturalWidth(QPaintDevice* device) const
    {
        // The width of the text on one unwrapped line.
        return QFontMetricsF(font_, device).horizontalAdvance(text_);
    }

    qreal height() const { return height_; }

private:
    QString text_;
    QFont font_;
    Qt::Alignment align_;
    Qt::LayoutDirection direction_;
    int maxLines_;
    std::shared_ptr<QTextLayout> layout_;
    qreal height_ = 0;
};

class TextBlock : public FlowPage::Block
{
public:
    // With followDirection off, the paragraph stays left to right whatever its script.
    TextBlock(const QString& text, QFont font, Align align, bool followDirection, int maxLines)
        : paragraph_(text, std::move(font), horizontal(align),
                     followDirection ? directionOf(text) : Qt::LeftToRight, maxLines)
    {
    }
    qreal height(QPaintDevice* device, qreal width) override { return paragraph_.layout(device, width); }
    void paint(QPainter& painter, qreal x, qreal y, qreal) override { paragraph_.paint(painter, QPointF(x, y)); }

private:
    Paragraph paragraph_;
};

class RowBlock : public FlowPage::Block
{
public:
    // The label takes up to two lines on the left, and the value one line flush right.
    RowBlock(const QString& label, const QString& value, QFont labelFont, QFont valueFont)
        : label_(label, std::move(labelFont), Qt::AlignLeft, Qt::LeftToRight, 2),
          value_(value, std::move(valueFont), Qt::AlignRight, Qt::LeftToRight, 1)
    {
    }
    qreal height(QPaintDevice* device, qreal width) override
    {
        // The value gets its natural width plus one point, capped at the full width, and the label
        // wraps in what is left after a 4-point gap. For example, width 300 and a value 60 wide
        // give the value 61 points and the label 235.
        const qreal valueWidth = std::min(width, value_.naturalWidth(device) + 1);
        value_.layout(device, valueWidth);
        valueWidth_ = valueWidth;
        label_.layout(device, std::max<qreal>(1, width - valueWidth - 4));
        return std::max(label_.height(), value_.height());
    }
    void paint(QPainter& painter, qreal x, qreal y, qreal width) override
    {
        label_.paint(painter, QPointF(x, y));
        // Uses valueWidth_ from height, so the value's right edge meets the block's right edge.
        value_.paint(painter, QPointF(x + width - valueWidth_, y));
    }

private:
    Paragraph label_;
    Paragraph value_;
    qreal valueWidth_ = 0;
};

class RuleBlock : public FlowPage::Block
{
public:
    explicit RuleBlock(qreal thickness) : thickness_(thickness) {}
    qreal height(QPaintDevice*, qreal) override { return thickness_; }
    void paint(QPainter& painter, qreal x, qreal y, qreal width) override
    {
        painter.fillRect(QRectF(x, y, width, thickness_), Qt::black);
    }

private:
    qreal thickness_;
};

class GapBlock : public FlowPage::Block
{
public:
    explicit GapBlock(qreal size) : size_(size) {}
    qreal height(QPaintDevice*, qreal) override { return size_; }
    void paint(QPainter&, qreal, qreal, qreal) override {}

private:
    qreal size_;
};

// Scales the picture to the given height with its aspect ratio kept; if that exceeds a positive
// width, it scales to that width instead. For example, 400×100 at height 50 becomes 200×50, and
// with width 120 it becomes 120×30. A null picture gives an empty size.
QSizeF fitted(const QImage& picture, qreal height, qreal width)
{
    if (picture.isNull() || picture.height() <= 0) return {};
    QSizeF size(picture.width() * height / picture.height(), height);
    if (width > 0 && size.width() > width) size = QSizeF(width, picture.height() * width / picture.width());
    return size;
}

class ImageBlock : public FlowPage::Block
{
public:
    ImageBlock(QImage picture, qreal height, Align align, qreal width)
        : picture_(std::move(picture)), height_(height), align_(align), width_(width)
    {
    }
    // With a fixed width, the picture is stretched to the smaller of that width and the column, at
    // the requested height, and its aspect ratio is not kept. Without one it is fitted to the
    // column. A null picture takes no height.
    qreal height(QPaintDevice*, qreal width) override
    {
        size_ = fitted(picture_, height_, width_ > 0 ? std::min(width_, width) : width);
        if (width_ > 0 && !picture_.isNull()) size_ = QSizeF(std::min(width_, width), height_);
        return size_.height();
    }
    void paint(QPainter& painter, qreal x, qreal y, qreal width) override
    {
        if (picture_.isNull()) return;
        qreal left = x;
        // Alignment uses size_ from height to place the image inside the column width passed to
        // paint.
        if (align_ == Align::Center) left = x + (width - size_.width()) / 2;
        if (align_ == Align::End) left = x + width - size_.width();
        painter.drawImage(QRectF(QPointF(left, y), size_), picture_);
    }

private:
    QImage picture_;
    qreal height_;
    Align align_;
    qreal width_;
    QSizeF size_;
};

class HeaderBlock : public FlowPage::Block
{
public:
    HeaderBlock(QImage logo, qreal logoHeight, QList<Paragraph> lines, qreal padding)
        : logo_(std::move(logo)), logoHeight_(logoHeight), lines_(std::move(lines)), padding_(padding)
    {
    }
    // The logo is fitted to the logo height and at most a third of the inner width, and the text
    // lines share what remains after a 4-point gap. The block is as tall as the taller of the logo
    // and the text, plus 2 points.
    qreal height(QPaintDevice* device, qreal width) override
    {
        const qreal inner = std::max<qreal>(1, width - 2 * padding_);
        logoSize_ = fitted(logo_, logoHeight_, inner / 3);
        const qreal textWidth = std::max<qreal>(1, inner - (logoSize_.isEmpty() ? 0 : logoSize_.width() + 4));
        textHeight_ = 0;
        for (Paragraph& line : lines_) textHeight_ += line.layout(device, textWidth);
        textWidth_ = textWidth;
        return std::max(textHeight_, logoSize_.height()) + 2;
    }
    void paint(QPainter& painter, qreal x, qreal y, qreal) override
    {
        // The logo and the text are each centred vertically in the row, one point below the
        // block's top.
        const qreal rowHeight = std::max(textHeight_, logoSize_.height());
        qreal left = x + padding_;
        if (!logoSize_.isEmpty()) {
            painter.drawImage(QRectF(QPointF(left, y + 1 + (rowHeight - logoSize_.height()) / 2), logoSize_), logo_);
            left += logoSize_.width() + 4;
        }
        qreal top = y + 1 + (rowHeight - textHeight_) / 2;
        for (const Paragraph& line : lines_) {
            line.paint(painter, QPointF(left, top));
            top += line.height();
        }
    }

private:
    QImage logo_;
    qreal logoHeight_;
    QList<Paragraph> lines_;
    qreal padding_;
    QSizeF logoSize_;
    qreal textHeight_ = 0;
    qreal textWidth_ = 0;
};

class TableBlock : public FlowPage::Block
{
public:
    TableBlock(QList<qreal> weights, QList<QList<Paragraph>> rows, qreal separator)
        : weights_(std::move(weights)), rows_(std::move(rows)), separator_(separator)
    {
    }
    // Column widths split the width in proportion to the weights, with negative weights counted as
    // zero; when no weight is positive, every column is zero wide. Each row is as tall as its
    // tallest cell, laid out 2 points narrower than its column, plus 2. Separators add their
    // thickness between rows.
    qreal height(QPaintDevice* device, qreal width) override
    {
        qreal total = 0;
        for (qreal w : weights_) total += std::max<qreal>(0, w);
        if (total <= 0) total = 1;
        columnWidths_.clear();
        for (qreal w : weights_) columnWidths_ << width * std::max<qreal>(0, w) / total;
        rowHeights_.clear();
        qreal height = 0;
        for (QList<Paragraph>& row : rows_) {
            qreal rowHeight = 0;
            // Cells beyond the number of weights are neither laid out nor painted.
            for (int c = 0; c < row.size() && c < columnWidths_.size(); ++c)
                rowHeight = std::max(rowHeight, row[c].layout(device, std::max<qreal>(1, columnWidths_[c] - 2)));
            rowHeight += 2;
            rowHeights_ << rowHeight;
            height += rowHeight;
        }
        if (rows_.size() > 1) height += separator_ * (rows_.size() - 1);
        return height;
    }
    void paint(QPainter& painter, qreal x, qreal y, qreal width) override
    {
        qreal top = y;
        for (int r = 0; r < rows_.size(); ++r) {
            // A black bar of the separator's thickness goes between rows, never above the first or
            // below the last.
            if (r > 0) {
                painter.fillRect(QRectF(x, top, width, separator_), Qt::black);
                top += separator_;
            }
            qreal left = x;
            for (int c = 0; c < rows_[r].size() && c < columnWidths_.size(); ++c) {
                // Each cell is inset one point from the top-left corner of its column.
                rows_[r][c].paint(painter, QPointF(left + 1, top + 1));
                left += columnWidths_[c];
            }
            top += rowHeights_[r];
        }
    }

private:
    QList<qreal> weights_;
    QList<QList<Paragraph>> rows_;
    qreal separator_;
    QList<qreal> columnWidths_;
    QList<qreal> rowHeights_;
};

class FramedRowBlock : public FlowPage::Block
{
public:
    struct Laid
    {
        FlowPage::Cell cell;
        std::optional<Paragraph> text;
        QSizeF imageSize;
    };

    FramedRowBlock(QList<qreal> weights, QList<Laid> cells, qreal frame, QColor color)
        : weights_(std::move(weights)), cells_(std::move(cells)), frame_(frame), color_(std::move(color))
    {
    }
    // Widths come from the weights as in the table, one per cell, and a missing weight counts as
    // zero. A cell's content is its fitted image, then the image gap when it also has text, then
    // the text. The row takes the tallest content plus its vertical padding, or the largest
    // minHeight if that is greater.
    qreal height(QPaintDevice* device, qreal width) override
    {
        qreal total = 0;
        for (qreal w : weights_) total += std::max<qreal>(0, w);
        if (total <= 0) total = 1;
        widths_.clear();
        for (int c = 0; c < cells_.size(); ++c)
            widths_ << width * std::max<qreal>(0, c < weights_.size() ? weights_[c] : 0) / total;
        height_ = 0;
        for (int c = 0; c < cells_.size(); ++c) {
            Laid& laid = cells_[c];
            const qreal inner = std::max<qreal>(1, widths_[c] - 2 * laid.cell.paddingX);
            qreal content = 0;
            laid.imageSize = {};
            if (!laid.cell.image.isNull()) {
                // The image is capped at the cell's imageWidth when set, otherwise at the inner
                // width.
                const qreal maxWidth = laid.cell.imageWidth > 0 ? std::min(laid.cell.imageWidth, inner) : inner;
                laid.imageSize = fitted(laid.cell.image, laid.cell.imageHeight, maxWidth);
                content += laid.imageSize.height();
            }
            if (laid.text) {
                if (content > 0) content += laid.cell.imageGap;
                content += laid.text->layout(device, inner);
            }
            height_ = std::max({height_, content + 2 * laid.cell.paddingY, laid.cell.minHeight});
        }
        return height_;
    }
    void paint(QPainter& painter, qreal x, qreal y, qreal) override
    {
        qreal left = x;
        for (int c = 0; c < cells_.size(); ++c) {
            const Laid& laid = cells_[c];
            const qreal w = widths_[c];
            qreal content = laid.imageSize.height();
            if (laid.text) content += (content > 0 ? laid.cell.imageGap : 0) + laid.text->height();
            // The image-and-text stack is centred vertically in the row. The image is centred
            // across the cell, and the text starts at the left padding and centres itself through
            // its own alignment within the inner width.
            qreal top = y + (height_ - content) / 2;
            if (!laid.imageSize.isEmpty()) {
                painter.drawImage(QRectF(QPointF(left + (w - laid.imageSize.width()) / 2, top), laid.imageSize),
                                  laid.cell.image);
                top += laid.imageSize.height() + laid.cell.imageGap;
            }
            if (laid.text) laid.text->paint(painter, QPointF(left + laid.cell.paddingX, top));
            // Each cell's frame is drawn after its content, so the frame lines sit on top.
            painter.save();
            painter.setPen(QPen(color_, frame_));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(left, y, w, height_));
            painter.restore();
            left += w;
        }
    }

private:
    QList<qreal> weights_;
    QList<Laid> cells_;
    qreal frame_;
    QColor color_;
    QList<qreal> widths_;
    qreal height_ = 0;
};

}  // namespace

// Cells with empty text get no paragraph, so they hold only an image and padding. Text cells are
// centred and wrap with no line limit.
void FlowPage::framedRow(const QList<qreal>& weights, const QList<Cell>& cells, qreal frameWidth,
                         const QColor& frameColor)
{
    QList<FramedRowBlock::Laid> laid;
    for (const Cell& cell : cells) {
        FramedRowBlock::Laid l{cell, std::nullopt, {}};
        if (!cell.text.isEmpty())
            l.text.emplace(cell.text, faces_.font(cell.text, cell.pointSize, cell.bold), Qt::AlignHCenter,
                           cell.followDirection ? directionOf(cell.text) : Qt::LeftToRight, 0);
        laid << l;
    }
    blocks_ << new FramedRowBlock(weights, std::move(laid), frameWidth, frameColor);
}

FlowPage::FlowPage(qreal width, Margins margins, Faces faces)
    : width_(width), margins_(margins), faces_(std::move(faces))
{
}

FlowPage::~FlowPage()
{
    // The page owns the blocks that each builder method adds and deletes them here.
    qDeleteAll(blocks_);
}

void FlowPage::text(const QString& text, qreal pointSize, bool bold, Align align, bool followDirection, int maxLines)
{
    // The face is chosen from the text once, when the block is added.
    blocks_ << new TextBlock(text, faces_.font(text, pointSize, bold), align, followDirection, maxLines);
}

void FlowPage::row(const QString& label, const QString& value, qreal pointSize, bool bold)
{
    // The label and the value each get their own face, so one can be Arabic and the other Latin.
    blocks_ << new RowBlock(label, value, faces_.font(label, pointSize, bold), faces_.font(value, pointSize, bold));
}

void FlowPage::rule(qreal thickness)
{
    blocks_ << new RuleBlock(thickness);
}

void FlowPage::gap(qreal height)
{
    blocks_ << new GapBlock(height);
}

void FlowPage::image(const QImage& picture, qreal height, Align align, qreal width)
{
    blocks_ << new ImageBlock(picture, height, align, width);
}

// Each line is centred in the text area beside the logo, with no line limit.
void FlowPage::header(const QImage& logo, qreal logoHeight, const QList<Line>& lines, qreal padding)
{
    QList<Paragraph> paragraphs;
    for (const Line& line : lines)
        paragraphs.append(Paragraph(line.text, faces_.font(line.text, line.pointSize, line.bold), Qt::AlignHCenter,
                                    line.followDirection ? directionOf(line.text) : Qt::LeftToRight, 0));
    blocks_ << new HeaderBlock(logo, logoHeight, std::move(paragraphs), padding);
}

// A non-empty headers list becomes a first row in bold, left to right. A body cell follows its
// script only when followDirection is true at its column, and a right-to-left cell is also
// right-aligned. maxLinesPerCell limits body cells but not headers.
void FlowPage::table(const QList<qreal>& weights, const QStringList& headers, const QList<QStringList>& rows,
                     qreal pointSize, qreal separator, int maxLinesPerCell, const QList<bool>& followDirection)
{
    QList<QList<Paragraph>> cells;
    if (!headers.isEmpty()) {
        QList<Paragraph> row;
        for (const QString& h : headers)
            row.append(Paragraph(h, faces_.font(h, pointSize, true), Qt::AlignLeft, Qt::LeftToRight, 0));
        cells.append(std::move(row));
    }
    for (const QStringList& values : rows) {
        QList<Paragraph> row;
        for (int c = 0; c < values.size(); ++c) {
            const QString& v = values.at(c);
            const bool follow = c < followDirection.size() && followDirection.at(c);
            const Qt::LayoutDirection direction = follow ? directionOf(v) : Qt::LeftToRight;
            row.append(Paragraph(v, faces_.font(v, pointSize, false),
                                 direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft, direction,
                                 maxLinesPerCell));
        }
        cells.append(std::move(row));
    }
    blocks_ << new TableBlock(weights, std::move(cells), separator);
}

namespace {

// A writer drawing in points: one device unit is one point.
std::unique_ptr<QPdfWriter> pointWriter(QBuffer& buffer, const QString& title)
{
    auto writer = std::make_unique<QPdfWriter>(&buffer);
    // At a resolution of 72, one device unit is one point, which every block's sizes assume.
    writer->setResolution(72);
    writer->setCreator(QStringLiteral("Quillmark"));
    if (!title.isEmpty()) writer->setTitle(title);
    return writer;
}

}  // namespace

// Measures the blocks against a throwaway writer at the content width: the page width minus the
// side margins, and at least 1. This also redoes every block's cached layout.
qreal FlowPage::contentHeight() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    auto writer = pointWriter(buffer, {});
    const qreal inner = std::max<qreal>(1, width_ - margins_.left - margins_.right);
    qreal height = 0;
    for (Block* block : blocks_) height += block->height(writer.get(), inner);
    return height;
}

// Lays out every block first to find the total height, then makes a single page that tall plus the
// top and bottom margins, rounded up. For example, 412.3 points of content with 10-point margins
// gives a 433-point page. The blocks are then painted in order, each at the sum of the heights
// before it.
QByteArray FlowPage::toPdf(const QString& title) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    auto writer = pointWriter(buffer, title);
    const qreal inner = std::max<qreal>(1, width_ - margins_.left - margins_.right);
    QList<qreal> heights;
    qreal content = 0;
    for (Block* block : blocks_) {
        heights << block->height(writer.get(), inner);
        content += heights.last();
    }
    const qreal pageHeight = std::max<qreal>(1, std::ceil(content + margins_.top + margins_.bottom));
    // The page size is set before the painter begins, because beginning opens the first page.
    writer->setPageLayout(QPageLayout(QPageSize(QSizeF(width_, pageHeight), QPageSize::Point), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    QPainter painter;
    if (!painter.begin(writer.get())) throw std::runtime_error("Cannot start the PDF document");
    painter.setRenderHint(QPainter::Antialiasing);
    qreal y = margins_.top;
    for (int i = 0; i < blocks_.size(); ++i) {
        blocks_[i]->paint(painter, margins_.left, y, inner);
        y += heights[i];
    }
    painter.end();
    return bytes;
}

// Paginates the HTML with QTextDocument's own A4 page size and margin, then draws each page by
// shifting the painter up by whole page heights and clipping to that page's rectangle. rightToLeft
// sets the default text direction, and an empty document still makes one page.
QByteArray htmlToA4Pdf(const QString& html, const Faces& faces, bool rightToLeft, qreal marginPt,
                       qreal basePointSize, const QString& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    auto writer = pointWriter(buffer, title);
    writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                      QPageLayout::Point));
    const QSizeF page = QPageSize(QPageSize::A4).size(QPageSize::Point);

    QTextDocument document;
    document.documentLayout()->setPaintDevice(writer.get());
    document.setDefaultFont(faces.mixedFont(basePointSize));
    QTextOption option = document.defaultTextOption();
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    document.setDefaultTextOption(option);
    document.setDocumentMargin(marginPt);
    // Setting the page size makes the layout break into A4-tall pages, which pageCount then
    // counts.
    document.setPageSize(page);
    document.setHtml(html);

    QPainter painter;
    if (!painter.begin(writer.get())) throw std::runtime_error("Cannot start the PDF document");
    const int pages = std::max(1, document.pageCount());
    for (int p = 0; p < pages; ++p) {
        if (p > 0) writer->newPage();
        painter.save();
        painter.translate(0, -p * page.height());
        document.drawContents(&painter, QRectF(0, p * page.height(), page.width(), page.height()));
        painter.restore();
    }
    painter.end();
    return bytes;
}

// Each section starts on a new page and repeats its header HTML at the top margin of every one of
// its pages. Its body is paginated into the height left under the header, with a floor of 72
// points. Page numbers count across all sections, so a footer reads, for example, 3 / 7 even when
// only some sections show numbers.
QByteArray htmlSectionsToA4Pdf(const QList<A4Section>& sections, const Faces& faces, const QMarginsF& margins,
                               qreal basePointSize, const QString& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    auto writer = pointWriter(buffer, title);
    writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                      QPageLayout::Point));
    const QSizeF page = QPageSize(QPageSize::A4).size(QPageSize::Point);
    const qreal innerWidth = page.width() - margins.left() - margins.right();

    // Each document uses the PDF writer as paint device, so measured sizes match what is drawn. It
    // has no margin of its own and gets the section's images as resources named by their keys, for
    // the HTML to refer to.
    auto makeDocument = [&](const QString& html, const QHash<QString, QImage>& images) {
        auto document = std::make_unique<QTextDocument>();
        document->documentLayout()->setPaintDevice(writer.get());
        document->setDefaultFont(faces.mixedFont(basePointSize));
        document->setDocumentMargin(0);
        document->setTextWidth(innerWidth);
        for (auto it = images.cbegin(); it != images.cend(); ++it)
            document->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
        document->setHtml(html);
        return document;
    };
    struct Laid
    {
        std::unique_ptr<QTextDocument> header;
        std::unique_ptr<QTextDocument> body;
        qreal headerHeight = 0;
        qreal bodyHeight = 0;
        int pages = 1;
        bool pageNumbers = false;
    };
    QList<std::shared_ptr<Laid>> laid;
    int totalPages = 0;
    for (const A4Section& section : sections) {
        auto part = std::make_shared<Laid>();
        part->header = makeDocument(section.headerHtml, section.images);
        // An empty header takes no height, though its document is still built.
        part->headerHeight = section.headerHtml.isEmpty() ? 0 : part->header->size().height();
        // The body gets what the top and bottom margins and the header leave. For example,
        // 36-point margins and a 100-point header leave the page height minus 172, and the body is
        // never less than 72 points.
        part->bodyHeight = std::max<qreal>(72, page.height() - margins.top() - margins.bottom() - part->headerHeight);
        part->body = makeDocument(section.bodyHtml, section.images);
        part->body->setPageSize(QSizeF(innerWidth, part->bodyHeight));
        part->pages = std::max(1, part->body->pageCount());
        part->pageNumbers = section.pageNumbers;
        totalPages += part->pages;
        laid << part;
    }

    QPainter painter;
    if (!painter.begin(writer.get())) throw std::runtime_error("Cannot start the PDF document");
    int pageNumber = 0;
    for (const auto& part : laid) {
        for (int p = 0; p < part->pages; ++p) {
            // Every page after the very first is opened before drawing, so sections never share a
            // page.
            if (pageNumber > 0) writer->newPage();
            ++pageNumber;
            if (part->headerHeight > 0) {
                painter.save();
                painter.translate(margins.left(), margins.top());
                part->header->drawContents(&painter, QRectF(0, 0, innerWidth, part->headerHeight));
                painter.restore();
            }
            painter.save();
            // The body is shifted up by whole body heights and clipped to the slice for page p,
            // which appears just below the header.
            painter.translate(margins.left(), margins.top() + part->headerHeight - p * part->bodyHeight);
            part->body->drawContents(&painter, QRectF(0, p * part->bodyHeight, innerWidth, part->bodyHeight));
            painter.restore();
            if (part->pageNumbers) {
                painter.save();
                QFont font(faces.latin);
                font.setPointSizeF(8);
                painter.setFont(font);
                painter.setPen(Qt::black);
                // The number is centred in the bottom margin band, in the Latin face at 8 points.
                const QRectF foot(margins.left(), page.height() - margins.bottom(), innerWidth, margins.bottom());
                painter.drawText(foot, Qt::AlignCenter, QStringLiteral("%1 / %2").arg(pageNumber).arg(totalPages));
                painter.restore();
            }
        }
    }
    painter.end();
    return bytes;
}

namespace {

// A loaded document, or nothing when the bytes are not a PDF.
std::unique_ptr<QPdfDocument> openPdf(QBuffer& buffer)
{
    auto document = std::make_unique<QPdfDocument>();
    document->load(&buffer);
    // A document that loads but has no pages is treated as unreadable too.
    if (document->status() != QPdfDocument::Status::Ready || document->pageCount() <= 0) return nullptr;
    return document;
}

}  // namespace

// Renders each page at the given pixel width, with the height taken from the page's aspect ratio.
// For example, a 595×842-point page at width 1000 gives 1000×1415 pixels. Bytes that are not a PDF
// give an empty list, and pages of zero width are skipped.
QList<QImage> renderPages(const QByteArray& pdfBytes, int width)
{
    // QBuffer needs a non-const array, so it wraps a local copy of the bytes.
    QByteArray copy = pdfBytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    auto document = openPdf(buffer);
    QList<QImage> pages;
    if (!document) return pages;
    for (int p = 0; p < document->pageCount(); ++p) {
        const QSizeF points = document->pagePointSize(p);
        if (points.width() <= 0) continue;
        const QSize size(width, std::max(1, int(std::lround(points.height() * width / points.width()))));
        pages << document->render(p, size);
    }
    return pages;
}

// Throws if the bytes are not a readable PDF, if the printer will not start, or if it refuses a
// new page.
void printPdf(const QByteArray& pdfBytes, QPrinter& printer)
{
    QByteArray copy = pdfBytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    auto document = openPdf(buffer);
    if (!document) throw std::runtime_error("The document to print is not a readable PDF");
    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("The printer refused the document");
    const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
    for (int p = 0; p < document->pageCount(); ++p) {
        if (p > 0 && !printer.newPage()) throw std::runtime_error("The printer refused a new page");
        const QSizeF points = document->pagePointSize(p);
        if (points.isEmpty()) continue;
        // Pages are drawn at the printer's resolution, scaled to fit.
        const qreal scale = std::min(area.width() / points.width(), area.height() / points.height());
        // For example, a 600×800-point page in a 4800×4800-pixel area scales by min(8, 6) = 6 and
        // becomes 3600×4800 pixels.
        const QSize pixels(std::max(1, int(points.width() * scale)), std::max(1, int(points.height() * scale)));
        const QImage image = document->render(p, pixels);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), image);
    }
    painter.end();
}

// One string per page, or an empty list when the bytes are not a PDF.
QStringList pageTexts(const QByteArray& pdfBytes)
{
    QByteArray copy = pdfBytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    auto document = openPdf(buffer);
    QStringList texts;
    if (!document) return texts;
    // Shaped Arabic letters come back as presentation forms: fold them to
    // the letters they stand for.
    for (int p = 0; p < document->pageCount(); ++p)
        texts << document->getAllText(p).text().normalized(QString::NormalizationForm_KC);
    return texts;
}

// Page sizes in points, one per page, or an empty list when the bytes are not a PDF.
QList<QSizeF> pageSizes(const QByteArray& pdfBytes)
{
    QByteArray copy = pdfBytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    auto document = openPdf(buffer);
    QList<QSizeF> sizes;
    if (!document) return sizes;
    for (int p = 0; p < document->pageCount(); ++p) sizes << document->pagePointSize(p);
    return sizes;
}

}  // namespace pdf
