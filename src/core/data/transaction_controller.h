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
#include <utility>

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
    // The same with the choices of a commercial document saved as a sale or
    // purchase: `moveStock` off stores the lines without touching any stock
    // (their stock change is 0, so a deletion restores nothing), and
    // `linkDocument` points that existing document at the new transaction,
    // with its payment and status, inside the same database transaction
    // (refused when the document already drives a transaction).
    struct DocumentLink
    {
        qint64 documentId = 0;
        double totalPaid = 0;
        QString paymentMethod;
        QString status;  // the document status as stored ("PAID")
    };
    struct AddOptions
    {
        bool skipDocumentProjection = false;
        bool moveStock = true;
        std::optional<DocumentLink> linkDocument;
        // A purchase sets the weighted average cost of the products it receives.
        bool updatePurchaseCost = true;
    };
    qint64 addTransaction(Transaction& transaction, const QList<TransactionItem>& items, const AddOptions& options);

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

    // The history screen's query: what it filters, one page at a time.
    struct HistoryFilter
    {
        QString search;                  // id (as typed), customer text, client, product name or barcode
        std::optional<qint64> clientId;
        std::optional<QDateTime> from;   // included
        std::optional<QDateTime> until;  // excluded
        bool servicesOnly = false;
        bool debtOnly = false;
        int sortColumn = -1;             // 0 id, 1 client, 2 date, 3 type, 4 method, 5 total, 6 debt
        bool ascending = true;
        bool operator==(const HistoryFilter&) const = default;
    };
    struct HistoryRow
    {
        Transaction transaction;
        QString clientName;  // empty without a known client
    };
    struct HistoryFigures
    {
        qint64 count = 0;
        double total = 0;
        double debt = 0;
    };
    // Purchases are never part of the history.
    QList<HistoryRow> getHistoryPage(const HistoryFilter& filter, int offset, int limit);
    HistoryFigures getHistoryFigures(const HistoryFilter& filter);
    QList<std::pair<qint64, QString>> getHistoryClients();
    // The returns made against a transaction, oldest first.
    QList<Transaction> getReturnsOf(qint64 originalId);

    // Names for the lines of a transaction's details.
    struct HistoryNames
    {
        QHash<qint64, QString> products, services, users;
    };
    HistoryNames getHistoryNames(const QList<qint64>& productIds, const QList<qint64>& serviceIds,
                                 const QList<qint64>& userIds);

    // A return of a past sale: per original line (by id) the quantity that
    // comes back, and the cash refunded. Earlier returns of the same sale
    // are deducted from what can still come back; more than remains, a
    // refund above the sale's net total, or a sale older than 30 days is
    // refused. Returns of one sale queue behind each other. Returns the id
    // of the stored return. A refund leaves the till in the same database
    // transaction.
    struct ReturnRequest
    {
        qint64 originalId = 0;
        QHash<qint64, double> quantities;
        double refund = 0;
        QString reason;
        qint64 userId = 0;
        QDateTime now;
        // The till the refund leaves; needed when refund > 0.
        std::optional<qint64> posId;
    };
    struct ReturnState
    {
        QHash<qint64, double> remaining;  // per original line id
        double refundable = 0;             // the sale's total net of its returns
        double netDebt = 0;                // its debt net of its returns
    };
    ReturnState getReturnState(qint64 originalId);
    qint64 storeReturn(const ReturnRequest& request);
    // Whole days from `when` to `now`; a sale may be returned up to 30.
    static bool isReturnAllowed(const Transaction& transaction, const QDateTime& now);

    // A later payment against one transaction's debt: the client's debt, the
    // transaction's debt and amount paid, the payment record and the cash
    // row of the till in one database transaction. An amount of 0 or less,
    // or above what is still owed, is refused with "Amount must be between 0
    // and total". Returns the transaction as saved.
    Transaction payTransactionDebt(qint64 transactionId, double amount, qint64 userId, qint64 posId,
                                   const QDateTime& when);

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
    static void linkDocumentToTransaction(PgConnection& session, const DocumentLink& link, qint64 transactionId);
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
    // Inside the storing of a purchase, before its stock comes in: the new
    // weighted average purchase cost of each product received, on the
    // product's stock over all warehouses.
    static void applyPurchaseCosts(PgConnection& session, const QList<TransactionItem>& items);
    static void runReconciliationChecks(const QList<TransactionItem>& items, const Transaction& transaction);
    static void createServiceHistoryEntry(PgConnection& session, const TransactionItem& item, qint64 transactionId,
                                          std::optional<qint64> clientId);
};
