#pragma once

#include "core/database/pg_connection.h"
#include "core/models/supplier.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

// One movement of a supplier's account as its statement shows it: a
// purchase (from the transactions) or a row of the supplier ledger
// (payment, adjustment). The changes are signed as they act on the
// supplier's debt and balance.
struct SupplierLedgerEntry
{
    QString kind;  // "purchase", "payment", "adjustment" or the ledger row's own type
    qint64 id = 0;  // the transaction's or the ledger row's id
    QDateTime date;
    double amount = 0;  // as entered: purchase total, payment, adjustment size
    double debtChange = 0;
    double balanceChange = 0;
    std::optional<QString> paymentMethod;
    std::optional<QString> note;  // payment note or adjustment reason
    std::optional<qint64> userId;
    std::optional<QString> userName;  // of the user who wrote the ledger row

    bool operator==(const SupplierLedgerEntry&) const = default;
};

// The SQL of `fournisseurs`, of the supplier ledger `fournisseur_transactions`
// and of its two database functions. Instances hold no state; each call
// takes the connection of its thread (DatabaseHelper). Failures are thrown.
class FournisseurController
{
public:
    std::shared_ptr<PgConnection> getConnection();

    QList<Fournisseur> getAllFournisseurs();
    std::optional<Fournisseur> getFournisseurById(qint64 id);
    // Stores a new supplier with its opening debt and balance and writes the
    // new key into `fournisseur.id`.
    qint64 addFournisseur(Fournisseur& fournisseur);
    // Writes the contact and tax fields only; debt and balance move through
    // purchases, payments and adjustments, never from a record read earlier.
    void updateFournisseur(const Fournisseur& fournisseur);
    // Refused by the schema while purchases or ledger rows refer to it.
    void deleteFournisseur(qint64 id);

    // "total_purchases", "total_payments", "total_adjustments" (signed sum),
    // "transaction_count", "last_transaction_date" (QDateTime or null),
    // "current_balance", "current_debt", "payment_rate".
    QVariantMap getStatistics(qint64 fournisseurId);
    // The newest 100 ledger rows that are not cancelled: "id", "type",
    // "amount", "signed_amount", "payment_method", "check_number",
    // "bank_reference", "note", "document_id", "date", "is_cancelled",
    // "created_by".
    QList<QVariantMap> getTransactions(qint64 fournisseurId);
    // Purchases and ledger rows together, newest first, at most `limit`.
    QList<SupplierLedgerEntry> getLedger(qint64 fournisseurId, int limit = 200);

    // Records a payment to the supplier (raises the balance, lowers the
    // debt) and answers the new ledger row's id. An amount of 0 or less is
    // refused before anything is stored.
    qint64 recordPayment(qint64 fournisseurId, double amount, const QString& paymentMethod,
                         const std::optional<QString>& note, const std::optional<QString>& checkNumber,
                         const std::optional<QString>& bankReference, std::optional<qint64> userId = std::nullopt);
    // Adds the signed amount to the supplier's balance and writes a ledger
    // row of type "adjustment" with its size, its signed amount, the reason
    // and the user, in one database transaction. A zero amount or a blank
    // reason is refused.
    qint64 adjustBalance(qint64 fournisseurId, const QString& reason, double adjustment,
                         std::optional<qint64> userId = std::nullopt);
};
