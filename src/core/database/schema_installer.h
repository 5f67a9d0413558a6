#pragma once

class PgConnection;

// The schema of a freshly installed store database.
class SchemaInstaller
{
public:
    static constexpr const char* kBaseSchemaAsset = "assets/data/base_schema.sql";

    // Runs the base schema script in one transaction.
    static void applyBaseSchema(PgConnection& connection);
    // Applies the base schema when the database has no table of its own yet;
    // true when it did.
    static bool ensureBaseSchema(PgConnection& connection);
    static bool isEmptyDatabase(PgConnection& connection);
};
