#pragma once

#include "ui/widgets/icons.h"

#include <QColor>
#include <QLabel>
#include <QWidget>

namespace ui {

// A fully rounded pill: bold text in the colour on the same colour at a low
// opacity. On a dark surface a dark colour is lifted to stay readable.
// Defaults: 8 pt, 12 % fill, 8 px by 2 px of padding.
class Pill : public QLabel
{
    Q_OBJECT
public:
    Pill(const QString& text, const QColor& color, QWidget* parent = nullptr, int pointSize = 8);
    void setPill(const QString& text, const QColor& color);
    // Either size wins over the other when set last.
    void setPointSize(int pointSize);
    void setPixelSize(int pixelSize);
    void setFillOpacity(qreal opacity);
    void setPadding(int horizontal, int vertical);

    QColor color() const { return color_; }
    // The colour the text is drawn in.
    QColor ink() const;
    qreal fillOpacity() const { return fillOpacity_; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyInk();

    QColor color_;
    qreal fillOpacity_ = 0.12;
};

// A picture (a kit icon or a short text such as a symbol) on a filled
// circle or rounded square. The icon takes 55 % of the side, a text half of
// it; a rounded square has corners of a quarter of the side.
class IconBadge : public QWidget
{
    Q_OBJECT
public:
    enum class Shape { Circle, RoundedSquare };

    IconBadge(Icon icon, const QColor& foreground, const QColor& background, int size, QWidget* parent = nullptr,
              Shape shape = Shape::Circle);
    IconBadge(const QString& symbol, const QColor& foreground, const QColor& background, int size,
              QWidget* parent = nullptr, Shape shape = Shape::RoundedSquare);

    void setIcon(Icon icon);
    void setColors(const QColor& foreground, const QColor& background);

    bool hasIcon() const { return hasIcon_; }
    Icon icon() const { return icon_; }
    QString symbol() const { return symbol_; }
    Shape shape() const { return shape_; }
    QColor foreground() const { return foreground_; }
    QColor background() const { return background_; }
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool hasIcon_;
    Icon icon_ = Icon::dashboard;
    QString symbol_;
    QColor foreground_, background_;
    int size_;
    Shape shape_;
};

// A count in bold white on a filled pill of the colour, 20 px high, for a
// number riding after a tab's title or on the corner of an icon.
class CountBadge : public QLabel
{
    Q_OBJECT
public:
    explicit CountBadge(const QColor& color, QWidget* parent = nullptr);
    void setCount(qsizetype count);
    void setColor(const QColor& color);
};

}  // namespace ui
