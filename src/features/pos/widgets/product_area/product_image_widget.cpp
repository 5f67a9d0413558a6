/*
 * Shows product pictures loaded through ProductImageCache in two forms. ProductImageWidget shows a
 * placeholder until the cache reports the picture ready or failed, then paints it scaled to fit or
 * to cover. A frameless dialog holds a ZoomView that requests the same path at a width of 2400 and
 * lets the user zoom and pan. Both ask the cache once when built and again whenever its ready
 * signal names their path, so the cache does the loading and these classes only react to its three
 * states.
 */
#include "features/pos/widgets/product_area/product_image_widget.h"

#include "ui/widgets/product_image_cache.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/spinner.h"

#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>
#include <functional>

namespace {

// Builds the broken-picture view used by default in both the widget and the zoom view; it has no
// parent until the caller reparents it.
QWidget* brokenIcon(const QColor& color, int size)
{
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("brokenImage"));
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(ui::pixmap(ui::Icon::image, color, size));
    return label;
}

// Full-size pictures of the zoom view are kept no wider than this.
constexpr int kZoomWidth = 2400;

// The zoomable picture: wheel or pinch to zoom, drag to move.
class ZoomView : public QWidget
{
public:
    ZoomView(const QString& path, QWidget* parent) : QWidget(parent), path_(path)
    {
        spinner_ = new ui::Spinner(36, this);
        spinner_->setColor(Qt::white);
        broken_ = brokenIcon(QColor(255, 255, 255, 178), 80);
        broken_->setParent(this);
        broken_->hide();
        // Only a ready signal for this path at the zoom width asks again, so the same path
        // finishing at a tile's smaller width is ignored.
        connect(&ProductImageCache::instance(), &ProductImageCache::ready, this,
                [this](const QString& p, int w) {
                    if (p == path_ && w == kZoomWidth) poll();
                });
        poll();
    }

    bool failed() const { return broken_->isVisible(); }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // Centres the 36-pixel spinner by offsetting half its size.
        spinner_->move(width() / 2 - 18, height() / 2 - 18);
        broken_->setGeometry(rect());
        // After a resize the scale is clamped to the new range, and while the user has not zoomed
        // it snaps back to fitting, so the whole picture stays visible.
        scale_ = qBound(minScale(), scale_, maxScale());
        if (!zoomed_) scale_ = minScale();
    }

    void paintEvent(QPaintEvent*) override
    {
        if (pixmap_.isNull()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF size = QSizeF(pixmap_.size()) * scale_;
        // The picture is centred and then shifted by the drag offset; with no offset at the
        // fitting scale it sits in the middle with bands on two sides.
        const QPointF topLeft = QPointF(width() - size.width(), height() - size.height()) / 2 + offset_;
        p.drawPixmap(QRectF(topLeft, size), pixmap_, QRectF(pixmap_.rect()));
    }

    void wheelEvent(QWheelEvent* event) override
    {
        if (pixmap_.isNull()) return;
        // Each wheel unit multiplies the scale by 1.0015: one standard notch of 120 gives about
        // 1.2 times, and a notch the other way about 0.84 times.
        const double factor = std::pow(1.0015, event->angleDelta().y());
        scale_ = qBound(minScale(), scale_ * factor, maxScale());
        zoomed_ = true;
        // At the fitting scale the drag offset is dropped, so the picture is centred again.
        if (scale_ <= minScale()) offset_ = {};
        update();
    }

    void mousePressEvent(QMouseEvent* event) override { last_ = event->position(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        offset_ += event->position() - last_;
        last_ = event->position();
        update();
    }
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        // A double click at (or within 1% of) the fitting scale zooms to 2.5 times fitting, capped
        // at the maximum; at any larger scale it goes back to fitting and re-centres.
        zoomed_ = scale_ <= minScale() * 1.01;
        scale_ = zoomed_ ? qMin(maxScale(), minScale() * 2.5) : minScale();
        offset_ = {};
        update();
    }

private:
    void poll()
    {
        QPixmap pixmap;
        // The pixmap is read back only in the ready state; while loading the spinner stays until
        // the ready signal calls poll again.
        switch (ProductImageCache::instance().request(path_, kZoomWidth, &pixmap)) {
        case ProductImageCache::State::ready:
            pixmap_ = pixmap;
            spinner_->hide();
            // A newly arrived picture always starts at the fitting scale.
            scale_ = minScale();
            update();
            break;
        case ProductImageCache::State::failed:
            spinner_->hide();
            broken_->show();
            break;
        case ProductImageCache::State::loading: break;
        }
    }
    double fitScale(bool cover) const
    {
        // With no picture or no size there is nothing to fit, so the scale is 1.
        if (pixmap_.isNull() || width() < 1 || height() < 1) return 1;
        const double sx = double(width()) / pixmap_.width(), sy = double(height()) / pixmap_.height();
        // Example: a 2400×1600 picture in a 1200×600 view gives sx 0.5 and sy 0.375; contain takes
        // 0.375 (whole picture visible) and cover takes 0.5 (view filled), so the zoom runs from
        // 0.375 to 1.5.
        return cover ? qMax(sx, sy) : qMin(sx, sy);
    }
    double minScale() const { return fitScale(false); }
    double maxScale() const { return fitScale(true) * 3; }

    QString path_;
    QPixmap pixmap_;
    ui::Spinner* spinner_;
    QWidget* broken_;
    double scale_ = 1;
    bool zoomed_ = false;
    QPointF offset_, last_;
};

}  // namespace

