/*
 * Draws the home's line icons as vector paths on a 24-by-24 grid and turns them into QIcons.
 * shapeOf builds two paths for each HomeIcon: one to be stroked and one to be filled.
 * paintHomeIcon fits that grid into a target rectangle, mirrors it when asked, strokes the first
 * path with a round-capped pen and fills the second in the same colour. homeIcon runs
 * paintHomeIcon into transparent pixmaps at two pixel ratios. None of the helpers keep any state
 * between calls.
 */
#include "features/home/widgets/home_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace {

// The first point starts a subpath and each later point adds a straight segment. With close set, a
// segment back to the first point is added. An empty list gives an empty path.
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
    // The shoulders start 1.5 units below the head. Both control points sit at that height, so the
    // curve arches up between the two bottom corners. For person(12, 8, 4, 15, 21) the head has
    // radius 4 at (12, 8), top is 13.5, and the curve runs from (4.5, 21) to (19.5, 21).
    const qreal top = headY + headR + 1.5;
    path.moveTo(x - width / 2, bottom);
    path.cubicTo(x - width / 2, top, x + width / 2, top, x + width / 2, bottom);
    return path;
}

QPainterPath gear()
{
    // The rim takes 16 steps of 22.5 degrees each. Even steps lie at radius 9.5 and odd steps at
    // 7.2. Each step draws its arc chord at one radius, and the lineTo into the next step makes
    // the radial edge of a tooth. For example, i = 0 runs from (21.5, 12) along the outer radius,
    // then i = 1 drops to 7.2.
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
    // The centre hole is a separate subpath of radius 3.
    path.addEllipse(QPointF(12, 12), 3, 3);
    return path;
}

// The stroke path is drawn with the pen and no brush. The fill path is drawn with the brush and no
// pen, and it stays empty for icons without solid parts.
struct Strokes
{
    QPainterPath stroke;
    QPainterPath fill;
};

