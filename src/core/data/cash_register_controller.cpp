/*
 * Records cash movements per till (pos_id) in cash_register_transactions, each row carrying the
 * running balance_after computed from that till's newest row. Writes run inside a database
 * transaction that first takes a per-till advisory lock, so concurrent writers to one till compute
 * balances one after another, and a closure checks the balance under that same lock. After the
 * transaction returns, the row's hosted copy is started in the background, and a failure there is
 * only logged. Reads take the balance from the newest row by id, before or within a day.
 * ensureSchema runs its column and sequence steps once per database endpoint.
 */
#include "core/data/cash_register_controller.h"

#include "core/database/database_helper.h"
#include "core/services/online_sync/supabase_crud_mirror.h"

#include <QDebug>
#include <QMutex>
#include <cmath>
#include <stdexcept>

namespace {

void console(const QString& line)
{
    qDebug().noquote() << line;
}

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// Rethrows as runtime_error with the prefix added to the original message; being noreturn, the
// catch blocks that call it need no return value after it.
[[noreturn]] void fail(const QString& prefix, const std::exception& error)
{
    throw std::runtime_error((prefix + errorText(error)).toStdString());
}

// target holds the endpoint for which ensureSchema last ran; the mutex makes callers wait rather
// than repeat the steps.
struct SchemaMemo
{
    QMutex mutex;
    QString target;
};

SchemaMemo& schemaMemo()
{
    static SchemaMemo memo;
    return memo;
}

// A day is the half-open range from its midnight up to, but not including, the next midnight, so a
// row stamped exactly at midnight belongs to the later day.
QDateTime startOf(const QDate& day) { return QDateTime(day, QTime(0, 0)); }
QDateTime endOf(const QDate& day) { return QDateTime(day.addDays(1), QTime(0, 0)); }

const QString kColumns = QStringLiteral(
    "id, user_id, transaction_type, amount, balance_after, reason, transaction_date, description, depense_id");

// Columns are read by position and must follow kColumns; a null transaction_date gives an invalid
// QDateTime and a null depense_id leaves depenseId unset.
CashMovement fromRow(const PgRow& row)
{
    CashMovement t;
    t.id = row.text(0).toLongLong();
    t.userId = row.text(1).toLongLong();
    t.transactionType = row.text(2);
    t.amount = row.text(3).toDouble();
    t.balanceAfter = row.text(4).toDouble();
    t.reason = row.optionalText(5);
    t.transactionDate = row.dateTime(6).value_or(QDateTime());
    t.description = row.optionalText(7);
    if (!row.isNull(8)) t.depenseId = row.integer(8);
    return t;
}

double balanceOf(const QueryResult& result)
{
    // No row gives 0, so a till with no history starts from a zero balance.
    return result.isEmpty() ? 0.0 : result.scalar().toString().toDouble();
}

// The balance of the till's last row; run under the till's lock.
double lastBalance(PgConnection& session, qint64 posId)
{
    // Ordered by id, not by date, so the most recently inserted row supplies the balance even when
    // its transaction_date is earlier than another row's.
    return balanceOf(session.execute(
        QStringLiteral("SELECT balance_after FROM cash_register_transactions WHERE pos_id = @pos_id "
                       "ORDER BY id DESC LIMIT 1"),
        {{QStringLiteral("pos_id"), posId}}));
}

void lockTill(PgConnection& session, qint64 posId)
{
    // A transaction-level advisory lock keyed by the lock class and the till id; it is released
    // when the transaction ends, and other sessions locking the same till wait until then.
    session.execute(QStringLiteral("SELECT pg_advisory_xact_lock(@lock_class, @pos_id::int)"),
                    {{QStringLiteral("lock_class"), CashRegisterController::kTillLockClass},
                     {QStringLiteral("pos_id"), posId}});
}

}  // namespace

std::shared_ptr<PgConnection> CashRegisterController::getConnection()
{
    auto connection = DatabaseHelper::getConnection();
    // Throws when the helper gives no connection or a closed one, so callers can use the result
    // directly.
    if (!connection || !connection->isOpen()) throw std::runtime_error("Failed to establish database connection");
    return connection;
}