bool ProductImageWidget::isNetworkPath(const QString& path)
{
    return ProductImageCache::isNetworkPath(path);
}

std::optional<QString> ProductImageWidget::firstPath(const QStringList& paths)
{
    return ProductImageCache::firstPath(paths);
}

ProductImageWidget* ProductImageWidget::build(const QString& path, Fit fit, std::optional<double> width,
                                              std::optional<double> height, QWidget* placeholder, QWidget* error)
{
    const bool network = isNetworkPath(path);
    // Files are read as stored; network pictures at the size they are shown.
    const QSize decode = network ? QSize(ProductImageCache::decodeHint(width), ProductImageCache::decodeHint(height))
                                 : QSize();
    auto* widget = new ProductImageWidget(path, fit, decode, placeholder, error);
    // A missing or non-finite width or height leaves that side to the layout.
    if (width && std::isfinite(*width)) widget->setFixedWidth(int(*width));
    if (height && std::isfinite(*height)) widget->setFixedHeight(int(*height));
    return widget;
}

ProductImageWidget::ProductImageWidget(const QString& path, Fit fit, QSize decode, QWidget* placeholder, QWidget* error)
    : path_(path), fit_(fit), decode_(decode), placeholder_(placeholder), error_(error)
{
    setObjectName(QStringLiteral("productImage"));
    // Default placeholder and error views are made only when the caller passed none; either way
    // they are reparented here, so this widget owns them.
    if (!placeholder_) {
        auto* spinner = new ui::Spinner(24);
        spinner->setLineWidth(2);
        placeholder_ = spinner;
    }
    if (!error_) error_ = brokenIcon(QColor(0xd3, 0x2f, 0x2f), 24);
    placeholder_->setParent(this);
    error_->setParent(this);
    error_->hide();
    // Once the picture or the error is shown, later ready signals for this path are ignored.
    connect(&ProductImageCache::instance(), &ProductImageCache::ready, this, [this](const QString& p, int) {
        if (p == path_ && shown_ == Shown::placeholder) poll();
    });
    poll();
}

