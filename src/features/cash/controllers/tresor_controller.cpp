/*
 * Stores and reads safes and their movement ledgers in PostgreSQL, and hashes and checks safe
 * passwords. Every balance change goes through apply, which runs inside a transaction that the
 * caller opens with connection->transaction. apply first makes a conditional relative update of
 * the safe's balance, then inserts the ledger row with the balance that update returned.
 * addTresorTransaction wraps apply alone. transferToPos also writes the till's deposit through
 * CashRegisterController in that same transaction, and starts the background mirror only after the
 * transaction has returned. New passwords are stored as "scheme$iterations$salt$hash" strings, and
 * passwordMatches also accepts the older bare SHA-256 hex digest.
 */
#include "features/cash/controllers/tresor_controller.h"

#include "core/database/database_helper.h"
#include "core/data/cash_register_controller.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <stdexcept>

namespace {

// PBKDF2 iteration count written into every new hash. A stored hash carries its own count, so
// changing this affects only hashes made afterwards.
constexpr int kIterations = 120000;
// Prefix that tells a salted hash from a legacy digest in passwordMatches and
// verifyTresorPassword.
const QString kScheme = QStringLiteral("pbkdf2_sha256");

// Derives a 32-byte PBKDF2-HMAC-SHA256 key, the size of a SHA-256 digest. Throws
// std::runtime_error when OpenSSL reports failure.
QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QByteArray out(32, '\0');
    // OpenSSL takes int lengths, so the sizes are cast. A return value of 1 means success.
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), iterations,
                          EVP_sha256(), int(out.size()), reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("Password hashing failed");
    return out;
}

// Checks the lengths first, then compares the content with CRYPTO_memcmp, whose running time does
// not depend on where the first differing byte is.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

// Converts the rows in order. TresorTransaction::fromMap throws on a malformed row, which aborts
// the whole list.
QList<TresorTransaction> movementsOf(const QueryResult& result)
{
    QList<TresorTransaction> out;
    for (const QVariantMap& row : result.rows) out << TresorTransaction::fromMap(row);
    return out;
}

}  // namespace

// Throws when DatabaseHelper gives no connection or a closed one, so callers can dereference the
// result directly.
std::shared_ptr<PgConnection> TresorController::getConnection()
{
    auto connection = DatabaseHelper::getConnection();
    if (!connection || !connection->isOpen()) throw std::runtime_error("Failed to establish database connection");
    return connection;
}

// Hex of the SHA-256 of the UTF-8 password. QByteArray::toHex writes lower-case, which gives 64
// lower-case characters.
QString TresorController::legacyDigest(const QString& password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString TresorController::hashPassword(const QString& password)
{
    // 16 random bytes from the system generator; bounded(256) yields 0 to 255 for each byte.
    QByteArray salt(16, '\0');
    for (char& c : salt) c = char(QRandomGenerator::system()->bounded(256));
    // The 16 salt bytes become 32 hex characters and the 32 key bytes become 64. The result is
    // "pbkdf2_sha256$120000$" followed by those two hex fields, separated by '$'.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(pbkdf2(password.toUtf8(), salt, kIterations).toHex()));
}

bool TresorController::passwordMatches(const QString& stored, const QString& password)
{
    // Four '$'-separated parts with the scheme first mean a salted hash. Any other shape falls
    // through to the legacy comparison.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() == 4 && parts[0] == kScheme) {
        bool ok = false;
        // A non-numeric or non-positive iteration count rejects the password before PBKDF2 runs.
        const int iterations = parts[1].toInt(&ok);
        if (!ok || iterations < 1) return false;
        // The salt and the iteration count come from the stored string, so hashes made with an
        // older count still verify.
        const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
        return sameBytes(pbkdf2(password.toUtf8(), salt, iterations), QByteArray::fromHex(parts[3].toLatin1()));
    }
    // The old digest is compared as text: an upper-case digest never matched.
    return sameBytes(stored.toLatin1(), legacyDigest(password).toLatin1());
}

// Ordered by name, then by id, so safes that share a name keep a stable order.
QList<Tresor> TresorController::getAllTresors()
{
    QList<Tresor> out;
    for (const QVariantMap& row : getConnection()->execute(QStringLiteral("SELECT * FROM tresors ORDER BY name, id")).rows)
        out << Tresor::fromMap(row);
    return out;
}

std::optional<Tresor> TresorController::getTresorById(qint64 id)
{
    const QueryResult result =
        getConnection()->execute(QStringLiteral("SELECT * FROM tresors WHERE id = @id"), {{QStringLiteral("id"), id}});
    // An unknown id gives nullopt rather than an exception.
    if (result.isEmpty()) return std::nullopt;
    return Tresor::fromMap(result.first());
}

