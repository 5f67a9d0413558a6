#pragma once

#include "core/models/transaction.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// A movement of a terminal's cash ledger as the ledger reads it back: the
// shared CashTransaction and, for an expense paid from the till, the id of
// its expense record (the two are written together and count once).
class CashMovement : public CashTransaction
{
public:
    std::optional<qint64> depenseId;

    CashMovement() = default;
    explicit CashMovement(const CashTransaction& movement, std::optional<qint64> depense = std::nullopt)
        : CashTransaction(movement), depenseId(depense)
    {
    }

    bool operator==(const CashMovement&) const = default;
};

namespace cashledger {

// "sale", "extraction", "deposit", "closure", "expense", "card_charge".
const QStringList& types();
// A sale paid with the store's own client card: its reason is
// "quillmark_card_sale" or its description mentions "quillmark card".
bool isQuillmarkCardSale(const CashTransaction& movement);

}  // namespace cashledger

// Local date-times as the ledgers write them: "2024-05-03T14:07:12.345".
QString isoLocalText(const QDateTime& when);
