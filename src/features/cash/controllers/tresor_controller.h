#pragma once

#include "core/database/pg_connection.h"
#include "core/models/cash_transaction.h"
#include "features/cash/models/tresor.h"

#include <QDate>
#include <QList>
#include <memory>
#include <optional>

// The SQL of the safes and their ledgers. A safe's balance changes by a
// relative update that refuses to go below zero, in the same database
// transaction as its movement; a transfer to a till also writes the till's
// deposit in that transaction (the safe's row is locked first, then the
// till). Passwords are kept as salted PBKDF2-SHA256 hashes; a safe still
// holding an old unsalted SHA-256 digest is let in once and rewritten.
class TresorController
{
public:
    std::shared_ptr<PgConnection> getConnection();

    // By name.
    QList<Tresor> getAllTresors();
    std::optional<Tresor> getTresorById(qint64 id);
    // Uses the name, location and balance; the password must not be empty.
    qint64 addTresor(const Tresor& tresor, const QString& password);
    // "add" or "retrieve" (no terminal). Throws "Invalid transaction type: …",
    // "safe not found", "Insufficient balance in tresor".
    TresorTransaction addTresorTransaction(const TresorTransaction& movement);
    // A "transfer_to_pos" with the till's deposit ("Transfer from tresor <id>"),
    // all or nothing. Throws "A transfer needs a POS terminal" without one.
    TresorTransaction transferToPos(const TresorTransaction& movement, qint64 posId);
    bool verifyTresorPassword(qint64 id, const QString& password);
    // Newest first; with a day, [00:00, next 00:00) of that day.
    QList<TresorTransaction> getTresorTransactions(qint64 id, const std::optional<QDate>& day = std::nullopt);

    // "pbkdf2_sha256$<iterations>$<salt hex>$<hash hex>".
    static QString hashPassword(const QString& password);
    static bool passwordMatches(const QString& stored, const QString& password);
    // The unsalted digest older safes hold: 64 lower-case hex characters.
    static QString legacyDigest(const QString& password);

    // The deposit a transfer writes into the till.
    static CashTransaction depositFor(const TresorTransaction& movement);

private:
    static TresorTransaction apply(PgConnection& session, const TresorTransaction& movement);
};
