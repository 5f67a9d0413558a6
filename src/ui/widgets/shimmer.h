#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace ui {

// A loading placeholder: a column of rounded grey boxes with a lighter band
// sweeping across them (from the leading edge, so the other way in a
// right-to-left layout). It moves only while visible. The colours default to
// shades of the palette's window colour, so it suits light and dark themes.
class Shimmer : public QWidget
{
    Q_OBJECT
public:
    explicit Shimmer(int boxes = 3, int boxHeight = 100, QWidget* parent = nullptr);

    void setBoxes(int count, int boxHeight);
    void setSpacing(int spacing);
    void setRadius(qreal radius);
    void setColors(const QColor& base, const QColor& highlight);
    // One sweep, in milliseconds.
    void setPeriod(int ms);

    int boxCount() const { return count_; }
    int boxHeight() const { return boxHeight_; }
    int spacing() const { return spacing_; }
    // Where box `index` is drawn, in the widget's coordinates.
    QRect boxRect(int index) const;
    bool isRunning() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int count_;
    int boxHeight_;
    int spacing_ = 12;
    qreal radius_ = 12;
    QColor base_, highlight_;
    QVariantAnimation* sweep_;
};

}  // namespace ui
