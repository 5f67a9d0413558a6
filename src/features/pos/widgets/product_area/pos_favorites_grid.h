#pragma once

#include "features/product/models/product.h"

#include <QWidget>

class PosFavoriteTileDelegate;
class PosProductListModel;
class PosTileView;
class QLabel;
class QStackedWidget;

// The favourites view of the product area: a header with the count and a
// grid of compact tiles, or, with nothing to list, a note that leads to the
// product management screen where products are marked.
class PosFavoritesGrid : public QWidget
{
    Q_OBJECT
public:
    explicit PosFavoritesGrid(QWidget* parent = nullptr);

    void setProducts(const QList<Product>& products);
    void setCurrency(const QString& currency);
    PosProductListModel* model() const { return model_; }
    PosTileView* view() const { return view_; }
    bool showsEmptyState() const;
    QLabel* countLabel() const { return count_; }

    // More than 1400 window pixels: 8 columns, 1100: 7, 900: 6, 700: 5, else 3.
    static int columnsFor(int windowWidth);

signals:
    void productTapped(const Product& product);

private:
    PosProductListModel* model_;
    PosFavoriteTileDelegate* delegate_;
    PosTileView* view_;
    QStackedWidget* stack_;
    QLabel* count_;
};
