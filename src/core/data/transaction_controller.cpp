/*
 * Prepares the database for services, appointments and later schema changes, and hands out the
 * connection that the main thread shares. initServiceSchema runs two transactions in turn. The
 * first runs the fixed list of re-runnable ALTER and CREATE statements. The second runs each
 * migration script that app_schema_migrations does not record yet, or whose markers
 * migrationNeedsRepair finds missing. A script is read from the assets and cut into statements by
 * splitPostgresStatements, which respects quotes, comments and dollar-quoted bodies and drops bare
 * BEGIN/COMMIT/ROLLBACK; its version is recorded after its statements run. The main thread's
 * connection lives in one mutex-guarded slot, while other threads use DatabaseHelper's.
 */
#include "core/data/transaction_controller.h"

#include "core/database/database_helper.h"
#include "core/utils/assets.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutex>
#include <QThread>

namespace {

// The one connection used by the main thread, with the mutex that guards both reading and
// replacing it.
struct SharedConnection
{
    QMutex mutex;
    std::shared_ptr<PgConnection> connection;
};

SharedConnection& shared()
{
    // A function-local static is built once on first use, thread-safely under C++11 rules, so the
    // slot exists before any caller locks its mutex.
    static SharedConnection slot;
    return slot;
}

void console(const QString& line)
{
    qDebug().noquote() << line;
}

// In order; each statement can run again without effect.
const char* const kServiceStatements[] = {
    // Transactions with services.
    "ALTER TABLE transaction_items ADD COLUMN IF NOT EXISTS service_id INTEGER REFERENCES services(id)",
    "ALTER TABLE transaction_items ADD COLUMN IF NOT EXISTS depot_id INTEGER REFERENCES depots(id)",
    "ALTER TABLE transaction_items ADD COLUMN IF NOT EXISTS appointment_id INTEGER",
    "ALTER TABLE transaction_items ADD COLUMN IF NOT EXISTS technician_id INTEGER",
    "ALTER TABLE transaction_items ADD COLUMN IF NOT EXISTS warranty_expiry_date TIMESTAMP",
    "ALTER TABLE transaction_items ADD COLUMN IF NOT EXISTS device_info TEXT",
    "ALTER TABLE transaction_items ADD COLUMN IF NOT EXISTS service_notes TEXT",
    "ALTER TABLE transactions ADD COLUMN IF NOT EXISTS contains_services BOOLEAN DEFAULT FALSE",
    "ALTER TABLE transactions ADD COLUMN IF NOT EXISTS service_notes TEXT",
    "ALTER TABLE products ADD COLUMN IF NOT EXISTS is_matiere_premiere BOOLEAN NOT NULL DEFAULT FALSE",

    // Service catalogue.
    "ALTER TABLE services ADD COLUMN IF NOT EXISTS warranty_days INTEGER",
    "ALTER TABLE services ADD COLUMN IF NOT EXISTS warranty_terms TEXT",
    "ALTER TABLE services ADD COLUMN IF NOT EXISTS is_package BOOLEAN DEFAULT FALSE",
    "ALTER TABLE services ADD COLUMN IF NOT EXISTS package_service_ids INTEGER[]",
    "ALTER TABLE services ADD COLUMN IF NOT EXISTS package_discount DOUBLE PRECISION",
    "ALTER TABLE services ADD COLUMN IF NOT EXISTS required_part_ids INTEGER[]",
    "ALTER TABLE services ADD COLUMN IF NOT EXISTS parts_included BOOLEAN DEFAULT FALSE",
    "ALTER TABLE services ADD COLUMN IF NOT EXISTS requires_technician BOOLEAN DEFAULT FALSE",
    "ALTER TABLE services ADD COLUMN IF NOT EXISTS required_skills TEXT",
    "ALTER TABLE services ADD COLUMN IF NOT EXISTS requires_appointment BOOLEAN DEFAULT FALSE",
    "ALTER TABLE services ADD COLUMN IF NOT EXISTS buffer_time_minutes INTEGER DEFAULT 0",
    "ALTER TABLE services ADD COLUMN IF NOT EXISTS available_days TEXT[]",
    "ALTER TABLE services ADD COLUMN IF NOT EXISTS available_hours_start VARCHAR(10)",
    "ALTER TABLE services ADD COLUMN IF NOT EXISTS available_hours_end VARCHAR(10)",

    // Service work done.
    "CREATE TABLE IF NOT EXISTS service_history ("
    " id SERIAL PRIMARY KEY,"
    " service_id INTEGER REFERENCES services(id),"
    " transaction_id INTEGER REFERENCES transactions(id),"
    " client_id INTEGER REFERENCES clients(id),"
    " technician_id INTEGER REFERENCES utilisateurs(id),"
    " service_date TIMESTAMP NOT NULL,"
    " status VARCHAR(50) DEFAULT 'pending',"
    " price_charged DOUBLE PRECISION NOT NULL,"
    " actual_duration_minutes INTEGER,"
    " device_info TEXT,"
    " appointment_id INTEGER,"
    " warranty_expiry_date TIMESTAMP,"
    " created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)",

    // Appointments.
    "CREATE TABLE IF NOT EXISTS service_appointments ("
    " id SERIAL PRIMARY KEY,"
    " service_id INTEGER REFERENCES services(id),"
    " client_id INTEGER REFERENCES clients(id),"
    " technician_id INTEGER REFERENCES utilisateurs(id),"
    " appointment_date TIMESTAMP NOT NULL,"
    " status VARCHAR(50) DEFAULT 'pending',"
    " notes TEXT,"
    " created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)",
    "ALTER TABLE service_appointments ADD COLUMN IF NOT EXISTS customer_name TEXT",
    "ALTER TABLE service_appointments ADD COLUMN IF NOT EXISTS customer_phone TEXT",
    "ALTER TABLE service_appointments ADD COLUMN IF NOT EXISTS customer_email TEXT",
    "ALTER TABLE service_appointments ADD COLUMN IF NOT EXISTS appointment_time VARCHAR(10)",
    "ALTER TABLE service_appointments ADD COLUMN IF NOT EXISTS estimated_duration_minutes INTEGER DEFAULT 60",
    "ALTER TABLE service_appointments ADD COLUMN IF NOT EXISTS device_info TEXT",
    "ALTER TABLE service_appointments ADD COLUMN IF NOT EXISTS problem_description TEXT",
    "ALTER TABLE service_appointments ADD COLUMN IF NOT EXISTS updated_at TIMESTAMP",
    "ALTER TABLE service_appointments ADD COLUMN IF NOT EXISTS completed_at TIMESTAMP",
    "ALTER TABLE service_appointments ADD COLUMN IF NOT EXISTS send_reminder BOOLEAN DEFAULT TRUE",
    "ALTER TABLE service_appointments ADD COLUMN IF NOT EXISTS reminder_hours_before INTEGER DEFAULT 24",
    "ALTER TABLE service_appointments ADD COLUMN IF NOT EXISTS transaction_id INTEGER REFERENCES transactions(id)",
    "ALTER TABLE service_appointments ADD COLUMN IF NOT EXISTS total_estimated_duration_minutes INTEGER DEFAULT 60",
    "ALTER TABLE service_appointments ADD COLUMN IF NOT EXISTS total_price DOUBLE PRECISION DEFAULT 0",

    "CREATE TABLE IF NOT EXISTS service_appointment_lines ("
    " id SERIAL PRIMARY KEY,"
    " appointment_id INTEGER NOT NULL REFERENCES service_appointments(id) ON DELETE CASCADE,"
    " service_id INTEGER NOT NULL REFERENCES services(id),"
    " line_order INTEGER NOT NULL DEFAULT 1,"
    " quantity DOUBLE PRECISION NOT NULL DEFAULT 1,"
    " unit_price DOUBLE PRECISION NOT NULL DEFAULT 0,"
    " discount_amount DOUBLE PRECISION NOT NULL DEFAULT 0,"
    " estimated_duration_minutes INTEGER NOT NULL DEFAULT 60,"
    " buffer_time_minutes INTEGER NOT NULL DEFAULT 0,"
    " parts_required_ids INTEGER[] DEFAULT '{}',"
    " notes TEXT,"
    " created_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP)",
    "CREATE INDEX IF NOT EXISTS idx_service_appointment_lines_appointment_id"
    " ON service_appointment_lines (appointment_id)",
    "CREATE INDEX IF NOT EXISTS idx_service_appointment_lines_service_id"
    " ON service_appointment_lines (service_id)",

    "CREATE TABLE IF NOT EXISTS appointment_notification_queue ("
    " id SERIAL PRIMARY KEY,"
    " appointment_id INTEGER NOT NULL REFERENCES service_appointments(id) ON DELETE CASCADE,"
    " channel VARCHAR(20) NOT NULL DEFAULT 'whatsapp',"
    " message_type VARCHAR(20) NOT NULL,"
    " scheduled_for TIMESTAMP NOT NULL,"
    " status VARCHAR(20) NOT NULL DEFAULT 'pending',"
    " destination TEXT,"
    " payload JSONB,"
    " provider_response TEXT,"
    " retry_count INTEGER NOT NULL DEFAULT 0,"
    " sent_at TIMESTAMP,"
    " created_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,"
    " updated_at TIMESTAMP)",
    "CREATE INDEX IF NOT EXISTS idx_appt_notification_queue_scheduled"
    " ON appointment_notification_queue (status, scheduled_for)",
};

// Drops the lines that are empty or "--" comments; the others, trimmed.
QStringList codeLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // Only whole lines starting with -- are dropped. A comment after code on the same line
        // stays part of that line, and block comments are kept.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--"))) continue;
        lines << trimmed;
    }
    return lines;
}

