/*
 * Shows a PDF as stacked page pictures in a scroll area. setPdf drops the previous page labels,
 * picks one display width from the page sizes reported by pdf::pageSizes, renders every page at
 * that width times the screen's pixel ratio, and adds each page as a centred label. The bytes are
 * kept as given so pdf() returns them.
 */
#include "ui/widgets/pdf_preview.h"

#include "ui/reports/pdf_kit.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace ui {

PdfPreview::PdfPreview(QWidget* parent, int maxPageWidth) : QScrollArea(parent), maxPageWidth_(maxPageWidth)
{
    setObjectName(QStringLiteral("pdfPreview"));
    setWidgetResizable(true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    content_ = new QWidget;
    layout_ = new QVBoxLayout(content_);
    layout_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout_->setSpacing(8);
    setWidget(content_);
}

bool PdfPreview::setPdf(const QByteArray& bytes)
{
    bytes_ = bytes;
    // Deleting each item's widget removes the earlier pages, so repeated calls never stack.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const qreal ratio = devicePixelRatioF();
    const QList<QSizeF> sizes = pdf::pageSizes(bytes);
    // Pages keep their printed size, up to the widest the preview allows.
    int width = maxPageWidth_;
    // Points to pixels at 96 dpi: an A4 page 595 pt wide gives 793 px, capped at 500 by default;
    // the narrowest page decides, never below 1.
    for (const QSizeF& size : sizes) width = std::min<int>(width, std::max(1, int(size.width() * 96.0 / 72.0)));
    // Rendered in physical pixels, e.g. 500 × 2 = 1000, and the pixmap's ratio shows it at 500
    // logical pixels.
    const QList<QImage> pages = pdf::renderPages(bytes, int(width * ratio));
    pages_ = int(pages.size());
    for (const QImage& page : pages) {
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("pdfPage"));
        QPixmap pixmap = QPixmap::fromImage(page);
        pixmap.setDevicePixelRatio(ratio);
        label->setPixmap(pixmap);
        label->setStyleSheet(QStringLiteral("background: white; border: 1px solid #d0d0d0;"));
        layout_->addWidget(label, 0, Qt::AlignHCenter);
    }
    return pages_ > 0;
}

}  // namespace ui
