/*
 * Draws the login icons as vector paths on a 24 by 24 grid. authIconPixmap scales that grid to the
 * asked size and device pixel ratio, and authIcon wraps the pixmap in a QIcon. Most shapes are
 * stroked with a 2 px round pen. Some icons also cut holes by erasing pixels, which works because
 * the pixmap starts fully transparent.
 */
#include "features/auth/widgets/auth_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void drawIcon(QPainter& p, AuthIcon icon, const QColor& color)
{
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Draws the path in Clear mode, which sets its pixels to transparent. save/restore brings back
    // the pen, brush and normal blending for the rest of the icon.
    auto clear = [&p](const QPainterPath& path) {
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(path);
        p.restore();
    };

    switch (icon) {
    case AuthIcon::Person: {
        p.drawEllipse(QPointF(12, 8), 3.6, 3.6);
        QPainterPath body;
        body.moveTo(4.5, 20);
        body.cubicTo(4.5, 14.5, 19.5, 14.5, 19.5, 20);
        p.drawPath(body);
        break;
    }
    case AuthIcon::Lock: {
        QPainterPath shackle;
        shackle.moveTo(8, 10.5);
        shackle.lineTo(8, 7.5);
        // A negative sweep from 180 degrees to 0 traces the top half of a circle of radius 4
        // centred at (12, 7.5). That arc joins the two upright legs at x = 8 and x = 16.
        shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
        shackle.lineTo(16, 10.5);
        p.drawPath(shackle);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(5, 10, 14, 11), 2, 2);
        QPainterPath hole;
        hole.addEllipse(QPointF(12, 15.5), 1.6, 1.6);
        // The keyhole is erased from the filled body, so it shows what lies beneath the icon
        // rather than a painted colour.
        clear(hole);
        break;
    }
    case AuthIcon::Visibility:
    case AuthIcon::VisibilityOff: {
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        eye.quadTo(12, 3, 21.5, 12);
        eye.quadTo(12, 21, 2.5, 12);
        p.drawPath(eye);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 12), 2.6, 2.6);
        if (icon == AuthIcon::VisibilityOff) {
            // This band along the diagonal is wider than the slash drawn next. Erasing it first
            // leaves a transparent margin between the slash and the eye.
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
    case AuthIcon::Dns: {
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 7), 1.5, 1.5);
        p.drawRoundedRect(QRectF(3.5, 13.5, 17, 7), 1.5, 1.5);
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(7.5, 7), 1.3, 1.3);
        p.drawEllipse(QPointF(7.5, 17), 1.3, 1.3);
        break;
    }
    case AuthIcon::Storefront: {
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
        p.drawLine(QPointF(4.5, 11.5), QPointF(4.5, 20.5));
        p.drawLine(QPointF(19.5, 11.5), QPointF(19.5, 20.5));
        p.drawLine(QPointF(3.5, 20.5), QPointF(20.5, 20.5));
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(10, 14.5, 4, 6));
        break;
    }
    case AuthIcon::Login: {
        QPainterPath door;
        door.moveTo(13, 3.5);
        door.lineTo(19.5, 3.5);
        door.lineTo(19.5, 20.5);
        door.lineTo(13, 20.5);
        p.drawPath(door);
        p.drawLine(QPointF(3.5, 12), QPointF(14, 12));
        QPainterPath head;
        head.moveTo(10, 8);
        head.lineTo(14, 12);
        head.lineTo(10, 16);
        p.drawPath(head);
        break;
    }
    case AuthIcon::ArrowForward:
    case AuthIcon::ArrowBack: {
        if (icon == AuthIcon::ArrowBack) {
            // Mirrors x to 24 - x, so the forward line from 4 to 19.5 becomes one from 20 to 4.5
            // pointing left. The transform is never undone, which only matters for this single
            // drawing.
            p.translate(24, 0);
            p.scale(-1, 1);
        }
        p.drawLine(QPointF(4, 12), QPointF(19.5, 12));
        QPainterPath head;
        head.moveTo(13, 5.5);
        head.lineTo(19.5, 12);
        head.lineTo(13, 18.5);
        p.drawPath(head);
        break;
    }
    case AuthIcon::Check: {
        p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(5, 12.5);
        tick.lineTo(10, 17.5);
        tick.lineTo(19.5, 7);
        p.drawPath(tick);
        break;
    }
    case AuthIcon::Refresh: {
        // Angles are in sixteenths of a degree: the arc starts at 60 degrees and sweeps 290,
        // leaving a 70 degree gap for the arrow head.
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 290 * 16);
        QPainterPath head;
        head.moveTo(20, 3.5);
        head.lineTo(20, 9);
        head.lineTo(14.5, 9);
        p.drawPath(head);
        break;
    }
    case AuthIcon::ErrorOutline: {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(12, 16.6), 1.3, 1.3);
        break;
    }
    case AuthIcon::Security: {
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
        // clear() fills a path with no pen, so the open tick is first turned into a 2.2 wide
        // outline. Without that, only the triangle it encloses would be erased.
        QPainterPathStroker stroker;
        stroker.setWidth(2.2);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        clear(stroker.createStroke(tick));
        break;
    }
    case AuthIcon::Email: {
        p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        QPainterPath flap;
        flap.moveTo(3.5, 6.5);
        flap.lineTo(12, 13);
        flap.lineTo(20.5, 6.5);
        p.drawPath(flap);
        break;
    }
    }
}

}  // namespace

QPixmap authIconPixmap(AuthIcon icon, const QColor& color, int size, qreal devicePixelRatio)
{
    // The backing store has size × ratio physical pixels, e.g. 36 × 36 for size 18 at ratio 2.
    // setDevicePixelRatio keeps its logical size at 18.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // Transparent fill is needed both for the icon's background and for the Clear-mode holes to
    // come out see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 24 unit grid onto the logical size; for size 18 the factor is 0.75, so the point
    // (24, 24) lands at (18, 18).
    p.scale(size / 24.0, size / 24.0);
    drawIcon(p, icon, color);
    return pixmap;
}

QIcon authIcon(AuthIcon icon, const QColor& color, int size)
{
    QIcon result;
    // The pixmap is built with authIconPixmap's default ratio, since no ratio is passed here.
    result.addPixmap(authIconPixmap(icon, color, size));
    return result;
}
