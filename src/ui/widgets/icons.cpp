/*
 * Draws the app's icons as vector paths on a 24-unit square grid, in any colour and size.
 * drawOnGrid() first tries navigationShape(), which builds outline paths (stroked 1.8 units wide)
 * and solid paths. It then falls back to drawLined(), which draws with 2-unit pens straight on the
 * painter. paintIcon() scales the grid into a square centred in the target. Pictures that cut
 * holes are rendered into a transparent pixmap first and blitted. pixmap() and icon() give raster
 * images at a chosen pixel ratio. Directional pictures can be mirrored for right-to-left layouts.
 */
#include "ui/widgets/icons.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QtMath>
#include <algorithm>

namespace ui {

namespace {

// The first point moves the pen and each later one draws a line to it; `close` joins the last
// point back to the first. An empty list gives an empty path.
QPainterPath polyline(std::initializer_list<QPointF> points, bool close = false)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : points) {
        if (first) path.moveTo(p);
        else path.lineTo(p);
        first = false;
    }
    if (close) path.closeSubpath();
    return path;
}

// The centre is (x, y) with the same radius both ways.
QPainterPath circle(qreal x, qreal y, qreal r)
{
    QPainterPath path;
    path.addEllipse(QPointF(x, y), r, r);
    return path;
}

QPainterPath roundRect(qreal x, qreal y, qreal w, qreal h, qreal r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

// A head and shoulders centred on x.
QPainterPath person(qreal x, qreal headY, qreal headR, qreal width, qreal bottom)
{
    QPainterPath path = circle(x, headY, headR);
    const qreal top = headY + headR + 1.5;
    path.moveTo(x - width / 2, bottom);
    path.cubicTo(x - width / 2, top, x + width / 2, top, x + width / 2, bottom);
    return path;
}

// The rim is 16 equal segments that alternate between radius 9.5 (a tooth) and 7.2 (a gap). Each
// segment runs from a to b at one radius, so the lineTo(a) of the next segment steps in or out
// radially. Segment 0 runs from (21.5, 12) to the point at 22.5°. A centre hole of radius 3 is
// added as a second subpath.
QPainterPath gear()
{
    QPainterPath path;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal angle = (qreal(i) / (teeth * 2)) * 2 * M_PI;
        const qreal next = (qreal(i + 1) / (teeth * 2)) * 2 * M_PI;
        const qreal r = (i % 2 == 0) ? 9.5 : 7.2;
        const QPointF a(12 + r * qCos(angle), 12 + r * qSin(angle));
        const QPointF b(12 + r * qCos(next), 12 + r * qSin(next));
        if (i == 0) path.moveTo(a);
        else path.lineTo(a);
        path.lineTo(b);
    }
    path.closeSubpath();
    path.addEllipse(QPointF(12, 12), 3, 3);
    return path;
}

// `stroke` is outlined with the pen and `fill` is painted solid in the same colour on top.
struct Strokes
{
    QPainterPath stroke;
    QPainterPath fill;
};

