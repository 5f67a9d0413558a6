#pragma once

#include "core/data/transaction_controller.h"
#include "core/models/transaction.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <optional>

class CashRegisterProvider;

namespace historyformat {
// Money in the active language's currency form with the store's currency.
QString money(double amount);
// "dd/MM/yyyy HH:mm".
QString dateTime(const QDateTime& when);
// The type's label in the active language ("sale", "return", "achat" and
// "purchase" have their own; any other type reads as stored).
QString typeLabel(const QString& type);
// "No client" in the active language.
QString noClient();
}  // namespace historyformat

// One page of the history, as the list, the grid and the table show it.
class TransactionHistoryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { IdColumn, ClientColumn, DateColumn, TypeColumn, MethodColumn, TotalColumn, DebtColumn, ColumnCount };
    enum Role {
        TransactionRole = Qt::UserRole + 1,
        IdRole,
        ClientNameRole,  // "No client" when none
        HasClientRole,
        DateTextRole,
        TypeRole,
        TypeLabelRole,
        MethodRole,
        TotalTextRole,
        DebtRole,
        DebtTextRole,
        IsReturnRole,
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void reset(QList<TransactionController::HistoryRow> rows);
    const QList<TransactionController::HistoryRow>& rows() const { return rows_; }
    Transaction transactionAt(int row) const { return rows_.value(row).transaction; }

private:
    QList<TransactionController::HistoryRow> rows_;
};

// The transaction history screen's holder: the filter, the page shown, the
// figures over everything the filter keeps (and over the period before it,
// for the trends), the clients to filter by, a loading flag and the last
// error. Pages, counts and figures come from SQL on a worker; of two loads
// the one asked for last wins.
class TransactionHistoryProvider : public QObject
{
    Q_OBJECT
public:
    using Filter = TransactionController::HistoryFilter;
    using Figures = TransactionController::HistoryFigures;

    struct Details
    {
        Transaction transaction;
        QList<TransactionItem> items;
        std::optional<QString> clientName;
        QList<Transaction> returns;
        QHash<qint64, QList<TransactionItem>> returnItems;
        TransactionController::HistoryNames names;
        TransactionController::ReturnState returnState;
    };

    explicit TransactionHistoryProvider(CashRegisterProvider* cash = nullptr, QObject* parent = nullptr);
    ~TransactionHistoryProvider() override;

    TransactionHistoryModel* model() { return &model_; }
    const Filter& filter() const { return filter_; }
    int page() const { return page_; }
    int pageSize() const { return pageSize_; }
    int pageCount() const;
    const Figures& figures() const { return figures_; }
    // The same figures over the period of the same length just before the
    // filter's; none without a bounded period.
    const std::optional<Figures>& previousFigures() const { return previous_; }
    const QList<std::pair<qint64, QString>>& clients() const { return clients_; }
    bool isLoading() const { return loading_ > 0; }
    const std::optional<QString>& error() const { return error_; }

    // Percent change from the previous period, or none when there is no
    // previous figure to compare with.
    static std::optional<double> trend(double current, std::optional<double> previous);
    // The period before [from, until) of the same length.
    static std::optional<std::pair<QDateTime, QDateTime>> previousPeriod(const Filter& filter);

    void setPageSize(int size);
    // A new filter shows its first page.
    QFuture<void> setFilter(const Filter& filter);
    QFuture<void> setPage(int page);
    QFuture<void> reload();
    QFuture<void> loadClients();

    QFuture<Details> loadDetails(const Transaction& transaction);
    // Stores the return, then takes the refund out of the till (nothing
    // when the refund is 0); reloads the page. The future fails with the
    // store's or the till's text.
    QFuture<qint64> processReturn(TransactionController::ReturnRequest request);
    // The payment against the transaction's debt; answers the transaction as
    // saved and reloads the page and the till's balance.
    QFuture<Transaction> payDebt(qint64 transactionId, double amount, qint64 userId);

signals:
    void changed();

private:
    QFuture<void> load();
    void setError(const QString& text);

    CashRegisterProvider* cash_ = nullptr;
    TransactionHistoryModel model_;
    Filter filter_;
    int page_ = 0;
    int pageSize_ = 25;
    Figures figures_;
    std::optional<Figures> previous_;
    QList<std::pair<qint64, QString>> clients_;
    int loading_ = 0;
    std::optional<QString> error_;
    quint64 ticket_ = 0;
    // The filter the figures were counted for: moving between pages of it
    // reads only the page.
    std::optional<Filter> figuresFor_;
};
