#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

class QLabel;
namespace ui { class Spinner; }

// A picture on black that zooms with the wheel (around the pointer) and
// pans with the mouse, from fitting inside the view up to 2.5 times the
// scale that covers it.
class ZoomableImage : public QWidget
{
    Q_OBJECT
public:
    explicit ZoomableImage(QWidget* parent = nullptr);
    void setPixmap(const QPixmap& pixmap);
    bool hasPicture() const { return !pixmap_.isNull(); }

    qreal scale() const { return scale_; }
    qreal minimumScale() const;
    qreal maximumScale() const;
    // Zooms by `factor` around `anchor` (a point of the view), kept within the bounds.
    void zoomBy(qreal factor, const QPointF& anchor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void fit();
    void clampOffset();

    QPixmap pixmap_;
    qreal scale_ = 1;
    QPointF offset_;  // where the picture's top left corner sits
    QPointF dragFrom_;
};

// The product picture over the whole window: a black page with a flat
// black bar and a white back arrow, the zoomable picture (downloaded or
// read in the background, a white ring meanwhile) and a red broken-picture
// sign when it cannot be shown.
class ProductImagePreview : public QDialog
{
    Q_OBJECT
public:
    ProductImagePreview(const QString& path, QWidget* parent);

    enum class Shown { loading, picture, failed };
    Shown shown() const { return shown_; }
    ZoomableImage* image() const { return image_; }

private:
    void poll();

    QString path_;
    Shown shown_ = Shown::loading;
    ZoomableImage* image_ = nullptr;
    ui::Spinner* spinner_ = nullptr;
    QLabel* failed_ = nullptr;
};
