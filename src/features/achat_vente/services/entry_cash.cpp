/*
 * Builds the till movements that go with purchase and sale entries: the movement written at
 * checkout, the cash already moved for a stored transaction, and the movement that undoes it on
 * deletion; it also stores a product's selling price. Checkout movements are found again only
 * through their description, so description and cashMovedFor must both build it from
 * descriptionPrefix. reversal expects the figure returned by cashMovedFor.
 */
#include "features/achat_vente/services/entry_cash.h"

#include "core/constants/store_details.h"
#include "core/database/database_helper.h"

#include <QDateTime>

namespace entrycash {

namespace {

bool isPurchase(const Transaction& t)
{
    return t.transactionType == QLatin1String("achat");
}

// The plain decimal text of an amount: "1500.0", "37.5".
QString plain(double value)
{
    // Shortest round-trip text, with ".0" added when there is neither a point nor an exponent:
    // 1500 gives "1500.0", while 37.5 is kept as it is.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

}  // namespace

QString descriptionPrefix(bool purchase, qint64 transactionId)
{
    // The trailing " , " ends the prefix, so "No:12 , " never matches the rows of transaction 123.
    return (purchase ? QStringLiteral("Facture d'achat No:") : QStringLiteral("Facture de vente No:"))
        + QString::number(transactionId) + QStringLiteral(" , ");
}

QString description(bool purchase, qint64 transactionId, const QString& partyLabel, const QString& partyName)
{
    return descriptionPrefix(purchase, transactionId) + partyLabel + QStringLiteral(" : ") + partyName;
}

std::optional<CashTransaction> checkoutMovement(const Transaction& stored, qint64 userId, const QString& partyLabel,
                                                const QString& partyName, bool purchasesFromTill)
{
    const bool purchase = isPurchase(stored);
    // A purchase touches the till only when purchasesFromTill is set. The negated test also drops
    // a NaN amount.
    if (purchase && !purchasesFromTill) return std::nullopt;
    if (!(stored.amountPaid > 0)) return std::nullopt;
    CashTransaction movement;
    movement.userId = userId;
    movement.transactionType = purchase ? QStringLiteral("extraction") : QStringLiteral("sale");
    // Paying 200 on a purchase records an extraction of -200, and on a sale a "sale" of +200.
    movement.amount = purchase ? -stored.amountPaid : stored.amountPaid;
    movement.transactionDate = QDateTime::currentDateTime();
    movement.description = description(purchase, stored.id, partyLabel, partyName);
    return movement;
}

double cashMovedFor(const Transaction& t)
{
    if (t.transactionType == QLatin1String("achat") || t.transactionType == QLatin1String("vente")) {
        const QString prefix = descriptionPrefix(isPurchase(t), t.id);
        // Sums every till row whose description starts with the prefix, or gives 0 when none
        // match.
        return DatabaseHelper::getConnection()
            ->execute(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM cash_register_transactions "
                                     "WHERE left(description, length(@prefix)) = @prefix"),
                      {{QStringLiteral("prefix"), prefix}})
            .scalar()
            .toDouble();
    }
    // The till's own sales put their cash in as paid (nothing for a sale on
    // the store card); other kinds are not the dashboard's to undo.
    if (t.transactionType == QLatin1String("sale") && !PosClientPaymentMethod::isQuillmarkCard(t.paymentMethod))
        return t.amountPaid;
    return 0;
}

std::optional<CashTransaction> reversal(const Transaction& t, double moved, qint64 userId)
{
    if (qFuzzyIsNull(moved)) return std::nullopt;
    CashTransaction movement;
    movement.userId = userId;
    // A sale that moved 200 is undone by an extraction of -200, and a purchase that moved -200 by
    // a deposit of +200.
    movement.transactionType = moved > 0 ? QStringLiteral("extraction") : QStringLiteral("deposit");
    movement.amount = -moved;
    movement.transactionDate = QDateTime::currentDateTime();
    movement.description = QStringLiteral("Restored paid amount of %1/%2 due to deletion of transaction ID %3")
                               .arg(plain(std::abs(moved)), plain(t.totalAmount))
                               .arg(t.id);
    return movement;
}

void saveSellingPrice(qint64 productId, double sellingPrice)
{
    DatabaseHelper::getConnection()->execute(
        QStringLiteral("UPDATE products SET selling_price = @price, last_update = now() WHERE id = @id"),
        {{QStringLiteral("price"), sellingPrice}, {QStringLiteral("id"), productId}});
}

}  // namespace entrycash
