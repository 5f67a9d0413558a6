#pragma once

#include "core/database/pg_connection.h"
#include "core/models/cash_transaction.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

// The SQL of the terminals' cash ledgers. Every movement is stored with the
// balance of its till after it; the balance is read and the row written
// under a lock of that till, so adds for one terminal from several PCs
// queue instead of building on the same balance. The current balance is
// that of the last row written (by id), whatever the writing PC's clock.
//
// Instances hold no state: each thread works on its own connection
// (DatabaseHelper). Invalid input throws std::invalid_argument before any
// database work; database failures throw std::runtime_error with the
// operation's prefix ("Failed to add transaction: ...").
class CashRegisterController
{
public:
    std::shared_ptr<PgConnection> getConnection();
    // Once per database and run: the description column as TEXT and the id
    // sequence after the largest stored id. Failures are logged and ignored.
    void ensureSchema();
    // Nothing is cached: the shared connection stays with the program.
    static void closeConnection() {}

    // Stores the movement (its id and balanceAfter are ignored) and answers
    // it as stored. Once the row is committed the add has succeeded: the
    // background mirror is started and its failures are only logged.
    CashMovement addTransaction(const CashTransaction& transaction, qint64 posId);
    // The same inside the caller's open database transaction on `session`
    // (a safe's transfer, an expense with its movement); no mirror.
    // `depenseId` links an expense's movement to its record.
    static CashMovement addTransactionIn(PgConnection& session, const CashTransaction& transaction, qint64 posId,
                                         std::optional<qint64> depenseId = std::nullopt);
    // The checks of an add: type, lengths, and an amount that moves cash the
    // way its type says.
    static void validate(const CashTransaction& transaction);
    // Starts the hosted copy of a committed movement; never throws.
    static void mirrorInBackground(qint64 id, qint64 posId);

    double getCurrentBalance(qint64 posId);
    double getMorningBalance(const QDate& day, PgConnection& connection, qint64 posId);
    double getEndOfDayBalance(const QDate& day, PgConnection& connection, qint64 posId);
    // The movements of [00:00, next 00:00), newest first.
    QList<CashMovement> getDailyTransactions(const QDate& day, qint64 posId);
    // Takes `amount` of takings out of the till; refused above the balance
    // ("Recette amount exceeds current balance") and for 0 or less.
    CashMovement closeDailyReceipt(qint64 userId, qint64 posId, double amount,
                                      const std::optional<QString>& description = std::nullopt);
    // Newest first.
    QStringList getExtractionReasons(qint64 posId);

    // The advisory lock class of the tills (the second key is the terminal id).
    static constexpr int kTillLockClass = 41013;
};
