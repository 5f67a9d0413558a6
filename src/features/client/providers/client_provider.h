#pragma once

#include "core/data/client_controller.h"
#include "core/models/client.h"
#include "core/utils/list_holder.h"
#include "features/client/providers/client_list_model.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QVariantMap>
#include <memory>
#include <optional>

class HostedRowsWatch;

// The store's clients as every screen sees them: the list (also as a table
// model), whether a load runs, and the last failure's text. One lives for
// the whole run (AppProviders).
//
// The SQL runs on worker threads, each with its own connection; answers are
// applied on the holder's thread and then changed() is emitted. Of two
// overlapping loads the one asked for last decides the list. Writes reload
// the list in the same worker task and finish once it is applied; they fail
// with the controller's failure (its text is also kept in error()).
class ClientProvider : public QObject
{
    Q_OBJECT

public:
    explicit ClientProvider(QObject* parent = nullptr);
    ~ClientProvider() override;

    const QList<Client>& clients() const { return model_.clients(); }
    ClientListModel* model() { return &model_; }
    bool isLoading() const { return list_.isLoading(); }
    const std::optional<QString>& error() const { return list_.error(); }

    // Never fails: a failure ends in error() and leaves the list as it was.
    QFuture<void> loadClients();
    // Never fails: a failure ends in error() and gives none.
    QFuture<std::optional<Client>> getClientById(qint64 id);
    // The stored client, with the key the database gave it.
    QFuture<Client> addClient(const Client& client);
    // Writes the contact fields and discount only (see ClientController).
    QFuture<void> updateClient(const Client& client);
    // Refused with ClientDeletionRefused while the client owes or holds money.
    QFuture<void> deleteClient(qint64 id);

    // At once, on the list held: an empty query gives the list itself; else
    // the clients whose name, phone or tag contains the trimmed query (any
    // case) or whose id is the query, in list order.
    QList<Client> searchClients(const QString& query) const;
    // The same search in SQL, by name, at most `limit` rows: for pickers
    // that must not wait for the whole list.
    static QFuture<QList<Client>> findClients(const QString& query, int limit = 50);
    // The client of the list held with that id.
    std::optional<Client> clientInList(qint64 id) const;

    // What each client spent in sales over the period, highest first (see
    // ClientController::getClientSpending), read on a worker.
    static QFuture<QList<QVariantMap>> loadClientSpending(const QDateTime& start, const QDateTime& end);

    // The phone path: the list follows the hosted copy of the clients.
    // Until online sync is set up it answers "not configured": error() says
    // so and the list stays as it was.
    void startClientsCloudStreamForMobile();
    void loadClientsFromCloudForMobile() { startClientsCloudStreamForMobile(); }
    // The hosted row as stored, or none (error() stays empty: the gateway
    // keeps the reason). The local database and the audit trail are not
    // touched.
    std::optional<Client> createClientInCloudForMobile(const Client& client);
    std::optional<Client> updateClientInCloudForMobile(const Client& client);

    // The message shown for a deletion refused because of money still owed
    // or held.
    static QString deletionRefusedText(const ClientDeletionRefused& refusal);

public slots:
    // Changed rows reported by the sync engine: "clients" reloads the list.
    void handleTableChange(const QString& table, int rowCount = 0);

signals:
    void changed();

private:
    std::optional<Client> applyHostedRow(const std::optional<QVariantMap>& row, bool added);

    ClientListModel model_;
    quill::ListHolder<Client> list_;
    std::unique_ptr<HostedRowsWatch> watch_;
};
