/*
 * Wraps one libpq session: PgConnection opens it, rewrites "@name" statements with
 * translateNamedParameters, binds values through pgcodec::encode and turns result text back into
 * QVariants with pgcodec::decode by type oid. A BEGIN and parameterless SAVEPOINT commands may be
 * held back in deferred_ and sent in one pipelined round trip with the next statement. A lost
 * connection is reset and a statement outside a transaction is run once more; inside a transaction
 * the loss is remembered in transactionLost_ so later statements fail until ROLLBACK or COMMIT.
 * Most public methods take the recursive mutex_, so they may call one another while holding it.
 */
#include "core/database/pg_connection.h"

#include <QRegularExpression>

#include "core/database/database_connection_messages.h"
#include "core/database/named_params.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>
#include <QUuid>
#include <QVector>
#include <chrono>
#include <cmath>
#include <libpq-fe.h>
#include <poll.h>

// Type oids of the server's catalogue (pg_type), as far as we decode them.
namespace {
// Only these oids get a typed decoding; a scalar of any other type comes back as a QString, and
// encode sets an oid only for booleans, integers, floating point and bytea.
enum : unsigned int {
    BoolOid = 16, ByteaOid = 17, CharOid = 18, NameOid = 19, Int8Oid = 20, Int2Oid = 21,
    Int4Oid = 23, TextOid = 25, OidOid = 26, JsonOid = 114, Float4Oid = 700, Float8Oid = 701,
    BpcharOid = 1042, VarcharOid = 1043, DateOid = 1082, TimeOid = 1083, TimestampOid = 1114,
    TimestamptzOid = 1184, NumericOid = 1700, UuidOid = 2950, JsonbOid = 3802,
};

// Maps an array type oid to its element oid; 0 for every other type, which decode reads as "not an
// array".
unsigned int arrayElementType(unsigned int type)
{
    switch (type) {
    case 1000: return BoolOid;
    case 1001: return ByteaOid;
    case 1002: return CharOid;
    case 1003: return NameOid;
    case 1005: return Int2Oid;
    case 1007: return Int4Oid;
    case 1016: return Int8Oid;
    case 1009: return TextOid;
    case 1014: return BpcharOid;
    case 1015: return VarcharOid;
    case 1021: return Float4Oid;
    case 1022: return Float8Oid;
    case 1231: return NumericOid;
    case 1182: return DateOid;
    case 1183: return TimeOid;
    case 1115: return TimestampOid;
    case 1185: return TimestamptzOid;
    case 199: return JsonOid;
    case 3807: return JsonbOid;
    case 2951: return UuidOid;
    case 1028: return OidOid;
    default: return 0;
    }
}

QDateTime parseTimestamp(QByteArray text, bool withZone)
{
    // "2025-03-14 09:26:53.589793[+01[:00]]": Qt keeps milliseconds only.
    text.replace(' ', 'T');
    QByteArray zone;
    if (withZone) {
        const qsizetype t = text.indexOf('T');
        qsizetype z = -1;
        // The search runs from the end back to just after the "T", so the hyphens of the date are
        // never taken for a zone sign.
        for (qsizetype k = text.size() - 1; k > t; --k) {
            if (text.at(k) == '+' || text.at(k) == '-') { z = k; break; }
        }
        if (z > 0) {
            zone = text.mid(z);
            text.truncate(z);
            // A whole-hour offset is widened for Qt: "...09:26:53.589793+01" gives zone "+01:00"
            // and text "2025-03-14T09:26:53.589793".
            if (zone.size() == 3) zone += ":00";
        }
    }
    const qsizetype dot = text.indexOf('.');
    if (dot > 0) {
        // The fraction is cut or padded to three digits: ".589793" becomes ".589", ".5" becomes
        // ".500".
        QByteArray fraction = text.mid(dot + 1).left(3);
        while (fraction.size() < 3) fraction += '0';
        text = text.left(dot + 1) + fraction;
    }
    QDateTime value = QDateTime::fromString(QString::fromLatin1(text + zone),
                                            dot > 0 ? Qt::ISODateWithMs : Qt::ISODate);
    // A zoned value is shown in local time; a value without zone keeps the time spec Qt gave it.
    if (withZone && value.isValid()) value = value.toLocalTime();
    return value;
}

QVariant parseJson(const QByteArray& text)
{
    // Wrapping in an array also admits scalar documents ("5", "\"x\"").
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]");
    // Text that is not valid JSON is returned as it came, as a QString.
    if (!doc.isArray() || doc.array().isEmpty()) return QString::fromUtf8(text);
    return doc.array().at(0).toVariant();
}

