#pragma once

#include <QList>
#include <QString>

class Product;
class Transaction;
class TransactionItem;

// Background mirroring of committed local writes to the hosted backend.
// Every operation returns at once; a failure never reaches the caller. While
// online sync is not configured every operation does nothing.
class SupabaseCrudMirror
{
public:
    static SupabaseCrudMirror& instance();

    bool isConfigured() const;

    void mirrorLocalRowInBackground(const QString& table, qint64 id);
    void deleteRemoteRowInBackground(const QString& table, qint64 id);
    void mirrorProductGraphInBackground(const Product& product);
    void deleteProductGraphInBackground(qint64 productId);
    void mirrorProductDepotStockInBackground(qint64 productId, qint64 depotId);
    void deleteRemoteProductDepotStockInBackground(qint64 productId, qint64 depotId);
    void mirrorTransactionGraphInBackground(const Transaction& transaction, const QList<TransactionItem>& items);
    void deleteTransactionGraphInBackground(qint64 transactionId);

private:
    SupabaseCrudMirror() = default;
};