// Every coordinate is in the 24-unit grid that paintHomeIcon scales. A HomeIcon value without a
// case here returns two empty paths, so nothing is drawn for it.
Strokes shapeOf(HomeIcon icon)
{
    Strokes s;
    // p is a reference into s, so each case writes the stroke path directly.
    QPainterPath& p = s.stroke;
    switch (icon) {
    case HomeIcon::analytics:
        p.addRect(4, 13, 3, 7);
        p.addRect(10.5, 8, 3, 12);
        p.addRect(17, 4, 3, 16);
        break;
    case HomeIcon::dashboard:
        p.addPath(roundRect(3, 3, 8, 10, 1.5));
        p.addPath(roundRect(13, 3, 8, 6, 1.5));
        p.addPath(roundRect(13, 11, 8, 10, 1.5));
        p.addPath(roundRect(3, 15, 8, 6, 1.5));
        break;
    case HomeIcon::payments:
        p.addPath(roundRect(2, 6, 20, 12, 2));
        p.addPath(circle(12, 12, 3));
        s.fill.addPath(circle(5.5, 12, 1));
        s.fill.addPath(circle(18.5, 12, 1));
        break;
    case HomeIcon::history:
        p.addPath(circle(12, 12, 8.5));
        p.addPath(polyline({{12, 7}, {12, 12}, {15.5, 14}}));
        break;
    case HomeIcon::lineChart:
        p.addPath(polyline({{3, 3}, {3, 21}, {21, 21}}));
        p.addPath(polyline({{6, 16}, {10, 11}, {14, 14}, {20, 6}}));
        break;
    case HomeIcon::bookmark:
        p.addPath(polyline({{6, 3}, {18, 3}, {18, 21}, {12, 16.5}, {6, 21}}, true));
        break;
    case HomeIcon::receipt:
        p.addPath(polyline({{5, 2}, {19, 2}, {19, 22}, {16.7, 20.5}, {14.3, 22}, {12, 20.5}, {9.7, 22}, {7.3, 20.5},
                            {5, 22}},
                           true));
        p.addPath(polyline({{8, 7}, {16, 7}}));
        p.addPath(polyline({{8, 11}, {16, 11}}));
        p.addPath(polyline({{8, 15}, {13, 15}}));
        break;
    case HomeIcon::category:
        p.addPath(polyline({{12, 3}, {17, 11}, {7, 11}}, true));
        p.addPath(circle(17.5, 17.5, 3.5));
        p.addRect(3.5, 14, 7, 7);
        break;
    case HomeIcon::box:
        p.addPath(polyline({{12, 2}, {21, 7}, {21, 17}, {12, 22}, {3, 17}, {3, 7}}, true));
        p.addPath(polyline({{3, 7}, {12, 12}, {21, 7}}));
        p.addPath(polyline({{12, 12}, {12, 22}}));
        break;
    case HomeIcon::handyman:
        p.addPath(polyline({{4, 20}, {12, 12}}));
        p.addPath(polyline({{5.5, 21.5}, {2.5, 18.5}}));
        // arcTo joins the current point to the arc's start with a straight line. The angles are in
        // degrees, and the negative sweep of 290 runs the arc clockwise on screen.
        p.moveTo(12, 12);
        p.arcTo(QRectF(11, 3.5, 9.5, 9.5), 215, -290);
        p.addPath(polyline({{16, 4}, {14.5, 7.5}, {16.5, 9.5}, {20, 8}}));
        break;
    case HomeIcon::target:
        p.addPath(circle(12, 12, 9));
        p.addPath(circle(12, 12, 5));
        s.fill.addPath(circle(12, 12, 1.6));
        break;
    case HomeIcon::factory:
        p.addPath(polyline({{2, 21}, {2, 11}, {8, 14.5}, {8, 11}, {14, 14.5}, {14, 4}, {19, 4}, {19, 21}}, true));
        s.fill.addRect(5, 17, 2, 2);
        s.fill.addRect(9.5, 17, 2, 2);
        s.fill.addRect(15.5, 17, 2, 2);
        break;
    case HomeIcon::storefront:
        p.addPath(polyline({{3, 9}, {4.5, 4}, {19.5, 4}, {21, 9}}, true));
        p.addPath(polyline({{4.5, 9}, {4.5, 20}, {19.5, 20}, {19.5, 9}}));
        p.addRect(10, 14, 4, 6);
        break;
    case HomeIcon::people:
        p.addPath(person(9, 8, 3.2, 12, 20));
        p.addPath(circle(16.8, 8.8, 2.5));
        // The second figure has only its head and one shoulder curve, because the front figure
        // covers the other side.
        p.moveTo(16.5, 13);
        p.cubicTo(19, 13, 21.5, 15, 21.5, 20);
        break;
    case HomeIcon::truck:
        p.addPath(polyline({{2, 5}, {14, 5}, {14, 16}, {2, 16}}, true));
        p.addPath(polyline({{14, 9}, {18.5, 9}, {22, 12.5}, {22, 16}, {14, 16}}));
        p.addPath(circle(6.5, 18, 2));
        p.addPath(circle(17.5, 18, 2));
        break;
    case HomeIcon::groups:
        p.addPath(person(12, 7.5, 3, 10, 19));
        p.addPath(circle(5, 9.5, 2.2));
        p.moveTo(1.5, 19);
        p.cubicTo(1.5, 14.5, 3.5, 13.5, 6, 13.5);
        p.addPath(circle(19, 9.5, 2.2));
        p.moveTo(22.5, 19);
        p.cubicTo(22.5, 14.5, 20.5, 13.5, 18, 13.5);
        break;
    case HomeIcon::computer:
        p.addPath(roundRect(3, 4, 18, 12, 1.5));
        p.addPath(polyline({{12, 16}, {12, 20}}));
        p.addPath(polyline({{8, 20}, {16, 20}}));
        break;
    case HomeIcon::givingHand:
        p.moveTo(12, 11);
        p.cubicTo(6, 7, 8, 2, 12, 5);
        p.cubicTo(16, 2, 18, 7, 12, 11);
        p.addPath(polyline({{2, 15}, {6, 15}, {10, 16.5}, {14, 16.5}}));
        p.addPath(polyline({{2, 21}, {8, 21}, {15, 19.5}, {22, 14.5}, {20, 13}, {14, 16.5}}));
        break;
    case HomeIcon::robot:
        p.addPath(roundRect(5, 8, 14, 11, 3));
        p.addPath(polyline({{12, 8}, {12, 5}}));
        p.addPath(circle(12, 4, 1));
        p.addPath(polyline({{10, 16}, {14, 16}}));
        p.addPath(polyline({{3, 12}, {3, 15}}));
        p.addPath(polyline({{21, 12}, {21, 15}}));
        s.fill.addPath(circle(9.5, 12.5, 1.3));
        s.fill.addPath(circle(14.5, 12.5, 1.3));
        break;
    case HomeIcon::qrCode:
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
    case HomeIcon::gear:
        // Assignment replaces the stroke path as a whole. This is only valid because nothing was
        // added to it before in this case.
        p = gear();
        break;
    case HomeIcon::search:
        p.addPath(circle(10.5, 10.5, 6.5));
        p.addPath(polyline({{15.5, 15.5}, {21, 21}}));
        break;
    case HomeIcon::person:
        p.addPath(person(12, 8, 4, 15, 21));
        break;
    case HomeIcon::bell:
        // The bell's body is one open path, from the bottom left over the dome to the bottom
        // right. The rim, the top stub and the clapper are separate subpaths.
        p.moveTo(6.5, 17);
        p.lineTo(6.5, 11);
        p.cubicTo(6.5, 4.5, 17.5, 4.5, 17.5, 11);
        p.lineTo(17.5, 17);
        p.addPath(polyline({{4.5, 17}, {19.5, 17}}));
        p.addPath(polyline({{12, 3}, {12, 5}}));
        p.moveTo(10, 19.5);
        p.cubicTo(10, 21.5, 14, 21.5, 14, 19.5);
        break;
    case HomeIcon::pointOfSale:
        p.addPath(roundRect(5, 2.5, 14, 8, 1));
        p.addPath(polyline({{12, 10.5}, {12, 13}}));
        p.addPath(roundRect(2.5, 13, 19, 8.5, 1.5));
        s.fill.addRect(6, 15.5, 2, 1.5);
        s.fill.addRect(11, 15.5, 2, 1.5);
        s.fill.addRect(16, 15.5, 2, 1.5);
        s.fill.addRect(7, 18.5, 10, 1.2);
        break;
    case HomeIcon::chevronStart:
        p.addPath(polyline({{15, 5}, {8, 12}, {15, 19}}));
        break;
    case HomeIcon::arrowBack:
        p.addPath(polyline({{20, 12}, {4, 12}}));
        p.addPath(polyline({{11, 5}, {4, 12}, {11, 19}}));
        break;
    case HomeIcon::lowStock:
        p.addPath(polyline({{12, 3}, {22, 20.5}, {2, 20.5}}, true));
        p.addPath(polyline({{12, 9}, {12, 14}}));
        s.fill.addPath(circle(12, 17.3, 1.1));
        break;
    case HomeIcon::sales:
        p.addPath(polyline({{3, 17}, {9, 11}, {13, 15}, {21, 7}}));
        p.addPath(polyline({{15, 7}, {21, 7}, {21, 13}}));
        break;
    }
    return s;
}

