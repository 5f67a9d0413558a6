/*
 * Implements the transaction list model and the transaction state holder's operations. Each
 * database call runs through quill::runOnWorker with a fresh TransactionController. Its result is
 * applied back on the UI thread in a quill::uiThread continuation, which first checks a QPointer
 * to the provider. begin() and end() wrap every busy operation around a counter, so isLoading
 * stays true while any of them runs, and each emits changed. loadTicket_ lets only the latest list
 * load replace the rows. Writes go through writeThenReload (and addTransaction through the same
 * shape), which keeps the counter raised until the reload that follows them has finished.
 */
#include "features/transaction/providers/transaction_provider.h"

#include "core/data/transaction_controller.h"
#include "core/l10n/app_localizations.h"
#include "core/utils/worker_task.h"

#include <QDebug>
#include <QPointer>

// ---------------------------------------------------------------------------
// The list model.

int TransactionListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: any valid parent gets no child rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TransactionListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TransactionListModel::data(const QModelIndex& index, int role) const
{
    // An index left over from before a reset can point past the list, so it answers empty instead
    // of reading out of range.
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Transaction& t = rows_.at(index.row());
    if (role == IdRole) return t.id;
    // The whole record travels as a QVariantMap under TransactionRole, so views can read any field
    // without a dedicated column.
    if (role == TransactionRole) return QVariant::fromValue(t.toMap());
    // Only the display role maps to the columns below; any other role answers nothing.
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case IdColumn: return t.id;
    case DateColumn: return t.dateTime;
    case TypeColumn: return t.transactionType;
    case StatusColumn: return t.status;
    case TotalColumn: return t.totalAmount;
    case PaidColumn: return t.amountPaid;
    case DebtColumn: return t.debt;
    default: return {};
    }
}

void TransactionListModel::reset(QList<Transaction> rows)
{
    // The swap sits between begin and endResetModel so attached views drop their old indexes
    // before the list changes under them.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// ---------------------------------------------------------------------------

TransactionProvider::TransactionProvider(QObject* parent) : QObject(parent) {}

TransactionProvider::~TransactionProvider() = default;

void TransactionProvider::begin(bool clearError)
{
    // A counter, not a flag: overlapping operations each raise it, and isLoading stays true until
    // the last one calls end().
    ++loading_;
    // User actions pass true and start with no stale message; loads pass false, so a background
    // reload keeps showing the last error until it succeeds.
    if (clearError) error_.reset();
    emit changed();
}

void TransactionProvider::end()
{
    // The guard keeps an unmatched end() from driving the count below zero.
    if (loading_ > 0) --loading_;
    emit changed();
}

void TransactionProvider::setError(const QString& text)
{
    // Emits nothing by itself; each caller follows with end(), whose changed() shows the new
    // error.
    error_ = text;
}

QFuture<void> TransactionProvider::loadTransactions()
{
    // The ticket is taken before the work starts. With load A (ticket 1) and load B (ticket 2), if
    // A finishes last then 1 != 2 and its rows are dropped.
    const quint64 ticket = ++loadTicket_;
    begin(false);
    return quill::runOnWorker([] { return TransactionController().getAllTransactions(); })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](QFuture<QList<Transaction>> done) {
            // The provider was destroyed while the worker ran: nothing of it may be touched, not
            // even end().
            if (!alive) return;
            const std::exception_ptr failure = quill::failureOf(done);
            // An older load that ends after a newer one changes nothing.
            if (ticket == loadTicket_) {
                if (failure) {
                    setError(AppLocalizations::of().error(quill::failureText(failure)));
                } else {
                    model_.reset(done.result());
                    error_.reset();
                }
            }
            // end() runs for stale loads too, so every begin() is balanced whichever load wins.
            end();
        });
}

QFuture<std::optional<Transaction>> TransactionProvider::getTransactionById(qint64 id)
{
    begin(true);
    return quill::runOnWorker([id] { return TransactionController().getTransactionById(id); })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](QFuture<std::optional<Transaction>> done) {
            const std::exception_ptr failure = quill::failureOf(done);
            // When the provider is gone the future still completes, answering an empty optional.
            if (!alive) return std::optional<Transaction>();
            std::optional<Transaction> found;
            // Unlike loadTransactions, the error text here carries no language prefix.
            if (failure) setError(quill::failureText(failure));
            else found = done.result();
            end();
            return found;
        });
}

