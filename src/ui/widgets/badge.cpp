/*
 * Three small painted widgets that sit beside text and icons. Pill lets QLabel draw its text, in a
 * colour written into the palette by applyInk(). Pill's own paintEvent adds a rounded fill
 * underneath first. IconBadge draws everything itself: a circle or rounded square, then either a
 * kit icon through paintIcon() or a short text. CountBadge gets all of its look from a style sheet
 * that setColor() rebuilds.
 */
#include "ui/widgets/badge.h"

#include <QEvent>
#include <QPainter>

namespace ui {

Pill::Pill(const QString& text, const QColor& color, QWidget* parent, int pointSize) : QLabel(parent)
{
    setObjectName(QStringLiteral("pill"));
    // Plain text, so characters that look like markup are shown as typed.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    // Maximum horizontally keeps the pill no wider than its text plus padding.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setPointSize(pointSize);
    setPadding(8, 2);
    // The colour and ink are set last, once font and padding exist, through the same path later
    // calls use.
    setPill(text, color);
}

void Pill::setPill(const QString& text, const QColor& color)
{
    color_ = color;
    setText(text);
    // ink() goes into the palette's WindowText, the role QLabel paints its text with.
    applyInk();
    update();
}

void Pill::setPointSize(int pointSize)
{
    QFont f = font();
    f.setPointSize(pointSize);
    f.setBold(true);
    setFont(f);
}

void Pill::setPixelSize(int pixelSize)
{
    QFont f = font();
    f.setPixelSize(pixelSize);
    f.setBold(true);
    setFont(f);
}

void Pill::setFillOpacity(qreal opacity)
{
    fillOpacity_ = opacity;
    update();
}

void Pill::setPadding(int horizontal, int vertical)
{
    setContentsMargins(horizontal, vertical, horizontal, vertical);
}

QColor Pill::ink() const
{
    // A Window lightness under 128 (of 255) counts as a dark surface. For example, a colour of
    // lightness 80 on such a surface is drawn lighter(170), 70 % brighter. A colour of lightness
    // 110 or more is kept as it is.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    return dark && color_.lightness() < 110 ? color_.lighter(170) : color_;
}

void Pill::applyInk()
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ink());
    setPalette(pal);
}

void Pill::changeEvent(QEvent* event)
{
    // applyInk() itself calls setPalette, which sends another PaletteChange. The comparison with
    // ink() stops that from repeating once the text colour already matches.
    QLabel::changeEvent(event);
    // A new theme reaches the pill as a palette change; the ink follows it.
    if (event->type() == QEvent::PaletteChange && palette().color(QPalette::WindowText) != ink()) applyInk();
}

void Pill::paintEvent(QPaintEvent* event)
{
    {
        // The painter lives in its own block so it has ended before QLabel::paintEvent opens a
        // painter on the same widget.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor fill = color_;
        // The fill's alpha is the colour's own alpha times fillOpacity_. An opaque colour at the
        // default 0.12 gives alpha 0.12.
        fill.setAlphaF(color_.alphaF() * fillOpacity_);
        p.setBrush(fill);
        // A corner radius of half the height makes both ends full semicircles at any width.
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
    QLabel::paintEvent(event);
}

IconBadge::IconBadge(Icon icon, const QColor& foreground, const QColor& background, int size, QWidget* parent,
                     Shape shape)
    : QWidget(parent), hasIcon_(true), icon_(icon), foreground_(foreground), background_(background), size_(size),
      shape_(shape)
{
    // The badge is square and keeps the size it was given; sizeHint() reports the same.
    setFixedSize(size, size);
}

IconBadge::IconBadge(const QString& symbol, const QColor& foreground, const QColor& background, int size,
                     QWidget* parent, Shape shape)
    : QWidget(parent), hasIcon_(false), symbol_(symbol), foreground_(foreground), background_(background), size_(size),
      shape_(shape)
{
    setFixedSize(size, size);
}

void IconBadge::setIcon(Icon icon)
{
    // Switching to an icon clears any symbol, so paintEvent takes the icon branch.
    hasIcon_ = true;
    icon_ = icon;
    symbol_.clear();
    update();
}

void IconBadge::setColors(const QColor& foreground, const QColor& background)
{
    foreground_ = foreground;
    background_ = background;
    update();
}

void IconBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background_);
    const QRectF box(rect());
    if (shape_ == Shape::Circle) p.drawEllipse(box);
    else p.drawRoundedRect(box, size_ / 4.0, size_ / 4.0);
    if (hasIcon_) {
        // The icon takes 55 % of the side, centred with integer arithmetic. A 40 px badge gives
        // side 22 and offsets of 9.
        const int side = size_ * 11 / 20;
        paintIcon(p, icon_, QRectF((size_ - side) / 2, (size_ - side) / 2, side, side), foreground_,
                  layoutDirection() == Qt::RightToLeft);
        return;
    }
    QFont f = font();
    // The text is half the side in pixels, at least 1 so a tiny badge still gets a valid pixel
    // size.
    f.setPixelSize(qMax(1, size_ / 2));
    p.setFont(f);
    p.setPen(foreground_);
    p.drawText(rect(), Qt::AlignCenter, symbol_);
}

CountBadge::CountBadge(const QColor& color, QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    // A minimum width of 20 at a fixed height of 20 makes a one-digit count a circle, given the
    // style sheet's 10 px radius.
    setMinimumWidth(20);
    setFixedHeight(20);
    setColor(color);
}

void CountBadge::setCount(qsizetype count)
{
    setText(QString::number(count));
}

void CountBadge::setColor(const QColor& color)
{
    // Each call replaces the whole style sheet. HexArgb keeps the colour's alpha in the
    // background.
    setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 10px; padding: 0 6px; "
                                 "font-weight: bold; font-size: 11px;")
                      .arg(color.name(QColor::HexArgb)));
}

}  // namespace ui
