#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;
class QFont;

// Small drawing helpers shared by the home's views.
namespace HomePaint {

QColor withAlpha(const QColor& color, double opacity);
// a + (b - a) * t, channel by channel, alpha included.
QColor blend(const QColor& a, const QColor& b, double t);
QPainterPath topRoundedRect(const QRectF& rect, qreal radius);
QRectF visualRectF(Qt::LayoutDirection direction, const QRectF& bounds, const QRectF& logical);
// Draws text wrapped over at most maxLines lines inside rect (from its top),
// the last one cut with an ellipsis; returns the height used.
qreal drawElidedLines(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
                      const QRectF& rect, int maxLines, Qt::LayoutDirection direction);
qreal elidedLinesHeight(const QString& text, const QFont& font, const QRectF& rect, int maxLines);
// A soft shadow around a rounded rectangle, drawn before the rectangle.
void paintSoftShadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, int spread = 10,
                     const QPointF& offset = QPointF(0, 4));

}  // namespace HomePaint
