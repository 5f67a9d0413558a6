/*
 * Installs the base schema on a new store database: ensureBaseSchema first checks that the public
 * schema holds no base table, and only then reads the schema asset and runs the whole script
 * inside one transaction.
 */
#include "core/database/schema_installer.h"

#include "core/database/pg_connection.h"
#include "core/utils/assets.h"

void SchemaInstaller::applyBaseSchema(PgConnection& connection)
{
    const QString script = Assets::readText(QString::fromLatin1(kBaseSchemaAsset));
    connection.transaction([&](PgConnection& c) { c.executeScript(script); });
}

bool SchemaInstaller::isEmptyDatabase(PgConnection& connection)
{
    const QueryResult result = connection.execute(QStringLiteral(
        "SELECT COUNT(*) AS n FROM information_schema.tables "
        "WHERE table_schema = 'public' AND table_type = 'BASE TABLE'"));
    return result.scalar().toLongLong() == 0;
}

bool SchemaInstaller::ensureBaseSchema(PgConnection& connection)
{
    // A database with any public base table is left untouched and gives false.
    if (!isEmptyDatabase(connection)) return false;
    applyBaseSchema(connection);
    return true;
}
