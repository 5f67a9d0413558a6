#pragma once

#include "core/database/pg_connection.h"
#include "core/models/cash_transaction.h"
#include "core/models/client.h"
#include "core/models/transaction.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Money a client hands over at the counter: a payment against the debt
// (the whole debt, or one sale's when `saleId` is given) or a charge of the
// store card.
struct ClientMoneyRequest
{
    enum class Kind { Payment, PrepaidCharge };

    Kind kind = Kind::Payment;
    qint64 clientId = 0;
    double amount = 0;
    std::optional<qint64> saleId;      // the payment of one sale's debt
    std::optional<QString> notes;      // stored with the transaction; none when empty
    QString cashDescription;           // the cash movement's description
    qint64 userId = 0;                 // the signed-in user
    std::optional<qint64> posId;       // the terminal whose till receives the cash
    std::optional<qint64> depotId;     // the working warehouse (a sale's own one wins)
    QDateTime at;                      // now when not given
};

// What one stored client money operation changed, as committed.
struct ClientMoneyResult
{
    Transaction transaction;      // the "payment" or "prepaid_charge" row
    std::optional<Transaction> sale;  // the sale whose debt it lowered
    CashMovement movement;
    Client client;                // the client row after the change
};

// A balance adjustment of a client, signed as it acted on the balance.
struct ClientBalanceAdjustment
{
    qint64 id = 0;
    qint64 clientId = 0;
    double amount = 0;
    QString reason;
    std::optional<qint64> userId;
    QDateTime createdAt;

    bool operator==(const ClientBalanceAdjustment&) const = default;
};

// One line of a client's statement: a transaction with the effect it had on
// the client's row (a sale counts with the debt it was stored with, its later
// payments count as their own lines), or a balance adjustment.
struct ClientLedgerEntry
{
    QString kind;  // the transaction type, or "adjustment"
    qint64 id = 0;
    QDateTime date;
    QString status;
    double amount = 0;  // sale total, amount paid, or the adjustment
    double debtChange = 0;
    double balanceChange = 0;
    double prepaidChange = 0;
    std::optional<qint64> saleId;  // a payment of one sale
    std::optional<QString> note;

    bool operator==(const ClientLedgerEntry&) const = default;
};

// The money writes of one client. Each runs in one database transaction on
// the thread's connection, locking the client row first, then the sale,
// then the till: the transaction row, the client's debt, balance and
// prepaid balance, the paid sale's debt and the cash movement are stored
// together or not at all.
class ClientPaymentController
{
public:
    static constexpr const char* kNoTerminal =
        "Cash register: no valid POS terminal (select a POS in Cash register or fix POS activation).";
    static constexpr const char* kOutOfRange = "Amount must be between 0 and total";

    // The checks made before anything is stored: an amount above 0, a user,
    // and a terminal for the cash. Throws std::invalid_argument or
    // std::logic_error (no terminal) with the texts above.
    static void validate(const ClientMoneyRequest& request);

    ClientMoneyResult record(const ClientMoneyRequest& request);

    // Adds the signed amount to the client's balance with a record of it, the
    // reason and the user. A zero amount or a blank reason is refused.
    ClientBalanceAdjustment adjustBalance(qint64 clientId, double amount, const QString& reason,
                                          std::optional<qint64> userId);
    // Newest first.
    QList<ClientBalanceAdjustment> getBalanceAdjustments(qint64 clientId);
    // Oldest first: summed, the lines give the client's debt, balance and
    // prepaid balance (from an account opened at 0).
    QList<ClientLedgerEntry> getLedger(qint64 clientId);
    // The client's transactions, newest first.
    QList<Transaction> getTransactions(qint64 clientId);
};