// The dollar-quote tag that starts at position (a "$"), or "".
QString dollarTagAt(const QString& text, qsizetype position)
{
    // Searches for the closing $ after the opening one: for "$body$ SELECT" at position 0, close
    // is 5 and the tag is "$body$".
    const qsizetype close = text.indexOf(QLatin1Char('$'), position + 1);
    if (close < 0) return QString();
    const QString tag = text.mid(position, close - position + 1);
    // "$$" is the empty tag and is always accepted.
    if (tag.size() == 2) return tag;
    const QChar first = tag.at(1);
    // A tag must start with a letter or an underscore, then hold only letters, digits or
    // underscores. So a positional parameter like "$1" never opens a quoted body.
    if (!first.isLetter() && first != QLatin1Char('_')) return QString();
    for (qsizetype k = 2; k < tag.size() - 1; ++k) {
        const QChar c = tag.at(k);
        if (!c.isLetterOrNumber() && c != QLatin1Char('_')) return QString();
    }
    return tag;
}

}  // namespace

std::shared_ptr<PgConnection> TransactionController::getConnection()
{
    // A worker thread keeps its own connection, so that a store or a load
    // started there never waits behind the UI thread's statements.
    const QCoreApplication* app = QCoreApplication::instance();
    // Off the main thread the shared slot is skipped entirely. With no application object, every
    // call takes the shared slot.
    if (app && QThread::currentThread() != app->thread()) return DatabaseHelper::getConnection();
    SharedConnection& slot = shared();
    // The lock covers both the check and the reopen, so two callers that find the connection
    // closed do not both open a new one.
    QMutexLocker lock(&slot.mutex);
    // A closed or never-set connection is replaced; otherwise every main-thread caller gets the
    // same object.
    if (!slot.connection || !slot.connection->isOpen()) slot.connection = DatabaseHelper::getConnection();
    return slot.connection;
}