void ProductImageWidget::poll()
{
    QPixmap pixmap;
    switch (ProductImageCache::instance().request(path_, decode_.isValid() ? decode_.width() : 0, &pixmap)) {
    case ProductImageCache::State::ready: {
        // A network picture that replaces the placeholder fades in, even one the cache already had
        // on the first poll; file pictures appear at once.
        const bool arrived = shown_ == Shown::placeholder && isNetworkPath(path_);
        pixmap_ = pixmap;
        shown_ = Shown::picture;
        placeholder_->hide();
        if (arrived) {
            // Downloaded pictures fade in.
            auto* fade = new QVariantAnimation(this);
            fade->setDuration(150);
            fade->setStartValue(0.0);
            fade->setEndValue(1.0);
            connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
                opacity_ = v.toDouble();
                update();
            });
            // The animation deletes itself when it stops, leaving the opacity at 1.
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
        update();
        break;
    }
    case ProductImageCache::State::failed:
        shown_ = Shown::error;
        placeholder_->hide();
        error_->show();
        break;
    case ProductImageCache::State::loading: break;
    }
    // place runs after every poll so the placeholder and error views get the current size even
    // before the first resize event.
    place();
}

void ProductImageWidget::place()
{
    const QSize hint = placeholder_->sizeHint();
    // The placeholder is centred at its own size hint, while the error view fills the whole
    // widget.
    placeholder_->setGeometry(QRect(QPoint(width() / 2 - hint.width() / 2, height() / 2 - hint.height() / 2), hint));
    error_->setGeometry(rect());
}

void ProductImageWidget::resizeEvent(QResizeEvent*)
{
    place();
}

void ProductImageWidget::paintEvent(QPaintEvent*)
{
    if (pixmap_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(opacity_);
    // Example: a 400×200 picture in a 100×100 widget is 200×100 for cover, drawn from x −50 and
    // clipped, and 100×50 for contain, drawn at y 25 with bands above and below.
    const QSizeF size = QSizeF(pixmap_.size())
                            .scaled(QSizeF(this->size()),
                                    fit_ == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    p.setClipRect(rect());
    p.drawPixmap(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size), pixmap_,
                 QRectF(pixmap_.rect()));
}

void showPosZoomableImage(QWidget* context, const QString& path, bool)
{
    QWidget* top = context ? context->window() : nullptr;
    auto* dialog = new QDialog(top, Qt::FramelessWindowHint | Qt::Dialog);
    dialog->setObjectName(QStringLiteral("posZoomableImage"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttribute(Qt::WA_TranslucentBackground);
    dialog->setAttribute(Qt::WA_StyledBackground);
    dialog->setStyleSheet(QStringLiteral("#posZoomableImage { background: rgba(0,0,0,222); }"));
    dialog->setAutoFillBackground(false);
    // With a context the dialog covers that window's area on screen; without one it has no parent
    // and opens at 1024×720.
    if (top) dialog->setGeometry(QRect(top->mapToGlobal(QPoint(0, 0)), top->size()));
    else dialog->resize(1024, 720);
    auto* view = new ZoomView(path, dialog);
    view->setObjectName(QStringLiteral("posZoomView"));
    auto* close = new QToolButton(dialog);
    close->setObjectName(QStringLiteral("posZoomClose"));
    close->setIcon(ui::icon(ui::Icon::close, Qt::white, 32));
    close->setIconSize(QSize(32, 32));
    close->setAutoRaise(true);
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::close);
    // The zoom view fills the dialog, and the 40-pixel close button sits 20 pixels from the right
    // edge and 40 from the top, raised above the view.
    const auto layoutChildren = [dialog, view, close] {
        view->setGeometry(dialog->rect());
        close->setGeometry(dialog->width() - 20 - 40, 40, 40, 40);
        close->raise();
    };
    layoutChildren();
    // Follows its own size (the window may be resized while it is open).
    struct Resizer : QObject
    {
        std::function<void()> apply;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Returning false lets the dialog still handle its own resize after the children are
            // laid out again.
            if (e->type() == QEvent::Resize) apply();
            return false;
        }
    };
    // The filter is parented to the dialog, so it is destroyed along with it; WA_DeleteOnClose
    // deletes the dialog and its children once it is closed.
    auto* resizer = new Resizer;
    resizer->setParent(dialog);
    resizer->apply = layoutChildren;
    dialog->installEventFilter(resizer);
    // open shows the dialog window-modal and returns without waiting.
    dialog->open();
}
