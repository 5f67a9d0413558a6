/*
 * Creates a per-suite PostgreSQL database on the test server, points the program at it, and drops
 * it afterwards; CREATE and DROP go through an admin connection to the postgres database.
 * DatabaseTest ties these steps to the suite's lifetime. schemaSnapshot turns the public schema
 * and row counts into ordered text for comparisons, and TableHold keeps an exclusive table lock
 * open inside a transaction until released.
 */
#include "support/test_database.h"

#include "core/database/database_helper.h"
#include "core/database/schema_installer.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <stdexcept>

QString DatabaseTest::name_;

ConnectionParams TestDatabase::serverParams(const QString& database)
{
    const QString port = qEnvironmentVariable("QUILL_TEST_PGPORT");
    if (port.isEmpty()) {
        // The failure is recorded but not fatal: the parameters are still returned, with port 0
        // from the empty string.
        ADD_FAILURE() << "QUILL_TEST_PGPORT is not set: run the tests through scripts/test.sh";
    }
    ConnectionParams params;
    params.host = qEnvironmentVariable("QUILL_TEST_PGHOST", QStringLiteral("127.0.0.1"));
    params.port = port.toInt();
    params.username = qEnvironmentVariable("QUILL_TEST_PGUSER", QStringLiteral("quill_test"));
    params.password = qEnvironmentVariable("QUILL_TEST_PGPASSWORD");
    params.database = database;
    return params;
}

QString TestDatabase::uniqueName(const QString& prefix)
{
    // The process id plus a random number below one million keeps names apart between executables
    // running together, e.g. quill_test_4321_57012.
    return QStringLiteral("%1_%2_%3").arg(prefix).arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate() % 1000000);
}

void TestDatabase::create(const QString& name, bool withBaseSchema)
{
    auto admin = PgConnection::open(serverParams());
    // The name is quoted as an identifier, so mixed case survives as given.
    admin->execute(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
    admin->close();
    if (withBaseSchema) {
        auto connection = PgConnection::open(serverParams(name));
        SchemaInstaller::applyBaseSchema(*connection);
    }
}

void TestDatabase::drop(const QString& name)
{
    // An empty name means no database was created, so there is nothing to drop.
    if (name.isEmpty()) return;
    auto admin = PgConnection::open(serverParams());
    // FORCE ends sessions still connected to the database, which would otherwise make the drop
    // fail.
    admin->execute(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
}

void TestDatabase::useForProgram(const QString& name)
{
    const ConnectionParams params = serverParams(name);
    DatabaseHelper::saveFullConnectionSettings(params.database, params.host, params.password,
                                               params.port, params.username);
}

QString TestDatabase::schemaSnapshot(PgConnection& c)
{
    QStringList lines;
    // Every query is ordered, so two snapshots of equal databases give identical text.
    for (const QVariantMap& row : c.execute(
             "SELECT table_name || '.' || column_name || ':' || data_type || ':' || COALESCE(column_default, '') AS l "
             "FROM information_schema.columns WHERE table_schema = 'public' ORDER BY 1").rows)
        lines << row["l"].toString();
    for (const QVariantMap& row : c.execute(
             "SELECT conrelid::regclass::text || ':' || pg_get_constraintdef(oid) AS l FROM pg_constraint "
             "WHERE connamespace = 'public'::regnamespace ORDER BY 1").rows)
        lines << row["l"].toString();
    for (const QVariantMap& row : c.execute("SELECT indexdef AS l FROM pg_indexes WHERE schemaname = 'public' ORDER BY 1").rows)
        lines << row["l"].toString();
    for (const QVariantMap& row : c.execute("SELECT relname AS t FROM pg_class WHERE relkind = 'r' "
                                            "AND relnamespace = 'public'::regnamespace ORDER BY 1").rows) {
        const QString table = row["t"].toString();
        // Each table's row count is written as table=count.
        lines << table + "=" + c.execute("SELECT COUNT(*) FROM public.\"" + table + "\"").scalar().toString();
    }
    return lines.join('\n');
}

void DatabaseTest::SetUpTestSuite()
{
    name_ = TestDatabase::uniqueName();
    // The database must exist before the program's settings are pointed at it.
    TestDatabase::create(name_, true);
    TestDatabase::useForProgram(name_);
}

void DatabaseTest::TearDownTestSuite()
{
    // The program's shared connection is closed before its database is dropped.
    DatabaseHelper::closeConnection();
    TestDatabase::drop(name_);
    name_.clear();
}

QString DatabaseTest::databaseName()
{
    return name_;
}

std::shared_ptr<PgConnection> DatabaseTest::connection()
{
    return DatabaseHelper::getConnection();
}

TableHold::TableHold(PgConnection& connection, const QString& table) : connection_(connection)
{
    // The table name is pasted into SQL, so only plain identifiers are accepted.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(table).hasMatch()) throw std::invalid_argument("not a table name");
    connection_.execute(QStringLiteral("BEGIN"));
    // ACCESS EXCLUSIVE blocks every other session's reads and writes on the table until the COMMIT
    // in release().
    connection_.execute(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(table));
    held_ = true;
}

TableHold::~TableHold()
{
    release();
}

void TableHold::release()
{
    // release() may run twice, once explicitly and once from the destructor; only the first call
    // commits.
    if (!held_) return;
    held_ = false;
    connection_.execute(QStringLiteral("COMMIT"));
}
