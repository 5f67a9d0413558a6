/*
 * Sets up a wrapping, left-to-right list view whose tiles all share one size, and recomputes that
 * size whenever the view is resized, shown or changes layout direction. relayout asks the columns
 * function for a count based on the window width, splits the viewport width among those columns
 * and derives the height from the aspect ratio. Only a changed size is announced through
 * tileSizeChanged and followed by a fresh item layout, so a delegate listening to the signal
 * already knows the new size when the items are placed again.
 */
#include "features/pos/widgets/product_area/pos_tile_view.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>

PosTileView::PosTileView(std::function<int(int)> columns, double aspectRatio, int gap, QWidget* parent)
    : QListView(parent), columns_(std::move(columns)), aspect_(aspectRatio), gap_(gap)
{
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSpacing(gap_ / 2);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
}

int PosTileView::columnCount() const
{
    // A columns function that returns zero or less still yields one column, so the division in
    // relayout never divides by zero.
    return qMax(1, columns_(window() ? window()->width() : width()));
}

void PosTileView::relayout()
{
    const int cols = columnCount();
    // Every tile takes its share of the width, less the gap around it; a
    // pixel is kept free so that rounding never wraps the last column.
    const int available = viewport()->width() - 1;
    // Example: an 801-pixel viewport with 4 columns and a gap of 12 gives 800 / 4 − 12 = 188, and
    // an aspect ratio of 1.5 makes a 188×125 tile; the tile is never narrower than 40.
    const int w = qMax(40, available / cols - gap_);
    const QSize size(w, int(w / aspect_));
    if (size == tile_) return;
    tile_ = size;
    emit tileSizeChanged(size);
    doItemsLayout();
}

void PosTileView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    relayout();
}

bool PosTileView::event(QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutDirectionChange) relayout();
    return QListView::event(event);
}
