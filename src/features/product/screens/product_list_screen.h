#pragma once

#include "features/product/utils/product_grid_columns.h"
#include "features/product/utils/product_list_filter.h"

#include <QFuture>
#include <QWidget>

class PageStack;
class ProductGridDelegate;
class ProductTableModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableView;
class QTimer;
class QToolButton;
class QPushButton;
class QDialog;
class Product;

// The desktop product management screen: statistics strip, search, and the
// grid of the loaded products of the current warehouse (or of all) with its
// configurable columns, filters, saved views and row actions. The pages it
// opens (details, form) stack over it.
class ProductListScreen : public QWidget
{
    Q_OBJECT
public:
    struct Flags
    {
        bool showLowStock = false;
        bool showStockRupture = false;
        bool embedded = false;
    };

    ProductListScreen();
    explicit ProductListScreen(Flags flags, QWidget* parent = nullptr);
    ~ProductListScreen() override;

    // The whole load (loading view unless silent); the future ends once the
    // answer is on screen.
    QFuture<void> loadData(bool silent = false);
    bool isLoading() const { return loading_; }
    bool isLoaded() const { return loaded_; }
    // Rows are on screen: the first ones of a long load, or all of them.
    bool showsRows() const { return loaded_ || rowsShown_; }

    ProductTableModel* model() const { return model_; }
    QTableView* grid() const { return grid_; }
    QLineEdit* searchField() const { return search_; }
    PageStack* pages() const { return pages_; }
    const ProductListFilter& filter() const { return filter_; }
    void setFilter(const ProductListFilter& filter);
    void applySavedView(const QVariantMap& filters);
    const productgrid::Layout& layoutPrefs() const { return layout_; }
    // Shown statistics cards' labels and values, in order.
    QList<std::pair<QString, QString>> statistics() const;
    void clickStatistic(int position);

    // Row actions, by the grid row.
    void toggleFavorable(int row);
    void openDetails(qint64 productId);
    void openForm(const Product* product);
    void showAdjustStockDialog(int row);
    void confirmDelete(qint64 productId);
    void showColumnConfigurator();
    void showFilterDialog();
    void showSavedViewsDialog();
    void showInactiveProducts();
    // Applies a configured layout and builds the columns again.
    void applyLayout(const productgrid::Layout& layout);

public slots:
    // Changed rows reported by the sync engine, and its busy flag.
    void handleTableChange(const QString& table, int rowCount);
    void setSyncBusy(bool busy);

signals:
    // A modal dialog about to run: tests drive it from here.
    void dialogOpened(QDialog* dialog);
    // Asked of the label printing and the public product page, which other
    // parts of the program answer.
    void labelPrintRequested(const Product& product);
    void landingPageRequested(const Product& product);
    void inventoryTrackingRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildToolbar();
    QWidget* buildStats();
    void rebuildStats();
    void rebuildScopeButton();
    void rebuildCategoryBox();
    void initColumns();
    void captureLayout();
    void scheduleLayoutCapture();
    void scheduleSyncReload();
    void onSearchEdited(const QString& text);
    void onProviderChanged();
    void updateRows();
    void selectScope(std::optional<qint64> depotId);
    void showMessage(const QString& text, int kind, int ms = 3000);
    int execDialog(QDialog* dialog);
    bool isCashier() const;
    bool isNarrow() const;

    Flags flags_;
    ProductListFilter filter_;
    productgrid::Layout layout_;
    PageStack* pages_;
    QStackedWidget* body_;
    ProductTableModel* model_;
    ProductGridDelegate* delegate_;
    QTableView* grid_;
    QLineEdit* search_;
    QWidget* statsBox_;
    QList<QToolButton*> statCards_;
    QToolButton* scopeButton_;
    QComboBox* categoryBox_;
    QToolButton* inactiveButton_;
    QToolButton* inventoryButton_;
    QPushButton* addButton_;
    QTimer* searchTimer_;
    QTimer* syncTimer_;
    QTimer* layoutTimer_;
    QTimer* imageTimer_;
    bool loading_ = true;
    bool loaded_ = false;
    bool rowsShown_ = false;
    bool syncBusy_ = false;
    bool applyingLayout_ = false;
    quint64 loadTicket_ = 0;
};
