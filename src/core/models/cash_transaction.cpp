/*
 * Supplies the ledger's movement type names, a test for sales paid with the store's client card,
 * and the local timestamp text that the ledgers write.
 */
#include "core/models/cash_transaction.h"

QString isoLocalText(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

namespace cashledger {

const QStringList& types()
{
    static const QStringList list = {QStringLiteral("sale"),    QStringLiteral("extraction"),
                                     QStringLiteral("deposit"), QStringLiteral("closure"),
                                     QStringLiteral("expense"), QStringLiteral("card_charge")};
    return list;
}

bool isQuillmarkCardSale(const CashTransaction& movement)
{
    // Either marker is enough. The description test ignores case, and an absent reason or
    // description counts as empty.
    return movement.reason.value_or(QString()) == QLatin1String("quillmark_card_sale")
        || movement.description.value_or(QString()).toLower().contains(QLatin1String("quillmark card"));
}

}  // namespace cashledger