bool mirrors(HomeIcon icon)
{
    // Only these two direction-bearing icons flip. Every other icon looks the same in
    // right-to-left layouts.
    return icon == HomeIcon::chevronStart || icon == HomeIcon::arrowBack;
}

}  // namespace

void paintHomeIcon(QPainter& painter, HomeIcon icon, const QRectF& target, const QColor& color, bool mirrored)
{
    const Strokes shape = shapeOf(icon);
    // save and restore keep the caller's pen, brush, transform and render hints unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    // The grid is scaled by the shorter side and centred along the longer one. For a 56-by-40
    // target, scale is 40/24, about 1.667; 24 × scale is 40, so the x offset is (56 - 40) / 2 = 8
    // and the y offset is 0.
    const qreal scale = std::min(target.width(), target.height()) / 24.0;
    painter.translate((target.width() - 24 * scale) / 2, (target.height() - 24 * scale) / 2);
    painter.scale(scale, scale);
    // Moving by 24 and then scaling x by -1 maps each grid x to 24 - x, which flips the icon
    // inside its own square.
    if (mirrored && mirrors(icon)) {
        painter.translate(24, 0);
        painter.scale(-1, 1);
    }
    // The width of 1.8 is in grid units, so it grows with the icon: at 48 pixels the stroke is 3.6
    // pixels wide.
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
    painter.restore();
}

// A pixmap is rendered for ratios 1 and 2. The physical size is size × ratio, but the device pixel
// ratio lets painting use logical coordinates from 0 to size. For size 24 the icon holds 24-by-24
// and 48-by-48 pixmaps, and QIcon picks the one that suits the screen.
QIcon homeIcon(HomeIcon icon, const QColor& color, int size, bool mirrored)
{
    QIcon result;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        // A new QPixmap has undefined content, so it is cleared to transparent before painting.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintHomeIcon(painter, icon, QRectF(0, 0, size, size), color, mirrored);
        // The painter is ended before the pixmap is copied into the icon, so the drawing is
        // complete first.
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}
