#pragma once

#include "core/database/pg_connection.h"
#include "core/models/client.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

// A deletion refused because the client still owes money or holds prepaid
// credit: deleting would lose the amounts. The screen words the message.
class ClientDeletionRefused : public std::runtime_error
{
public:
    ClientDeletionRefused(qint64 clientId, double debt, double prepaidBalance);

    qint64 clientId() const { return clientId_; }
    double debt() const { return debt_; }
    double prepaidBalance() const { return prepaidBalance_; }

private:
    qint64 clientId_;
    double debt_;
    double prepaidBalance_;
};

// The SQL of table `clients`. Instances hold no state; each call takes the
// connection of its thread (DatabaseHelper). Every failure is thrown.
class ClientController
{
public:
    std::shared_ptr<PgConnection> getConnection();

    // Every client by name.
    QList<Client> getAllClients();
    // Clients whose name, phone or tag contains the text (any case), or whose
    // id is the text, by name; at most `limit` rows (0: no limit). A blank
    // query gives every client.
    QList<Client> searchClients(const QString& query, int limit = 0);
    std::optional<Client> getClientById(qint64 id);

    // Stores a new client with its opening amounts and writes the new key
    // into `client.id`.
    qint64 addClient(Client& client);
    // Writes the contact fields and the standing discount only; the debt,
    // balance and prepaid balance of the row are left as they are, so a
    // record read before a payment cannot undo it.
    void updateClient(const Client& client);
    // Refuses (ClientDeletionRefused) while the client's debt or prepaid
    // balance is not 0; otherwise detaches its sales and appointments and
    // removes the row, in one database transaction.
    void deleteClient(qint64 id);

    // What each client spent in sales between two moments (both included),
    // highest first: "client_id", "name", "total_spent", "transaction_count",
    // "average_order_value" and "contribution_percentage" (its share of the
    // total of all rows). Sales without a client are left out.
    QList<QVariantMap> getClientSpending(const QDateTime& start, const QDateTime& end);

    static QString selectColumns();
};