QFuture<QList<TransactionItem>> TransactionProvider::loadTransactionItems(qint64 transactionId)
{
    // Touches neither the busy count nor the error. The continuation has no UI-thread context
    // because it reads no provider state.
    return quill::runOnWorker([transactionId] { return TransactionController().getTransactionItems(transactionId); })
        .then([](QFuture<QList<TransactionItem>> done) {
            // A failed read answers an empty list, the same as a transaction with no items.
            if (quill::failureOf(done)) return QList<TransactionItem>();
            return done.result();
        });
}

QFuture<std::optional<qint64>> TransactionProvider::addTransaction(std::shared_ptr<Transaction> transaction,
                                                                   QList<TransactionItem> items,
                                                                   bool skipDocumentProjection)
{
    begin(true);
    // The worker stores a copy: the caller's record is only written on the
    // UI thread, and only with an id that was committed.
    Transaction copy = *transaction;
    return quill::runOnWorker([copy, items = std::move(items), skipDocumentProjection]() mutable {
               const qint64 id = TransactionController().addTransaction(copy, items, skipDocumentProjection);
               return id;
           })
        .then(quill::uiThread(),
              [this, alive = QPointer<QObject>(this), transaction](QFuture<qint64> done) -> QFuture<std::optional<qint64>> {
                  const std::exception_ptr failure = quill::failureOf(done);
                  // Provider gone: a ready empty answer, and no end(), because the counter went
                  // with the object.
                  if (!alive) return QtFuture::makeReadyFuture(std::optional<qint64>());
                  if (failure) {
                      // A failed store balances its begin() here and answers no id; the list is
                      // not reloaded.
                      setError(quill::failureText(failure));
                      end();
                      return QtFuture::makeReadyFuture(std::optional<qint64>());
                  }
                  const qint64 id = done.result();
                  // Only a positive id is written into the caller's record; any other id is still
                  // returned as it came.
                  if (id > 0) transaction->id = id;
                  // The counter raised by begin(true) stays up across the reload, whose own
                  // begin/end nest inside; this end() balances the first. The id is answered
                  // whether or not the reload succeeded.
                  return loadTransactions().then(quill::uiThread(), [this, alive, id](QFuture<void>) {
                      if (alive) end();
                      return std::optional<qint64>(id);
                  });
              })
        .unwrap();
}

QFuture<void> TransactionProvider::deleteTransaction(Transaction transaction)
{
    // The record is captured by value, so the worker uses its own copy.
    return writeThenReload([transaction] { TransactionController().deleteTransaction(transaction); });
}

QFuture<void> TransactionProvider::updateTransactionDept(Transaction transaction)
{
    return writeThenReload([transaction] { TransactionController().updateTransactionDept(transaction); });
}

// Same flow as addTransaction without a result: busy from start to the end of the reload, and a
// failed write skips the reload.
QFuture<void> TransactionProvider::writeThenReload(std::function<void()> write)
{
    begin(true);
    return quill::runOnWorker(std::move(write))
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](QFuture<void> done) -> QFuture<void> {
            const std::exception_ptr failure = quill::failureOf(done);
            if (!alive) return QtFuture::makeReadyFuture();
            if (failure) {
                setError(quill::failureText(failure));
                end();
                return QtFuture::makeReadyFuture();
            }
            // A failing reload reports through loadTransactions' own error; this future still
            // completes normally.
            return loadTransactions().then(quill::uiThread(), [this, alive](QFuture<void>) {
                if (alive) end();
            });
        })
        .unwrap();
}

// Runs synchronously on the calling thread. Only std::exception failures are caught and logged;
// other exception types propagate.
QVariantMap TransactionProvider::getDepotStats(qint64 depotId, const QDateTime& start, const QDateTime& end)
{
    try {
        return TransactionController().getDepotStats(depotId, start, end);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Get depot stats error: " + QString::fromUtf8(e.what());
    }
    // The fallback map has the same three keys with zero values, so callers can read them without
    // checking for failure.
    return {{QStringLiteral("transaction_count"), 0},
            {QStringLiteral("total_sales"), 0.0},
            {QStringLiteral("total_profit"), 0.0}};
}

QFuture<QSet<qint64>> TransactionProvider::getTransactionIdsForProductIds(QList<qint64> productIds)
{
    // No busy flag and no error: a failure answers an empty set, which callers cannot tell apart
    // from no matches.
    return quill::runOnWorker([productIds = std::move(productIds)] {
               return TransactionController().getTransactionIdsForProductIds(productIds);
           })
        .then([](QFuture<QSet<qint64>> done) {
            if (quill::failureOf(done)) return QSet<qint64>();
            return done.result();
        });
}