void CashRegisterController::ensureSchema()
{
    // Each step's failure is only logged and the memo is set anyway, so a failed step is not tried
    // again for that endpoint in this run.
    auto connection = getConnection();
    SchemaMemo& memo = schemaMemo();
    QMutexLocker lock(&memo.mutex);
    const QString target = connection->endpoint();
    if (memo.target == target) return;
    try {
        connection->execute(
            QStringLiteral("ALTER TABLE cash_register_transactions ALTER COLUMN description TYPE TEXT"));
    } catch (const std::exception& error) {
        console(QStringLiteral("Cash ledger column upgrade skipped: ") + errorText(error));
    }
    try {
        // Moves the id sequence to the highest id, marked as used only when rows exist. With a max
        // id of 40 the next id is 41; on an empty table the next id is 1.
        connection->execute(QStringLiteral(
            "SELECT setval(pg_get_serial_sequence('public.cash_register_transactions', 'id'), "
            "GREATEST(COALESCE((SELECT MAX(id) FROM public.cash_register_transactions), 0), 1), "
            "EXISTS (SELECT 1 FROM public.cash_register_transactions LIMIT 1))"));
    } catch (const std::exception& error) {
        console(QStringLiteral("Cash ledger sequence repair skipped: ") + errorText(error));
    }
    memo.target = target;
}

// The type must be listed in cashledger::types(); lengths are QString sizes in UTF-16 units.
// Deposits must be positive and extractions, expenses and closures negative, while any other
// listed type passes with any finite amount, zero included.
void CashRegisterController::validate(const CashTransaction& t)
{
    if (!cashledger::types().contains(t.transactionType))
        throw std::invalid_argument(("Invalid transaction type: " + t.transactionType).toStdString());
    if (t.reason && t.reason->size() > 255) throw std::invalid_argument("Reason exceeds 255 characters");
    if (t.description && t.description->size() > 4000)
        throw std::invalid_argument("Description exceeds 4000 characters");
    if (!std::isfinite(t.amount)) throw std::invalid_argument("Amount must be greater than zero");
    // Deposits put cash in; extractions, expenses and closures take it out.
    const QString& type = t.transactionType;
    if (type == QLatin1String("deposit") && !(t.amount > 0))
        throw std::invalid_argument("Amount must be greater than zero");
    if ((type == QLatin1String("extraction") || type == QLatin1String("expense")
         || type == QLatin1String("closure")) && !(t.amount < 0))
        throw std::invalid_argument("Amount must be greater than zero");
}

// Expects to run inside an open transaction on session. The new balance is the till's last balance
// plus the signed amount: a last balance of 500 and an extraction of -120 store 380.
CashMovement CashRegisterController::addTransactionIn(PgConnection& session, const CashTransaction& transaction,
                                                      qint64 posId, std::optional<qint64> depenseId)
{
    validate(transaction);
    lockTill(session, posId);
    CashMovement stored(transaction.copyWith(lastBalance(session, posId) + transaction.amount), depenseId);
    // An invalid date means "now", and that same time is both stored and returned.
    const QDateTime when = transaction.transactionDate.isValid() ? transaction.transactionDate
                                                                  : QDateTime::currentDateTime();
    stored.transactionDate = when;
    stored.id = session.execute(
        QStringLiteral("INSERT INTO cash_register_transactions (user_id, transaction_type, amount, balance_after, "
                       "reason, transaction_date, description, pos_id, depense_id) VALUES (@user_id, "
                       "@transaction_type, @amount, @balance_after, @reason, @transaction_date, @description, "
                       "@pos_id, @depense_id) RETURNING id"),
        {{QStringLiteral("user_id"), transaction.userId},
         {QStringLiteral("transaction_type"), transaction.transactionType},
         {QStringLiteral("amount"), transaction.amount},
         {QStringLiteral("balance_after"), stored.balanceAfter},
         {QStringLiteral("reason"), transaction.reason ? QVariant(*transaction.reason) : QVariant()},
         {QStringLiteral("transaction_date"), isoLocalText(when)},
         {QStringLiteral("description"), transaction.description ? QVariant(*transaction.description) : QVariant()},
         {QStringLiteral("pos_id"), posId},
         {QStringLiteral("depense_id"), depenseId ? QVariant(*depenseId) : QVariant()}})
        .scalar().toLongLong();
    // Each extraction reason other than "Retour" is remembered once per till, as ON CONFLICT
    // ignores a repeat, and getExtractionReasons later offers these reasons.
    if (transaction.transactionType == QLatin1String("extraction") && transaction.reason
        && *transaction.reason != QLatin1String("Retour")) {
        session.execute(QStringLiteral("INSERT INTO cash_extraction_reasons (reason, pos_id) VALUES (@reason, @pos_id) "
                                       "ON CONFLICT (reason, pos_id) DO NOTHING"),
                        {{QStringLiteral("reason"), *transaction.reason}, {QStringLiteral("pos_id"), posId}});
    }
    return stored;
}