QList<TransactionController::SchemaScript> TransactionController::schemaScripts()
{
    // Each pair is the version stored in app_schema_migrations and the asset holding its SQL.
    // runFacturationMigrationIfNeeded applies them in the order listed here, without comparing
    // version numbers.
    return {
        {QStringLiteral("2.8.1"), QStringLiteral("assets/data/migrate_2.8.0_to_2.8.1.sql")},
        {QStringLiteral("2.8.2"), QStringLiteral("assets/data/migrate_2.8.1_to_2.8.2.sql")},
        {QStringLiteral("2.9.3"), QStringLiteral("assets/data/migrate_2.9.2_to_2.9.3.sql")},
        {QStringLiteral("2.9.4"), QStringLiteral("assets/data/migrate_2.9.3_to_2.9.4.sql")},
        {QStringLiteral("2.9.6"), QStringLiteral("assets/data/migrate_2.9.5_to_2.9.6.sql")},
        {QStringLiteral("2.9.7"), QStringLiteral("assets/data/migrate_2.9.6_to_2.9.7.sql")},
        {QStringLiteral("2.9.8"), QStringLiteral("assets/data/migrate_2.9.7_to_2.9.8.sql")},
        {QStringLiteral("2.9.9"), QStringLiteral("assets/data/migrate_2.9.8_to_2.9.9.sql")},
        {QStringLiteral("2.10.1"), QStringLiteral("assets/data/migrate_2.10.0_to_2.10.1.sql")},
        {QStringLiteral("2.10.2"), QStringLiteral("assets/data/migrate_2.10.1_to_2.10.2.sql")},
        {QStringLiteral("2.10.3"), QStringLiteral("assets/data/migrate_2.10.2_to_2.10.3.sql")},
        {QStringLiteral("2.10.4"), QStringLiteral("assets/data/migrate_2.10.3_to_2.10.4.sql")},
        {QStringLiteral("2.10.6"), QStringLiteral("assets/data/migrate_2.10.5_to_2.10.6.sql")},
        {QStringLiteral("2.10.9"), QStringLiteral("assets/data/migrate_2.10.8_to_2.10.9.sql")},
        {QStringLiteral("2.10.7"), QStringLiteral("assets/data/migrate_2.10.6_to_2.10.7.sql")},
    };
}