// The pictures of the navigation, drawn as outlines 1.8 units wide.
bool navigationShape(Icon icon, Strokes& s)
{
    // Every case adds to the outline path through this reference; solid details go to s.fill.
    QPainterPath& p = s.stroke;
    switch (icon) {
    case Icon::analytics:
        p.addRect(4, 13, 3, 7);
        p.addRect(10.5, 8, 3, 12);
        p.addRect(17, 4, 3, 16);
        break;
    case Icon::dashboard:
        p.addPath(roundRect(3, 3, 8, 10, 1.5));
        p.addPath(roundRect(13, 3, 8, 6, 1.5));
        p.addPath(roundRect(13, 11, 8, 10, 1.5));
        p.addPath(roundRect(3, 15, 8, 6, 1.5));
        break;
    case Icon::payments:
        p.addPath(roundRect(2, 6, 20, 12, 2));
        p.addPath(circle(12, 12, 3));
        s.fill.addPath(circle(5.5, 12, 1));
        s.fill.addPath(circle(18.5, 12, 1));
        break;
    case Icon::history:
        p.addPath(circle(12, 12, 8.5));
        p.addPath(polyline({{12, 7}, {12, 12}, {15.5, 14}}));
        break;
    case Icon::lineChart:
        p.addPath(polyline({{3, 3}, {3, 21}, {21, 21}}));
        p.addPath(polyline({{6, 16}, {10, 11}, {14, 14}, {20, 6}}));
        break;
    case Icon::bookmark:
        p.addPath(polyline({{6, 3}, {18, 3}, {18, 21}, {12, 16.5}, {6, 21}}, true));
        break;
    case Icon::receipt:
        p.addPath(polyline({{5, 2}, {19, 2}, {19, 22}, {16.7, 20.5}, {14.3, 22}, {12, 20.5}, {9.7, 22}, {7.3, 20.5},
                            {5, 22}},
                           true));
        p.addPath(polyline({{8, 7}, {16, 7}}));
        p.addPath(polyline({{8, 11}, {16, 11}}));
        p.addPath(polyline({{8, 15}, {13, 15}}));
        break;
    case Icon::category:
        p.addPath(polyline({{12, 3}, {17, 11}, {7, 11}}, true));
        p.addPath(circle(17.5, 17.5, 3.5));
        p.addRect(3.5, 14, 7, 7);
        break;
    case Icon::box:
        p.addPath(polyline({{12, 2}, {21, 7}, {21, 17}, {12, 22}, {3, 17}, {3, 7}}, true));
        p.addPath(polyline({{3, 7}, {12, 12}, {21, 7}}));
        p.addPath(polyline({{12, 12}, {12, 22}}));
        break;
    case Icon::handyman:
        p.addPath(polyline({{4, 20}, {12, 12}}));
        p.addPath(polyline({{5.5, 21.5}, {2.5, 18.5}}));
        p.moveTo(12, 12);
        // arcTo first draws a line from the current point (12, 12) to the arc's start at 215°. It
        // then sweeps 290° clockwise, the sign being negative.
        p.arcTo(QRectF(11, 3.5, 9.5, 9.5), 215, -290);
        p.addPath(polyline({{16, 4}, {14.5, 7.5}, {16.5, 9.5}, {20, 8}}));
        break;
    case Icon::target:
        p.addPath(circle(12, 12, 9));
        p.addPath(circle(12, 12, 5));
        s.fill.addPath(circle(12, 12, 1.6));
        break;
    case Icon::factory:
        p.addPath(polyline({{2, 21}, {2, 11}, {8, 14.5}, {8, 11}, {14, 14.5}, {14, 4}, {19, 4}, {19, 21}}, true));
        s.fill.addRect(5, 17, 2, 2);
        s.fill.addRect(9.5, 17, 2, 2);
        s.fill.addRect(15.5, 17, 2, 2);
        break;
    case Icon::storefront:
        p.addPath(polyline({{3, 9}, {4.5, 4}, {19.5, 4}, {21, 9}}, true));
        p.addPath(polyline({{4.5, 9}, {4.5, 20}, {19.5, 20}, {19.5, 9}}));
        p.addRect(10, 14, 4, 6);
        break;
    case Icon::people:
        p.addPath(person(9, 8, 3.2, 12, 20));
        p.addPath(circle(16.8, 8.8, 2.5));
        p.moveTo(16.5, 13);
        p.cubicTo(19, 13, 21.5, 15, 21.5, 20);
        break;
    case Icon::truck:
        p.addPath(polyline({{2, 5}, {14, 5}, {14, 16}, {2, 16}}, true));
        p.addPath(polyline({{14, 9}, {18.5, 9}, {22, 12.5}, {22, 16}, {14, 16}}));
        p.addPath(circle(6.5, 18, 2));
        p.addPath(circle(17.5, 18, 2));
        break;
    case Icon::groups:
        p.addPath(person(12, 7.5, 3, 10, 19));
        p.addPath(circle(5, 9.5, 2.2));
        p.moveTo(1.5, 19);
        p.cubicTo(1.5, 14.5, 3.5, 13.5, 6, 13.5);
        p.addPath(circle(19, 9.5, 2.2));
        p.moveTo(22.5, 19);
        p.cubicTo(22.5, 14.5, 20.5, 13.5, 18, 13.5);
        break;
    case Icon::computer:
        p.addPath(roundRect(3, 4, 18, 12, 1.5));
        p.addPath(polyline({{12, 16}, {12, 20}}));
        p.addPath(polyline({{8, 20}, {16, 20}}));
        break;
    case Icon::givingHand:
        p.moveTo(12, 11);
        p.cubicTo(6, 7, 8, 2, 12, 5);
        p.cubicTo(16, 2, 18, 7, 12, 11);
        p.addPath(polyline({{2, 15}, {6, 15}, {10, 16.5}, {14, 16.5}}));
        p.addPath(polyline({{2, 21}, {8, 21}, {15, 19.5}, {22, 14.5}, {20, 13}, {14, 16.5}}));
        break;
    case Icon::robot:
        p.addPath(roundRect(5, 8, 14, 11, 3));
        p.addPath(polyline({{12, 8}, {12, 5}}));
        p.addPath(circle(12, 4, 1));
        p.addPath(polyline({{10, 16}, {14, 16}}));
        p.addPath(polyline({{3, 12}, {3, 15}}));
        p.addPath(polyline({{21, 12}, {21, 15}}));
        s.fill.addPath(circle(9.5, 12.5, 1.3));
        s.fill.addPath(circle(14.5, 12.5, 1.3));
        break;
    case Icon::qrCode:
        p.addRect(3, 3, 7, 7);
        p.addRect(14, 3, 7, 7);
        p.addRect(3, 14, 7, 7);
        s.fill.addRect(5.5, 5.5, 2, 2);
        s.fill.addRect(16.5, 5.5, 2, 2);
        s.fill.addRect(5.5, 16.5, 2, 2);
        s.fill.addRect(14, 14, 3, 3);
        s.fill.addRect(18, 18, 3, 3);
        s.fill.addRect(18, 14, 3, 2);
        s.fill.addRect(14, 19, 2, 2);
        break;
    case Icon::gear:
        // The gear replaces the whole outline path rather than adding to it.
        p = gear();
        break;
    case Icon::search:
        p.addPath(circle(10.5, 10.5, 6.5));
        p.addPath(polyline({{15.5, 15.5}, {21, 21}}));
        break;
    case Icon::person:
        p.addPath(person(12, 8, 4, 15, 21));
        break;
    case Icon::bell:
        p.moveTo(6.5, 17);
        p.lineTo(6.5, 11);
        p.cubicTo(6.5, 4.5, 17.5, 4.5, 17.5, 11);
        p.lineTo(17.5, 17);
        p.addPath(polyline({{4.5, 17}, {19.5, 17}}));
        p.addPath(polyline({{12, 3}, {12, 5}}));
        p.moveTo(10, 19.5);
        p.cubicTo(10, 21.5, 14, 21.5, 14, 19.5);
        break;
    case Icon::pointOfSale:
        p.addPath(roundRect(5, 2.5, 14, 8, 1));
        p.addPath(polyline({{12, 10.5}, {12, 13}}));
        p.addPath(roundRect(2.5, 13, 19, 8.5, 1.5));
        s.fill.addRect(6, 15.5, 2, 1.5);
        s.fill.addRect(11, 15.5, 2, 1.5);
        s.fill.addRect(16, 15.5, 2, 1.5);
        s.fill.addRect(7, 18.5, 10, 1.2);
        break;
    case Icon::chevronStart:
        p.addPath(polyline({{15, 5}, {8, 12}, {15, 19}}));
        break;
    case Icon::arrowBack:
        p.addPath(polyline({{20, 12}, {4, 12}}));
        p.addPath(polyline({{11, 5}, {4, 12}, {11, 19}}));
        break;
    case Icon::lowStock:
        p.addPath(polyline({{12, 3}, {22, 20.5}, {2, 20.5}}, true));
        p.addPath(polyline({{12, 9}, {12, 14}}));
        s.fill.addPath(circle(12, 17.3, 1.1));
        break;
    case Icon::sales:
        p.addPath(polyline({{3, 17}, {9, 11}, {13, 15}, {21, 7}}));
        p.addPath(polyline({{15, 7}, {21, 7}, {21, 13}}));
        break;
    // Ten points alternate between radius 9.5 and 4.2, 36° apart, starting straight up at −90°,
    // around the centre (12, 12.8).
    case Icon::star: {
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            const qreal angle = -M_PI / 2 + i * M_PI / 5;
            const qreal r = i % 2 == 0 ? 9.5 : 4.2;
            const QPointF point(12 + r * qCos(angle), 12.8 + r * qSin(angle));
            if (i == 0) star.moveTo(point);
            else star.lineTo(point);
        }
        star.closeSubpath();
        p.addPath(star);
        break;
    }
    case Icon::gridView:
        p.addPath(roundRect(3.5, 3.5, 7, 7, 1.2));
        p.addPath(roundRect(13.5, 3.5, 7, 7, 1.2));
        p.addPath(roundRect(3.5, 13.5, 7, 7, 1.2));
        p.addPath(roundRect(13.5, 13.5, 7, 7, 1.2));
        break;
    case Icon::tableRows:
        p.addPath(roundRect(3, 4, 18, 16, 1.5));
        p.addPath(polyline({{3, 9.3}, {21, 9.3}}));
        p.addPath(polyline({{3, 14.7}, {21, 14.7}}));
        break;
    case Icon::palette:
        p.moveTo(12, 3);
        p.cubicTo(6.5, 3, 3, 7, 3, 12);
        p.cubicTo(3, 17, 7, 21, 12, 21);
        p.cubicTo(13.5, 21, 14, 19.8, 13.2, 18.6);
        p.cubicTo(12.4, 17.4, 13.2, 16, 14.6, 16);
        p.lineTo(17, 16);
        p.cubicTo(19.5, 16, 21, 14.3, 21, 11.5);
        p.cubicTo(21, 6.8, 17, 3, 12, 3);
        s.fill.addPath(circle(7.5, 11, 1.3));
        s.fill.addPath(circle(10, 7, 1.3));
        s.fill.addPath(circle(14.5, 7, 1.3));
        s.fill.addPath(circle(17, 10.8, 1.3));
        break;
    case Icon::warehouse:
        p.addPath(polyline({{2.5, 20.5}, {2.5, 8.5}, {12, 3.5}, {21.5, 8.5}, {21.5, 20.5}}));
        p.addPath(polyline({{6.5, 20.5}, {6.5, 11.5}, {17.5, 11.5}, {17.5, 20.5}}));
        p.addPath(polyline({{6.5, 14.5}, {17.5, 14.5}}));
        p.addPath(polyline({{6.5, 17.5}, {17.5, 17.5}}));
        break;
    case Icon::cart:
        p.addPath(polyline({{2, 3.5}, {5, 3.5}, {7.5, 15.5}, {18.5, 15.5}, {21, 7}, {6, 7}}));
        p.addPath(circle(9, 19.5, 1.6));
        p.addPath(circle(17, 19.5, 1.6));
        break;
    case Icon::close:
        p.addPath(polyline({{5.5, 5.5}, {18.5, 18.5}}));
        p.addPath(polyline({{18.5, 5.5}, {5.5, 18.5}}));
        break;
    // Returning false tells drawOnGrid() to try drawLined() instead.
    default:
        return false;
    }
    return true;
}


