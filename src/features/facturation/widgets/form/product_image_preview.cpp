/*
 * Shows one product picture full-window with zoom and pan. ZoomableImage keeps a scale and an
 * offset. The scale stays between the fit that shows the whole picture and 2.5 times the scale
 * that covers the view. Zoom from the wheel or a double click keeps the point under the cursor
 * fixed, and dragging pans within clamped bounds. ProductImagePreview lays a back bar over a black
 * area. A spinner, a broken-picture sign and the image share one grid cell there. It asks
 * ProductImageCache for the path at width 0 and polls again when the cache reports that path
 * ready.
 */
#include "features/facturation/widgets/form/product_image_preview.h"

#include "core/l10n/app_localizations.h"
#include "ui/widgets/product_image_cache.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/spinner.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

ZoomableImage::ZoomableImage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("zoomableImage"));
    // Opaque painting holds because paintEvent fills the whole rect black first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
}

void ZoomableImage::setPixmap(const QPixmap& pixmap)
{
    pixmap_ = pixmap;
    // A new picture always starts fitted and centred.
    fit();
    update();
}

qreal ZoomableImage::minimumScale() const
{
    if (pixmap_.isNull() || width() <= 0 || height() <= 0) return 1;
    // The fit scale is the smaller ratio. Example: an 800×400 picture in a 400×300 view gives
    // min(0.5, 0.75) = 0.5.
    return std::min(qreal(width()) / pixmap_.width(), qreal(height()) / pixmap_.height());
}

qreal ZoomableImage::maximumScale() const
{
    if (pixmap_.isNull() || width() <= 0 || height() <= 0) return 1;
    // For the same example, cover = 0.75, so the maximum is max(0.5, 1.875) = 1.875.
    const qreal cover = std::max(qreal(width()) / pixmap_.width(), qreal(height()) / pixmap_.height());
    return std::max(minimumScale(), cover * 2.5);
}

void ZoomableImage::fit()
{
    scale_ = minimumScale();
    // Centres the picture at the fit scale, e.g. offset (0, 50) for the example above.
    offset_ = QPointF((width() - pixmap_.width() * scale_) / 2, (height() - pixmap_.height() * scale_) / 2);
}

void ZoomableImage::clampOffset()
{
    const QSizeF shown(pixmap_.width() * scale_, pixmap_.height() * scale_);
    // A side smaller than the view stays centred; a larger one cannot leave a gap.
    auto clampSide = [](qreal offset, qreal picture, qreal view) {
        if (picture <= view) return (view - picture) / 2;
        // Example: a picture 800 wide in a 400 view may move between offsets −400 and 0.
        return std::clamp(offset, view - picture, qreal(0));
    };
    offset_ = QPointF(clampSide(offset_.x(), shown.width(), width()), clampSide(offset_.y(), shown.height(), height()));
}

void ZoomableImage::zoomBy(qreal factor, const QPointF& anchor)
{
    if (pixmap_.isNull()) return;
    const qreal next = std::clamp(scale_ * factor, minimumScale(), maximumScale());
    // The point under the anchor stays under it.
    const QPointF onPicture = (anchor - offset_) / scale_;
    scale_ = next;
    offset_ = anchor - onPicture * scale_;
    clampOffset();
    update();
}

void ZoomableImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (pixmap_.isNull()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRectF(offset_, QSizeF(pixmap_.width() * scale_, pixmap_.height() * scale_)), pixmap_,
                 QRectF(pixmap_.rect()));
}

void ZoomableImage::resizeEvent(QResizeEvent*)
{
    // A resize refits, dropping any zoom and pan.
    fit();
}

void ZoomableImage::wheelEvent(QWheelEvent* event)
{
    // One wheel notch is 120 units and zooms ×1.2 (÷1.2 in reverse). A purely horizontal scroll is
    // ignored but still accepted.
    const qreal steps = event->angleDelta().y() / 120.0;
    if (steps != 0) zoomBy(std::pow(1.2, steps), event->position());
    event->accept();
}

void ZoomableImage::mousePressEvent(QMouseEvent* event)
{
    // Pan deltas are measured from here; later moves update it step by step.
    dragFrom_ = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void ZoomableImage::mouseMoveEvent(QMouseEvent* event)
{
    // Only a left-button drag pans.
    if (!(event->buttons() & Qt::LeftButton)) return;
    offset_ += event->position() - dragFrom_;
    dragFrom_ = event->position();
    clampOffset();
    update();
}

void ZoomableImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click zooms in, and back to the fit once at the top.
    if (scale_ >= maximumScale() - 1e-9) {
        fit();
        update();
    } else {
        zoomBy(2, event->position());
    }
}

// The path is trimmed once, and the cache's ready signal is compared against the trimmed path.
ProductImagePreview::ProductImagePreview(const QString& path, QWidget* parent) : QDialog(parent), path_(path.trimmed())
{
    setObjectName(QStringLiteral("imagePreview"));
    setWindowTitle(tr3("Image du produit", "Product image", "صورة المنتج"));
    setStyleSheet(QStringLiteral("QDialog#imagePreview { background: black; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("imagePreviewBar"));
    bar->setStyleSheet(QStringLiteral("background: black;"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 8, 6);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("imagePreviewBack"));
    back->setAutoRaise(true);
    // The back arrow is mirrored in right-to-left; clicking it rejects the dialog.
    back->setIcon(ui::icon(ui::Icon::arrowBack, Qt::white, 24, layoutDirection() == Qt::RightToLeft));
    back->setIconSize(QSize(24, 24));
    connect(back, &QToolButton::clicked, this, &QDialog::reject);
    barRow->addWidget(back);
    barRow->addStretch(1);
    column->addWidget(bar);

    auto* body = new QWidget(this);
    body->setStyleSheet(QStringLiteral("background: black;"));
    // The ring and the broken-picture sign lie over the picture's place.
    auto* stack = new QGridLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    image_ = new ZoomableImage(body);
    stack->addWidget(image_, 0, 0);
    spinner_ = new ui::Spinner(40, body);
    spinner_->setColor(Qt::white);
    stack->addWidget(spinner_, 0, 0, Qt::AlignCenter);
    failed_ = new QLabel(body);
    failed_->setObjectName(QStringLiteral("imagePreviewFailed"));
    failed_->setPixmap(ui::pixmap(ui::Icon::image, QColor(0xEF4444), 64));
    failed_->hide();
    stack->addWidget(failed_, 0, 0, Qt::AlignCenter);
    column->addWidget(body, 1);

    // Over the whole window, as a page of its own.
    if (parent && parent->window()) setGeometry(QRect(parent->window()->mapToGlobal(QPoint(0, 0)), parent->window()->size()));
    else resize(900, 700);
    // Connected before the first poll, so a load that finishes right after it is not missed; other
    // paths and widths are ignored.
    connect(&ProductImageCache::instance(), &ProductImageCache::ready, this, [this](const QString& p, int width) {
        if (p == path_ && width == 0) poll();
    });
    poll();
}

void ProductImagePreview::poll()
{
    QPixmap pixmap;
    // Any state other than ready or failed counts as still loading.
    const ProductImageCache::State state = ProductImageCache::instance().request(path_, 0, &pixmap);
    shown_ = state == ProductImageCache::State::ready    ? Shown::picture
             : state == ProductImageCache::State::failed ? Shown::failed
                                                         : Shown::loading;
    // The pixmap is handed over only when ready, which also refits it.
    if (shown_ == Shown::picture) image_->setPixmap(pixmap);
    spinner_->setVisible(shown_ == Shown::loading);
    failed_->setVisible(shown_ == Shown::failed);
}
