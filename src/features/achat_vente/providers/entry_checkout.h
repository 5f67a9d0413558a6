#pragma once

#include "features/achat_vente/models/entry_cart.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <optional>
#include <stdexcept>

class TransactionProvider;
class CashRegisterProvider;

// A checkout refused before anything is stored; what() is the message for
// the user, in the active language.
class CheckoutRefused : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Stores one invoice of the entry screen: the transaction with its lines
// (stock, party debt and balance, document, all in the store's one database
// transaction; a purchase also gets its products' new average cost there),
// then the till movement of the amount actually paid.
class EntryCheckout : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        EntryWindow window;
        bool purchase = false;
        bool debt = false;        // the "Dept" path: paid from debtPaidText, status "confirmed"
        double tvaRate = 0;
        qint64 depotId = 0;
        qint64 userId = 0;
        bool purchasesFromTill = false;
        QString partyLabel;       // "Client Name" / "Supplier Name" in the active language
    };

    EntryCheckout(TransactionProvider& transactions, CashRegisterProvider& cash, QObject* parent = nullptr);

    // The first check that fails, as its message: empty cart, no party,
    // amount paid above the total.
    static std::optional<QString> refusal(const Request& request);
    // The amount the request pays.
    static double paid(const Request& request);

    // The stored transaction (its id set). Fails with CheckoutRefused for a
    // refusal or a line the warehouse cannot serve (nothing stored), with
    // the store's error (nothing stored), or with the till's error (the
    // invoice is stored, no cash moved).
    QFuture<Transaction> run(const Request& request);
    bool isRunning() const { return running_; }

signals:
    void runningChanged(bool running);

private:
    TransactionProvider& transactions_;
    CashRegisterProvider& cash_;
    bool running_ = false;
};