// Swallows every exception so a committed row is still returned to the caller when its hosted copy
// cannot be started.
void CashRegisterController::mirrorInBackground(qint64 id, qint64 posId)
{
    try {
        SupabaseCrudMirror::instance().mirrorLocalRowInBackground(QStringLiteral("cash_register_transactions"), id);
    } catch (const std::exception& error) {
        console(QStringLiteral("Could not start the hosted copy of cash transaction %1 for POS %2: %3")
                    .arg(id).arg(posId).arg(errorText(error)));
    } catch (...) {
        console(QStringLiteral("Could not start the hosted copy of cash transaction %1 for POS %2").arg(id).arg(posId));
    }
}

CashMovement CashRegisterController::addTransaction(const CashTransaction& transaction, qint64 posId)
{
    // Validating before ensureSchema and the connection makes bad input fail without touching the
    // database.
    validate(transaction);
    ensureSchema();
    auto connection = getConnection();
    CashMovement stored;
    try {
        // The lock, balance read and insert share one database transaction; the hosted copy starts
        // only after it returns.
        stored = connection->transaction(
            [&](PgConnection& session) { return addTransactionIn(session, transaction, posId); });
    } catch (const std::exception& error) {
        console(QStringLiteral("Error adding cash transaction for POS %1: %2").arg(posId).arg(errorText(error)));
        fail(QStringLiteral("Failed to add transaction: "), error);
    }
    mirrorInBackground(stored.id, posId);
    return stored;
}

// Takes no lock, so it sees the last committed row; a till without rows reports 0.
double CashRegisterController::getCurrentBalance(qint64 posId)
{
    auto connection = getConnection();
    try {
        return lastBalance(*connection, posId);
    } catch (const std::exception& error) {
        console(QStringLiteral("Error fetching current balance for POS %1: %2").arg(posId).arg(errorText(error)));
        fail(QStringLiteral("Failed to fetch current balance: "), error);
    }
}

// Uses the caller's connection; it gives the balance of the newest row by id stamped before the
// day's midnight, or 0 when there is none.
double CashRegisterController::getMorningBalance(const QDate& day, PgConnection& connection, qint64 posId)
{
    try {
        return balanceOf(connection.execute(
            QStringLiteral("SELECT balance_after FROM cash_register_transactions WHERE pos_id = @pos_id "
                           "AND transaction_date < @start ORDER BY id DESC LIMIT 1"),
            {{QStringLiteral("pos_id"), posId}, {QStringLiteral("start"), isoLocalText(startOf(day))}}));
    } catch (const std::exception& error) {
        console(QStringLiteral("Error fetching morning balance for POS %1: %2").arg(posId).arg(errorText(error)));
        fail(QStringLiteral("Failed to fetch morning balance: "), error);
    }
}

