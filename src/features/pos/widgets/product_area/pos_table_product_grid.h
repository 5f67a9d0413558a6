#pragma once

#include "features/product/models/product.h"

#include <QWidget>
#include <optional>

class PosProductTableModel;
class QLabel;
class QStackedWidget;
class QTableView;
namespace ui {
class EmptyState;
}

// The list view of the product area: every product with its variant and
// packaging-level rows, each with its stock, price and add button. Rows
// without stock show a blocked sign unless adding them is allowed (the
// purchase screens). Nothing is stored here; the host acts on the signals.
class PosTableProductGrid : public QWidget
{
    Q_OBJECT
public:
    explicit PosTableProductGrid(QWidget* parent = nullptr);

    void setProducts(const QList<Product>& products, const QString& searchText);
    void setSearchText(const QString& searchText);
    void setAllowOutOfStockAdd(bool allow);
    void setCurrency(const QString& currency);

    PosProductTableModel* model() const { return model_; }
    QTableView* view() const { return view_; }
    // Which state is shown: the table, "No products found" with its box
    // (nothing handed in) or alone (nothing matches the search).
    enum class Shown { table, empty, noMatch };
    Shown shown() const;

    // What a click on a cell of `row` does, as the signals say it.
    void activateCell(int row, int column);

signals:
    void rowAdded(const Product& product, const QString& type, int level, std::optional<ProductVariant> variant);
    void imageTapped(const QString& path, bool isNetwork);

private:
    void updateShown();

    PosProductTableModel* model_;
    QStackedWidget* stack_;
    QTableView* view_;
    ui::EmptyState* empty_;
    QLabel* noMatch_;
};
