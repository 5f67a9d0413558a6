#pragma once

#include "core/models/transaction.h"

#include <QDateTime>
#include <QWidget>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;
class QToolButton;
class TransactionCardDelegate;
class TransactionHistoryProvider;
namespace ui {
class EmptyState;
}

// The desktop history of what the shop sold, returned and cashed: search,
// filters and periods, four figures with their trend against the period
// before, and one page of transactions as a list, a grid or a table (the
// same page in all three). A tapped transaction opens its details, from
// which products are returned or a debt is paid.
class TransactionHistoryScreen : public QWidget
{
    Q_OBJECT
public:
    enum ViewMode { ListMode = 0, GridMode = 1, TableMode = 2 };

    explicit TransactionHistoryScreen(bool embedded = true, QWidget* parent = nullptr);
    ~TransactionHistoryScreen() override;

    TransactionHistoryProvider* provider() const { return provider_.get(); }
    int viewMode() const { return viewMode_; }
    // The view the width allows for the chosen mode.
    int shownMode() const;
    void setViewMode(int mode);
    QListView* listView() const { return list_; }
    QListView* gridView() const { return grid_; }
    QTableView* tableView() const { return table_; }
    QWidget* currentView() const;
    QLineEdit* searchField() const { return search_; }

    // [start, end) of a quick period ("today", "week", "month") at `now`:
    // each ends with the whole of today; the week starts Monday at 00:00.
    static std::pair<QDateTime, QDateTime> quickPeriod(const QString& key, const QDateTime& now);
    // A picked range keeps both end days whole.
    static std::pair<QDateTime, QDateTime> pickedRange(const QDate& start, const QDate& end);

    void setQuickPeriod(const QString& key);
    void setDateRange(const QDate& start, const QDate& end);
    void setClientFilter(std::optional<qint64> clientId);
    void setServicesOnly(bool on);
    void setDebtOnly(bool on);
    void setSort(int column, bool ascending);
    // Opens the details dialog of the transaction.
    void showTransactionDetails(const Transaction& transaction);

signals:
    void backRequested();
    // The details dialog of a transaction is open (tests look at it).
    void detailsShown(QWidget* dialog);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildUi(bool embedded);
    QWidget* buildFilterPanel();
    QWidget* buildMetricCard(int index, const QString& title, const QColor& color);
    void applyFilter();
    void refreshFromProvider();
    void refreshPeriodChips();
    void refreshViewButtons();
    void layoutGrid();
    void selectDateRange();
    void openReturn(const Transaction& transaction, const QList<TransactionItem>& items);
    void openVersement(const Transaction& transaction, const QList<TransactionItem>& items);

    std::unique_ptr<TransactionHistoryProvider> provider_;
    int viewMode_ = ListMode;
    QString period_ = QStringLiteral("all");
    std::optional<std::pair<QDateTime, QDateTime>> range_;
    std::optional<qint64> clientId_;
    bool servicesOnly_ = false;
    bool debtOnly_ = false;
    int sortColumn_ = -1;
    bool sortAscending_ = true;

    QLineEdit* search_ = nullptr;
    QTimer* searchTimer_ = nullptr;
    QToolButton* back_ = nullptr;
    QToolButton* filterButton_ = nullptr;
    QToolButton* viewButtons_[3] = {nullptr, nullptr, nullptr};
    QWidget* filterPanel_ = nullptr;
    QList<QPushButton*> periodChips_;
    QComboBox* clientBox_ = nullptr;
    QPushButton* servicesChip_ = nullptr;
    QPushButton* debtChip_ = nullptr;
    QPushButton* dateButton_ = nullptr;
    QLabel* metricValues_[4] = {nullptr, nullptr, nullptr, nullptr};
    QLabel* metricTrends_[4] = {nullptr, nullptr, nullptr, nullptr};
    QStackedWidget* content_ = nullptr;
    QStackedWidget* views_ = nullptr;
    ui::EmptyState* message_ = nullptr;
    QListView* list_ = nullptr;
    QListView* grid_ = nullptr;
    QTableView* table_ = nullptr;
    TransactionCardDelegate* gridDelegate_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* pageLabel_ = nullptr;
};
