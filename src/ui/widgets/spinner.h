#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace ui {

// A turning arc of three quarters of a circle, shown while something runs.
// It turns only while visible; the colour defaults to the palette's
// highlight, the line width to a ninth of the diameter (at least 2).
class Spinner : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(int diameter = 18, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    void setLineWidth(qreal width);
    // One full turn, in milliseconds.
    void setPeriod(int ms);

    int diameter() const { return diameter_; }
    bool isTurning() const;
    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    QColor color_;
    qreal lineWidth_ = 0;
    QVariantAnimation* turn_;
};

}  // namespace ui
