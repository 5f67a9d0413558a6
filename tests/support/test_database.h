#pragma once

#include "core/database/pg_connection.h"

#include <gtest/gtest.h>
#include <QString>

// The throwaway PostgreSQL server that the test command starts; its address
// comes from QUILL_TEST_PGHOST, QUILL_TEST_PGPORT, QUILL_TEST_PGUSER and
// QUILL_TEST_PGPASSWORD.
class TestDatabase
{
public:
    static ConnectionParams serverParams(const QString& database = QStringLiteral("postgres"));
    static QString uniqueName(const QString& prefix = QStringLiteral("quill_test"));
    // Creates an empty database (with the base schema when asked).
    static void create(const QString& name, bool withBaseSchema);
    static void drop(const QString& name);
    // Points the program's connection settings at the database.
    static void useForProgram(const QString& name);
    // Columns, constraints, indexes and row counts of every table, as text,
    // to compare a database before and after a change.
    static QString schemaSnapshot(PgConnection& connection);
};

// Each suite deriving from this gets a fresh database with the base schema,
// used by DatabaseHelper, dropped after the suite.
class DatabaseTest : public ::testing::Test
{
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    static QString databaseName();
    static std::shared_ptr<PgConnection> connection();

private:
    static QString name_;
};

// Holds a table against every other session until released: a read or
// write started meanwhile on a worker waits, so a test can see it still
// running however fast the machine is.
class TableHold
{
public:
    TableHold(PgConnection& connection, const QString& table);
    ~TableHold();
    void release();

private:
    PgConnection& connection_;
    bool held_ = false;
};