qint64 TresorController::addTresor(const Tresor& tresor, const QString& password)
{
    // An empty name, location or password is rejected before any hashing or database work.
    if (tresor.name.isEmpty() || tresor.location.isEmpty() || password.isEmpty())
        throw std::invalid_argument("All fields are required");
    // Only this salted hash reaches the database; the password itself is never bound into the
    // query.
    const QString hash = hashPassword(password);
    auto connection = getConnection();
    // The new id comes from RETURNING id. The given balance is stored as it is, with no ledger row
    // written for it.
    return connection->transaction([&](PgConnection& session) {
        return session
            .execute(QStringLiteral("INSERT INTO tresors (name, location, balance, password_hash, created_at, updated_at) "
                                    "VALUES (@name, @location, @balance, @password_hash, CURRENT_TIMESTAMP, "
                                    "CURRENT_TIMESTAMP) RETURNING id"),
                     {{QStringLiteral("name"), tresor.name},
                      {QStringLiteral("location"), tresor.location},
                      {QStringLiteral("balance"), tresor.balance},
                      {QStringLiteral("password_hash"), hash}})
            .scalar().toLongLong();
    });
}

// Only the three listed types pass. The sign of amount is not checked here; the balance condition
// in the UPDATE is what holds withdrawals back.
TresorTransaction TresorController::apply(PgConnection& session, const TresorTransaction& movement)
{
    static const QStringList types = {QStringLiteral("add"), QStringLiteral("retrieve"),
                                      QStringLiteral("transfer_to_pos")};
    if (!types.contains(movement.transactionType))
        throw std::invalid_argument(("Invalid transaction type: " + movement.transactionType).toStdString());
    // Locks the safe's row until the end of the transaction.
    const QueryResult updated = session.execute(
        QStringLiteral("UPDATE tresors SET balance = balance + @amount, updated_at = CURRENT_TIMESTAMP "
                       "WHERE id = @id AND balance + @amount >= 0 RETURNING balance"),
        {{QStringLiteral("amount"), movement.amount}, {QStringLiteral("id"), movement.tresorId}});
    // The UPDATE matches no row either when the id is unknown or when balance + amount would be
    // negative, and the second query tells these apart. For example, a balance of 50 with an
    // amount of -80 gives -30, so no row changes and "Insufficient balance in tresor" is thrown.
    if (updated.isEmpty()) {
        const bool exists = !session.execute(QStringLiteral("SELECT 1 FROM tresors WHERE id = @id"),
                                             {{QStringLiteral("id"), movement.tresorId}}).isEmpty();
        throw std::runtime_error(exists ? "Insufficient balance in tresor" : "safe not found");
    }
    TresorTransaction stored = movement;
    // balanceAfter is the balance PostgreSQL returned after the relative update, not one computed
    // from the caller's copy, so it includes movements committed just before.
    stored.balanceAfter = updated.scalar().toDouble();
    // A movement without a date is stamped with the current local time, and the returned copy
    // carries that date.
    if (!stored.transactionDate.isValid()) stored.transactionDate = QDateTime::currentDateTime();
    // An absent pos_id or description is bound as a null QVariant. The date is sent as local ISO
    // text through isoLocalText.
    stored.id = session.execute(
        QStringLiteral("INSERT INTO tresor_transactions (tresor_id, user_id, transaction_type, amount, balance_after, "
                       "pos_id, description, transaction_date, created_at) VALUES (@tresor_id, @user_id, "
                       "@transaction_type, @amount, @balance_after, @pos_id, @description, @transaction_date, "
                       "CURRENT_TIMESTAMP) RETURNING id"),
        {{QStringLiteral("tresor_id"), movement.tresorId},
         {QStringLiteral("user_id"), movement.userId},
         {QStringLiteral("transaction_type"), movement.transactionType},
         {QStringLiteral("amount"), movement.amount},
         {QStringLiteral("balance_after"), stored.balanceAfter},
         {QStringLiteral("pos_id"), movement.posId ? QVariant(*movement.posId) : QVariant()},
         {QStringLiteral("description"), movement.description ? QVariant(*movement.description) : QVariant()},
         {QStringLiteral("transaction_date"), isoLocalText(stored.transactionDate)}})
        .scalar().toLongLong();
    // The caller's movement comes back with its new id, balanceAfter and date filled in.
    return stored;
}

TresorTransaction TresorController::addTresorTransaction(const TresorTransaction& movement)
{
    // apply itself would accept "transfer_to_pos", so transfers are refused here; they must go
    // through transferToPos, which also writes the till's deposit.
    if (movement.transactionType == QLatin1String("transfer_to_pos"))
        throw std::invalid_argument("A transfer needs a POS terminal");
    auto connection = getConnection();
    // The balance update and the ledger insert run in one transaction.
    return connection->transaction([&](PgConnection& session) { return apply(session, movement); });
}