// Every element is quoted with backslashes before quotes and backslashes, so a text element
// reading NULL stays text instead of becoming a null.
QByteArray quoteArrayElement(const QByteArray& raw)
{
    QByteArray out = "\"";
    for (char c : raw) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// Takes ownership of result and frees it; the message falls back from the primary field to the
// result's text, then to the connection's message, then to a fixed text.
[[noreturn]] void throwResultError(PGresult* result, PGconn* conn)
{
    QString message;
    QString state;
    QString detail;
    if (result) {
        const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        const char* det = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL);
        message = QString::fromUtf8(primary ? primary : PQresultErrorMessage(result)).trimmed();
        state = QString::fromLatin1(code ? code : "");
        detail = QString::fromUtf8(det ? det : "");
        PQclear(result);
    }
    if (message.isEmpty() && conn) message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (message.isEmpty()) message = QStringLiteral("Unknown database error");
    throw SqlError(message, state, detail);
}

}  // namespace

namespace pgcodec {

// Nested lists become nested braces and null elements a bare NULL: the list (1, null, a"b) gives
// {"1",NULL,"a\"b"}.
QByteArray arrayLiteral(const QVariantList& values)
{
    QByteArray out = "{";
    bool firstItem = true;
    for (const QVariant& v : values) {
        if (!firstItem) out += ',';
        firstItem = false;
        // A QStringList element counts as a nested list too, so a list of string lists makes a
        // two-dimensional array.
        if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList) {
            out += arrayLiteral(v.toList());
            continue;
        }
        const Bound b = encode(v);
        out += b.isNull ? QByteArray("NULL") : quoteArrayElement(b.text);
    }
    out += '}';
    return out;
}

Bound encode(const QVariant& value)
{
    // Types without a case below set no oid, so the type stays at Bound's default and the
    // statement's context decides it.
    Bound b;
    if (!value.isValid() || value.isNull()) {
        b.isNull = true;
        return b;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        b.text = value.toBool() ? "true" : "false";
        b.type = BoolOid;
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const qint64 v = value.toLongLong();
        b.text = QByteArray::number(v);
        // A value that fits 32 bits goes as int4, a larger one as int8: 3000000000 is sent as
        // int8.
        b.type = (v >= INT32_MIN && v <= INT32_MAX) ? Int4Oid : Int8Oid;
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        if (std::isnan(v)) b.text = "NaN";
        else if (std::isinf(v)) b.text = v > 0 ? "Infinity" : "-Infinity";
        else b.text = QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
        b.type = Float8Oid;
        break;
    }
    case QMetaType::QByteArray:
        b.text = value.toByteArray();
        b.type = ByteaOid;
        // bytea goes in binary format, so raw bytes, NUL included, need no escaping; this is why
        // executeBound skips its NUL check for binary values.
        b.binary = true;
        break;
    case QMetaType::QDate:
        b.text = value.toDate().toString(Qt::ISODate).toLatin1();
        break;
    case QMetaType::QTime:
        b.text = value.toTime().toString(Qt::ISODateWithMs).toLatin1();
        break;
    case QMetaType::QDateTime:
        // Written without an offset, with milliseconds.
        b.text = value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toLatin1();
        break;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        b.text = arrayLiteral(value.toList());
        break;
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        b.text = QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
        break;
    case QMetaType::QJsonObject:
        b.text = QJsonDocument(value.toJsonObject()).toJson(QJsonDocument::Compact);
        break;
    case QMetaType::QJsonArray:
        b.text = QJsonDocument(value.toJsonArray()).toJson(QJsonDocument::Compact);
        break;
    case QMetaType::QJsonDocument:
        b.text = value.toJsonDocument().toJson(QJsonDocument::Compact);
        break;
    case QMetaType::QUuid:
        b.text = value.toUuid().toString(QUuid::WithoutBraces).toLatin1();
        break;
    default:
        // Any other type, QString included, is sent as its UTF-8 text.
        b.text = value.toString().toUtf8();
        break;
    }
    return b;
}

QVariantList parseArray(const QByteArray& literal, unsigned int elementType)
{
    QByteArray text = literal;
    // The bounds prefix is dropped and only the braces are parsed.
    if (text.startsWith('[')) {  // explicit bounds: "[0:2]={...}"
        const qsizetype eq = text.indexOf('=');
        if (eq > 0) text = text.mid(eq + 1);
    }
    // One list per open brace; a closing brace finishes the innermost one and appends it to its
    // parent, or makes it the result when it was the outermost. Text without braces yields an
    // empty list.
    QVector<QVariantList> stack;
    QVariantList result;
    qsizetype k = 0;
    const qsizetype n = text.size();
    auto addElement = [&](const QByteArray& raw, bool quoted) {
        QVariant v;
        // Only an unquoted NULL is a null; a quoted "NULL" is decoded as text.
        if (!quoted && raw == "NULL") v = QVariant();
        else v = decode(raw.constData(), int(raw.size()), elementType);
        if (!stack.isEmpty()) stack.last().append(v);
    };
    while (k < n) {
        const char c = text.at(k);
        if (c == '{') {
            stack.append(QVariantList());
            ++k;
        } else if (c == '}') {
            QVariantList done = stack.takeLast();
            if (stack.isEmpty()) result = done;
            else stack.last().append(QVariant(done));
            ++k;
        } else if (c == ',' || c == ' ') {
            ++k;
        } else if (c == '"') {
            QByteArray raw;
            ++k;
            while (k < n && text.at(k) != '"') {
                if (text.at(k) == '\\' && k + 1 < n) ++k;
                raw += text.at(k);
                ++k;
            }
            ++k;
            addElement(raw, true);
        } else {
            QByteArray raw;
            while (k < n && text.at(k) != ',' && text.at(k) != '}') raw += text.at(k++);
            addElement(raw.trimmed(), false);
        }
    }
    return result;
}