// The pictures of forms and lists, drawn with lines 2 units wide. Returns
// false for a picture that is not among them.
bool drawLined(QPainter& p, Icon icon, const QColor& color)
{
    // Every picture here starts with a 2-unit pen with round caps and joins, and no fill; cases
    // that need more set it themselves.
    p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    auto line = [&p](qreal x1, qreal y1, qreal x2, qreal y2) { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); };
    // Closed polygons are filled with whatever brush is current: none unless the case set one.
    auto poly = [&p](std::initializer_list<QPointF> points, bool closed) {
        const QPolygonF polygon(points);
        closed ? p.drawPolygon(polygon) : p.drawPolyline(polygon);
    };
    // save and restore keep a dot's fill and missing pen from leaking into the lines drawn after
    // it.
    auto dot = [&p, &color](qreal x, qreal y, qreal r) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(x, y), r, r);
        p.restore();
    };
    // Punches a hole through what is drawn already (the painter is on a
    // layer of its own for the pictures that do this).
    auto clear = [&p](const QPainterPath& path) {
        p.save();
        // Clear composition makes the covered pixels fully transparent whatever was drawn there.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(path);
        p.restore();
    };

    switch (icon) {
    case Icon::lock: {
        QPainterPath shackle;
        shackle.moveTo(8, 10.5);
        shackle.lineTo(8, 7.5);
        shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
        shackle.lineTo(16, 10.5);
        p.drawPath(shackle);
        // After the shackle is stroked, the body is drawn solid, and the keyhole is then cut out
        // of it.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(5, 10, 14, 11), 2, 2);
        QPainterPath hole;
        hole.addEllipse(QPointF(12, 15.5), 1.6, 1.6);
        clear(hole);
        break;
    }
    case Icon::visibility:
    case Icon::visibilityOff: {
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        eye.quadTo(12, 3, 21.5, 12);
        eye.quadTo(12, 21, 2.5, 12);
        p.drawPath(eye);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 12), 2.6, 2.6);
        // The slash first clears a band wider than itself, then draws the line inside it, so a gap
        // separates the line from the eye.
        if (icon == Icon::visibilityOff) {
            QPainterPath gap;
            gap.moveTo(3, 1.5);
            gap.lineTo(23.5, 22);
            gap.lineTo(21, 24.5);
            gap.lineTo(0.5, 4);
            gap.closeSubpath();
            clear(gap);
            p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
        }
        break;
    }
    case Icon::dns:
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 7), 1.5, 1.5);
        p.drawRoundedRect(QRectF(3.5, 13.5, 17, 7), 1.5, 1.5);
        dot(7.5, 7, 1.3);
        dot(7.5, 17, 1.3);
        break;
    case Icon::shopFront: {
        QPainterPath awning;
        awning.moveTo(4, 4);
        awning.lineTo(20, 4);
        awning.lineTo(21.5, 9);
        awning.quadTo(19.5, 11.5, 17.4, 9);
        awning.quadTo(14.7, 11.5, 12, 9);
        awning.quadTo(9.3, 11.5, 6.6, 9);
        awning.quadTo(4.5, 11.5, 2.5, 9);
        awning.closeSubpath();
        p.drawPath(awning);
        line(4.5, 11.5, 4.5, 20.5);
        line(19.5, 11.5, 19.5, 20.5);
        line(3.5, 20.5, 20.5, 20.5);
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(10, 14.5, 4, 6));
        break;
    }
    case Icon::login:
        poly({{13, 3.5}, {19.5, 3.5}, {19.5, 20.5}, {13, 20.5}}, false);
        line(3.5, 12, 14, 12);
        poly({{10, 8}, {14, 12}, {10, 16}}, false);
        break;
    case Icon::check:
        p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        poly({{5, 12.5}, {10, 17.5}, {19.5, 7}}, false);
        break;
    case Icon::refresh:
        // drawArc takes sixteenths of a degree: the arc starts at 60° and runs 290°
        // counter-clockwise, leaving an opening where the arrowhead sits.
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 290 * 16);
        poly({{20, 3.5}, {20, 9}, {14.5, 9}}, false);
        break;
    case Icon::errorOutline:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        line(12, 7, 12, 13);
        dot(12, 16.6, 1.3);
        break;
    case Icon::security: {
        QPainterPath shield;
        shield.moveTo(12, 2.5);
        shield.lineTo(20, 5.5);
        shield.lineTo(20, 11);
        shield.cubicTo(20, 16, 16.5, 20, 12, 21.5);
        shield.cubicTo(7.5, 20, 4, 16, 4, 11);
        shield.lineTo(4, 5.5);
        shield.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(shield);
        QPainterPath tick;
        tick.moveTo(8.2, 12);
        tick.lineTo(11, 14.8);
        tick.lineTo(16, 9.5);
        QPainterPathStroker stroker;
        stroker.setWidth(2.2);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        // The stroker turns the tick line into a 2.2-unit wide outline, so clearing it cuts a
        // tick-shaped gap through the solid shield.
        clear(stroker.createStroke(tick));
        break;
    }
    case Icon::email:
        p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        poly({{3.5, 6.5}, {12, 13}, {20.5, 6.5}}, false);
        break;
    case Icon::factoryFilled:
        p.setBrush(color);
        poly({{3, 21}, {3, 11}, {8, 14}, {8, 11}, {13, 14}, {13, 11}, {16, 13}, {16, 3}, {20, 3}, {21, 21}}, true);
        break;
    case Icon::add: line(12, 5, 12, 19); line(5, 12, 19, 12); break;
    case Icon::remove: line(5, 12, 19, 12); break;
    case Icon::play:
        p.setBrush(color);
        poly({{8, 5}, {19, 12}, {8, 19}}, true);
        break;
    case Icon::block: p.drawEllipse(QPointF(12, 12), 8.5, 8.5); line(6, 18, 18, 6); break;
    case Icon::checkCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        poly({{8, 12.5}, {11, 15.5}, {16.5, 9}}, false);
        break;
    case Icon::recipe:
        p.drawRoundedRect(QRectF(5, 3, 14, 18), 2, 2);
        line(8.5, 8, 15.5, 8);
        line(8.5, 12, 15.5, 12);
        line(8.5, 16, 12.5, 16);
        break;
    case Icon::order:
        p.drawRoundedRect(QRectF(5, 4.5, 14, 16.5), 2, 2);
        p.drawRoundedRect(QRectF(9, 2.5, 6, 4), 1, 1);
        poly({{8.5, 13.5}, {11, 16}, {15.5, 11}}, false);
        break;
    case Icon::output:
        line(4, 12, 17, 12);
        poly({{13, 7.5}, {18, 12}, {13, 16.5}}, false);
        line(20.5, 5, 20.5, 19);
        break;
    case Icon::money:
        p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
        p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
        break;
    case Icon::layers:
        poly({{12, 3.5}, {21, 8.5}, {12, 13.5}, {3, 8.5}}, true);
        poly({{3, 13}, {12, 18}, {21, 13}}, false);
        break;
    case Icon::calendar:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        line(3.5, 10, 20.5, 10);
        line(8, 3, 8, 7);
        line(16, 3, 16, 7);
        break;
    case Icon::flag: {
        line(5.5, 3, 5.5, 21);
        QColor soft = color;
        // The flag's cloth is filled at 35 % of the colour's alpha and outlined in the full
        // colour; the pole is solid.
        soft.setAlphaF(color.alphaF() * 0.35);
        p.setBrush(soft);
        poly({{5.5, 4}, {18.5, 4}, {15.5, 8.5}, {18.5, 13}, {5.5, 13}}, true);
        break;
    }
    case Icon::dragHandle:
        // Three rows of two dots each.
        for (qreal y : {7.0, 12.0, 17.0}) {
            dot(9, y, 1.6);
            dot(15, y, 1.6);
        }
        break;
    case Icon::download:
        line(12, 3.5, 12, 15);
        poly({{7.5, 10.5}, {12, 15}, {16.5, 10.5}}, false);
        poly({{4, 16}, {4, 20}, {20, 20}, {20, 16}}, false);
        break;
    case Icon::print:
        poly({{7, 9}, {7, 3.5}, {17, 3.5}, {17, 9}}, false);
        p.drawRoundedRect(QRectF(3.5, 9, 17, 8), 2, 2);
        p.drawRect(QRectF(7, 14, 10, 6.5));
        break;
    case Icon::folder:
        poly({{3, 6.5}, {3, 19}, {21, 19}, {21, 8.5}, {12, 8.5}, {10, 5}, {3.5, 5}}, true);
        break;
    case Icon::folderOff:
        poly({{3, 6.5}, {3, 19}, {17, 19}}, false);
        poly({{9, 5}, {10, 5}, {12, 8.5}, {21, 8.5}, {21, 17}}, false);
        line(3, 3, 21, 21);
        break;
    case Icon::file:
        poly({{14, 3}, {6, 3}, {6, 21}, {18, 21}, {18, 7}, {14, 3}}, true);
        poly({{14, 3}, {14, 7}, {18, 7}}, false);
        break;
    case Icon::image:
        p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
        p.drawEllipse(QPointF(9, 9.5), 1.6, 1.6);
        poly({{4, 17.5}, {9.5, 12.5}, {13, 15.5}, {16, 13}, {20, 16.5}}, false);
        break;
    case Icon::archive:
        poly({{3, 6.5}, {3, 19}, {21, 19}, {21, 8.5}, {12, 8.5}, {10, 5}, {3.5, 5}}, true);
        line(12, 10.5, 12, 11.5);
        line(12, 13, 12, 14);
        p.drawRect(QRectF(11, 15, 2, 2.2));
        break;
    case Icon::hourglass:
        line(6, 3, 18, 3);
        line(6, 21, 18, 21);
        poly({{7, 3}, {7, 6.5}, {12, 12}, {7, 17.5}, {7, 21}}, false);
        poly({{17, 3}, {17, 6.5}, {12, 12}, {17, 17.5}, {17, 21}}, false);
        break;
    case Icon::trash:
        line(4, 6.5, 20, 6.5);
        line(9.5, 6.5, 10, 3.5);
        line(10, 3.5, 14, 3.5);
        line(14, 3.5, 14.5, 6.5);
        poly({{6, 6.5}, {7.2, 20.5}, {16.8, 20.5}, {18, 6.5}}, false);
        line(10, 10, 10, 17);
        line(14, 10, 14, 17);
        break;
    case Icon::pencil:
        p.setPen(QPen(color, 1.56, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The pencil is drawn lying flat around the origin after moving to the grid's centre and
        // turning −45°.
        p.translate(12, 12);
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-6.6, -2.4, 10.8, 4.8), 0.9, 0.9);
        line(4.2, -2.4, 7.8, 0);
        line(4.2, 2.4, 7.8, 0);
        break;
    case Icon::swap:
        // Like the pencil, the swap arrows use a thinner 1.56-unit pen.
        p.setPen(QPen(color, 1.56, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        line(4.8, 8.4, 18.6, 8.4);
        poly({{15, 4.8}, {18.6, 8.4}, {15, 12}}, false);
        line(19.2, 15.6, 5.4, 15.6);
        poly({{9, 12}, {5.4, 15.6}, {9, 19.2}}, false);
        break;
    // Returning false means the picture is drawn in neither style.
    default:
        return false;
    }
    return true;
}

