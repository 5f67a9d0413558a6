/*
 * Colour, path, layout and text helpers for the home views' custom painting. They cover alpha and
 * colour mixing, a rectangle rounded only at the top, mirroring of rectangles for right-to-left
 * layouts, wrapped text cut to a line budget, and a layered shadow. elidedLines does the line
 * breaking for both drawElidedLines and elidedLinesHeight.
 */
#include "features/home/widgets/home_paint.h"

#include <QFontMetricsF>
#include <algorithm>
#include <QPainter>
#include <QTextLayout>

namespace HomePaint {

QColor withAlpha(const QColor& color, double opacity)
{
    QColor c = color;
    // opacity is clamped to the range 0 to 1 and multiplied into the colour's existing alpha. A
    // half-transparent colour faded by 0.5 ends at alpha 0.25, and an opacity of 1.5 acts as 1.
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0) * color.alphaF()));
    return c;
}

QColor blend(const QColor& a, const QColor& b, double t)
{
    // t is used as given, without clamping. For example, t = 0.25 from black to white gives a grey
    // of 0.25 in each channel.
    const auto mix = [t](float x, float y) { return x + (y - x) * float(t); };
    QColor out;
    out.setRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                mix(a.alphaF(), b.alphaF()));
    return out;
}

QPainterPath topRoundedRect(const QRectF& r, qreal radius)
{
    // The radius is capped at half the width and at the full height, so both arcs fit. A 40-by-10
    // rectangle asked for radius 16 gets radius 10.
    const qreal rad = std::min({radius, r.width() / 2, r.height()});
    QPainterPath path;
    // The path starts at the bottom left and goes up. It takes the top-left arc from 180 to 90
    // degrees, crosses the top, takes the top-right arc down to 0 degrees and goes down the right
    // side. Closing it adds a square bottom edge.
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + rad);
    path.arcTo(QRectF(r.left(), r.top(), 2 * rad, 2 * rad), 180, -90);
    path.lineTo(r.right() - rad, r.top());
    path.arcTo(QRectF(r.right() - 2 * rad, r.top(), 2 * rad, 2 * rad), 90, -90);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

QRectF visualRectF(Qt::LayoutDirection direction, const QRectF& bounds, const QRectF& logical)
{
    // In right-to-left layouts the rectangle's distance from the left of bounds becomes its
    // distance from the right. With bounds 0 to 100 and a logical left of 10 and width of 20, the
    // new left is 100 - 10 - 20 = 70.
    if (direction != Qt::RightToLeft) return logical;
    QRectF out = logical;
    out.moveLeft(bounds.right() - (logical.left() - bounds.left()) - logical.width());
    return out;
}

namespace {

QStringList elidedLines(const QString& text, const QFont& font, const QRectF& rect, int maxLines,
                        Qt::LayoutDirection direction)
{
    QStringList lines;
    // Empty text or a rectangle with no height gives no lines, and so a height of zero.
    if (text.isEmpty() || rect.height() <= 0) return lines;
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // At least one line is always allowed, even if the rectangle is shorter than one line or
    // maxLines is 0 or less. A height of 50 with line spacing 20 fits 2 lines, so maxLines 3
    // becomes 2.
    const int fitting = std::max(1, std::min(maxLines, int(rect.height() / metrics.lineSpacing())));
    layout.beginLayout();
    for (int i = 0; i < fitting; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(rect.width());
        const int end = line.textStart() + line.textLength();
        // On the last allowed line, if text is left over, all the remaining text from this line's
        // start is elided into the width, not just this line. This is how the ellipsis marks the
        // cut.
        if (i == fitting - 1 && end < text.size()) {
            lines << metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, rect.width());
        } else {
            // trimmed removes the space that a word break leaves at the end of a line.
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        }
    }
    layout.endLayout();
    return lines;
}

}  // namespace

qreal elidedLinesHeight(const QString& text, const QFont& font, const QRectF& rect, int maxLines)
{
    // The height is the number of lines times the line spacing. It is always measured left to
    // right.
    return elidedLines(text, font, rect, maxLines, Qt::LeftToRight).size() * QFontMetricsF(font).lineSpacing();
}

qreal drawElidedLines(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
                      const QRectF& rect, int maxLines, Qt::LayoutDirection direction)
{
    const QStringList lines = elidedLines(text, font, rect, maxLines, direction);
    const qreal spacing = QFontMetricsF(font).lineSpacing();
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // AlignAbsolute makes Left and Right mean physical sides whatever the painter's layout
    // direction is. Right-to-left text therefore sits against the right edge.
    const Qt::Alignment align = Qt::AlignAbsolute | Qt::AlignTop | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    qreal y = rect.top();
    for (const QString& line : lines) {
        painter.drawText(QRectF(rect.left(), y, rect.width(), spacing), align, line);
        y += spacing;
    }
    painter.restore();
    // The result is the number of lines drawn times the spacing, and zero when there are none.
    return y - rect.top();
}

void paintSoftShadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, int spread,
                     const QPointF& offset)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    // The rounded rectangles are drawn from the widest ring inward, each one i pixels larger with
    // a radius grown by i. Because they overlap, alpha builds up towards the shape. With spread 10
    // and an opaque colour, the outermost ring has alpha (1 - 10/11) / 10 × 2, about 0.018, and
    // the innermost about 0.18.
    for (int i = spread; i > 0; --i) {
        QColor c = color;
        c.setAlphaF(float(color.alphaF() * (1.0 - qreal(i) / (spread + 1)) / spread * 2.0));
        painter.setBrush(c);
        painter.drawRoundedRect(rect.translated(offset).adjusted(-i, -i, i, i), radius + i, radius + i);
    }
    painter.restore();
}

}  // namespace HomePaint