QVariant decode(const char* text, int length, unsigned int type)
{
    const QByteArray raw(text, length);
    switch (type) {
    case BoolOid:
        // The server's text form of a boolean is "t" or "f"; anything but "t" or "true" is false.
        return raw == "t" || raw == "true";
    case Int2Oid:
    case Int4Oid:
    case OidOid:
        return raw.toInt();
    case Int8Oid:
        return raw.toLongLong();
    case Float4Oid:
    case Float8Oid:
    case NumericOid: {
        if (raw == "NaN") return std::nan("");
        if (raw == "Infinity") return HUGE_VAL;
        if (raw == "-Infinity") return -HUGE_VAL;
        return raw.toDouble();
    }
    case ByteaOid: {
        size_t size = 0;
        // The text form of bytea is unescaped by libpq, and its buffer is freed with PQfreemem
        // after copying.
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return out;
    }
    case DateOid: {
        const QDate date = QDate::fromString(QString::fromLatin1(raw), Qt::ISODate);
        // A date Qt cannot parse is returned as the server's text.
        return date.isValid() ? QVariant(date) : QVariant(QString::fromLatin1(raw));
    }
    case TimeOid: {
        QByteArray t = raw;
        const qsizetype dot = t.indexOf('.');
        // The fraction is cut to milliseconds: "09:26:53.589793" is parsed as "09:26:53.589".
        if (dot > 0) t = t.left(dot + 4);
        return QTime::fromString(QString::fromLatin1(t), dot > 0 ? Qt::ISODateWithMs : Qt::ISODate);
    }
    case TimestampOid:
    case TimestamptzOid: {
        const QDateTime value = parseTimestamp(raw, type == TimestamptzOid);
        return value.isValid() ? QVariant(value) : QVariant(QString::fromLatin1(raw));
    }
    case JsonOid:
    case JsonbOid:
        return parseJson(raw);
    default:
        break;
    }
    // Types not handled above: a known array type is parsed element by element, anything else is
    // UTF-8 text.
    if (const unsigned int element = arrayElementType(type))
        return parseArray(raw, element);
    return QString::fromUtf8(raw);
}

}  // namespace pgcodec

QVariant QueryResult::scalar() const
{
    // An empty result, or one without columns, gives an invalid QVariant.
    if (rows.isEmpty() || columns.isEmpty()) return QVariant();
    return rows.first().value(columns.first());
}

PgConnection::~PgConnection()
{
    close();
}

std::shared_ptr<PgConnection> PgConnection::open(const ConnectionParams& params)
{
    const QByteArray host = params.host.toUtf8();
    const QByteArray port = QByteArray::number(params.port);
    const QByteArray db = params.database.toUtf8();
    const QByteArray user = params.username.toUtf8();
    const QByteArray password = params.password.toUtf8();
    const QByteArray timeout = QByteArray::number(params.connectTimeoutSeconds);
    // The loopback server is reached in clear; any other host only over TLS
    // with the authentication bound to the channel, so the password never
    // crosses the network and a server asking for it in clear never gets it.
    const QString h = params.host.trimmed().toLower();
    // An empty host, the loopback names and addresses, and a path starting with "/" (a socket
    // directory) count as local.
    const bool loopback = h.isEmpty() || h == QLatin1String("127.0.0.1") || h == QLatin1String("localhost")
                          || h == QLatin1String("::1") || h.startsWith(QLatin1Char('/'));
    QVector<const char*> keys{"host", "port", "dbname", "user", "password", "sslmode",
                              "client_encoding"};
    // Plain connection for local hosts; every other host requires TLS, plus channel binding below.
    QVector<const char*> values{host.constData(), port.constData(), db.constData(),
                                user.constData(), password.constData(), loopback ? "disable" : "require", "UTF8"};
    if (!loopback) {
        keys << "channel_binding";
        values << "require";
    }
    if (params.connectTimeoutSeconds > 0) {
        keys << "connect_timeout";
        values << timeout.constData();
    }
    // libpq reads both arrays up to a null entry; the pointers refer to the QByteArrays above,
    // which outlive the call.
    keys << nullptr;
    values << nullptr;
    // The last argument 0 keeps the database name from being read as a connection string.
    PGconn* conn = PQconnectdbParams(keys.constData(), values.constData(), 0);
    if (!conn) throw SqlError(QStringLiteral("Out of memory while connecting to the database"));
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        // The server reports a missing database as "database ... does not exist".
        const QString state = message.contains(QLatin1String("does not exist"))
                                  && message.contains(QLatin1String("database"))
                              ? QStringLiteral("3D000") : QString();
        throw SqlError(message, state);
    }
    // Server notices are dropped instead of being printed by libpq.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    auto connection = std::make_shared<PgConnection>();
    connection->conn_ = conn;
    return connection;
}