// Builds the till-side counterpart of a transfer without touching the database.
CashTransaction TresorController::depositFor(const TresorTransaction& movement)
{
    CashTransaction deposit;
    deposit.userId = movement.userId;
    deposit.transactionType = QStringLiteral("deposit");
    // A transfer's amount is negative for the safe, so it is negated for the till: an amount of
    // -200 gives a deposit of 200.
    deposit.amount = -movement.amount;
    deposit.reason = QStringLiteral("Transfer from tresor %1").arg(movement.tresorId);
    // transferToPos passes the movement returned by apply, whose date is always set; for any other
    // movement without a date, the current time is used.
    deposit.transactionDate = movement.transactionDate.isValid() ? movement.transactionDate
                                                                 : QDateTime::currentDateTime();
    deposit.description = movement.description;
    return deposit;
}

TresorTransaction TresorController::transferToPos(const TresorTransaction& movement, qint64 posId)
{
    // Only "transfer_to_pos" is accepted here; "add" and "retrieve" go through
    // addTresorTransaction.
    if (movement.transactionType != QLatin1String("transfer_to_pos"))
        throw std::invalid_argument(("Invalid transaction type: " + movement.transactionType).toStdString());
    // An id below 1 counts as no terminal.
    if (posId < 1) throw std::invalid_argument("A transfer needs a POS terminal");
    // The copy carries the terminal id into the ledger row's pos_id.
    TresorTransaction withTill = movement;
    withTill.posId = posId;
    CashRegisterController cash;
    // The till's schema is ensured before the transaction opens.
    cash.ensureSchema();
    auto connection = getConnection();
    CashTransaction deposit;
    // apply runs first, so the safe's row is locked before the till's deposit is inserted. If
    // either step throws, the lambda does not return and no result is assigned.
    const TresorTransaction stored = connection->transaction([&](PgConnection& session) {
        TresorTransaction done = apply(session, withTill);
        // deposit is captured by reference so that its id is still available after the transaction
        // ends.
        deposit = CashRegisterController::addTransactionIn(session, depositFor(done), posId);
        return done;
    });
    // Mirroring starts only once the transaction has returned, so a refused transfer never reaches
    // it.
    CashRegisterController::mirrorInBackground(deposit.id, posId);
    return stored;
}

bool TresorController::verifyTresorPassword(qint64 id, const QString& password)
{
    auto connection = getConnection();
    const QueryResult result = connection->execute(QStringLiteral("SELECT password_hash FROM tresors WHERE id = @id"),
                                                   {{QStringLiteral("id"), id}});
    // An unknown safe and a safe whose hash is empty both give false rather than an error.
    if (result.isEmpty()) return false;
    const QString stored = result.scalar().toString();
    if (stored.isEmpty() || !passwordMatches(stored, password)) return false;
    // A hash without the scheme prefix that still matched is a legacy digest. The old_hash
    // condition leaves the row unchanged if the hash was replaced in the meantime. The update's
    // result is not checked, and the password is accepted either way.
    if (!stored.startsWith(kScheme + QLatin1Char('$'))) {
        // An old unsalted digest: rewritten now, so it is accepted this once.
        connection->execute(QStringLiteral("UPDATE tresors SET password_hash = @new_hash WHERE id = @id "
                                           "AND password_hash = @old_hash"),
                            {{QStringLiteral("new_hash"), hashPassword(password)},
                             {QStringLiteral("id"), id},
                             {QStringLiteral("old_hash"), stored}});
    }
    return true;
}

// Both branches order by date, then by id, newest first, so movements with the same timestamp
// still come out in a fixed order.
QList<TresorTransaction> TresorController::getTresorTransactions(qint64 id, const std::optional<QDate>& day)
{
    auto connection = getConnection();
    if (!day) {
        return movementsOf(connection->execute(
            QStringLiteral("SELECT * FROM tresor_transactions WHERE tresor_id = @tresor_id "
                           "ORDER BY transaction_date DESC, id DESC"),
            {{QStringLiteral("tresor_id"), id}}));
    }
    // A day D is bounded by D 00:00 and D+1 00:00 in local time, sent as ISO text, with the end
    // excluded.
    return movementsOf(connection->execute(
        QStringLiteral("SELECT * FROM tresor_transactions WHERE tresor_id = @tresor_id AND transaction_date >= @start "
                       "AND transaction_date < @end ORDER BY transaction_date DESC, id DESC"),
        {{QStringLiteral("tresor_id"), id},
         {QStringLiteral("start"), isoLocalText(QDateTime(*day, QTime(0, 0)))},
         {QStringLiteral("end"), isoLocalText(QDateTime(day->addDays(1), QTime(0, 0)))}}));
}
