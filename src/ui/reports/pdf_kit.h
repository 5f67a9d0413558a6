#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QString>
#include <QStringList>
#include <optional>

class QPainter;
class QPrinter;

// What every printed document of the program shares: the embedded faces,
// the French money and date texts of printed documents, barcodes, and two
// ways of laying out a page — a flow of blocks on a roll page exactly as
// tall as its content (tickets, receipts), and rich text paged on A4
// (reports, statements).
namespace pdf {

// The faces a document tries, in order; each list ends with faces every
// installation has.
const QStringList& latinFaceAssets();
const QStringList& latinBoldFaceAssets();
const QStringList& arabicFaceAssets();
const QStringList& arabicBoldFaceAssets();

// Registers the first face of the list that loads from the program's
// assets and returns its family name; nothing when none loads, with the
// last loading error in `lastError`. A face is registered once per run.
std::optional<QString> loadPdfFont(const QStringList& assetPaths, QString* lastError = nullptr);

// The faces of one document. `font()` picks the Arabic face for a text
// with Arabic letters (U+0600 to U+06FF) and the Latin face otherwise.
struct Faces
{
    QString latin;
    QString arabic;
    QString latinBold;   // empty: bold texts use the regular face, weight set
    QString arabicBold;

    // Both regular faces; throws std::runtime_error(prefix + last error)
    // when one of them cannot be loaded. With `withBold`, the bold faces
    // are loaded when they can be (their absence is not an error).
    static Faces load(const QString& errorPrefix, bool withBold = false);
    QFont font(const QString& text, qreal pointSize, bool bold = false) const;
    // A font that holds both faces, for rich text mixing the two scripts.
    QFont mixedFont(qreal pointSize, bool bold = false) const;
};

bool hasArabic(const QString& text);
// Right to left when the text holds an Arabic letter.
Qt::LayoutDirection directionOf(const QString& text);

// Money as French printed documents show it: digits grouped by three with
// a narrow no-break space, a decimal comma, two decimals, a no-break space
// and the currency text ("1 250,00 DZD").
QString frenchMoney(double amount, const QString& currency);
// "dd/MM/yy HH:mm" in the French locale.
QString frenchDateTime(const QDateTime& when);
// The shortest decimal text of a quantity, whole numbers with ".0"
// (1 -> "1.0", 0.75 -> "0.75").
QString quantityText(double quantity);

// A Code 128 barcode or a QR code as a black-on-white picture, drawn by
// libzint; an empty image when the text cannot be encoded.
QImage code128Image(const QString& text, int moduleHeight = 50);
QImage qrImage(const QString& text, int scale = 4);

enum class Align { Start, Center, End };

// One document page as a vertical flow of blocks, `width` points wide and
// exactly as tall as its content plus the margins.
class FlowPage
{
public:
    struct Margins
    {
        qreal top = 8, bottom = 8, left = 8, right = 8;
    };

    FlowPage(qreal width, Margins margins, Faces faces);

    // A text on its own lines. Its face follows `pdf::directionOf`; with
    // `followDirection` the paragraph is also set in that direction.
    // `maxLines` > 0 cuts what does not fit.
    void text(const QString& text, qreal pointSize = 8, bool bold = false, Align align = Align::Start,
              bool followDirection = false, int maxLines = 0);
    // A label at the start edge (always left to right) and a value at the
    // end edge, on one line.
    void row(const QString& label, const QString& value, qreal pointSize = 8, bool bold = false);
    void rule(qreal thickness = 0.5);
    void gap(qreal height);
    // A picture scaled to fit `height` (and the width), placed by `align`.
    void image(const QImage& picture, qreal height, Align align = Align::Center, qreal width = 0);
    // Several pictures and texts side by side, vertically centred: a
    // picture (when not null) then a centred column of lines.
    struct Line
    {
        QString text;
        qreal pointSize = 8;
        bool bold = false;
        bool followDirection = false;
    };
    void header(const QImage& logo, qreal logoHeight, const QList<Line>& lines, qreal padding = 4);
    // A table without outer border or vertical lines; columns share the
    // width by `weights`; a `separator`-thick line between rows. The first
    // row is `headers` (bold, left to right); cells show at most
    // `maxLinesPerCell` lines (0: all).
    void table(const QList<qreal>& weights, const QStringList& headers, const QList<QStringList>& rows,
               qreal pointSize = 8, qreal separator = 0.1, int maxLinesPerCell = 2,
               const QList<bool>& followDirection = {});

    // One framed row of cells sharing the width by `weights`, every cell
    // framed; rows added one after the other share their edges. A cell
    // holds a picture (when not null) above its centred text lines, both
    // centred in the cell; its text takes its face and, with
    // `followDirection`, its direction from `pdf::directionOf`.
    struct Cell
    {
        QString text;
        qreal pointSize = 8;
        bool bold = false;
        bool followDirection = true;
        QImage image;
        qreal imageHeight = 0;
        qreal imageWidth = 0;    // 0: as wide as fits
        qreal paddingX = 4, paddingY = 4;
        qreal minHeight = 0;
        qreal imageGap = 2;      // between the picture and the text
    };
    void framedRow(const QList<qreal>& weights, const QList<Cell>& cells, qreal frameWidth = 0.6,
                   const QColor& frameColor = QColor(0x61, 0x61, 0x61));

    qreal contentHeight() const;
    // The finished one-page PDF, fonts embedded.
    QByteArray toPdf(const QString& title = {}) const;

    struct Block;

private:
    qreal width_;
    Margins margins_;
    Faces faces_;
    QList<Block*> blocks_;

public:
    ~FlowPage();
    FlowPage(const FlowPage&) = delete;
    FlowPage& operator=(const FlowPage&) = delete;
};

// Rich text (Qt's HTML subset) paged on A4 portrait with `marginPt` margins
// on every side, fonts embedded. The base font mixes the Latin and Arabic
// faces; `rightToLeft` sets the default direction of the text.
QByteArray htmlToA4Pdf(const QString& html, const Faces& faces, bool rightToLeft = false, qreal marginPt = 36,
                       qreal basePointSize = 10, const QString& title = {});

// One part of a paged A4 portrait document: rich text flowing over as many
// pages as it needs under a header repeated at the top of each of them.
// With `pageNumbers`, each page of the section shows "page / pages" centred
// in its bottom margin, counting every page of the file.
struct A4Section
{
    QString headerHtml;
    QString bodyHtml;
    bool pageNumbers = false;
    // Pictures the HTML names in <img src="...">, by that name.
    QHash<QString, QImage> images;
};
// The sections one after the other, each starting on a new page; fonts
// embedded, margins in points.
QByteArray htmlSectionsToA4Pdf(const QList<A4Section>& sections, const Faces& faces, const QMarginsF& marginsPt,
                               qreal basePointSize = 10, const QString& title = {});

// Text safe inside HTML.
QString escape(const QString& text);

// The pages of a PDF as pictures `width` pixels wide (nothing when the
// bytes are not a PDF), and the same pages sent to a printer: what is
// previewed is exactly what prints.
QList<QImage> renderPages(const QByteArray& pdfBytes, int width);
// Throws std::runtime_error when the bytes cannot be read or the printer
// refuses them. The printer keeps its own page format: each page is scaled
// to fit its printable area.
void printPdf(const QByteArray& pdfBytes, QPrinter& printer);
// The text of each page, for checks and searches (Arabic letters in
// their base form).
QStringList pageTexts(const QByteArray& pdfBytes);
// The size of each page in points.
QList<QSizeF> pageSizes(const QByteArray& pdfBytes);

}  // namespace pdf
