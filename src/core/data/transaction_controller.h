#pragma once

#include "core/database/pg_connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// The store's sales, purchases and returns and, at start-up, the versioned
// schema scripts and the service tables. Instances hold no state: they share
// one cached connection, the program's shared connection.
class TransactionController
{
public:
    struct SchemaScript
    {
        QString version;
        QString file;
    };

    // The cached connection while it is open, else the program's shared one.
    std::shared_ptr<PgConnection> getConnection();

    // Start-up: the service columns and tables in one database transaction,
    // then the schema scripts in a second one. Never throws: a failure is
    // printed and leaves the schema as it was before that transaction.
    void initServiceSchema();

    // The upgrade scripts, in the order they are applied.
    static QList<SchemaScript> schemaScripts();

    // Applies each script not yet recorded in app_schema_migrations, or whose
    // changes the repair check finds missing, and records it.
    static void runFacturationMigrationIfNeeded(PgConnection& session);
    static bool migrationNeedsRepair(PgConnection& session, const QString& version);
    static bool columnExists(PgConnection& session, const QString& table, const QString& column);
    // Whether the column is of type double precision.
    static bool columnTypeIs(PgConnection& session, const QString& table, const QString& column);
    static bool tableExists(PgConnection& session, const QString& table);

    // A script's statements: split at semicolons outside quotes, comments
    // and dollar-quoted bodies; empty, comment-only and BEGIN/COMMIT/ROLLBACK
    // statements dropped.
    static QStringList splitPostgresStatements(const QString& text);
    static bool isSqlCommentOnly(const QString& text);
    static bool isTransactionBoundary(const QString& text);

private:
    static void createServiceSchema(PgConnection& session);
};
