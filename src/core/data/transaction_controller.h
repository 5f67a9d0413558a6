#pragma once

#include "core/database/pg_connection.h"
#include "core/models/transaction.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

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

    // Stores a sale, purchase, return, debt payment or prepaid charge with
    // all its effects in one database transaction: its lines, the stock of
    // each warehouse and its history, service history, the client's and the
    // supplier's balances, the final status and (unless skipped) the
    // commercial document of a sale. Returns the new id, also written into
    // `transaction`. On failure nothing is stored, `transaction.id` keeps the
    // value it came with, and "Failed to add transaction: <error>" is thrown.
    qint64 addTransaction(Transaction& transaction, const QList<TransactionItem>& items,
                          bool skipDocumentProjection = false);

    // Newest first; each filter applies only when given (dates inclusive).
    QList<Transaction> getAllTransactions(const std::optional<QDateTime>& start = std::nullopt,
                                          const std::optional<QDateTime>& end = std::nullopt,
                                          std::optional<qint64> clientId = std::nullopt,
                                          std::optional<qint64> fournisseurId = std::nullopt,
                                          const std::optional<QString>& transactionType = std::nullopt);
    std::optional<Transaction> getTransactionById(qint64 id);
    QList<TransactionItem> getTransactionItems(qint64 transactionId);
    QSet<qint64> getTransactionIdsForProductIds(const QList<qint64>& productIds);
    // Undoes everything storing did (stock and its history per line and
    // warehouse, the client's debt, balance and prepaid balance, the
    // supplier's debt and balance), cancels the projected document and
    // removes the rows, in one database transaction.
    void deleteTransaction(const Transaction& transaction);
    // What of a sale can still come back: per product and packaging level,
    // the quantity sold minus what the returns linked to it already took
    // back. Keys are "<product id>:<level>".
    QHash<QString, double> returnableQuantities(qint64 saleId);
    // Stores a return linked to its sale (`originalTransactionId`) while no
    // other till stores one for the same sale, and only when no line brings
    // back more than returnableQuantities() leaves; otherwise nothing is
    // stored and "Cannot return more than was sold: ..." is thrown.
    qint64 addLinkedReturn(Transaction& transaction, const QList<TransactionItem>& items);
    // Saves the total, subtotal, amount paid and debt of the record.
    void updateTransactionDept(const Transaction& transaction);

    // Sales of one warehouse ("sale" and "vente") between two moments, both
    // included: "transaction_count", "total_sales", "total_profit".
    QVariantMap getDepotStats(qint64 depotId, const QDateTime& start, const QDateTime& end);

    // Sales statistics; both bounds inclusive.
    QVariantMap getSalesSummary(const QDateTime& start, const QDateTime& end,
                                const std::optional<QString>& paymentMethod = std::nullopt,
                                const QStringList& transactionTypes = {});
    // `interval` is "hour", "day" or "month".
    QList<QVariantMap> getSalesTrend(const QDateTime& start, const QDateTime& end, const QString& interval,
                                     const std::optional<QString>& paymentMethod = std::nullopt);
    QList<QVariantMap> getTopProducts(const QDateTime& start, const QDateTime& end);
    QList<QVariantMap> getTopClients(const QDateTime& start, const QDateTime& end);
    QList<QVariantMap> getPaymentMethodDistribution(const QDateTime& start, const QDateTime& end);

    // Service work done, and what it earned per technician.
    QList<QVariantMap> getServiceTransactionHistory(const std::optional<QDateTime>& start = std::nullopt,
                                                    const std::optional<QDateTime>& end = std::nullopt,
                                                    const std::optional<QString>& status = std::nullopt);
    QList<QVariantMap> getServiceGainByTechnician(const QDateTime& start, const QDateTime& end);
    QVariantMap getServiceGainSummary(const QDateTime& start, const QDateTime& end);

    // How a transaction appears among the commercial documents.
    static std::optional<QString> mapTransactionTypeToDocumentTypeCode(const QString& type);
    static QString mapLegacyStatusToDocumentStatus(const QString& status);
    // Inside the caller's database transaction; never fails the caller.
    static void upsertDocumentProjection(PgConnection& session, const QList<TransactionItem>& items,
                                         qint64 transactionId, const Transaction& transaction);
    // Inside the caller's database transaction, before the rows go: cancels
    // the document and drops its links to the transaction.
    static void markDocumentProjectionCancelled(PgConnection& session, qint64 transactionId);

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
    static void runReconciliationChecks(const QList<TransactionItem>& items, const Transaction& transaction);
    static void createServiceHistoryEntry(PgConnection& session, const TransactionItem& item, qint64 transactionId,
                                          std::optional<qint64> clientId);
};
