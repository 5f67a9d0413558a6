/*
 * Keeps the dashboard's three lists (transactions, clients, suppliers) and refreshes them. Each
 * load runs its query through quill::runOnWorker and applies the result on the UI thread. Each
 * list has its own ticket counter, so only the latest request's result lands. The ...ForMobile
 * variants bump the same tickets and empty their list at once, which also voids any query still in
 * flight. deleteTransaction chains the cash read, the store's deletion and the till reversal, and
 * totalRevenue is a plain sum over a list.
 */
#include "features/achat_vente/providers/achat_vente_provider.h"

#include "core/data/client_controller.h"
#include "core/data/supplier_controller.h"
#include "core/data/transaction_controller.h"
#include "core/utils/worker_task.h"
#include "features/achat_vente/services/entry_cash.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/transaction/providers/transaction_provider.h"

#include <QDebug>
#include <QPointer>

AchatVenteProvider::AchatVenteProvider(QObject* parent) : QObject(parent) {}

QFuture<void> AchatVenteProvider::loadTransactions(const Filter& filter)
{
    // The ticket is taken before the worker starts. A later call raises transactionTicket_, and
    // this continuation then returns early, leaving isLoading_ true for the newer load to clear.
    const quint64 ticket = ++transactionTicket_;
    isLoading_ = true;
    emit changed();
    // filter is captured by value because the worker runs after this call's frame is gone.
    return quill::runOnWorker([filter] {
               return TransactionController().getAllTransactions(filter.startDate, filter.endDate, filter.clientId,
                                                                 filter.fournisseurId, filter.transactionType);
           })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](QFuture<QList<Transaction>> done) {
            // A destroyed provider makes the continuation throw instead of writing to freed
            // members, so the returned future ends in failure.
            if (!alive) throw quill::Gone();
            if (ticket != transactionTicket_) return;
            // A failed query is only logged and the previous transactions_ stay. isLoading_ still
            // drops and changed() still fires, so the loading page does not stick.
            if (const std::exception_ptr failure = quill::failureOf(done))
                qWarning().noquote() << "Error loading transactions:" << quill::failureText(failure);
            else
                transactions_ = done.result();
            isLoading_ = false;
            emit changed();
        });
}

QFuture<void> AchatVenteProvider::loadClients()
{
    // Same ticket scheme as loadTransactions but with no loading flag, so the client list never
    // switches the screen to its loading page.
    const quint64 ticket = ++clientTicket_;
    return quill::runOnWorker([] { return ClientController().getAllClients(); })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](QFuture<QList<Client>> done) {
            if (!alive) throw quill::Gone();
            if (ticket != clientTicket_) return;
            if (const std::exception_ptr failure = quill::failureOf(done))
                qWarning().noquote() << "Error loading clients:" << quill::failureText(failure);
            else
                clients_ = done.result();
            emit changed();
        });
}

QFuture<void> AchatVenteProvider::loadFournisseurs()
{
    const quint64 ticket = ++fournisseurTicket_;
    return quill::runOnWorker([] { return FournisseurController().getAllFournisseurs(); })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](QFuture<QList<Fournisseur>> done) {
            if (!alive) throw quill::Gone();
            if (ticket != fournisseurTicket_) return;
            if (const std::exception_ptr failure = quill::failureOf(done))
                qWarning().noquote() << "Error loading suppliers:" << quill::failureText(failure);
            else
                fournisseurs_ = done.result();
            // changed() fires on failure too, so views re-read the unchanged list.
            emit changed();
        });
}

QFuture<void> AchatVenteProvider::loadTransactionsFromCloudForMobile(const Filter&)
{
    // Raising the ticket makes any local load still running discard its result, so it cannot
    // refill the list after it is cleared here.
    ++transactionTicket_;
    transactions_.clear();
    isLoading_ = false;
    emit changed();
    // The future is already finished, so anything chained on it continues at once.
    return QtFuture::makeReadyFuture();
}

QFuture<void> AchatVenteProvider::loadClientsFromCloudForMobile()
{
    ++clientTicket_;
    clients_.clear();
    emit changed();
    return QtFuture::makeReadyFuture();
}

QFuture<void> AchatVenteProvider::loadFournisseursFromCloudForMobile()
{
    ++fournisseurTicket_;
    fournisseurs_.clear();
    emit changed();
    return QtFuture::makeReadyFuture();
}

QFuture<void> AchatVenteProvider::deleteTransaction(const Transaction& transaction, TransactionProvider& transactions,
                                                    CashRegisterProvider& cash, qint64 userId)
{
    // QPointer guards both providers: the continuations run later, check them before use and throw
    // quill::Gone if either was destroyed.
    QPointer<TransactionProvider> store(&transactions);
    QPointer<CashRegisterProvider> till(&cash);
    // What the till saw of it is read before the rows go.
    return quill::runOnWorker([transaction] { return entrycash::cashMovedFor(transaction); })
        .then(quill::uiThread(),
              [store, till, transaction, userId](double moved) -> QFuture<void> {
                  if (!store) throw quill::Gone();
                  // The deletion is asked of TransactionProvider on the UI thread. Its future is
                  // nested inside this chain and flattened by the unwrap calls.
                  return store->deleteTransaction(transaction)
                      .then(quill::uiThread(), [store, till, transaction, moved, userId]() -> QFuture<void> {
                          if (!store || !till) throw quill::Gone();
                          // The store reports failure through error() rather than through its
                          // future, so the reversal is skipped and the chain fails with that text.
                          if (store->error()) throw std::runtime_error(store->error()->toStdString());
                          const std::optional<CashTransaction> back =
                              entrycash::reversal(transaction, moved, userId);
                          // When reversal gives nothing, the chain ends successfully without
                          // touching the till.
                          if (!back) return QtFuture::makeReadyFuture();
                          return till->addTransaction(*back);
                      })
                      .unwrap();
              })
        .unwrap();
}

double AchatVenteProvider::totalRevenue(const QList<Transaction>& transactions)
{
    double total = 0;
    // Only rows typed "vente" count. With sales of 100 and 25 and a purchase of 40, the total is
    // 125.
    for (const Transaction& t : transactions)
        if (t.transactionType == QLatin1String("vente")) total += t.totalAmount;
    return total;
}