// Only rows within the day count: a day with no movements gives 0, not the balance carried from
// the day before.
double CashRegisterController::getEndOfDayBalance(const QDate& day, PgConnection& connection, qint64 posId)
{
    try {
        return balanceOf(connection.execute(
            QStringLiteral("SELECT balance_after FROM cash_register_transactions WHERE pos_id = @pos_id "
                           "AND transaction_date >= @start AND transaction_date < @end ORDER BY id DESC LIMIT 1"),
            {{QStringLiteral("pos_id"), posId},
             {QStringLiteral("start"), isoLocalText(startOf(day))},
             {QStringLiteral("end"), isoLocalText(endOf(day))}}));
    } catch (const std::exception& error) {
        console(QStringLiteral("Error fetching end-of-day balance for POS %1: %2").arg(posId).arg(errorText(error)));
        fail(QStringLiteral("Failed to fetch end-of-day balance: "), error);
    }
}

QList<CashMovement> CashRegisterController::getDailyTransactions(const QDate& day, qint64 posId)
{
    ensureSchema();
    auto connection = getConnection();
    try {
        // Newest first by date, with id breaking ties between rows stamped at the same time.
        const PgRows rows = connection->query(
            QStringLiteral("SELECT %1 FROM cash_register_transactions WHERE pos_id = @pos_id "
                           "AND transaction_date >= @start AND transaction_date < @end "
                           "ORDER BY transaction_date DESC, id DESC").arg(kColumns),
            {{QStringLiteral("pos_id"), posId},
             {QStringLiteral("start"), isoLocalText(startOf(day))},
             {QStringLiteral("end"), isoLocalText(endOf(day))}});
        QList<CashMovement> out;
        out.reserve(rows.size());
        for (const PgRow& row : rows) out << fromRow(row);
        return out;
    } catch (const std::exception& error) {
        console(QStringLiteral("Error fetching daily transactions for POS %1: %2").arg(posId).arg(errorText(error)));
        fail(QStringLiteral("Failed to fetch daily transactions: "), error);
    }
}

CashMovement CashRegisterController::closeDailyReceipt(qint64 userId, qint64 posId, double amount,
                                                          const std::optional<QString>& description)
{
    CashTransaction closure;
    closure.userId = userId;
    closure.transactionType = QStringLiteral("closure");
    // The amount taken out is negated, so validate accepts only a positive amount; 0 or a negative
    // amount is rejected before any connection is opened.
    closure.amount = -amount;
    closure.transactionDate = QDateTime::currentDateTime();
    closure.description = description;
    validate(closure);
    ensureSchema();
    auto connection = getConnection();
    CashMovement stored;
    try {
        stored = connection->transaction([&](PgConnection& session) {
            // addTransactionIn takes the same lock again, which PostgreSQL allows within one
            // session, stacking the lock until the transaction ends.
            lockTill(session, posId);
            // Checked under the till's lock: the balance cannot move before the row is in.
            if (amount > lastBalance(session, posId))
                throw std::runtime_error("Recette amount exceeds current balance");
            // With a balance of 500, an amount of 600 throws here, while 500 is accepted and
            // leaves a balance of 0.
            return addTransactionIn(session, closure, posId);
        });
    } catch (const std::exception& error) {
        console(QStringLiteral("Error closing daily receipt for POS %1: %2").arg(posId).arg(errorText(error)));
        fail(QStringLiteral("Failed to close daily receipt: "), error);
    }
    mirrorInBackground(stored.id, posId);
    return stored;
}

QStringList CashRegisterController::getExtractionReasons(qint64 posId)
{
    auto connection = getConnection();
    try {
        QStringList out;
        // Most recently created reasons first, with id breaking ties; only the reasons of the
        // given till are returned.
        for (const QVariantMap& row :
             connection->execute(QStringLiteral("SELECT reason FROM cash_extraction_reasons WHERE pos_id = @pos_id "
                                                "ORDER BY created_at DESC, id DESC"),
                                 {{QStringLiteral("pos_id"), posId}}).rows)
            out << row.value(QStringLiteral("reason")).toString();
        return out;
    } catch (const std::exception& error) {
        console(QStringLiteral("Error fetching extraction reasons for POS %1: %2").arg(posId).arg(errorText(error)));
        fail(QStringLiteral("Failed to fetch extraction reasons: "), error);
    }
}