void TransactionController::initServiceSchema()
{
    // Errors are logged and swallowed, so startup carries on with whatever part of the schema was
    // set up.
    try {
        auto connection = getConnection();
        // These are two separate transaction calls, so a failure in the migrations does not take
        // back the service statements of the first.
        connection->transaction([](PgConnection& session) { createServiceSchema(session); });
        connection->transaction([](PgConnection& session) { runFacturationMigrationIfNeeded(session); });
        console(QStringLiteral("Service schema initialized successfully"));
    } catch (const std::exception& error) {
        console(QStringLiteral("Error initializing service schema: ") + QString::fromUtf8(error.what()));
    }
}

void TransactionController::createServiceSchema(PgConnection& session)
{
    // Runs the list from top to bottom; a later statement may refer to a table an earlier one
    // created, as the appointment lines refer to service_appointments.
    for (const char* statement : kServiceStatements) session.execute(QString::fromLatin1(statement));
}

void TransactionController::runFacturationMigrationIfNeeded(PgConnection& session)
{
    // The record table is created first, so the lookups below also work on a fresh database.
    session.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS app_schema_migrations ("
        " version VARCHAR(32) PRIMARY KEY,"
        " applied_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP)"));
    for (const SchemaScript& script : schemaScripts()) {
        const bool recorded = !session.execute(
            QStringLiteral("SELECT 1 FROM app_schema_migrations WHERE version = @version"),
            {{QStringLiteral("version"), script.version}}).isEmpty();
        // A recorded version is skipped unless its markers are missing. For example, 2.8.2
        // recorded while fournisseur_transactions is absent runs that script again.
        if (recorded && !migrationNeedsRepair(session, script.version)) continue;
        // Scripts carry no parameters: their text runs as it is written.
        for (const QString& statement : splitPostgresStatements(Assets::readText(script.file)))
            session.executeScript(statement);
        // ON CONFLICT keeps a re-run after repair from failing on the version that is already
        // stored.
        session.execute(QStringLiteral("INSERT INTO app_schema_migrations (version) VALUES (@version) "
                                       "ON CONFLICT (version) DO NOTHING"),
                        {{QStringLiteral("version"), script.version}});
    }
}

