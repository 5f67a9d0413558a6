#pragma once

#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class PgConnection;

// The outcome of one statement typed in the SQL runner.
struct SqlRunResult
{
    QStringList headers;                   // "col1", "col2", ...
    QList<QList<QVariant>> rows;           // a null value is an invalid QVariant
    QString message;
    QString error;
};

struct SchemaColumn
{
    QString name;
    QString dataType;
    std::optional<QString> maxLength;
    bool nullable = true;
    std::optional<QString> defaultExpression;
};

struct SchemaConstraint
{
    QString name;
    QString kind;
    QString definition;
};

// The developer tools' own session on the store database: autocommit, used
// by nothing else, rolled back and closed with close(). Every call blocks;
// calls of several threads are taken one after the other.
class DevDbSession
{
public:
    // Opens a connection with the stored connection settings.
    static std::shared_ptr<DevDbSession> open();
    explicit DevDbSession(std::shared_ptr<PgConnection> connection);
    ~DevDbSession();

    void close();

    // One statement, no parameters; every failure lands in `error`.
    SqlRunResult run(const QString& sql);

    QStringList tables();
    // The chosen tables as the table backup document.
    QJsonDocument backupTables(const QStringList& tables);
    // Writes the tables of a backup document back, one transaction per
    // table; returns the names of all members of "data". Throws on the
    // first failing table (the ones before it stay restored).
    QStringList restoreTables(const QJsonDocument& document);

    QList<SchemaColumn> columns(const QString& table);
    QList<SchemaConstraint> constraints(const QString& table);
    // A data-definition statement formed by the schema editor.
    void executeDefinition(const QString& sql);

    // Identifier quoting: between double quotes, inner quotes doubled.
    static QString quoteIdentifier(const QString& name);
    static QString backupFileName(const QDateTime& now);

private:
    std::shared_ptr<PgConnection> connection_;
};
