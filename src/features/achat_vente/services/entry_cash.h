#pragma once

#include "core/models/transaction.h"

#include <QString>
#include <optional>

// The till side of the entry screen's invoices. Every movement that an
// invoice brings into or out of the till carries "Facture de vente No:<id> ,"
// or "Facture d'achat No:<id> ," at the start of its description; that is
// what ties it to the transaction when the transaction is deleted.
namespace entrycash {

// "Facture de vente No:<id> , " (sale) or "Facture d'achat No:<id> , ".
QString descriptionPrefix(bool purchase, qint64 transactionId);
// The prefix followed by "<party label> : <party name>".
QString description(bool purchase, qint64 transactionId, const QString& partyLabel, const QString& partyName);

// The movement of a checkout: the amount actually paid, into the till for a
// sale ("sale") and out of it for a purchase ("extraction", only while the
// store takes purchases from the till). None when nothing moves.
std::optional<CashTransaction> checkoutMovement(const Transaction& stored, qint64 userId,
                                                const QString& partyLabel, const QString& partyName,
                                                bool purchasesFromTill);

// What the till received (positive) or paid out (negative) for the entry
// screen's transaction, summed over its movements. Blocks on this thread's
// connection: call it on a worker.
double cashMovedFor(const Transaction& transaction);

// The movement that gives back `moved`: an extraction of what came in, a
// deposit of what went out; none for 0.
std::optional<CashTransaction> reversal(const Transaction& transaction, double moved, qint64 userId);

// Keeps the selling price chosen after a purchase line (its cost is the
// store's to compute when the purchase is stored). Blocks: call it on a
// worker.
void saveSellingPrice(qint64 productId, double sellingPrice);

}  // namespace entrycash
