/*
 * Reads and writes suppliers (`fournisseurs`) and their ledger `fournisseur_transactions`, turning
 * rows into Fournisseur records, SupplierLedgerEntry values or keyed maps. Each call takes a
 * connection through getConnection, runs its SQL and returns, keeping nothing between calls.
 * Writes that change a supplier row or a ledger row then ask SupabaseCrudMirror to copy or delete
 * that row in the background, only after the local statement has returned without throwing.
 * getStatistics, getTransactions, recordPayment and adjustBalance route their failures through
 * fail, which logs one prefixed message and throws another. A balance adjustment locks the
 * supplier row, then writes the ledger row and the balance inside one transaction.
 */
#include "core/data/supplier_controller.h"

#include "core/database/database_helper.h"
#include "core/models/client.h"
#include "core/services/online_sync/supabase_crud_mirror.h"

#include <QDebug>
#include <cmath>
#include <stdexcept>

namespace {

// The twelve columns read by getAllFournisseurs and getFournisseurById; each returned row map is
// handed to Fournisseur::fromMap.
const QString kColumns = QStringLiteral(
    "id, name, email, phone, address, balance, debt, nif, nis, wilaya, postal_code, created_at");

// Logs `console` followed by the error text, then throws a runtime_error made of `prefix` plus the
// same text. An inner "Supplier not found" from adjustBalance therefore reaches the caller as
// "Failed to adjust balance: Supplier not found". Being noreturn lets the catch blocks end without
// a return statement.
[[noreturn]] void fail(const char* console, const char* prefix, const std::exception& error)
{
    const QString text = QString::fromUtf8(error.what());
    qWarning().noquote() << QLatin1String(console) + text;
    throw std::runtime_error((QLatin1String(prefix) + text).toStdString());
}

// Parses through the text form, so a value that arrives as a number and one that arrives as
// numeric text both work: "12.50" gives 12.5, while "abc" throws invalid_argument, which the
// callers turn into their own failure message.
double numberOf(const QVariant& value)
{
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    if (!ok) throw std::invalid_argument(("Not a number: " + value.toString()).toStdString());
    return number;
}

// An unset optional becomes a null QVariant, the same form used below for an absent user id. A set
// but empty string stays an empty text.
QVariant textOrNull(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

// "2024-05-03 14:07:12.345", and "Z" for a UTC value.
QString ledgerDateText(const QVariant& value)
{
    // Only a value whose spec is Qt::UTC gets the Z; local and offset times are written with no
    // zone mark.
    const QDateTime when = value.toDateTime();
    QString text = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (when.timeSpec() == Qt::UTC) text += QLatin1Char('Z');
    return text;
}

}  // namespace

std::shared_ptr<PgConnection> FournisseurController::getConnection()
{
    // Any failure from DatabaseHelper is replaced by one fixed message, so the original error text
    // is not passed on.
    try {
        return DatabaseHelper::getConnection();
    } catch (const std::exception&) {
        throw std::runtime_error("Failed to establish database connection");
    }
}

QList<Fournisseur> FournisseurController::getAllFournisseurs()
{
    const QueryResult result =
        getConnection()->execute(QStringLiteral("SELECT %1 FROM fournisseurs ORDER BY name ASC").arg(kColumns));
    QList<Fournisseur> out;
    out.reserve(result.rows.size());
    for (const QVariantMap& row : result.rows) out << Fournisseur::fromMap(row);
    return out;
}

std::optional<Fournisseur> FournisseurController::getFournisseurById(qint64 id)
{
    // An unknown id gives nullopt rather than an exception, and only the first row is read.
    const QueryResult result = getConnection()->execute(
        QStringLiteral("SELECT %1 FROM fournisseurs WHERE id = @id").arg(kColumns), {{QStringLiteral("id"), id}});
    if (result.isEmpty()) return std::nullopt;
    return Fournisseur::fromMap(result.first());
}

qint64 FournisseurController::addFournisseur(Fournisseur& fournisseur)
{
    QVariantMap params = fournisseur.toMap();
    // The key is dropped because the INSERT leaves id to the database and reads it back through
    // RETURNING.
    params.remove(QStringLiteral("id"));
    // A record without a valid creation time is stamped with the current local time; a valid one
    // is stored as given.
    if (!fournisseur.createdAt.isValid())
        params[QStringLiteral("created_at")] = partyvalues::isoText(QDateTime::currentDateTime());
    // The explicit casts fix the SQL types of the debt and created_at parameters.
    const QueryResult result = getConnection()->execute(
        QStringLiteral("INSERT INTO fournisseurs (name, email, phone, address, balance, debt, nif, nis, wilaya, "
                       "postal_code, created_at) VALUES (@name, @email, @phone, @address, @balance, "
                       "@debt::double precision, @nif, @nis, @wilaya, @postal_code, @created_at::timestamp) "
                       "RETURNING id"),
        params);
    // With no row returned, the id is left as it came in, no mirror is queued, and the caller gets
    // that unchanged id back.
    if (!result.isEmpty()) {
        fournisseur.id = result.scalar().toLongLong();
        SupabaseCrudMirror::instance().mirrorLocalRowInBackground(QStringLiteral("fournisseurs"), fournisseur.id);
    }
    return fournisseur.id;
}

void FournisseurController::updateFournisseur(const Fournisseur& fournisseur)
{
    const QVariantMap all = fournisseur.toMap();
    // Only the contact and tax keys are copied out of toMap, so balance and debt in the record
    // never reach the UPDATE, even if they were changed.
    QVariantMap params;
    for (const char* key : {"id", "name", "email", "phone", "address", "nif", "nis", "wilaya", "postal_code"})
        params.insert(QLatin1String(key), all.value(QLatin1String(key)));
    getConnection()->execute(
        QStringLiteral("UPDATE fournisseurs SET name = @name, email = @email, phone = @phone, address = @address, "
                       "nif = @nif, nis = @nis, wilaya = @wilaya, postal_code = @postal_code WHERE id = @id"),
        params);
    // The mirror is queued whether or not a row matched the id; it is skipped only when execute
    // throws.
    SupabaseCrudMirror::instance().mirrorLocalRowInBackground(QStringLiteral("fournisseurs"), fournisseur.id);
}

void FournisseurController::deleteFournisseur(qint64 id)
{
    getConnection()->execute(QStringLiteral("DELETE FROM fournisseurs WHERE id = @id"), {{QStringLiteral("id"), id}});
    // The remote delete is queued only after the local DELETE returned. A DELETE that throws stops
    // before this line and leaves the remote row alone.
    SupabaseCrudMirror::instance().deleteRemoteRowInBackground(QStringLiteral("fournisseurs"), id);
}

QVariantMap FournisseurController::getStatistics(qint64 fournisseurId)
{
    // The connection is taken outside the try, so its own fixed failure message is not reworded by
    // fail.
    auto connection = getConnection();
    try {
        PgRows rows = connection->query(QStringLiteral("SELECT * FROM get_fournisseur_statistics(@fournisseur_id)"),
                                        {{QStringLiteral("fournisseur_id"), fournisseurId}});
        // These defaults are what a caller gets when the database function returns no row.
        QVariantMap stats{{QStringLiteral("total_purchases"), 0.0},   {QStringLiteral("total_payments"), 0.0},
                          {QStringLiteral("total_adjustments"), 0.0}, {QStringLiteral("transaction_count"), 0},
                          {QStringLiteral("last_transaction_date"), QVariant()},
                          {QStringLiteral("current_balance"), 0.0},   {QStringLiteral("current_debt"), 0.0},
                          {QStringLiteral("payment_rate"), 0.0}};
        if (rows.size() == 0) return stats;
        const PgRow row = rows.row(0);
        // Reads a column by position through its text. A null figure throws, so a partial row
        // never yields a half-filled map.
        auto number = [&](int column) {
            if (row.isNull(column)) throw std::invalid_argument("A figure of the statistics is null");
            return numberOf(row.text(column));
        };
        stats[QStringLiteral("total_purchases")] = number(0);
        stats[QStringLiteral("total_payments")] = number(1);
        stats[QStringLiteral("total_adjustments")] = number(2);
        // The count comes through numberOf as a double and is narrowed to qint64: 12.0 becomes 12.
        stats[QStringLiteral("transaction_count")] = qint64(number(3));
        // Only the last date may be null; it stays a null QVariant instead of an invalid
        // QDateTime.
        stats[QStringLiteral("last_transaction_date")] =
            row.isNull(4) ? QVariant() : QVariant(row.dateTime(4).value_or(QDateTime()));
        stats[QStringLiteral("current_balance")] = number(5);
        stats[QStringLiteral("current_debt")] = number(6);
        stats[QStringLiteral("payment_rate")] = number(7);
        return stats;
    } catch (const std::exception& error) {
        fail("Error fetching statistics: ", "Failed to fetch statistics: ", error);
    }
}

QList<QVariantMap> FournisseurController::getTransactions(qint64 fournisseurId)
{
    auto connection = getConnection();
    try {
        // Reads at most 100 rows that are not cancelled, newest first, with the id breaking ties
        // between rows of the same time.
        const QueryResult result = connection->execute(
            QStringLiteral("SELECT id, type, amount, signed_amount, payment_method, check_number, bank_reference, "
                           "note, reference_document_id, created_at, is_cancelled, created_by "
                           "FROM fournisseur_transactions WHERE fournisseur_id = @fournisseur_id "
                           "AND is_cancelled = FALSE ORDER BY created_at DESC, id DESC LIMIT 100"),
            {{QStringLiteral("fournisseur_id"), fournisseurId}});
        QList<QVariantMap> out;
        for (const QVariantMap& row : result.rows) {
            // Non-null values are turned into text, and nulls stay null, so a caller can tell an
            // absent check number from an empty one.
            auto text = [&](const char* key) {
                const QVariant v = row.value(QLatin1String(key));
                return v.isNull() ? QVariant() : QVariant(v.toString());
            };
            const QVariant cancelled = row.value(QStringLiteral("is_cancelled"));
            // is_cancelled must come back as a real boolean; anything else aborts the whole list
            // through fail. Because of the WHERE filter, every entry produced carries false.
            if (cancelled.typeId() != QMetaType::Bool) throw std::invalid_argument("is_cancelled is not a boolean");
            const QVariant amount = row.value(QStringLiteral("amount"));
            // A null amount aborts the list, while a null signed_amount is kept as null.
            if (amount.isNull()) throw std::invalid_argument("A ledger amount is null");
            const QVariant signedAmount = row.value(QStringLiteral("signed_amount"));
            out << QVariantMap{{QStringLiteral("id"), row.value(QStringLiteral("id"))},
                               {QStringLiteral("type"), row.value(QStringLiteral("type")).toString()},
                               {QStringLiteral("amount"), numberOf(amount)},
                               {QStringLiteral("signed_amount"),
                                signedAmount.isNull() ? QVariant() : QVariant(numberOf(signedAmount))},
                               {QStringLiteral("payment_method"), text("payment_method")},
                               {QStringLiteral("check_number"), text("check_number")},
                               {QStringLiteral("bank_reference"), text("bank_reference")},
                               {QStringLiteral("note"), text("note")},
                               {QStringLiteral("document_id"), row.value(QStringLiteral("reference_document_id"))},
                               {QStringLiteral("date"), ledgerDateText(row.value(QStringLiteral("created_at")))},
                               {QStringLiteral("is_cancelled"), cancelled.toBool()},
                               {QStringLiteral("created_by"), row.value(QStringLiteral("created_by"))}};
        }
        return out;
    } catch (const std::exception& error) {
        fail("Error fetching transactions: ", "Failed to fetch transactions: ", error);
    }
}

// Errors here reach the caller unwrapped. In the SQL, a payment of 500 yields debtChange -500 and
// balanceChange +500. An adjustment uses its signed amount, or its size when no signed amount was
// stored. Any other ledger type changes neither figure. Purchases are the `achat` transactions of
// this supplier.
QList<SupplierLedgerEntry> FournisseurController::getLedger(qint64 fournisseurId, int limit)
{
    // A purchase raises the debt by what is left to pay and the balance by
    // what was paid; the ledger rows carry their own effect.
    PgRows rows = getConnection()->query(
        QStringLiteral(
            "SELECT kind, ledger.id, at, amount, debt_change, balance_change, payment_method, note, user_id,"
            "       u.username FROM ("
            " SELECT 'purchase'::text AS kind, t.id::bigint AS id, t.date_time AS at, t.total_amount AS amount,"
            "        t.debt AS debt_change, t.amount_paid AS balance_change, t.payment_method,"
            "        t.service_notes AS note, NULL::bigint AS user_id"
            "   FROM transactions t WHERE t.fournisseur_id = @id AND t.transaction_type = 'achat'"
            " UNION ALL"
            " SELECT l.type, l.id::bigint, l.created_at, l.amount,"
            "        CASE WHEN l.type = 'payment' THEN -l.amount ELSE 0 END,"
            "        CASE WHEN l.type = 'payment' THEN l.amount"
            "             WHEN l.type = 'adjustment' THEN COALESCE(l.signed_amount, l.amount) ELSE 0 END,"
            "        l.payment_method, l.note, l.created_by::bigint"
            "   FROM fournisseur_transactions l WHERE l.fournisseur_id = @id AND NOT l.is_cancelled"
            ") ledger LEFT JOIN utilisateurs u ON u.id = ledger.user_id"
            " ORDER BY at DESC, ledger.id DESC LIMIT @limit"),
        {{QStringLiteral("id"), fournisseurId}, {QStringLiteral("limit"), limit}});
    QList<SupplierLedgerEntry> out;
    out.reserve(rows.size());
    // Columns are read by position in the SELECT's order. A row with no user leaves userId unset,
    // and through the LEFT JOIN it leaves userName unset too.
    for (int n = 0; n < rows.size(); ++n) {
        const PgRow row = rows.row(n);
        SupplierLedgerEntry e;
        e.kind = row.text(0);
        e.id = row.integer(1);
        e.date = row.dateTime(2).value_or(QDateTime());
        e.amount = row.text(3).toDouble();
        e.debtChange = row.text(4).toDouble();
        e.balanceChange = row.text(5).toDouble();
        e.paymentMethod = row.optionalText(6);
        e.note = row.optionalText(7);
        if (!row.isNull(8)) e.userId = row.integer(8);
        e.userName = row.optionalText(9);
        out << e;
    }
    return out;
}

qint64 FournisseurController::recordPayment(qint64 fournisseurId, double amount, const QString& paymentMethod,
                                            const std::optional<QString>& note,
                                            const std::optional<QString>& checkNumber,
                                            const std::optional<QString>& bankReference, std::optional<qint64> userId)
{
    // The negated test also rejects NaN, which fails every comparison, so nothing is sent to the
    // database in that case.
    if (!(amount > 0)) throw std::invalid_argument("Failed to record payment: the amount must be greater than 0");
    auto connection = getConnection();
    qint64 id = 0;
    try {
        // The database function does the writing; its single returned value is the new ledger
        // row's id.
        const QueryResult result = connection->execute(
            QStringLiteral("SELECT record_fournisseur_payment(@fournisseur_id, @amount, @payment_method, @note, "
                           "@user_id::integer, @check_number, @bank_reference)"),
            {{QStringLiteral("fournisseur_id"), fournisseurId},
             {QStringLiteral("amount"), amount},
             {QStringLiteral("payment_method"), paymentMethod},
             {QStringLiteral("note"), textOrNull(note)},
             {QStringLiteral("user_id"), userId ? QVariant(*userId) : QVariant()},
             {QStringLiteral("check_number"), textOrNull(checkNumber)},
             {QStringLiteral("bank_reference"), textOrNull(bankReference)}});
        // An empty result, a null value and text that is not an integer all count as failure, and
        // each comes out as "Failed to record payment: ...".
        if (result.isEmpty() || result.scalar().isNull()) throw std::runtime_error("No ledger row was returned");
        bool ok = false;
        id = result.scalar().toString().toLongLong(&ok);
        if (!ok) throw std::runtime_error("The ledger id is not an integer");
    } catch (const std::exception& error) {
        fail("Error recording payment: ", "Failed to record payment: ", error);
    }
    // The mirrors run only after success, since fail always throws. Both the supplier row and the
    // new ledger row are queued for copying.
    SupabaseCrudMirror::instance().mirrorLocalRowInBackground(QStringLiteral("fournisseurs"), fournisseurId);
    SupabaseCrudMirror::instance().mirrorLocalRowInBackground(QStringLiteral("fournisseur_transactions"), id);
    return id;
}

qint64 FournisseurController::adjustBalance(qint64 fournisseurId, const QString& reason, double adjustment,
                                            std::optional<qint64> userId)
{
    // The reason is trimmed both for this check and when it is stored, so "  " is refused and "
    // late fee " is saved as "late fee".
    if (reason.trimmed().isEmpty()) throw std::invalid_argument("Failed to adjust balance: a reason is required");
    // The abs > 0 test rejects 0, -0 and NaN, and isfinite rejects the infinities; a value of -250
    // passes.
    if (!(std::abs(adjustment) > 0) || !std::isfinite(adjustment))
        throw std::invalid_argument("Failed to adjust balance: the amount must not be 0");
    auto connection = getConnection();
    try {
        // The FOR UPDATE lock on the supplier row makes a concurrent adjustment of the same
        // supplier wait until this transaction ends. The ledger row and the balance change are
        // then written together.
        return connection->transaction([&](PgConnection& session) -> qint64 {
            const QVariantMap key{{QStringLiteral("id"), fournisseurId}};
            const QueryResult locked = session.execute(
                QStringLiteral("SELECT id FROM fournisseurs WHERE id = @id FOR UPDATE"), key);
            // An unknown id throws inside the transaction, so nothing is written.
            if (locked.isEmpty()) throw std::runtime_error("Supplier not found");
            // The ledger keeps the size in amount and the sign in signed_amount: -250 is stored as
            // 250 and -250, and getLedger's COALESCE reads it back as -250.
            const QueryResult inserted = session.execute(
                QStringLiteral("INSERT INTO fournisseur_transactions (fournisseur_id, type, amount, signed_amount, "
                               "note, created_by) VALUES (@fournisseur_id, 'adjustment', @amount, @signed_amount, "
                               "@note, @user_id::integer) RETURNING id"),
                {{QStringLiteral("fournisseur_id"), fournisseurId},
                 {QStringLiteral("amount"), std::abs(adjustment) + 0.0},
                 {QStringLiteral("signed_amount"), adjustment},
                 {QStringLiteral("note"), reason.trimmed()},
                 {QStringLiteral("user_id"), userId ? QVariant(*userId) : QVariant()}});
            session.execute(QStringLiteral("UPDATE fournisseurs SET balance = balance + @adjustment WHERE id = @id"),
                            {{QStringLiteral("adjustment"), adjustment}, {QStringLiteral("id"), fournisseurId}});
            // The new id is read back through its text form.
            return inserted.scalar().toString().toLongLong();
        });
    } catch (const std::exception& error) {
        fail("Error adjusting balance: ", "Failed to adjust balance: ", error);
    }
}
