#pragma once

#include "features/product/models/product.h"
#include "features/product/utils/product_grid_columns.h"
#include "features/product/utils/product_list_filter.h"
#include "features/product/utils/saved_view_service.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QTableView;
class QToolButton;

// The column configurator: order by dragging, visibility by the boxes
// ("name" cannot be hidden). Works on copies; accepted() means Apply.
class ColumnConfiguratorDialog : public QDialog
{
    Q_OBJECT
public:
    ColumnConfiguratorDialog(const productgrid::Layout& layout, bool cashier, QWidget* parent = nullptr);

    productgrid::Layout result() const;
    QListWidget* list() const { return list_; }
    void resetColumns();
    void showAll();
    void hideExtra();
    void setChecked(const QString& key, bool checked);

private:
    void fill();
    QStringList currentOrder() const;

    bool cashier_;
    QStringList order_;
    QStringList hidden_;
    QListWidget* list_;
    bool filling_ = false;
};

// The stock and expiry filters. Every change goes to `changed` at once.
class ProductFilterDialog : public QDialog
{
    Q_OBJECT
public:
    ProductFilterDialog(const ProductListFilter& filter, std::function<void(const ProductListFilter&)> changed,
                        QWidget* parent = nullptr);

    QCheckBox* lowBox() const { return low_; }
    QCheckBox* outBox() const { return out_; }
    void setExpiry(const std::optional<QDateTime>& expiry);
    void clearAll();
    const ProductListFilter& filter() const { return filter_; }

private:
    void refresh();

    ProductListFilter filter_;
    std::function<void(const ProductListFilter&)> changed_;
    QCheckBox* low_;
    QCheckBox* out_;
    QToolButton* expiry_;
    QToolButton* clearExpiry_;
};

// Saved views of the product list: save the current filters under a name,
// delete, or pick one (accepted() then, with chosen()).
class SavedViewsDialog : public QDialog
{
    Q_OBJECT
public:
    SavedViewsDialog(QVariantMap currentFilters, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    QListWidget* list() const { return list_; }
    void saveCurrent();
    void deleteView(const QString& id);
    void choose(int position);
    const std::optional<QVariantMap>& chosen() const { return chosen_; }
    const QList<SavedView>& views() const { return views_; }

private:
    void refreshViews();

    QVariantMap current_;
    QLineEdit* name_;
    QListWidget* list_;
    QLabel* empty_;
    QList<SavedView> views_;
    std::optional<QVariantMap> chosen_;
};

// The deactivated products, each with a button that makes it active again.
class InactiveProductsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InactiveProductsDialog(QWidget* parent = nullptr);

    const QList<Product>& products() const { return products_; }
    QString stateText() const;
    bool isLoading() const { return loading_; }
    void reactivate(int row);

private:
    void rebuild();

    QList<Product> products_;
    bool loading_ = true;
    std::optional<QString> error_;
    QStackedWidget* body_;
    QLabel* message_;
    QTableView* table_;
    QAbstractTableModel* model_;
};