bool TransactionController::migrationNeedsRepair(PgConnection& session, const QString& version)
{
    // Each checked version names the tables, columns or types tested for it, and any one missing
    // means its script runs again.
    const QString products = QStringLiteral("products");
    if (version == QLatin1String("2.8.2")) return !tableExists(session, QStringLiteral("fournisseur_transactions"));
    if (version == QLatin1String("2.9.3"))
        return !columnExists(session, products, QStringLiteral("is_sallable"))
               || !columnExists(session, products, QStringLiteral("is_matiere_premiere"))
               || !tableExists(session, QStringLiteral("production_recipes"));
    if (version == QLatin1String("2.9.4")) {
        const QString terminals = QStringLiteral("pos_terminals");
        return !columnExists(session, terminals, QStringLiteral("pos_name"))
               || !columnExists(session, terminals, QStringLiteral("is_server"))
               || !columnExists(session, terminals, QStringLiteral("current_user_id"))
               || !columnExists(session, QStringLiteral("store_details"), QStringLiteral("pos_shared_cashier"))
               || !tableExists(session, QStringLiteral("pos_terminal_sessions"));
    }
    // For 2.9.6 the test is the column type: each column must be double precision, and a missing
    // column counts as not being one.
    if (version == QLatin1String("2.9.6"))
        return !columnTypeIs(session, products, QStringLiteral("min_stock_alert"))
               || !columnTypeIs(session, QStringLiteral("product_variants"), QStringLiteral("stock_quantity"))
               || !columnTypeIs(session, QStringLiteral("collisage_levels"), QStringLiteral("quantity_per_group"));
    if (version == QLatin1String("2.10.3"))
        return !tableExists(session, QStringLiteral("client_balance_adjustments"))
               || !columnExists(session, QStringLiteral("fournisseur_transactions"), QStringLiteral("signed_amount"));
    return false;  // 2.8.1 and any other version: never again
}

bool TransactionController::columnExists(PgConnection& session, const QString& table, const QString& column)
{
    // Only the public schema is looked at; a column of the same name elsewhere does not count.
    return !session.execute(QStringLiteral(
        "SELECT 1 FROM information_schema.columns "
        "WHERE table_schema = 'public' AND table_name = @table AND column_name = @column"),
        {{QStringLiteral("table"), table}, {QStringLiteral("column"), column}}).isEmpty();
}

bool TransactionController::columnTypeIs(PgConnection& session, const QString& table, const QString& column)
{
    const QueryResult result = session.execute(QStringLiteral(
        "SELECT data_type FROM information_schema.columns "
        "WHERE table_schema = 'public' AND table_name = @table AND column_name = @column"),
        {{QStringLiteral("table"), table}, {QStringLiteral("column"), column}});
    // Compares the information_schema type name exactly, so integer, numeric and a missing column
    // all give false.
    return !result.isEmpty() && result.scalar().toString() == QLatin1String("double precision");
}

bool TransactionController::tableExists(PgConnection& session, const QString& table)
{
    // to_regclass gives NULL instead of raising an error for an unknown name. A missing table can
    // therefore be probed inside the running transaction without aborting it. The name is
    // qualified with public.
    const QueryResult result = session.execute(QStringLiteral("SELECT to_regclass(@name)::text AS name"),
                                               {{QStringLiteral("name"), QStringLiteral("public.") + table}});
    return !result.isEmpty() && !result.scalar().isNull();
}

