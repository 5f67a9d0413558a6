#pragma once

#include "core/database/pg_rows.h"
#include "core/database/sql_error.h"

#include <QHash>
#include <QList>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <functional>
#include <memory>

struct pg_conn;
typedef struct pg_conn PGconn;

namespace pgcodec {
struct Bound;
}

// Where and how to connect. Connections always use TCP and no TLS.
struct ConnectionParams
{
    QString host = QStringLiteral("127.0.0.1");
    int port = 5433;
    QString database;
    QString username;
    QString password;
    int connectTimeoutSeconds = 0;  // 0: the client's default
};

// The rows of one statement, each a map from column name to a decoded value
// (integers, double precision and numeric as numbers, booleans, texts,
// QDate/QTime/QDateTime, json/jsonb as maps or lists, arrays as lists).
class QueryResult
{
public:
    QList<QVariantMap> rows;
    QStringList columns;
    qint64 affectedRows = 0;

    bool isEmpty() const { return rows.isEmpty(); }
    qsizetype size() const { return rows.size(); }
    QVariantMap first() const { return rows.isEmpty() ? QVariantMap() : rows.first(); }
    // First column of the first row, or an invalid value.
    QVariant scalar() const;
};

// One libpq connection. Statements are serialised: a statement, a script or
// a whole transaction() runs without another thread's statements in between.
// Long work off the UI thread should still open a connection of its own.
class PgConnection
{
public:
    PgConnection() = default;
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Opens a new connection; throws SqlError with the client's message.
    static std::shared_ptr<PgConnection> open(const ConnectionParams& params);

    bool isOpen() const;
    void close();

    // Runs one statement with "@name" parameters, always bound. Values:
    // null, bool, integers, double, text, QDate/QTime/QDateTime, QByteArray
    // (bytea), lists (arrays) and maps (json). A name missing from params
    // is an error, and so is a text value holding a NUL character.
    // timeoutMs > 0 cancels the statement after that time.
    // When the connection turns out broken (a server restart), a statement
    // outside a transaction reconnects and runs once more; inside a
    // transaction the failure propagates. A connection failure that remains
    // carries the user's text of DatabaseConnectionMessages.
    QueryResult execute(const QString& sql, const QVariantMap& params = {}, int timeoutMs = 0);
    // As execute, for a statement run again and again with the same text:
    // it is prepared once per session (and per kind of values bound) and
    // then only bound and run, so the server does not plan it every time.
    // Meant for fixed texts on hot paths, not for texts built from input.
    QueryResult executePrepared(const QString& sql, const QVariantMap& params = {});
    // As execute, but the rows stay in libpq's buffer, to be read by column
    // index: for long results that become the caller's own types.
    PgRows query(const QString& sql, const QVariantMap& params = {}, int timeoutMs = 0);
    // As query, prepared once per session as executePrepared is: for fixed
    // texts of short reads on hot paths, where planning would cost more than
    // running.
    PgRows queryPrepared(const QString& sql, const QVariantMap& params = {});
    // Runs a whole script (several statements, no parameters) in one round.
    void executeScript(const QString& script);

    // BEGIN, and inside a transaction "SAVEPOINT name" and "RELEASE
    // SAVEPOINT name" run as execute() texts, only ever answer success, so
    // they are not sent on their own: they go to the server in one round
    // trip with the next statement (pipelined), whose call reports their
    // failure, if any. A transaction whose BEGIN has not been sent yet
    // still counts as one (inTransaction()), and rolling it back costs
    // nothing.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;
    // Runs work inside BEGIN/COMMIT; any exception rolls back and propagates.
    // Called inside a transaction, the work runs under a savepoint of it:
    // it commits with the outer transaction, and its failure undoes only
    // its own statements before propagating.
    template <typename F>
    auto transaction(F&& work) -> decltype(work(*this));

    // Held by execute, executeScript and transaction; recursive.
    QRecursiveMutex& mutex() const { return mutex_; }

