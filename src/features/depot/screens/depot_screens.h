#pragma once

#include "features/depot/models/depot.h"
#include "features/product/models/product.h"

#include <QDateTime>
#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableWidget;
class QVBoxLayout;

// One warehouse: its figures, products (with set quantity and transfer),
// performance over a date range, staff and record.
class DepotDetailsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DepotDetailsScreen(const Depot& depot, QWidget* parent = nullptr);

    const Depot& depot() const { return depot_; }
    void loadAll();
    void loadProducts();
    // A picked range covers its last day in full.
    void setRange(const QDate& first, const QDate& last);
    QDateTime rangeStart() const { return rangeStart_; }
    QDateTime rangeEnd() const { return rangeEnd_; }
    void setQuery(const QString& text);
    void setStockFilter(int filter);  // 0 all, 1 low, 2 out
    QList<Product> filtered() const;
    void openSetQuantitySheet(const Product& product);
    void openTransferSheet(const Product& product);
    QTableWidget* productTable() const { return table_; }

signals:
    void closed();
    // A modal sheet about to run: tests drive it from here.
    void sheetOpened(QWidget* sheet);

private:
    void rebuild();
    void showError(const QString& text);
    void showSuccess(const QString& text);

    Depot depot_;
    QDateTime rangeStart_;
    QDateTime rangeEnd_;
    QString query_;
    int filter_ = 0;
    QLabel* title_;
    QLabel* figures_;
    QLabel* range_;
    QLabel* staff_;
    QLabel* info_;
    QLineEdit* search_;
    QTableWidget* table_;
};

// The warehouses as cards with their figures; create, edit, delete, clean.
class DepotManagementScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DepotManagementScreen(QWidget* parent = nullptr);

    void reload();
    void setSearch(const QString& text);
    QList<Depot> listedDepots() const;
    static int columnsForWidth(int width);
    void openForm(const std::optional<Depot>& existing = std::nullopt);
    void confirmDelete(const Depot& depot);
    void confirmCleanCatalogue(const Depot& depot);
    void openDetails(const Depot& depot);
    DepotDetailsScreen* details() const { return details_; }

signals:
    // A modal dialog about to run: tests drive it from here.
    void dialogOpened(QWidget* dialog);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool canManage() const;
    bool confirm(const QString& title, const QString& message, const QString& confirmLabel, bool destructive);
    void rebuild();
    QWidget* card(const Depot& depot, const DepotOverview* overview);

    QStackedWidget* stack_;
    QLabel* kpis_;
    QLineEdit* search_;
    QWidget* addButton_;
    QGridLayout* grid_;
    QWidget* gridHost_;
    QLabel* message_;
    DepotDetailsScreen* details_ = nullptr;
    int columns_ = 1;
};
