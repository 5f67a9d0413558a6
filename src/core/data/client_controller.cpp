/*
 * Reads and writes client rows on the calling thread's connection from DatabaseHelper, turning
 * each result row into a Client through Client::fromMap over one shared column list. After a local
 * write, a background mirror of that row (a copy, or a remote delete) is started and not awaited.
 * Deletion runs inside one database transaction: it locks the row, refuses while money remains,
 * detaches the sales and appointments that point at the client, then deletes. Spending figures are
 * computed entirely in SQL and copied into plain maps with fixed value types.
 */
#include "core/data/client_controller.h"

#include "core/database/database_helper.h"
#include "core/services/online_sync/supabase_crud_mirror.h"

#include <cmath>

namespace {

// Amounts below a hundredth of a dinar are rounding left-overs, not money.
bool isZeroAmount(double amount)
{
    // With this bound, 0.004 counts as zero and 0.005 does not, so a debt of 0.004 left by
    // floating-point sums does not block a deletion.
    return std::abs(amount) < 0.005;
}

// Rows are converted in the order the SQL returned them, so each query's ORDER BY is what callers
// see.
QList<Client> clientsOf(const QueryResult& result)
{
    QList<Client> clients;
    clients.reserve(result.rows.size());
    for (const QVariantMap& row : result.rows) clients << Client::fromMap(row);
    return clients;
}

// The backslash is escaped first so the backslashes added for % and _ are not doubled; with
// ILIKE's default backslash escape, "10%_a" becomes "%10\%\_a%" and matches those characters
// literally. A blank text gives "%%", which matches any non-null value.
QString likePattern(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

}  // namespace

ClientDeletionRefused::ClientDeletionRefused(qint64 clientId, double debt, double prepaidBalance)
    : std::runtime_error(QStringLiteral("Client %1 cannot be deleted: debt %2, prepaid balance %3")
                             .arg(clientId)
                             .arg(debt, 0, 'f', 2)
                             .arg(prepaidBalance, 0, 'f', 2)
                             .toStdString()),
      clientId_(clientId),
      debt_(debt),
      prepaidBalance_(prepaidBalance)
{
}

std::shared_ptr<PgConnection> ClientController::getConnection()
{
    return DatabaseHelper::getConnection();
}

QString ClientController::selectColumns()
{
    // Shared by the SELECTs in this file so that Client::fromMap always receives the same keys.
    return QStringLiteral(
        "id, name, email, phone, address, tag, discount, is_percentage_discount, balance, debt, prepaid_balance, "
        "created_at");
}

QList<Client> ClientController::getAllClients()
{
    return clientsOf(getConnection()->execute(
        QStringLiteral("SELECT %1 FROM clients ORDER BY name ASC").arg(selectColumns())));
}

QList<Client> ClientController::searchClients(const QString& query, int limit)
{
    const QString text = query.trimmed();
    // The id is compared as exact trimmed text, so " 42 " finds client 42 even when no name, phone
    // or tag contains 42. A limit of 0 or less binds NULL, and PostgreSQL treats LIMIT NULL as no
    // limit.
    QVariantMap params{{QStringLiteral("pattern"), likePattern(text)},
                       {QStringLiteral("id_text"), text},
                       {QStringLiteral("limit"), limit > 0 ? QVariant(limit) : QVariant()}};
    return clientsOf(getConnection()->execute(
        QStringLiteral("SELECT %1 FROM clients "
                       "WHERE name ILIKE @pattern OR phone ILIKE @pattern OR tag ILIKE @pattern "
                       "OR id::text = @id_text "
                       "ORDER BY name ASC, id ASC LIMIT @limit::integer")
            .arg(selectColumns()),
        params));
}

std::optional<Client> ClientController::getClientById(qint64 id)
{
    const QueryResult result = getConnection()->execute(
        QStringLiteral("SELECT %1 FROM clients WHERE id = @id").arg(selectColumns()), {{QStringLiteral("id"), id}});
    // An unknown id yields an empty optional rather than an exception.
    if (result.isEmpty()) return std::nullopt;
    return Client::fromMap(result.first());
}

qint64 ClientController::addClient(Client& client)
{
    // The id is dropped because the database generates it; an invalid createdAt is replaced by the
    // current time, sent as ISO text and cast to timestamp in the SQL.
    QVariantMap params = client.toMap();
    params.remove(QStringLiteral("id"));
    if (!client.createdAt.isValid()) params[QStringLiteral("created_at")] = partyvalues::isoText(QDateTime::currentDateTime());
    const QueryResult result = getConnection()->execute(
        QStringLiteral("INSERT INTO clients (name, email, phone, address, tag, discount, is_percentage_discount, "
                       "balance, debt, prepaid_balance, created_at) VALUES (@name, @email, @phone, @address, @tag, "
                       "@discount, @is_percentage_discount, @balance, @debt, @prepaid_balance, "
                       "@created_at::timestamp) RETURNING id"),
        params);
    // Without a returned row, client.id is left unchanged and returned, and no mirror is started.
    if (!result.isEmpty()) {
        client.id = result.scalar().toLongLong();
        SupabaseCrudMirror::instance().mirrorLocalRowInBackground(QStringLiteral("clients"), client.id);
    }
    return client.id;
}

void ClientController::updateClient(const Client& client)
{
    const QVariantMap all = client.toMap();
    // Only the keys used by the UPDATE are bound, so the money values carried by toMap never reach
    // the statement. The mirror below starts even when no row has this id.
    QVariantMap params;
    for (const char* key : {"id", "name", "email", "phone", "address", "tag", "discount", "is_percentage_discount"})
        params.insert(QLatin1String(key), all.value(QLatin1String(key)));
    getConnection()->execute(
        QStringLiteral("UPDATE clients SET name = @name, email = @email, phone = @phone, address = @address, "
                       "tag = @tag, discount = @discount, is_percentage_discount = @is_percentage_discount "
                       "WHERE id = @id"),
        params);
    SupabaseCrudMirror::instance().mirrorLocalRowInBackground(QStringLiteral("clients"), client.id);
}

void ClientController::deleteClient(qint64 id)
{
    const QVariantMap params{{QStringLiteral("id"), id}};
    // A refusal is thrown before any UPDATE runs, so a refused deletion changes no row.
    getConnection()->transaction([&](PgConnection& session) {
        // The row is locked first, so a payment cannot land between the check
        // and the deletion.
        const QueryResult owed = session.execute(
            QStringLiteral("SELECT debt, COALESCE(prepaid_balance, 0) AS prepaid FROM clients WHERE id = @id FOR UPDATE"),
            params);
        // An unknown id finds no row, passes the check, and the statements below match nothing,
        // although the remote delete is still started.
        if (!owed.isEmpty()) {
            const double debt = owed.first().value(QStringLiteral("debt")).toDouble();
            const double prepaid = owed.first().value(QStringLiteral("prepaid")).toDouble();
            // For example, debt 12.5 and prepaid 0 throw with the message "debt 12.50, prepaid
            // balance 0.00".
            if (!isZeroAmount(debt) || !isZeroAmount(prepaid)) throw ClientDeletionRefused(id, debt, prepaid);
        }
        // Sales keep their rows with a null client, so they drop out of getClientSpending, which
        // joins on clients.
        session.execute(QStringLiteral("UPDATE transactions SET client_id = NULL WHERE client_id = @id"), params);
        // The appointment tables come with the service schema, set up at start-up.
        if (session.execute(QStringLiteral("SELECT to_regclass('service_appointments') IS NOT NULL")).scalar().toBool())
            session.execute(QStringLiteral("UPDATE service_appointments SET client_id = NULL WHERE client_id = @id"),
                            params);
        session.execute(QStringLiteral("DELETE FROM clients WHERE id = @id"), params);
    });
    // This is reached only when the transaction lambda returned without throwing.
    SupabaseCrudMirror::instance().deleteRemoteRowInBackground(QStringLiteral("clients"), id);
}

QList<QVariantMap> ClientController::getClientSpending(const QDateTime& start, const QDateTime& end)
{
    // Both bounds are sent as millisecond ISO text and compared inclusively. Within the window,
    // clients at 300 from 3 sales and 100 from 1 sale give averages 100 and 100 and contributions
    // 75 and 25, because SUM(...) OVER () adds up every grouped row.
    const QueryResult result = getConnection()->execute(
        QStringLiteral("WITH spent AS ("
                       " SELECT t.client_id, c.name, COALESCE(SUM(t.total_amount), 0)::float8 AS total_spent,"
                       "        COUNT(*)::bigint AS transaction_count"
                       "   FROM transactions t JOIN clients c ON c.id = t.client_id"
                       "  WHERE t.transaction_type IN %1"
                       "    AND t.date_time >= @start::timestamp AND t.date_time <= @end::timestamp"
                       "  GROUP BY t.client_id, c.name)"
                       " SELECT client_id, name, total_spent, transaction_count,"
                       "        CASE WHEN transaction_count > 0 THEN total_spent / transaction_count ELSE 0 END"
                       "            AS average_order_value,"
                       "        CASE WHEN SUM(total_spent) OVER () > 0"
                       "             THEN total_spent / SUM(total_spent) OVER () * 100 ELSE 0 END"
                       "            AS contribution_percentage"
                       "   FROM spent ORDER BY total_spent DESC, client_id ASC")
            .arg(QLatin1String(saletypes::kSqlList)),
        {{QStringLiteral("start"), start.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))},
         {QStringLiteral("end"), end.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))}});
    QList<QVariantMap> out;
    out.reserve(result.rows.size());
    // Each value is converted to a fixed type (qint64, QString or double), so callers do not
    // depend on the types the driver returns.
    for (const QVariantMap& row : result.rows) {
        QVariantMap figures;
        figures.insert(QStringLiteral("client_id"), row.value(QStringLiteral("client_id")).toLongLong());
        figures.insert(QStringLiteral("name"), row.value(QStringLiteral("name")).toString());
        figures.insert(QStringLiteral("total_spent"), row.value(QStringLiteral("total_spent")).toDouble());
        figures.insert(QStringLiteral("transaction_count"), row.value(QStringLiteral("transaction_count")).toLongLong());
        figures.insert(QStringLiteral("average_order_value"), row.value(QStringLiteral("average_order_value")).toDouble());
        figures.insert(QStringLiteral("contribution_percentage"),
                       row.value(QStringLiteral("contribution_percentage")).toDouble());
        out << figures;
    }
    return out;
}
