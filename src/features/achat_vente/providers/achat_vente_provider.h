#pragma once

#include "core/models/client.h"
#include "core/models/supplier.h"
#include "core/models/transaction.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <optional>

class TransactionProvider;
class CashRegisterProvider;

// What the purchases-and-sales dashboard lists: the stored transactions as
// last loaded, and the clients and suppliers of its filters and its e-mail
// dialog. Loads run on workers; of overlapping loads of one list the one
// asked for last wins. A failed load keeps the list it had. changed()
// follows every load, whether it succeeded or not.
class AchatVenteProvider : public QObject
{
    Q_OBJECT
public:
    struct Filter
    {
        std::optional<QDateTime> startDate;  // included
        std::optional<QDateTime> endDate;    // included
        std::optional<qint64> clientId;
        std::optional<qint64> fournisseurId;
        std::optional<QString> transactionType;
    };

    explicit AchatVenteProvider(QObject* parent = nullptr);

    const QList<Transaction>& transactions() const { return transactions_; }
    const QList<Client>& clients() const { return clients_; }
    const QList<Fournisseur>& fournisseurs() const { return fournisseurs_; }
    bool isLoading() const { return isLoading_; }

    // Newest first, every stored type unless one is asked for.
    QFuture<void> loadTransactions(const Filter& filter = {});
    QFuture<void> loadClients();
    QFuture<void> loadFournisseurs();
    // The hosted copy, for narrow windows. This installation has no reader
    // of hosted rows, which reads as a copy that cannot be reached: the
    // lists become empty.
    QFuture<void> loadTransactionsFromCloudForMobile(const Filter& filter = {});
    QFuture<void> loadClientsFromCloudForMobile();
    QFuture<void> loadFournisseursFromCloudForMobile();

    // Deletes the transaction (stock, party, document: TransactionProvider),
    // then gives back to the till exactly what entering it put in or took
    // out: nothing where no cash moved. Fails with the store's error text
    // when the deletion failed (no cash is touched then), or with the till's
    // when the transaction is gone but the cash could not be restored.
    QFuture<void> deleteTransaction(const Transaction& transaction, TransactionProvider& transactions,
                                    CashRegisterProvider& cash, qint64 userId);

    // Header figure: the sales entered on the entry screen.
    static double totalRevenue(const QList<Transaction>& transactions);

signals:
    void changed();

private:
    QList<Transaction> transactions_;
    QList<Client> clients_;
    QList<Fournisseur> fournisseurs_;
    bool isLoading_ = false;
    quint64 transactionTicket_ = 0;
    quint64 clientTicket_ = 0;
    quint64 fournisseurTicket_ = 0;
};
