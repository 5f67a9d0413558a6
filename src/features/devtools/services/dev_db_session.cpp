/*
 * Wraps one PostgreSQL connection for the developer tools: it runs typed SQL, reads the schema,
 * and turns tables into JSON and back. Every public method takes the connection's mutex for the
 * whole exchange with libpq, so calls from different threads run one at a time. Rows go out
 * through jsonValue, which maps each column's text to a JSON value by its type code. They come
 * back through parameter, which turns the JSON values into text parameters. Closing rolls back any
 * open transaction, then drops the connection, after which run and exec report a closed session.
 */
#include "features/devtools/services/dev_db_session.h"

#include "core/database/database_helper.h"
#include "core/database/pg_connection.h"
#include "core/database/sql_error.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutexLocker>
#include <cmath>
#include <libpq-fe.h>
#include <stdexcept>

namespace {

// A result of libpq, freed on every way out.
struct Result
{
    PGresult* r = nullptr;
    // Copying is deleted so that each PGresult is cleared exactly once, by the one Result that
    // holds it.
    ~Result() { if (r) PQclear(r); }
    Result() = default;
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
};

// Runs one statement with untyped text parameters (the server takes each
// parameter's type from where it goes). Throws SqlError on failure.
void exec(PGconn* conn, const QString& sql, const QList<std::optional<QByteArray>>& params, Result& out)
{
    if (!conn) throw SqlError(QStringLiteral("The developer session is closed."));
    QVector<const char*> values;
    // A null pointer in the values array is how libpq sends SQL NULL, so a std::nullopt parameter
    // becomes NULL. Each pointer points into a QByteArray in params, which outlives the call.
    for (const auto& p : params) values << (p ? p->constData() : nullptr);
    out.r = PQexecParams(conn, sql.toUtf8().constData(), int(params.size()), nullptr,
                         values.isEmpty() ? nullptr : values.constData(), nullptr, nullptr, 0);
    // A null result means libpq could not even build one, so it counts as a fatal error and the
    // connection's own message is used.
    const ExecStatusType status = out.r ? PQresultStatus(out.r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const QString message = QString::fromUtf8(out.r ? PQresultErrorMessage(out.r) : PQerrorMessage(conn)).trimmed();
        throw SqlError(message.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : message);
    }
}

void command(PGconn* conn, const QString& sql)
{
    Result r;
    exec(conn, sql, {}, r);
}

// Only called on a row and column that exist in r; the value's length comes from PQgetlength, so
// embedded bytes are kept whole.
QJsonValue jsonValue(const PGresult* r, int row, int column)
{
    if (PQgetisnull(r, row, column)) return QJsonValue::Null;
    const QByteArray text(PQgetvalue(r, row, column), PQgetlength(r, row, column));
    switch (PQftype(r, column)) {
    case 16:  // bool
        return text == "t";
    // Values up to 2^53 in size fit a double exactly. For example, 9007199254740993 is one past
    // that, so it stays a string and loses no digits.
    case 20: case 21: case 23: {  // integers: numbers while a double holds them exactly
        const qint64 v = text.toLongLong();
        if (std::llabs(v) <= (1LL << 53)) return double(v);
        return QString::fromLatin1(text);
    }
    // The text is parsed as a double. Non-finite results stay as their text, since JSON has no
    // number for them.
    case 700: case 701: {
        const double v = text.toDouble();
        if (std::isfinite(v)) return v;
        return QString::fromLatin1(text);
    }
    case 114: case 3802: {  // json, jsonb
        // Wrapping the text in brackets lets scalar JSON such as 5 or "x" parse too, because
        // QJsonDocument only accepts an array or object at the top. Unparsable text falls back to
        // a plain string.
        const QJsonDocument nested = QJsonDocument::fromJson("[" + text + "]");
        if (nested.isArray() && !nested.array().isEmpty()) return nested.array().first();
        return QString::fromUtf8(text);
    }
    default:
        // The server's own text form, which it accepts back as input:
        // ISO dates and times, "\x..." for bytes, exact decimals as digits.
        return QString::fromUtf8(text);
    }
}

// Turns a JSON value into the text form of a parameter for exec; the server infers the type from
// the column it goes into.
std::optional<QByteArray> parameter(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::Bool:
        return QByteArray(value.toBool() ? "true" : "false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers within 2^53 are written without a fraction, so 3.0 becomes "3", which
        // integer columns accept. Other values keep 17 significant digits so the double
        // round-trips, and 0.1 becomes "0.10000000000000001".
        if (std::floor(d) == d && std::fabs(d) <= double(1LL << 53)) return QByteArray::number(qint64(d));
        return QByteArray::number(d, 'g', 17);
    }
    case QJsonValue::String:
        return value.toString().toUtf8();
    case QJsonValue::Array:
        // Arrays and objects go as compact JSON text, the form a json or jsonb column reads back.
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    case QJsonValue::Object:
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<DevDbSession> DevDbSession::open()
{
    return std::make_shared<DevDbSession>(
        PgConnection::open(DatabaseHelper::paramsFrom(DatabaseHelper::getConnectionSettings())));
}

DevDbSession::DevDbSession(std::shared_ptr<PgConnection> connection) : connection_(std::move(connection)) {}

DevDbSession::~DevDbSession()
{
    close();
}

void DevDbSession::close()
{
    // Being closed already, whether by an earlier close or by the destructor after close, is a
    // no-op.
    if (!connection_) return;
    QMutexLocker lock(&connection_->mutex());
    // Whatever a typed statement left open is undone, not committed.
    if (PGconn* conn = connection_->handle(); conn && PQtransactionStatus(conn) != PQTRANS_IDLE) {
        PGresult* r = PQexec(conn, "ROLLBACK");
        if (r) PQclear(r);
    }
    connection_->close();
    // The mutex belongs to the connection, so it is released before the last reference to the
    // connection may destroy it.
    lock.unlock();
    connection_.reset();
}

QString DevDbSession::quoteIdentifier(const QString& name)
{
    // Embedded quotes are doubled, so a"b becomes "a""b", and any name is read as one identifier.
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString DevDbSession::backupFileName(const QDateTime& now)
{
    QString stamp = now.toString(Qt::ISODateWithMs);
    // Everything from the first dot on, the milliseconds included, is dropped. Colons become
    // dashes so the name is valid on file systems that forbid them: hh:mm:ss turns into hh-mm-ss.
    stamp = stamp.left(stamp.indexOf(QLatin1Char('.')) < 0 ? stamp.size() : stamp.indexOf(QLatin1Char('.')));
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    return QStringLiteral("quillmark_tables_") + stamp + QStringLiteral(".json");
}

// Unlike the other methods, run never throws: a closed session or a failing statement comes back
// as out.error with no rows.
SqlRunResult DevDbSession::run(const QString& sql)
{
    SqlRunResult out;
    try {
        if (!connection_) throw SqlError(QStringLiteral("The developer session is closed."));
        QMutexLocker lock(&connection_->mutex());
        Result r;
        exec(connection_->handle(), sql, {}, r);
        const int rows = PQntuples(r.r);
        const int columns = PQnfields(r.r);
        // Only a result that has rows fills the grid. A SELECT that matches nothing reports the
        // same message as a command.
        if (PQresultStatus(r.r) == PGRES_TUPLES_OK && rows > 0) {
            // Headers are numbered col1, col2 and so on, and every non-null value is shown as its
            // raw text.
            for (int c = 0; c < columns; ++c) out.headers << QStringLiteral("col") + QString::number(c + 1);
            for (int i = 0; i < rows; ++i) {
                QList<QVariant> row;
                for (int c = 0; c < columns; ++c)
                    row << (PQgetisnull(r.r, i, c) ? QVariant() : QVariant(QString::fromUtf8(PQgetvalue(r.r, i, c))));
                out.rows << row;
            }
            out.message = QString::number(rows) + QStringLiteral(" row(s) returned.");
        } else {
            out.message = QStringLiteral("Query executed successfully. No rows returned.");
        }
    } catch (const std::exception& error) {
        out.error = QString::fromUtf8(error.what());
    }
    return out;
}

QStringList DevDbSession::tables()
{
    QMutexLocker lock(&connection_->mutex());
    Result r;
    exec(connection_->handle(),
         QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' AND "
                        "table_type = 'BASE TABLE' ORDER BY table_name"),
         {}, r);
    QStringList names;
    for (int i = 0; i < PQntuples(r.r); ++i) names << QString::fromUtf8(PQgetvalue(r.r, i, 0));
    return names;
}

QJsonDocument DevDbSession::backupTables(const QStringList& tables)
{
    QMutexLocker lock(&connection_->mutex());
    PGconn* conn = connection_->handle();
    QJsonObject data;
    for (const QString& table : tables) {
        Result rows;
        // The rows and the column names come from two queries. They are paired by position, and
        // the loop below stops at the shorter of the two.
        exec(conn, QStringLiteral("SELECT * FROM ") + quoteIdentifier(table), {}, rows);
        Result names;
        exec(conn,
             QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema='public' AND "
                            "table_name=$1 ORDER BY ordinal_position"),
             {table.toUtf8()}, names);
        QStringList columns;
        for (int i = 0; i < PQntuples(names.r); ++i) columns << QString::fromUtf8(PQgetvalue(names.r, i, 0));
        QJsonArray list;
        for (int i = 0; i < PQntuples(rows.r); ++i) {
            QJsonObject object;
            for (int c = 0; c < PQnfields(rows.r) && c < columns.size(); ++c)
                object.insert(columns.at(c), jsonValue(rows.r, i, c));
            list.append(object);
        }
        data.insert(table, list);
    }
    // The meta block lists the tables that were asked for, in the given order; data holds one
    // array of row objects per table.
    QJsonObject meta{{QStringLiteral("tool"), QStringLiteral("Quillmark DevDbManager")},
                     {QStringLiteral("exportedAt"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs)},
                     {QStringLiteral("tables"), QJsonArray::fromStringList(tables)}};
    return QJsonDocument(QJsonObject{{QStringLiteral("meta"), meta}, {QStringLiteral("data"), data}});
}

QStringList DevDbSession::restoreTables(const QJsonDocument& document)
{
    if (!document.isObject()) throw std::runtime_error("The file's top level is not a JSON object.");
    const QJsonValue dataValue = document.object().value(QStringLiteral("data"));
    // A document with no data key restores nothing and returns an empty list.
    if (dataValue.isUndefined()) return {};
    if (!dataValue.isObject()) throw std::runtime_error("\"data\" is not a JSON object.");
    const QJsonObject data = dataValue.toObject();
    QMutexLocker lock(&connection_->mutex());
    PGconn* conn = connection_->handle();
    QStringList names;
    // Each table gets its own transaction. A failure rolls back only the current table; tables
    // restored before it stay committed.
    for (auto it = data.begin(); it != data.end(); ++it) {
        const QString table = it.key();
        names << table;
        if (!it.value().isArray())
            throw std::runtime_error(("The rows of " + table + " are not a JSON array.").toStdString());
        const QJsonArray rows = it.value().toArray();
        // An empty array leaves the table untouched rather than emptying it, but its name is still
        // returned.
        if (rows.isEmpty()) continue;
        command(conn, QStringLiteral("BEGIN"));
        try {
            command(conn, QStringLiteral("DELETE FROM ") + quoteIdentifier(table));
            for (const QJsonValue& rowValue : rows) {
                if (!rowValue.isObject())
                    throw std::runtime_error(("A row of " + table + " is not a JSON object.").toStdString());
                const QJsonObject row = rowValue.toObject();
                QStringList columns;
                QStringList placeholders;
                QList<std::optional<QByteArray>> params;
                // Each row builds its own column list from its keys, so rows may name different
                // columns. Columns left out take their defaults.
                for (auto c = row.begin(); c != row.end(); ++c) {
                    columns << quoteIdentifier(c.key());
                    placeholders << QStringLiteral("$") + QString::number(params.size() + 1);
                    params << parameter(c.value());
                }
                Result r;
                exec(conn,
                     QStringLiteral("INSERT INTO ") + quoteIdentifier(table) + QStringLiteral(" (")
                         + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                         + placeholders.join(QStringLiteral(", ")) + QLatin1Char(')'),
                     params, r);
            }
            // The next id a sequence hands out lies past the restored rows.
            Result serials;
            // $1 is the schema-qualified, quoted name that pg_get_serial_sequence expects, and $2
            // is the bare name information_schema stores.
            exec(conn,
                 QStringLiteral("SELECT column_name, pg_get_serial_sequence($1, column_name) FROM information_schema.columns "
                                "WHERE table_schema = 'public' AND table_name = $2 "
                                "AND pg_get_serial_sequence($1, column_name) IS NOT NULL"),
                 {(QStringLiteral("public.") + quoteIdentifier(table)).toUtf8(), table.toUtf8()}, serials);
            for (int i = 0; i < PQntuples(serials.r); ++i) {
                const QString column = QString::fromUtf8(PQgetvalue(serials.r, i, 0));
                const QByteArray sequence(PQgetvalue(serials.r, i, 1));
                Result moved;
                // If the highest value is 42, setval(seq, 42, true) makes the next value 43. If
                // the column is all NULL, setval(seq, 1, false) makes the next value 1.
                exec(conn,
                     QStringLiteral("SELECT setval($1::regclass, GREATEST(COALESCE(MAX(%1), 0), 1), MAX(%1) IS NOT NULL) "
                                    "FROM %2")
                         .arg(quoteIdentifier(column), quoteIdentifier(table)),
                     {sequence}, moved);
            }
            command(conn, QStringLiteral("COMMIT"));
        } catch (...) {
            // The rollback result is cleared and not checked, so the original exception is the one
            // rethrown.
            PGresult* r = PQexec(conn, "ROLLBACK");
            if (r) PQclear(r);
            throw;
        }
    }
    return names;
}

QList<SchemaColumn> DevDbSession::columns(const QString& table)
{
    QMutexLocker lock(&connection_->mutex());
    Result r;
    exec(connection_->handle(),
         QStringLiteral("SELECT column_name, data_type, character_maximum_length, is_nullable, column_default FROM "
                        "information_schema.columns WHERE table_schema='public' AND table_name=$1 ORDER BY "
                        "ordinal_position"),
         {table.toUtf8()}, r);
    QList<SchemaColumn> list;
    for (int i = 0; i < PQntuples(r.r); ++i) {
        SchemaColumn c;
        c.name = QString::fromUtf8(PQgetvalue(r.r, i, 0));
        c.dataType = QString::fromUtf8(PQgetvalue(r.r, i, 1));
        // maxLength and defaultExpression stay unset when the catalog gives NULL, as it does for
        // types without a length limit.
        if (!PQgetisnull(r.r, i, 2)) c.maxLength = QString::fromUtf8(PQgetvalue(r.r, i, 2));
        c.nullable = QByteArray(PQgetvalue(r.r, i, 3)) == "YES";
        if (!PQgetisnull(r.r, i, 4)) c.defaultExpression = QString::fromUtf8(PQgetvalue(r.r, i, 4));
        list << c;
    }
    return list;
}

QList<SchemaConstraint> DevDbSession::constraints(const QString& table)
{
    QMutexLocker lock(&connection_->mutex());
    Result r;
    exec(connection_->handle(),
         QStringLiteral("SELECT conname, contype::text, pg_get_constraintdef(oid) AS def FROM pg_constraint WHERE "
                        "conrelid = $1::regclass ORDER BY conname"),
         {(QStringLiteral("public.") + quoteIdentifier(table)).toUtf8()}, r);
    QList<SchemaConstraint> list;
    for (int i = 0; i < PQntuples(r.r); ++i)
        list << SchemaConstraint{QString::fromUtf8(PQgetvalue(r.r, i, 0)), QString::fromUtf8(PQgetvalue(r.r, i, 1)),
                                 QString::fromUtf8(PQgetvalue(r.r, i, 2))};
    return list;
}

void DevDbSession::executeDefinition(const QString& sql)
{
    QMutexLocker lock(&connection_->mutex());
    // The text goes straight to the server as one statement with no parameters; errors surface as
    // SqlError.
    command(connection_->handle(), sql);
}
