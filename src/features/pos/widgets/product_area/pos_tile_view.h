#pragma once

#include <QListView>
#include <functional>

// A grid of equal picture tiles over a list model: the number of columns
// follows the width of the window, the tiles keep their width-to-height
// ratio and the delegate paints them (no widget per tile), so that a
// catalogue of any length scrolls smoothly.
class PosTileView : public QListView
{
    Q_OBJECT
public:
    // `columns` gives the number of columns for a window width.
    PosTileView(std::function<int(int windowWidth)> columns, double aspectRatio, int gap, QWidget* parent = nullptr);

    QSize tileSize() const { return tile_; }
    int columnCount() const;
    // Lays the tiles out again (after the window changed width).
    void relayout();

signals:
    void tileSizeChanged(QSize size);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::function<int(int)> columns_;
    double aspect_;
    int gap_;
    QSize tile_;
};
