#pragma once

#include "core/data/client_payment_controller.h"
#include "core/models/client.h"
#include "core/models/transaction.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <optional>

// The figures of the client page's statistics tab. Only "sale" and "vente"
// count as sales.
struct ClientStatistics
{
    double salesTotal = 0;
    double paymentsTotal = 0;
    double topUpsTotal = 0;
    int transactionCount = 0;
    std::optional<QDateTime> lastTransaction;

    // payments / sales x 100, within 0..100; 0 without sales.
    double paymentRate() const;
    double netBalance() const { return paymentsTotal - salesTotal; }

    static ClientStatistics of(const QList<Transaction>& transactions);
};

// The state of one client's page: the record, its transactions (newest
// first), its balance adjustments and statistics, read on a worker when the
// page opens and after each of its own changes, never in a loop. The money
// operations run on a worker too; once stored the page reloads, and the
// client list is told to reload.
class ClientDetailsState : public QObject
{
    Q_OBJECT

public:
    explicit ClientDetailsState(qint64 clientId, QObject* parent = nullptr);

    qint64 clientId() const { return clientId_; }
    const std::optional<Client>& client() const { return client_; }
    bool clientRead() const { return clientRead_; }
    const QList<Transaction>& transactions() const { return transactions_; }
    const QList<ClientBalanceAdjustment>& adjustments() const { return adjustments_; }
    const ClientStatistics& statistics() const { return statistics_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& error() const { return error_; }

    // Never fails; the newest load wins.
    QFuture<void> reload();
    // Stored payment, card charge or one sale's payment; fails with the
    // controller's failure (nothing stored then).
    QFuture<ClientMoneyResult> record(const ClientMoneyRequest& request);
    QFuture<void> adjustBalance(double amount, const QString& reason, std::optional<qint64> userId);

signals:
    void changed();
    // A write went through: the client list has something new.
    void stored();

private:
    struct Snapshot
    {
        std::optional<Client> client;
        QList<Transaction> transactions;
        QList<ClientBalanceAdjustment> adjustments;
    };
    static Snapshot read(qint64 clientId);
    void apply(quint64 ticket, Snapshot snapshot);

    qint64 clientId_;
    std::optional<Client> client_;
    bool clientRead_ = false;
    QList<Transaction> transactions_;
    QList<ClientBalanceAdjustment> adjustments_;
    ClientStatistics statistics_;
    bool isLoading_ = false;
    std::optional<QString> error_;
    quint64 ticket_ = 0;
};