QString PgConnection::endpoint() const
{
    QMutexLocker<QRecursiveMutex> lock(&mutex_);
    if (!conn_) return QString();
    // Formatted as "host:port/database"; empty while closed.
    return QStringLiteral("%1:%2/%3").arg(QString::fromUtf8(PQhost(conn_)), QString::fromUtf8(PQport(conn_)),
                                          QString::fromUtf8(PQdb(conn_)));
}

bool PgConnection::isOpen() const
{
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

// Prepared statements and held-back commands belong to the session, so they are forgotten with it.
void PgConnection::close()
{
    QMutexLocker<QRecursiveMutex> lock(&mutex_);
    if (conn_) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
    prepared_.clear();
    deferred_.clear();
    beginPending_ = false;
}

PGconn* PgConnection::handle()
{
    QMutexLocker<QRecursiveMutex> lock(&mutex_);
    // Held-back commands are sent first, so anyone using the raw handle finds the BEGIN and
    // savepoints already on the server.
    if (!deferred_.isEmpty()) flushDeferred();
    return conn_;
}

bool PgConnection::inTransaction() const
{
    if (!conn_) return false;
    // A held-back BEGIN counts as an open transaction although the server has not seen it.
    if (beginPending_) return true;
    return serverInTransaction();
}

bool PgConnection::serverInTransaction() const
{
    if (!conn_) return false;
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    // A failed transaction still counts as open until it is rolled back.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

namespace {

bool isRollback(const QString& sql)
{
    return sql.trimmed().compare(QLatin1String("ROLLBACK"), Qt::CaseInsensitive) == 0;
}

bool isCommit(const QString& sql)
{
    return sql.trimmed().compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool PgConnection::isDeferrable(const QString& sql)
{
    // Matches only a bare "SAVEPOINT name" or "RELEASE SAVEPOINT name", in any case, e.g.
    // "savepoint sp1"; "ROLLBACK TO SAVEPOINT" is not held back.
    static const QRegularExpression savepoint(QStringLiteral("^(RELEASE\\s+)?SAVEPOINT\\s+[A-Za-z_][A-Za-z0-9_]*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    return savepoint.match(sql.trimmed()).hasMatch();
}

bool PgConnection::connectionLost() const
{
    return conn_ && PQstatus(conn_) == CONNECTION_BAD;
}

SqlError PgConnection::lostConnectionError(const SqlError& cause)
{
    // The user sees the connection text; the client's own words stay in the
    // detail for the log.
    const QString original = cause.detail().isEmpty() ? cause.text() : cause.detail();
    return SqlError(DatabaseConnectionMessages::friendly(cause.message()), QString(), original);
}

void PgConnection::reconnect()
{
    // A new session knows none of the statements the old one prepared.
    prepared_.clear();
    // PQreset reconnects with the same parameters; the cache of rewritten texts stays, as it does
    // not depend on the session.
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        // The message shown is the friendly one; libpq's own text goes in the detail.
        throw SqlError(DatabaseConnectionMessages::friendly(message), QString(), message);
    }
}

QueryResult PgConnection::execute(const QString& sql, const QVariantMap& params, int timeoutMs)
{
    return executeBound(sql, params, timeoutMs, false);
}

QueryResult PgConnection::executePrepared(const QString& sql, const QVariantMap& params)
{
    // Prepared statements run without a timeout.
    return executeBound(sql, params, 0, true);
}

QueryResult PgConnection::executeBound(const QString& sql, const QVariantMap& params, int timeoutMs, bool prepared)
{
    QMutexLocker<QRecursiveMutex> lock(&mutex_);
    if (!conn_) throw SqlError(QStringLiteral("Connection is closed"), QStringLiteral("08003"));
    // A parameterless savepoint command inside a transaction, open on the server or held back, is
    // queued and answered with an empty result; after a lost transaction it runs at once so that
    // it fails.
    if (params.isEmpty() && !transactionLost_ && (beginPending_ || PQtransactionStatus(conn_) == PQTRANS_INTRANS)
        && isDeferrable(sql)) {
        deferred_ << sql.trimmed().toUtf8();
        return QueryResult();
    }
    // The same texts come back again and again: their rewrite is kept. A
    // long text made once (a batch of rows) is rewritten each time instead.
    Translated fresh;
    const Translated* named = &fresh;
    // Prepared texts are always cached; the cache is emptied whole once it holds 256 texts, and
    // texts over 8192 characters are rewritten on each call.
    if (prepared || sql.size() <= 8192) {
        auto found = translated_.constFind(sql);
        if (found == translated_.constEnd()) {
            if (translated_.size() >= 256) translated_.clear();
            const NamedSql rewritten = translateNamedParameters(sql);
            found = translated_.insert(sql, Translated{rewritten.sql.toUtf8(), rewritten.names});
        }
        named = &found.value();
    } else {
        const NamedSql rewritten = translateNamedParameters(sql);
        fresh = Translated{rewritten.sql.toUtf8(), rewritten.names};
    }
    const int count = int(named->names.size());
    QVector<pgcodec::Bound> bound;
    bound.reserve(count);
    for (const QString& name : named->names) {
        auto it = params.constFind(name);
        // Every name in the statement needs a value in params; entries of params the statement
        // does not use are ignored.
        if (it == params.constEnd())
            throw SqlError(QStringLiteral("Missing value for SQL parameter @%1").arg(name));
        pgcodec::Bound value = pgcodec::encode(it.value());
        // Text goes to the server as a C string: a NUL would silently cut
        // the value short.
        if (!value.isNull && !value.binary && value.text.contains('\0'))
            throw SqlError(QStringLiteral("Text value for @%1 contains a NUL character").arg(name),
                           QStringLiteral("22021"));
        bound << std::move(value);
    }
    const QByteArray text = named->text;
    if (text.contains('\0'))
        throw SqlError(QStringLiteral("SQL text contains a NUL character"), QStringLiteral("22021"));

    if (connectionLost()) {
        if (transactionLost_) {
            // The server rolled the transaction back when the connection
            // went: a ROLLBACK has nothing left to do, anything else of that
            // transaction must not run on its own.
            if (isRollback(sql)) {
                // The lost transaction is settled: a failed reconnect is ignored here and shows
                // again at the next statement.
                transactionLost_ = false;
                try { reconnect(); } catch (const SqlError&) {}
                return QueryResult();
            }
            // COMMIT also ends the lost state but still reports the failure; any other statement
            // keeps it and fails the same way.
            if (isCommit(sql)) transactionLost_ = false;
            throw SqlError(QStringLiteral("Transaction failed and was rolled back"), QStringLiteral("25P02"));
        }
        reconnect();
    }

    // Held-back commands start the round trip; when the first is the BEGIN
    // the server has not seen, nothing of the transaction ran before, so
    // the whole may run again like a statement outside a transaction.
    const bool insideTransaction = serverInTransaction();
    // run consumes the held-back commands; the copies let a rerun send them again.
    const QList<QByteArray> deferred = deferred_;
    const bool beginPending = beginPending_;
    const auto restoreDeferred = [&] {
        deferred_ = deferred;
        beginPending_ = beginPending;
    };
    try {
        return run(text, bound, timeoutMs, prepared);
    } catch (const SqlError& error) {
        if (!connectionLost()) {
            // A statement prepared before a change of the tables it reads may
            // no longer fit them; outside a transaction it is prepared anew.
            if (!prepared || insideTransaction || error.sqlState() != QLatin1String("0A000")) throw;
            // The BEGIN sent with it opened a transaction the failure spoilt.
            if (beginPending && serverInTransaction()) PQclear(PQexec(conn_, "ROLLBACK"));
            restoreDeferred();
            return run(text, bound, timeoutMs, prepared);
        }
        // Only a statement outside a transaction may run again: inside one,
        // the statements before it went with the connection.
        if (insideTransaction) {
            // Later statements of this transaction are refused until ROLLBACK or COMMIT arrives.
            transactionLost_ = true;
            throw lostConnectionError(error);
        }
    }
    // The connection went while no transaction was open on the server: reconnect and run the
    // statement, with its held-back commands, once more; a second loss gets the friendly message.
    reconnect();
    restoreDeferred();
    try {
        return run(text, bound, timeoutMs, prepared);
    } catch (const SqlError& error) {
        if (connectionLost()) throw lostConnectionError(error);
        throw;
    }
}

QByteArray PgConnection::preparedKey(const QByteArray& text, const QVector<pgcodec::Bound>& bound)
{
    // Key is the text, a NUL, then each parameter oid with a comma, so one text bound with other
    // types gets its own prepared statement: "SELECT $1" with an int gives "SELECT $1", NUL,
    // "23,".
    QByteArray key = text;
    key += '\0';
    for (const pgcodec::Bound& b : bound) key += QByteArray::number(b.type) + ',';
    return key;
}

QByteArray PgConnection::newPreparedName()
{
    // Callers pass fixed texts, so the set stays small; should it grow all
    // the same, the session starts over rather than keep every plan.
    if (prepared_.size() >= 256) {
        PGresult* r = PQexec(conn_, "DEALLOCATE ALL");
        const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) throwResultError(r, conn_);
        PQclear(r);
        prepared_.clear();
    }
    // Names come from a counter that is never reset, so a name is not reused within one connection
    // object.
    return "quill_" + QByteArray::number(nextPrepared_++);
}

QByteArray PgConnection::preparedName(const QByteArray& text, const QVector<pgcodec::Bound>& bound)
{
    const QByteArray key = preparedKey(text, bound);
    const auto found = prepared_.constFind(key);
    if (found != prepared_.constEnd()) return found.value();
    const QByteArray name = newPreparedName();
    QVector<unsigned int> types(bound.size());
    for (qsizetype k = 0; k < bound.size(); ++k) types[k] = bound[k].type;
    // The statement is prepared with the parameter oids; it is cached only after the server
    // accepted it.
    PGresult* r = PQprepare(conn_, name.constData(), text.constData(), int(bound.size()), types.constData());
    if (!r || PQresultStatus(r) != PGRES_COMMAND_OK) throwResultError(r, conn_);
    PQclear(r);
    prepared_.insert(key, name);
    return name;
}

QueryResult PgConnection::run(const QByteArray& text, const QVector<pgcodec::Bound>& bound, int timeoutMs,
                              bool prepared)
{
    if (!deferred_.isEmpty()) {
        // Without a timeout the held-back commands travel in one pipeline with the statement; with
        // one they are sent first, so the timeout covers the statement alone.
        if (timeoutMs <= 0) return runPipelined(text, bound, prepared);
        flushDeferred();
    }
    const int count = int(bound.size());
    QVector<unsigned int> types(count);
    QVector<const char*> values(count);
    QVector<int> lengths(count);
    QVector<int> formats(count);
    for (int k = 0; k < count; ++k) {
        types[k] = bound[k].type;
        // A null pointer is SQL NULL; lengths are read by libpq only for binary values.
        values[k] = bound[k].isNull ? nullptr : bound[k].text.constData();
        lengths[k] = int(bound[k].text.size());
        formats[k] = bound[k].binary ? 1 : 0;
    }

    QByteArray name;
    if (prepared) name = preparedName(text, bound);
    // The last argument 0 asks for every result column in text form, which decode expects.
    const int sent = prepared
                         ? PQsendQueryPrepared(conn_, name.constData(), count, values.constData(), lengths.constData(),
                                               formats.constData(), 0)
                         : PQsendQueryParams(conn_, text.constData(), count, types.constData(), values.constData(),
                                             lengths.constData(), formats.constData(), 0);
    if (!sent) {
        // A failed send may leave a result behind; the next statement must
        // not find it.
        const QString message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        while (PGresult* r = PQgetResult(conn_)) PQclear(r);
        throw SqlError(message.isEmpty() ? QStringLiteral("Unknown database error") : message);
    }

    // With a timeout the result is awaited by polling the socket instead of blocking in libpq.
    if (timeoutMs > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (PQisBusy(conn_)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) {
                // At the deadline a cancel request goes to the server and the remaining results
                // are read and dropped before the timeout error is thrown.
                if (PGcancel* cancel = PQgetCancel(conn_)) {
                    char buffer[256];
                    PQcancel(cancel, buffer, sizeof buffer);
                    PQfreeCancel(cancel);
                }
                while (PGresult* r = PQgetResult(conn_)) PQclear(r);
                throw SqlError(QStringLiteral("Query timed out"), QStringLiteral("57014"));
            }
            pollfd fd{PQsocket(conn_), POLLIN, 0};
            // Waits for data at most until the deadline; PQconsumeInput reads what arrived, and a
            // read failure throws with the connection's message.
            poll(&fd, 1, int(left));
            if (!PQconsumeInput(conn_)) throwResultError(nullptr, conn_);
        }
    }

    QueryResult out;
    PGresult* error = collect(out);
    if (error) {
        // The session lost the statement (DEALLOCATE, DISCARD) or its plan
        // no longer fits the tables: the next call prepares it again.
        const char* state = PQresultErrorField(error, PG_DIAG_SQLSTATE);
        // The cache entry is dropped so the next call prepares the statement again; the DEALLOCATE
        // is sent only when no transaction is open.
        if (prepared && state && (qstrcmp(state, "26000") == 0 || qstrcmp(state, "0A000") == 0)) {
            for (auto it = prepared_.begin(); it != prepared_.end(); ++it) {
                if (it.value() != name) continue;
                prepared_.erase(it);
                const QByteArray deallocate = "DEALLOCATE " + name;
                if (PQtransactionStatus(conn_) == PQTRANS_IDLE) PQclear(PQexec(conn_, deallocate.constData()));
                break;
            }
        }
        throwResultError(error, conn_);
    }
    return out;
}

namespace {

// Runs one statement with its result handed over in libpq's buffer: `slot`
// tells the result reader where to leave it.
template <typename Run>
PgRows keptRows(PgRows*& slot, Run run)
{
    // While run executes, slot points at this local value so collect leaves the result in it; it
    // is reset on both paths so no later statement writes into a destroyed object.
    PgRows rows;
    slot = &rows;
    try {
        run();
    } catch (...) {
        slot = nullptr;
        throw;
    }
    slot = nullptr;
    return rows;
}

}  // namespace

PgRows PgConnection::query(const QString& sql, const QVariantMap& params, int timeoutMs)
{
    QMutexLocker<QRecursiveMutex> lock(&mutex_);
    // The rows come back as the libpq result itself, without conversion to QVariants; the
    // QueryResult of execute is empty.
    return keptRows(keepRows_, [&] { execute(sql, params, timeoutMs); });
}

PgRows PgConnection::queryPrepared(const QString& sql, const QVariantMap& params)
{
    QMutexLocker<QRecursiveMutex> lock(&mutex_);
    return keptRows(keepRows_, [&] { executePrepared(sql, params); });
}

void PgConnection::executeScript(const QString& script)
{
    QMutexLocker<QRecursiveMutex> lock(&mutex_);
    if (!conn_) throw SqlError(QStringLiteral("Connection is closed"), QStringLiteral("08003"));
    // The script is sent as one text, so it may hold several statements but takes no parameters.
    const QByteArray text = script.toUtf8();
    if (text.contains('\0'))
        throw SqlError(QStringLiteral("SQL text contains a NUL character"), QStringLiteral("22021"));
    // After a lost transaction there is no reconnect; the script then fails on the broken
    // connection.
    if (connectionLost() && !transactionLost_) reconnect();
    // Held-back commands go first, in the same round trip.
    QByteArray whole;
    // std::exchange empties deferred_ while the held-back commands are put in front of the script.
    for (const QByteArray& command : std::exchange(deferred_, {})) whole += command + ";\n";
    beginPending_ = false;
    whole += text;
    // A script is not run twice: the statements before a break stay done.
    try {
        PGresult* r = PQexec(conn_, whole.constData());
        const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        // Only the status of the last statement's result is checked.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
            throwResultError(r, conn_);
        PQclear(r);
    } catch (const SqlError& error) {
        if (connectionLost()) throw lostConnectionError(error);
        throw;
    }
}

void PgConnection::begin()
{
    QMutexLocker<QRecursiveMutex> lock(&mutex_);
    // Held back only when nothing else is: on an idle, healthy session the
    // BEGIN goes with the transaction's first statement.
    if (conn_ && deferred_.isEmpty() && !transactionLost_ && !connectionLost() && !serverInTransaction()) {
        deferred_ << QByteArrayLiteral("BEGIN");
        beginPending_ = true;
        return;
    }
    execute(QStringLiteral("BEGIN"));
}
void PgConnection::commit()
{
    // COMMIT of a failed transaction rolls back without an error: report it.
    if (conn_ && PQtransactionStatus(conn_) == PQTRANS_INERROR) {
        rollback();
        throw SqlError(QStringLiteral("Transaction failed and was rolled back"), QStringLiteral("25P02"));
    }
    execute(QStringLiteral("COMMIT"));
}
void PgConnection::rollback()
{
    QMutexLocker<QRecursiveMutex> lock(&mutex_);
    // Whatever is held back belongs to this transaction; when its BEGIN is
    // among it, the server never saw the transaction.
    const bool unseen = beginPending_;
    deferred_.clear();
    beginPending_ = false;
    if (unseen) return;
    execute(QStringLiteral("ROLLBACK"));
}

QString PgConnection::serverVersion() const
{
    // execute is not const, hence the cast.
    return const_cast<PgConnection*>(this)->execute(QStringLiteral("SELECT version()")).scalar().toString();
}

PGresult* PgConnection::collect(QueryResult& out)
{
    PGresult* error = nullptr;
    // Every result of the command is read until libpq returns null, so the session is ready for
    // the next command.
    while (PGresult* r = PQgetResult(conn_)) {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            // Rows are handed over only while no failure came; PgRows::adopt takes the result,
            // which is why it is not cleared.
            if (!error && keepRows_) {
                *keepRows_ = PgRows::adopt(r);
                out = QueryResult();
                continue;
            }
            if (!error) {
                out = QueryResult();
                const int fields = PQnfields(r);
                const int tuples = PQntuples(r);
                QVector<unsigned int> oids(fields);
                for (int f = 0; f < fields; ++f) {
                    out.columns << QString::fromUtf8(PQfname(r, f));
                    oids[f] = PQftype(r, f);
                }
                out.rows.reserve(tuples);
                for (int t = 0; t < tuples; ++t) {
                    QVariantMap row;
                    for (int f = 0; f < fields; ++f) {
                        // A SQL NULL becomes an invalid QVariant; with two columns of one name the
                        // later value replaces the earlier in the row map.
                        if (PQgetisnull(r, t, f)) row.insert(out.columns[f], QVariant());
                        else row.insert(out.columns[f], pgcodec::decode(PQgetvalue(r, t, f),
                                                                        PQgetlength(r, t, f), oids[f]));
                    }
                    out.rows << row;
                }
                // The count of rows the command touched or returned; an empty count text gives 0.
                out.affectedRows = QByteArray(PQcmdTuples(r)).toLongLong();
            }
            PQclear(r);
        } else {
            if (error) PQclear(error);
            error = r;
        }
    }
    return error;
}

QueryResult PgConnection::runPipelined(const QByteArray& text, const QVector<pgcodec::Bound>& bound, bool prepared)
{
    // A statement not yet prepared in this session is prepared in the same
    // round trip, after the held-back commands: its failure then comes where
    // the statement's own would, inside the savepoint held back for it.
    QByteArray name;
    QByteArray key;
    bool prepareFirst = false;
    if (prepared) {
        // The name is taken now, but the key is cached only once the pipelined prepare succeeds.
        key = preparedKey(text, bound);
        const auto found = prepared_.constFind(key);
        prepareFirst = found == prepared_.constEnd();
        name = prepareFirst ? newPreparedName() : found.value();
    }
    // The queue is emptied before sending; when pipeline mode cannot be entered it is put back and
    // flushed the ordinary way.
    const QList<QByteArray> commands = std::exchange(deferred_, {});
    beginPending_ = false;

    const int count = int(bound.size());
    QVector<unsigned int> types(count);
    QVector<const char*> values(count);
    QVector<int> lengths(count);
    QVector<int> formats(count);
    for (int k = 0; k < count; ++k) {
        types[k] = bound[k].type;
        values[k] = bound[k].isNull ? nullptr : bound[k].text.constData();
        lengths[k] = int(bound[k].text.size());
        formats[k] = bound[k].binary ? 1 : 0;
    }

    if (PQenterPipelineMode(conn_) != 1) {
        // Not idle after all: send the commands by themselves.
        deferred_ = commands;
        flushDeferred();
        return run(text, bound, 0, prepared);
    }
    int sent = 0;
    bool ok = true;
    for (const QByteArray& command : commands) {
        // Each held-back command is sent without parameters.
        ok = PQsendQueryParams(conn_, command.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
        if (!ok) break;
        ++sent;
    }
    int prepareIndex = -1;
    if (ok && prepareFirst) {
        ok = PQsendPrepare(conn_, name.constData(), text.constData(), count, types.constData()) == 1;
        // prepareIndex records which result belongs to the prepare.
        if (ok) prepareIndex = sent++;
    }
    if (ok) {
        ok = prepared ? PQsendQueryPrepared(conn_, name.constData(), count, values.constData(), lengths.constData(),
                                            formats.constData(), 0) == 1
                      : PQsendQueryParams(conn_, text.constData(), count, types.constData(), values.constData(),
                                          lengths.constData(), formats.constData(), 0) == 1;
        if (ok) ++sent;
    }
    const QString sendError = ok ? QString() : QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
    // The sync marks the pipeline's end; its result is read below.
    const bool synced = PQpipelineSync(conn_) == 1;

    // Each command's results end with a null; the first failure counts, the
    // ones after it are only the pipeline giving up.
    PGresult* error = nullptr;
    QueryResult out;
    for (int k = 0; k < sent; ++k) {
        // Only the last result belongs to the statement, and only when everything was sent;
        // results of held-back commands and the prepare go to a throwaway result with keepRows_
        // suspended, so they cannot replace the statement's rows.
        const bool statement = ok && k == sent - 1;
        QueryResult ignored;
        PgRows* keep = keepRows_;
        if (!statement) keepRows_ = nullptr;
        PGresult* failed = collect(statement ? out : ignored);
        keepRows_ = keep;
        if (k == prepareIndex && !failed) prepared_.insert(key, name);
        if (!failed) continue;
        // The first real failure is kept; results marked aborted only follow from it and are
        // freed.
        if (!error && PQresultStatus(failed) != PGRES_PIPELINE_ABORTED) error = failed;
        else PQclear(failed);
    }
    // Results up to the sync are read and dropped, so the session is idle before leaving pipeline
    // mode.
    if (synced) {
        while (PGresult* r = PQgetResult(conn_)) {
            const bool end = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (end) break;
        }
    }
    PQexitPipelineMode(conn_);

    if (error) {
        const char* state = PQresultErrorField(error, PG_DIAG_SQLSTATE);
        // Same as in run, the cache entry is dropped so the next call prepares again; no
        // DEALLOCATE is sent here.
        if (prepared && state && (qstrcmp(state, "26000") == 0 || qstrcmp(state, "0A000") == 0)) {
            for (auto it = prepared_.begin(); it != prepared_.end(); ++it) {
                if (it.value() != name) continue;
                prepared_.erase(it);
                break;
            }
        }
        throwResultError(error, conn_);
    }
    // A send failure without a server error is reported with libpq's message.
    if (!ok) throw SqlError(sendError.isEmpty() ? QStringLiteral("Unknown database error") : sendError);
    return out;
}

void PgConnection::flushDeferred()
{
    // The queue is emptied first and each command runs on its own; at a failure the commands after
    // it are dropped with the queue.
    const QList<QByteArray> commands = std::exchange(deferred_, {});
    beginPending_ = false;
    for (const QByteArray& command : commands) {
        PGresult* r = PQexec(conn_, command.constData());
        if (!r || PQresultStatus(r) != PGRES_COMMAND_OK) throwResultError(r, conn_);
        PQclear(r);
    }
}
