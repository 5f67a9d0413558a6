#pragma once

#include "core/models/transaction.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// The transactions as last loaded, newest first, one row each.
class TransactionListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { IdColumn, DateColumn, TypeColumn, StatusColumn, TotalColumn, PaidColumn, DebtColumn, ColumnCount };
    enum Role { TransactionRole = Qt::UserRole + 1, IdRole };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void reset(QList<Transaction> rows);
    const QList<Transaction>& rows() const { return rows_; }

private:
    QList<Transaction> rows_;
};

// The store's sales, purchases, returns and payments as the screens see
// them: the list the history screens show, a busy flag and the last error.
// Every database operation runs on a worker; results are applied on the UI
// thread, and of two loads the one asked for last wins.
class TransactionProvider : public QObject
{
    Q_OBJECT
public:
    explicit TransactionProvider(QObject* parent = nullptr);
    ~TransactionProvider() override;

    const QList<Transaction>& transactions() const { return model_.rows(); }
    TransactionListModel* model() { return &model_; }
    bool isLoading() const { return loading_ > 0; }
    const std::optional<QString>& error() const { return error_; }

    // Every transaction, newest first. A failure keeps the list and sets the
    // error, prefixed by the active language's error word.
    QFuture<void> loadTransactions();
    QFuture<std::optional<Transaction>> getTransactionById(qint64 id);
    // Empty on any failure.
    QFuture<QList<TransactionItem>> loadTransactionItems(qint64 transactionId);
    // Stores the transaction; on success its id is written into
    // `*transaction` and the list reloads. Nothing when the store failed
    // (the error says why).
    QFuture<std::optional<qint64>> addTransaction(std::shared_ptr<Transaction> transaction,
                                                  QList<TransactionItem> items, bool skipDocumentProjection = false);
    QFuture<void> deleteTransaction(Transaction transaction);
    QFuture<void> updateTransactionDept(Transaction transaction);
    // "transaction_count", "total_sales", "total_profit"; zeros on any
    // failure. Blocks on the database: call it on a worker (the warehouse
    // screen does), where it uses that thread's own connection.
    QVariantMap getDepotStats(qint64 depotId, const QDateTime& start, const QDateTime& end);
    QFuture<QSet<qint64>> getTransactionIdsForProductIds(QList<qint64> productIds);

    // The printed tickets: the 80 mm sale receipt, or the repair ticket of a
    // sale with service lines. With `show` the preview opens on `context`
    // (or the main window) and prints only on "Print"; without, it prints
    // at once. A ticket that cannot be built or printed fails the future.
    QFuture<void> generateReceipt(QWidget* context, Transaction transaction, QList<TransactionItem> items,
                                  bool show = true);
    QFuture<void> generateRepairServiceReceipt(QWidget* context, Transaction transaction,
                                               QList<TransactionItem> items, bool show = true);

    // Where finished tickets go: the system's printer unless replaced (tests).
    using PrintHandler = std::function<void(const QByteArray& pdf)>;
    void setPrintHandler(PrintHandler handler) { printHandler_ = std::move(handler); }

signals:
    void changed();

private:
    // Runs a write on a worker, then reloads the list; the write's failure
    // becomes the last error.
    QFuture<void> writeThenReload(std::function<void()> write);
    void begin(bool clearError);
    void end();
    void setError(const QString& text);
    QFuture<void> showOrPrintPdf(QWidget* context, const QByteArray& pdf, bool show);
    void print(const QByteArray& pdf);

    TransactionListModel model_;
    int loading_ = 0;
    std::optional<QString> error_;
    quint64 loadTicket_ = 0;
    PrintHandler printHandler_;
};
