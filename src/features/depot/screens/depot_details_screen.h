/*
 * Declares the screen for a single depot. It keeps its own copy of the Depot together with the
 * products, staff and sales figures it loads. The three load methods return futures, and rebuild
 * together with the rebuildX helpers refresh the panels from the loaded state. It has members for
 * two arrangements of the same panels: a side-by-side host with a side column, and a tab widget
 * with one layout per tab, both held in bodyStack_. applyLayout takes a width to choose between
 * them. The sheetOpened and closed signals let the owner and tests follow its modal sheets and its
 * exit.
 */
#pragma once

#include "core/models/user.h"
#include "features/depot/models/depot.h"
#include "features/product/models/product.h"

#include <QDateTime>
#include <QFuture>
#include <QVariantMap>
#include <QWidget>

// Forward declarations are enough here because the header only holds pointers to these types; the
// full definitions are needed only where the members are used.
class DepotKpiTile;
class DepotPanel;
class DepotShareBar;
class QButtonGroup;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QVBoxLayout;
class DepotProductFilter;
namespace ui {
class EmptyState;
}

// One warehouse: its figures, its products (with set quantity and transfer),
// its sales over a period, its staff and its record.
class DepotDetailsScreen : public QWidget
{
    Q_OBJECT
public:
    // Three product stock filters; the screen starts with allStock, held in filter_ and changed
    // through setStockFilter.
    enum StockFilter { allStock, lowStock, outOfStock };

    // The depot is taken by reference but kept as the value member depot_, so the screen does not
    // depend on the caller's object staying alive.
    explicit DepotDetailsScreen(const Depot& depot, QWidget* parent = nullptr);
    ~DepotDetailsScreen() override;

    // Returns the screen's own copy stored in depot_.
    const Depot& depot() const { return depot_; }
    // The loads run beside the event loop; each future finishes once its
    // answer is on screen.
    void loadAll();
    QFuture<void> loadProducts();
    // Fails when the users could not be read (the error bar says why).
    QFuture<void> loadStaff();
    QFuture<void> loadStats();

    // A picked period covers its last day in full.
    void setRange(const QDate& first, const QDate& last);
    QDateTime rangeStart() const { return rangeStart_; }
    QDateTime rangeEnd() const { return rangeEnd_; }
    QString rangeLabel() const;
    void pickDateRange();
    const QVariantMap& figures() const { return figures_; }
    bool figuresLoading() const { return figuresLoading_; }

    void setQuery(const QString& text);
    void setStockFilter(StockFilter filter);
    QList<Product> filtered() const;
    QLineEdit* searchField() const { return search_; }

    const QList<User>& staff() const { return staff_; }
    QList<User> assignCandidates() const;
    void assignUser();
    void removeUser(const User& user);

    void openSetQuantitySheet(const Product& product);
    void openTransferSheet(const Product& product);

    // Static because the column count depends only on the width passed in, so it can be computed
    // without a screen instance.
    static int kpiColumnsForWidth(int width);
    bool isWide() const { return wide_; }
    QList<DepotKpiTile*> kpis() const { return kpis_; }
    QListView* productList() const { return list_; }
    QString emptyText() const;
    QString countLine() const;
    QString marginText() const;

signals:
    // The management screen listens for this signal to switch back to its list page and delete
    // this screen.
    void closed();
    // A modal sheet or dialog about to run: tests drive it from here.
    void sheetOpened(QWidget* sheet);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Figures and list from the loaded products.
    void rebuild();
    void rebuildFigures();
    void rebuildList();
    void rebuildInfo();
    void rebuildStaff();
    void rebuildStats();
    void applyLayout(int width);
    bool mayManage() const;
    bool mayAdjust() const;
    void showError(const QString& text);
    void showSuccess(const QString& text);
    QWidget* buildTitleBar();
    QWidget* buildProductsPanel();
    QWidget* buildPerformancePanel();
    QWidget* buildStaffPanel();
    QWidget* buildInfoPanel();

    // Held by value and set from the constructor argument.
    Depot depot_;
    // Start and end of the sales period; rangeStart() and rangeEnd() read them, and setRange sets
    // them from picked days.
    QDateTime rangeStart_;
    QDateTime rangeEnd_;
    QVariantMap figures_;
    // Exposed through figuresLoading() so the period figures can be read together with whether a
    // load is still running.
    bool figuresLoading_ = false;
    quint64 statsTicket_ = 0;
    QString query_;
    StockFilter filter_ = allStock;
    // Kept apart from staff_: staff_ is the list returned by staff(), while assignCandidates()
    // builds a separate list.
    QList<User> activeUsers_;
    QList<User> staff_;
    bool staffLoading_ = false;
    quint64 staffTicket_ = 0;
    // Read through isWide(); starts false.
    bool wide_ = false;
    // Starts at 0, which matches no real column count.
    int kpiColumns_ = 0;

    // The widget and layout pointers all start null and are set once their parts of the screen are
    // built.
    QPushButton* assignButton_ = nullptr;
    QGridLayout* kpiGrid_ = nullptr;
    QList<DepotKpiTile*> kpis_;
    QWidget* kpiHost_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTimer* searchTimer_ = nullptr;
    QButtonGroup* chips_ = nullptr;
    QLabel* countLine_ = nullptr;
    QWidget* actionsHeader_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    QListView* list_ = nullptr;
    DepotProductFilter* model_ = nullptr;
    ui::EmptyState* emptyMessage_ = nullptr;
    DepotPanel* productsPanel_ = nullptr;
    DepotPanel* performancePanel_ = nullptr;
    QPushButton* rangeButton_ = nullptr;
    QStackedWidget* statsStack_ = nullptr;
    QLabel* countValue_ = nullptr;
    QLabel* salesValue_ = nullptr;
    QLabel* profitValue_ = nullptr;
    QLabel* profitIcon_ = nullptr;
    DepotShareBar* marginBar_ = nullptr;
    QLabel* marginLabel_ = nullptr;
    DepotPanel* staffPanel_ = nullptr;
    QPushButton* staffAssign_ = nullptr;
    QStackedWidget* staffStack_ = nullptr;
    QLabel* noStaff_ = nullptr;
    QWidget* staffRows_ = nullptr;
    DepotPanel* infoPanel_ = nullptr;
    // Members of the wide arrangement; the tab layouts below hold the same panels in the narrow
    // arrangement.
    QHBoxLayout* wideLayout_ = nullptr;
    QVBoxLayout* sideLayout_ = nullptr;
    QWidget* wideHost_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QVBoxLayout* tabProductsLayout_ = nullptr;
    QVBoxLayout* tabPerformanceLayout_ = nullptr;
    QVBoxLayout* tabStaffLayout_ = nullptr;
    // Switches between the wide host and the tabs.
    QStackedWidget* bodyStack_ = nullptr;
};