// Pictures that punch holes into themselves, and so need a layer of their
// own when drawn straight onto a widget.
bool punchesHoles(Icon icon)
{
    // These are the three pictures that call clear() above.
    return icon == Icon::lock || icon == Icon::visibilityOff || icon == Icon::security;
}

// Draws on the 24-unit grid already set up on the painter.
void drawOnGrid(QPainter& painter, Icon icon, const QColor& color)
{
    // translate(24, 0) followed by scale(−1, 1) maps x to 24 − x, so the back arrow is reflected
    // about x = 12.
    if (icon == Icon::arrowForward) {
        // The back arrow turned round.
        painter.translate(24, 0);
        painter.scale(-1, 1);
        icon = Icon::arrowBack;
    }
    Strokes shape;
    if (navigationShape(icon, shape)) {
        QPen pen(color, 1.8);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape.stroke);
        if (!shape.fill.isEmpty()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPath(shape.fill);
        }
        return;
    }
    // The result is not checked, so a picture known to neither function draws nothing.
    drawLined(painter, icon, color);
}

}  // namespace

bool hasDirection(Icon icon)
{
    // Only these pictures point a way, so only they are mirrored for right-to-left use.
    return icon == Icon::chevronStart || icon == Icon::arrowBack || icon == Icon::arrowForward;
}

