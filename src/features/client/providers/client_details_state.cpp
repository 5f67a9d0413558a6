/*
 * Reads one client's record, transactions and balance adjustments on a worker thread and applies
 * them on the UI thread, where the statistics are recomputed. reload, record and adjustBalance
 * each take a new ticket, and results carrying an older ticket are dropped, so a slower earlier
 * read cannot overwrite a newer one. record and adjustBalance write first and then read back in
 * the same worker call, emitting stored once applied. A QPointer in each continuation stops work
 * on an object destroyed before its worker finished.
 */
#include "features/client/providers/client_details_state.h"

#include "core/data/client_controller.h"
#include "core/utils/worker_task.h"
#include "features/client/services/client_export.h"

#include <QPointer>
#include <algorithm>

double ClientStatistics::paymentRate() const
{
    // The negated comparison returns 0 for a NaN sales total as well as for zero or negative
    // totals.
    if (!(salesTotal > 0)) return 0;
    // Example: 600 paid on 800 of sales gives 75; 1000 paid on 800 is capped at 100.
    return std::clamp(paymentsTotal / salesTotal * 100.0, 0.0, 100.0);
}

ClientStatistics ClientStatistics::of(const QList<Transaction>& transactions)
{
    ClientStatistics s;
    for (const Transaction& t : transactions) {
        // A zero amountPaid falls back to the total, so such a payment or top-up counts at its
        // full amount.
        const double paid = t.amountPaid != 0 ? t.amountPaid : t.totalAmount;
        if (clientexport::isSale(t)) s.salesTotal += t.totalAmount;
        else if (t.transactionType == QLatin1String("payment")) s.paymentsTotal += paid;
        else if (t.transactionType == QLatin1String("prepaid_charge")) s.topUpsTotal += paid;
        // Every transaction is counted, including types that are neither sale, payment nor top-up.
        ++s.transactionCount;
        // Keeps the latest date seen, whatever the order of the list.
        if (!s.lastTransaction || t.dateTime > *s.lastTransaction) s.lastTransaction = t.dateTime;
    }
    return s;
}

ClientDetailsState::ClientDetailsState(qint64 clientId, QObject* parent) : QObject(parent), clientId_(clientId)
{
}

ClientDetailsState::Snapshot ClientDetailsState::read(qint64 clientId)
{
    Snapshot s;
    // Transactions and adjustments are read only when the client exists; a missing client gives an
    // empty snapshot.
    s.client = ClientController().getClientById(clientId);
    if (s.client) {
        ClientPaymentController payments;
        s.transactions = payments.getTransactions(clientId);
        s.adjustments = payments.getBalanceAdjustments(clientId);
    }
    return s;
}

void ClientDetailsState::apply(quint64 ticket, Snapshot snapshot)
{
    // A stale ticket means a newer read or write started after this one, and only the newest
    // decides the state.
    if (ticket != ticket_) return;
    client_ = std::move(snapshot.client);
    // Set even when no client was found, so "not found" can be told apart from "not yet read".
    clientRead_ = true;
    transactions_ = std::move(snapshot.transactions);
    // Newest first; stable_sort keeps the reader's order among transactions with equal dates.
    std::stable_sort(transactions_.begin(), transactions_.end(),
                     [](const Transaction& a, const Transaction& b) { return a.dateTime > b.dateTime; });
    adjustments_ = std::move(snapshot.adjustments);
    statistics_ = ClientStatistics::of(transactions_);
    error_.reset();
    isLoading_ = false;
    emit changed();
}

QFuture<void> ClientDetailsState::reload()
{
    // The ticket is taken before the worker starts, so any later call makes this result stale.
    const quint64 ticket = ++ticket_;
    isLoading_ = true;
    emit changed();
    const qint64 id = clientId_;
    return quill::runOnWorker([id] { return read(id); })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](QFuture<Snapshot> f) {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(f)) {
                // A stale failure is dropped just like a stale result.
                if (ticket != ticket_) return;
                error_ = quill::failureText(failure);
                // After a failed read, clientRead() is true and error() holds the text.
                clientRead_ = true;
                isLoading_ = false;
                emit changed();
                return;
            }
            apply(ticket, f.result());
        });
}

QFuture<ClientMoneyResult> ClientDetailsState::record(const ClientMoneyRequest& request)
{
    const quint64 ticket = ++ticket_;
    const qint64 id = clientId_;
    struct Outcome
    {
        ClientMoneyResult result;
        Snapshot snapshot;
    };
    return quill::runOnWorker([request, id] {
               // The write runs before the read-back, so the snapshot already includes it. If the
               // write throws, read never runs and the returned future carries the failure.
               Outcome o{ClientPaymentController().record(request), {}};
               o.snapshot = read(id);
               return o;
           })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](Outcome o) {
            if (!alive) throw quill::Gone();
            // If a newer call has taken the ticket, apply ignores this snapshot, but stored is
            // still emitted and the result is still returned.
            apply(ticket, std::move(o.snapshot));
            emit stored();
            return o.result;
        });
}

QFuture<void> ClientDetailsState::adjustBalance(double amount, const QString& reason, std::optional<qint64> userId)
{
    const quint64 ticket = ++ticket_;
    const qint64 id = clientId_;
    return quill::runOnWorker([id, amount, reason, userId] {
               // Same order as record: write, then read back in one worker call.
               ClientPaymentController().adjustBalance(id, amount, reason, userId);
               return read(id);
           })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](Snapshot snapshot) {
            if (!alive) throw quill::Gone();
            apply(ticket, std::move(snapshot));
            emit stored();
        });
}