bool TransactionController::isSqlCommentOnly(const QString& text)
{
    // True for blank text and for text made only of -- lines; "-- note\nSELECT 1" gives false.
    return codeLines(text).join(QString()).trimmed().isEmpty();
}

bool TransactionController::isTransactionBoundary(const QString& text)
{
    // Joins the code lines and upper-cases them, so "commit" also matches, but only the bare words
    // count. These statements are dropped because the scripts run inside the caller's transaction.
    const QString code = codeLines(text).join(QLatin1Char(' ')).trimmed().toUpper();
    return code == QLatin1String("BEGIN") || code == QLatin1String("COMMIT") || code == QLatin1String("ROLLBACK");
}

QStringList TransactionController::splitPostgresStatements(const QString& text)
{
    QStringList statements;
    QString current;
    bool inSingle = false;
    bool inDouble = false;
    bool inLineComment = false;
    bool inBlockComment = false;
    QString dollarTag;  // the tag of the open dollar-quoted body, if any

    // Closes the current piece at a top-level semicolon or at the end of the text. Empty,
    // comment-only and BEGIN/COMMIT/ROLLBACK pieces are thrown away, and the others are kept
    // trimmed.
    auto finish = [&] {
        const QString statement = current.trimmed();
        if (!statement.isEmpty() && !isSqlCommentOnly(statement) && !isTransactionBoundary(statement))
            statements << statement;
        current.clear();
    };

    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        // The checks run in a fixed order. An open comment or dollar body consumes characters
        // before quotes or semicolons are looked at, so a ';' inside any of them never splits a
        // statement.
        if (inLineComment) {
            current += c;
            if (c == QLatin1Char('\n')) inLineComment = false;
            ++i;
            continue;
        }
        if (inBlockComment) {
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                current += QStringLiteral("*/");
                i += 2;
                inBlockComment = false;
            } else {
                current += c;
                ++i;
            }
            continue;
        }
        // Only the exact opening tag closes the body, so "$$" inside a "$fn$" body is plain text.
        if (!dollarTag.isEmpty()) {
            if (QStringView(text).mid(i).startsWith(dollarTag)) {
                current += dollarTag;
                i += dollarTag.size();
                dollarTag.clear();
            } else {
                current += c;
                ++i;
            }
            continue;
        }
        // Comment and dollar openers count only outside quotes: '--' is a string, and '$$' does
        // not open a body.
        if (!inSingle && !inDouble) {
            if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
                current += QStringLiteral("--");
                i += 2;
                inLineComment = true;
                continue;
            }
            if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                current += QStringLiteral("/*");
                i += 2;
                inBlockComment = true;
                continue;
            }
            if (c == QLatin1Char('$')) {
                const QString tag = dollarTagAt(text, i);
                if (!tag.isEmpty()) {
                    current += tag;
                    i += tag.size();
                    dollarTag = tag;
                    continue;
                }
            }
        }
        if (c == QLatin1Char('\'') && !inDouble) {
            // A doubled quote inside a string is an escaped quote and keeps the string open, so
            // 'it''s' is one literal.
            if (inSingle && next == QLatin1Char('\'')) {
                current += QStringLiteral("''");
                i += 2;
                continue;
            }
            inSingle = !inSingle;
            current += c;
            ++i;
            continue;
        }
        // Double quotes delimit identifiers, so a ';' inside "a;b" stays in the statement.
        if (c == QLatin1Char('"') && !inSingle) {
            inDouble = !inDouble;
            current += c;
            ++i;
            continue;
        }
        // A top-level semicolon ends the statement, and the semicolon itself is not kept.
        if (c == QLatin1Char(';') && !inSingle && !inDouble) {
            finish();
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    // Whatever follows the last semicolon becomes a final statement. For "BEGIN; CREATE FUNCTION
    // f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql; COMMIT;" the result is the single CREATE
    // FUNCTION statement.
    finish();
    return statements;
}