void paintIcon(QPainter& painter, Icon icon, const QRectF& target, const QColor& color, bool mirrored)
{
    // The icon is a square of the target's smaller side; an empty or negative target draws
    // nothing.
    const qreal side = std::min(target.width(), target.height());
    if (side <= 0) return;
    // Hole-punching pictures take the layer path only when the painter has a device, since the
    // pixel ratio comes from it.
    if (punchesHoles(icon) && painter.device()) {
        // Drawn on a transparent layer first, so the holes show what lies below.
        const qreal ratio = std::max<qreal>(1.0, painter.device()->devicePixelRatioF());
        // The layer's side is rounded up, for example 17.3 to 18. It is then drawn scaled into the
        // exact square with smooth filtering.
        const QPixmap layer = pixmap(icon, color, int(std::ceil(side)), ratio, mirrored);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The square is centred in the target. A 30×20 target at (5, 5) gives side 20 and a square
        // at (10, 5).
        const QRectF square((target.width() - side) / 2 + target.x(), (target.height() - side) / 2 + target.y(), side, side);
        painter.drawPixmap(square, layer, QRectF(layer.rect()));
        painter.restore();
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    // One grid unit becomes side/24 pixels. At side 48 that is 2, so the 1.8-unit outlines come
    // out 3.6 px wide.
    const qreal scale = side / 24.0;
    // The offset is applied before scaling, so it stays in the painter's own units.
    painter.translate((target.width() - side) / 2, (target.height() - side) / 2);
    painter.scale(scale, scale);
    if (mirrored && hasDirection(icon)) {
        painter.translate(24, 0);
        painter.scale(-1, 1);
    }
    drawOnGrid(painter, icon, color);
    painter.restore();
}

QPixmap pixmap(Icon icon, const QColor& color, int size, qreal devicePixelRatio, bool mirrored)
{
    // The size is at least 1, which keeps the pixmap and the scale factor usable.
    size = std::max(1, size);
    // The pixmap holds size × ratio device pixels, for example 48×48 for size 24 at ratio 2.
    // setDevicePixelRatio then lets the painter work in the 24 logical units.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A transparent start is what lets the pixels cleared by hole-punching pictures show whatever
    // lies beneath.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the ratio already on the pixmap, scaling by size/24 alone maps the grid onto the
    // logical size.
    painter.scale(size / 24.0, size / 24.0);
    if (mirrored && hasDirection(icon)) {
        painter.translate(24, 0);
        painter.scale(-1, 1);
    }
    drawOnGrid(painter, icon, color);
    return pixmap;
}

QIcon icon(Icon icon, const QColor& color, int size, bool mirrored)
{
    QIcon result;
    // QIcon gets a 1× and a 2× pixmap of the same logical size and picks the closer one for each
    // screen.
    for (const qreal ratio : {1.0, 2.0}) result.addPixmap(pixmap(icon, color, size, ratio, mirrored));
    return result;
}

}  // namespace ui