    // The libpq connection for work of the caller's own. Not const: the
    // commands held back (a BEGIN, a SAVEPOINT) are sent first, so the
    // session is in the state the caller's calls so far have asked for.
    PGconn* handle();
    // "host:port/database" of the session; empty when closed.
    QString endpoint() const;
    QString serverVersion() const;

private:
    QueryResult executeBound(const QString& sql, const QVariantMap& params, int timeoutMs, bool prepared);
    QueryResult run(const QByteArray& text, const QVector<pgcodec::Bound>& bound, int timeoutMs, bool prepared);
    // The name of the session's prepared statement for text and the types
    // bound, preparing it first when needed.
    QByteArray preparedName(const QByteArray& text, const QVector<pgcodec::Bound>& bound);
    static QByteArray preparedKey(const QByteArray& text, const QVector<pgcodec::Bound>& bound);
    // A name for a statement about to be prepared.
    QByteArray newPreparedName();
    bool connectionLost() const;
    bool serverInTransaction() const;
    // Held-back commands are sent with the statement in one pipeline.
    QueryResult runPipelined(const QByteArray& text, const QVector<pgcodec::Bound>& bound, bool prepared);
    // Reads one statement's results into out (or keepRows_); the error
    // result, if any, is returned and left for the caller to clear.
    PGresult* collect(QueryResult& out);
    // Sends the held-back commands by themselves.
    void flushDeferred();
    static bool isDeferrable(const QString& sql);
    void reconnect();
    static SqlError lostConnectionError(const SqlError& cause);

    PGconn* conn_ = nullptr;
    mutable QRecursiveMutex mutex_;
    // The connection broke inside a transaction: its ROLLBACK or COMMIT is
    // still to come.
    bool transactionLost_ = false;
    // Set by query() for its one statement: the result is handed over as it is.
    PgRows* keepRows_ = nullptr;
    // Statements prepared in this session, by text and bound types.
    QHash<QByteArray, QByteArray> prepared_;
    // Statement texts as rewritten for the server, with their parameter names.
    struct Translated
    {
        QByteArray text;
        QStringList names;
    };
    QHash<QString, Translated> translated_;
    quint64 nextPrepared_ = 0;
    // Commands held back for the next statement, in order; beginPending_
    // when the first is the BEGIN of a transaction the server has not seen.
    QList<QByteArray> deferred_;
    bool beginPending_ = false;
};

template <typename F>
auto PgConnection::transaction(F&& work) -> decltype(work(*this))
{
    QMutexLocker<QRecursiveMutex> lock(&mutex_);
    if (inTransaction()) {
        // One name serves every depth: RELEASE and ROLLBACK TO act on the
        // latest savepoint of that name.
        execute(QStringLiteral("SAVEPOINT quill_nested"));
        try {
            if constexpr (std::is_void_v<decltype(work(*this))>) {
                work(*this);
                execute(QStringLiteral("RELEASE SAVEPOINT quill_nested"));
                return;
            } else {
                auto result = work(*this);
                execute(QStringLiteral("RELEASE SAVEPOINT quill_nested"));
                return result;
            }
        } catch (...) {
            try {
                if (!transactionLost_) execute(QStringLiteral("ROLLBACK TO SAVEPOINT quill_nested"));
            } catch (...) {
            }
            throw;
        }
    }
    begin();
    try {
        if constexpr (std::is_void_v<decltype(work(*this))>) {
            work(*this);
            commit();
        } else {
            auto result = work(*this);
            commit();
            return result;
        }
    } catch (...) {
        try { rollback(); } catch (...) {}
        throw;
    }
}

namespace pgcodec {
// The text and type a value is bound with (type 0 lets the server infer).
struct Bound { QByteArray text; bool isNull = false; unsigned int type = 0; bool binary = false; };
Bound encode(const QVariant& value);
QVariant decode(const char* text, int length, unsigned int type);
// A list as a PostgreSQL array literal: {1,2,"a b",NULL}.
QByteArray arrayLiteral(const QVariantList& values);
QVariantList parseArray(const QByteArray& literal, unsigned int elementType);
}  // namespace pgcodec
